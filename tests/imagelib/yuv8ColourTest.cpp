/*
 * Checks the conversions between RGB and YUV, the colour table and the rectangle fill. The
 * conversions go through two small wrappers that turn pixels into triples, so that results can be
 * compared with tables of expected values and printed on failure. The fill is compared with a
 * reference picture painted one pixel at a time, then checked at odd edges, where a pair of pixels
 * shares its chroma.
 */
#include <gtest/gtest.h>

#include "imagelib/rgbyuvtab.h"
#include "imagelib/yuv8colors.h"
#include "imagelib/yuv8filldim.h"
#include "tests/support/TestPicture.h"

struct Triple {
    int a, b, c;
    bool operator==(const Triple& o) const { return a == o.a && b == o.b && c == o.c; }
};
// Lets a failed comparison print the three values instead of raw bytes.
static std::ostream& operator<<(std::ostream& os, const Triple& t)
{
    return os << "(" << t.a << ", " << t.b << ", " << t.c << ")";
}

// The casts keep the low 8 bits, so components must be within 0 to 255 to arrive unchanged.
static Triple toYuv(Triple rgb)
{
    Rgb8Pixel in = {(uint8_t)rgb.a, (uint8_t)rgb.b, (uint8_t)rgb.c};
    Yuv8Pixel out;
    rgbToYuv8(&in, &out);
    return {out.y, out.cb, out.cr};
}

static Triple toRgb(Triple yuv)
{
    Yuv8Pixel in = {(uint8_t)yuv.a, (uint8_t)yuv.b, (uint8_t)yuv.c};
    Rgb8Pixel out;
    yuv8ToRgb(&in, &out);
    return {out.r, out.g, out.b};
}

TEST(RgbToYuv8, Bt601InFixedPoint)
{
    struct Case {
        Triple rgb, yuv;
    } cases[] = {
        {{0, 0, 0}, {16, 128, 128}},   {{255, 255, 255}, {235, 128, 128}},
        {{255, 0, 0}, {81, 90, 239}},  {{0, 255, 0}, {144, 53, 34}},
        {{0, 0, 255}, {40, 239, 109}}, {{128, 128, 128}, {125, 128, 128}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toYuv(c.rgb), c.yuv) << c.rgb;
}

TEST(RgbToYuv8, StaysInTheLegalRangesAndGreyHasNoChroma)
{
    // The steps of 5, 3 and 7 keep the run short and still try 52 x 86 x 37 = 165464 colours. Red
    // and green reach 255, blue stops at 252.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7) {
                Triple y = toYuv({r, g, b});
                ASSERT_TRUE(y.a >= 16 && y.a <= 235 && y.b >= 16 && y.b <= 239 && y.c >= 16 &&
                            y.c <= 239)
                    << Triple{r, g, b} << " -> " << y;
            }
    // All 256 greys are tried, as a rounding slip in the chroma could show at a single level.
    for (int v = 0; v < 256; ++v) {
        Triple y = toYuv({v, v, v});
        EXPECT_EQ(y.b, 128);
        EXPECT_EQ(y.c, 128);
    }
}

TEST(Yuv8ToRgb, Bt601WithClamping)
{
    struct Case {
        Triple yuv, rgb;
    } cases[] = {
        {{16, 128, 128}, {0, 0, 0}},
        {{235, 128, 128}, {255, 255, 255}},
        {{81, 90, 240}, {254, 0, 0}},
        {{145, 54, 34}, {0, 255, 0}},
        {{41, 240, 110}, {0, 0, 255}},
        {{100, 100, 150}, {132, 90, 41}},
        {{128, 128, 128}, {130, 130, 130}},
        {{0, 128, 128}, {0, 0, 0}},  // luma below 16 counts as 16
        {{0, 0, 0}, {0, 154, 0}},    // extreme chroma, clamped per channel
        {{255, 255, 255}, {255, 125, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toRgb(c.yuv), c.rgb) << c.yuv;
}

TEST(Yuv8ToRgb, RoundTripTruncates)
{
    // Luma 128 becomes grey 130, and 16 + 130 * 219 / 255 is 127.6, which is cut to 127. A round
    // trip can therefore lose a level.
    EXPECT_EQ(toYuv(toRgb({128, 128, 128})), (Triple{127, 128, 128}));
}

TEST(Yuv8Colors, BlackAndWhite)
{
    EXPECT_EQ(
        (Triple{yuv8Colors[YUV8_BLACK].y, yuv8Colors[YUV8_BLACK].cb, yuv8Colors[YUV8_BLACK].cr}),
        (Triple{16, 128, 128}));
    // The table's white has luma 240, above the 235 that rgbToYuv8 gives for full white, so the
    // two are not interchangeable.
    EXPECT_EQ(
        (Triple{yuv8Colors[YUV8_WHITE].y, yuv8Colors[YUV8_WHITE].cb, yuv8Colors[YUV8_WHITE].cr}),
        (Triple{240, 128, 128}));
}

TEST(Yuv8FillRegion, MatchesAPutPixelPerRectanglePixel)
{
    struct Case {
        int32_t w, h;
        int16_t cx, cy, cw, ch;
    } cases[] = {
        {720, 4, 8, 1, 704, 2}, {32, 4, 3, 1, 10, 2},  // odd x0
        {32, 4, 2, 0, 9, 4},                           // odd x1
        {10, 5, 1, 1, 7, 3},                           // width 10
        {24, 3, 0, 0, 24, 3},   {32, 4, 4, 1, 0, 2},  {32, 4, 4, 1, 6, 0},
    };
    // Three different values, so swapped components cannot pass.
    const Yuv8Pixel colour = {200, 30, 220};
    for (const Case& c : cases) {
        TestPicture p = makePicture(c.w, c.h, 12);
        // Copied before the fill, so bytes outside the rectangle are compared too. For the empty
        // rectangles the reference loops do nothing, and the fill must leave the picture as it
        // was.
        TestPicture ref = p;
        ImageView v = p.view(), rv = ref.view();
        ImageRegion r = makeRegion(c.w, c.h, c.cx, c.cy, c.cw, c.ch);
        yuv8FillRegion(&v, &r, &colour);
        for (int32_t y = r.y0; y < r.y1; ++y)
            for (int32_t x = r.x0; x < r.x1; ++x)
                yuv8PutPixel(&rv, y * c.w + x, &colour);
        EXPECT_EQ(p.bytes, ref.bytes) << c.w << "x" << c.h << " clip " << c.cx << "," << c.cy;
    }
}

TEST(Yuv8FillRegion, OddEdgesColourTheNeighbourChroma)
{
    TestPicture p = makePicture(32, 2, 13);
    TestPicture before = p;
    ImageView v = p.view();
    ImageRegion r = makeRegion(32, 2, 3, 0, 10, 1);  // columns 3..12 of line 0
    yuv8FillRegionBlack(&v, &r);
    EXPECT_EQ(p.luma(2, 0), before.luma(2, 0));
    EXPECT_EQ(p.cb(2, 0), 128);
    EXPECT_EQ(p.luma(3, 0), 16);
    EXPECT_EQ(p.cr(13, 0), 128);
    EXPECT_EQ(p.luma(13, 0), before.luma(13, 0));
    EXPECT_EQ(p.cb(14, 0), before.cb(14, 0));
    EXPECT_EQ(p.luma(3, 1), before.luma(3, 1));
}
