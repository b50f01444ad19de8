#include "imagelib/yuv8copylinedim.h"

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
