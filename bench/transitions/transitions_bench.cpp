// Bouncer and the four cube turns on one field beside a memcpy of the field's
// bytes. Positions are mid-transition, where both inputs show. The cube also runs
// on fields of the usual widths (720 x 288, 1920 x 540, 4096 x 1080): its cost per
// pixel, items per second below, should not depend on the width.
#include <benchmark/benchmark.h>
#include <string.h>

#include <vector>

#include "imagelib/yuv8Alloc.h"
#include "plugins/bouncer/bouncer.h"
#include "plugins/pcube/pcube.h"

namespace {

// The field height that goes with a width: a PAL field, a 1080i field, a 4096 x
// 2160 frame's field.
int32_t fieldHeight(int32_t width) { return width <= 720 ? 288 : width <= 1920 ? 540 : 1080; }

struct Fields {
    int32_t width, height;
    std::vector<uint8_t> incoming, outgoing, out;
    ImageView iv, ov, outv;
    ImageRegion region;
    explicit Fields(int32_t w = 720)
        : width(w)
        , height(fieldHeight(w))
        , incoming((size_t)yuv8ImageSize(width, height))
        , outgoing(incoming.size())
        , out(incoming.size())
    {
        uint32_t seed = 1;
        for (size_t i = 0; i < incoming.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            incoming[i] = (uint8_t)(seed >> 24);
            outgoing[i] = (uint8_t)(seed >> 16);
        }
        iv = {incoming.data(), width, height};
        ov = {outgoing.data(), width, height};
        outv = {out.data(), width, height};
        FieldImage field = {out.data(), (int16_t)width, (int16_t)height, 0,
                            0,          (int16_t)width, (int16_t)height};
        yuv8RegionInit(&region, &field);
    }
};

void BM_MemcpyField(benchmark::State& state)
{
    Fields f((int32_t)state.range(0));
    for (auto _ : state) {
        memcpy(f.out.data(), f.outgoing.data(), f.out.size());
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)f.out.size());
    state.SetItemsProcessed(state.iterations() * (int64_t)f.width * f.height);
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

// state.range(0) is the perspective strength: 200 as rendered, 0 for the faces alone;
// state.range(1) the field width; state.range(2) 0 to render the same field again
// and again (at small widths it stays in the caches), 1 to take the next of enough
// fields to fill 96 MB each time, as a render meets its fields fresh from memory.
void runTurn(benchmark::State& state, uint32_t direction)
{
    const int32_t strength = (int32_t)state.range(0), width = (int32_t)state.range(1);
    std::vector<Fields> fields(1, Fields(width));
    if (state.range(2) != 0)
        fields.resize(96 * 1024 * 1024 / (3 * fields[0].out.size()) + 1, fields[0]);
    for (Fields& f : fields) {  // the copies' views onto their own pictures
        f.iv.pixels = f.incoming.data();
        f.ov.pixels = f.outgoing.data();
        f.outv.pixels = f.out.data();
    }
    const PcubeTurn* turn = pcubeTurnFor(direction);
    size_t next = 0;
    for (auto _ : state) {
        Fields& f = fields[next];
        next = next + 1 < fields.size() ? next + 1 : 0;
        pcubeTurn(turn, 0, 50, 19, &f.iv, &f.ov, &f.outv, &f.region, strength);
        benchmark::ClobberMemory();
    }
    const Fields& f = fields[0];
    state.SetBytesProcessed(state.iterations() * (int64_t)f.out.size());
    state.SetItemsProcessed(state.iterations() * (int64_t)f.width * f.height);
}

void BM_CubeUp(benchmark::State& state) { runTurn(state, PCUBE_UP); }
void BM_CubeRight(benchmark::State& state) { runTurn(state, PCUBE_RIGHT); }
void BM_CubeDown(benchmark::State& state) { runTurn(state, PCUBE_DOWN); }
void BM_CubeLeft(benchmark::State& state) { runTurn(state, PCUBE_LEFT); }

}  // namespace

BENCHMARK(BM_MemcpyField)->Arg(720)->Arg(1920)->Arg(4096);
BENCHMARK(BM_Bouncer);
// Strength 200 at the three widths, the same field and fresh ones; the faces alone
// (strength 0) at the three widths, the same field.
#define CUBE_CASES                                                                                 \
    ArgsProduct({{200}, {720, 1920, 4096}, {0, 1}})->ArgsProduct({{0}, {720, 1920, 4096}, {0}})
BENCHMARK(BM_CubeUp)->CUBE_CASES;
BENCHMARK(BM_CubeRight)->CUBE_CASES;
BENCHMARK(BM_CubeDown)->CUBE_CASES;
BENCHMARK(BM_CubeLeft)->CUBE_CASES;
BENCHMARK_MAIN();
