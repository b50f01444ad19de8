// The matte wipe engine, driven through alphaWipeGrid with made-up grids.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "imagelib/yuv8Crop.h"
#include "imagelib/yuv8fastcopyfulllinedim.h"
#include "matte/alpha.h"
#include "matte/pattern.h"
#include "tests/support/TestPicture.h"

// The tests' wipe state, as an operator object keeps one.
static MatteContext wipeState;

namespace {

// Grids live in vectors of exactly 64980 bytes, so the sanitizer sees any read
// past the last grid row.
typedef std::vector<uint8_t> Grid;

Grid gridOf(uint8_t (*level)(int32_t x, int32_t y))
{
    Grid g(MATTE_GRID_SIZE);
    for (int32_t y = 0; y < MATTE_GRID_HEIGHT; y++)
        for (int32_t x = 0; x < MATTE_GRID_WIDTH; x++)
            g[y * MATTE_GRID_WIDTH + x] = level(x, y);
    return g;
}

// Level = column (255 from column 255 on): in a 285 x 228 field every grid cell is
// one pixel, so the field matte is the grid itself and column x has level x.
Grid columnGrid()
{
    return gridOf([](int32_t x, int32_t) { return (uint8_t)(x < 255 ? x : 255); });
}

Grid hashGrid(uint32_t seed)
{
    Grid g(MATTE_GRID_SIZE);
    for (uint8_t& b : g) {
        seed = seed * 1664525u + 1013904223u;
        b = (uint8_t)(seed >> 24);
    }
    return g;
}

uint32_t bilinear(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy)
{
    return ((1024 - fy) * ((1024 - fx) * p00 + fx * p01) + fy * ((1024 - fx) * p10 + fx * p11)) >>
           20;
}

uint8_t at(const Grid& g, int32_t x, int32_t y) { return g[y * MATTE_GRID_WIDTH + x]; }

std::pair<int32_t, int32_t> cachedSize() { return {wipeState.width, wipeState.height}; }

class AlphaTest : public ::testing::Test {
protected:
    void SetUp() override { alphaRelease(&wipeState); }
    void TearDown() override { alphaRelease(&wipeState); }
};

// Three pictures of one size: incoming luma 200, outgoing 40, so every out pixel
// tells which input (or the blend, 120) it shows.
struct Wipe {
    TestPicture incoming, outgoing, out;
    ImageView in, og, ov;
    ImageRegion region;
    Wipe(int32_t w, int32_t h, uint8_t inLevel = 200, uint8_t outLevel = 40)
        : incoming(makeFilledPicture(w, h, inLevel))
        , outgoing(makeFilledPicture(w, h, outLevel))
        , out(makeFilledPicture(w, h, 7))
        , in(incoming.view())
        , og(outgoing.view())
        , ov(out.view())
        , region(makeRegion(w, h, 0, 0, (int16_t)w, (int16_t)h))
    {
    }
    int32_t run(int32_t start, int32_t length, int32_t position, int32_t direction,
                const Grid& grid, int32_t variant = MATTE_PLAIN)
    {
        return alphaWipeGrid(&wipeState, start, length, position, &in, &og, &ov, &region, direction,
                             grid.data(), variant);
    }
};

}  // namespace

// This program links no pattern unit: it stands in for one, without a grid, so
// alphaWipe fails and everything else goes through alphaWipeGrid.
const int32_t patternVariant = MATTE_PLAIN;
const uint8_t* patternGrid(const MatteContext*) { return nullptr; }

TEST_F(AlphaTest, ScalesTheGridWithTheWorkedFractions)
{
    // 720 x 288: steps 2526 and 1263 thousandths; (360, 144) lies at grid (142, 114)
    // with fractions 530 and 14, (719, 287) at (284, 227) with 655 and 242.
    for (uint32_t seed : {1u, 2u, 3u}) {
        Grid g = hashGrid(seed);
        EXPECT_EQ(
            alphaScaledLevel(g.data(), 720, 288, 360, 144),
            bilinear(at(g, 142, 114), at(g, 143, 114), at(g, 142, 115), at(g, 143, 115), 530, 14));
        // Below the last row the last row is read again; right of the last column,
        // in row order, the first column of that repeated row.
        EXPECT_EQ(
            alphaScaledLevel(g.data(), 720, 288, 719, 287),
            bilinear(at(g, 284, 227), at(g, 0, 227), at(g, 284, 227), at(g, 0, 227), 655, 242));
        EXPECT_EQ(alphaScaledLevel(g.data(), 720, 288, 0, 0), at(g, 0, 0));
    }
}

