// Facing a 100 by 100 mm block: the clearing of its one pocket (the pocket
// forest, the crossings of the passes with the outline and the walk that
// joins them), on one thread, at step overs of 0.05, 0.01 and 0.005 mm
// (the argument, in micrometres). The time should grow about as the number
// of passes does: five times the passes, about five times the time.

#include "camlib/pocketing/FacingPocket.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace {

void BM_FacingClearing(benchmark::State& state)
{
    CPolyline block;
    block.Add(0.0, 0.0, 0.0).Add(100.0, 0.0, 0.0).Add(100.0, 100.0, 0.0).Add(0.0, 100.0, 0.0);
    const double stepover = static_cast<double>(state.range(0)) / 1000.0;
    std::size_t points = 0;
    for (auto _ : state) {
        FacePocketJob job({block});
        job.settings.stepover = stepover;
        if (!job.Run()) state.SkipWithError("the facing was not calculated");
        points = 0;
        for (const CPolyline& path : job.paths) points += static_cast<std::size_t>(path.Size());
        benchmark::DoNotOptimize(points);
    }
    state.counters["passes"] = 100.0 / stepover;
    state.counters["path points"] = static_cast<double>(points);
}

} // namespace

BENCHMARK(BM_FacingClearing)->ArgName("stepover_um")->Arg(50)->Arg(10)->Arg(5)->Unit(benchmark::kMillisecond);
