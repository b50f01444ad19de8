#include "imagelib/yuv8copylinedim.h"

#include <string.h>

#include "imagelib/yuv8Simd.h"

namespace {

// One end of a stretched copy: absolute positions first, first + step, ... along the
// moving axis (count of them), valid in [lo, hi); pixel index = base + position x
// stride.
struct Segment {
    int64_t first;
    int32_t step;
    int64_t count;
    int64_t lo, hi;
    int32_t base, stride;
};

Segment makeSegment(int32_t origin, int32_t from, int32_t to, int64_t hi, int32_t base,
                    int32_t stride)
{
    Segment s;
    s.first = (int64_t)origin + from;
    s.step = from < to ? 1 : -1;
    s.count = (from < to ? (int64_t)to - from : (int64_t)from - to) + 1;
    s.lo = origin;
    s.hi = hi;
    s.base = base;
    s.stride = stride;
    return s;
}

inline void copyPair(uint8_t* destinationChroma, const uint8_t* sourceChroma, int64_t j,
                     int64_t shift)
{
    const int32_t d = yuv8PairChromaOffset((int32_t)j);
    const int32_t s = yuv8PairChromaOffset((int32_t)(j - shift));
    destinationChroma[d] = sourceChroma[s];
    destinationChroma[d + 8] = sourceChroma[s + 8];
}

// Copies the Cb and Cr bytes of source pairs jFirst - shift .. jLast - shift to
// destination pairs jFirst .. jLast (pair numbers, from each chroma plane's start).
// Whole destination groups take their eight pairs from two source groups, the Cb
// and the Cr half of each shifted as one 64-bit lane.
YUV8_SIMD_ENTRY void copyShiftedPairs(uint8_t* destinationChroma, const uint8_t* sourceChroma,
                                      int64_t jFirst, int64_t jLast, int64_t shift)
{
    int64_t j = jFirst;
    for (; j <= jLast && (j & 7) != 0; ++j)
        copyPair(destinationChroma, sourceChroma, j, shift);
    const int64_t s0 = j - shift;  // first source pair of each whole group, less 8 g
    const int64_t within = s0 & 7;
    const __m128i right = _mm_cvtsi32_si128((int32_t)(8 * within));
    const __m128i left = _mm_cvtsi32_si128((int32_t)(64 - 8 * within));
    for (; j + 7 <= jLast; j += 8) {
        const uint8_t* from = sourceChroma + 2 * ((j - shift) & ~(int64_t)7);
        __m128i v = yuv8Load16(from);
        if (within != 0)
            v = _mm_or_si128(_mm_srl_epi64(v, right), _mm_sll_epi64(yuv8Load16(from + 16), left));
        yuv8Store16(destinationChroma + 2 * j, v);
    }
    for (; j <= jLast; ++j)
        copyPair(destinationChroma, sourceChroma, j, shift);
}

bool picturesOverlap(const ImageView* a, const ImageView* b)
{
    const uintptr_t aStart = (uintptr_t)a->pixels, bStart = (uintptr_t)b->pixels;
    return aStart < bStart + (uint32_t)yuv8ImageSize(b->width, b->height) &&
           bStart < aStart + (uint32_t)yuv8ImageSize(a->width, a->height);
}

// A horizontal copy from left to right onto a segment at least as long, between
// pictures apart: destination pixel k shows source pixel k - s(k) with the shift
// s(k) = k - floor(k ns / nd) = ceil(k (nd - ns) / nd), which grows by one at a
// time, so the segment falls into runs of equal shift. Each run's luma is one
// block, and a pair whose later pixel lies in the run takes that pixel's source
// pair, one run of pairs at a fixed distance; a pair whose later pixel is not
// copied keeps the chroma of its earlier one. The same bytes as copyStretched.
// Segments up to 2^24 pixels keep every product within 64 bits.
void copyStretchedRuns(const ImageView* source, const ImageView* destination, const Segment* src,
                       const Segment* dst, int64_t kLo, int64_t kHi)
{
    const int64_t ns = src->count, nd = dst->count, e = nd - ns;
    // Steps whose source lies inside its bounds: floor(k ns / nd) in
    // [lo - first, hi - 1 - first], an unbroken range since it never decreases.
    const int64_t low = src->lo - src->first, high = src->hi - 1 - src->first;
    if (high < 0)
        return;
    if (low > 0) {
        const int64_t k = (low * nd + ns - 1) / ns;
        kLo = k > kLo ? k : kLo;
    }
    const int64_t kEnd = ((high + 1) * nd + ns - 1) / ns - 1;
    kHi = kEnd < kHi ? kEnd : kHi;
    if (kLo > kHi)
        return;
    const uint8_t* sLuma = source->pixels;
    const uint8_t* sChroma = yuv8ChromaPlane(source);
    uint8_t* dLuma = destination->pixels;
    uint8_t* dChroma = yuv8ChromaPlane(destination);
    const int64_t dOrigin = dst->base + dst->first, sOrigin = src->base + src->first;
    int64_t k = kLo;
    int64_t shift = e == 0 ? 0 : (k * e + nd - 1) / nd;
    while (k <= kHi) {
        // The run of this shift ends before the first k with k e > shift nd.
        int64_t last = kHi;
        if (e != 0) {
            const int64_t next = shift * nd / e + 1;
            last = next - 1 < kHi ? next - 1 : kHi;
        }
        const int64_t dk = dOrigin + k, dLast = dOrigin + last;
        const int64_t offset = dOrigin - sOrigin + shift;  // destination less source index
        memcpy(dLuma + dk, sLuma + dk - offset, (size_t)(dLast - dk + 1));
        copyShiftedPairs(dChroma, sChroma, dk >> 1, (dLast - 1) >> 1, offset >> 1);
        if (last == kHi && (dLast & 1) == 0) {
            const int32_t d = yuv8ChromaOffset((int32_t)dLast);
            const int32_t s = yuv8ChromaOffset((int32_t)(dLast - offset));
            dChroma[d] = sChroma[s];
            dChroma[d + 8] = sChroma[s + 8];
        }
        k = last + 1;
        ++shift;
    }
}

// Copies destination pixel k from source pixel floor(k x ns / nd) for every k whose
// destination lies inside its bounds, in ascending k, so the later pixel of a pair
// decides its chroma. k is walked only where the destination is valid (skipping the
// rest changes nothing), and the source position advances by quotient and
// remainder, which is the truncating division without dividing per pixel.
void copyStretched(const ImageView* source, const ImageView* destination, const Segment* src,
                   const Segment* dst)
{
    int64_t kLo, kHi;
    if (dst->step > 0) {
        kLo = dst->lo - dst->first;
        kHi = dst->hi - 1 - dst->first;
    } else {
        kLo = dst->first - (dst->hi - 1);
        kHi = dst->first - dst->lo;
    }
    if (kLo < 0)
        kLo = 0;
    if (kHi > dst->count - 1)
        kHi = dst->count - 1;
    if (kLo > kHi)
        return;
    if (src->stride == 1 && dst->stride == 1 && src->step > 0 && dst->step > 0 &&
        src->count <= dst->count && dst->count <= (1 << 24) &&
        !picturesOverlap(source, destination)) {
        copyStretchedRuns(source, destination, src, dst, kLo, kHi);
        return;
    }
    const uint64_t start = (uint64_t)kLo * (uint64_t)src->count;
    int64_t q = (int64_t)(start / (uint64_t)dst->count);
    int64_t rem = (int64_t)(start % (uint64_t)dst->count);
    const int64_t qStep = src->count / dst->count, rStep = src->count % dst->count;
    const uint8_t* sLuma = source->pixels;
    const uint8_t* sChroma = yuv8ChromaPlane(source);
    uint8_t* dLuma = destination->pixels;
    uint8_t* dChroma = yuv8ChromaPlane(destination);
    // Destination positions are inside the picture here, so they fit 32 bits.
    int32_t dk = dst->base + (int32_t)(dst->first + dst->step * kLo) * dst->stride;
    const int32_t dkStep = dst->step * dst->stride;
    for (int64_t k = kLo; k <= kHi; ++k, dk += dkStep) {
        const int64_t sp = src->first + (src->step > 0 ? q : -q);
        if (sp >= src->lo && sp < src->hi) {
            const int32_t sk = src->base + (int32_t)sp * src->stride;
            const uint8_t* s = sChroma + yuv8ChromaOffset(sk);
            uint8_t* d = dChroma + yuv8ChromaOffset(dk);
            dLuma[dk] = sLuma[sk];
            d[0] = s[0];
            d[8] = s[8];
        }
        q += qStep;
        rem += rStep;
        if (rem >= dst->count) {
            rem -= dst->count;
            ++q;
        }
    }
}

}  // namespace

