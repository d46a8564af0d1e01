#pragma once
// What a setup calculation hands a 3-D operation, built the way the setup
// builds it: the part mesh becomes a polygon geometry source, then a drop
// target through its factory (`polygon_geometry::BuildDropTarget`), next to an
// empty cutter-location net that the operation builds for its own step; the
// machining box spans the stock grown by the margin, down to the maximum
// depth; the region is the whole stock rectangle with rounded corners.
//
// Also: a part with a pocket and an island (triangles, in millimetres) and an
// output that records the tool's motion as straight segments (the gouge
// checker walks them).

#include "dropcutter/drop_fixtures.h"

#include "camlib/dropcutter/clGeometry.h"
#include "camlib/dropcutter/clNet.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "camlib/geometry/polygon_geometry.h"
#include "camlib/paths/COutput.h"
#include "camlib/paths/MachineRegion.h"
#include "camlib/tools/CTool.h"
#include "tl/core/progress.h"
#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Primitives.h"
#include "tl/mesh/IndexedPolygonObject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace setup_fixture {

using droptest::Mesh;
using droptest::Tri;

// ---- meshes -------------------------------------------------------------------------

/// The faces of `mesh` with normals from their winding (counter-clockwise
/// seen from outside); degenerate faces get an upward normal.
inline std::vector<CFace2> ToFaces(const Mesh& mesh)
{
    std::vector<CFace2> faces;
    faces.reserve(mesh.size());
    for (const Tri& t : mesh) {
        Point n = (t.b - t.a).Cross(t.c - t.a);
        if (!n.Normalize()) n = Point(0, 0, 1);
        faces.emplace_back(t.a, t.b, t.c, n);
    }
    return faces;
}

/// Appends the quad a-b-c-d (counter-clockwise seen from outside) as two
/// triangles.
inline void AddQuad(Mesh& mesh, const Point& a, const Point& b, const Point& c, const Point& d)
{
    mesh.push_back({a, b, c});
    mesh.push_back({a, c, d});
}

/// Appends the horizontal rectangle [x0, x1] x [y0, y1] at height z, facing up
/// or down.
inline void AddFlat(Mesh& mesh, double x0, double y0, double x1, double y1, double z, bool up = true)
{
    const Point a(x0, y0, z), b(x1, y0, z), c(x1, y1, z), d(x0, y1, z);
    if (up)
        AddQuad(mesh, a, b, c, d);
    else
        AddQuad(mesh, d, c, b, a);
}

/// Appends vertical walls from z0 up to z1 along the closed loop of XY
/// corners; each wall faces the right-hand side of its edge, so a
/// counter-clockwise loop faces outward.
inline void AddWalls(Mesh& mesh, const std::vector<Point2d>& loop, double z0, double z1)
{
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const Point2d& p = loop[i];
        const Point2d& q = loop[(i + 1) % loop.size()];
        AddQuad(mesh, Point(p.x, p.y, z0), Point(q.x, q.y, z0), Point(q.x, q.y, z1), Point(p.x, p.y, z1));
    }
}

/// Appends the horizontal ring between the outer rectangle o and the inner
/// rectangle i (i strictly inside o) at height z, facing up, as four
/// rectangles.
inline void AddFlatRing(Mesh& mesh, const tl::Bounds& o, const tl::Bounds& i, double z)
{
    const Point lo = o.GetMin(), hi = o.GetMax(), il = i.GetMin(), ih = i.GetMax();
    AddFlat(mesh, lo.x, lo.y, hi.x, il.y, z);
    AddFlat(mesh, lo.x, ih.y, hi.x, hi.y, z);
    AddFlat(mesh, lo.x, il.y, il.x, ih.y, z);
    AddFlat(mesh, ih.x, il.y, hi.x, ih.y, z);
}

/// A block with a rectangular pocket sunk into its top and a rectangular
/// island standing in the pocket, lower than the block's top. Millimetres;
/// the block's bottom is at z = 0.
struct PocketPart
{
    tl::Bounds block{Point(0, 0, 0), Point(60, 40, 20)};
    /// The pocket's plan rectangle; its floor is at z = `floor`.
    tl::Bounds pocket{Point(12, 8, 0), Point(48, 32, 0)};
    double floor = 8.0;
    /// The island's plan rectangle inside the pocket; its top is at z = `islandTop`.
    tl::Bounds island{Point(25, 15, 0), Point(35, 25, 0)};
    double islandTop = 14.0;