TEST_F(AlphaTest, InterpolatesInTenBitFractions)
{
    // 570 x 912: steps of 2000 and 4000, so pixel (1, 1) has fx = 512, fy = 256.
    Grid g(MATTE_GRID_SIZE, 0);
    g[0] = 100;
    g[1] = 200;
    g[285] = 50;
    g[286] = 150;
    EXPECT_EQ(alphaScaledLevel(g.data(), 570, 912, 1, 1), 137);
}

TEST_F(AlphaTest, BuildsEveryUsualFieldSizeInsideTheGrid)
{
    // Under the sanitizer a read past the grid's 64980 bytes fails here.
    const int32_t sizes[][2] = {{720, 240},  {720, 288}, {720, 540},
                                {1920, 540}, {1, 1},     {285, 228}};
    Grid g = hashGrid(9);
    for (const auto& s : sizes) {
        Wipe w(s[0], s[1]);
        ASSERT_EQ(w.run(0, 25, 10, 0, g), 0);
        const uint8_t* matte = wipeState.matte;
        ASSERT_NE(matte, nullptr);
        EXPECT_EQ(cachedSize(), std::make_pair(s[0], s[1]));
        for (int32_t y = 0; y < s[1]; y += 7)
            for (int32_t x = 0; x < s[0]; x += 5)
                ASSERT_EQ(matte[y * s[0] + x], alphaScaledLevel(g.data(), s[0], s[1], x, y));
        alphaRelease(&wipeState);
    }
}

struct ThresholdCase {
    int32_t start, length, position, direction;
    int32_t blendFrom, highFrom;  // levels below blendFrom show the low input
    bool lowIsIncoming;
    const char* what;
};

static const ThresholdCase kThresholds[] = {
    {0, 25, 10, 0, 102, 112, true, "length 25, position 10, forward"},
    {0, 25, 10, 1, 153, 163, false, "length 25, position 10, reversed"},
    {5, 30, 10, 0, 102, 112, true, "start 5: span 25, threshold from the position"},
    {0, 25, 0, 0, 0, 10, true, "forward at 0: nothing shows input 1"},
    {0, 25, 25, 0, 255, 265, true, "forward at the end: level 255 blended"},
    {0, 25, 0, 7, 255, 265, false, "reversed at 0: level 255 blended"},
    {0, 25, 25, 1, 0, 10, false, "reversed at the end"},
    {0, 300, 150, 0, 127, 127, true, "span above 255: band 0, hard edge"},
    {0, 300, 300, 0, 255, 255, true, "band 0 at the end: level 255 shows input 0"},
    {0, 1, 0, 0, 0, 255, true, "span 1: band 255"},
    {0, 25, 30, 0, 306, 316, true, "beyond the span: all input 1"},
};

TEST_F(AlphaTest, ThresholdBandAndRoles)
{
    Grid g = columnGrid();
    for (const ThresholdCase& c : kThresholds) {
        alphaRelease(&wipeState);
        Wipe w(285, 228);
        ASSERT_EQ(w.run(c.start, c.length, c.position, c.direction, g), 0) << c.what;
        uint8_t low = c.lowIsIncoming ? 200 : 40, high = c.lowIsIncoming ? 40 : 200;
        for (int32_t level = 0; level < 256; level++) {
            uint8_t expected = level < c.blendFrom ? low : level < c.highFrom ? 120 : high;
            for (int32_t y : {0, 113, 227})
                ASSERT_EQ(w.out.luma(level, y), expected) << c.what << ", level " << level;
        }
    }
}

