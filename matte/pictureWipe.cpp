// The matte wipe of a grey picture (see pictureWipe.h for the arithmetic).
//
// The matte holds 16-bit levels whatever the picture's depth. Rendering works on
// sixteen pixels at a time (one chroma group) where every pixel of the group is
// the region's, and pixel by pixel at the region's edges; either way the bytes are
// those of the per-pixel definition: each region pixel in ascending order writes
// its luma and its pair's two chroma bytes with its choice (low input, clipped
// half sum, high input), so a pair written by both its pixels shows the odd one's.
#include "matte/pictureWipe.h"

#include <stdlib.h>

#include "imagelib/yuv8Crop.h"
#include "imagelib/yuv8Simd.h"
#include "imagelib/yuv8fastcopyline.h"

namespace {

// Level i of the picture in row order; past the end, the last row again.
inline uint64_t levelAt(const uint16_t* levels, uint64_t width, uint64_t size, uint64_t i)
{
    if (i >= size)
        i = size - width + (i - size) % width;
    return levels[i];
}

// Thousandths of a field pixel per picture cell, at least 1.
uint32_t stepOf(int32_t field, int32_t picture)
{
    const int64_t step = 1000 * (int64_t)field / picture;
    return step < 1 ? 1u : (uint32_t)step;
}

// Cell and 1/1024 fraction of field coordinate c, as the built-in engine works
// them out (the fraction from a product that may pass 32 bits, wrapped alike).
inline void cellOf(uint32_t c, uint32_t step, uint32_t* cell, uint32_t* fraction)
{
    *cell = (uint32_t)(1000ull * c / step);
    *fraction = (uint32_t)(1024000ull * c / step) - 1024u * *cell;
}

inline uint16_t bilinear(uint64_t p00, uint64_t p01, uint64_t p10, uint64_t p11, uint64_t fx,
                         uint64_t fy)
{
    const uint64_t top = (1024 - fx) * p00 + fx * p01;
    const uint64_t bottom = (1024 - fx) * p10 + fx * p11;
    return (uint16_t)(((1024 - fy) * top + fy * bottom) >> 20);
}

int64_t clampPosition(int64_t position, int64_t span)
{
    return position < 0 ? 0 : position > span ? span : position;
}

}  // namespace

bool pictureMatteBuild(const GreyPicture* picture, int32_t width, int32_t height, uint16_t* matte)
{
    const uint16_t* levels = picture->levels.data();
    const uint64_t pw = (uint64_t)picture->width;
    const uint64_t size = pw * (uint64_t)picture->height;
    const uint32_t stepX = stepOf(width, picture->width);
    const uint32_t stepY = stepOf(height, picture->height);
    uint32_t* cells = (uint32_t*)malloc(2 * sizeof(uint32_t) * (size_t)width);
    if (cells == nullptr)
        return false;
    uint32_t* fractions = cells + width;
    for (int32_t x = 0; x < width; x++)
        cellOf((uint32_t)x, stepX, &cells[x], &fractions[x]);
    for (int32_t y = 0; y < height; y++) {
        uint32_t gy, fy;
        cellOf((uint32_t)y, stepY, &gy, &fy);
        const uint64_t row = pw * gy;
        uint16_t* out = matte + (size_t)y * (size_t)width;
        for (int32_t x = 0; x < width; x++) {
            const uint64_t i = row + cells[x];
            const uint64_t fx = fractions[x];
            if (i + pw + 1 < size) {
                const uint16_t* p = levels + i;
                out[x] = bilinear(p[0], p[1], p[pw], p[pw + 1], fx, fy);
            } else {
                out[x] = bilinear(levelAt(levels, pw, size, i), levelAt(levels, pw, size, i + 1),
                                  levelAt(levels, pw, size, i + pw),
                                  levelAt(levels, pw, size, i + pw + 1), fx, fy);
            }
        }
    }
    free(cells);
    return true;
}

bool pictureMatteFor(PictureMatte* matte, const GreyPicture* picture, int32_t width, int32_t height)
{
    if (matte->levels != nullptr && matte->width == width && matte->height == height)
        return true;
    pictureMatteRelease(matte);
    if (width <= 0 || height <= 0 || picture->width <= 0 || picture->height <= 0)
        return false;
    uint16_t* levels = (uint16_t*)malloc(sizeof(uint16_t) * (size_t)width * (size_t)height);
    if (levels == nullptr)
        return false;
    if (!pictureMatteBuild(picture, width, height, levels)) {
        free(levels);
        return false;
    }
    matte->levels = levels;
    matte->width = width;
    matte->height = height;
    matte->maximum = greyPictureMaximum(picture);
    return true;
}

void pictureMatteRelease(PictureMatte* matte)
{
    free(matte->levels);
    matte->levels = nullptr;
    matte->width = 0;
    matte->height = 0;
}

PictureWipeLimits pictureWipeLimits(uint32_t maximum, int32_t span, int32_t position,
                                    int32_t direction, int32_t softness)
{
    const int64_t m = maximum;
    const int64_t step = m / span;
    const int64_t band = softness < 0 ? step : ((int64_t)softness * m + 12750) / 25500;
    const int64_t extra = band > step ? band - step : 0;
    const int64_t p = clampPosition(position, span);
    const int64_t at = direction == 0 ? p : span - p;
    PictureWipeLimits limits;
    limits.low = (m + extra) * at / span - extra;
    limits.high = limits.low + band;
    return limits;
}

