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

#include "imagelib/yuv8Crop.h"
#include "imagelib/yuv8fastcopyfulllinedim.h"
#include "matte/pattern.h"

// The field matte, width x height bytes, is kept until the field's width or height
// changes: fields of equal area but another shape need a matte of their own.
static uint8_t* alphaMatte = nullptr;
static int32_t alphaWidth = 0;  // the size it was built for; 0 x 0 when empty
static int32_t alphaHeight = 0;

// Grid level i in row order; indices past the last row wrap into the last row.
static inline uint32_t gridLevel(const uint8_t* grid, uint32_t i)
{
    if (i >= (uint32_t)MATTE_GRID_SIZE)
        i = (uint32_t)(MATTE_GRID_SIZE - MATTE_GRID_WIDTH) +
            (i - (uint32_t)MATTE_GRID_SIZE) % MATTE_GRID_WIDTH;
    return grid[i];
}

// Grid position and 1/1024 fraction of field coordinate c for a step of
// step thousandths of a pixel per grid cell; unsigned 32-bit arithmetic.
static inline void gridPosition(uint32_t c, uint32_t step, uint32_t* cell, uint32_t* fraction)
{
    *cell = 1000u * c / step;
    *fraction = 1024000u * c / step - 1024u * *cell;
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

static void buildMatte(uint8_t* matte, const uint8_t* grid, int32_t width, int32_t height)
{
    uint32_t stepX = (uint32_t)(1000 * width / MATTE_GRID_WIDTH);
    uint32_t stepY = (uint32_t)(1000 * height / MATTE_GRID_HEIGHT);
    for (int32_t y = 0; y < height; y++) {
        uint32_t gy, fy;
        gridPosition((uint32_t)y, stepY, &gy, &fy);
        uint8_t* row = matte + y * width;
        for (int32_t x = 0; x < width; x++) {
            uint32_t gx, fx;
            gridPosition((uint32_t)x, stepX, &gx, &fx);
            row[x] = interpolate(grid, gx, fx, gy, fy);
        }
    }
}

void alphaRelease(void)
{
    if (alphaMatte != nullptr)
        free(alphaMatte);
    alphaMatte = nullptr;
    alphaWidth = 0;
    alphaHeight = 0;
}

// The matte for out's size: the cached one when width and height both match, else
// a new one.
static const uint8_t* fieldMatte(const uint8_t* grid, const ImageView* out)
{
    if (alphaMatte != nullptr && out->width == alphaWidth && out->height == alphaHeight)
        return alphaMatte;
    alphaRelease();
    uint8_t* matte = (uint8_t*)malloc((size_t)out->width * (size_t)out->height);
    if (matte == nullptr)
        return nullptr;
    buildMatte(matte, grid, out->width, out->height);
    alphaMatte = matte;
    alphaWidth = out->width;
    alphaHeight = out->height;
    return matte;
}

static inline void blendPixel(const ImageView* low, const ImageView* high, const ImageView* out,
                              int32_t k)
{
    Yuv8Pixel a, b, mix;
    yuv8GetPixel(low, k, &a);
    yuv8GetPixel(high, k, &b);
    mix.y = (uint8_t)((a.y + b.y) / 2);
    mix.cb = (uint8_t)((a.cb + b.cb) / 2);
    mix.cr = (uint8_t)((a.cr + b.cr) / 2);
    yuv8CropPutPixel(out, k, &mix);
}

int32_t alphaWipeGrid(int32_t start, int32_t length, int32_t position, const ImageView* incoming,
                      const ImageView* outgoing, const ImageView* out, const ImageRegion* region,
                      int32_t direction, const uint8_t* grid, int32_t variant)
{
    if (grid == nullptr || length <= start)
        return 1;
    int32_t span = length - start;
    int32_t band = 255 / span;
    const uint8_t* matte = fieldMatte(grid, out);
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
    int32_t bandEnd = threshold + band;
    int writeHigh = variant != MATTE_PREFILLED;

    // Pixels go in ascending order, as runs of copies from one input and single
    // blends; a run copy leaves the same bytes as its pixels copied one by one.
    // The blends read local copies of the views, which their byte stores cannot
    // change, so the views' fields stay in registers.
    const ImageView lowView = *low, highView = *high, outView = *out;
    for (int32_t y = region->y0; y < region->y1; y++) {
        int32_t k = y * out->width + region->x0;
        const int32_t kEnd = y * out->width + region->x1;
        while (k < kEnd) {
            int32_t m = matte[k];
            int32_t run = k + 1;
            if (m < threshold) {
                while (run < kEnd && matte[run] < threshold)
                    run++;
                yuv8CopyPixelRun(low, k, out, k, run - k);
            } else if (m < bandEnd) {
                blendPixel(&lowView, &highView, &outView, k);
            } else {
                while (run < kEnd && matte[run] >= bandEnd)
                    run++;
                if (writeHigh)
                    yuv8CopyPixelRun(high, k, out, k, run - k);
            }
            k = run;
        }
    }
    return 0;
}

int32_t alphaWipe(int32_t start, int32_t length, int32_t position, const ImageView* incoming,
                  const ImageView* outgoing, const ImageView* out, const ImageRegion* region,
                  int32_t direction)
{
    return alphaWipeGrid(start, length, position, incoming, outgoing, out, region, direction,
                         patternGrid(), patternVariant);
}

const uint8_t* alphaCachedMatte(void) { return alphaMatte; }

void alphaCachedSize(int32_t* width, int32_t* height)
{
    *width = alphaWidth;
    *height = alphaHeight;
}
