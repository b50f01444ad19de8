// The swirl2 matte pattern: its grid is stored compressed (swirl2Stream) and
// decoded on the open message into a buffer that stays current until close.
#include <stdlib.h>
#include <zlib.h>

#include "matte/pattern.h"

static uint8_t* swirl2Current = nullptr;

const int32_t patternVariant = MATTE_DECODED;

const uint8_t* patternGrid(void) { return swirl2Current; }

// Decode errors are not reported: the stored stream decodes to the whole grid.
// A second open without a close replaces the grid and frees the old one, which
// nothing could reach any more.
uint8_t* patternDecode(void)
{
    uint8_t* buffer = (uint8_t*)malloc(swirl2Pattern.decodedSize);
    if (buffer != nullptr) {
        if (swirl2Current != nullptr)
            free(swirl2Current);
        swirl2Current = buffer;
        uLongf size = swirl2Pattern.decodedSize;
        uncompress(buffer, &size, swirl2Pattern.stream, swirl2Pattern.streamLength);
    }
    return swirl2Current;
}

void patternRelease(void)
{
    if (swirl2Current != nullptr)
        free(swirl2Current);
    swirl2Current = nullptr;
}
