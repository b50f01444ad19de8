#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "imagelib/yuv8colors.h"
#include "imagelib/yuv8fastcopyfulllinedim.h"
#include "imagelib/yuv8filldim.h"
#include "plugins/film/FilmTestSupport.h"

namespace {

// A naive model of the effect written from its description: every pass pixel by
// pixel, every number drawn from a recorded list. Rendering it beside the effect
// checks the order and number of the draws and every byte of the picture. Where
// the description leaves a region open, the model follows the effect's rules:
// specks without a start point draw only their length, an empty region gets no
// damage, a hair anchor is held inside the region and the tables hold 256 entries.
struct Model {
    int32_t lastWidth = 0;
    bool scratchesSeeded = false, hairsSeeded = false;
    int32_t scratch[FILM_TABLE_SIZE] = {};
    ImagePoint hair[FILM_TABLE_SIZE] = {};
};

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void modelWander(Draws* d, ImagePoint* p, int w, int h)
{
    switch (d->next(8)) {
    case 0:
        p->x -= 1;
        break;
    case 1:
        p->x -= 1;
        p->y -= 1;
        break;
    case 2:
        p->y -= 1;
        break;
    case 3:
        p->x += 1;
        p->y -= 1;
        break;
    case 4:
        p->x += 1;
        break;
    case 5:
        p->x += 1;
        p->y += 1;
        break;
    case 6:
        p->y += 1;
        break;
    case 7:
        p->x -= 1;
        p->y += 1;
        break;
    }
    p->x = clampInt(p->x, 0, w - 1);
    p->y = clampInt(p->y, 0, h - 1);
}

void modelWeave(Draws* d, int amount, TestPicture* source, TestPicture* work, const ImageRegion& r)
{
    const int m = amount / 20;
    const int dx = d->next(m);
    const int dy = d->next(m);
    ImageView sv = source->view(), wv = work->view();
    yuv8FillRegionBlack(&wv, &r);
    // Each line is the copy of source columns 0 .. W - dx onto 0 .. W. A shift past
    // the region's width makes that segment run backwards from column 0, and only
    // the work columns that take column 0 get a pixel: the rest stay black.
    const int ns = std::abs(r.w - dx) + 1, step = r.w >= dx ? 1 : -1;
    for (int v = 2 * dy; v < r.h; ++v)
        for (int x = 0; x < r.w; ++x) {
            const int sx = step * (x * ns / (r.w + 1));
            if (sx >= 0)
                yuv8CopyPixel(&sv, regionK(*source, r, sx, v - dy), &wv, regionK(*work, r, x, v));
        }
}

void modelSpecks(Draws* d, int amount, TestPicture* work, const ImageRegion& r)
{
    ImageView wv = work->view();
    const int n = d->next(amount / 2);
    for (int i = 1; i < n; ++i) {
        const int len = d->next(15);
        if (r.w - 2 * len <= 0 || r.h - 2 * len <= 0)
            continue;
        ImagePoint p;
        p.x = d->next(r.w - 2 * len);
        p.y = d->next(r.h - 2 * len);
        const Yuv8Pixel pixel = {(uint8_t)(d->next(100) >= 98 ? 170 : 16), 128, 128};
        for (int j = 0; j < len; ++j) {
            yuv8CropPutPixel(&wv, regionK(*work, r, p.x + len, p.y + len), &pixel);
            modelWander(d, &p, r.w, r.h);
        }
    }
}

void modelHairs(Model* m, Draws* d, int amount, TestPicture* work, const ImageRegion& r)
{
    ImageView wv = work->view();
    const int n = std::min(amount / 5, (int)FILM_TABLE_SIZE);
    if (!m->hairsSeeded) {
        m->hairsSeeded = true;
        for (int i = 0; i < n; ++i) {
            m->hair[i].x = d->next(r.w);
            m->hair[i].y = d->next(r.h);
        }
    }
    for (int i = 0; i < n; ++i) {
        ImagePoint* a = &m->hair[i];
        a->x = clampInt(a->x + d->next(6) - 3, 0, r.w - 1);
        a->y = clampInt(a->y, 0, r.h - 1);
        ImagePoint p = *a;
        if (d->next(100) == 99) {
            a->x = d->next(r.w);
            a->y = d->next(r.h);
        }
        const int len = d->next(15);
        for (int j = 0; j < len; ++j) {
            yuv8PutPixel(&wv, regionK(*work, r, p.x, p.y), &yuv8Colors[YUV8_BLACK]);
            modelWander(d, &p, r.w, r.h);
        }
    }
}

void modelScratches(Model* m, Draws* d, int amount, TestPicture* work, const ImageRegion& r)
{
    ImageView wv = work->view();
    const int n = std::min(amount / 10, (int)FILM_TABLE_SIZE);
    if (!m->scratchesSeeded) {
        m->scratchesSeeded = true;
        for (int i = 0; i < n; ++i)
            m->scratch[i] = d->next(r.w);
    }
    for (int i = 0; i < n; ++i) {
        int c = m->scratch[i] + d->next(6) - 3;
        if (d->next(100) >= 97)
            c = d->next(r.w);
        if (c < 0 || c >= r.w)
            c = d->next(r.w);
        m->scratch[i] = c;
        for (int y = 0; y < r.h; ++y)
            yuv8PutPixel(&wv, regionK(*work, r, c, y), &yuv8Colors[YUV8_BLACK]);
    }
}

void modelRender(Model* m, Draws* d, TestPicture* source, TestPicture* work, const ImageRegion& r,
                 const FilmSettings& s, int parity)
{
    if (work->width != m->lastWidth) {
        m->lastWidth = work->width;
        m->scratchesSeeded = m->hairsSeeded = false;
    }
    if (parity == 0) {
        modelWeave(d, s.weaveAmount, source, work, r);
    } else {
        ImageView sv = source->view(), wv = work->view();
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x)
                yuv8CopyPixel(&sv, regionK(*source, r, x, y), &wv, regionK(*work, r, x, y));
    }
    d->next(s.spareAmount);
    referenceTone(s.desaturation, s.tint, *work, work, r);
    const bool empty = r.w <= 0 || r.h <= 0;
    if (parity == 0 && !empty) {
        modelSpecks(d, s.speckAmount, work, r);
        modelHairs(m, d, s.hairAmount, work, r);
    }
    if (!empty)
        modelScratches(m, d, s.scratchAmount, work, r);
}

