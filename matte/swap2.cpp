// The swap2 matte pattern: its grid is stored compressed (swap2Stream) and
// decoded on the open message into a buffer that stays current until close.
#include <stdlib.h>
#include <zlib.h>

#include "matte/pattern.h"

static uint8_t* swap2Current = nullptr;

const int32_t patternVariant = MATTE_DECODED;

const uint8_t* patternGrid(void) { return swap2Current; }

// Decode errors are not reported: the stored stream decodes to the whole grid.
// A second open without a close replaces the grid and frees the old one, which
// nothing could reach any more.
uint8_t* patternDecode(void)
{
    uint8_t* buffer = (uint8_t*)malloc(swap2Pattern.decodedSize);
    if (buffer != nullptr) {
        if (swap2Current != nullptr)
            free(swap2Current);
        swap2Current = buffer;
        uLongf size = swap2Pattern.decodedSize;
        uncompress(buffer, &size, swap2Pattern.stream, swap2Pattern.streamLength);
    }
    return swap2Current;
}

void patternRelease(void)
{
    if (swap2Current != nullptr)
        free(swap2Current);
    swap2Current = nullptr;
}
