// Film's state without its pictures: a replayed field leaves the context exactly
// as the rendered one (tables, flags, width and generator), and a run of frames
// brought to any frame in any order holds the state of a render from frame 0 in
// order.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugins/film/FilmTestSupport.h"
#include "plugins/film/filmReplay.h"

namespace {

uint32_t nextPick(uint32_t* state)
{
    *state = *state * 1103515245u + 12345u;
    return *state >> 8;
}

int32_t pick(uint32_t* state, int32_t lo, int32_t hi)
{
    return lo + (int32_t)(nextPick(state) % (uint32_t)(hi - lo + 1));
}

::testing::AssertionResult sameContext(const FilmContext& a, const FilmContext& b)
{
    if (memcmp(&a, &b, sizeof a) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "contexts differ: width " << a.lastWidth << "/" << b.lastWidth << ", seeded "
           << a.scratchesSeeded << a.hairsSeeded << "/" << b.scratchesSeeded << b.hairsSeeded
           << ", scratch 0 " << a.scratchColumns[0] << "/" << b.scratchColumns[0] << ", generator "
           << a.generatorState << "/" << b.generatorState;
}

FilmSettings randomSettings(uint32_t* state)
{
    const uint32_t tones[] = {0, 1, 4, 5, 0xFFFFFFFFu};
    const int32_t wears[] = {0, 9, 30, 60, 100, 101, 1279, 3000, -1, -2000, 0x10000 + 60};
    const int32_t spares[] = {0, 30, -5, 32767};
    const int32_t weaves[] = {0, 39, 40, 100, 1000, -1, -1000};
    return makeSettings(tones[pick(state, 0, 4)], wears[pick(state, 0, 10)],
                        spares[pick(state, 0, 3)], weaves[pick(state, 0, 6)]);
}

// One field of a plan: its picture's size, the region's clip, settings, parity.
struct PlannedField {
    int32_t width, height;
    int16_t cx, cy, cw, ch;
    FilmSettings settings;
    int32_t parity;
};

std::vector<PlannedField> planFields(uint32_t state)
{
    int32_t width = pick(&state, 1, 60), height = pick(&state, 1, 40);
    FilmSettings settings = randomSettings(&state);
    std::vector<PlannedField> plan((size_t)pick(&state, 30, 120));
    for (PlannedField& f : plan) {
        if (pick(&state, 0, 15) == 0)  // a new size, most often a new width
            width = pick(&state, 1, 60), height = pick(&state, 1, 40);
        if (pick(&state, 0, 20) == 0)
            settings = randomSettings(&state);
        f = {width, height, 0, 0, (int16_t)width, (int16_t)height, settings, 0};
        if (pick(&state, 0, 3) == 0) {
            f.cx = (int16_t)pick(&state, 0, width - 1);
            f.cy = (int16_t)pick(&state, 0, height - 1);
            f.cw = (int16_t)pick(&state, 0, width - f.cx);
            f.ch = (int16_t)pick(&state, 0, height - f.cy);
        }
        f.parity = (int32_t)nextPick(&state);
    }
    return plan;
}

// Fields of random sizes (1 x 1 up, odd, clips inside the field and now and then
// empty), settings in and far out of range, both parities and width changes:
// after every field the replayed context is the rendered one. With the
// operator's generator (the C library's rand) the replay also leaves rand where
// the render leaves it.
TEST(FilmReplay, LeavesTheStateARenderLeaves)
{
    for (int32_t generator = 0; generator < 2; ++generator)
        for (uint32_t run = 0; run < 30; ++run) {
            const std::vector<PlannedField> plan =
                planFields(77 + 1000 * run + (uint32_t)generator);
            FilmContext rendered = {}, replayed = {};
            if (generator == 1) {
                filmSeed(&rendered, 9 + run);
                filmSeed(&replayed, 9 + run);
            }
            std::vector<FilmContext> afterRender;
            srand(500 + run);
            for (const PlannedField& f : plan) {
                TestPicture source = makePicture(f.width, f.height, (uint32_t)afterRender.size()),
                            work = makePicture(f.width, f.height, 3);
                const ImageRegion region = makeRegion(f.width, f.height, f.cx, f.cy, f.cw, f.ch);
                const ImageView sv = source.view(), wv = work.view();
                filmRender(&rendered, &sv, &wv, &region, &f.settings, f.parity);
                afterRender.push_back(rendered);
            }
            const int nextAfterRender = rand();
            srand(500 + run);
            for (size_t i = 0; i < plan.size(); ++i) {
                const PlannedField& f = plan[i];
                const ImageRegion region = makeRegion(f.width, f.height, f.cx, f.cy, f.cw, f.ch);
                filmReplay(&replayed, f.width, &region, &f.settings, f.parity);
                ASSERT_TRUE(sameContext(afterRender[i], replayed))
                    << "generator " << generator << " run " << run << " field " << i << ": "
                    << f.width << "x" << f.height << " clip " << f.cx << "," << f.cy << " " << f.cw
                    << "x" << f.ch << " wear " << f.settings.scratchAmount << " weave "
                    << f.settings.weaveAmount << " parity " << (f.parity & 1);
            }
            EXPECT_EQ(nextAfterRender, rand()) << "run " << run;
        }
}

// Shapes as the hosts render frames: an interlaced frame of odd height in either
// field order, and a progressive one.
const FilmFrameShape kShapes[] = {
    {2, 13, {8, 7}, {0, 1}},  // top first
    {2, 13, {7, 8}, {1, 0}},  // bottom first
    {1, 13, {15, 0}, {0, 0}},
};

// The frame's pictures rendered from context (a frame of height 15).
void renderFrame(FilmContext* context, const FilmFrameShape* shape, const FilmSettings* settings,
                 uint32_t seed)
{
    for (int32_t i = 0; i < shape->pictures; ++i) {
        TestPicture source = makePicture(shape->width, shape->lines[i], seed + (uint32_t)i),
                    work = makePicture(shape->width, shape->lines[i], 1);
        const ImageRegion region = makeRegion(shape->width, shape->lines[i], 0, 0,
                                              (int16_t)shape->width, (int16_t)shape->lines[i]);
        const ImageView sv = source.view(), wv = work.view();
        filmRender(context, &sv, &wv, &region, settings, shape->parity[i]);
    }
}

FilmContext seeded()
{
    FilmContext c = {};
    filmSeed(&c, 4242);
    return c;
}

// Frames asked for in random order (seeking back, jumping ahead, the same frame
// twice, the next one), each rendered from the run's context, hold the state of
// the in-order render before them; a frame that follows the last one replays
// nothing.
TEST(FilmRun, FramesInAnyOrderHoldTheInOrderState)
{
    const FilmSettings settings = makeSettings(3, 100, 30, 100);
    for (const FilmFrameShape& shape : kShapes) {
        const int32_t frames = 700;  // past two snapshots
        std::vector<FilmContext> inOrder;
        FilmContext c = seeded();
        for (int32_t k = 0; k < frames; ++k) {
            inOrder.push_back(c);
            renderFrame(&c, &shape, &settings, (uint32_t)k);
        }
        FilmRun run;
        const FilmContext start = seeded();
        ASSERT_TRUE(filmRunInit(&run, &start));
        uint32_t state = 5;
        int64_t last = -1;
        for (int i = 0; i < 300; ++i) {
            int32_t k;
            switch (pick(&state, 0, 3)) {
            case 0:
                k = (int32_t)std::min<int64_t>(last + 1, frames - 1);
                break;
            case 1:
                k = (int32_t)std::max<int64_t>(last - pick(&state, 0, 3), 0);
                break;
            default:
                k = pick(&state, 0, frames - 1);
            }
            const bool follows = k == last + 1;
            const FilmContext before = run.now;
            FilmContext* context = filmRunSeek(&run, k, &shape, &settings);
            ASSERT_TRUE(sameContext(inOrder[(size_t)k], *context))
                << "frame " << k << " asked " << i << " (pictures " << shape.pictures << ")";
            if (follows && i > 0) {
                EXPECT_TRUE(sameContext(before, *context)) << "frame " << k << " replayed";
            }
            renderFrame(context, &shape, &settings, (uint32_t)k);
            last = k;
        }
        filmRunFree(&run);
    }
}

// Other settings or another shape start the run anew: the frame stands as if
// they had held from frame 0. Settings back as before find the same states.
TEST(FilmRun, OtherSettingsOrShapeStandFromFrameZero)
{
    const FilmSettings a = makeSettings(0, 30, 30, 0), b = makeSettings(1, 80, 30, 60);
    FilmRun run;
    const FilmContext start = seeded();
    ASSERT_TRUE(filmRunInit(&run, &start));
    const struct {
        const FilmFrameShape* shape;
        const FilmSettings* settings;
        int64_t frame;
    } asks[] = {{&kShapes[0], &a, 300}, {&kShapes[0], &b, 300}, {&kShapes[1], &b, 40},
                {&kShapes[2], &b, 513}, {&kShapes[0], &a, 299}, {&kShapes[0], &a, 0}};
    for (const auto& ask : asks) {
        FilmContext expected = seeded();
        for (int64_t k = 0; k < ask.frame; ++k)
            filmReplayFrame(&expected, ask.shape, ask.settings);
        FilmContext* context = filmRunSeek(&run, ask.frame, ask.shape, ask.settings);
        EXPECT_TRUE(sameContext(expected, *context)) << "frame " << ask.frame;
        filmReplayFrame(context, ask.shape, ask.settings);
    }
    filmRunFree(&run);
}

// A long run keeps at most its table of snapshots, thinning them as it grows, and
// still finds every frame's state; without snapshots (no memory) it replays from
// frame 0.
TEST(FilmRun, ALongRunKeepsABoundedTableOfSnapshots)
{
    const FilmSettings settings = makeSettings(0, 20, 0, 0);
    const FilmFrameShape shape = {1, 3, {2, 0}, {0, 0}};
    const int64_t frames = (int64_t)FILM_RUN_INTERVAL * FILM_RUN_SNAPSHOTS * 2 + 77;
    const int64_t asked[] = {frames, 12345, frames - 1, 0, 65536, 65535, 200000, 3};
    std::vector<int64_t> sorted(std::begin(asked), std::end(asked));
    std::sort(sorted.begin(), sorted.end());
    std::vector<FilmContext> expected;
    FilmContext c = seeded();
    int64_t k = 0;
    for (int64_t target : sorted) {
        for (; k < target; ++k)
            filmReplayFrame(&c, &shape, &settings);
        expected.push_back(c);
    }
    for (int withSnapshots = 1; withSnapshots >= 0; --withSnapshots) {
        FilmRun run;
        const FilmContext start = seeded();
        ASSERT_TRUE(filmRunInit(&run, &start));
        if (!withSnapshots)
            filmRunFree(&run);
        for (int64_t frame : asked) {
            const size_t i =
                (size_t)(std::find(sorted.begin(), sorted.end(), frame) - sorted.begin());
            FilmContext* context = filmRunSeek(&run, frame, &shape, &settings);
            EXPECT_TRUE(sameContext(expected[i], *context))
                << "frame " << frame << (withSnapshots ? "" : " without snapshots");
            filmReplayFrame(context, &shape, &settings);  // the frame, as a render leaves it
            EXPECT_LE(run.snapshots, (int32_t)FILM_RUN_SNAPSHOTS);
        }
        if (withSnapshots) {
            EXPECT_EQ((int64_t)FILM_RUN_INTERVAL * 4, run.interval);
            EXPECT_EQ(sorted.back() / run.interval + 1, run.snapshots);
        }
        filmRunFree(&run);
    }
}

}  // namespace
