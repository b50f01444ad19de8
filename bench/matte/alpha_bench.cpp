// One matte wipe field (720 x 288, matte already cached) beside a memcpy of one
// field's bytes. The wipe reads two fields and writes one, so about three times
// the memcpy's traffic is its floor.
#include <benchmark/benchmark.h>
#include <string.h>

#include <vector>

#include "imagelib/yuv8Alloc.h"
#include "matte/alpha.h"
#include "matte/pattern.h"

// The tests' wipe state, as an operator object keeps one.
static MatteContext wipeState;

namespace {

const int32_t kWidth = 720, kHeight = 288;

std::vector<uint8_t> field(uint8_t seed)
{
    std::vector<uint8_t> bytes((size_t)yuv8ImageSize(kWidth, kHeight));
    uint32_t s = seed;
    for (uint8_t& b : bytes) {
        s = s * 1664525u + 1013904223u;
        b = (uint8_t)(s >> 24);
    }
    return bytes;
}

void BM_MemcpyField(benchmark::State& state)
{
    std::vector<uint8_t> a = field(1), b = field(2);
    for (auto _ : state) {
        memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)a.size());
}

// position / 25 of the way through the raster wipe, forward.
void BM_AlphaWipeField(benchmark::State& state)
{
    std::vector<uint8_t> in = field(1), og = field(2), out = field(3);
    ImageView iv = {in.data(), kWidth, kHeight}, ov = {og.data(), kWidth, kHeight};
    ImageView wv = {out.data(), kWidth, kHeight};
    FieldImage f = {out.data(), kWidth, kHeight, 0, 0, kWidth, kHeight};
    ImageRegion r;
    yuv8RegionInit(&r, &f);
    int32_t position = (int32_t)state.range(0);
    alphaWipe(&wipeState, 0, 25, position, &iv, &ov, &wv, &r, 0);  // builds the matte
    for (auto _ : state) {
        benchmark::DoNotOptimize(alphaWipe(&wipeState, 0, 25, position, &iv, &ov, &wv, &r, 0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)out.size());
    alphaRelease(&wipeState);
}

// Building the matte for a new field size.
void BM_AlphaBuildMatte(benchmark::State& state)
{
    std::vector<uint8_t> in = field(1), og = field(2), out = field(3);
    ImageView iv = {in.data(), kWidth, kHeight}, ov = {og.data(), kWidth, kHeight};
    ImageView wv = {out.data(), kWidth, kHeight};
    FieldImage f = {out.data(), kWidth, kHeight, 0, 0, kWidth, kHeight};
    ImageRegion r;
    yuv8RegionInit(&r, &f);
    for (auto _ : state) {
        alphaRelease(&wipeState);
        benchmark::DoNotOptimize(alphaWipe(&wipeState, 0, 25, 12, &iv, &ov, &wv, &r, 0));
    }
    alphaRelease(&wipeState);
}

}  // namespace

BENCHMARK(BM_MemcpyField);
BENCHMARK(BM_AlphaWipeField)->Arg(0)->Arg(12)->Arg(25);
BENCHMARK(BM_AlphaBuildMatte);
BENCHMARK_MAIN();
