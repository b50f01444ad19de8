// The seven stored grids against their published figures, and the four streams
// against zlib and the pictures written beside them.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "matte/pattern.h"

// The generated data units, each under its pattern's own names.
extern const CompressedPattern flyPattern, swap1Pattern, swap2Pattern, swirl2Pattern;
extern const uint8_t rasterGrid[MATTE_GRID_SIZE], polarGrid[MATTE_GRID_SIZE],
    swirl1Grid[MATTE_GRID_SIZE];

namespace {

// One grid and what it must measure. Exactly one of pattern and plain is set in each entry, and
// loadGrid picks its source by whether plain is null.
struct GridFigures {
    const char* name;
    const CompressedPattern* pattern;  // null for a plain grid
    const uint8_t* plain;
    // Compared only for compressed grids; plain entries hold 0.
    uint8_t header1;  // second zlib header byte
    int lo, hi, distinct;
    double mean;
    int telling[5];  // top-left, top-right, bottom-left, bottom-right, (142, 114)
};

// The order matters: the swap1 and swap2 tests take their grids as kGrids[1] and kGrids[2].
const GridFigures kGrids[] = {
    {"fly", &flyPattern, nullptr, 0xDA, 0, 255, 254, 127.6, {251, 251, 251, 4, 253}},
    {"swap1", &swap1Pattern, nullptr, 0xDA, 1, 255, 232, 128.8, {1, 255, 255, 1, 129}},
    {"swap2", &swap2Pattern, nullptr, 0x9C, 2, 255, 251, 128.8, {3, 255, 254, 2, 129}},
    {"swirl2", &swirl2Pattern, nullptr, 0xDA, 0, 237, 238, 117.7, {35, 2, 83, 107, 145}},
    {"raster", nullptr, rasterGrid, 0, 0, 255, 256, 125.6, {85, 168, 127, 102, 6}},
    {"polar", nullptr, polarGrid, 0, 3, 255, 253, 119.0, {25, 127, 177, 113, 89}},
    {"swirl1", nullptr, swirl1Grid, 0, 1, 251, 251, 122.7, {101, 100, 102, 113, 212}},
};

// The grid as a plug-in sees it: plain, or decoded from its stream (which must
// come out at exactly 64980 bytes).
std::vector<uint8_t> loadGrid(const GridFigures& f)
{
    if (f.plain != nullptr)
        return std::vector<uint8_t>(f.plain, f.plain + MATTE_GRID_SIZE);
    // The 100 spare bytes let a stream that decodes slightly too long report its real size, so the
    // size check can show it. A longer overrun fails the Z_OK check instead.
    std::vector<uint8_t> grid(MATTE_GRID_SIZE + 100);
    uLongf size = grid.size();
    EXPECT_EQ(uncompress(grid.data(), &size, f.pattern->stream, f.pattern->streamLength), Z_OK)
        << f.name;
    EXPECT_EQ(size, (uLongf)MATTE_GRID_SIZE) << f.name;
    // The checks above do not stop the test, so this keeps the result at grid size even after a
    // failed decode, and level() stays in bounds.
    grid.resize(MATTE_GRID_SIZE);
    return grid;
}

// Row-major lookup without a bounds check: x must be 0 to 284 and y 0 to 227.
int level(const std::vector<uint8_t>& g, int x, int y) { return g[y * MATTE_GRID_WIDTH + x]; }

std::vector<uint8_t> row(const std::vector<uint8_t>& g, int y)
{
    return std::vector<uint8_t>(g.begin() + y * MATTE_GRID_WIDTH,
                                g.begin() + (y + 1) * MATTE_GRID_WIDTH);
}

}  // namespace

TEST(MatteGrids, MeetTheirFigures)
{
    for (const GridFigures& f : kGrids) {
        std::vector<uint8_t> g = loadGrid(f);
        bool seen[256] = {};
        int lo = 255, hi = 0, distinct = 0;
        long sum = 0;
        for (uint8_t v : g) {
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
            // Counts a level at its first sighting, so it has to run before seen[v] is set.
            distinct += !seen[v];
            seen[v] = true;
            sum += v;
        }
        EXPECT_EQ(lo, f.lo) << f.name;
        EXPECT_EQ(hi, f.hi) << f.name;
        EXPECT_EQ(distinct, f.distinct) << f.name;
        EXPECT_NEAR((double)sum / MATTE_GRID_SIZE, f.mean, 0.5) << f.name;
        // The positions run in the same order as the telling figures: four corners, then the
        // middle.
        const int tx[5] = {0, 284, 0, 284, 142}, ty[5] = {0, 0, 227, 227, 114};
        for (int t = 0; t < 5; t++)
            EXPECT_EQ(level(g, tx[t], ty[t]), f.telling[t]) << f.name << " telling value " << t;
    }
}

