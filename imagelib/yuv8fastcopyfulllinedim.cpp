#include "imagelib/yuv8fastcopyfulllinedim.h"

#include <string.h>

namespace {

bool picturesOverlap(const ImageView* a, const ImageView* b)
{
    uintptr_t aStart = (uintptr_t)a->pixels, bStart = (uintptr_t)b->pixels;
    return aStart < bStart + (uint32_t)yuv8ImageSize(b->width, b->height) &&
           bStart < aStart + (uint32_t)yuv8ImageSize(a->width, a->height);
}

}  // namespace

void yuv8CopyPixelRun(const ImageView* source, int32_t sourceK, const ImageView* destination,
                      int32_t destinationK, int32_t n)
{
    if (n <= 0)
        return;
    // Block moves give the same bytes as the pixel loop when the two runs sit at the
    // same place in their chroma groups (each destination pair then takes exactly
    // one source pair) and the pictures are apart.
    if (((sourceK - destinationK) & 15) != 0 || picturesOverlap(source, destination)) {
        for (int32_t i = 0; i < n; ++i)
            yuv8CopyPixel(source, sourceK + i, destination, destinationK + i);
        return;
    }
    memcpy(destination->pixels + destinationK, source->pixels + sourceK, (size_t)n);
    yuv8CopyPairRun(yuv8ChromaPlane(destination) + (destinationK - sourceK),
                    yuv8ChromaPlane(source), sourceK >> 1, (sourceK + n - 1) >> 1);
}

void yuv8fastcopyregion(const ImageView* source, const ImageView* destination,
                        const ImageRegion* region)
{
    for (int32_t y = region->y0; y < region->y1; ++y) {
        const int32_t k = y * source->width + region->x0;
        yuv8CopyPixelRun(source, k, destination, k, region->x1 - region->x0);
    }
}

void yuv8fastcopyfullline(const ImageView* source, const ImageView* destination,
                          const ImageRegion* region, int32_t sourceLine, int32_t destinationLine)
{
    const int32_t ys = region->y0 + sourceLine, yd = region->y0 + destinationLine;
    yuv8CopyPixelRun(source, ys * source->width + region->x0, destination,
                     yd * destination->width + region->x0, region->x1 - region->x0);
}
