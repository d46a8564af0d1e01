#pragma once
// Parts with round holes for the hole and drilling commands' tests.

#include "commands/extrusion.h"
#include "model/mesh_fixtures.h"
#include "tl/geometry/Polyline.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace hole_fixtures {

// Two 40 x 40 x 10 plates: one with a through bore of diameter 10 about the
// origin, one with a blind pocket of diameter 6, 4 deep, about (60, 0).
inline std::shared_ptr<CPolygonModel2> HolePlates()
{
    auto model = std::make_shared<CPolygonModel2>();
    model->AddObject(MakeMeshObject(0, meshfix::BoredBlock(20, 10, 5, 10)));
    model->AddObject(MakeMeshObject(0, meshfix::Shifted(meshfix::BoredBlock(20, 10, 3, 4), Point(60, 0, 0))));
    return model;
}

// A circle of `diameter` about (cx, cy) at z 0, 64 corners on it, clockwise
// as a hole in an outline.
inline CPolyline Circle(double cx, double cy, double diameter)
{
    CPolyline loop;
    const int n = 64;
    for (int i = 0; i < n; ++i) {
        const double a = -2.0 * std::numbers::pi * i / n;
        loop.AddPoint(cx + diameter / 2 * std::cos(a), cy + diameter / 2 * std::sin(a), 0);
    }
    return loop;
}

// The rectangle from (0, 0) to (sx, sy) at z 0, anticlockwise.
inline CPolyline Rectangle(double sx, double sy)
{
    CPolyline loop;
    loop.AddPoint(0, 0, 0);
    loop.AddPoint(sx, 0, 0);
    loop.AddPoint(sx, sy, 0);
    loop.AddPoint(0, sy, 0);
    return loop;
}

// A round bore of a plate, in millimetres.
struct Bore
{
    double x;
    double y;
    double diameter;
    bool through;
};

// A plate from (0, 0, 0) to (sx, sy, 10) with `bores`: a through bore goes
// all the way, a blind one ends 5 deep. The lower and the upper half are
// two mesh objects, so the through bores are found in both and the blind
// ones in the upper only.
inline std::shared_ptr<CPolygonModel2> BoredPlate(double sx, double sy, const std::vector<Bore>& bores)
{
    std::vector<CPolyline> lower = {Rectangle(sx, sy)};
    std::vector<CPolyline> upper = {Rectangle(sx, sy)};
    for (const Bore& b : bores) {
        if (b.through) lower.push_back(Circle(b.x, b.y, b.diameter));
        upper.push_back(Circle(b.x, b.y, b.diameter));
    }
    auto model = std::make_shared<CPolygonModel2>();
    model->AddObject(ExtrudeLoops(lower, 5.0f, 0.0f));
    model->AddObject(ExtrudeLoops(upper, 10.0f, 5.0f));
    return model;
}

} // namespace hole_fixtures
