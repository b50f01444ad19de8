// The pattern code of every wipe whose grid is stored compressed: the stream bound
// to the plug-in (patternStream) is decoded on the open message into the
// context's buffer, which stays its grid until close.
#include <stdlib.h>
#include <zlib.h>

#include "matte/pattern.h"

const uint8_t* patternGrid(const MatteContext* context) { return context->decoded; }

// A second open without a close replaces the grid and frees the old one, which
// nothing could reach any more.
const uint8_t* patternDecode(MatteContext* context)
{
    uint8_t* buffer = (uint8_t*)malloc(patternStream->decodedSize);
    if (buffer == nullptr)
        return context->decoded;
    patternRelease(context);
    uLongf size = patternStream->decodedSize;
    if (uncompress(buffer, &size, patternStream->stream, patternStream->streamLength) != Z_OK ||
        size != (uLongf)MATTE_GRID_SIZE) {
        free(buffer);
        return nullptr;
    }
    context->decoded = buffer;
    return context->decoded;
}

void patternRelease(MatteContext* context)
{
    if (context->decoded != nullptr)
        free(context->decoded);
    context->decoded = nullptr;
}