void yuv8copyvline(const ImageView* source, const ImageView* destination, const ImageRegion* region,
                   int32_t sx, int32_t sy0, int32_t sy1, int32_t dx, int32_t dy0, int32_t dy1)
{
    const int64_t xs = (int64_t)region->x0 + sx, xd = (int64_t)region->x0 + dx;
    if (xs < region->x0 || xs >= source->width - region->right || xd < region->x0 ||
        xd >= destination->width - region->right)
        return;
    Segment src = makeSegment(region->y0, sy0, sy1, source->height - region->bottom, (int32_t)xs,
                              source->width);
    Segment dst = makeSegment(region->y0, dy0, dy1, destination->height - region->bottom,
                              (int32_t)xd, destination->width);
    copyStretched(source, destination, &src, &dst);
}

void yuv8copyhline(const ImageView* source, const ImageView* destination, const ImageRegion* region,
                   int32_t sx0, int32_t sy, int32_t sx1, int32_t dx0, int32_t dy, int32_t dx1)
{
    const int64_t ys = (int64_t)region->y0 + sy, yd = (int64_t)region->y0 + dy;
    if (ys < region->y0 || ys >= source->height - region->bottom || yd < region->y0 ||
        yd >= destination->height - region->bottom)
        return;
    Segment src = makeSegment(region->x0, sx0, sx1, source->width - region->right,
                              (int32_t)ys * source->width, 1);
    Segment dst = makeSegment(region->x0, dx0, dx1, destination->width - region->right,
                              (int32_t)yd * destination->width, 1);
    copyStretched(source, destination, &src, &dst);
}
