/*
 * Checks the film passes against results predicted from the random numbers they will draw. A test
 * typically starts rand with replayFrom, or with replayWhere when the first numbers must meet a
 * condition, runs one pass, then compares pixels, context tables and the count of numbers used
 * with what the replayed values dictate. The count matters as much as the pixels, because one
 * extra or missing draw shifts everything drawn later from the same sequence. Tone and weave are
 * also compared byte for byte with slower reference versions. The tests share the context of
 * testFilm(), so those that depend on its scratch or hair tables reset it first.
 */
#include <gtest/gtest.h>
#include <stddef.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "imagelib/rgbyuvtab.h"
#include "imagelib/yuv8Crop.h"
#include "imagelib/yuv8copylinedim.h"
#include "imagelib/yuv8fastcopyfulllinedim.h"
#include "imagelib/yuv8filldim.h"
#include "plugins/film/FilmTestSupport.h"

namespace {

// The channels are int so that a failed check prints numbers; uint8_t values would go to the
// stream as characters.
struct Yuv {
    int y, cb, cr;
    bool operator==(const Yuv& o) const { return y == o.y && cb == o.cb && cr == o.cr; }
};
// Argument lookup finds this because it stands in Yuv's own namespace, so a failed EXPECT_EQ
// prints the three channels instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Yuv& p)
{
    return os << "(" << p.y << ", " << p.cb << ", " << p.cr << ")";
}

// Two neighbouring pixels share one chroma sample, so the cb and cr returned here belong to the
// whole pair that x falls in.
Yuv pixelAt(TestPicture& p, int32_t x, int32_t y) { return {p.luma(x, y), p.cb(x, y), p.cr(x, y)}; }

// Both pixels of a pair write the same shared chroma sample, which does no harm here because every
// pixel gets the same colour.
void fillPicture(TestPicture* p, Yuv v)
{
    for (int32_t y = 0; y < p->height; ++y)
        for (int32_t x = 0; x < p->width; ++x) {
            p->luma(x, y) = (uint8_t)v.y;
            p->cb(x, y) = (uint8_t)v.cb;
            p->cr(x, y) = (uint8_t)v.cr;
        }
}

}  // namespace

// ---- helpers ----

TEST(FilmRandom, DrawsOnlyForNonZeroBoundsAndPointsXFirst)
{
    // The call with bound 0 must not use up a number, so the bound of 10 still gets values[0]. The
    // total of 4 is one for that call, two for the 7 by 5 point and one for the point of width 0.
    Draws d = replayFrom(11);
    EXPECT_EQ(filmRandom(testFilm(), 0), 0);
    EXPECT_EQ(filmRandom(testFilm(), 10), d.values[0] % 10);
    ImagePoint p = filmRandomPoint(testFilm(), 7, 5);
    EXPECT_EQ(p.x, d.values[1] % 7);
    EXPECT_EQ(p.y, d.values[2] % 5);
    // With width 0 only y costs a number, so it takes values[3]; a wasted draw for x would have
    // moved it on to values[4].
    p = filmRandomPoint(testFilm(), 0, 9);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, d.values[3] % 9);
    EXPECT_EQ(drawnSince(d), 4);
}

// A context of its own (the frei0r plug-ins' instances): the same seed gives the
// same numbers, every one in rand's range, and rand is left alone.
TEST(FilmRandom, ASeededContextDrawsFromAGeneratorOfItsOwn)
{
    FilmContext a = {}, b = {}, zero = {};
    filmSeed(&a, 42);
    filmSeed(&b, 42);
    // Seed 0 is tried separately because some simple generators never leave an all-zero state.
    filmSeed(&zero, 0);
    Draws d = replayFrom(9);
    std::set<int32_t> steps, fromZero;
    for (int i = 0; i < 200; ++i) {
        // So large a bound keeps the low 30 bits of each number, which makes the comparison
        // between the two contexts nearly a comparison of the raw sequences.
        const int32_t n = filmRandom(&a, 1 << 30);
        EXPECT_EQ(n, filmRandom(&b, 1 << 30));
        EXPECT_GE(n, 0);
        steps.insert(filmRandom(&a, 8));
        // The result is dropped, but b has to draw as often as a or the next comparison would be
        // one number out of step.
        filmRandom(&b, 8);
        fromZero.insert(filmRandom(&zero, 1000));
    }
    // All eight steps must turn up in 200 draws, which a generator with weak low bits could fail,
    // since a bound of 8 looks at the lowest three bits alone.
    EXPECT_EQ(steps.size(), 8u);
    EXPECT_GT(fromZero.size(), 100u);
    EXPECT_EQ(drawnSince(d), 0);
}

