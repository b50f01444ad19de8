// The matte wipe engine.
//
// Choices made here:
// - The field matte is built over the whole field, not only the region of the
//   field that caused the build, so a later field of the same size with another
//   region reads levels that were computed. The levels of region pixels are the
//   same either way.
// - The grid is read as if its last row were repeated below it: the bottom field
//   lines of the usual heights interpolate towards a row 228 (and, at the right
//   edge, towards rows 228 and 229 in row order), which is row 227 again.
// - A length not above start would divide by zero or a negative span: the field
//   fails (1) before anything is touched, as it does without a pattern grid.
#include "matte/alpha.h"

#include <stdlib.h>

#include "imagelib/yuv8Simd.h"
#include "imagelib/yuv8fastcopyline.h"
#include "matte/pattern.h"

// Grid level i in row order; indices past the last row wrap into the last row.
static inline uint32_t gridLevel(const uint8_t* grid, uint32_t i)
{
    if (i >= (uint32_t)MATTE_GRID_SIZE)
        i = (uint32_t)(MATTE_GRID_SIZE - MATTE_GRID_WIDTH) +
            (i - (uint32_t)MATTE_GRID_SIZE) % MATTE_GRID_WIDTH;
    return grid[i];
}

// Grid position and 1/1024 fraction of field coordinate c for a step of
// step thousandths of a pixel per grid cell. 1024000 c passes 32 bits from
// c = 4195 on; worked out in 64 bits it does not wrap, and below that it is the
// 32-bit value. The fraction is then always 0..1023.
static inline void gridPosition(uint32_t c, uint32_t step, uint32_t* cell, uint32_t* fraction)
{
    *cell = 1000u * c / step;
    *fraction = (uint32_t)(1024000ull * c / step) - 1024u * *cell;
}

static inline uint8_t interpolate(const uint8_t* grid, uint32_t gx, uint32_t fx, uint32_t gy,
                                  uint32_t fy)
{
    uint32_t i = (uint32_t)MATTE_GRID_WIDTH * gy + gx;
    uint32_t p00 = gridLevel(grid, i);
    uint32_t p01 = gridLevel(grid, i + 1);
    uint32_t p10 = gridLevel(grid, i + MATTE_GRID_WIDTH);
    uint32_t p11 = gridLevel(grid, i + MATTE_GRID_WIDTH + 1);
    uint32_t top = (1024u - fx) * p00 + fx * p01;
    uint32_t bottom = (1024u - fx) * p10 + fx * p11;
    return (uint8_t)(((1024u - fy) * top + fy * bottom) >> 20);
}

uint8_t alphaScaledLevel(const uint8_t* grid, int32_t width, int32_t height, int32_t x, int32_t y)
{
    uint32_t stepX = (uint32_t)(1000 * width / MATTE_GRID_WIDTH);
    uint32_t stepY = (uint32_t)(1000 * height / MATTE_GRID_HEIGHT);
    uint32_t gx, fx, gy, fy;
    gridPosition((uint32_t)x, stepX, &gx, &fx);
    gridPosition((uint32_t)y, stepY, &gy, &fy);
    return interpolate(grid, gx, fx, gy, fy);
}

// The same levels as alphaScaledLevel at every pixel. Interpolating down the grid
// columns first gives, per field row, one value for each grid column c:
// V[c] = (1024 - fy) grid[gy][c] + fy grid[gy + 1][c]; a pixel's level is then
// ((1024 - fx) V[gx] + fx V[gx + 1]) >> 20, which is the definition's sum with its
// products regrouped (equal in unsigned 32-bit arithmetic, wrapped or not), kept
// as (1024 V[gx] + fx (V[gx + 1] - V[gx])) >> 20. Column positions and fractions
// are worked out once per build, and two rows share each column's.
enum {
    MATTE_ROW_COLUMNS = 288,  // V[0..285] and two spare, in steps of 8
    MATTE_ROW_TERMS = 2 * MATTE_ROW_COLUMNS + 8,
};

// Words of scratch memory a build of a field width wide needs.
static size_t buildScratchWords(int32_t width) { return 2 * (size_t)width + 2 * MATTE_ROW_TERMS; }

