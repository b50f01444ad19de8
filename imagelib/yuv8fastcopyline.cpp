/*
 * Copies horizontal lines and columns between views pixel by pixel, leaving out whatever falls
 * outside the bounds. Each routine rejects a fixed row or column that is out of bounds, has
 * runSteps reduce the moving axis to a range of valid steps, and passes those steps to
 * yuv8CopyPixel. Order matters: two neighbouring pixels share one chroma pair, so the one written
 * last decides it, and source and destination may overlap.
 */
#include "imagelib/yuv8fastcopyline.h"

namespace {

int64_t max3(int64_t a, int64_t b, int64_t c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }
int64_t min3(int64_t a, int64_t b, int64_t c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }

// The steps i of a run (0..count-1) whose source position first+i lies in
// [sLo, sHi) and whose destination position dFirst+i lies in [dLo, dHi). Skipped
// pixels are exactly those outside this range, so walking only the range is the
// same as testing every pixel, and a huge count costs nothing.
struct StepRange {
    int64_t lo, hi;  // inclusive; empty when lo > hi
};

StepRange runSteps(int64_t count, int64_t sFirst, int64_t sLo, int64_t sHi, int64_t dFirst,
                   int64_t dLo, int64_t dHi)
{
    // With 10 pixels from source x -3 to destination x 2, both views 8 wide, lo = max(0, 3, -2) =
    // 3 and hi = min(9, 10, 5) = 5, so source 0..2 lands on 5..7.
    return {max3(0, sLo - sFirst, dLo - dFirst),
            min3(count - 1, sHi - 1 - sFirst, dHi - 1 - dFirst)};
}

void copyLine(const ImageView* source, const ImageView* destination, int32_t sx0, int32_t sy,
              int32_t sx1, int32_t dx, int32_t dy, bool backward)
{
    if (sy < 0 || sy >= source->height || dy < 0 || dy >= destination->height)
        return;
    // sx1 belongs to the line, hence the + 1. When sx1 < sx0 the count is zero or less, hi falls
    // below lo and nothing is copied.
    StepRange r =
        runSteps((int64_t)sx1 - sx0 + 1, sx0, 0, source->width, dx, 0, destination->width);
    // The base may lie outside the picture when sx0 or dx is negative. Only base + i with i in the
    // range is a valid index, so the narrowing to 32 bits comes after the addition.
    const int64_t sBase = (int64_t)sy * source->width + sx0;
    const int64_t dBase = (int64_t)dy * destination->width + dx;
    if (backward) {
        for (int64_t i = r.hi; i >= r.lo; --i)
            yuv8CopyPixel(source, (int32_t)(sBase + i), destination, (int32_t)(dBase + i));
    } else {
        for (int64_t i = r.lo; i <= r.hi; ++i)
            yuv8CopyPixel(source, (int32_t)(sBase + i), destination, (int32_t)(dBase + i));
    }
}

}  // namespace

void yuv8CopyLineForward(const ImageView* source, const ImageView* destination, int32_t sx0,
                         int32_t sy, int32_t sx1, int32_t dx, int32_t dy)
{
    copyLine(source, destination, sx0, sy, sx1, dx, dy, false);
}

void yuv8CopyLineBackward(const ImageView* source, const ImageView* destination, int32_t sx0,
                          int32_t sy, int32_t sx1, int32_t dx, int32_t dy)
{
    copyLine(source, destination, sx0, sy, sx1, dx, dy, true);
}

void yuv8MoveLine(const ImageView* source, const ImageView* destination, int32_t sx0, int32_t sy,
                  int32_t sx1, int32_t dx, int32_t dy)
{
    // When a line moves right within one picture, starting at the far end reads each luma byte
    // before it is overwritten; otherwise ascending order does.
    copyLine(source, destination, sx0, sy, sx1, dx, dy, sx0 < dx);
}

void yuv8MoveRegionLine(const ImageView* source, const ImageView* destination,
                        const ImageRegion* region, int32_t sx0, int32_t sy, int32_t sx1, int32_t dx,
                        int32_t dy)
{
    // The region supplies only its corner here; clipping is still to the whole views, unlike in
    // yuv8CopyRegionLine.
    yuv8MoveLine(source, destination, region->x0 + sx0, region->y0 + sy, region->x0 + sx1,
                 region->x0 + dx, region->y0 + dy);
}

void yuv8CopyRegionLine(const ImageView* source, const ImageView* destination,
                        const ImageRegion* region, int32_t sx0, int32_t sy, int32_t sx1, int32_t dx,
                        int32_t dy)
{
    const int64_t ys = (int64_t)region->y0 + sy, yd = (int64_t)region->y0 + dy;
    if (ys < region->y0 || ys >= region->y1 || yd < region->y0 || yd >= region->y1)
        return;
    const int64_t xs = (int64_t)region->x0 + sx0, xd = (int64_t)region->x0 + dx;
    // Both ends are held to the region's columns and neither is tested against a view's size, so
    // the region must lie inside both views.
    StepRange r =
        runSteps((int64_t)sx1 - sx0 + 1, xs, region->x0, region->x1, xd, region->x0, region->x1);
    const int64_t sBase = ys * source->width + xs;
    const int64_t dBase = yd * destination->width + xd;
    for (int64_t i = r.lo; i <= r.hi; ++i)
        yuv8CopyPixel(source, (int32_t)(sBase + i), destination, (int32_t)(dBase + i));
}

void yuv8CopyColumn(const ImageView* source, const ImageView* destination, int32_t sx, int32_t sy0,
                    int32_t sy1, int32_t dx, int32_t dy)
{
    if (sx < 0 || sx >= source->width || dx < 0 || dx >= destination->width)
        return;
    StepRange r =
        runSteps((int64_t)sy1 - sy0 + 1, sy0, 0, source->height, dy, 0, destination->height);
    // Each pixel brings its pair's chroma, so the column's horizontal neighbour in that pair
    // changes colour too.
    for (int64_t i = r.lo; i <= r.hi; ++i)
        yuv8CopyPixel(source, (int32_t)((sy0 + i) * source->width + sx), destination,
                      (int32_t)((dy + i) * destination->width + dx));
}
