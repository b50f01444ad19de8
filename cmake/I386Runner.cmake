# Decide how i386 programs run on this machine: natively when the kernel takes
# them, otherwise through qemu-i386. The answer is found by building and running
# a tiny i386 program, never assumed from the host architecture.
set(_probe_dir "${CMAKE_BINARY_DIR}/i386-probe")
file(MAKE_DIRECTORY "${_probe_dir}")
file(WRITE "${_probe_dir}/probe.c" "int main(void) { return sizeof(void *) == 4 ? 0 : 3; }\n")
execute_process(
  COMMAND "${CMAKE_C_COMPILER}" -m32 "${_probe_dir}/probe.c" -o "${_probe_dir}/probe"
  RESULT_VARIABLE _probe_build OUTPUT_QUIET ERROR_VARIABLE _probe_build_err)
if(NOT _probe_build EQUAL 0)
  message(FATAL_ERROR "Cannot build i386 programs (gcc -m32 failed): ${_probe_build_err}\n"
                      "Install gcc-multilib and g++-multilib.")
endif()
option(FIELDFX_FORCE_QEMU "run i386 programs through qemu-i386 even where they run natively" OFF)
execute_process(COMMAND "${_probe_dir}/probe" RESULT_VARIABLE _probe_run OUTPUT_QUIET ERROR_QUIET)
if(_probe_run EQUAL 0 AND NOT FIELDFX_FORCE_QEMU)
  set(FIELDFX_I386_RUNNER "" CACHE INTERNAL "how i386 programs are started")
  message(STATUS "i386 programs run natively")
else()
  find_program(QEMU_I386 qemu-i386)
  if(NOT QEMU_I386)
    message(FATAL_ERROR "This machine cannot run i386 programs (${_probe_run}) and qemu-i386 "
                        "is not installed: install qemu-user.")
  endif()
  execute_process(COMMAND "${QEMU_I386}" "${_probe_dir}/probe" RESULT_VARIABLE _probe_qemu
                  OUTPUT_QUIET ERROR_QUIET)
  if(NOT _probe_qemu EQUAL 0)
    message(FATAL_ERROR "qemu-i386 could not run the i386 probe program (${_probe_qemu})")
  endif()
  set(FIELDFX_I386_RUNNER "${QEMU_I386}" CACHE INTERNAL "how i386 programs are started")
  message(STATUS "i386 programs run through ${QEMU_I386}")
endif()