TEST(MatteGrids, StreamsAreZlibWithTheirHeaders)
{
    for (const GridFigures& f : kGrids) {
        if (f.pattern == nullptr)
            continue;
        EXPECT_EQ(f.pattern->decodedSize, (uint32_t)MATTE_GRID_SIZE) << f.name;
        EXPECT_EQ(f.pattern->stream[0], 0x78) << f.name;
        EXPECT_EQ(f.pattern->stream[1], f.header1) << f.name;
        // The stream ends exactly with its Adler-32: one byte less does not decode.
        std::vector<uint8_t> grid(MATTE_GRID_SIZE);
        // The buffer has room for the whole grid, so the failure comes from the missing last byte
        // and not from lack of space.
        uLongf size = grid.size();
        EXPECT_NE(uncompress(grid.data(), &size, f.pattern->stream, f.pattern->streamLength - 1),
                  Z_OK)
            << f.name;
    }
}

TEST(MatteGrids, PicturesShowTheStoredGrids)
{
    for (const GridFigures& f : kGrids) {
        std::string path = std::string(MATTE_PICTURE_DIR) + "/" + f.name + ".pgm";
        FILE* file = fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr) << path;
        // The header is 15 bytes, so the zeroed sixteenth ends the string for the comparison
        // below.
        char header[16] = {};
        // One byte more than the grid, so that a file with trailing data reads as 64981 bytes and
        // fails the size check.
        std::vector<uint8_t> pixels(MATTE_GRID_SIZE + 1);
        size_t headerBytes = fread(header, 1, 15, file);
        size_t pixelBytes = fread(pixels.data(), 1, pixels.size(), file);
        fclose(file);
        EXPECT_EQ(headerBytes, 15u);
        EXPECT_STREQ(header, "P5\n285 228\n255\n") << f.name;
        // Must stop the test here, or the resize would pad a short file with zeros before the
        // comparison.
        ASSERT_EQ(pixelBytes, (size_t)MATTE_GRID_SIZE) << f.name;
        pixels.resize(MATTE_GRID_SIZE);
        EXPECT_EQ(pixels, loadGrid(f)) << f.name;
    }
}

TEST(MatteGrids, Swap1HasOneRowAndItsMirror)
{
    std::vector<uint8_t> g = loadGrid(kGrids[1]);
    // Takes rows in pairs, even then odd. The height of 228 is even, so y + 1 reaches 227 at most.
    for (int y = 0; y < MATTE_GRID_HEIGHT; y += 2)
        for (int x = 0; x < MATTE_GRID_WIDTH; x++) {
            ASSERT_EQ(level(g, x, y), level(g, x, 0)) << x << "," << y;
            ASSERT_EQ(level(g, x, y), level(g, 284 - x, y + 1)) << x << "," << y;
            // The ideal row is a straight ramp from 1 to 255. At x = 142 it gives 128 and the grid
            // stores 129, within the 2.3 allowed.
            ASSERT_LE(fabs(level(g, x, y) - (1 + 254.0 * x / 284)), 2.3) << x;
        }
    EXPECT_LT(level(g, 0, 0), level(g, 284, 0));
}

TEST(MatteGrids, Swap2RepeatsTwentySixStraightRowsEvery114)
{
    std::vector<uint8_t> g = loadGrid(kGrids[2]);
    std::vector<std::vector<uint8_t>> distinct;
    for (int y = 0; y < MATTE_GRID_HEIGHT; y++) {
        std::vector<uint8_t> r = row(g, y);
        // The 228 rows are two blocks of 114, so the second block can add no new row to the
        // distinct list.
        if (y >= 114) {
            ASSERT_EQ(r, row(g, y - 114)) << y;
        }
        bool known = false;
        for (const auto& d : distinct)
            known |= d == r;
        if (!known)
            distinct.push_back(r);
        // Rows differ in slope and direction but all cross near mid-grey at the centre: row 0 runs
        // from 3 to 255, the last from 254 to 2.
        EXPECT_TRUE(r[142] == 128 || r[142] == 129) << y;
        // Each row is held to the line between its own end pixels. The difference is taken in int,
        // so falling rows work too: the last gives 254 - 252 x 142 / 284 = 128 at the centre.
        for (int x = 0; x < MATTE_GRID_WIDTH; x++)
            ASSERT_LE(fabs(r[x] - (r[0] + (r[284] - r[0]) * x / 284.0)), 2.0) << x << "," << y;
    }
    EXPECT_EQ(distinct.size(), 26u);
}
