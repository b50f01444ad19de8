// The swap1 matte pattern: its grid is stored compressed (swap1Stream) and
// decoded on the open message into a buffer that stays current until close.
#include <stdlib.h>
#include <zlib.h>

#include "matte/pattern.h"

static uint8_t* swap1Current = nullptr;

// Swap1: drawn over a copy of input 0, so the engine leaves pixels at or
// above the band as they are.
const int32_t patternVariant = MATTE_PREFILLED;

const uint8_t* patternGrid(void) { return swap1Current; }

// Decode errors are not reported: the stored stream decodes to the whole grid.
// A second open without a close replaces the grid and frees the old one, which
// nothing could reach any more.
uint8_t* patternDecode(void)
{
    uint8_t* buffer = (uint8_t*)malloc(swap1Pattern.decodedSize);
    if (buffer != nullptr) {
        if (swap1Current != nullptr)
            free(swap1Current);
        swap1Current = buffer;
        uLongf size = swap1Pattern.decodedSize;
        uncompress(buffer, &size, swap1Pattern.stream, swap1Pattern.streamLength);
    }
    return swap1Current;
}

void patternRelease(void)
{
    if (swap1Current != nullptr)
        free(swap1Current);
    swap1Current = nullptr;
}
