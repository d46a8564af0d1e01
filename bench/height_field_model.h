#pragma once
// A large part for the operation benchmarks: a height field z = f(x, y)
// sampled on a square grid and split into two triangles per cell, handed
// over as a setup hands it to a 3-D operation: a finalized drop target built
// through `polygon_geometry::BuildDropTarget` for one tool and tolerance,
// the machining box over the part's plan box and the whole-box region.
// Millimetres.

#include "camlib/dropcutter/clGeometry.h"
#include "camlib/dropcutter/clNet.h"
#include "camlib/geometry/polygon_geometry.h"
#include "camlib/paths/MachineRegion.h"
#include "camlib/tools/CTool.h"
#include "tl/core/progress.h"
#include "tl/geometry/Primitives.h"
#include "tl/mesh/IndexedPolygonObject.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace bench_model {

struct HeightFieldModel
{
    std::shared_ptr<tl::cl_geometry> geometry;
    tl::Bounds box;
    MachineRegion::Polylines region;
    std::size_t triangles = 0;
};

/// A cutter in millimetres with the shank as wide as the flutes; a ball end
/// when `ball`.
inline std::shared_ptr<CTool> EndMillMM(double diameter, bool ball, double fluteLength)
{
    auto tool = std::make_shared<CTool>();
    tool->SetMetric(true);
    tool->SetDiameter(diameter);
    tool->SetShaftDiameter(diameter);
    if (ball) tool->SetCornerRadius(diameter / 2.0);
    tool->SetFluteLength(fluteLength);
    tool->SetOverallLength(fluteLength + 30.0);
    tool->SetToolNumber(1);
    return tool;
}

/// The triangles of `height` over [0, size] x [0, size] on `nodesPerSide` x
/// `nodesPerSide` nodes (2 (n - 1)^2 triangles, normals up), and their box.
inline std::vector<CFace2> HeightFieldFaces(const std::function<double(double, double)>& height, double size,
                                            int nodesPerSide, tl::Bounds& bounds)
{
    const int n = nodesPerSide;
    const double step = size / (n - 1);
    std::vector<Point> grid(static_cast<std::size_t>(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) grid[j * n + i] = Point(i * step, j * step, height(i * step, j * step));
    std::vector<CFace2> faces;
    faces.reserve(2 * static_cast<std::size_t>(n - 1) * (n - 1));
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const Point& p00 = grid[j * n + i];
            const Point& p10 = grid[j * n + i + 1];
            const Point& p01 = grid[(j + 1) * n + i];
            const Point& p11 = grid[(j + 1) * n + i + 1];
            for (const auto& t : {std::array<Point, 3>{p00, p10, p11}, std::array<Point, 3>{p00, p11, p01}}) {
                Point normal = (t[1] - t[0]).Cross(t[2] - t[0]);
                normal.Normalize();
                faces.emplace_back(t[0], t[1], t[2], normal);
                for (const Point& p : t) bounds.Extend(p);
            }
        }
    return faces;
}

/// `height` over [0, size] x [0, size] on `nodesPerSide` x `nodesPerSide`
/// nodes (2 (n - 1)^2 triangles), its drop target built for `tool` at
/// `toleranceMM` (a third of the tool's scallop step as the smallest
/// feature), the box from `below` under the lowest point to `above` over
/// the highest.
inline HeightFieldModel BuildHeightFieldModel(const std::function<double(double, double)>& height,
                                              double size, int nodesPerSide, const CTool& tool,
                                              double toleranceMM, double below, double above)
{
    HeightFieldModel model;
    tl::Bounds bounds;
    std::vector<CFace2> faces = HeightFieldFaces(height, size, nodesPerSide, bounds);
    model.triangles = faces.size();

    polygon_geometry source;
    source.AddObject(std::shared_ptr<tlIndexedPolygonObject>(MakeIndexedPolygonObject(faces, false)));
    faces = {};
    const double sampleStep = tool.MakeDropCutter(1, 0.0).ScallopStep(toleranceMM);
    model.geometry =
        source.BuildDropTarget(tool.GetDiameterMM(), sampleStep / 3.0, toleranceMM, tl::make_progress());

    const Point lo = bounds.GetMin();
    const Point hi = bounds.GetMax();
    model.box = tl::Bounds(Point(lo.x, lo.y, lo.z - below), Point(hi.x, hi.y, hi.z + above));
    CPolylinef outline;
    outline.AddPoint(static_cast<float>(lo.x), static_cast<float>(lo.y), 0.0f);
    outline.AddPoint(static_cast<float>(hi.x), static_cast<float>(lo.y), 0.0f);
    outline.AddPoint(static_cast<float>(hi.x), static_cast<float>(hi.y), 0.0f);
    outline.AddPoint(static_cast<float>(lo.x), static_cast<float>(hi.y), 0.0f);
    outline.Close();
    model.region = MachineRegion::Polylines({outline});
    return model;
}

/// Times one whole `op.Calculate` on `model` per iteration. With `freshNet`
/// every iteration starts from an empty net and so pays for building it, as
/// the first operation of a setup does; otherwise the iterations share one
/// net. Reports the triangle count and, where the operation shows them, the
/// moves of the last run.
template <class Op>
void TimeCalculations(benchmark::State& state, Op& op, const HeightFieldModel& model, bool freshNet)
{
    if (!model.geometry) {
        state.SkipWithError("the drop target was not built");
        return;
    }
    auto net = std::make_shared<tl::cl_net>(0.001);
    std::size_t moves = 0;
    for (auto _ : state) {
        if (freshNet) net = std::make_shared<tl::cl_net>(0.001);
        if (!op.Calculate(model.geometry, net, model.box, model.region, Point(0, 0, 0),
                          tl::make_progress())) {
            state.SkipWithError("the calculation failed");
            return;
        }
        if constexpr (requires { op.GetMoves(); }) moves = op.GetMoves().size();
    }
    state.counters["triangles"] = static_cast<double>(model.triangles);
    if constexpr (requires { op.GetMoves(); }) state.counters["moves"] = static_cast<double>(moves);
}

} // namespace bench_model
