// The pattern code of every wipe whose grid is stored compressed: the stream bound
// to the plug-in (patternStream) is decoded on the open message into a buffer that
// stays current until close.
#include <stdlib.h>
#include <zlib.h>

#include "matte/pattern.h"

static uint8_t* current = nullptr;

const uint8_t* patternGrid(void) { return current; }

// A second open without a close replaces the grid and frees the old one, which
// nothing could reach any more.
const uint8_t* patternDecode(void)
{
    uint8_t* buffer = (uint8_t*)malloc(patternStream->decodedSize);
    if (buffer == nullptr)
        return current;
    patternRelease();
    uLongf size = patternStream->decodedSize;
    if (uncompress(buffer, &size, patternStream->stream, patternStream->streamLength) != Z_OK ||
        size != (uLongf)MATTE_GRID_SIZE) {
        free(buffer);
        return nullptr;
    }
    current = buffer;
    return current;
}

void patternRelease(void)
{
    if (current != nullptr)
        free(current);
    current = nullptr;
}