TEST_F(AlphaTest, BlendsAreClippedAndCopiesAreNot)
{
    Grid g = columnGrid();
    Wipe w(285, 228, 250, 250);
    ASSERT_EQ(w.run(0, 25, 10, 0, g), 0);  // levels 102..111 blended
    EXPECT_EQ(w.out.luma(50, 0), 250);
    EXPECT_EQ(w.out.luma(105, 0), 235);
    EXPECT_EQ(w.out.cb(104, 0), 240);
    EXPECT_EQ(w.out.cr(104, 0), 240);
    EXPECT_EQ(w.out.luma(200, 0), 250);
    EXPECT_EQ(w.out.cb(200, 0), 250);
}

TEST_F(AlphaTest, RefusesASpanNotAboveStartAndAMissingGrid)
{
    Grid g = columnGrid();
    Wipe w(285, 228);
    TestPicture before = w.out;
    EXPECT_EQ(w.run(0, 0, 0, 0, g), 1);
    EXPECT_EQ(w.run(10, 5, 3, 0, g), 1);
    EXPECT_EQ(alphaWipeGrid(&wipeState, 0, 25, 10, &w.in, &w.og, &w.ov, &w.region, 0, nullptr,
                            MATTE_DECODED),
              1);
    EXPECT_EQ(alphaWipe(&wipeState, 0, 25, 10, &w.in, &w.og, &w.ov, &w.region, 0), 1);
    EXPECT_EQ(w.out.bytes, before.bytes);
    EXPECT_EQ(wipeState.matte, nullptr);
    EXPECT_EQ(cachedSize(), std::make_pair(0, 0));
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitized build caps allocations, so a large enough field makes the matte
// allocation fail without touching any pixel.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=64";
}

TEST_F(AlphaTest, AFailedAllocationFailsTheFieldAndEmptiesTheCache)
{
    Grid g = columnGrid();
    Wipe w(285, 228);
    ASSERT_EQ(w.run(0, 25, 10, 0, g), 0);
    ASSERT_NE(wipeState.matte, nullptr);

    // 10000 x 10000 needs 100 MB; the views' pixels are never reached.
    TestPicture before = w.out;
    ImageView huge = {w.out.bytes.data(), 10000, 10000};
    ImageRegion region = makeRegion(10000, 10000, 0, 0, 0, 0);
    EXPECT_EQ(alphaWipeGrid(&wipeState, 0, 25, 10, &huge, &huge, &huge, &region, 0, g.data(),
                            MATTE_PLAIN),
              1);
    EXPECT_EQ(wipeState.matte, nullptr);
    EXPECT_EQ(cachedSize(), std::make_pair(0, 0));
    EXPECT_EQ(w.out.bytes, before.bytes);

    // The next field allocates again.
    ASSERT_EQ(w.run(0, 25, 10, 0, g), 0);
    EXPECT_EQ(cachedSize(), std::make_pair(285, 228));
}
#endif

TEST_F(AlphaTest, KeepsTheMatteForTheSameSizeUntilReleased)
{
    Grid first = columnGrid();
    Grid second = hashGrid(4);
    Wipe w(285, 228);
    ASSERT_EQ(w.run(0, 25, 10, 0, first), 0);
    const uint8_t* matte = wipeState.matte;
    TestPicture firstOut = w.out;

    // Another field of the same size: the cached matte is used, not the grid given.
    Wipe again(285, 228);
    ASSERT_EQ(again.run(0, 25, 10, 0, second), 0);
    EXPECT_EQ(wipeState.matte, matte);
    EXPECT_EQ(again.out.bytes, firstOut.bytes);

    // After a release the next field builds its matte from its grid.
    alphaRelease(&wipeState);
    EXPECT_EQ(wipeState.matte, nullptr);
    EXPECT_EQ(cachedSize(), std::make_pair(0, 0));
    Wipe rebuilt(285, 228);
    ASSERT_EQ(rebuilt.run(0, 25, 10, 0, second), 0);
    EXPECT_EQ(wipeState.matte[1000], second[1000]);
    EXPECT_NE(rebuilt.out.bytes, firstOut.bytes);
}