TEST(FilmPercent, TruncatesTowardZero)
{
    // 255 x 55 / 100 is 140.25 and gives 140. The negative case tells truncation from rounding
    // down: -150 x 3 / 100 is -4.5, which must give -4 and not -5.
    struct Case {
        int a, b, expected;
    } cases[] = {{255, 55, 140}, {255, 10, 25}, {99, 50, 49}, {-150, 3, -4}, {7, 100, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(filmPercent(c.a, c.b), c.expected) << c.a << " x " << c.b;
}

TEST(FilmWander, TakesTheDrawnStepAndClamps)
{
    // Draw k: 0 left, 1 up-left, 2 up, 3 up-right, 4 right, 5 down-right, 6 down,
    // 7 down-left (lines run downward).
    const int stepX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    const int stepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    Draws d = replayFrom(5);
    std::set<int> seen;
    for (int i = 0; i < 64; ++i) {
        // From the middle of a 100 x 100 area one step can't reach an edge, so this loop tests the
        // step table without the clamp.
        ImagePoint p = {10, 10};
        filmWander(testFilm(), &p, 100, 100);
        const int k = d.values[i] % 8;
        seen.insert(k);
        EXPECT_EQ(p.x, 10 + stepX[k]) << "k " << k;
        EXPECT_EQ(p.y, 10 + stepY[k]) << "k " << k;
    }
    // Makes sure that the 64 draws covered every row of the step tables, so no direction passes
    // untested.
    EXPECT_EQ(seen.size(), 8u);

    // From each corner of a 5 x 3 area, every step ends inside it.
    const ImagePoint corners[4] = {{0, 0}, {4, 0}, {0, 2}, {4, 2}};
    d = replayFrom(6);
    for (int i = 0; i < 64; ++i) {
        ImagePoint p = corners[i % 4];
        const int k = d.values[i] % 8;
        const int ex = std::min(4, std::max(0, corners[i % 4].x + stepX[k]));
        const int ey = std::min(2, std::max(0, corners[i % 4].y + stepY[k]));
        filmWander(testFilm(), &p, 5, 3);
        EXPECT_EQ(p.x, ex);
        EXPECT_EQ(p.y, ey);
    }
}

// ---- settings ----

TEST(FilmSettings, SevenSigned16BitFieldsInOrder)
{
    // Settings are also written as plain lists of seven values, where the fourth, for example, is
    // the desaturation. Swapping two fields would still compile and would silently exchange their
    // amounts.
    EXPECT_EQ(sizeof(FilmSettings), 14u);
    EXPECT_EQ(offsetof(FilmSettings, scratchAmount), 0u);
    EXPECT_EQ(offsetof(FilmSettings, speckAmount), 2u);
    EXPECT_EQ(offsetof(FilmSettings, tint), 4u);
    EXPECT_EQ(offsetof(FilmSettings, desaturation), 6u);
    EXPECT_EQ(offsetof(FilmSettings, hairAmount), 8u);
    EXPECT_EQ(offsetof(FilmSettings, spareAmount), 10u);
    EXPECT_EQ(offsetof(FilmSettings, weaveAmount), 12u);
}

TEST(FilmSettings, ToneItemsMapAndOthersKeepTheColours)
{
    // The item is compared as a whole 32-bit value: 0x80000002 ends in 2 but must not select item
    // 2, and 0xFFFFFFFF must not be taken for an index of -1.
    struct Case {
        uint32_t item;
        int desaturation, tint;
    } cases[] = {{0, 0, 0},    {1, 100, 0}, {2, 100, 30},        {3, 100, 60},
                 {4, 100, 90}, {5, 0, 0},   {0xFFFFFFFFu, 0, 0}, {0x80000002u, 0, 0}};
    for (const Case& c : cases) {
        FilmSettings s = makeSettings(c.item, 30, 30, 0);
        EXPECT_EQ(s.desaturation, c.desaturation) << "item " << c.item;
        EXPECT_EQ(s.tint, c.tint) << "item " << c.item;
    }
}

TEST(FilmSettings, NumbersAreTheirLow16BitsAndWearFillsThreeAmounts)
{
    // The upper halves are dropped: 0x00010064 leaves 0x64, which is 100, and 0x12340050 leaves
    // 0x50, which is 80. 0xFFFF is read as signed and becomes -1.
    FilmSettings s = makeSettings(2, 0x00010064, 0x12340050, 0x0000FFFF);
    EXPECT_EQ(s.scratchAmount, 100);
    EXPECT_EQ(s.speckAmount, 100);
    EXPECT_EQ(s.hairAmount, 100);
    EXPECT_EQ(s.spareAmount, 80);
    EXPECT_EQ(s.weaveAmount, -1);
}

// ---- tone ----

TEST(FilmTone, WhiteUnderTheStrongestTintInEveryPixel)
{
    TestPicture p = makePicture(32, 4, 1);
    fillPicture(&p, {235, 128, 128});
    ImageRegion r = makeRegion(32, 4, 0, 0, 32, 4);
    ImageView v = p.view();
    // Desaturation 100 with tint 90 is tone item 4. The input chroma is neutral, so the 60 and 186
    // expected below come from the tint alone.
    filmTone(testFilm(), 100, 90, 0, &v, &r);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(pixelAt(p, x, y), (Yuv{154, 60, 186})) << x << ", " << y;
}

TEST(FilmTone, ItemZeroChangesOnlyByTruncation)
{
    TestPicture p = makePicture(16, 2, 1);
    fillPicture(&p, {128, 128, 128});
    ImageRegion r = makeRegion(16, 2, 0, 0, 16, 2);
    ImageView v = p.view();
    filmTone(testFilm(), 0, 0, 0, &v, &r);
    // Luma 128 comes back as 127 even with both amounts at 0, so the pass is not a plain copy for
    // item 0, and a shortcut that skipped it would change the output.
    EXPECT_EQ(pixelAt(p, 5, 1), (Yuv{127, 128, 128}));
}

TEST(FilmTone, MatchesTheOnePixelAtATimeToning)
{
    // Odd region edges split chroma pairs; an odd width with a full-width region
    // puts a pair across two lines.
    struct Geometry {
        // The first region starts on column 3, the second half of pair 2-3. In the 37-wide
        // picture, column 36 of one line pairs with column 0 of the next. The 31-wide region ends
        // on column 30, the first half of pair 30-31.
        int32_t width, height;
        int16_t x, y, w, h;
    } geometries[] = {
        {48, 6, 3, 1, 41, 4}, {37, 5, 0, 0, 37, 5}, {32, 4, 0, 0, 31, 4}, {720, 3, 8, 1, 704, 2}};
    const int tones[][2] = {{0, 0}, {100, 0}, {100, 30}, {100, 60}, {100, 90}, {50, 20}, {0, 40}};
    for (const Geometry& g : geometries)
        for (const auto& tone : tones) {
            TestPicture p = makePicture(g.width, g.height, 77);
            ImageRegion r = makeRegion(g.width, g.height, g.x, g.y, g.w, g.h);
            TestPicture expected = p;
            // The reference has to run first: it reads p, which filmTone then overwrites in place.
            referenceTone(tone[0], tone[1], p, &expected, r);
            ImageView v = p.view();
            filmTone(testFilm(), tone[0], tone[1], 0, &v, &r);
            EXPECT_EQ(p.bytes, expected.bytes)
                << g.width << "x" << g.height << " d " << tone[0] << " t " << tone[1];
        }
}

// Every chroma pair value once, with luma from the whole byte range, through every
// tone item, a partial mix and settings outside 0..100.
TEST(FilmTone, MatchesTheOnePixelAtATimeToningForEveryChroma)
{
    TestPicture p = makePicture(512, 256, 91);
    for (int32_t pair = 0; pair < 65536; ++pair) {
        // The low byte of pair sets the column and Cb, the high byte the line and Cr. Pair 0x1234
        // goes to x 104, y 18 with Cb 0x34 and Cr 0x12. Doubling x gives each value a chroma
        // sample of its own, so none overwrites another.
        const int32_t x = (pair % 256) * 2, y = pair / 256;
        p.cb(x, y) = (uint8_t)(pair & 255);
        p.cr(x, y) = (uint8_t)(pair >> 8);
    }
    const ImageRegion r = makeRegion(512, 256, 0, 0, 512, 256);
    const int tones[][2] = {{0, 0},   {100, 0}, {100, 30}, {100, 60}, {100, 90},
                            {50, 20}, {1, 100}, {150, 10}, {30, -20}, {100, 130}};
    for (const auto& tone : tones) {
        // Each tone starts from a fresh copy of p, since toning in place would otherwise pile one
        // tone on another.
        TestPicture expected = p, toned = p;
        referenceTone(tone[0], tone[1], p, &expected, r);
        ImageView v = toned.view();
        filmTone(testFilm(), tone[0], tone[1], 0, &v, &r);
        EXPECT_EQ(toned.bytes, expected.bytes) << "d " << tone[0] << " t " << tone[1];
    }
}

TEST(FilmTone, SpareAmountDrawsOneNumberAndChangesNothing)
{
    const TestPicture original = makePicture(40, 4, 3);
    ImageRegion r = makeRegion(40, 4, 1, 0, 38, 4);
    TestPicture withoutSpare = original;
    ImageView v = withoutSpare.view();
    Draws d = replayFrom(21);
    filmTone(testFilm(), 100, 30, 0, &v, &r);
    EXPECT_EQ(drawnSince(d), 0);

    // The number drawn for a non-zero spare amount has no visible effect here, but it has to be
    // drawn: damage follows the tone in a render, and without it the same seed would place that
    // damage elsewhere.
    for (int spare : {1, 30, 100}) {
        TestPicture withSpare = original;
        v = withSpare.view();
        // Starting again from the same seed sets the count back, so the check below counts this
        // call alone.
        d = replayFrom(21);
        filmTone(testFilm(), 100, 30, spare, &v, &r);
        EXPECT_EQ(drawnSince(d), 1) << spare;
        EXPECT_EQ(withSpare.bytes, withoutSpare.bytes) << spare;
    }
}

// ---- weave ----

TEST(FilmWeave, ShiftsDownAndStretchesFromTheLeftEdge)
{
    struct Case {
        int amount, dx, dy;
    } cases[] = {{40, 1, 1}, {40, 0, 1}, {40, 1, 0}, {100, 4, 4}, {100, 3, 0}, {100, 1, 2}};
    const int16_t x0 = 3, y0 = 2, W = 37, H = 12;
    const TestPicture source = makePicture(48, 16, 5);
    for (const Case& c : cases) {
        // The shift in each direction is a number modulo amount / 20: amount 40 allows 0 to 1,
        // amount 100 allows 0 to 4.
        const int m = c.amount / 20;
        Draws d = replayWhere(
            [&](const std::vector<int>& v) { return v[0] % m == c.dx && v[1] % m == c.dy; });
        // The work picture starts with other contents than the source, so a pixel left unwritten
        // shows up as a mismatch.
        TestPicture s = source, work = makePicture(48, 16, 6);
        TestPicture before = work;
        ImageRegion r = makeRegion(48, 16, x0, y0, W, H);
        ImageView sv = s.view(), wv = work.view();
        filmWeave(testFilm(), c.amount, &sv, &wv, &r);
        EXPECT_EQ(drawnSince(d), 2);

        for (int32_t v = 0; v < H; ++v)
            for (int32_t x = 0; x < W; ++x) {
                if (v < 2 * c.dy) {
                    ASSERT_EQ(pixelAt(work, x0 + x, y0 + v), (Yuv{16, 128, 128}))
                        << "dx " << c.dx << " dy " << c.dy << " at " << x << ", " << v;
                    continue;
                }
                // The first W - dx source columns are stretched over the full width W. With W 37
                // and dx 4, the last column gives 36 x 34 / 38 = 32, the last of the 33 source
                // columns, and column 0 stays at 0.
                auto sourceColumn = [&](int32_t col) {
                    return x0 + col * (W - c.dx + 1) / (W + 1);
                };
                ASSERT_EQ(work.luma(x0 + x, y0 + v), s.luma(sourceColumn(x), y0 + v - c.dy))
                    << "dx " << c.dx << " dy " << c.dy << " at " << x << ", " << v;
                // A pair takes the chroma of its later pixel inside the region.
                const int32_t decider = ((x0 + x) % 2 == 0 && x + 1 < W) ? x + 1 : x;
                // The region starts on odd column 3, so its first pixel decides its own chroma,
                // while column 4 takes the sample chosen for column 5.
                ASSERT_EQ(work.cb(x0 + x, y0 + v), s.cb(sourceColumn(decider), y0 + v - c.dy));
                ASSERT_EQ(work.cr(x0 + x, y0 + v), s.cr(sourceColumn(decider), y0 + v - c.dy));
            }
        // Luma outside the region is never touched.
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 48; ++x)
                if (x < x0 || x >= x0 + W || y < y0 || y >= y0 + H) {
                    // Chroma is left out because a pair split by the region's edge shares its
                    // sample with a pixel inside.
                    ASSERT_EQ(work.luma(x, y), before.luma(x, y)) << x << ", " << y;
                }
    }
}

TEST(FilmWeave, EqualsTheBlackFillAndLineCopiesByteForByte)
{
    // Odd region edges and an odd width, so that pairs straddle the region's sides
    // and the ends of lines; tiny regions; shifts up to 4 (weave 100) and, as weave
    // amounts out of range give them, about the region's width and past it, where
    // the line copies run backwards and leave most of each line to the fill.
    struct View {
        int32_t w, h;
        int16_t x, y, cw, ch;
    } views[] = {{48, 16, 3, 2, 37, 12}, {37, 9, 0, 0, 37, 9}, {40, 12, 2, 1, 35, 10},
                 {5, 4, 1, 1, 3, 2},     {1, 1, 0, 0, 1, 1},   {44, 37, 2, 1, 40, 28}};
    for (const View& g : views) {
        std::vector<std::pair<int, int>> shifts;
        for (int dx = 0; dx < 5; ++dx)
            for (int dy = 0; dy < 5; ++dy)
                shifts.push_back({dx, dy});
        // Adding 0 turns the int16_t into an int, since all elements of the braced list must have
        // one type for the loop to compile. The dy of ch / 2 - 1 leaves few lines below the black
        // band: for 28 lines it is 13, so 26 are black and 2 are copied. For a one-line region it
        // is -1 and gets skipped.
        for (int dx : {g.cw - 1, g.cw + 0, g.cw + 1, g.cw + 2, 2 * g.cw + 3})
            for (int dy : {0, 1, g.ch / 2 - 1})
                if (dx >= 0 && dy >= 0)
                    shifts.push_back({dx, dy});
        for (const auto& shift : shifts) {
            const int dx = shift.first, dy = shift.second;
            // The modulus must exceed both shifts for the numbers to reach them: dx 4 and dy 2
            // need 5, which is amount 100. It is at least 2 so that the amount is never below 40,
            // where the region is copied unshifted.
            const int m = std::max(std::max(dx, dy) + 1, 2);
            Draws d = replayWhere(
                [&](const std::vector<int>& v) { return v[0] % m == dx && v[1] % m == dy; });
            TestPicture s = makePicture(g.w, g.h, 5), work = makePicture(g.w, g.h, 6);
            TestPicture expected = work;
            ImageRegion r = makeRegion(g.w, g.h, g.x, g.y, g.cw, g.ch);
            ImageView sv = s.view(), wv = work.view(), ev = expected.view();
            filmWeave(testFilm(), 20 * m, &sv, &wv, &r);
            // The fill comes before the copies, which then cover all but the lines and columns
            // that must stay black.
            yuv8FillRegionBlack(&ev, &r);
            for (int32_t y = dy; y < r.h; ++y)
                yuv8copyhline(&sv, &ev, &r, 0, y, r.w - dx, 0, y + dy, r.w);
            ASSERT_EQ(work.bytes, expected.bytes)
                << g.w << "x" << g.h << " dx " << dx << " dy " << dy;
        }
    }
}

TEST(FilmWeave, AmountsBelowFortyCopyTheRegionExactly)
{
    // Below 20 the bound amount / 20 is 0 and nothing is drawn. From 20 to 39 it is 1, so two
    // numbers are drawn but both shifts are 0.
    struct Case {
        int amount, draws;
    } cases[] = {{0, 0}, {19, 0}, {20, 2}, {39, 2}};
    for (const Case& c : cases) {
        TestPicture s = makePicture(40, 10, 8), work = makePicture(40, 10, 9);
        TestPicture expected = work;
        ImageRegion r = makeRegion(40, 10, 5, 1, 30, 8);
        ImageView sv = s.view(), wv = work.view(), ev = expected.view();
        yuv8fastcopyregion(&sv, &ev, &r);
        Draws d = replayFrom(31);
        filmWeave(testFilm(), c.amount, &sv, &wv, &r);
        EXPECT_EQ(drawnSince(d), c.draws) << c.amount;
        EXPECT_EQ(work.bytes, expected.bytes) << c.amount;
    }
}

// ---- damage ----

TEST(FilmSpecks, LightAndDarkUnderEveryTone)
{
    // Damage comes after the tone, so a speck is never toned: on a mid-grey picture
    // every luma is the toned grey, black (16) or the light speck's 170, and each
    // speck pixel carries neutral chroma.
    for (uint32_t item = 0; item < 5; ++item) {
        resetTestFilm();
        // Wear 100 also turns on scratches and hairs, so the black pixels found below need not
        // come from specks.
        FilmSettings s = makeSettings(item, 100, 0, 0);
        TestPicture grey = makePicture(64, 40, 1);
        fillPicture(&grey, {128, 128, 128});
        TestPicture toned = grey;
        ImageRegion r = makeRegion(64, 40, 0, 0, 64, 40);
        ImageView tv = toned.view();
        filmTone(testFilm(), s.desaturation, s.tint, 0, &tv, &r);
        const int tonedY = toned.luma(0, 0);
        // If the toned grey were 16 or 170, the checks below could not tell damage from untouched
        // picture.
        ASSERT_NE(tonedY, 16);
        ASSERT_NE(tonedY, 170);

        int light = 0;
        srand(4);
        for (int field = 0; field < 40; field += 2) {
            TestPicture work = makePicture(64, 40, 2);
            ImageView sv = grey.view(), wv = work.view();
            filmRender(testFilm(), &sv, &wv, &r, &s, field & 1);
            for (int32_t y = 0; y < 40; ++y)
                for (int32_t x = 0; x < 64; ++x) {
                    const Yuv p = pixelAt(work, x, y);
                    ASSERT_TRUE(p.y == tonedY || p.y == 16 || p.y == 170)
                        << "item " << item << " " << p;
                    // Chroma is checked only on damaged pixels, because an undamaged neighbour in
                    // the same pair keeps its toned luma but shares the neutral chroma.
                    if (p.y == 170) {
                        ++light;
                        EXPECT_EQ(p, (Yuv{170, 128, 128}));
                    }
                    if (p.y == 16) {
                        EXPECT_EQ(p, (Yuv{16, 128, 128}));
                    }
                }
        }
        // Without at least one light speck the check of its colour would pass without having
        // tested anything.
        EXPECT_GT(light, 0) << "item " << item;
    }
}

namespace {

// The numbers the speck pass draws, in its order; specks without a start point
// draw only their length.
size_t speckDraws(Draws* d, int amount, int w, int h)
{
    // The loop starts at 1, so a draw of 5 makes four specks, and draws of 0 and 1 make none.
    // Amount 100 gives at most 49 here.
    const int n = d->next(amount / 2);
    for (int i = 1; i < n; ++i) {
        const int len = d->next(15);
        // A start point needs room of twice the length in both directions. In a 12 x 9 region,
        // length 4 leaves 4 columns and 1 line to choose from, while length 5 leaves -1 lines and
        // the speck ends after its length draw.
        if (w - 2 * len <= 0 || h - 2 * len <= 0)
            continue;
        d->next(w - 2 * len);
        d->next(h - 2 * len);
        d->next(100);
        for (int j = 0; j < len; ++j)
            d->next(8);
    }
    return d->used;
}

}  // namespace

TEST(FilmSpecks, StayInsideSmallRegionsAndOffTheEdgeOfLargeOnes)
{
    // At 29 x 29 even the longest speck, 14, has a start point (29 - 28 = 1), so none is skipped.
    // With 3 lines only lengths 0 and 1 have one, and in the 1 x 1 region only length 0.
    struct Case {
        int16_t w, h;
        int32_t keepOut;  // region lines and columns from each edge that stay untouched
    } cases[] = {{29, 29, 1}, {12, 9, 0}, {40, 3, 0}, {1, 1, 0}};
    for (const Case& c : cases)
        for (unsigned seed = 1; seed <= 30; ++seed) {
            TestPicture work = makePicture(48, 40, seed);
            TestPicture before = work;
            ImageRegion r = makeRegion(48, 40, 7, 5, c.w, c.h);
            ImageView wv = work.view();
            Draws d = replayFrom(seed);
            filmSpecks(testFilm(), 100, &wv, &r);
            // speckDraws moves its argument forward, so it counts on a copy and d still marks the
            // start for drawnSince.
            Draws expected = d;
            ASSERT_EQ((size_t)drawnSince(d), speckDraws(&expected, 100, c.w, c.h)) << seed;
            for (int32_t y = 0; y < 40; ++y)
                for (int32_t x = 0; x < 48; ++x) {
                    const bool inner = x >= 7 + c.keepOut && x < 7 + c.w - c.keepOut &&
                                       y >= 5 + c.keepOut && y < 5 + c.h - c.keepOut;
                    if (!inner) {
                        ASSERT_EQ(work.luma(x, y), before.luma(x, y))
                            << c.w << "x" << c.h << " seed " << seed << " at " << x << ", " << y;
                    }
                }
        }
}

TEST(FilmScratches, LeavingTheRegionPlacesTheScratchAnew)
{
    const int16_t W = 20, H = 6;
    struct Case {
        // The drift is the number modulo 6, less 3. From column 19, a remainder of 4 leads to 20,
        // one past the region; from 0, remainders under 3 lead to -3 to -1; from 1, remainder 0
        // leads to -2.
        int start;
        bool (*drift)(int);  // on the drift draw
    } cases[] = {{W - 1, [](int v) { return v % 6 >= 4; }},
                 {0, [](int v) { return v % 6 < 3; }},
                 {1, [](int v) { return v % 6 == 0; }}};
    for (const Case& c : cases) {
        resetTestFilm();
        FilmContext& st = *testFilm();
        // Marks the table as filled, so the pass keeps the column set here and its first number is
        // the drift.
        st.scratchesSeeded = 1;
        st.scratchColumns[0] = c.start;
        // A chance draw below 97 rules out a jump, so only leaving the region can cause the third
        // draw, the new column.
        Draws d = replayWhere(
            [&](const std::vector<int>& v) { return c.drift(v[0]) && v[1] % 100 < 97; });
        TestPicture work = makePicture(32, 8, 3);
        ImageRegion r = makeRegion(32, 8, 2, 1, W, H);
        ImageView wv = work.view();
        filmScratches(testFilm(), 10, &wv, &r);
        const int column = d.values[2] % W;
        EXPECT_EQ(st.scratchColumns[0], column) << c.start;
        EXPECT_EQ(drawnSince(d), 3);
        for (int32_t y = 0; y < H; ++y)
            EXPECT_EQ(pixelAt(work, 2 + column, 1 + y), (Yuv{16, 128, 128}));
    }
}

TEST(FilmScratches, DriftJumpAndSeeding)
{
    resetTestFilm();
    FilmContext& st = *testFilm();
    TestPicture work = makePicture(64, 8, 3);
    ImageRegion r = makeRegion(64, 8, 0, 0, 64, 8);
    ImageView wv = work.view();
    // Seeding draws one column per scratch, then each scratch drifts by -3..+2 and
    // jumps when the chance draw is 97 or more.
    Draws d = replayWhere([](const std::vector<int>& v) {
        // Numbers 0 and 1 seed the two columns, 2 and 3 are drift and chance of the first scratch,
        // 4 and 5 those of the second, and 6 its new column, seven in all. Seeds from 3 to 60
        // drift to 0 to 62 at most, so neither scratch leaves the 64 columns and adds a draw.
        return v[0] % 64 >= 3 && v[0] % 64 < 61 && v[1] % 64 >= 3 && v[1] % 64 < 61 &&
               v[3] % 100 < 97 && v[5] % 100 >= 97;
    });
    filmScratches(testFilm(), 20, &wv, &r);
    EXPECT_EQ(st.scratchColumns[0], d.values[0] % 64 + d.values[2] % 6 - 3);
    EXPECT_EQ(st.scratchColumns[1], d.values[6] % 64);
    EXPECT_EQ(drawnSince(d), 7);
}

TEST(FilmHairs, AnchorIsHeldAtTheRegionEdge)
{
    const int16_t W = 20, H = 6;
    // Unlike a scratch, a hair that would leave is stopped at the edge and costs no extra number:
    // 19 + 1 is held at 19, and 1 - 3 at 0.
    struct Case {
        ImagePoint start;
        bool (*drift)(int);
        ImagePoint expected;
    } cases[] = {{{0, 3}, [](int v) { return v % 6 < 3; }, {0, 3}},
                 {{W - 1, 2}, [](int v) { return v % 6 >= 4; }, {W - 1, 2}},
                 {{1, 0}, [](int v) { return v % 6 == 0; }, {0, 0}}};
    for (const Case& c : cases) {
        resetTestFilm();
        FilmContext& st = *testFilm();
        st.hairsSeeded = 1;
        st.hairAnchors[0] = c.start;
        Draws d = replayWhere(
            [&](const std::vector<int>& v) { return c.drift(v[0]) && v[1] % 100 != 99; });
        TestPicture work = makePicture(32, 8, 3);
        ImageRegion r = makeRegion(32, 8, 2, 1, W, H);
        ImageView wv = work.view();
        filmHairs(testFilm(), 5, &wv, &r);
        EXPECT_EQ(st.hairAnchors[0].x, c.expected.x);
        EXPECT_EQ(st.hairAnchors[0].y, c.expected.y);
        // Drift, chance and length are the three fixed draws, followed by one step for each pixel
        // of length.
        EXPECT_EQ(drawnSince(d), 3 + d.values[2] % 15);
        if (d.values[2] % 15 > 0) {  // the first hair pixel lies on the anchor
            EXPECT_EQ(pixelAt(work, 2 + c.expected.x, 1 + c.expected.y), (Yuv{16, 128, 128}));
        }
    }
}

TEST(FilmHairs, OneInAHundredJumpsAfterThisFieldsHair)
{
    resetTestFilm();
    FilmContext& st = *testFilm();
    st.hairsSeeded = 1;
    st.hairAnchors[0] = {10, 3};
    Draws d = replayWhere([](const std::vector<int>& v) {
        // Remainder 3 means no drift, so the anchor is still (10, 3) when the chance draw of 99
        // makes it jump. Numbers 2 and 3 are the new anchor and number 4 the length, which must
        // not be 0 or there would be no pixel to check at the old place.
        return v[0] % 6 == 3 && v[1] % 100 == 99 && v[4] % 15 > 0;
    });
    TestPicture work = makePicture(32, 8, 3);
    ImageRegion r = makeRegion(32, 8, 0, 0, 32, 8);
    ImageView wv = work.view();
    filmHairs(testFilm(), 5, &wv, &r);
    EXPECT_EQ(st.hairAnchors[0].x, d.values[2] % 32);
    EXPECT_EQ(st.hairAnchors[0].y, d.values[3] % 8);
    EXPECT_EQ(pixelAt(work, 10, 3), (Yuv{16, 128, 128}));  // drawn at the old place
    EXPECT_EQ(drawnSince(d), 5 + d.values[4] % 15);
}

TEST(FilmHairs, AnchorFromATallerRegionStaysInside)
{
    // Only the width resets the tables: an anchor seeded on line 50 of a taller
    // region is held on the last line of a 10-line one, and no hair pixel leaves it.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        resetTestFilm();
        FilmContext& st = *testFilm();
        st.hairsSeeded = 1;
        st.hairAnchors[0] = {5, 50};
        TestPicture work = makePicture(40, 40, seed);
        TestPicture before = work;
        ImageRegion r = makeRegion(40, 40, 4, 6, 30, 10);
        ImageView wv = work.view();
        Draws d = replayFrom(seed);
        filmHairs(testFilm(), 5, &wv, &r);
        if (d.values[1] % 100 != 99) {  // no jump
            EXPECT_EQ(st.hairAnchors[0].y, 9);
        }
        EXPECT_TRUE(st.hairAnchors[0].y >= 0 && st.hairAnchors[0].y < 10);
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x)
                if (x < 4 || x >= 34 || y < 6 || y >= 16) {
                    ASSERT_EQ(work.luma(x, y), before.luma(x, y)) << seed;
                }
    }
}

