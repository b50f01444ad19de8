// Links the plug-in's embedded operator object (i386 a.out OMAGIC) into two memory
// blocks of the process: text (read and execute once relocated) and data.
#pragma once
#include <stdint.h>

#include "core/operator.h"
#include "shell/binding.h"

typedef OperatorTag* (*OperatorInfoEntry)(void);

// The loader's process-wide state, all null until an object is linked.
struct LoadedObject {
    uint8_t* text;
    uint32_t textSize;
    uint8_t* data;
    uint32_t dataSize;
    OperatorInfoEntry entry;  // the object's _GetOperatorInfo in the text block
};

extern LoadedObject loadedObject;

// The plug-in's own object and binding table (generated when the plug-in is built).
extern const uint8_t operatorObjectImage[];
extern const uint32_t operatorObjectSize;
extern const BindingTable operatorBindingTable;

// Links image, binding its undefined symbols through table. Returns 0 and sets
// loadedObject on success; on any failure returns -1 with every block released and
// the entry pointer null.
int32_t loadOperatorImage(const uint8_t* image, uint32_t imageSize, const BindingTable* table);

// loadOperatorImage on the plug-in's own object and table.
int32_t loadOperatorObject(void);

// Gives both blocks back to the system and sets the state back to null; the
// library's detach runs it.
void releaseOperatorObject(void);
