// The matte wipe of a grey picture: its field matte and its renders against
// plain per-pixel definitions, against the built-in engine for a 285 x 228
// picture, and worked examples of the band.
#include "matte/pictureWipe.h"

#include <gtest/gtest.h>

#include <vector>

#include "matte/alpha.h"
#include "matte/pattern.h"
#include "tests/support/TestPicture.h"

// This program links no pattern unit: the built-in engine is driven through
// alphaWipeGrid with the tests' grids.
const int32_t patternVariant = MATTE_PLAIN;
const uint8_t* patternGrid(const MatteContext*) { return nullptr; }

namespace {

uint32_t next(uint32_t* seed)
{
    *seed = *seed * 1664525u + 1013904223u;
    return *seed >> 8;
}

GreyPicture randomPicture(int32_t width, int32_t height, int32_t depth, uint32_t seed)
{
    GreyPicture p;
    p.width = width;
    p.height = height;
    p.depth = depth;
    p.levels.resize((size_t)width * height);
    for (uint16_t& level : p.levels)
        level = (uint16_t)(next(&seed) % (depth == 16 ? 65536 : 256));
    return p;
}

// The definition, pixel by pixel, in plain 64-bit arithmetic: cells and 1/1024
// fractions at steps of 1000 x field / picture thousandths (at least 1), levels
// read in row order with the last row repeated below the picture.
uint16_t definedLevel(const GreyPicture& p, int64_t fw, int64_t fh, int64_t x, int64_t y)
{
    const int64_t sx = 1000 * fw / p.width > 0 ? 1000 * fw / p.width : 1;
    const int64_t sy = 1000 * fh / p.height > 0 ? 1000 * fh / p.height : 1;
    const uint64_t gx = 1000 * x / sx, fx = 1024000 * x / sx - 1024 * gx;
    const uint64_t gy = 1000 * y / sy, fy = 1024000 * y / sy - 1024 * gy;
    const uint64_t w = p.width, size = w * p.height;
    auto at = [&](uint64_t i) -> uint64_t {
        return p.levels[i < size ? i : size - w + (i - size) % w];
    };
    const uint64_t i = w * gy + gx;
    return (uint16_t)(((1024 - fy) * ((1024 - fx) * at(i) + fx * at(i + 1)) +
                       fy * ((1024 - fx) * at(i + w) + fx * at(i + w + 1))) >>
                      20);
}

// The band by its definition: step = M / span, band = step (softness below 0) or
// round(softness x M / 255), and a threshold that runs band - step further.
PictureWipeLimits definedLimits(int64_t maximum, int64_t span, int64_t position, bool reverse,
                                int32_t hundredths)
{
    const int64_t step = maximum / span;
    const int64_t band =
        hundredths < 0 ? step : (int64_t)((double)hundredths / 100.0 * maximum / 255.0 + 0.5);
    const int64_t extra = band > step ? band - step : 0;
    const int64_t t = (maximum + extra) * (reverse ? span - position : position) / span - extra;
    return {t, t + band};
}

uint8_t clip(int v, int top) { return (uint8_t)(v < 16 ? 16 : v > top ? top : v); }

// The render by its definition: each region pixel in ascending order writes its
// luma and both chroma bytes of its pair, from the low input, the clipped half
// sum or the high input.
void definedRender(const PictureMatte& m, const PictureWipeLimits& l, bool reverse, TestPicture* in,
                   TestPicture* og, TestPicture* out, const ImageRegion& r)
{
    TestPicture* low = reverse ? og : in;
    TestPicture* high = reverse ? in : og;
    for (int32_t y = r.y0; y < r.y1; y++)
        for (int32_t x = r.x0; x < r.x1; x++) {
            const int64_t level = m.levels[y * m.width + x];
            const int choice = level < l.low ? 0 : level < l.high ? 1 : 2;
            auto pick = [&](uint8_t a, uint8_t b, int top) {
                return choice == 0 ? a : choice == 2 ? b : clip((a + b) / 2, top);
            };
            out->luma(x, y) = pick(low->luma(x, y), high->luma(x, y), 235);
            out->cb(x, y) = pick(low->cb(x, y), high->cb(x, y), 240);
            out->cr(x, y) = pick(low->cr(x, y), high->cr(x, y), 240);
        }
}

struct Matte {
    PictureMatte m = {};
    Matte(const GreyPicture& p, int32_t w, int32_t h)
    {
        EXPECT_TRUE(pictureMatteFor(&m, &p, w, h));
    }
    ~Matte() { pictureMatteRelease(&m); }
};

}  // namespace