// Each context keeps its own matte: a field in one leaves the other's alone.
TEST_F(AlphaTest, ContextsKeepTheirOwnMattes)
{
    Grid g = hashGrid(6);
    MatteContext other = {};
    Wipe small(64, 32), large(96, 48);
    ASSERT_EQ(small.run(0, 25, 10, 0, g), 0);
    const uint8_t* matte = wipeState.matte;
    ASSERT_EQ(alphaWipeGrid(&other, 0, 25, 10, &large.in, &large.og, &large.ov, &large.region, 0,
                            g.data(), MATTE_PLAIN),
              0);
    EXPECT_EQ(wipeState.matte, matte);
    EXPECT_EQ(cachedSize(), std::make_pair(64, 32));
    EXPECT_NE(other.matte, nullptr);
    EXPECT_EQ(other.width, 96);
    EXPECT_EQ(other.height, 48);
    alphaRelease(&other);
    EXPECT_EQ(other.matte, nullptr);
    EXPECT_EQ(wipeState.matte, matte);
}

// Fields of equal area but another shape each get their own matte: every field
// renders as it does after a release.
TEST_F(AlphaTest, AFieldOfAnotherShapeAndTheSameAreaGetsItsOwnMatte)
{
    Grid g = hashGrid(5);
    const int32_t shapes[][2] = {{720, 288}, {360, 576}, {288, 720}, {720, 288}};
    for (const auto& s : shapes) {
        Wipe cached(s[0], s[1]);
        ASSERT_EQ(cached.run(0, 25, 10, 0, g), 0);
        EXPECT_EQ(cachedSize(), std::make_pair(s[0], s[1]));
        alphaRelease(&wipeState);
        Wipe fresh(s[0], s[1]);
        ASSERT_EQ(fresh.run(0, 25, 10, 0, g), 0);
        EXPECT_EQ(cached.out.bytes, fresh.out.bytes) << s[0] << "x" << s[1];
    }
}

TEST_F(AlphaTest, WritesOnlyTheRegion)
{
    Grid g = hashGrid(6);
    for (int32_t variant : {MATTE_PLAIN, MATTE_PREFILLED}) {
        alphaRelease(&wipeState);
        Wipe w(64, 12);
        w.region = makeRegion(64, 12, 11, 3, 30, 5);  // columns 11..40, rows 3..7
        TestPicture before = w.out;
        ASSERT_EQ(w.run(0, 25, 12, 0, g, variant), 0);
        for (int32_t y = 0; y < 12; y++)
            for (int32_t x = 0; x < 64; x++) {
                bool inside = inRegion(&w.region, x, y);
                bool pairOutside =
                    !inRegion(&w.region, x & ~1, y) && !inRegion(&w.region, x | 1, y);
                if (!inside) {
                    ASSERT_EQ(w.out.luma(x, y), 7) << x << "," << y;
                }
                if (pairOutside) {
                    ASSERT_EQ(w.out.cb(x, y), before.cb(x, y)) << x << "," << y;
                }
                if (inside && variant == MATTE_PLAIN) {
                    ASSERT_NE(w.out.luma(x, y), 7) << x << "," << y;
                }
            }
    }
}

TEST_F(AlphaTest, ALargerRegionLaterFindsEveryLevelBuilt)
{
    Grid g = hashGrid(7);
    Wipe small(96, 40);
    small.region = makeRegion(96, 40, 20, 10, 16, 8);
    ASSERT_EQ(small.run(0, 25, 12, 0, g), 0);
    Wipe whole(96, 40);
    ASSERT_EQ(whole.run(0, 25, 12, 0, g), 0);
    alphaRelease(&wipeState);
    Wipe fresh(96, 40);
    ASSERT_EQ(fresh.run(0, 25, 12, 0, g), 0);
    EXPECT_EQ(whole.out.bytes, fresh.out.bytes);
}

