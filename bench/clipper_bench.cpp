// clipper_poly2::Offset of a 10,000-vertex outline, outward and inward, the
// shape of a densely sampled pocket boundary. The region is built once; each
// iteration times only the offset.

#include "tl/geometry/clipper_poly2.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

constexpr int kVertices = 10000;

const clipper_poly2& WavyOutline()
{
    static const clipper_poly2 region = [] {
        CPolyline p;
        p.Reserve(kVertices);
        for (int i = 0; i < kVertices; ++i) {
            const double a = 2.0 * std::numbers::pi * i / kVertices;
            const double r = 45.0 + 5.0 * std::sin(7.0 * a) + 1.0 * std::sin(53.0 * a);
            p.AddPoint(r * std::cos(a), r * std::sin(a), 0.0);
        }
        return clipper_poly2(p);
    }();
    return region;
}

void OffsetOutline(benchmark::State& state)
{
    const double d = static_cast<double>(state.range(0)) * 0.1;
    const clipper_poly2& region = WavyOutline();
    int paths = 0;
    for (auto _ : state) {
        const clipper_poly2 result = region.Offset(d);
        paths = result.Size();
        benchmark::DoNotOptimize(paths);
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    state.counters["paths"] = paths;
}

} // namespace

// The argument is the distance in tenths of a length unit: positive grows the
// outline (rounded joins at every convex vertex), negative shrinks it.
BENCHMARK(OffsetOutline)->Arg(10)->Arg(-10)->Unit(benchmark::kMillisecond)->MinTime(0.2);