struct Size {
    int32_t width, height;
    int16_t x, y, w, h;
};

void expectSameState(const Model& m, const char* name, int field)
{
    const FilmContext& st = *testFilm();
    EXPECT_EQ(st.lastWidth, m.lastWidth) << name << " field " << field;
    EXPECT_EQ(st.scratchesSeeded != 0, m.scratchesSeeded) << name << " field " << field;
    EXPECT_EQ(st.hairsSeeded != 0, m.hairsSeeded) << name << " field " << field;
    for (int i = 0; i < FILM_TABLE_SIZE; ++i) {
        ASSERT_EQ(st.scratchColumns[i], m.scratch[i]) << name << " field " << field << " #" << i;
        ASSERT_EQ(st.hairAnchors[i].x, m.hair[i].x) << name << " field " << field << " #" << i;
        ASSERT_EQ(st.hairAnchors[i].y, m.hair[i].y) << name << " field " << field << " #" << i;
    }
}

// "" when both pictures hold the same bytes, else where they first differ.
std::string firstDifference(const TestPicture& a, const TestPicture& b)
{
    const int32_t plane = a.width * a.height;
    for (size_t i = 0; i < a.bytes.size(); ++i)
        if (a.bytes[i] != b.bytes[i]) {
            const int32_t k = (int32_t)i;
            const bool luma = k < plane;
            const int32_t pixel = luma ? k : ((k - plane) & ~15) + ((k - plane) & 7) * 2;
            return std::string(luma ? "luma" : (((k - plane) & 8) ? "cr" : "cb")) + " at " +
                   std::to_string(pixel % a.width) + "," + std::to_string(pixel / a.width) + ": " +
                   std::to_string(a.bytes[i]) + ", expected " + std::to_string(b.bytes[i]);
        }
    return "";
}

struct FieldPlan {
    Size size;
    FilmSettings settings;
    int32_t field;  // the message's field value; bit 0 is the parity
};