TEST_F(AlphaTest, PreFilledVariantKeepsTheLeftPixelsChroma)
{
    // Even columns level 0, odd columns level 255: in row 0 each pair's left pixel
    // shows input 1 and its right pixel input 0.
    Grid g = gridOf([](int32_t x, int32_t) { return (uint8_t)(x % 2 ? 255 : 0); });
    TestPicture incoming = makePicture(285, 228, 11);
    TestPicture outgoing = makePicture(285, 228, 12);
    ImageView in = incoming.view(), og = outgoing.view();
    ImageRegion region = makeRegion(285, 228, 0, 0, 285, 228);

    TestPicture plain = makeFilledPicture(285, 228, 0);
    ImageView pv = plain.view();
    ASSERT_EQ(
        alphaWipeGrid(&wipeState, 0, 25, 10, &in, &og, &pv, &region, 0, g.data(), MATTE_PLAIN), 0);

    // The render flow of the pre-filled variant copies input 0 first.
    TestPicture prefilled = makeFilledPicture(285, 228, 0);
    ImageView fv = prefilled.view();
    yuv8fastcopyregion(&og, &fv, &region);
    ASSERT_EQ(
        alphaWipeGrid(&wipeState, 0, 25, 10, &in, &og, &fv, &region, 0, g.data(), MATTE_PREFILLED),
        0);

    EXPECT_TRUE(
        std::equal(plain.bytes.begin(), plain.bytes.begin() + 285 * 228, prefilled.bytes.begin()));
    EXPECT_EQ(plain.luma(0, 0), incoming.luma(0, 0));
    EXPECT_EQ(plain.luma(1, 0), outgoing.luma(1, 0));
    EXPECT_EQ(plain.cb(0, 0), outgoing.cb(1, 0));
    EXPECT_EQ(plain.cr(0, 0), outgoing.cr(1, 0));
    EXPECT_EQ(prefilled.cb(0, 0), incoming.cb(0, 0));
    EXPECT_EQ(prefilled.cr(0, 0), incoming.cr(0, 0));
}

TEST_F(AlphaTest, PreFilledAndPlainAgreeInLumaOnPictures)
{
    Grid g = hashGrid(8);
    TestPicture incoming = makePicture(720, 288, 21);
    TestPicture outgoing = makePicture(720, 288, 22);
    ImageView in = incoming.view(), og = outgoing.view();
    ImageRegion region = makeRegion(720, 288, 8, 2, 700, 280);
    TestPicture plain = makeFilledPicture(720, 288, 0);
    TestPicture prefilled = makeFilledPicture(720, 288, 0);
    ImageView pv = plain.view(), fv = prefilled.view();
    for (int32_t position = 0; position <= 25; position += 5) {
        yuv8fastcopyregion(&og, &fv, &region);
        ASSERT_EQ(alphaWipeGrid(&wipeState, 0, 25, position, &in, &og, &pv, &region, 0, g.data(),
                                MATTE_DECODED),
                  0);
        ASSERT_EQ(alphaWipeGrid(&wipeState, 0, 25, position, &in, &og, &fv, &region, 0, g.data(),
                                MATTE_PREFILLED),
                  0);
        ASSERT_TRUE(std::equal(plain.bytes.begin(), plain.bytes.begin() + 720 * 288,
                               prefilled.bytes.begin()))
            << position;
    }
}

// The render step pixel by pixel, in ascending order, as the engine is defined;
// the engine copies runs at once and must leave exactly these bytes.
static void referenceRender(const uint8_t* matte, int32_t threshold, int32_t band,
                            const ImageView* low, const ImageView* high, const ImageView* out,
                            const ImageRegion* r, bool writeHigh)
{
    for (int32_t y = r->y0; y < r->y1; y++)
        for (int32_t x = r->x0; x < r->x1; x++) {
            int32_t k = y * out->width + x, m = matte[k];
            if (m < threshold) {
                yuv8CopyPixel(low, k, out, k);
            } else if (m < threshold + band) {
                Yuv8Pixel a, b;
                yuv8GetPixel(low, k, &a);
                yuv8GetPixel(high, k, &b);
                Yuv8Pixel mix = {(uint8_t)((a.y + b.y) / 2), (uint8_t)((a.cb + b.cb) / 2),
                                 (uint8_t)((a.cr + b.cr) / 2)};
                yuv8CropPutPixel(out, k, &mix);
            } else if (writeHigh) {
                yuv8CopyPixel(high, k, out, k);
            }
        }
}

