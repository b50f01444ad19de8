// Bouncer and the four cube turns on one 720 x 288 field beside a memcpy of the
// field's bytes. Positions are mid-transition, where both inputs show.
#include <benchmark/benchmark.h>
#include <string.h>

#include <vector>

#include "imagelib/yuv8Alloc.h"
#include "transitions/bouncer.h"
#include "transitions/pcube.h"

namespace {

const int32_t kWidth = 720, kHeight = 288;

struct Fields {
    std::vector<uint8_t> incoming, outgoing, out;
    ImageView iv, ov, outv;
    ImageRegion region;
    Fields()
        : incoming((size_t)yuv8ImageSize(kWidth, kHeight))
        , outgoing(incoming.size())
        , out(incoming.size())
    {
        uint32_t seed = 1;
        for (size_t i = 0; i < incoming.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            incoming[i] = (uint8_t)(seed >> 24);
            outgoing[i] = (uint8_t)(seed >> 16);
        }
        iv = {incoming.data(), kWidth, kHeight};
        ov = {outgoing.data(), kWidth, kHeight};
        outv = {out.data(), kWidth, kHeight};
        FieldImage field = {out.data(), kWidth, kHeight, 0, 0, kWidth, kHeight};
        yuv8RegionInit(&region, &field);
    }
};

void BM_MemcpyField(benchmark::State& state)
{
    Fields f;
    for (auto _ : state) {
        memcpy(f.out.data(), f.outgoing.data(), f.out.size());
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)f.out.size());
}

void BM_Bouncer(benchmark::State& state)
{
    Fields f;
    for (auto _ : state) {
        bouncerRender(0, 50, 19, &f.iv, &f.ov, &f.outv, &f.region);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)f.out.size());
}

// state.range(0) is the perspective strength: 200 as rendered, 0 for the faces alone.
void runTurn(benchmark::State& state, uint32_t direction)
{
    Fields f;
    const int32_t strength = (int32_t)state.range(0);
    const PcubeTurn* turn = pcubeTurnFor(direction);
    for (auto _ : state) {
        pcubeTurn(turn, 0, 50, 19, &f.iv, &f.ov, &f.outv, &f.region, strength);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)f.out.size());
}

void BM_CubeUp(benchmark::State& state) { runTurn(state, PCUBE_UP); }
void BM_CubeRight(benchmark::State& state) { runTurn(state, PCUBE_RIGHT); }
void BM_CubeDown(benchmark::State& state) { runTurn(state, PCUBE_DOWN); }
void BM_CubeLeft(benchmark::State& state) { runTurn(state, PCUBE_LEFT); }

}  // namespace

BENCHMARK(BM_MemcpyField);
BENCHMARK(BM_Bouncer);
BENCHMARK(BM_CubeUp)->Arg(200)->Arg(0);
BENCHMARK(BM_CubeRight)->Arg(200)->Arg(0);
BENCHMARK(BM_CubeDown)->Arg(200)->Arg(0);
BENCHMARK(BM_CubeLeft)->Arg(200)->Arg(0);
BENCHMARK_MAIN();
