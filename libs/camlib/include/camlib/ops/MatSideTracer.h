#pragma once
/// `MatSideTracer`: chains an unordered list of cutter-location points, as a
/// sliced cutter-location net gives them, into open contours. Each next point
/// of a contour is a near neighbour of the previous one, and the material
/// stays on the same side of the direction of travel: every input point
/// carries a side code (its `kind` field: 1 +X, 2 -X, 3 +Y, 4 -Y, any other
/// value -X) naming the axis direction in which the net rises there, and
/// where several neighbours are near the tracer prefers the one that keeps
/// that direction on the side it has been on.
///
/// The tracer consumes its input list completely: every point ends in exactly
/// one contour or is dropped as passed over. It does not close, orient or
/// filter contours; a traced loop comes back open (its first point is not
/// repeated at its end).
///
/// Units and frame: those of the points; the neighbour test is in XY, the
/// nearest-point choice in 3-D.
///
/// Thread rules: a tracer is used by one thread for one `Trace`; separate
/// tracers with separate lists may run at the same time.

#include "camlib/dropcutter/cl_point.h"
#include "tl/geometry/Point.h"

#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

class MatSideTracer
{
public:
    using PointList = std::list<tl::cl_point>;
    using ContourList = std::vector<PointList>;

    /// No candidates, radius 0, no lists.
    MatSideTracer();
    MatSideTracer(const MatSideTracer&) = delete;
    MatSideTracer& operator=(const MatSideTracer&) = delete;

    /// Empties `points` into contours appended to `contours` (not cleared
    /// first); neighbours of a contour are at most `maxDistance` apart in XY.
    /// True when every contour found a neighbour for its first point; a
    /// start point without one becomes a one-point contour, kept in
    /// `contours`, and makes the result false. Both lists are remembered
    /// (not owned) for `GetContours`.
    bool Trace(PointList& points, ContourList& contours, double maxDistance);

    /// Copies the contour vector of the last `Trace` into `out`; valid only
    /// while that vector still exists. False before the first trace.
    bool GetContours(ContourList& out) const;

    /// The axis direction of a side code: 1 (1, 0, 0), 3 (0, 1, 0),
    /// 4 (0, -1, 0), any other code (-1, 0, 0).
    static Point SideVector(int side);
    /// True when the side vector of `side` lies to the left of `direction`
    /// (seen from +z) or along it; `direction` is normalised first.
    static bool MaterialOnLeft(int side, Point direction);

private:
    /// A point of the list with its position in the list as it was given.
    struct Entry
    {
        PointList::iterator it;
        std::uint64_t seq = 0;
    };

    bool TraceContour(PointList& contour);
    bool Step(tl::cl_point& current, Point& direction, bool& side, PointList& contour);
    bool CollectInRange(const tl::cl_point& centre);
    void Remove(PointList::iterator it);
    void BuildIndex();
    std::int32_t CellOf(float v) const;

    /// The candidates of the current step, in the order of the point list.
    std::vector<Entry> inRange_;
    ContourList* m_contours = nullptr;
    PointList* m_points = nullptr;
    double m_radiusSquared = 0.0;

    // A grid of XY cells at least the maximum distance wide, so that the
    // candidates of a point lie in its own and the eight neighbouring cells.
    double m_cellSize = 0.0;
    std::unordered_map<std::uint64_t, std::vector<Entry>> m_cells;
};
