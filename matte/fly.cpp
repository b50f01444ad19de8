// The fly matte pattern: its grid is stored compressed (flyStream) and
// decoded on the open message into a buffer that stays current until close.
#include <stdlib.h>
#include <zlib.h>

#include "matte/pattern.h"

static uint8_t* flyCurrent = nullptr;

const int32_t patternVariant = MATTE_DECODED;

const uint8_t* patternGrid(void) { return flyCurrent; }

// Decode errors are not reported: the stored stream decodes to the whole grid.
// A second open without a close replaces the grid and frees the old one, which
// nothing could reach any more.
uint8_t* patternDecode(void)
{
    uint8_t* buffer = (uint8_t*)malloc(flyPattern.decodedSize);
    if (buffer != nullptr) {
        if (flyCurrent != nullptr)
            free(flyCurrent);
        flyCurrent = buffer;
        uLongf size = flyPattern.decodedSize;
        uncompress(buffer, &size, flyPattern.stream, flyPattern.streamLength);
    }
    return flyCurrent;
}

void patternRelease(void)
{
    if (flyCurrent != nullptr)
        free(flyCurrent);
    flyCurrent = nullptr;
}
