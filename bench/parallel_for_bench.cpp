// Overhead of tl::parallel_for against a plain loop, for a body that does
// almost nothing per index and for one that does real arithmetic, with a
// temporary pool per loop and with one pool reused across loops.

#include "tl/core/ThreadPool.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Three templates run one range function over one output vector: directly on 0 to n, through
// tl::parallel_for with no pool passed, and through it with a pool they own. The function is a
// template argument, so each variant calls the same body and differs only in how the range is
// handed out. Bodies write out[i] from i alone, so ranges may run at the same time as long as they
// do not overlap.
constexpr double kMinTime = 0.1;

void SmallBody(std::vector<double>& out, std::int32_t b, std::int32_t e)
{
    for (std::int32_t i = b; i < e; ++i) out[i] = i * 0.5 + 1.0;
}

// The 200 inner steps form a chain, each needing the previous x, so they cannot be dropped or
// reordered. With 2,000 indices that is 400,000 steps per iteration.
void LargeBody(std::vector<double>& out, std::int32_t b, std::int32_t e)
{
    for (std::int32_t i = b; i < e; ++i) {
        double x = i * 1e-3;
        for (int k = 0; k < 200; ++k) x = std::sqrt(x * x + 1.0) * std::sin(x + k);
        out[i] = x;
    }
}

using Body = void (*)(std::vector<double>&, std::int32_t, std::int32_t);

template <Body body>
void PlainLoop(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::vector<double> out(n);
    for (auto _ : state) {
        body(out, 0, n);
        benchmark::DoNotOptimize(out.data());
        // Together with DoNotOptimize on the pointer, this makes the compiler treat the stored
        // values as read; otherwise it could drop the body's writes.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template <Body body>
void TemporaryPool(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::vector<double> out(n);
    for (auto _ : state) {
        tl::parallel_for(
            n, [&](std::int32_t b, std::int32_t e) { body(out, b, e); }, -1);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template <Body body>
void ReusedPool(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::vector<double> out(n);
    // Built before the timed loop, so constructing the pool is not measured here.
    tl::ThreadPool pool;
    for (auto _ : state) {
        tl::parallel_for(
            pool, n, [&](std::int32_t b, std::int32_t e) { body(out, b, e); }, -1);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(PlainLoop<SmallBody>)->Name("SmallBody/PlainLoop")->Arg(100000)->MinTime(kMinTime);
// Wall time is used for the pool variants because the default, the main thread's CPU time, misses
// work done on other threads.
BENCHMARK(TemporaryPool<SmallBody>)
    ->Name("SmallBody/TemporaryPool")
    ->Arg(100000)
    ->MinTime(kMinTime)
    ->UseRealTime();
BENCHMARK(ReusedPool<SmallBody>)->Name("SmallBody/ReusedPool")->Arg(100000)->MinTime(kMinTime)->UseRealTime();

BENCHMARK(PlainLoop<LargeBody>)->Name("LargeBody/PlainLoop")->Arg(2000)->MinTime(kMinTime);
BENCHMARK(TemporaryPool<LargeBody>)
    ->Name("LargeBody/TemporaryPool")
    ->Arg(2000)
    ->MinTime(kMinTime)
    ->UseRealTime();
BENCHMARK(ReusedPool<LargeBody>)->Name("LargeBody/ReusedPool")->Arg(2000)->MinTime(kMinTime)->UseRealTime();

} // namespace
