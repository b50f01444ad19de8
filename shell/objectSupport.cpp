// Linked into an operator object next to the distribution's zlib, which is built
// with the stack protector: a smashed stack stops the process on the spot (an
// invalid instruction), since the object may call nothing outside its binding.
extern "C" __attribute__((noreturn)) void __stack_chk_fail_local(void) { __builtin_trap(); }