TEST(PictureWipe, ScalesAnyPictureAsTheDefinitionSays)
{
    const struct {
        int32_t pw, ph, depth, fw, fh;
    } cases[] = {
        {285, 228, 8, 720, 288},
        {285, 228, 16, 720, 243},
        {7, 5, 16, 33, 17},
        {640, 360, 16, 720, 288},
        {1, 1, 8, 5, 3},
        {3, 1000, 8, 1, 1},
        // Pictures more than 1000 times a field side: a step of 1 thousandth, and
        // cells past the picture's last column and row, read as the grids are.
        {3000, 2, 16, 2, 1},
        {16384, 3, 16, 7, 2},
        {5, 1999, 8, 4, 3},
        {2, 2500, 16, 3, 2},
    };
    uint32_t seed = 1;
    for (const auto& c : cases) {
        const GreyPicture p = randomPicture(c.pw, c.ph, c.depth, seed++);
        Matte m(p, c.fw, c.fh);
        for (int32_t y = 0; y < c.fh; y++)
            for (int32_t x = 0; x < c.fw; x++)
                ASSERT_EQ(definedLevel(p, c.fw, c.fh, x, y), m.m.levels[y * c.fw + x])
                    << c.pw << "x" << c.ph << " at " << c.depth << " bits to " << c.fw << "x"
                    << c.fh << ", pixel " << x << "," << y;
    }
}

// A 285 x 228 picture of 8 bits is a built-in grid: with the default band its
// renders are the built-in engine's, over whole fields and over regions whose
// edges cut chroma pairs and groups.
TEST(PictureWipe, ABuiltInGridRendersAsTheBuiltInEngine)
{
    const int32_t sizes[][2] = {{720, 288}, {720, 243}, {31, 7}, {1001, 37}};
    uint32_t seed = 11;
    for (const auto& size : sizes) {
        const int32_t w = size[0], h = size[1];
        const GreyPicture p = randomPicture(MATTE_GRID_WIDTH, MATTE_GRID_HEIGHT, 8, seed++);
        std::vector<uint8_t> grid(p.levels.begin(), p.levels.end());
        Matte m(p, w, h);
        MatteContext context = {};
        TestPicture in = makePicture(w, h, seed++), og = makePicture(w, h, seed++);
        const ImageView inView = in.view(), ogView = og.view();
        const ImageRegion regions[] = {makeRegion(w, h, 0, 0, (int16_t)w, (int16_t)h),
                                       makeRegion(w, h, 3, 1, (int16_t)(w - 5), (int16_t)(h - 2))};
        for (const ImageRegion& region : regions)
            for (int32_t span : {25, 300})
                for (int32_t position : {0, 1, span / 3, span / 2, span - 1, span})
                    for (int32_t direction : {0, 1}) {
                        TestPicture a = makePicture(w, h, 5), b = makePicture(w, h, 5);
                        const ImageView av = a.view(), bv = b.view();
                        ASSERT_EQ(0,
                                  alphaWipeGrid(&context, 0, span, position, &inView, &ogView, &av,
                                                &region, direction, grid.data(), MATTE_PLAIN));
                        ASSERT_EQ(0, pictureWipeRender(&m.m, span, position, direction, -100,
                                                       &inView, &ogView, &bv, &region));
                        ASSERT_EQ(a.bytes, b.bytes)
                            << w << "x" << h << " span " << span << " position " << position
                            << " direction " << direction << " region x0 " << region.x0;
                    }
        alphaRelease(&context);
    }
}

