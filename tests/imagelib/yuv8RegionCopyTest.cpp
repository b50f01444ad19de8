#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "imagelib/yuv8copylinedim.h"
#include "imagelib/yuv8fastcopyfulllinedim.h"
#include "tests/support/TestPicture.h"

// The region copies are defined as yuv8CopyPixel over every region pixel in
// ascending order; these references spell that out to check the block copies.
static void referenceRun(const ImageView* s, int32_t sk, const ImageView* d, int32_t dk, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        yuv8CopyPixel(s, sk + i, d, dk + i);
}

struct RegionCase {
    int32_t w, h;
    int16_t cx, cy, cw, ch;
};

static const RegionCase kRegions[] = {
    {720, 6, 8, 1, 704, 4},  // inset rectangle
    {32, 4, 3, 1, 10, 2},    // odd x0: the pair left of the region is rewritten
    {32, 4, 2, 0, 9, 4},     // odd x1: the pair right of the region too
    {10, 5, 1, 1, 7, 3},     // width 10: groups run across lines
    {24, 3, 0, 0, 24, 3},    // width 24
    {32, 4, 4, 1, 0, 2},     // empty
    {32, 4, 4, 1, 6, 0},
};

TEST(Yuv8FastCopyRegion, MatchesThePixelByPixelCopy)
{
    for (const RegionCase& c : kRegions) {
        TestPicture s = makePicture(c.w, c.h, 1);
        TestPicture d = makePicture(c.w, c.h, 2);
        TestPicture ref = d;
        ImageView sv = s.view(), dv = d.view(), rv = ref.view();
        ImageRegion r = makeRegion(c.w, c.h, c.cx, c.cy, c.cw, c.ch);
        yuv8fastcopyregion(&sv, &dv, &r);
        for (int32_t y = r.y0; y < r.y1; ++y)
            referenceRun(&sv, y * c.w + r.x0, &rv, y * c.w + r.x0, r.x1 - r.x0);
        EXPECT_EQ(d.bytes, ref.bytes) << c.w << "x" << c.h << " clip " << c.cx << "," << c.cy;
        // Luma outside the rectangle is never touched.
        TestPicture orig = makePicture(c.w, c.h, 2);
        for (int32_t y = 0; y < c.h; ++y) {
            for (int32_t x = 0; x < c.w; ++x) {
                if (!inRegion(&r, x, y)) {
                    ASSERT_EQ(d.luma(x, y), orig.luma(x, y));
                }
            }
        }
    }
}

TEST(Yuv8FastCopyRegion, OddEdgeRewritesOnlyTheNeighbourChroma)
{
    TestPicture s = makePicture(32, 2, 1);
    TestPicture d = makePicture(32, 2, 2);
    TestPicture before = d;
    ImageView sv = s.view(), dv = d.view();
    ImageRegion r = makeRegion(32, 2, 3, 0, 10, 2);  // columns 3..12
    yuv8fastcopyregion(&sv, &dv, &r);
    EXPECT_EQ(d.luma(2, 0), before.luma(2, 0));
    EXPECT_EQ(d.cb(2, 0), s.cb(2, 0));  // pair 2-3
    EXPECT_EQ(d.cr(2, 1), s.cr(2, 1));
    EXPECT_EQ(d.cb(13, 0), s.cb(13, 0));  // pair 12-13
    EXPECT_EQ(d.luma(13, 0), before.luma(13, 0));
    EXPECT_EQ(d.cb(14, 0), before.cb(14, 0));
}

TEST(Yuv8FastCopyRegion, SamePictureIsLeftAsItIs)
{
    TestPicture p = makePicture(32, 4, 3);
    const std::vector<uint8_t> before = p.bytes;
    ImageView v = p.view();
    ImageRegion r = makeRegion(32, 4, 3, 1, 20, 2);
    yuv8fastcopyregion(&v, &v, &r);
    EXPECT_EQ(p.bytes, before);
}

TEST(Yuv8FastCopyFullLine, MatchesThePixelByPixelCopy)
{
    struct Case {
        RegionCase region;
        int32_t dw, from, to;
    } cases[] = {
        {{720, 6, 8, 1, 704, 4}, 720, 0, 3},
        {{32, 6, 3, 1, 11, 4}, 32, 3, 0},
        {{32, 6, 3, 1, 11, 4}, 40, 2, 1},  // different widths: pairs may split
        {{10, 6, 1, 0, 8, 6}, 10, 5, 2},   // width 10: lines start mid-group
    };
    for (const Case& c : cases) {
        const RegionCase& g = c.region;
        TestPicture s = makePicture(g.w, g.h, 4);
        TestPicture d = makePicture(c.dw, g.h, 5);
        TestPicture ref = d;
        ImageView sv = s.view(), dv = d.view(), rv = ref.view();
        ImageRegion r = makeRegion(g.w, g.h, g.cx, g.cy, g.cw, g.ch);
        yuv8fastcopyfullline(&sv, &dv, &r, c.from, c.to);
        referenceRun(&sv, (r.y0 + c.from) * g.w + r.x0, &rv, (r.y0 + c.to) * c.dw + r.x0,
                     r.x1 - r.x0);
        EXPECT_EQ(d.bytes, ref.bytes) << g.w << " to " << c.dw << " line " << c.from;
    }
}

