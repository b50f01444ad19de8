// The matte wipes' render, shared by the plain and the compressed kind.
#pragma once
#include <mutex>

#include "frei0r/plugin.h"

// The engine keeps its field matte, and a compressed pattern its decoded grid, in
// module statics: every use of them holds this lock.
std::mutex* wipeLock(void);
// How many instances are open (counted under the lock).
int32_t* wipeOpenInstances(void);

int32_t wipeRender(void* state, const Frei0rPicture* picture, const int32_t* values);
