// A compressed pattern unit (swap1) with the engine, as its plug-in links them.
#include <gtest/gtest.h>

#include "imagelib/yuv8fastcopyfulllinedim.h"
#include "matte/alpha.h"
#include "matte/pattern.h"
#include "tests/support/TestPicture.h"

// The tests' wipe state, as an operator object keeps one.
static MatteContext wipeState;

class Swap1Pattern : public ::testing::Test {
protected:
    void TearDown() override
    {
        patternRelease(&wipeState);
        alphaRelease(&wipeState);
    }
};

TEST_F(Swap1Pattern, CloseWithoutOpenFreesNothing)
{
    EXPECT_EQ(patternGrid(&wipeState), nullptr);
    patternRelease(&wipeState);
    alphaRelease(&wipeState);
    EXPECT_EQ(patternGrid(&wipeState), nullptr);
}

TEST_F(Swap1Pattern, NoFieldWithoutADecodedGrid)
{
    TestPicture a = makePicture(64, 8, 1), b = makePicture(64, 8, 2);
    TestPicture out = makeFilledPicture(64, 8, 7), before = out;
    ImageView av = a.view(), bv = b.view(), ov = out.view();
    ImageRegion r = makeRegion(64, 8, 0, 0, 64, 8);
    EXPECT_EQ(alphaWipe(&wipeState, 0, 25, 10, &av, &bv, &ov, &r, 0), 1);
    EXPECT_EQ(out.bytes, before.bytes);
}

TEST_F(Swap1Pattern, DecodesOnOpenAndFreesOnClose)
{
    const uint8_t* grid = patternDecode(&wipeState);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(patternGrid(&wipeState), grid);
    EXPECT_EQ(patternVariant, MATTE_PREFILLED);
    EXPECT_EQ(grid[0], 1);
    EXPECT_EQ(grid[284], 255);
    EXPECT_EQ(grid[MATTE_GRID_SIZE - 1], 1);
    // A second open replaces the grid; the sanitizer's leak check sees the first go.
    const uint8_t* again = patternDecode(&wipeState);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[114 * 285 + 142], 129);
    patternRelease(&wipeState);
    EXPECT_EQ(patternGrid(&wipeState), nullptr);
}

TEST_F(Swap1Pattern, WipesOverTheCopyOfInputZero)
{
    patternDecode(&wipeState);
    TestPicture incoming = makeFilledPicture(720, 288, 200);
    TestPicture outgoing = makePicture(720, 288, 5);
    TestPicture out = makeFilledPicture(720, 288, 0);
    ImageView in = incoming.view(), og = outgoing.view(), ov = out.view();
    ImageRegion r = makeRegion(720, 288, 0, 0, 720, 288);
    yuv8fastcopyregion(&og, &ov, &r);
    // Mark the luma of the copy, to see which pixels the engine leaves alone.
    for (int32_t k = 0; k < 720 * 288; k++)
        out.bytes[k] = 3;
    ASSERT_EQ(alphaWipe(&wipeState, 0, 25, 10, &in, &og, &ov, &r, 0), 0);
    const uint8_t* matte = wipeState.matte;
    for (int32_t k = 0; k < 720 * 288; k++) {
        if (matte[k] < 102) {
            ASSERT_EQ(out.bytes[k], 200) << k;
        } else if (matte[k] >= 112) {
            ASSERT_EQ(out.bytes[k], 3) << k;
        }
    }
    // Swap1 switches column by column, left first in even rows.
    EXPECT_EQ(out.luma(0, 0), 200);
    EXPECT_EQ(out.luma(719, 0), 3);
    EXPECT_EQ(out.luma(0, 1), 3);
}
