/*
 * Checks single-pixel reads, stores and copies on pictures that hold a luma plane followed by
 * chroma shared between two pixels. The store and copy tests build a picture, write through a view
 * of it and read back with pixelAt. A pixel is addressed by one linear index, y * width + x, which
 * also selects its chroma bytes.
 */
#include <gtest/gtest.h>

#include "imagelib/yuv8Crop.h"
#include "imagelib/yuv8fastcopyline.h"
#include "tests/support/TestPicture.h"

static Yuv8Pixel pixelAt(TestPicture* p, int32_t k)
{
    ImageView v = p->view();
    Yuv8Pixel px;
    yuv8GetPixel(&v, k, &px);
    return px;
}

// px is pasted into three expectations, so a pixelAt call passed here runs three times; it must
// have no side effects.
#define EXPECT_PIXEL(px, Y, CB, CR)                                                                \
    do {                                                                                           \
        EXPECT_EQ((px).y, (Y));                                                                    \
        EXPECT_EQ((px).cb, (CB));                                                                  \
        EXPECT_EQ((px).cr, (CR));                                                                  \
    } while (0)

TEST(Yuv8CropTables, ClampToTheLegalRanges)
{
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(yuv8CropLumaTable[i], i < 16 ? 16 : i > 235 ? 235 : i) << i;
        EXPECT_EQ(yuv8CropChromaTable[i], i < 16 ? 16 : i > 240 ? 240 : i) << i;
    }
}

TEST(Yuv8PutPixel, PlainAndClippedStores)
{
    struct Case {
        Yuv8Pixel in, plain, clipped;
    } cases[] = {
        {{250, 10, 245}, {250, 10, 245}, {235, 16, 240}},
        {{16, 128, 128}, {16, 128, 128}, {16, 128, 128}},
        {{0, 0, 255}, {0, 0, 255}, {16, 16, 240}},
        {{240, 128, 128}, {240, 128, 128}, {235, 128, 128}},
    };
    for (const Case& c : cases) {
        TestPicture p = makeFilledPicture(16, 1, 77);
        ImageView v = p.view();
        yuv8PutPixel(&v, 3, &c.in);
        EXPECT_PIXEL(pixelAt(&p, 3), c.plain.y, c.plain.cb, c.plain.cr);
        // Overwrites the same pixel, so the plain result has to be checked before this store.
        yuv8CropPutPixel(&v, 3, &c.in);
        EXPECT_PIXEL(pixelAt(&p, 3), c.clipped.y, c.clipped.cb, c.clipped.cr);
    }
}

TEST(Yuv8PutPixel, PairSharesChromaAndTheLaterStoreWins)
{
    TestPicture p = makeFilledPicture(16, 2, 0);
    ImageView v = p.view();
    const Yuv8Pixel a = {50, 60, 70}, b = {80, 90, 100};
    yuv8PutPixel(&v, 4, &a);
    yuv8PutPixel(&v, 5, &b);
    // Indices 4 and 5 both halve to pair 2, so pixel 4 keeps its luma but reads b's chroma.
    EXPECT_PIXEL(pixelAt(&p, 4), 50, 90, 100);
    EXPECT_PIXEL(pixelAt(&p, 5), 80, 90, 100);
    EXPECT_PIXEL(pixelAt(&p, 3), 0, 0, 0);  // pair 2-3 untouched
    EXPECT_PIXEL(pixelAt(&p, 6), 0, 0, 0);
}

TEST(Yuv8CropPutLuma, LumaAlone)
{
    TestPicture p = makeFilledPicture(16, 1, 100);
    ImageView v = p.view();
    yuv8CropPutLuma(&v, 6, 255);
    EXPECT_PIXEL(pixelAt(&p, 6), 235, 100, 100);
    yuv8CropPutLuma(&v, 6, 3);
    EXPECT_PIXEL(pixelAt(&p, 6), 16, 100, 100);
}

TEST(Yuv8Layout, ChromaFollowsThePixelIndexAcrossLines)
{
    // Width 10: pixels (0,1)..(5,1) are indices 10..15, still in group 0.
    TestPicture p = makeFilledPicture(10, 2, 0);
    ImageView v = p.view();
    const Yuv8Pixel px = {1, 11, 22};
    yuv8PutPixel(&v, 1 * 10 + 4, &px);  // pixel (4,1) = index 14, pair 7 of group 0
    // Luma fills 10 * 2 = 20 bytes; a group then holds eight cb bytes and eight cr bytes, putting
    // pair 7 at 7 and 15.
    EXPECT_EQ(p.bytes[20 + 7], 11);
    EXPECT_EQ(p.bytes[20 + 15], 22);
    EXPECT_PIXEL(pixelAt(&p, 15), 0, 11, 22);  // (5,1) shares the pair
    EXPECT_EQ(yuv8ChromaOffset(16), 16);       // (6,1) starts group 1
}

TEST(Yuv8Layout, LinearAndLineColumnRulesAgreeAt720)
{
    // 720 is 45 * 16, so each line starts a new group and x alone picks the place within the line.
    // For (18, 1) both rules give 737.
    for (int32_t y = 0; y < 288; ++y)
        for (int32_t x = 0; x < 720; ++x)
            ASSERT_EQ(yuv8ChromaOffset(y * 720 + x), y * 720 + (x & ~15) + ((x >> 1) & 7));
}

TEST(Yuv8CopyPixel, CopiesLumaAndThePairChroma)
{
    TestPicture s = makePicture(16, 2, 5);
    TestPicture d = makeFilledPicture(32, 2, 0);
    ImageView sv = s.view(), dv = d.view();
    yuv8CopyPixel(&sv, 19, &dv, 40);
    Yuv8Pixel a = pixelAt(&s, 19), b = pixelAt(&d, 40);
    EXPECT_PIXEL(b, a.y, a.cb, a.cr);
    // Pixel 41 shares chroma with 40, so only its luma can stay untouched.
    EXPECT_EQ(pixelAt(&d, 41).y, 0);
}