// Fields 0, 1, 2, ... of the given sizes, all with one set of settings.
std::vector<FieldPlan> planFields(const FilmSettings& settings, const Size* sizes, int fields)
{
    std::vector<FieldPlan> plan;
    for (int i = 0; i < fields; ++i)
        plan.push_back({sizes[i], settings, i});
    return plan;
}

// Renders every planned field with the effect and the model, each field from its
// own seed, and compares draws, pictures and state after every field. The effect
// is given the whole field word, the model its parity bit. draws: how many numbers
// to record per field.
void renderBesideModel(const char* name, const std::vector<FieldPlan>& plan, unsigned seed,
                       size_t draws = 20000)
{
    resetTestFilm();
    Model model;
    for (size_t i = 0; i < plan.size(); ++i) {
        const Size& z = plan[i].size;
        const int field = (int)i;
        TestPicture source = makePicture(z.width, z.height, seed + 100 + field);
        TestPicture work = makePicture(z.width, z.height, seed + 200 + field);
        TestPicture expected = work;
        ImageRegion r = makeRegion(z.width, z.height, z.x, z.y, z.w, z.h);

        Draws modelDraws = replayFrom(seed + field, draws);
        modelRender(&model, &modelDraws, &source, &expected, r, plan[i].settings,
                    plan[i].field & 1);

        Draws d = replayFrom(seed + field, draws);
        ImageView sv = source.view(), wv = work.view();
        filmRender(testFilm(), &sv, &wv, &r, &plan[i].settings, plan[i].field);
        ASSERT_EQ(drawnSince(d), (int)modelDraws.used) << name << " field " << field;
        ASSERT_EQ(firstDifference(work, expected), "") << name << " field " << field;
        expectSameState(model, name, field);
    }
}

}  // namespace

TEST(FilmRender, DrawsAndPicturesFollowTheDescription)
{
    struct Case {
        const char* name;
        uint32_t tone;
        int32_t wear, spare, weave;
    } cases[] = {
        {"initial values", 0, 30, 30, 0},
        {"wear 0", 1, 0, 0, 0},
        {"wear 9", 2, 9, 30, 0},
        {"weave 39", 3, 30, 30, 39},
        {"weave 40", 4, 30, 0, 40},
        {"weave 100", 4, 100, 100, 100},
        {"tone out of range", 9, 50, 7, 60},
        {"wear 100 grey", 1, 100, 30, 0},
    };
    // Regions that fit every speck, with odd edges, on even and odd field widths.
    const Size large[6] = {{48, 40, 3, 2, 41, 33}, {48, 40, 3, 2, 41, 33}, {48, 40, 3, 2, 41, 33},
                           {48, 40, 3, 2, 41, 33}, {37, 31, 0, 0, 37, 31}, {37, 31, 0, 0, 37, 31}};
    unsigned seed = 1000;
    for (const Case& c : cases) {
        renderBesideModel(
            c.name, planFields(makeSettings(c.tone, c.wear, c.spare, c.weave), large, 6), seed);
        seed += 10;
    }
}

TEST(FilmRender, SmallAndEmptyRegionsStayInside)
{
    const Size sizes[8] = {{40, 30, 5, 4, 12, 9},     {40, 30, 5, 4, 12, 9}, {40, 30, 5, 4, 12, 9},
                           {40, 30, 5, 4, 3, 30 - 4}, {40, 30, 2, 2, 0, 5},  {40, 30, 2, 2, 7, 0},
                           {40, 30, 0, 0, 1, 1},      {40, 30, 0, 0, 40, 30}};
    renderBesideModel("small regions", planFields(makeSettings(4, 100, 30, 100), sizes, 8), 2000);
}

TEST(FilmRender, TablesResetOnAWidthChangeOnly)
{
    // Fields 2 and 3 only change the height (tables carry on, an anchor from the
    // taller region is held inside), field 4 changes the width (both re-seeded),
    // field 6 the clip rectangle alone.
    const Size sizes[8] = {{48, 40, 0, 0, 48, 40}, {48, 40, 0, 0, 48, 40}, {48, 20, 0, 0, 48, 20},
                           {48, 20, 0, 0, 48, 20}, {64, 20, 0, 0, 64, 20}, {64, 20, 0, 0, 64, 20},
                           {64, 20, 9, 3, 30, 12}, {64, 20, 9, 3, 30, 12}};
    renderBesideModel("size changes", planFields(makeSettings(2, 100, 0, 40), sizes, 8), 3000);
}

