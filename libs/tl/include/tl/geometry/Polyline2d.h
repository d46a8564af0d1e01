#pragma once
/// `CPolyline2d`, the plan-view polyline: an ordered sequence of `Point2d`,
/// and the small plan-view point functions its queries use.
///
/// A plain value holding one point array. Coordinates carry the caller's
/// length unit; angles are degrees where the name says so. Index accessors do
/// not check their index. A polyline is closed when its last point repeats
/// its first; area, orientation and winding number always include the edge
/// from the last point back to the first, so an outline may also be given
/// without the repeated point. Orientation +1 means counter-clockwise.
///
/// Thread rules: one thread at a time; concurrent reads are safe.

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Bounds2d.h"
#include "tl/geometry/Point.h"

#include <utility>
#include <vector>

class CPolyline;

/// Squared distance from p to the segment ab, writing the closest point. The
/// parameter is ((p - a).(b - a)) / max(|b - a|^2, 1e-5) clamped to [0, 1],
/// so a zero-length segment measures to a.
double ClosestPointOnSegment2d(const Point2d& a, const Point2d& b, const Point2d& p, Point2d& closest);
/// Distance from p to the line through a and b, or to the segment when
/// `clamp` is set. Writes the parameter t (0 for a zero-length segment, whose
/// closest point is a) and, when given, the closest point.
double PointLineDistance2d(const Point2d& a, const Point2d& b, const Point2d& p, Point2d* closest, double& t,
                           bool clamp);
/// True when p projects onto the segment ab (parameter in [0, 1]) at a
/// distance below `tolerance`; false for a segment shorter than 1e-5.
bool PointNearSegment2d(const Point2d& a, const Point2d& b, const Point2d& p, double tolerance);
/// Positive when p lies to the left of the directed line a -> b, negative to
/// the right, 0 on it (twice the signed triangle area).
double IsLeft2d(const Point2d& a, const Point2d& b, const Point2d& p);

class CPolyline2d
{
public:
    CPolyline2d() = default;
    /// (x, y) of every point; z is dropped.
    explicit CPolyline2d(const CPolyline& other);

    void Clear() { m_points.clear(); }
    void Reserve(int count);
    std::vector<Point2d>& GetPoints() { return m_points; }
    const std::vector<Point2d>& GetPoints() const { return m_points; }
    int Size() const { return static_cast<int>(m_points.size()); }

    void AddPoint(const Point2d& p) { m_points.push_back(p); }
    void AddPoint(double x, double y) { m_points.emplace_back(x, y); }
    /// Appends (first, second) as (x, y).
    void AddPoint(const std::pair<double, double>& xy) { m_points.emplace_back(xy.first, xy.second); }
    /// Append and return this polyline, so calls can be chained.
    CPolyline2d& Add(double x, double y);
    CPolyline2d& Add(const Point2d& p);
    /// Appends n points at the origin.
    CPolyline2d& AddZeroPoints(int n);
    /// Appends the points of `other` in order.
    CPolyline2d& Append(const CPolyline2d& other);
    /// Appends the points of `other` and returns the index of the first one
    /// appended (the old Size()).
    int AppendAt(const CPolyline2d& other);

    /// First and last point; the polyline must not be empty (not checked).
    Point2d Front() const { return m_points.front(); }
    Point2d Back() const { return m_points.back(); }
    Point2d& operator[](int i) { return m_points[static_cast<std::size_t>(i)]; }
    const Point2d& operator[](int i) const { return m_points[static_cast<std::size_t>(i)]; }
    Point2d GetPoint(int i) const { return m_points[static_cast<std::size_t>(i)]; }

    void Reverse();
    /// With at least two points, appends a copy of the first point unless the
    /// last one equals it exactly (no tolerance).
    void Close();
    /// Rotates the sequence so that point n comes first; n in 0 to Size()
    /// (not checked). A repeated closing point is moved like any other.
    void SetStartIndex(int n);
    /// Keeps points 0 to n - 1. Throws tl::Exception "CPolyline2d::Trim(),
    /// index >= size" when n >= Size(), leaving the polyline unchanged.
    void Trim(int n);
    void Translate(const Point2d& d);
    void Translate(double dx, double dy);
    /// Turns every point counter-clockwise by `angleDeg` degrees about (cx, cy).
    void Rotate(double angleDeg, double cx, double cy);