// Source luma numbers the source pixels along the segment's axis (1-based), so a
// destination line or column reads back as the list of source positions shown.
static std::vector<int> shownColumns(TestPicture* d, int32_t y, int32_t x0, int32_t n)
{
    std::vector<int> shown;
    for (int32_t x = x0; x < x0 + n; ++x)
        shown.push_back(d->luma(x, y) - 1);
    return shown;
}

TEST(Yuv8CopyHLine, StretchesShrinksAndMirrors)
{
    struct Case {
        int32_t sx0, sx1, dx0, dx1;
        std::vector<int> shown;  // destination columns 0..19 of the region line, -1 untouched
    } cases[] = {
        {0, 9, 0, 19, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9}},
        {0, 9, 0, 4, {0, 2, 4, 6, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {0, 9, 9, 0, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {9, 0, 0, 9, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {3, 3, 0, 3, {3, 3, 3, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        // Destination past the region's right edge (20 columns wide): skipped there.
        {0, 3, 17, 24, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                        -1, -1, -1, -1, -1, -1, -1, 0,  0,  1}},
        // Source partly left of the region: those pixels are skipped, the rest lands.
        {-2, 1, 0, 3, {-1, -1, 0,  1,  -1, -1, -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        TestPicture s = makePicture(40, 3, 7);
        for (int32_t x = 0; x < 40; ++x)
            s.luma(x, 1) = (uint8_t)(x - 4 + 1);  // region column i holds i + 1
        TestPicture d = makeFilledPicture(40, 3, 0);
        ImageView sv = s.view(), dv = d.view();
        ImageRegion r = makeRegion(40, 3, 4, 1, 20, 1);
        yuv8copyhline(&sv, &dv, &r, c.sx0, 0, c.sx1, c.dx0, 0, c.dx1);
        EXPECT_EQ(shownColumns(&d, 1, 4, 20), c.shown)
            << c.sx0 << ".." << c.sx1 << " onto " << c.dx0 << ".." << c.dx1;
        for (int32_t x = 0; x < 40; ++x) {
            if (x < 4 || x >= 24) {
                ASSERT_EQ(d.luma(x, 1), 0) << "column " << x << " outside the region";
            }
        }
    }
}

TEST(Yuv8CopyHLine, LaterPixelDecidesThePairChroma)
{
    // Shrinking 0..9 onto 0..4: destination pair 0-1 gets source pixels 0 and 2,
    // from different pairs; pixel 1 (k = 1, source 2) is written later and wins.
    TestPicture s = makePicture(16, 1, 8);
    TestPicture d = makeFilledPicture(16, 1, 0);
    ImageView sv = s.view(), dv = d.view();
    ImageRegion r = makeRegion(16, 1, 0, 0, 16, 1);
    yuv8copyhline(&sv, &dv, &r, 0, 0, 9, 0, 0, 4);
    EXPECT_EQ(d.cb(0, 0), s.cb(2, 0));
    EXPECT_EQ(d.cr(0, 0), s.cr(2, 0));
}

// yuv8copyhline as defined: destination pixel k from source pixel
// floor(k x ns / nd), in ascending k, each clipped to the region in its view.
static void referenceHLine(const ImageView* s, const ImageView* d, const ImageRegion* r,
                           int32_t sx0, int32_t sy, int32_t sx1, int32_t dx0, int32_t dy,
                           int32_t dx1)
{
    const int64_t ys = r->y0 + sy, yd = r->y0 + dy;
    if (ys < r->y0 || ys >= s->height - r->bottom || yd < r->y0 || yd >= d->height - r->bottom)
        return;
    const int64_t ns = std::abs((int64_t)sx1 - sx0) + 1, nd = std::abs((int64_t)dx1 - dx0) + 1;
    const int64_t ss = sx0 < sx1 ? 1 : -1, sd = dx0 < dx1 ? 1 : -1;
    for (int64_t k = 0; k < nd; ++k) {
        const int64_t xd = r->x0 + dx0 + sd * k, xs = r->x0 + sx0 + ss * k * ns / nd;
        if (xd < r->x0 || xd >= d->width - r->right || xs < r->x0 || xs >= s->width - r->right)
            continue;
        yuv8CopyPixel(s, (int32_t)(ys * s->width + xs), d, (int32_t)(yd * d->width + xd));
    }
}

TEST(Yuv8CopyHLine, MatchesThePixelByPixelDefinition)
{
    // Stretches (the weave's case among them), equal lengths, shrinks, mirrors and
    // segments reaching past the region, in views whose widths are not multiples
    // of 16, so that pairs and groups run across lines.
    struct Case {
        int32_t w, h;
        int16_t cx, cy, cw, ch;
    } views[] = {{720, 4, 0, 0, 720, 4}, {37, 5, 3, 1, 29, 3}, {50, 3, 1, 0, 47, 3}};
    uint32_t seed = 5;
    auto next = [&](int32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (int32_t)((seed >> 8) % (uint32_t)n);
    };
    for (const Case& v : views) {
        const ImageRegion r = makeRegion(v.w, v.h, v.cx, v.cy, v.cw, v.ch);
        const int32_t W = r.w;
        std::vector<std::array<int32_t, 6>> segments;
        for (int32_t dx = 0; dx <= 4; ++dx)
            segments.push_back({0, 1, W - dx, 0, 1, W});  // the weave
        for (int32_t i = 0; i < 60; ++i)
            segments.push_back({next(W + 8) - 4, next(r.h), next(W + 8) - 4, next(W + 8) - 4,
                                next(r.h), next(W + 8) - 4});
        for (const auto& g : segments) {
            TestPicture s = makePicture(v.w, v.h, 12), d = makePicture(v.w, v.h, 13);
            TestPicture expected = d;
            ImageView sv = s.view(), dv = d.view(), ev = expected.view();
            yuv8copyhline(&sv, &dv, &r, g[0], g[1], g[2], g[3], g[4], g[5]);
            referenceHLine(&sv, &ev, &r, g[0], g[1], g[2], g[3], g[4], g[5]);
            ASSERT_EQ(d.bytes, expected.bytes) << v.w << "x" << v.h << ": " << g[0] << ".." << g[2]
                                               << " onto " << g[3] << ".." << g[5];
        }
    }
}

TEST(Yuv8CopyVLine, OneLineTallerThanTheRegion)
{
    const int32_t h = 6;
    TestPicture s = makePicture(16, h + 2, 9);
    for (int32_t y = 0; y < h + 2; ++y)
        s.luma(5, y) = (uint8_t)(y - 1 + 1);  // region line i holds i + 1
    TestPicture d = makeFilledPicture(16, h + 2, 0);
    ImageView sv = s.view(), dv = d.view();
    ImageRegion r = makeRegion(16, h + 2, 2, 1, 10, h);
    yuv8copyvline(&sv, &dv, &r, 3, 0, h - 1, 4, 0, h);
    std::vector<int> shown;
    for (int32_t y = 0; y < h + 2; ++y)
        shown.push_back(d.luma(6, y) - 1);
    // Line 0 twice, then k - 1; the pixel on line h (below the region) is skipped.
    EXPECT_EQ(shown, (std::vector<int>{-1, 0, 0, 1, 2, 3, 4, -1}));
}

TEST(Yuv8CopyLineDim, FixedLineOrColumnOutsideTheRegionCopiesNothing)
{
    TestPicture s = makePicture(32, 8, 10);
    TestPicture d = makeFilledPicture(32, 8, 0);
    ImageView sv = s.view(), dv = d.view();
    ImageRegion r = makeRegion(32, 8, 4, 2, 20, 4);
    yuv8copyhline(&sv, &dv, &r, 0, 4, 5, 0, 0, 5);   // source line below the region
    yuv8copyhline(&sv, &dv, &r, 0, -1, 5, 0, 0, 5);  // source line above it
    yuv8copyhline(&sv, &dv, &r, 0, 0, 5, 0, 4, 5);   // destination line below it
    yuv8copyvline(&sv, &dv, &r, 20, 0, 3, 0, 0, 3);  // source column right of it
    yuv8copyvline(&sv, &dv, &r, -1, 0, 3, 0, 0, 3);
    yuv8copyvline(&sv, &dv, &r, 0, 0, 3, 20, 0, 3);
    EXPECT_EQ(d.bytes, makeFilledPicture(32, 8, 0).bytes);
}

TEST(Yuv8CopyLineDim, HugeSegmentsCopyOnlyWhatLiesInside)
{
    TestPicture s = makePicture(32, 8, 11);
    TestPicture d = makeFilledPicture(32, 8, 0);
    ImageView sv = s.view(), dv = d.view();
    ImageRegion r = makeRegion(32, 8, 0, 0, 32, 8);
    yuv8copyhline(&sv, &dv, &r, 0, 1, 0, -2000000000, 1, 2000000000);
    for (int32_t x = 0; x < 32; ++x)
        EXPECT_EQ(d.luma(x, 1), s.luma(0, 1));
    // Source lines from far below to far above: the eight destination lines sample
    // positions 2^29 apart, none of them inside the picture.
    yuv8copyvline(&sv, &dv, &r, 3, 2147483647, -2147483647 - 1, 3, 0, 7);
    EXPECT_EQ(d.luma(3, 0), 0);
    EXPECT_EQ(d.luma(3, 7), 0);
}
