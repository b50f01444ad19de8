/*
 * Stands between the linked code and the real allocator: one malloc of a chosen size can be
 * refused, and blocks of a watched size are painted and followed until freed. The settings are
 * file-wide, so they stay in force until replaced or reset.
 */
#include "tests/operator/mallocHook.h"

#include <string.h>

extern "C" void* __real_malloc(size_t size);
extern "C" void __real_free(void* block);

static size_t failSize;
static size_t watchSize;
static uint8_t watchPaint;
static const RecordingHost* watchHost;
static void* watchedBlock;
static int32_t watchedFreeAt = -1;

extern "C" void* __wrap_malloc(size_t size)
{
    if (failSize != 0 && size == failSize) {
        failSize = 0;
        return nullptr;
    }
    void* block = __real_malloc(size);
    if (block != nullptr && watchSize != 0 && size == watchSize) {
        memset(block, watchPaint, size);
        watchedBlock = block;
    }
    return block;
}

extern "C" void __wrap_free(void* block)
{
    if (block != nullptr && block == watchedBlock) {
        // A count of 2 means the free fell after the second host call and before a third.
        // Forgetting the block keeps a later free of a reused address from overwriting the note.
        watchedFreeAt = watchHost != nullptr ? watchHost->callCount : 0;
        watchedBlock = nullptr;
    }
    __real_free(block);
}

void mallocHookFailNext(size_t size) { failSize = size; }

void mallocHookWatch(size_t size, uint8_t paint, const RecordingHost* host)
{
    watchSize = size;
    watchPaint = paint;
    watchHost = host;
    watchedBlock = nullptr;
    watchedFreeAt = -1;
}

int32_t mallocHookWatchedFreeAt(void) { return watchedFreeAt; }

void mallocHookReset(void)
{
    failSize = 0;
    watchSize = 0;
    watchHost = nullptr;
    watchedBlock = nullptr;
    watchedFreeAt = -1;
}