// Random pictures of both depths, odd field sizes and regions, every kind of band,
// both directions: the bytes of the per-pixel definition.
TEST(PictureWipe, RendersAsThePerPixelDefinition)
{
    const struct {
        int32_t pw, ph, depth, fw, fh;
    } cases[] = {
        {13, 9, 8, 45, 17}, {300, 40, 16, 33, 9}, {64, 64, 16, 720, 5}, {5, 700, 8, 17, 3}};
    const int32_t softness[] = {-100, 0, 50, 1275, 25500};
    uint32_t seed = 31;
    for (const auto& c : cases) {
        const GreyPicture p = randomPicture(c.pw, c.ph, c.depth, seed++);
        Matte m(p, c.fw, c.fh);
        TestPicture in = makePicture(c.fw, c.fh, seed++), og = makePicture(c.fw, c.fh, seed++);
        const ImageView inView = in.view(), ogView = og.view();
        const ImageRegion regions[] = {
            makeRegion(c.fw, c.fh, 0, 0, (int16_t)c.fw, (int16_t)c.fh),
            makeRegion(c.fw, c.fh, 1, 1, (int16_t)(c.fw - 2), (int16_t)(c.fh - 1))};
        for (const ImageRegion& region : regions)
            for (int32_t s : softness)
                for (int32_t span : {2, 7, 1000})
                    for (int32_t position : {0, 1, span / 2, span - 1, span})
                        for (int32_t direction : {0, 1}) {
                            TestPicture want = makePicture(c.fw, c.fh, 9);
                            TestPicture got = want;
                            const ImageView gotView = got.view();
                            definedRender(m.m,
                                          definedLimits(greyPictureMaximum(&p), span, position,
                                                        direction != 0, s),
                                          direction != 0, &in, &og, &want, region);
                            ASSERT_EQ(0, pictureWipeRender(&m.m, span, position, direction, s,
                                                           &inView, &ogView, &gotView, &region));
                            ASSERT_EQ(want.bytes, got.bytes)
                                << c.pw << "x" << c.ph << "/" << c.depth << " on " << c.fw << "x"
                                << c.fh << " softness " << s << " span " << span << " position "
                                << position << " direction " << direction << " x0 " << region.x0;
                        }
    }
}

// A 256-level ramp, one pixel a level, over 10 positions with a band of 100
// levels (step 25, so the threshold runs 75 further): the band starts below the
// lowest levels and ends on the highest, so the wipe begins on the outgoing clip
// (but for the first step, as the built-in band does) and ends on the incoming one.
TEST(PictureWipe, AWideBandIsTimedToEndOnTheIncomingClip)
{
    GreyPicture ramp;
    ramp.width = 256;
    ramp.height = 1;
    ramp.depth = 8;
    for (int32_t level = 0; level < 256; level++)
        ramp.levels.push_back((uint16_t)level);
    Matte m(ramp, 256, 1);
    // Incoming luma 200, outgoing 40: the mix is 120.
    TestPicture in = makeFilledPicture(256, 1, 200), og = makeFilledPicture(256, 1, 40);
    const ImageView inView = in.view(), ogView = og.view();
    const ImageRegion region = makeRegion(256, 1, 0, 0, 256, 1);
    const struct {
        int32_t softness, position, direction, incoming, mixed, outgoing;
    } cases[] = {
        {10000, 0, 0, 0, 25, 231},  {10000, 5, 0, 90, 100, 66}, {10000, 10, 0, 255, 1, 0},
        {10000, 0, 1, 0, 1, 255},   {10000, 10, 1, 231, 25, 0}, {-100, 0, 0, 0, 25, 231},
        {-100, 4, 0, 102, 25, 129}, {0, 4, 0, 102, 0, 154},     {0, 10, 0, 255, 0, 1},
        {25500, 5, 0, 12, 244, 0},  {25500, 10, 0, 255, 1, 0},  {50, 4, 1, 102, 1, 153},
    };
    for (const auto& c : cases) {
        TestPicture out = makeFilledPicture(256, 1, 0);
        const ImageView outView = out.view();
        ASSERT_EQ(0, pictureWipeRender(&m.m, 10, c.position, c.direction, c.softness, &inView,
                                       &ogView, &outView, &region));
        int32_t counts[3] = {0, 0, 0};
        for (int32_t x = 0; x < 256; x++)
            counts[out.luma(x, 0) == 200 ? 0 : out.luma(x, 0) == 120 ? 1 : 2]++;
        EXPECT_EQ(c.incoming, counts[0])
            << c.softness << " at " << c.position << "/" << c.direction;
        EXPECT_EQ(c.mixed, counts[1]) << c.softness << " at " << c.position << "/" << c.direction;
        EXPECT_EQ(c.outgoing, counts[2])
            << c.softness << " at " << c.position << "/" << c.direction;
    }
}

