#pragma once
// Shared fixtures of the link method, path linker and arc emission tests: an
// output that records every call, real drop targets built from small meshes,
// rectangular regions, and a gouge measure that drops the cutter along a
// straight move.

#include "camlib/dropcutter/clGeometry.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/paths/CMove.h"
#include "camlib/paths/COutput.h"
#include "camlib/paths/MachineRegion.h"
#include "dropcutter/drop_fixtures.h"
#include "tl/core/progress.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace linktest {

struct Call
{
    enum Kind
    {
        Retract,
        Plunge,
        Rapid,
        RapidXY,
        RapidZ,
        Feed,
        Arc,
        Other,
    };
    Kind kind = Other;
    Point p;      // target (Rapid, RapidXY, Feed), end (Arc), z in p.z (Plunge, RapidZ)
    Point start;  // Arc only
    Point centre; // Arc only
    bool ccw = false;
};

// Records the calls of the moves, and the tool position they lead to.
class RecordingOutput : public COutput
{
public:
    std::vector<Call> calls;
    Point position;
    double retractHeight = 50.0;
    // Also write every arc as fine feeds (after recording the arc itself).
    bool linearizeArcs = false;

    void Retract() override { Add(Call::Retract, Point(position.x, position.y, retractHeight)); }
    void Plunge(double z) override { Add(Call::Plunge, Point(position.x, position.y, z)); }
    void Rapid(const Point& target) override { Add(Call::Rapid, target); }
    void RapidXY(Point target) override { Add(Call::RapidXY, Point(target.x, target.y, position.z)); }
    void RapidZ(double z) override { Add(Call::RapidZ, Point(position.x, position.y, z)); }
    void Feed(Point target) override { Add(Call::Feed, target); }
    void Arc(Point centre, Point start, Point end, bool ccw) override
    {
        Call c;
        c.kind = Call::Arc;
        c.p = end;
        c.start = start;
        c.centre = centre;
        c.ccw = ccw;
        calls.push_back(c);
        position = end;
        if (linearizeArcs) LinearizeArc(centre, start, end, ccw, 0.0005);
    }
    void Rotate(double) override {}
    void SetSpindleSpeed(int32_t) override {}
    bool SupportsRotary() override { return false; }
    void SetPlungeRate(double) override {}
    void SetRapidRate(double) override {}
    void SetFeedrate(double) override {}
    void SetRetractHeight(double height) override { retractHeight = height; }
    double GetRetractHeight() override { return retractHeight; }
    bool WantsHeader() override { return false; }

    int Count(Call::Kind kind) const
    {
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [kind](const Call& c) { return c.kind == kind; }));
    }

private:
    void Add(Call::Kind kind, const Point& p)
    {
        Call c;
        c.kind = kind;
        c.p = p;
        calls.push_back(c);
        position = p;
    }
};

inline RecordingOutput Play(const std::vector<std::shared_ptr<CMove>>& moves)
{
    RecordingOutput out;
    for (const auto& m : moves) m->Output(&out);
    return out;
}

// The feeds written by one move.
inline std::vector<Point> FeedsOf(const CMove& move)
{
    RecordingOutput out;
    move.Output(&out);
    std::vector<Point> points;
    for (const Call& c : out.calls)
        if (c.kind == Call::Feed) points.push_back(c.p);
    return points;
}

// A finalized real drop target over `mesh`, searched through the bucket grid
// or the hierarchy.
inline std::shared_ptr<tl::cl_geometry> MakeTarget(const droptest::Mesh& mesh, bool useBvh = true)
{
    tl::Bounds bounds = droptest::MeshBounds(mesh);
    auto target = std::make_shared<tl::cl_geometry>(40, 40, bounds.GetMin().x, bounds.GetMin().y,
                                                    bounds.GetMax().x, bounds.GetMax().y, 0.001, useBvh);
    droptest::AddMesh(*target, mesh);
    target->Finalize(tl::make_progress());
    return target;
}

// A horizontal plate of two triangles over [x0, x1] x [y0, y1] at height z.
inline droptest::Mesh Plate(double x0, double y0, double x1, double y1, double z)
{
    return {{Point(x0, y0, z), Point(x1, y0, z), Point(x1, y1, z)},
            {Point(x0, y0, z), Point(x1, y1, z), Point(x0, y1, z)}};
}

inline droptest::Mesh Join(droptest::Mesh a, const droptest::Mesh& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline MachineRegion::Polylines Rectangle(double x0, double y0, double x1, double y1)
{
    CPolylinef square(Pointf(float(x0), float(y0), 0.0f), Pointf(float(x1), float(y0), 0.0f),
                      Pointf(float(x1), float(y1), 0.0f), Pointf(float(x0), float(y1), 0.0f),
                      Pointf(float(x0), float(y0), 0.0f));
    return MachineRegion::Polylines(std::vector<CPolylinef>{square});
}

// How far the cutter moved straight from a to b would have to rise to clear
// the target: the largest (dropped height - height on the move) over samples
// at most `step` apart; -infinity when no sample touches anything.
inline double MaxGouge(const cam::DropCutterTarget& target, const tl::drop_cutter& cutter, const Point& a,
                       const Point& b, double step, double floorZ)
{
    const int n = std::max(1, static_cast<int>(std::ceil(a.DistanceXY(b) / step)));
    double worst = -std::numeric_limits<double>::infinity();
    for (int i = 0; i <= n; ++i) {
        const Point q = a + (b - a) * (double(i) / n);
        tl::cl_point sample(Point(q.x, q.y, floorZ));
        if (target.Drop(sample, cutter, false)) worst = std::max(worst, double(sample.z) - q.z);
    }
    return worst;
}

// The gouge of every feed of a recorded toolpath (straight feeds only).
inline double MaxGougeOfFeeds(const RecordingOutput& out, const cam::DropCutterTarget& target,
                              const tl::drop_cutter& cutter, double step, double floorZ)
{
    double worst = -std::numeric_limits<double>::infinity();
    Point at;
    for (const Call& c : out.calls) {
        if (c.kind == Call::Feed) worst = std::max(worst, MaxGouge(target, cutter, at, c.p, step, floorZ));
        at = c.p;
    }
    return worst;
}

} // namespace linktest
