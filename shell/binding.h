// The binding of an operator object's undefined symbols to functions of the shell.
#pragma once
#include <stdint.h>

// Any function of the shell, stored without its signature; the operator object
// calls it in the standard i386 C convention.
typedef void (*BoundFunction)(void);

struct BindingEntry {
    uint32_t symbolIndex;  // position in the object's symbol table
    BoundFunction function;
};

// One plug-in's map from symbol index to bound function; unlisted indices reach
// ZeroStub.
struct BindingTable {
    const BindingEntry* entries;
    uint32_t count;
};

// Does nothing and returns 0, whatever it was called with.
extern "C" int32_t ZeroStub(void);

// The address that a reference to symbol index of the object is bound to.
uintptr_t bindSymbol(const BindingTable* table, uint32_t index);