// A slow wipe over a smooth ramp: the 8-bit picture has 256 thresholds to pass,
// the 16-bit one as many as the positions, so its edge moves at nearly every step.
TEST(PictureWipe, SixteenBitPicturesChangeInFinerSteps)
{
    const int32_t width = 1024, span = 2000;
    GreyPicture deep, shallow;
    deep.width = shallow.width = width;
    deep.height = shallow.height = 1;
    deep.depth = 16;
    shallow.depth = 8;
    for (int32_t x = 0; x < width; x++) {
        deep.levels.push_back((uint16_t)(x * 64 + x / 16));
        shallow.levels.push_back((uint16_t)(deep.levels.back() >> 8));
    }
    TestPicture in = makeFilledPicture(width, 1, 200), og = makeFilledPicture(width, 1, 40);
    const ImageView inView = in.view(), ogView = og.view();
    const ImageRegion region = makeRegion(width, 1, 0, 0, (int16_t)width, 1);
    int32_t changes[2] = {0, 0};
    for (int32_t d = 0; d < 2; d++) {
        Matte m(d ? deep : shallow, width, 1);
        std::vector<uint8_t> last;
        for (int32_t position = 0; position <= span; position++) {
            TestPicture out = makeFilledPicture(width, 1, 0);
            const ImageView outView = out.view();
            ASSERT_EQ(0, pictureWipeRender(&m.m, span, position, 0, 0, &inView, &ogView, &outView,
                                           &region));
            changes[d] += position > 0 && out.bytes != last;
            last = out.bytes;
        }
    }
    EXPECT_LE(changes[0], 256);
    EXPECT_GT(changes[1], 900);
}

TEST(PictureWipe, NoSpanOrAnotherSizeRendersNothing)
{
    const GreyPicture p = randomPicture(4, 4, 8, 3);
    Matte m(p, 16, 2);
    TestPicture in = makePicture(16, 2, 1), og = makePicture(16, 2, 2), out = makePicture(16, 2, 3);
    const TestPicture before = out;
    const ImageView inView = in.view(), ogView = og.view(), outView = out.view();
    const ImageRegion region = makeRegion(16, 2, 0, 0, 16, 2);
    EXPECT_EQ(1, pictureWipeRender(&m.m, 0, 0, 0, -100, &inView, &ogView, &outView, &region));
    TestPicture other = makePicture(16, 4, 3);
    const ImageView otherView = other.view();
    EXPECT_EQ(1, pictureWipeRender(&m.m, 5, 2, 0, -100, &inView, &ogView, &otherView, &region));
    EXPECT_EQ(before.bytes, out.bytes);
}
