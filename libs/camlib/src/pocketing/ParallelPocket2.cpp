/*
 * Fills outlines with parallel passes at a chosen angle. ParallelPocket2 turns the outlines by
 * that angle, so that the passes can be laid and crossed along X alone, and turns the finished
 * paths back at the end. Line geometry is delegated to the general scan line with its direction
 * fixed to X. Progress is split between building the crossings, which can be stopped, and walking
 * the lines.
 */
#include "camlib/pocketing/ParallelPocket2.h"

#include "camlib/dropcutter/stopwatch.h"
#include "camlib/pocketing/ParallelPocket.h"
#include "pocketing/CrossingGraph.h"
#include "tl/core/assert.h"
#include "tl/core/log.h"
#include "tl/core/progress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace cam {

namespace {

::ScanLine AlongX(const ScanLine& line)
{
    ::ScanLine general;
    general.alongX = true;
    general.tolerance = line.tolerance;
    general.start = line.start;
    general.end = line.end;
    return general;
}

// A copy left with two points or fewer encloses nothing and is dropped, so a call may add no
// entry.
void AppendIfArea(std::vector<CPolyline>& list, const CPolyline& polyline, bool clockwise)
{
    CPolyline copy = crossing_graph::OrientedCopy(polyline, clockwise);
    if (copy.Size() > 2) list.push_back(std::move(copy));
}

} // namespace

bool ScanLine::IsOn(const Point& p) const
{
    return AlongX(*this).IsOn(p);
}

bool ScanLine::Crosses(const Point& a, const Point& b) const
{
    return AlongX(*this).Crosses(a, b);
}

double ScanLine::Param(const Point& p) const
{
    return AlongX(*this).Param(p);
}

bool ScanLine::Intersect(const Point& a, const Point& b, double& t, double& s, Point& q) const
{
    return AlongX(*this).Intersect(a, b, t, s, q);
}

void AppendClockwise(std::vector<CPolyline>& list, const CPolyline& polyline)
{
    AppendIfArea(list, polyline, true);
}

void AppendCounterClockwise(std::vector<CPolyline>& list, const CPolyline& polyline)
{
    AppendIfArea(list, polyline, false);
}

// Splits what whole steps leave over evenly between the two sides. A height of 10 and a stepover
// of 3 leave 1, so the first line sits at 0.5 and later ones at 3.5, 6.5 and 9.5.
std::vector<path_point_list> MakeScanLines(const tl::Bounds& box, double stepover)
{
    const Point min = box.GetMin();
    const Point size = box.GetMax() - min;
    const double remainder = size.y - stepover * std::floor(size.y / stepover);
    // If rounding makes the remainder as large as a full stepover, the lines start at the box edge
    // instead.
    const double first = stepover > remainder ? remainder / 2 : 0.0;
    return crossing_graph::LayLines<path_point>(min, Point(0, 1, 0), Point(size.x, 0, 0), size.y, first,
                                                stepover);
}

void NumberPoints(path_point_list& list)
{
    crossing_graph::NumberPoints<path_point>(list);
}

int InsertCrossings(path_point_list& outline, path_point_list& line, const ScanLine& scan)
{
    return crossing_graph::InsertCrossings<path_point>(outline, line, scan);
}

// progress must not be null. Zero is returned for a stepover that is not positive, for outlines
// that yield no lists and for a stopped build, and data.paths is empty in each of these cases.
unsigned ParallelPocket2(ParallelPocket2Data& data, double stepover, double angle,
                         const std::shared_ptr<tl::progress>& progress)
{
    TL_ASSERT(progress);
    const auto started = std::chrono::steady_clock::now();
    data.paths.clear();
    if (!(stepover > 0.0)) return 0;

    std::vector<path_point_list> outlines;
    tl::Bounds box;
    const auto turn = [angle](Point p) {
        p.RotateZDeg(angle);
        return p;
    };
    if (crossing_graph::MakeOutlineLists<path_point>(data.outlines, turn, outlines, box) == 0) return 0;
    crossing_graph::GrowBox(box);
    std::vector<path_point_list> lines = MakeScanLines(box, stepover);

    progress->split(2);
    const std::shared_ptr<tl::progress> building = progress->child(0);
    const std::shared_ptr<tl::progress> walking = progress->child(1);
    const auto makeScan = [](const Point& start, const Point& end) {
        ScanLine scan;
        scan.tolerance = 0.0;
        scan.start = start;
        scan.end = end;
        return scan;
    };
    const auto setChunks = [&building](std::size_t chunks) {
        // Clamped because set_steps takes an int and a larger count would not survive the cast.
        building->set_steps(static_cast<int>(std::min<std::size_t>(chunks, std::numeric_limits<int>::max())));
    };
    // A false from step ends the build; no path has been written by then, and the partly built
    // lists are discarded.
    if (!crossing_graph::BuildCrossings<path_point>(outlines, lines, makeScan, setChunks,
                                                    [&building] { return building->step(); })) {
        progress->mark_complete();
        return 0;
    }

    std::size_t steps = 0;
    for (const CPolyline& polyline : data.outlines) steps += static_cast<std::size_t>(polyline.Size());
    // Counted after the build, when the lines also hold their crossing points.
    for (const path_point_list& line : lines) steps += line.size();
    walking->set_steps(static_cast<int>(std::min<std::size_t>(steps, std::numeric_limits<int>::max())));
    crossing_graph::Walk<path_point>(lines, data.paths, [&walking] { walking->step(); });
    walking->mark_complete();
    progress->mark_complete();

    // The paths were collected in the turned position, so without this they would not lie within
    // the outlines.
    for (CPolyline& path : data.paths)
        for (int i = 0; i < path.Size(); ++i) path[i].RotateZDeg(-angle);

    logInfo("cam::ParallelPocket2 completed in {} seconds", secondsSince(started));
    return static_cast<unsigned>(data.paths.size());
}

} // namespace cam
