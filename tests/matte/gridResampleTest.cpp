#include "matte/gridResample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The resampling as its header defines it, one weight at a time: the part of
// picture pixel j inside cell i (area), or a tent around the cell's clamped
// centre (linear), in units that make every weight whole.
int64_t axisWeight(int32_t i, int32_t j, int32_t size, int32_t cells, int64_t* total)
{
    if (size >= cells) {
        *total = size;
        const int64_t lo = std::max<int64_t>((int64_t)i * size, (int64_t)j * cells);
        const int64_t hi = std::min<int64_t>((int64_t)(i + 1) * size, (int64_t)(j + 1) * cells);
        return std::max<int64_t>(0, hi - lo);
    }
    const int64_t unit = 2 * (int64_t)cells;
    *total = unit;
    const int64_t centre = std::min<int64_t>(
        std::max<int64_t>((2 * (int64_t)i + 1) * size - cells, 0), (size - 1) * unit);
    return std::max<int64_t>(0, unit - std::llabs(centre - j * unit));
}

struct Tap {
    int32_t pixel;
    int64_t weight;
};

// Every cell's non-zero weights, found by trying every pixel; and their total.
std::vector<std::vector<Tap>> axisTaps(int32_t size, int32_t cells, int64_t* total)
{
    std::vector<std::vector<Tap>> taps(cells);
    for (int32_t i = 0; i < cells; ++i)
        for (int32_t j = 0; j < size; ++j)
            if (const int64_t w = axisWeight(i, j, size, cells, total))
                taps[i].push_back({j, w});
    return taps;
}

std::vector<uint8_t> referenceResample(const GreyPicture* p)
{
    const uint64_t scale = p->depth == 16 ? 1 : 257;
    int64_t tx, ty;
    const std::vector<std::vector<Tap>> across = axisTaps(p->width, MATTE_GRID_WIDTH, &tx);
    const std::vector<std::vector<Tap>> down = axisTaps(p->height, MATTE_GRID_HEIGHT, &ty);
    const uint64_t divisor = 65535ull * tx * ty;
    std::vector<uint8_t> grid(MATTE_GRID_SIZE);
    for (int32_t y = 0; y < MATTE_GRID_HEIGHT; ++y)
        for (int32_t x = 0; x < MATTE_GRID_WIDTH; ++x) {
            uint64_t sum = 0;
            for (const Tap& r : down[y])
                for (const Tap& c : across[x])
                    sum += (uint64_t)(r.weight * c.weight) * scale *
                           p->levels[(size_t)r.pixel * p->width + c.pixel];
            grid[y * MATTE_GRID_WIDTH + x] = (uint8_t)((510 * sum + divisor) / (2 * divisor));
        }
    return grid;
}

// Random levels, with the extremes among them.
GreyPicture randomPicture(int32_t width, int32_t height, int32_t depth, uint32_t seed)
{
    GreyPicture p;
    p.width = width;
    p.height = height;
    p.depth = depth;
    std::mt19937 random(seed);
    const uint32_t top = depth == 16 ? 65535 : 255;
    p.levels.resize((size_t)width * height);
    for (uint16_t& v : p.levels) {
        const uint32_t pick = random() % 8;
        v = (uint16_t)(pick == 0 ? 0 : pick == 1 ? top : random() % (top + 1));
    }
    return p;
}

std::vector<uint8_t> resample(const GreyPicture* p)
{
    std::vector<uint8_t> grid(MATTE_GRID_SIZE, 0xAA);
    gridResample(p, grid.data());
    return grid;
}

TEST(GridResample, MatchesTheDefinitionForEverySizeAndDepth)
{
    // Each axis shrunk, kept or enlarged, by whole and odd factors, down to 1.
    const struct {
        int32_t width, height;
    } sizes[] = {{285, 228}, {570, 456}, {286, 229}, {997, 229}, {284, 227}, {1, 1},   {2, 3},
                 {143, 114}, {300, 100}, {100, 500}, {1, 700},   {900, 1},   {29, 31}, {4000, 7}};
    uint32_t seed = 1;
    for (const auto& s : sizes)
        for (int32_t depth : {8, 16}) {
            const GreyPicture p = randomPicture(s.width, s.height, depth, seed++);
            EXPECT_EQ(resample(&p), referenceResample(&p))
                << s.width << " x " << s.height << ", " << depth << " bits";
        }
}

TEST(GridResample, GridSizedPicturesKeepTheirLevels)
{
    GreyPicture p = randomPicture(MATTE_GRID_WIDTH, MATTE_GRID_HEIGHT, 8, 7);
    EXPECT_EQ(resample(&p), std::vector<uint8_t>(p.levels.begin(), p.levels.end()));

    // 16 bits: round(v x 255 / 65535), halves up (32896 x 255 / 65535 = 128.0,
    // 128.5 x 257 = 33024.5 lies between two levels).
    p = randomPicture(MATTE_GRID_WIDTH, MATTE_GRID_HEIGHT, 16, 8);
    p.levels[0] = 32896;
    p.levels[1] = 33024;
    p.levels[2] = 33025;
    p.levels[3] = 128;
    p.levels[4] = 129;
    const std::vector<uint8_t> grid = resample(&p);
    for (size_t i = 0; i < grid.size(); ++i)
        ASSERT_EQ(grid[i], (p.levels[i] * 255u + 32767) / 65535) << "level " << i;
    EXPECT_EQ(std::vector<int>(grid.begin(), grid.begin() + 5),
              (std::vector<int>{128, 128, 129, 0, 1}));
}

TEST(GridResample, AveragesAndInterpolatesAsDocumented)
{
    // Twice the grid each way: every cell is the mean of a 2 x 2 block.
    GreyPicture big = randomPicture(2 * MATTE_GRID_WIDTH, 2 * MATTE_GRID_HEIGHT, 8, 3);
    const std::vector<uint8_t> grid = resample(&big);
    for (int32_t y = 0; y < MATTE_GRID_HEIGHT; ++y)
        for (int32_t x = 0; x < MATTE_GRID_WIDTH; ++x) {
            const uint16_t* v = big.levels.data() + (size_t)2 * y * big.width + 2 * x;
            const uint32_t sum = v[0] + v[1] + v[big.width] + v[big.width + 1];
            ASSERT_EQ(grid[y * MATTE_GRID_WIDTH + x], (sum + 2) / 4) << x << ", " << y;
        }

    // Two pixels 0 and 255 across: held to the first centre (cell 71.25), then a
    // straight ramp, held again after the second (cell 213.75).
    GreyPicture two;
    two.width = 2;
    two.height = 1;
    two.depth = 8;
    two.levels = {0, 255};
    const std::vector<uint8_t> ramp = resample(&two);
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[71], 0);
    EXPECT_EQ(ramp[142], 128);  // the centre of the middle cell is halfway
    EXPECT_EQ(ramp[214], 255);
    EXPECT_EQ(ramp[284], 255);
    for (int32_t x = 1; x < MATTE_GRID_WIDTH; ++x)
        ASSERT_LE(ramp[x - 1], ramp[x]);
    for (int32_t y = 1; y < MATTE_GRID_HEIGHT; ++y)
        ASSERT_TRUE(std::equal(ramp.begin(), ramp.begin() + MATTE_GRID_WIDTH,
                               ramp.begin() + y * MATTE_GRID_WIDTH));
}

}  // namespace
