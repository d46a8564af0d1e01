// Roughing a large part: a wavy block top of about 1,000,000 triangles over
// 100 by 100 mm with a sunk pocket and a round boss standing in it (heights
// about -14 to +9 mm), cut from a stock box 2 mm above its highest point
// with a 6 mm flat end mill. The drop target is built once, the way a setup
// builds it for that tool, by the first benchmark that needs it; building it
// is not timed.
//
// The settings are coarse on purpose (0.1 mm tolerance, 4 mm step down, 3 mm
// step over) so that one iteration stays short enough for a smoke run; the
// net build at that tolerance is part of every iteration because the
// operation always builds the net for its own step and cutter.

#include "height_field_model.h"

#include "camlib/ops/tlOpRough.h"
#include "camlib/tools/CTool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr double kSize = 100.0;
// 709 x 709 nodes give 1,002,528 triangles.
constexpr int kNodesPerSide = 709;
constexpr double kToolDiameter = 6.0;
constexpr double kToleranceMM = 0.1;

double Height(double x, double y)
{
    double z = 5.0 + 2.5 * std::sin(x / 11.0) * std::cos(y / 15.0) + 1.0 * std::sin((x + y) / 6.0);
    // A pocket with rounded walls 12 mm deep, and a boss in it.
    const double px = std::max(std::fabs(x - 55.0) - 22.0, 0.0);
    const double py = std::max(std::fabs(y - 50.0) - 18.0, 0.0);
    const double outside = std::hypot(px, py);
    z -= 12.0 * std::clamp(1.0 - outside / 4.0, 0.0, 1.0);
    const double boss = std::hypot(x - 60.0, y - 50.0);
    z += 8.0 * std::clamp((9.0 - boss) / 3.0, 0.0, 1.0);
    return z;
}

std::shared_ptr<CTool> FlatEndMill(double diameter)
{
    return bench_model::EndMillMM(diameter, false, 30.0);
}

/// What a setup hands a 3-D operation for the large part: the machining box
/// runs from 1 mm below its lowest point up to the stock top 2 mm above its
/// highest.
const bench_model::HeightFieldModel& RoughModel()
{
    static const bench_model::HeightFieldModel model = bench_model::BuildHeightFieldModel(
        Height, kSize, kNodesPerSide, *FlatEndMill(kToolDiameter), kToleranceMM, 1.0, 2.0);
    return model;
}

// One whole roughing calculation per iteration (net build included): flat
// or conformal levels (argument 0), zig-zag passes or offset rings
// (argument 1).
void BM_Rough(benchmark::State& state)
{
    tlOpRough op;
    op.SetTool(FlatEndMill(kToolDiameter));
    op.SetTolerance(Dimension::FromMM(kToleranceMM));
    op.SetStepdown(Dimension::FromMM(4.0));
    op.SetStepover(Dimension::FromMM(3.0));
    op.SetStockToLeave(Dimension::FromMM(0.3));
    op.SetConformal(state.range(0) != 0);
    op.SetContourPath(state.range(1) != 0);
    bench_model::TimeCalculations(state, op, RoughModel(), true);
}

} // namespace

BENCHMARK(BM_Rough)
    ->ArgNames({"conformal", "rings"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