    /// Sum of the segment lengths; 0 for fewer than two points.
    double Length() const;
    /// Enclosed area of the outline (closing edge included); never negative.
    double Area() const;
    /// The 3-D box of the points taken at z = 0; empty for no points.
    tl::Bounds GetBounds() const;
    /// The plan-view box of the points; empty for no points.
    Bounds2d GetBounds2d() const;

    /// 1 counter-clockwise, -1 clockwise, 0 for a zero signed area or fewer
    /// than 3 points.
    int GetOrientation() const;
    /// Reverses unless already counter-clockwise; true when it now is.
    bool MakeCCW();
    /// Reverses unless already clockwise; true when it now is.
    bool MakeCW();
    /// Index of the point with the smallest y, of those the largest x, of
    /// identical points the first; -1 for an empty polyline.
    int LowestPointIndex() const;
    /// Winding number about p (closing edge included); 0 for fewer than 3
    /// points. Not 0 means inside a simple outline.
    int WindingNumber(const Point2d& p) const;

    /// Index of the vertex nearest to p; ties go to the lower index. The
    /// polyline must not be empty (assertion).
    int NearestIndex(const Point2d& p) const;
    int NearestIndex(double x, double y) const;
    /// Index of the end point of the segment nearest to p (Size() for the
    /// closing segment when `closed`), or 0 when no segment is strictly nearer
    /// than point 0 or the polyline is empty.
    int NearestSegmentIndex(const Point2d& p, bool closed) const;
    /// The point of the polyline nearest to p; the origin when empty.
    Point2d NearestPoint(const Point2d& p) const;
    /// Distance from p to the polyline; -1 when empty.
    double Distance(const Point2d& p) const;
    /// Largest distance from a vertex of this polyline to `other` (one-sided);
    /// -1 when either is empty.
    double MaxDistanceTo(const CPolyline2d& other) const;
    /// True when a vertex lies within `tolerance` of p, or a segment closer
    /// than it.
    bool IsNear(const Point2d& p, double tolerance) const;
    /// The point at fraction f (clamped to [0, 1]) of the length; the origin
    /// for an empty polyline.
    Point2d PointAtFraction(double f) const;
    /// The fraction of the length at which the polyline comes closest to p,
    /// writing that point and its distance. -1 with the outputs untouched when
    /// empty; 0 when the polyline has no length (one point, or all equal).
    double ClosestPoint(const Point2d& p, Point2d& closest, double& distance) const;

    /// Puts a vertex at fraction f of the length and returns its index: an
    /// existing vertex within `tolerance` is reused, otherwise a new one is
    /// inserted. -1 for fewer than 2 points or f outside [0, 1].
    int InsertAtFraction(double f, double tolerance);
    /// Douglas-Peucker with `tolerance`, keeping the first and last point; a
    /// two-point polyline shorter than the tolerance loses its last point.
    /// Returns the number of points removed.
    int Simplify(double tolerance);
    /// Inserts evenly spaced points so that no segment is longer than
    /// `maxLength`. With `closed` the segment back to point 0 is densified
    /// too and point 0 is not repeated; without it the result ends at the
    /// last original point. A maxLength of 0 or less changes nothing.
    void Densify(double maxLength, bool closed);
    /// Moves interior corner points towards their neighbours' chord: per
    /// iteration only points whose relative displacement is a strict local
    /// maximum move, moves below `minMove` are skipped, and no point ends
    /// `maxDeviation` or more from where it started. Stops after `iterations`
    /// or once an iteration moves less than minMove / 10000. Always true.
    bool Smooth(double minMove, double maxDeviation, double blend, int iterations);

private:
    std::vector<Point2d> m_points;
};
