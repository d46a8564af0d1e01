/*
 * Fills closed outlines with parallel passes along X or Y. ParallelPocket turns the outlines into
 * point lists, lays scan lines across their box, has the crossings of the two worked out, and
 * walks the lines to collect paths. ScanLine supplies the geometry of a single line for the
 * crossing step.
 */
#include "camlib/pocketing/ParallelPocket.h"

#include "pocketing/CrossingGraph.h"

#include <cmath>
#include <utility>

void ParallelPocketData::Clear()
{
    outlines.clear();
    paths.clear();
}

bool ScanLine::IsOn(const Point& p) const
{
    return std::fabs(Distance(p)) <= tolerance;
}

// Ends on opposite sides give distances of opposite sign. An edge with an end on the line does not
// count as crossing it.
bool ScanLine::Crosses(const Point& a, const Point& b) const
{
    return !IsOn(a) && !IsOn(b) && Distance(a) * Distance(b) < 0.0;
}

// Runs from 0 at start to 1 at end without clamping. Start and end must differ along the chosen
// axis, or this divides by zero.
double ScanLine::Param(const Point& p) const
{
    return alongX ? (p.x - start.x) / (end.x - start.x) : (p.y - start.y) / (end.y - start.y);
}

// t is the position on the edge and s the one on the scan line. For a = (0, 0), b = (4, 8) and a
// line at y = 2 from x = 0 to 10, t is 0.25, q is (1, 2) and s is 0.1. On false the outputs keep
// their old values.
bool ScanLine::Intersect(const Point& a, const Point& b, double& t, double& s, Point& q) const
{
    if (!Crosses(a, b)) return false;
    if (alongX) {
        if (std::fabs(a.y - b.y) <= tolerance) return false;
        t = (start.y - a.y) / (b.y - a.y);
    } else {
        if (std::fabs(a.x - b.x) <= tolerance) return false;
        t = (start.x - a.x) / (b.x - a.x);
    }
    q = a + (b - a) * t;
    s = Param(q);
    return true;
}

void AppendClockwise(std::vector<CPolyline>& list, const CPolyline& polyline)
{
    list.push_back(crossing_graph::OrientedCopy(polyline, true));
}

void AppendCounterClockwise(std::vector<CPolyline>& list, const CPolyline& polyline)
{
    list.push_back(crossing_graph::OrientedCopy(polyline, false));
}

void AppendOriented(std::vector<CPolyline>& list, const CPolyline& polyline, bool clockwise)
{
    if (clockwise)
        AppendClockwise(list, polyline);
    else
        AppendCounterClockwise(list, polyline);
}

// Lines along X start at the lower left and stack upward; lines along Y start at the upper left,
// run down and stack to the right.
std::vector<path_point_list> MakeScanLines(const tl::Bounds& box, double stepover, bool alongX)
{
    const Point min = box.GetMin(), max = box.GetMax();
    const Point size = max - min;
    const Point base = alongX ? min : Point(min.x, max.y, min.z);
    const Point step = alongX ? Point(0, 1, 0) : Point(1, 0, 0);
    const Point run = alongX ? Point(size.x, 0, 0) : Point(0, -size.y, 0);
    const double limit = alongX ? size.y : size.x;

    return crossing_graph::LayLines<path_point>(base, step, run, limit, 0.0, stepover);
}

void NumberPoints(path_point_list& list)
{
    crossing_graph::NumberPoints<path_point>(list);
}

int InsertCrossings(path_point_list& outline, path_point_list& line, const ScanLine& scan)
{
    return crossing_graph::InsertCrossings<path_point>(outline, line, scan);
}

unsigned ParallelPocket(ParallelPocketData& data, double stepover, bool alongX, bool appendOutlines)
{
    data.paths.clear();
    // Written as a negation so that NaN is refused too.
    if (!(stepover > 0.0)) return 0;

    std::vector<path_point_list> outlines;
    tl::Bounds box;
    const auto asIs = [](const Point& p) { return p; };
    if (crossing_graph::MakeOutlineLists<path_point>(data.outlines, asIs, outlines, box) == 0) return 0;
    // The box has to grow before the lines are laid, since they take their ends from it.
    crossing_graph::GrowBox(box);
    std::vector<path_point_list> lines = MakeScanLines(box, stepover, alongX);
    if (lines.empty()) return 0;

    const auto makeScan = [alongX](const Point& start, const Point& end) {
        ScanLine scan;
        scan.alongX = alongX;
        scan.tolerance = 0.0;
        scan.start = start;
        scan.end = end;
        return scan;
    };
    // The last callback always answers true, so the build is not stopped from here and its result
    // is not checked.
    crossing_graph::BuildCrossings<path_point>(
        outlines, lines, makeScan, [](std::size_t) {}, [] { return true; });
    crossing_graph::Walk<path_point>(lines, data.paths, [] {});

    if (appendOutlines) {
        for (const CPolyline& polyline : data.outlines) {
            CPolyline closed = polyline;
            closed.Close();
            data.paths.push_back(std::move(closed));
        }
    }
    return static_cast<unsigned>(data.paths.size());
}