    /// The highest surface height at (x, y); -infinity off the block. Edges
    /// belong to the higher side.
    double SurfaceZ(double x, double y) const
    {
        auto in = [&](const tl::Bounds& r) {
            return x >= r.GetMin().x && x <= r.GetMax().x && y >= r.GetMin().y && y <= r.GetMax().y;
        };
        auto strictlyIn = [&](const tl::Bounds& r) {
            return x > r.GetMin().x && x < r.GetMax().x && y > r.GetMin().y && y < r.GetMax().y;
        };
        if (!in(block)) return -std::numeric_limits<double>::infinity();
        if (!strictlyIn(pocket)) return block.GetMax().z;
        if (in(island)) return islandTop;
        return floor;
    }
};

inline std::vector<Point2d> RectLoop(const tl::Bounds& r, bool counterClockwise)
{
    const Point lo = r.GetMin(), hi = r.GetMax();
    std::vector<Point2d> loop = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    if (!counterClockwise) std::reverse(loop.begin(), loop.end());
    return loop;
}

/// The triangles of a `PocketPart`: closed, outward normals.
inline Mesh PocketIslandMesh(const PocketPart& p = PocketPart())
{
    const double top = p.block.GetMax().z;
    Mesh mesh;
    AddFlatRing(mesh, p.block, p.pocket, top);
    AddWalls(mesh, RectLoop(p.pocket, false), p.floor, top);
    AddFlatRing(mesh, p.pocket, p.island, p.floor);
    AddWalls(mesh, RectLoop(p.island, true), p.floor, p.islandTop);
    const Point il = p.island.GetMin(), ih = p.island.GetMax();
    AddFlat(mesh, il.x, il.y, ih.x, ih.y, p.islandTop);
    AddWalls(mesh, RectLoop(p.block, true), p.block.GetMin().z, top);
    const Point bl = p.block.GetMin(), bh = p.block.GetMax();
    AddFlat(mesh, bl.x, bl.y, bh.x, bh.y, bl.z, false);
    return mesh;
}

// ---- the setup's inputs -------------------------------------------------------------------

/// A flat end mill in millimetres (shank as wide as the flutes).
inline std::shared_ptr<CTool> FlatEndMillMM(double diameter, double fluteLength = 25.0)
{
    auto tool = std::make_shared<CTool>();
    tool->SetMetric(true);
    tool->SetDiameter(diameter);
    tool->SetShaftDiameter(diameter);
    tool->SetFluteLength(fluteLength);
    tool->SetOverallLength(fluteLength + 30.0);
    tool->SetToolNumber(1);
    return tool;
}

/// A ball end mill in millimetres.
inline std::shared_ptr<CTool> BallEndMillMM(double diameter, double fluteLength = 25.0)
{
    auto tool = FlatEndMillMM(diameter, fluteLength);
    tool->SetCornerRadius(diameter / 2.0);
    return tool;
}

/// The whole-stock region: the stock's plan rectangle with its corners
/// rounded by `margin` (25 segments each), counter-clockwise at the stock's
/// bottom.
inline MachineRegion::Polylines StockRegion(const tl::Bounds& stock, double margin)
{
    constexpr double kDeg = 0.017453292519943295;
    const Point lo = stock.GetMin(), hi = stock.GetMax();
    CPolyline outline;
    auto corner = [&](double x, double y, double from, double to) {
        if (margin <= 0.0) {
            outline.AddPoint(x, y, lo.z);
            return;
        }
        for (int i = 0; i <= 25; ++i) {
            const double a = (from + i * (to - from) / 25.0) * kDeg;
            outline.AddPoint(x + margin * std::cos(a), y + margin * std::sin(a), lo.z);
        }
    };
    corner(lo.x, lo.y, 180, 270);
    corner(hi.x, lo.y, 270, 360);
    corner(hi.x, hi.y, 0, 90);
    corner(lo.x, hi.y, 90, 180);
    outline.Simplify(1e-8);
    outline.Close();
    return MachineRegion::Polylines({CPolylinef(outline)});
}

/// What the setup hands a 3-D operation's Calculate. Millimetres, program
/// frame = model frame (zero at the origin).
struct Setup
{
    std::shared_ptr<tl::cl_geometry> geometry;
    std::shared_ptr<tl::cl_net> net;
    tl::Bounds box;
    MachineRegion::Polylines region;
    Point zero;
    /// The tolerance the shared geometry was built with.
    double tolerance = 0.0;
};