struct PictureCase {
    int32_t w, h;
    int16_t cx, cy, cw, ch;
};

// Positions, lengths and directions that reach every threshold case: below 0 and
// above 255, band 0 (length 300) and band 255 (length 1).
struct TimingCase {
    int32_t start, length, position;
};

TEST_F(AlphaTest, MatchesThePixelByPixelDefinition)
{
    const PictureCase pictures[] = {
        {720, 288, 0, 0, 720, 288},  // whole field
        {720, 288, 9, 3, 611, 280},  // odd edges: half pairs at both ends
        {285, 228, 0, 0, 285, 228},  // odd width: groups run across lines, ragged end
        {100, 30, 1, 1, 97, 27},     // odd start, pairs split at both ends
        {37, 5, 0, 0, 37, 5},        // the last group only partly in the picture
        {37, 5, 36, 0, 1, 5},        // one column at the right edge
        {64, 9, 16, 2, 16, 3},       // exactly one group per row
        {50, 7, 3, 1, 2, 6},         // two columns inside one group
    };
    const TimingCase timings[] = {{0, 25, 0},  {0, 25, 3},    {0, 25, 12}, {0, 25, 25},
                                  {0, 25, 30}, {0, 25, -3},   {5, 30, 17}, {0, 300, 150},
                                  {0, 1, 0},   {0, 300, 300}, {0, 25, 24}};
    for (const PictureCase& p : pictures)
        for (int32_t variant : {MATTE_PLAIN, MATTE_DECODED, MATTE_PREFILLED})
            for (int32_t direction : {0, 1})
                for (const TimingCase& c : timings) {
                    alphaRelease(&wipeState);
                    Grid g = hashGrid(31 + (uint32_t)p.w);
                    // Smooth the grid so that runs and single pixels both occur.
                    for (size_t i = 1; i < g.size(); i++)
                        g[i] = (uint8_t)((g[i] + 3 * g[i - 1]) / 4);
                    TestPicture incoming = makePicture(p.w, p.h, 41);
                    TestPicture outgoing = makePicture(p.w, p.h, 42);
                    TestPicture out = makePicture(p.w, p.h, 43);
                    TestPicture expected = out;
                    ImageView in = incoming.view(), og = outgoing.view(), ov = out.view();
                    ImageView ev = expected.view();
                    ImageRegion r = makeRegion(p.w, p.h, p.cx, p.cy, p.cw, p.ch);
                    ASSERT_EQ(alphaWipeGrid(&wipeState, c.start, c.length, c.position, &in, &og,
                                            &ov, &r, direction, g.data(), variant),
                              0);
                    const int32_t span = c.length - c.start;
                    const int32_t t =
                        direction == 0 ? 255 * c.position / span : 255 * (span - c.position) / span;
                    referenceRender(wipeState.matte, t, 255 / span, direction == 0 ? &in : &og,
                                    direction == 0 ? &og : &in, &ev, &r,
                                    variant != MATTE_PREFILLED);
                    ASSERT_EQ(out.bytes, expected.bytes)
                        << p.w << "x" << p.h << " region " << p.cx << "," << p.cy << " " << p.cw
                        << "x" << p.ch << " variant " << variant << " direction " << direction
                        << " length " << c.length << " position " << c.position;
                }
}

