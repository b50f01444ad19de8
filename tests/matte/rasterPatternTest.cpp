// A plain pattern (raster) with the engine, as its plug-in links them: no open
// message needed.
#include <gtest/gtest.h>

#include "matte/alpha.h"
#include "matte/pattern.h"
#include "tests/support/TestPicture.h"

// The tests' wipe state, as an operator object keeps one.
static MatteContext wipeState;

extern const uint8_t rasterGrid[MATTE_GRID_SIZE];  // its generated data unit

TEST(RasterPattern, RendersWithoutAnOpenMessage)
{
    EXPECT_EQ(patternGrid(&wipeState), rasterGrid);
    EXPECT_EQ(patternVariant, MATTE_PLAIN);
    TestPicture incoming = makeFilledPicture(720, 288, 200);
    TestPicture outgoing = makeFilledPicture(720, 288, 40);
    TestPicture out = makeFilledPicture(720, 288, 0);
    ImageView in = incoming.view(), og = outgoing.view(), ov = out.view();
    ImageRegion r = makeRegion(720, 288, 0, 0, 720, 288);
    ASSERT_EQ(alphaWipe(&wipeState, 0, 25, 10, &in, &og, &ov, &r, 0), 0);
    // (360, 144) falls just right of and below the grid's middle level 6: early.
    EXPECT_EQ(out.luma(360, 144), 200);
    for (int32_t k = 0; k < 720 * 288; k++) {
        uint8_t m = alphaScaledLevel(rasterGrid, 720, 288, k % 720, k / 720);
        ASSERT_EQ(out.bytes[k], m < 102 ? 200 : m < 112 ? 120 : 40) << k;
    }
    alphaRelease(&wipeState);
}
