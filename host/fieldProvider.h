// How a host program serves fields to the plug-ins. The host libraries hostcore
// (opGetField, opPutField) and hostimage (opFreeImage) forward every call to the
// field provider that the program installed; with none installed opGetField
// returns null and the other two return -1.
#pragma once
#include <stdint.h>

#include "imagelib/yuv8Alloc.h"

extern "C" {

struct FieldProvider {
    void* context;  // passed back unchanged as each function's first argument
    FieldImage* (*getField)(void* context, int32_t input, int32_t position);
    int32_t (*putField)(void* context, FieldImage* field);
    int32_t (*freeImage)(void* context, FieldImage* field);
};

// Copies the record into hostcore; null removes the provider. A function pointer
// left null answers like a missing provider.
void hostInstallFieldProvider(const FieldProvider* provider);

// The installed provider, or null. hostimage reaches the provider through this.
const FieldProvider* hostFieldProvider(void);
}