TEST(FilmRender, EdgeCaseDrawCountsWithoutDamage)
{
    // Draw counts that need no model: only weave and the spare amount draw.
    struct Case {
        int32_t wear, spare, weave, field, draws;
    } cases[] = {{0, 0, 0, 0, 0},    {0, 30, 0, 0, 1},   {0, 0, 39, 0, 2},
                 {0, 30, 100, 0, 3}, {0, 30, 100, 1, 1}, {9, 0, 0, 1, 0}};
    for (const Case& c : cases) {
        resetTestFilm();
        TestPicture s = makePicture(48, 40, 1), work = makePicture(48, 40, 2);
        ImageRegion r = makeRegion(48, 40, 0, 0, 48, 40);
        ImageView sv = s.view(), wv = work.view();
        FilmSettings settings = makeSettings(0, c.wear, c.spare, c.weave);
        Draws d = replayFrom(77);
        filmRender(testFilm(), &sv, &wv, &r, &settings, c.field & 1);
        EXPECT_EQ(drawnSince(d), c.draws) << "wear " << c.wear << " spare " << c.spare << " weave "
                                          << c.weave << " field " << c.field;
    }
}

TEST(FilmRender, OddFieldsAreTheTonedCopyWithScratchesOnly)
{
    resetTestFilm();
    const FilmContext& st = *testFilm();
    const int W = 48, H = 40;
    TestPicture source = makePicture(W, H, 1), work = makePicture(W, H, 2);
    ImageRegion r = makeRegion(W, H, 0, 0, W, H);
    ImageView sv = source.view(), wv = work.view();
    FilmSettings settings = makeSettings(3, 100, 0, 100);
    srand(3);
    filmRender(testFilm(), &sv, &wv, &r, &settings, 0);  // seeds hairs and scratches

    ImagePoint anchors[FILM_TABLE_SIZE];
    int32_t columns[FILM_TABLE_SIZE];
    std::copy(st.hairAnchors, st.hairAnchors + FILM_TABLE_SIZE, anchors);
    std::copy(st.scratchColumns, st.scratchColumns + FILM_TABLE_SIZE, columns);

    Draws d = replayFrom(8);
    filmRender(testFilm(), &sv, &wv, &r, &settings, 1);

    // Draws: the ten scratches only.
    Draws expectedDraws = d;
    for (int i = 0; i < 10; ++i) {
        int c = columns[i] + expectedDraws.next(6) - 3;
        if (expectedDraws.next(100) >= 97)
            c = expectedDraws.next(W);
        if (c < 0 || c >= W)
            c = expectedDraws.next(W);
        EXPECT_EQ(st.scratchColumns[i], c) << i;
    }
    EXPECT_EQ(drawnSince(d), (int)expectedDraws.used);
    for (int i = 0; i < FILM_TABLE_SIZE; ++i) {
        EXPECT_EQ(st.hairAnchors[i].x, anchors[i].x) << i;
        EXPECT_EQ(st.hairAnchors[i].y, anchors[i].y) << i;
    }

    TestPicture toned = makePicture(W, H, 2);
    ImageView tv = toned.view();
    yuv8fastcopyregion(&sv, &tv, &r);
    referenceTone(100, 60, toned, &toned, r);
    bool scratched[W] = {};
    for (int i = 0; i < 10; ++i)
        scratched[st.scratchColumns[i]] = true;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (scratched[x]) {
                ASSERT_EQ(work.luma(x, y), 16) << x << ", " << y;
                continue;
            }
            ASSERT_EQ(work.luma(x, y), toned.luma(x, y)) << x << ", " << y;
            if (!scratched[x ^ 1]) {
                ASSERT_EQ(work.cb(x, y), toned.cb(x, y)) << x << ", " << y;
                ASSERT_EQ(work.cr(x, y), toned.cr(x, y)) << x << ", " << y;
            }
        }
}

