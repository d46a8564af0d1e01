// Finishing operations on a large part: a smooth organic surface of about
// 1,000,000 triangles over 100 by 100 mm (heights about -12 to +12 mm), cut
// with a 3 mm ball end mill. The drop target is built once, the way a setup
// builds it for that tool, by the first benchmark that needs it; building it
// is not timed.

#include "height_field_model.h"

#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/ops/tlOpWaterline.h"
#include "camlib/tools/CTool.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

constexpr double kSize = 100.0;
// 709 x 709 nodes give 1,002,528 triangles.
constexpr int kNodesPerSide = 709;
constexpr double kBallDiameter = 3.0;
constexpr double kToleranceMM = 0.0254;

double Height(double x, double y)
{
    const double bump = std::exp(-((x - 40.0) * (x - 40.0) + (y - 60.0) * (y - 60.0)) / 300.0);
    return 6.0 * std::sin(x / 13.0) * std::cos(y / 17.0) + 4.0 * bump + 1.5 * std::sin((x + 2.0 * y) / 7.0) +
           0.05 * x;
}

std::shared_ptr<CTool> BallEndMill(double diameter)
{
    return bench_model::EndMillMM(diameter, true, 25.0);
}

using FinishModelData = bench_model::HeightFieldModel;

/// The surface with its drop target for the 3 mm ball, the box 1 mm below
/// and above its heights.
const FinishModelData& FinishModel()
{
    static const FinishModelData model = bench_model::BuildHeightFieldModel(
        Height, kSize, kNodesPerSide, *BallEndMill(kBallDiameter), kToleranceMM, 1.0, 1.0);
    return model;
}

// ---- parallel finishing ----

// One whole parallel finishing calculation per iteration: passes along X
// (direction 0) or along X and then Y (direction 2), 0.3 mm apart, at a
// tolerance of 0.001 inch.
void BM_ParallelFinish(benchmark::State& state)
{
    tlOpParallelFinish op;
    op.SetTool(BallEndMill(kBallDiameter));
    op.SetStepover(Dimension::FromMM(0.3));
    op.SetTolerance(Dimension::FromMM(kToleranceMM));
    op.SetDirection(static_cast<int32_t>(state.range(0)));
    bench_model::TimeCalculations(state, op, FinishModel(), false);
}

// ---- waterline finishing ----

// One whole waterline calculation per iteration: levels 0.3 mm apart over the
// full height of the box, at a tolerance of 0.001 inch. Each iteration starts
// from an empty net, so that every one pays for building it, as the first
// operation of a setup does.
void BM_WaterlineFinish(benchmark::State& state)
{
    tlOpWaterline op;
    op.SetTool(BallEndMill(kBallDiameter));
    op.SetStepdown(Dimension::FromMM(0.3));
    op.SetTolerance(Dimension::FromMM(kToleranceMM));
    bench_model::TimeCalculations(state, op, FinishModel(), true);
}

} // namespace

BENCHMARK(BM_ParallelFinish)
    ->ArgName("direction")
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WaterlineFinish)->Unit(benchmark::kMillisecond)->UseRealTime();
