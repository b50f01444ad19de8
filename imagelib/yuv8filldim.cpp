#include "imagelib/yuv8filldim.h"

#include "imagelib/yuv8colors.h"

namespace {

// A plain loop rather than memset: operator objects reach no memset.
void setBytes(uint8_t* p, uint8_t value, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        p[i] = value;
}

}  // namespace

// Same bytes as storing the colour with yuv8PutPixel at every rectangle pixel, line
// by line: each line's luma is one block, its pairs a few blocks per chroma group.
void yuv8FillRegion(const ImageView* view, const ImageRegion* region, const Yuv8Pixel* colour)
{
    const int32_t n = region->x1 - region->x0;
    if (n <= 0)
        return;
    uint8_t* chroma = yuv8ChromaPlane(view);
    for (int32_t y = region->y0; y < region->y1; ++y) {
        const int32_t k = y * view->width + region->x0;
        setBytes(view->pixels + k, colour->y, n);
        const int32_t jLast = (k + n - 1) >> 1;
        for (int32_t j = k >> 1; j <= jLast;) {
            const int32_t end = (j | 7) < jLast ? (j | 7) : jLast;  // end of j's group
            const int32_t c = yuv8PairChromaOffset(j);
            setBytes(chroma + c, colour->cb, end - j + 1);
            setBytes(chroma + c + 8, colour->cr, end - j + 1);
            j = end + 1;
        }
    }
}

void yuv8FillRegionBlack(const ImageView* view, const ImageRegion* region)
{
    yuv8FillRegion(view, region, &yuv8Colors[YUV8_BLACK]);
}