TEST(FilmDamage, WearBeyondTheRangeUsesTheWholeTablesOnly)
{
    resetTestFilm();
    FilmContext& st = *testFilm();
    TestPicture s = makePicture(64, 40, 1), work = makePicture(64, 40, 2);
    ImageRegion r = makeRegion(64, 40, 0, 0, 64, 40);
    ImageView sv = s.view(), wv = work.view();
    // 32767 is the largest value a signed 16-bit amount can hold, far above the number of table
    // entries the passes may use.
    FilmSettings settings = makeSettings(0, 32767, 0, 0);
    srand(9);
    // The first render fills the tables after the reset and the second moves the entries already
    // there, so the range checks cover both ways an entry gets its value.
    for (int field = 0; field < 2; ++field) {
        filmRender(testFilm(), &sv, &wv, &r, &settings, field & 1);
    }
    for (int i = 0; i < FILM_TABLE_SIZE; ++i) {
        EXPECT_TRUE(st.scratchColumns[i] >= 0 && st.scratchColumns[i] < 64) << i;
        EXPECT_TRUE(st.hairAnchors[i].x >= 0 && st.hairAnchors[i].x < 64) << i;
        EXPECT_TRUE(st.hairAnchors[i].y >= 0 && st.hairAnchors[i].y < 40) << i;
    }
}
