/*
 * Forwards each call to the global function of the same name. The leading :: is needed: inside
 * namespace bound a bare malloc or rand would find the wrapper itself, which would then call
 * itself without end.
 */
#include "shell/boundFunctions.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "core/operator.h"

namespace bound {
void* malloc(size_t size) { return ::malloc(size); }
void free(void* block) { ::free(block); }
void* calloc(size_t count, size_t size) { return ::calloc(count, size); }
void* memcpy(void* destination, const void* source, size_t size)
{
    return ::memcpy(destination, source, size);
}
int rand(void) { return ::rand(); }
double cos(double x) { return ::cos(x); }
double sin(double x) { return ::sin(x); }
FieldImage* opGetField(int32_t input, int32_t position) { return ::opGetField(input, position); }
int32_t opPutField(FieldImage* field) { return ::opPutField(field); }
int32_t opFreeImage(FieldImage* field) { return ::opFreeImage(field); }
}  // namespace bound