// The cached matte holds the scaled level of every pixel, for usual and unusual
// sizes: odd ones, single lines and columns, and sizes whose fixed-point products
// pass 32 bits (wider or higher than 4194).
TEST_F(AlphaTest, BuildsTheScaledLevelOfEveryPixel)
{
    const int32_t sizes[][2] = {{720, 288}, {721, 289}, {37, 5},   {1, 1},
                                {285, 228}, {1, 300},   {5000, 3}, {3, 5000}};
    Grid g = hashGrid(12);
    for (const auto& s : sizes) {
        alphaRelease(&wipeState);
        Wipe w(s[0], s[1]);
        ASSERT_EQ(w.run(0, 25, 10, 0, g), 0);
        const uint8_t* matte = wipeState.matte;
        for (int32_t y = 0; y < s[1]; y++)
            for (int32_t x = 0; x < s[0]; x++)
                ASSERT_EQ(matte[y * s[0] + x], alphaScaledLevel(g.data(), s[0], s[1], x, y))
                    << s[0] << "x" << s[1] << " at " << x << "," << y;
    }
}

// The scaling in unsigned 32-bit arithmetic throughout, as first defined: exact
// while 1024000 x c fits, that is for fields up to 4194 pixels wide and high.
static uint8_t level32(const Grid& g, uint32_t width, uint32_t height, uint32_t x, uint32_t y)
{
    const uint32_t stepX = 1000u * width / 285u, stepY = 1000u * height / 228u;
    const uint32_t gx = 1000u * x / stepX, gy = 1000u * y / stepY;
    const uint32_t fx = 1024000u * x / stepX - 1024u * gx;
    const uint32_t fy = 1024000u * y / stepY - 1024u * gy;
    auto level = [&](uint32_t i) {  // the last row repeated below the grid
        return i < (uint32_t)MATTE_GRID_SIZE
                   ? g[i]
                   : g[MATTE_GRID_SIZE - 285 + (i - MATTE_GRID_SIZE) % 285];
    };
    const uint32_t i = 285u * gy + gx;
    return (uint8_t)bilinear(level(i), level(i + 1), level(i + 285), level(i + 286), fx, fy);
}

TEST_F(AlphaTest, FieldsUpTo4194KeepTheir32BitLevels)
{
    Grid g = hashGrid(21);
    for (const auto& s : {std::make_pair(4194, 5), std::make_pair(5, 4194)}) {
        alphaRelease(&wipeState);
        Wipe w(s.first, s.second);
        ASSERT_EQ(w.run(0, 25, 10, 0, g), 0);
        const uint8_t* matte = wipeState.matte;
        for (int32_t y = 0; y < s.second; y++)
            for (int32_t x = 0; x < s.first; x++)
                ASSERT_EQ(matte[y * s.first + x], level32(g, s.first, s.second, x, y))
                    << s.first << "x" << s.second << " at " << x << "," << y;
    }
}

// Fields wider or higher than 4194 follow the same rule. 4104 = 57 x 72 pixels
// give a step of exactly 14400 thousandths across (18000 down), so a field two or
// four times as wide (high) has steps two or four times as long, and its every
// second or fourth column (line) has the levels of the smaller field's.
TEST_F(AlphaTest, WideAndTallFieldsScaleLikeOneOfHalfTheSize)
{
    Grid g = hashGrid(23);
    const int32_t small = 4104, across = 6;
    for (bool wide : {true, false}) {
        alphaRelease(&wipeState);
        Wipe reference(wide ? small : across, wide ? across : small);
        ASSERT_EQ(reference.run(0, 25, 10, 0, g), 0);
        const std::vector<uint8_t> smallMatte(wipeState.matte, wipeState.matte + small * across);
        for (int32_t factor : {2, 4}) {
            alphaRelease(&wipeState);
            const int32_t w = wide ? factor * small : across, h = wide ? across : factor * small;
            Wipe big(w, h);
            ASSERT_EQ(big.run(0, 25, 10, 0, g), 0);
            const uint8_t* matte = wipeState.matte;
            const int32_t smallWidth = wide ? small : across;
            for (int32_t y = 0; y < (wide ? across : small); y++)
                for (int32_t x = 0; x < smallWidth; x++) {
                    const int32_t bx = wide ? factor * x : x, by = wide ? y : factor * y;
                    ASSERT_EQ(matte[by * w + bx], smallMatte[y * smallWidth + x])
                        << w << "x" << h << " at " << bx << "," << by;
                }
        }
    }
}
