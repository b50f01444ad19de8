// Film on one 720 x 288 field beside a memcpy of the same bytes. The tone pass
// converts every region pixel to RGB and back, so it dominates.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "effects/film.h"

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
    FilmSettings settings;
    filmSettingsFromParams(&settings, (uint32_t)state.range(0), (int32_t)state.range(1), 30,
                           (int32_t)state.range(2));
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

}  // namespace

BENCHMARK(BM_MemcpyField);
BENCHMARK(BM_FilmRender)->Args({0, 30, 0})->Args({4, 100, 100});
BENCHMARK(BM_FilmTone)->Args({0, 0})->Args({100, 90})->Args({50, 20});
BENCHMARK_MAIN();
