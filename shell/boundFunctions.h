// The functions an operator object reaches outside itself: each passes the call
// on to the C library or a host library with the same arguments and result.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "imagelib/yuv8Alloc.h"

namespace bound {
void* malloc(size_t size);
void free(void* block);
void* calloc(size_t count, size_t size);
void* memcpy(void* destination, const void* source, size_t size);
int rand(void);
double cos(double x);
double sin(double x);
FieldImage* opGetField(int32_t input, int32_t position);
int32_t opPutField(FieldImage* field);
int32_t opFreeImage(FieldImage* field);
}  // namespace bound
