// Test-only hooks on malloc and free: test programs that link mallocHook.cpp are
// linked with -Wl,--wrap=malloc,--wrap=free, so the allocations that the operator
// units and picture routines make can be refused or watched by size.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "tests/support/recordingHost.h"

// The next malloc of exactly size bytes returns null (once).
void mallocHookFailNext(size_t size);

// Blocks of exactly size bytes are filled with paint when allocated, and the
// host's call count at the time one is freed is noted.
void mallocHookWatch(size_t size, uint8_t paint, const RecordingHost* host);

// The host's call count when the last watched block was freed; -1 if none was.
int32_t mallocHookWatchedFreeAt(void);

// Forget every setting.
void mallocHookReset(void);
