#pragma once
/// A uniform grid over the segments of one polyline, in XY, that answers
/// "how far is this point from the polyline, when it is within the reach" by
/// looking at the segments near the point only. Comparing two polylines of
/// n points then costs about n lookups instead of n x n distances.
///
/// Distances are those of `CPolyline::DistanceXY` and `CPolyline::Distance`
/// (the same functions, the same values) in the polyline's units.
///
/// Thread rules: built on one thread; a built grid may be queried from
/// several threads at once. It refers to the polyline, which must outlive it
/// unchanged.

#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"

#include <cstdint>
#include <utility>
#include <vector>

class SegmentGrid
{
public:
    /// Indexes the segments of `polyline` (a one-point polyline is that
    /// point) for queries out to `reach` (> 0).
    SegmentGrid(const CPolyline& polyline, double reach);

    /// The distance from `p` to the polyline (`in3d`: 3-D, else XY) when it
    /// is at most the reach; otherwise some value above the reach. Negative
    /// for an empty polyline.
    double Distance(const Point& p, bool in3d) const;

    /// `points.MaxDistanceToCapped(indexed polyline, reach)` (or its 3-D
    /// form): the largest distance of the points from the polyline, or the
    /// reach as soon as one point lies beyond it; -1 when either is empty.
    double MaxDistanceCapped(const CPolyline& points, bool in3d) const;

private:
    int64_t Column(double x) const;
    int64_t Row(double y) const;
    double Measure(const Point& p, int segment, bool in3d) const;

    const CPolyline& m_polyline;
    double m_reach = 0.0;
    double m_cell = 0.0;
    double m_originX = 0.0;
    double m_originY = 0.0;
    /// Without finite coordinates every query looks at every segment.
    bool m_indexed = false;
    /// The segments of each cell, cell after cell; segment i runs from
    /// point i to i + 1, and -1 stands for the first point on its own.
    std::vector<int> m_segments;
    /// The cells that hold segments (row * columns + column), ascending,
    /// and where each one's segments start in m_segments (one more at the
    /// end).
    std::vector<int64_t> m_keys;
    std::vector<int> m_starts;
};

/// `points.MaxDistanceToCapped(polyline, cap)` (its 3-D form with `in3d`),
/// measured through a grid of `polyline` when both are long enough for it to
/// pay. `cap` must be above 0.
double MaxDistanceCappedIndexed(const CPolyline& points, const CPolyline& polyline, double cap, bool in3d);