// For field row y: scaled[c] = 1024 V[c] and slope[c] = V[c + 1] - V[c], with
// scaled = terms, slope = terms + MATTE_ROW_COLUMNS. top and bottom are read up
// to two levels past the 286th.
static YUV8_SIMD_ENTRY void rowTerms(uint32_t* terms, const uint8_t* grid, const uint8_t* lastRow,
                                     uint32_t y, uint32_t stepY)
{
    uint32_t gy, fy;
    gridPosition(y, stepY, &gy, &fy);
    const uint32_t lastGridRow = MATTE_GRID_HEIGHT - 1;
    const uint8_t* top = gy < lastGridRow ? grid + MATTE_GRID_WIDTH * gy : lastRow;
    const uint8_t* bottom = gy + 1 < lastGridRow ? top + MATTE_GRID_WIDTH : lastRow;
    uint32_t v[MATTE_ROW_COLUMNS + 4];
    // Both weights fit 16 bits: one multiply-add per level.
    const __m128i weights = _mm_set1_epi32((int32_t)((fy << 16) | (1024u - fy)));
    const __m128i zero = _mm_setzero_si128();
    for (int32_t c = 0; c < MATTE_ROW_COLUMNS; c += 8) {
        const __m128i t = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(top + c)), zero);
        const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(bottom + c)), zero);
        _mm_storeu_si128((__m128i*)(v + c), _mm_madd_epi16(_mm_unpacklo_epi16(t, b), weights));
        _mm_storeu_si128((__m128i*)(v + c + 4), _mm_madd_epi16(_mm_unpackhi_epi16(t, b), weights));
    }
    v[MATTE_ROW_COLUMNS] = 0;
    uint32_t* scaled = terms;
    uint32_t* slope = terms + MATTE_ROW_COLUMNS;
    for (int32_t c = 0; c < MATTE_ROW_COLUMNS; c++) {
        scaled[c] = 1024u * v[c];
        slope[c] = v[c + 1] - v[c];
    }
}

static void buildMatte(uint8_t* matte, const uint8_t* grid, int32_t width, int32_t height,
                       uint32_t* scratch)
{
    const uint32_t stepX = (uint32_t)(1000 * width / MATTE_GRID_WIDTH);
    const uint32_t stepY = (uint32_t)(1000 * height / MATTE_GRID_HEIGHT);
    uint32_t* cell = scratch;
    uint32_t* fraction = cell + width;
    uint32_t* terms0 = fraction + width;
    uint32_t* terms1 = terms0 + MATTE_ROW_TERMS;
    for (int32_t x = 0; x < width; x++)
        gridPosition((uint32_t)x, stepX, &cell[x], &fraction[x]);
    // Grid rows are read with their 286th level (the next level in row order);
    // from row 227 on, the last row repeated, as gridLevel reads them.
    uint8_t lastRow[MATTE_ROW_COLUMNS + 8] = {0};
    for (uint32_t c = 0; c <= (uint32_t)MATTE_GRID_WIDTH; c++)
        lastRow[c] = (uint8_t)gridLevel(grid, (uint32_t)(MATTE_GRID_SIZE - MATTE_GRID_WIDTH) + c);
    const uint32_t* scaled0 = terms0;
    const uint32_t* slope0 = terms0 + MATTE_ROW_COLUMNS;
    const uint32_t* scaled1 = terms1;
    const uint32_t* slope1 = terms1 + MATTE_ROW_COLUMNS;
    int32_t y = 0;
    for (; y + 1 < height; y += 2) {
        rowTerms(terms0, grid, lastRow, (uint32_t)y, stepY);
        rowTerms(terms1, grid, lastRow, (uint32_t)y + 1, stepY);
        uint8_t* row0 = matte + y * width;
        uint8_t* row1 = row0 + width;
        for (int32_t x = 0; x < width; x++) {
            const uint32_t c = cell[x], f = fraction[x];
            row0[x] = (uint8_t)((scaled0[c] + f * slope0[c]) >> 20);
            row1[x] = (uint8_t)((scaled1[c] + f * slope1[c]) >> 20);
        }
    }
    if (y < height) {
        rowTerms(terms0, grid, lastRow, (uint32_t)y, stepY);
        uint8_t* row = matte + y * width;
        for (int32_t x = 0; x < width; x++) {
            const uint32_t c = cell[x];
            row[x] = (uint8_t)((scaled0[c] + fraction[x] * slope0[c]) >> 20);
        }
    }
}

void alphaRelease(MatteContext* context)
{
    if (context->matte != nullptr)
        free(context->matte);
    context->matte = nullptr;
    context->width = 0;
    context->height = 0;
}

// The matte for out's size: the context's cached one when width and height both
// match (fields of equal area but another shape need a matte of their own), else a
// new one, kept in the context.
static const uint8_t* fieldMatte(MatteContext* context, const uint8_t* grid, const ImageView* out)
{
    if (context->matte != nullptr && out->width == context->width && out->height == context->height)
        return context->matte;
    alphaRelease(context);
    uint8_t* matte = (uint8_t*)malloc((size_t)out->width * (size_t)out->height);
    uint32_t* scratch = (uint32_t*)malloc(sizeof(uint32_t) * buildScratchWords(out->width));
    if (matte == nullptr || scratch == nullptr) {
        if (matte != nullptr)
            free(matte);
        if (scratch != nullptr)
            free(scratch);
        return nullptr;
    }
    buildMatte(matte, grid, out->width, out->height, scratch);
    free(scratch);
    context->matte = matte;
    context->width = out->width;
    context->height = out->height;
    return matte;
}