namespace {

struct Step {
    const uint16_t* matte;
    int64_t low, high;
    const ImageView *lowView, *highView, *outView;
    const uint8_t *lowLuma, *highLuma, *lowChroma, *highChroma;
    uint8_t *outLuma, *outChroma;
    // The limits for 16-bit compares: biased (top bit flipped) and clamped, with
    // every lane set when the limit is above every level.
    __m128i lowBiased, lowAll, highBiased, highAll;
};

// Pixel k as the definition writes it.
inline void onePixel(const Step* s, int32_t k)
{
    const int64_t m = s->matte[k];
    if (m < s->low) {
        yuv8CopyPixel(s->lowView, k, s->outView, k);
    } else if (m < s->high) {
        Yuv8Pixel a, b;
        yuv8GetPixel(s->lowView, k, &a);
        yuv8GetPixel(s->highView, k, &b);
        const Yuv8Pixel mix = {(uint8_t)((a.y + b.y) >> 1), (uint8_t)((a.cb + b.cb) >> 1),
                               (uint8_t)((a.cr + b.cr) >> 1)};
        yuv8CropPutPixel(s->outView, k, &mix);
    } else {
        yuv8CopyPixel(s->highView, k, s->outView, k);
    }
}

void limit16(int64_t limit, __m128i* biased, __m128i* all)
{
    const int64_t clamped = limit < 0 ? 0 : limit > 65535 ? 65535 : limit;
    *biased = _mm_set1_epi16((int16_t)(clamped - 32768));
    *all = limit > 65535 ? _mm_set1_epi8((char)0xFF) : _mm_setzero_si128();
}

YUV8_GROUP_STEP __m128i below(__m128i m0, __m128i m1, __m128i biased, __m128i all)
{
    const __m128i b0 = _mm_or_si128(_mm_cmplt_epi16(m0, biased), all);
    const __m128i b1 = _mm_or_si128(_mm_cmplt_epi16(m1, biased), all);
    return _mm_packs_epi16(b0, b1);
}

// Whole groups from k (a multiple of 16) to kEnd. Locals, which the pixel stores
// cannot change, so they stay in registers.
void wholeGroups(const Step* s, int32_t k, int32_t kEnd)
{
    const uint16_t* matte = s->matte;
    const uint8_t *lowLuma = s->lowLuma, *highLuma = s->highLuma;
    const uint8_t *lowChroma = s->lowChroma, *highChroma = s->highChroma;
    uint8_t *outLuma = s->outLuma, *outChroma = s->outChroma;
    const __m128i lowBiased = s->lowBiased, lowAll = s->lowAll;
    const __m128i highBiased = s->highBiased, highAll = s->highAll;
    const __m128i flip = _mm_set1_epi16((int16_t)0x8000);
    for (; k < kEnd; k += 16) {
        const __m128i m0 = _mm_xor_si128(_mm_loadu_si128((const __m128i*)(matte + k)), flip);
        const __m128i m1 = _mm_xor_si128(_mm_loadu_si128((const __m128i*)(matte + k + 8)), flip);
        const __m128i low = below(m0, m1, lowBiased, lowAll);
        const __m128i notHigh = below(m0, m1, highBiased, highAll);
        yuv8WipeGroup(low, notHigh, lowLuma, highLuma, lowChroma, highChroma, outLuma, outChroma,
                      k);
    }
}

// Pixel indices kStart .. kEnd - 1 in ascending order.
void span(const Step* s, int32_t kStart, int32_t kEnd)
{
    int32_t k = kStart;
    for (; k < kEnd && (k & 15) != 0; k++)
        onePixel(s, k);
    const int32_t wholeEnd = k + ((kEnd - k > 0 ? kEnd - k : 0) & ~15);
    wholeGroups(s, k, wholeEnd);
    for (k = wholeEnd > k ? wholeEnd : k; k < kEnd; k++)
        onePixel(s, k);
}

}  // namespace

YUV8_SIMD_ENTRY int32_t pictureWipeRender(const PictureMatte* matte, int32_t spanLength,
                                          int32_t position, int32_t direction, int32_t softness,
                                          const ImageView* incoming, const ImageView* outgoing,
                                          const ImageView* out, const ImageRegion* region)
{
    if (spanLength <= 0 || matte->levels == nullptr || matte->width != out->width ||
        matte->height != out->height)
        return 1;
    const PictureWipeLimits limits =
        pictureWipeLimits(matte->maximum, spanLength, position, direction, softness);
    const ImageView* low = direction == 0 ? incoming : outgoing;
    const ImageView* high = direction == 0 ? outgoing : incoming;
    Step s;
    s.matte = matte->levels;
    s.low = limits.low;
    s.high = limits.high;
    s.lowView = low;
    s.highView = high;
    s.outView = out;
    s.lowLuma = low->pixels;
    s.highLuma = high->pixels;
    s.lowChroma = yuv8ChromaPlane(low);
    s.highChroma = yuv8ChromaPlane(high);
    s.outLuma = out->pixels;
    s.outChroma = yuv8ChromaPlane(out);
    limit16(limits.low, &s.lowBiased, &s.lowAll);
    limit16(limits.high, &s.highBiased, &s.highAll);
    if (region->x0 >= region->x1 || region->y0 >= region->y1)
        return 0;
    if (region->x0 == 0 && region->x1 == out->width) {
        span(&s, region->y0 * out->width, region->y1 * out->width);
        return 0;
    }
    for (int32_t y = region->y0; y < region->y1; y++)
        span(&s, y * out->width + region->x0, y * out->width + region->x1);
    return 0;
}
