// CPolyline::Simplify on a 1,000,000-point noisy helix, the shape of a long
// finishing toolpath. The helix is built once; each iteration copies it with
// the timer paused and times only the simplification. Long enough for the
// pre-pass and for the work to start from more than one range.

#include "tl/geometry/Polyline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

constexpr int kPoints = 1000000;

const CPolyline& NoisyHelix()
{
    static const CPolyline helix = [] {
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> noise(-0.002, 0.002);
        CPolyline p;
        p.Reserve(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            const double a = i * 0.001;
            p.AddPoint(10.0 * std::cos(a) + noise(rng), 10.0 * std::sin(a) + noise(rng),
                       0.0005 * i + noise(rng));
        }
        return p;
    }();
    return helix;
}

void SimplifyHelix(benchmark::State& state)
{
    const double tolerance = static_cast<double>(state.range(0)) * 1e-3;
    const CPolyline& helix = NoisyHelix();
    int removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CPolyline work = helix;
        state.ResumeTiming();
        removed = work.Simplify(tolerance);
        benchmark::DoNotOptimize(removed);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["removed"] = removed;
}

} // namespace

// The argument is the tolerance in thousandths of a length unit: 0.001 keeps
// most of the noise, 0.01 smooths it away.
BENCHMARK(SimplifyHelix)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(0.5);
