#include <gtest/gtest.h>

#include "imagelib/yuv8fastcopyline.h"
#include "tests/support/TestPicture.h"

// Which destination pixel (of line dy) shows which source pixel (of line sy), by
// luma: -1 for pixels left as they were. Source luma is unique per column.
static std::vector<int> lumaMap(TestPicture* d, int32_t dy, uint8_t untouched)
{
    std::vector<int> map;
    for (int32_t x = 0; x < d->width; ++x)
        map.push_back(d->luma(x, dy) == untouched ? -1 : d->luma(x, dy) - 1);
    return map;
}

static TestPicture numberedColumns(int32_t w, int32_t h)
{
    TestPicture p = makePicture(w, h, 9);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.luma(x, y) = (uint8_t)(x + 1);
    return p;
}

TEST(Yuv8CopyLine, SkipsWhatFallsOutsideEitherPicture)
{
    struct Case {
        const char* name;
        int32_t sx0, sy, sx1, dx, dy;
        std::vector<int> expect;  // destination line 1, columns 0..7
    } cases[] = {
        {"plain", 2, 1, 4, 5, 1, {-1, -1, -1, -1, -1, 2, 3, 4}},
        {"reversed ends", 4, 1, 2, 0, 1, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {"source line -1", 0, -1, 3, 0, 1, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {"destination line 2", 0, 1, 3, 0, 2, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {"destination at -3", 0, 1, 5, -3, 1, {3, 4, 5, -1, -1, -1, -1, -1}},
        {"source at -2", -2, 1, 2, 0, 1, {-1, -1, 0, 1, 2, -1, -1, -1}},
        {"past the right edge", 0, 1, 9, 4, 1, {-1, -1, -1, -1, 0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        for (int backward = 0; backward < 2; ++backward) {
            TestPicture s = numberedColumns(8, 2);
            TestPicture d = makeFilledPicture(8, 2, 0);
            ImageView sv = s.view(), dv = d.view();
            (backward ? yuv8CopyLineBackward : yuv8CopyLineForward)(&sv, &dv, c.sx0, c.sy, c.sx1,
                                                                    c.dx, c.dy);
            if (c.dy == 1) {
                EXPECT_EQ(lumaMap(&d, 1, 0), c.expect) << c.name << " backward " << backward;
            }
            EXPECT_EQ(lumaMap(&d, 0, 0), std::vector<int>(8, -1)) << c.name;
        }
    }
}

TEST(Yuv8CopyLine, DirectionDecidesTheChromaOfAPair)
{
    // Source pixels 1 and 2 (different pairs) land on destination pair 0-1.
    TestPicture s = makePicture(16, 1, 3);
    ImageView sv = s.view();
    for (int backward = 0; backward < 2; ++backward) {
        TestPicture d = makeFilledPicture(16, 1, 0);
        ImageView dv = d.view();
        (backward ? yuv8CopyLineBackward : yuv8CopyLineForward)(&sv, &dv, 1, 0, 2, 0, 0);
        const int32_t winner = backward ? 1 : 2;  // the pixel copied last
        EXPECT_EQ(d.cb(0, 0), s.cb(winner, 0));
        EXPECT_EQ(d.cr(1, 0), s.cr(winner, 0));
    }
}

TEST(Yuv8MoveLine, OverlappingRunsWithinOnePicture)
{
    for (int32_t dx : {12, 8}) {
        TestPicture p = numberedColumns(32, 1);
        ImageView v = p.view();
        yuv8MoveLine(&v, &v, 10, 0, 19, dx, 0);
        for (int32_t i = 0; i < 10; ++i)
            EXPECT_EQ(p.luma(dx + i, 0), 10 + i + 1) << "dx " << dx << " i " << i;
    }
    // Region coordinates: the same move counted from a corner at (4, 1).
    TestPicture p = numberedColumns(32, 3);
    ImageView v = p.view();
    ImageRegion r = makeRegion(32, 3, 4, 1, 20, 2);
    yuv8MoveRegionLine(&v, &v, &r, 6, 1, 15, 8, 0);  // line 2 columns 10..19 to line 1 from 12
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(p.luma(12 + i, 1), 10 + i + 1);
}

TEST(Yuv8CopyRegionLine, ClipsToTheRegionNotThePictures)
{
    TestPicture s = numberedColumns(128, 3);
    TestPicture d = makeFilledPicture(128, 3, 0);
    ImageView sv = s.view(), dv = d.view();
    ImageRegion r = makeRegion(128, 3, 8, 1, 92, 1);  // columns 8..99, line 1
    yuv8CopyRegionLine(&sv, &dv, &r, -2, 0, 5, 0, 0);
    std::vector<int> expect(128, -1);
    for (int32_t x = 10; x <= 15; ++x)
        expect[x] = x - 2;  // source columns 8..13
    EXPECT_EQ(lumaMap(&d, 1, 0), expect);

    // A run starting right of the region, or on a line outside it, copies nothing.
    TestPicture d2 = makeFilledPicture(128, 3, 0);
    ImageView dv2 = d2.view();
    yuv8CopyRegionLine(&sv, &dv2, &r, 92, 0, 100, 0, 0);
    yuv8CopyRegionLine(&sv, &dv2, &r, 0, 1, 10, 0, 0);
    yuv8CopyRegionLine(&sv, &dv2, &r, 0, 0, 10, 0, -1);
    EXPECT_EQ(d2.bytes, makeFilledPicture(128, 3, 0).bytes);
}

TEST(Yuv8CopyColumn, SkipsLinesOutsideThePictures)
{
    TestPicture s = makePicture(16, 8, 4);
    for (int32_t y = 0; y < 8; ++y)
        s.luma(5, y) = (uint8_t)(y + 1);
    TestPicture d = makeFilledPicture(16, 8, 0);
    ImageView sv = s.view(), dv = d.view();
    yuv8CopyColumn(&sv, &dv, 5, 0, 7, 2, -3);  // first three pixels fall above the picture
    for (int32_t y = 0; y < 8; ++y)
        EXPECT_EQ(d.luma(2, y), y < 5 ? y + 3 + 1 : 0) << y;
    yuv8CopyColumn(&sv, &dv, 16, 0, 7, 3, 0);  // source column outside
    yuv8CopyColumn(&sv, &dv, 5, 0, 7, -1, 0);
    for (int32_t y = 0; y < 8; ++y)
        EXPECT_EQ(d.luma(3, y), 0);
}

TEST(Yuv8CopyLine, WidthNotAMultipleOf16StaysInsideThePicture)
{
    // Width 10: the last line's pixels use the partial last chroma group.
    TestPicture s = makePicture(10, 3, 6);
    TestPicture d = makeFilledPicture(10, 3, 0);
    ImageView sv = s.view(), dv = d.view();
    yuv8CopyLineForward(&sv, &dv, 0, 2, 9, 0, 2);
    for (int32_t x = 0; x < 10; ++x) {
        EXPECT_EQ(d.luma(x, 2), s.luma(x, 2));
        EXPECT_EQ(d.cb(x, 2), s.cb(x, 2));
        EXPECT_EQ(d.cr(x, 2), s.cr(x, 2));
    }
}
