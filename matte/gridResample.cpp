#include "matte/gridResample.h"

#include <algorithm>
#include <vector>

namespace {

// The picture pixels each grid cell of an axis takes, first[i] onwards, with
// their weights; every cell's weights add up to the same total.
struct Axis {
    uint32_t total;  // every cell's weights add up to this
    std::vector<int32_t> first, count;
    std::vector<uint32_t> weights;  // count of each cell in turn
};

// size picture pixels to cells grid cells.
void axisPlan(int32_t size, int32_t cells, Axis* axis)
{
    axis->first.assign(cells, 0);
    axis->count.assign(cells, 0);
    axis->weights.clear();
    if (size >= cells) {
        // Area: in units of 1/cells of a picture pixel, cell i spans
        // [i size, (i + 1) size) and pixel j spans [j cells, (j + 1) cells).
        axis->total = (uint32_t)size;
        for (int32_t i = 0; i < cells; ++i) {
            const int64_t from = (int64_t)i * size, to = from + size;
            const int32_t j0 = (int32_t)(from / cells), j1 = (int32_t)((to - 1) / cells);
            axis->first[i] = j0;
            axis->count[i] = j1 - j0 + 1;
            for (int32_t j = j0; j <= j1; ++j) {
                const int64_t lo = std::max<int64_t>(from, (int64_t)j * cells);
                const int64_t hi = std::min<int64_t>(to, (int64_t)(j + 1) * cells);
                axis->weights.push_back((uint32_t)(hi - lo));
            }
        }
        return;
    }
    // Linear: cell i's centre lies at ((2i + 1) size - cells) / (2 cells) in
    // picture pixels (pixel j's centre at j).
    const int64_t unit = 2 * (int64_t)cells;
    axis->total = (uint32_t)unit;
    for (int32_t i = 0; i < cells; ++i) {
        const int64_t at = (2 * (int64_t)i + 1) * size - cells;
        int32_t j = 0;
        uint32_t fraction = 0;
        if (at > 0) {
            j = (int32_t)(at / unit);
            fraction = (uint32_t)(at % unit);
        }
        if (j >= size - 1) {
            j = size - 1;
            fraction = 0;
        }
        axis->first[i] = j;
        axis->count[i] = fraction ? 2 : 1;
        axis->weights.push_back((uint32_t)(unit - fraction));
        if (fraction)
            axis->weights.push_back(fraction);
    }
}

}  // namespace

void gridResample(const GreyPicture* picture, uint8_t* grid)
{
    const int32_t width = picture->width, height = picture->height;
    const uint32_t scale = picture->depth == 16 ? 1 : 257;  // to 16-bit levels
    Axis across, down;
    axisPlan(width, MATTE_GRID_WIDTH, &across);
    axisPlan(height, MATTE_GRID_HEIGHT, &down);

    // Across first: every picture row to grid columns, sums over 16-bit levels
    // in units of 1 / across.total (at most 65535 x 16384 each).
    std::vector<uint64_t> rows((size_t)height * MATTE_GRID_WIDTH);
    for (int32_t y = 0; y < height; ++y) {
        const uint16_t* in = picture->levels.data() + (size_t)y * width;
        uint64_t* out = rows.data() + (size_t)y * MATTE_GRID_WIDTH;
        const uint32_t* w = across.weights.data();
        for (int32_t x = 0; x < MATTE_GRID_WIDTH; ++x) {
            uint64_t sum = 0;
            for (int32_t k = 0; k < across.count[x]; ++k)
                sum += (uint64_t)w[k] * in[across.first[x] + k];
            out[x] = sum * scale;
            w += across.count[x];
        }
    }
    // Then down, and the one rounding: level = round(sum x 255 / (65535 x total)).
    // The sum is at most 65535 x 16384 x 16384, times 255 below 2^63.
    const uint64_t divisor = 65535ull * across.total * down.total;
    const uint32_t* w = down.weights.data();
    for (int32_t y = 0; y < MATTE_GRID_HEIGHT; ++y) {
        for (int32_t x = 0; x < MATTE_GRID_WIDTH; ++x) {
            uint64_t sum = 0;
            for (int32_t k = 0; k < down.count[y]; ++k)
                sum += w[k] * rows[(size_t)(down.first[y] + k) * MATTE_GRID_WIDTH + x];
            grid[y * MATTE_GRID_WIDTH + x] = (uint8_t)((2 * 255 * sum + divisor) / (2 * divisor));
        }
        w += down.count[y];
    }
}