// The render step works on sixteen pixels at a time, from a pixel index that is a
// multiple of 16 (one chroma group), and leaves the bytes of the pixel-by-pixel
// definition: each region pixel of out gets the low input's pixel (level below the
// threshold), the clipped half sum of both (within the band) or the high input's
// (at or above the band end; in the pre-filled variant nothing), and since pixels
// go in ascending order a pair's chroma is that of its later pixel that writes.
// Both pixels of a pair read the same input pairs, so that is the later writing
// pixel's choice applied to the pair.
namespace {

struct WipeStep {
    Yuv8ByteLimit threshold, bandEnd;
    const uint8_t* matte;
    const uint8_t *lowLuma, *highLuma, *lowChroma, *highChroma;
    uint8_t *outLuma, *outChroma;
    int32_t plane;  // width x height: luma bytes, and pixel indices, end here
    bool writeHigh;
    bool aboveLevels;  // the threshold or the band end is above 255
};

// Per pixel: level below the threshold (low) and below the band end (low or blend).
struct WipeClasses {
    __m128i low, notHigh;
};

inline WipeClasses wipeClasses(const WipeStep* s, __m128i matte)
{
    const __m128i biased = _mm_xor_si128(matte, _mm_set1_epi8((char)0x80));
    WipeClasses c;
    c.low = yuv8Below(biased, &s->threshold);
    c.notHigh = yuv8Below(biased, &s->bandEnd);
    return c;
}

inline __m128i wipeChoose(__m128i low, __m128i notHigh, __m128i lowValue, __m128i blendValue,
                          __m128i highValue)
{
    return yuv8Select(low, lowValue, yuv8Select(notHigh, blendValue, highValue));
}

// Whole groups from k on, before kEnd, that every pixel writes. Most groups lie on
// one side of the band and are copies. Unless AboveLevels, neither the threshold
// nor the band end is above 255, and comparing needs no more than one instruction.
template <bool AboveLevels> void wipeWholeGroups(const WipeStep* step, int32_t k, int32_t kEnd)
{
    // Locals, which the pixel stores cannot change, so they stay in registers.
    const Yuv8ByteLimit threshold = step->threshold, bandEnd = step->bandEnd;
    const uint8_t* matte = step->matte;
    const uint8_t *lowLuma = step->lowLuma, *highLuma = step->highLuma;
    const uint8_t *lowChroma = step->lowChroma, *highChroma = step->highChroma;
    uint8_t *outLuma = step->outLuma, *outChroma = step->outChroma;
    const __m128i flip = _mm_set1_epi8((char)0x80);
    for (; k < kEnd; k += 16) {
        const __m128i biased = _mm_xor_si128(yuv8Load16(matte + k), flip);
        const __m128i low =
            AboveLevels ? yuv8Below(biased, &threshold) : _mm_cmplt_epi8(biased, threshold.biased);
        const __m128i notHigh =
            AboveLevels ? yuv8Below(biased, &bandEnd) : _mm_cmplt_epi8(biased, bandEnd.biased);
        yuv8WipeGroup(low, notHigh, lowLuma, highLuma, lowChroma, highChroma, outLuma, outChroma,
                      k);
    }
}

// Any group: only pixels k + first .. k + end - 1 are the region's, and in the
// pre-filled variant only those below the band end write. Luma past the end of the
// plane is neither read nor written (the matte ends there).
__attribute__((noinline)) void wipeGroup(const WipeStep* s, int32_t k, int32_t first, int32_t end)
{
    uint8_t matte[16] = {0}, lowLuma[16] = {0}, highLuma[16] = {0}, outLuma[16] = {0};
    const uint8_t *m = s->matte + k, *lyp = s->lowLuma + k, *hyp = s->highLuma + k;
    uint8_t* oyp = s->outLuma + k;
    const int32_t lumaBytes = s->plane - k;
    if (lumaBytes < 16) {
        for (int32_t i = 0; i < lumaBytes; i++) {
            matte[i] = m[i];
            lowLuma[i] = lyp[i];
            highLuma[i] = hyp[i];
            outLuma[i] = oyp[i];
        }
        m = matte;
        lyp = lowLuma;
        hyp = highLuma;
        oyp = outLuma;
    }
    const WipeClasses c = wipeClasses(s, yuv8Load16(m));
    __m128i writes = yuv8LaneRange(first, end);
    if (!s->writeHigh)
        writes = _mm_and_si128(writes, c.notHigh);
    const __m128i ly = yuv8Load16(lyp), hy = yuv8Load16(hyp), oy = yuv8Load16(oyp);
    const __m128i lc = yuv8Load16(s->lowChroma + k), hc = yuv8Load16(s->highChroma + k);
    const __m128i oc = yuv8Load16(s->outChroma + k);
    const __m128i by = yuv8ClipLuma(yuv8HalfSum(ly, hy));
    const __m128i bc = yuv8ClipChroma(yuv8HalfSum(lc, hc));
    yuv8Store16(oyp, yuv8Select(writes, wipeChoose(c.low, c.notHigh, ly, by, hy), oy));
    const __m128i oddWrites = yuv8OddPixelsToPairs(writes);
    const __m128i evenWrites = yuv8EvenPixelsToPairs(writes);
    const __m128i odd =
        wipeChoose(yuv8OddPixelsToPairs(c.low), yuv8OddPixelsToPairs(c.notHigh), lc, bc, hc);
    const __m128i even =
        wipeChoose(yuv8EvenPixelsToPairs(c.low), yuv8EvenPixelsToPairs(c.notHigh), lc, bc, hc);
    yuv8Store16(s->outChroma + k, yuv8Select(oddWrites, odd, yuv8Select(evenWrites, even, oc)));
    if (lumaBytes < 16)
        for (int32_t i = 0; i < lumaBytes; i++)
            s->outLuma[k + i] = outLuma[i];
}

// Pixel indices kStart .. kEnd - 1, in ascending order of their groups.
void wipeSpan(const WipeStep* s, int32_t kStart, int32_t kEnd)
{
    int32_t k = kStart & ~15;
    if (k < kStart) {
        wipeGroup(s, k, kStart - k, kEnd - k < 16 ? kEnd - k : 16);
        k += 16;
    }
    if (s->writeHigh) {
        const int32_t wholeEnd = k + ((kEnd - k) & ~15);
        if (s->aboveLevels)
            wipeWholeGroups<true>(s, k, wholeEnd);
        else
            wipeWholeGroups<false>(s, k, wholeEnd);
        k = wholeEnd > k ? wholeEnd : k;
    }
    for (; k < kEnd; k += 16)
        wipeGroup(s, k, 0, kEnd - k < 16 ? kEnd - k : 16);
}

}  // namespace

