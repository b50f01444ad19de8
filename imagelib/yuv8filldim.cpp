#include "imagelib/yuv8filldim.h"

#include "imagelib/yuv8Simd.h"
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
// by line: each line's luma is one block, its pairs a few blocks per chroma group
// (whole groups as one 16-byte store).
YUV8_SIMD_ENTRY void yuv8FillRegion(const ImageView* view, const ImageRegion* region,
                                    const Yuv8Pixel* colour)
{
    const int32_t n = region->x1 - region->x0;
    if (n <= 0)
        return;
    uint8_t* chroma = yuv8ChromaPlane(view);
    const __m128i luma16 = _mm_set1_epi8((char)colour->y);
    const __m128i group =
        _mm_unpacklo_epi64(_mm_set1_epi8((char)colour->cb), _mm_set1_epi8((char)colour->cr));
    for (int32_t y = region->y0; y < region->y1; ++y) {
        const int32_t k = y * view->width + region->x0;
        uint8_t* luma = view->pixels + k;
        int32_t i = 0;
        for (; i + 16 <= n; i += 16)
            yuv8Store16(luma + i, luma16);
        setBytes(luma + i, colour->y, n - i);
        const int32_t jLast = (k + n - 1) >> 1;
        for (int32_t j = k >> 1; j <= jLast;) {
            const int32_t end = (j | 7) < jLast ? (j | 7) : jLast;  // end of j's group
            const int32_t c = yuv8PairChromaOffset(j);
            if ((j & 7) == 0 && end == (j | 7)) {
                yuv8Store16(chroma + c, group);
            } else {
                setBytes(chroma + c, colour->cb, end - j + 1);
                setBytes(chroma + c + 8, colour->cr, end - j + 1);
            }
            j = end + 1;
        }
    }
}

void yuv8FillRegionBlack(const ImageView* view, const ImageRegion* region)
{
    yuv8FillRegion(view, region, &yuv8Colors[YUV8_BLACK]);
}