/// The drop target of `mesh` as the setup builds it for the smallest tool
/// `tool` (also taken as the largest): the tolerance limited to
/// [0.0025, 0.25] mm, the scallop step of the tool's cutter for it, and
/// `polygon_geometry::BuildDropTarget` with the tool size (the larger of its
/// diameter and shaft diameter) and a third of that step as smallest feature.
inline std::shared_ptr<tl::cl_geometry> BuildGeometry(const Mesh& mesh, const CTool& tool, double tolerance)
{
    tolerance = std::clamp(tolerance, 0.0025, 0.25);
    polygon_geometry source;
    source.AddObject(std::shared_ptr<tlIndexedPolygonObject>(MakeIndexedPolygonObject(ToFaces(mesh), false)));
    const double step = tool.MakeDropCutter(1, 0.0).ScallopStep(tolerance);
    const double toolSize = std::max(tool.GetDiameterMM(), tool.GetShaftDiameterMM());
    return source.BuildDropTarget(toolSize, step / 3.0, tolerance, tl::make_progress());
}

/// The whole setup for one part, one stock box and one tool: the drop
/// target as `BuildGeometry` makes it, an empty net made with 0.001, the
/// box (the stock grown by `margin` in x and y, from the stock top minus
/// `maxDepth` up to the stock top; a negative depth reaches the stock
/// bottom) and the whole-stock region.
inline Setup MakeSetup(const Mesh& mesh, const tl::Bounds& stock, const CTool& tool, double tolerance,
                       double margin = 0.0, double maxDepth = -1.0)
{
    Setup s;
    s.tolerance = std::clamp(tolerance, 0.0025, 0.25);
    s.geometry = BuildGeometry(mesh, tool, tolerance);
    s.net = std::make_shared<tl::cl_net>(0.001);
    const Point lo = stock.GetMin(), hi = stock.GetMax();
    const double depth = maxDepth < 0.0 ? hi.z - lo.z : maxDepth;
    s.box = tl::Bounds(Point(lo.x - margin, lo.y - margin, hi.z - depth),
                       Point(hi.x + margin, hi.y + margin, hi.z));
    s.region = StockRegion(stock, margin);
    return s;
}

// ---- recorded motion ------------------------------------------------------------------------

/// One straight stretch of tool motion (tip position).
struct Segment
{
    enum Kind
    {
        Rapid,
        Feed,
        Plunge,
    };
    Point a;
    Point b;
    Kind kind = Feed;
};

/// Records the tool tip's motion as segments. It starts at the retract
/// height above the first XY it is sent to; Retract rises to that height.
/// Arcs are written as straight feeds within 0.001.
class MotionRecorder : public COutput
{
public:
    explicit MotionRecorder(double retractHeight) : m_retract(retractHeight) {}

    void Retract() override { MoveTo(Point(m_pos.x, m_pos.y, m_retract), Segment::Rapid); }
    void Plunge(double z) override { MoveTo(Point(m_pos.x, m_pos.y, z), Segment::Plunge); }
    void Rapid(const Point& p) override { MoveTo(p, Segment::Rapid); }
    void RapidXY(Point p) override
    {
        StartAbove(p);
        MoveTo(Point(p.x, p.y, m_pos.z), Segment::Rapid);
    }
    void RapidZ(double z) override { MoveTo(Point(m_pos.x, m_pos.y, z), Segment::Rapid); }
    void Feed(Point p) override { MoveTo(p, Segment::Feed); }
    void Arc(Point c, Point s, Point e, bool ccw) override { LinearizeArc(c, s, e, ccw, 0.001); }
    void Rotate(double) override {}
    void SetSpindleSpeed(int32_t) override {}
    bool SupportsRotary() override { return false; }
    void SetPlungeRate(double) override {}
    void SetRapidRate(double) override {}
    void SetFeedrate(double) override {}
    void SetRetractHeight(double h) override { m_retract = h; }
    double GetRetractHeight() override { return m_retract; }
    bool WantsHeader() override { return false; }
    using COutput::Comment;
    bool Comment(const char*) override { return true; }

    std::vector<Segment> segments;

private:
    void StartAbove(const Point& p)
    {
        if (!m_started) {
            m_pos = Point(p.x, p.y, m_retract);
            m_started = true;
        }
    }
    void MoveTo(const Point& p, Segment::Kind kind)
    {
        StartAbove(p);
        if (m_pos != p) segments.push_back({m_pos, p, kind});
        m_pos = p;
    }

    double m_retract;
    Point m_pos;
    bool m_started = false;
};

} // namespace setup_fixture
