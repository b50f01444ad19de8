// Image library copies of one 720 x 288 field beside a memcpy of the same bytes,
// the memory-bound floor that later work is read against.
#include <benchmark/benchmark.h>
#include <string.h>

#include <vector>

#include "imagelib/yuv8Alloc.h"
#include "imagelib/yuv8fastcopyfulllinedim.h"

namespace {

const int32_t kWidth = 720, kHeight = 288;

// The first buffer is the source and the second the destination; the second takes its size from
// the first, so the member order matters. The fills write both buffers before a timed loop starts.
struct FieldPair {
    std::vector<uint8_t> a, b;
    FieldPair()
        : a((size_t)yuv8ImageSize(kWidth, kHeight), 90)
        , b(a.size(), 160)
    {
    }
};

void BM_MemcpyField(benchmark::State& state)
{
    FieldPair f;
    for (auto _ : state) {
        memcpy(f.b.data(), f.a.data(), f.a.size());
        // DoNotOptimize lets the destination pointer escape and ClobberMemory counts its bytes as
        // read, so the compiler cannot drop a copy whose result nobody uses.
        benchmark::DoNotOptimize(f.b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)f.a.size());
}

void BM_FastCopyRegion(benchmark::State& state)
{
    FieldPair f;
    ImageView s = {f.a.data(), kWidth, kHeight}, d = {f.b.data(), kWidth, kHeight};
    // Region and destination view must describe the same buffer and size, here the whole field
    // from 0, 0.
    FieldImage field = {f.b.data(), kWidth, kHeight, 0, 0, kWidth, kHeight};
    ImageRegion r;
    yuv8RegionInit(&r, &field);
    for (auto _ : state) {
        yuv8fastcopyregion(&s, &d, &r);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)f.a.size());
}

void BM_PutBack(benchmark::State& state)
{
    FieldPair f;
    ImageView s = {f.a.data(), kWidth, kHeight};
    // This call takes its destination as a FieldImage, so it needs neither a second view nor a
    // region.
    FieldImage field = {f.b.data(), kWidth, kHeight, 0, 0, kWidth, kHeight};
    for (auto _ : state) {
        yuv8PutBack(&s, &field);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)f.a.size());
}

}  // namespace

BENCHMARK(BM_MemcpyField);
BENCHMARK(BM_FastCopyRegion);
BENCHMARK(BM_PutBack);
BENCHMARK_MAIN();