TEST(FilmRender, EntriesOfALargerWearStartFromTheirOldPlaces)
{
    // Seeded with one scratch and two hairs; a larger wear brings more entries into
    // use without seeding them: they start from zero, their value at load (a
    // scratch from column 0, a hair from the region's corner).
    const Size z = {48, 40, 0, 0, 48, 40};
    const FilmSettings few = makeSettings(0, 10, 0, 0), more = makeSettings(0, 30, 0, 0);
    const std::vector<FieldPlan> plan = {{z, few, 0}, {z, more, 1}, {z, more, 2}, {z, more, 4}};
    renderBesideModel("larger wear", plan, 50);
}

// The field of the report: a 44 x 37 field clipped to (2, 1)-(42, 29), numbers out
// of range as a host may send them (tone 5, wear 1279, spare 0x10001, weave 1000),
// field words around 0x7FFFFFFE, in a run of fields of that size. Weave 1000 shifts
// by up to 49 columns, more than the clip is wide; the seed is one whose first
// field does.
TEST(FilmRender, AShiftWiderThanTheRegionLeavesBlackWhereNoCopyLands)
{
    const Size z = {44, 37, 2, 1, 40, 28};
    const FilmSettings s = makeSettings(5, 1279, 0x10001, 1000);
    unsigned seed = 1;
    for (;; ++seed) {
        srand(seed);
        const int32_t dx = rand() % 50, dy = rand() % 50;
        if (dx > 40 && 2 * dy < 28)
            break;
    }
    std::vector<FieldPlan> plan;
    for (int i = 0; i < 12; ++i)
        plan.push_back({z, s, (int32_t)(0x7FFFFFFEu + (uint32_t)(i % 2 == 0 ? 0 : 1))});
    renderBesideModel("reported field", plan, seed);
}

// Runs of fields at random: sizes from 1 x 1 up, odd ones, clips inside the field
// (now and then empty), numbers in and far out of range, and random field words,
// long enough for scratches and hairs to wander and jump.
TEST(FilmRender, RandomRunsOfFieldsBesideTheModel)
{
    const uint32_t tones[] = {0, 1, 2, 3, 4, 5, 9, 0xFFFFFFFFu};
    const int32_t wears[] = {0, 9, 30, 100, 101, 1279, 3000, -1, -2000, 0x10000 + 60};
    const int32_t spares[] = {0, 30, 0x10001, -5, 32767};
    const int32_t weaves[] = {0, 39, 40, 100, 101, 250, 1000, 32767, -1, -1000, 0x10000 + 80};
    uint32_t state = 21;
    auto pick = [&state](int32_t lo, int32_t hi) {
        state = state * 1103515245u + 12345u;
        return lo + (int32_t)((state >> 8) % (uint32_t)(hi - lo + 1));
    };
    for (int run = 0; run < 40; ++run) {
        const int32_t width = run % 5 == 0 ? pick(1, 4) : pick(1, 70);
        const int32_t height = run % 5 == 1 ? pick(1, 4) : pick(1, 50);
        Size z = {width, height, 0, 0, (int16_t)width, (int16_t)height};
        if (pick(0, 2) != 0) {
            z.x = (int16_t)pick(0, width - 1);
            z.y = (int16_t)pick(0, height - 1);
            z.w = (int16_t)pick(pick(0, 9) == 0 ? 0 : 1, width - z.x);
            z.h = (int16_t)pick(pick(0, 9) == 0 ? 0 : 1, height - z.y);
        }
        const FilmSettings s = makeSettings(tones[pick(0, 7)], wears[pick(0, 9)],
                                            spares[pick(0, 4)], weaves[pick(0, 10)]);
        std::vector<FieldPlan> plan;
        const int fields = pick(20, 60);
        for (int i = 0; i < fields; ++i) {
            state = state * 1103515245u + 12345u;
            plan.push_back({z, s, (int32_t)(state ^ (state << 13))});
        }
        char name[160];
        snprintf(name, sizeof name,
                 "run %d: %dx%d clip %d,%d %dx%d, tone %d/%d wear %d spare %d weave %d", run, width,
                 height, z.x, z.y, z.w, z.h, s.desaturation, s.tint, s.scratchAmount, s.spareAmount,
                 s.weaveAmount);
        renderBesideModel(name, plan, 5000 + 100 * (unsigned)run, 40000);
    }
}
