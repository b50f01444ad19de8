/*
 * Looks up the address the loader patches in for an external symbol.
 */
#include "shell/binding.h"

extern "C" int32_t ZeroStub(void) { return 0; }

uintptr_t bindSymbol(const BindingTable* table, uint32_t index)
{
    // The first of duplicate entries wins.
    for (uint32_t i = 0; i < table->count; ++i)
        if (table->entries[i].symbolIndex == index)
            return reinterpret_cast<uintptr_t>(table->entries[i].function);
    return reinterpret_cast<uintptr_t>(&ZeroStub);
}
