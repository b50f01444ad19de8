// Film on one 720 x 288 field beside a memcpy of the same bytes. The tone pass
// converts every region pixel to RGB and back, so it dominates. And seeks into a
// long clip of 720 x 576 interlaced frames: its state replayed without pictures,
// from frame 0 or from the nearest snapshot below.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "plugins/film/FilmTestSupport.h"
#include "plugins/film/film.h"
#include "plugins/film/filmReplay.h"

namespace {

const int32_t kWidth = 720, kHeight = 288;

struct FilmField {
    std::vector<uint8_t> source, work;
    ImageView sourceView, workView;
    ImageRegion region;
    FilmField()
        : source((size_t)yuv8ImageSize(kWidth, kHeight))
        , work(source.size())
    {
        uint32_t seed = 1;
        for (uint8_t& b : source) {
            seed = seed * 1664525u + 1013904223u;
            b = (uint8_t)(seed >> 24);
        }
        sourceView = {source.data(), kWidth, kHeight};
        workView = {work.data(), kWidth, kHeight};
        FieldImage field = {source.data(), kWidth, kHeight, 0, 0, kWidth, kHeight};
        yuv8RegionInit(&region, &field);
    }
};

void BM_MemcpyField(benchmark::State& state)
{
    FilmField f;
    for (auto _ : state) {
        memcpy(f.work.data(), f.source.data(), f.source.size());
        benchmark::DoNotOptimize(f.work.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)f.source.size());
}

// Arguments: tone item, wear, weave; the third number stays at its default 30.
// Every rendered field is an even one, which runs all five passes.
void BM_FilmRender(benchmark::State& state)
{
    FilmField f;
    FilmValues values = {};
    values.tone = (int32_t)state.range(0);
    values.wear = (int32_t)state.range(1);
    values.spare = 30;
    values.weave = (int32_t)state.range(2);
    FilmSettings settings;
    filmSettingsFrom(&settings, &values);
    srand(1);
    FilmContext film = {};
    for (auto _ : state) {
        filmRender(&film, &f.sourceView, &f.workView, &f.region, &settings, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)f.source.size());
}

// The tone pass alone, in place.
void BM_FilmTone(benchmark::State& state)
{
    FilmField f;
    FilmContext film = {};
    for (auto _ : state) {
        filmTone(&film, (int32_t)state.range(0), (int32_t)state.range(1), 30, &f.sourceView,
                 &f.region);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)f.source.size());
}

const FilmFrameShape kPalFrame = {2, 720, {288, 288}, {0, 1}};

FilmContext seededContext()
{
    FilmContext c = {};
    filmSeed(&c, 1);
    return c;
}

// One frame's state without its pictures, for the worst wear and weave.
void BM_FilmReplayFrame(benchmark::State& state)
{
    const FilmSettings settings = makeSettings(4, 100, 30, 100);
    FilmContext c = seededContext();
    for (auto _ : state) {
        filmReplayFrame(&c, &kPalFrame, &settings);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// A new run asked for frame N: every frame before it replayed (the first seek
// into a clip).
void BM_FilmSeekFirst(benchmark::State& state)
{
    const FilmSettings settings = makeSettings(4, (int32_t)state.range(1), 30, 100);
    const FilmContext start = seededContext();
    for (auto _ : state) {
        FilmRun run;
        filmRunInit(&run, &start);
        benchmark::DoNotOptimize(filmRunSeek(&run, state.range(0), &kPalFrame, &settings));
        filmRunFree(&run);
    }
}

// A run that has been through an hour of frames (90000, 25 frames a second) asked
// for frames at random within it: each a replay from the snapshot below (and the
// frame itself, replayed in the place of its render).
void BM_FilmSeekWithin(benchmark::State& state)
{
    const int64_t frames = 90000;
    const FilmSettings settings = makeSettings(4, (int32_t)state.range(0), 30, 100);
    const FilmContext start = seededContext();
    FilmRun run;
    filmRunInit(&run, &start);
    filmReplayFrame(filmRunSeek(&run, frames, &kPalFrame, &settings), &kPalFrame, &settings);
    uint32_t seed = 7;
    for (auto _ : state) {
        seed = seed * 1664525u + 1013904223u;
        filmReplayFrame(filmRunSeek(&run, (int64_t)(seed >> 8) % frames, &kPalFrame, &settings),
                        &kPalFrame, &settings);
    }
    state.counters["snapshots"] = run.snapshots;
    filmRunFree(&run);
}

// Frames in pairs swapped (1, 0, 3, 2, ...), as several threads hand them over:
// each a step back to a recent state or a step forward, and the frame itself
// (replayed in the place of its render).
void BM_FilmSeekSwapped(benchmark::State& state)
{
    const FilmSettings settings = makeSettings(4, 100, 30, 100);
    const FilmContext start = seededContext();
    FilmRun run;
    filmRunInit(&run, &start);
    int64_t k = 1000;
    for (auto _ : state) {
        // The frame's pictures as the render would leave the state, without them.
        filmReplayFrame(filmRunSeek(&run, k ^ 1, &kPalFrame, &settings), &kPalFrame, &settings);
        ++k;
    }
    filmRunFree(&run);
}

}  // namespace

BENCHMARK(BM_MemcpyField);
BENCHMARK(BM_FilmRender)->Args({0, 30, 0})->Args({4, 100, 100});
BENCHMARK(BM_FilmTone)->Args({0, 0})->Args({100, 90})->Args({50, 20});
BENCHMARK(BM_FilmReplayFrame);
BENCHMARK(BM_FilmSeekFirst)
    ->Args({256, 100})
    ->Args({90000, 30})
    ->Args({90000, 100})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmSeekSwapped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilmSeekWithin)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