YUV8_SIMD_ENTRY int32_t alphaWipeGrid(MatteContext* context, int32_t start, int32_t length,
                                      int32_t position, const ImageView* incoming,
                                      const ImageView* outgoing, const ImageView* out,
                                      const ImageRegion* region, int32_t direction,
                                      const uint8_t* grid, int32_t variant)
{
    if (grid == nullptr || length <= start)
        return 1;
    int32_t span = length - start;
    int32_t band = 255 / span;
    const uint8_t* matte = fieldMatte(context, grid, out);
    if (matte == nullptr)
        return 1;

    int32_t threshold;
    const ImageView* low;
    const ImageView* high;
    if (direction == 0) {
        threshold = 255 * position / span;
        low = incoming;
        high = outgoing;
    } else {
        threshold = 255 * (span - position) / span;
        low = outgoing;
        high = incoming;
    }

    WipeStep s;
    s.threshold = yuv8ByteLimit(threshold);
    s.bandEnd = yuv8ByteLimit(threshold + band);
    s.matte = matte;
    s.lowLuma = low->pixels;
    s.highLuma = high->pixels;
    s.lowChroma = yuv8ChromaPlane(low);
    s.highChroma = yuv8ChromaPlane(high);
    s.outLuma = out->pixels;
    s.outChroma = yuv8ChromaPlane(out);
    s.plane = out->width * out->height;
    s.writeHigh = variant != MATTE_PREFILLED;
    s.aboveLevels = threshold + band > 255;
    if (region->x0 >= region->x1)
        return 0;
    // Whole-width regions are one span; others one span per row.
    if (region->x0 == 0 && region->x1 == out->width) {
        if (region->y0 < region->y1)
            wipeSpan(&s, region->y0 * out->width, region->y1 * out->width);
        return 0;
    }
    for (int32_t y = region->y0; y < region->y1; y++)
        wipeSpan(&s, y * out->width + region->x0, y * out->width + region->x1);
    return 0;
}

int32_t alphaWipe(MatteContext* context, int32_t start, int32_t length, int32_t position,
                  const ImageView* incoming, const ImageView* outgoing, const ImageView* out,
                  const ImageRegion* region, int32_t direction)
{
    return alphaWipeGrid(context, start, length, position, incoming, outgoing, out, region,
                         direction, patternGrid(context), patternVariant);
}
