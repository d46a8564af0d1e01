#pragma once
/// Ordered point sequences: `CPolyline` (double `Point`, the working form of
/// toolpaths, boundaries and outlines) and `CPolylinef` (float `Pointf`, the
/// storage and display form).
///
/// Both are plain values holding one contiguous point array and nothing else:
/// no cached length, box or closed flag. Coordinates carry the caller's length
/// unit; angles are degrees where the name says so. Index accessors do not
/// check their index. A polyline is closed when its last point repeats its
/// first: `Close` compares exactly, `IsClosed` and the simplification accept
/// points within 1e-5. Orientation +1 means counter-clockwise seen from +z.
///
/// Thread rules: a polyline belongs to one thread at a time; concurrent reads
/// of an unmodified polyline are safe. `CPolyline::Simplify` shares only its
/// progress node, which other threads may poll and kill.

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tl {
class progress;
}

class CPolyline2d;
class CPolylinef;

class CPolyline
{
public:
    CPolyline() = default;
    /// Each point widened exactly.
    explicit CPolyline(const CPolylinef& other);
    /// Each point becomes (x, y, 0).
    explicit CPolyline(const CPolyline2d& other);

    int Size() const { return static_cast<int>(m_points.size()); }
    /// Point i; i must lie in 0 to Size() - 1 (not checked).
    Point& operator[](int i) { return m_points[static_cast<std::size_t>(i)]; }
    const Point& operator[](int i) const { return m_points[static_cast<std::size_t>(i)]; }
    Point GetPoint(int i) const { return m_points[static_cast<std::size_t>(i)]; }
    /// First and last point; the polyline must not be empty (not checked).
    Point Front() const { return m_points.front(); }
    Point& Front() { return m_points.front(); }
    Point Back() const { return m_points.back(); }
    Point& Back() { return m_points.back(); }

    void Clear() { m_points.clear(); }
    void Reserve(int count);
    void push_back(const Point& p) { m_points.push_back(p); }
    /// Appends (p.x, p.y, 0).
    void push_back(const Point2d& p) { m_points.push_back(Point::FromXY(p)); }
    void AddPoint(const Point& p) { m_points.push_back(p); }
    void AddPoint(double x, double y, double z) { m_points.emplace_back(x, y, z); }
    /// Appends and returns this polyline, so calls can be chained.
    CPolyline& Add(const Point& p);
    CPolyline& Add(double x, double y, double z);
    CPolyline& operator+=(const Point& p);
    /// Inserts before point `index`; an index below 0 counts as 0 and one at
    /// or past the end appends.
    void Insert(int index, const Point& p);
    /// Insert(index + 1, p).
    void InsertAfter(int index, const Point& p);
    /// Appends all points of `other` in order.
    void Append(const CPolyline& other);
    /// Removes the last point; false when there was none.
    bool PopBack();
    /// Keeps points 0 to n - 1. Throws tl::Exception "CPolyline::Trim(),
    /// index >= size" when n >= Size(), leaving the polyline unchanged.
    void Trim(int n);
    void Reverse();
    /// Rotates the sequence so that point n comes first; n in 0 to Size()
    /// (not checked). A repeated closing point is moved like any other.
    void SetStartIndex(int n);
    /// With at least two points, appends a copy of the first point unless the
    /// last one equals it exactly.
    void Close();
    /// At least 3 points and the last within 1e-5 of the first.
    bool IsClosed() const;

    void Translate(const Point& offset);
    void Translate(double x, double y);
    void Translate(double x, double y, double z);
    /// Multiplies every coordinate by f; returns this polyline.
    CPolyline& Scale(double f);
    /// Turns every point counter-clockwise (seen from +z) by `angleDeg`
    /// degrees about the vertical axis through (cx, cy); z is kept.
    void RotateZ(double angleDeg, double cx, double cy);
    void SetZ(double z);
    /// Lifts every point below z to z.
    void RaiseZ(double z);

    /// Sum of the 3-D segment lengths; 0 for fewer than two points.
    double Length() const;
    /// Sum of the segment lengths in XY.
    double LengthXY() const;
    /// The box of all points; the empty box for an empty polyline.
    tl::Bounds GetBounds() const;
    /// Sign of the XY shoelace sum, closing edge included: 1 counter-
    /// clockwise, -1 clockwise, 0 for a zero sum or fewer than 3 points.
    int GetOrientation() const;
    /// Reverses unless already counter-clockwise; true when it now is.
    bool MakeCCW();
    /// Reverses unless already clockwise; true when it now is.
    bool MakeCW();
    /// Winding number of the outline (closing edge included) about p in XY;
    /// 0 for fewer than 3 points.
    int WindingNumber(const Point& p) const;
    /// Estimate of the bytes held: 24 + 24 * Size().
    std::uint32_t MemorySize() const;

    /// Removes exact duplicate neighbours, then every point within
    /// `tolerance` of the path that remains (Douglas-Peucker), keeping the
    /// first and last point. Returns the number of points removed, not
    /// counting the duplicates. Runs on a private progress node.
    int Simplify(double tolerance);
    /// The same, reporting to `node` (must not be null) and stopping when its
    /// tree is killed; a cancelled run returns 0 (or the count of the coarse
    /// pre-pass of very long polylines when the kill came right after it)
    /// and leaves the polyline partly thinned but valid. Marks `node`
    /// complete at the end. Call on the worker thread; others may poll and
    /// kill `node`.
    int Simplify(double tolerance, const std::shared_ptr<tl::progress>& node);
    /// Simplifies consecutive chunks of `chunkLength` points (all points when
    /// it is 0 or less) independently, each on its own child of `node`; every
    /// chunk keeps its ends. Returns by how many points the polyline shrank; 0
    /// and the polyline unchanged when `node` is killed.
    int SimplifyInChunks(double tolerance, const std::shared_ptr<tl::progress>& node, int chunkLength);

    /// Smallest XY distance from p to the polyline; -1 when empty.
    double DistanceXY(const Point& p) const;
    /// Smallest 3-D distance from p to the polyline; -1 when empty.
    double Distance(const Point& p) const;
    /// Index of the point nearest to p in 3-D (in XY); ties go to the lower
    /// index. The polyline must not be empty (assertion).
    int NearestIndex(const Point& p) const;
    int NearestIndexXY(const Point& p) const;
    /// Largest XY distance from a point of this polyline to `other` (one-
    /// sided); -1 when either is empty.
    double MaxDistanceTo(const CPolyline& other) const;
    /// As MaxDistanceTo, but returns `cap` as soon as one distance exceeds it
    /// (when cap > 0).
    double MaxDistanceToCapped(const CPolyline& other, double cap) const;
    /// As MaxDistanceToCapped with 3-D distances.
    double MaxDistanceToCapped3D(const CPolyline& other, double cap) const;

    /// Keeps the leading part whose XY length is `length` (>= 0); the cut
    /// point is interpolated in 3-D.
    void TrimToLength(double length);
    /// The point at fraction f (clamped to [0, 1]) of the XY length. f = 0 and
    /// f = 1 give the end points with their z; interior points have z = 0.
    /// The polyline must not be empty.
    Point PointAtFraction(double f) const;
    /// Inserts the point at fraction f of the XY length (a copy of an end
    /// point for f <= 0 or f >= 1) and returns its index; -1 when the polyline
    /// is empty or has no XY length.
    int InsertPointAtFraction(double f);
    /// The fraction of the XY length at which the polyline comes closest to p
    /// in XY, with that point (z = 0) and its XY distance. -1 with the outputs
    /// untouched when empty; 1 for a single point (which is then `closest`);
    /// 0 when two or more points have no XY length.
    double ClosestPointFraction(const Point& p, Point& closest, double& distance) const;
    /// Inserts evenly spaced points so that no segment is longer than `step`
    /// (3-D). With `closed` the segment back to the first point is densified
    /// too and the first point is not repeated; without it the result ends at
    /// the last original point. A step of 0 or less changes nothing.
    void Densify(double step, bool closed);
    /// Moves interior corner points towards their neighbours' chord in XY:
    /// per iteration only the points whose relative displacement is a strict
    /// local maximum move, moves below `minMove` are skipped, and no point ends
    /// `maxDrift` or more (XY) from where it started. Stops after `iterations`
    /// or once an iteration moves less than minMove / 10000. Always true.
    bool Smooth(double minMove, double maxDrift, double blend, int iterations);

private:
    int SimplifyRun(double tolerance, const std::shared_ptr<tl::progress>& node);

    std::vector<Point> m_points;
};

class CPolylinef
{
public:
    CPolylinef() = default;
    /// The given points in argument order.
    CPolylinef(const Pointf& a, const Pointf& b);
    CPolylinef(const Pointf& a, const Pointf& b, const Pointf& c);
    CPolylinef(const Pointf& a, const Pointf& b, const Pointf& c, const Pointf& d);
    CPolylinef(const Pointf& a, const Pointf& b, const Pointf& c, const Pointf& d, const Pointf& e);
    /// Each point rounded to float.
    explicit CPolylinef(const CPolyline& other);
    /// Each point becomes (x, y, 0) rounded to float.
    explicit CPolylinef(const CPolyline2d& other);

    int Size() const { return static_cast<int>(m_points.size()); }
    Pointf& operator[](int i) { return m_points[static_cast<std::size_t>(i)]; }
    const Pointf& operator[](int i) const { return m_points[static_cast<std::size_t>(i)]; }
    Pointf GetPoint(int i) const { return m_points[static_cast<std::size_t>(i)]; }
    Pointf Front() const { return m_points.front(); }
    Pointf& Front() { return m_points.front(); }
    Pointf Back() const { return m_points.back(); }
    Pointf& Back() { return m_points.back(); }

    void Clear() { m_points.clear(); }
    void Reserve(int count);
    void push_back(const Pointf& p) { m_points.push_back(p); }
    void AddPoint(float x, float y, float z) { m_points.emplace_back(x, y, z); }
    CPolylinef& operator+=(const Pointf& p);
    /// Appends the points of `other` in order.
    CPolylinef& operator+=(const CPolylinef& other);
    /// Appends the points of `other` in order.
    void Append(const CPolylinef& other);
    /// Remove the last or the first point when there is one.
    void PopBack();
    void PopFront();
    /// Keeps points 0 to n - 1. Throws tl::Exception "CPolylinef::Trim(),
    /// index >= size" when n >= Size(), leaving the polyline unchanged.
    void Trim(int n);
    void Reverse();
    /// As CPolyline::Close, comparing floats exactly.
    void Close();

    /// The offset is rounded to float and added in float.
    void Translate(const Pointf& offset);
    void Translate(double x, double y);
    void Translate(double x, double y, double z);
    /// f is rounded to float; returns this polyline.
    CPolylinef& Scale(double f);
    /// Each factor rounded to float and applied to its own coordinate.
    void Scale(double sx, double sy, double sz);
    /// Turns every point about the z axis through the origin by `angleDeg`
    /// degrees, clockwise seen from +z (the opposite sense of
    /// CPolyline::RotateZ).
    void RotateZ(double angleDeg);
    void SetZ(double z);
    void RaiseZ(float z);

    /// The box of all points, widened to double.
    tl::Bounds GetBounds() const;
    /// Sign of the turn at the lowest point (smallest y, then largest x),
    /// skipping a repeated closing point: 1 counter-clockwise, -1 clockwise,
    /// 0 when straight or for fewer than 3 points. Float arithmetic.
    int GetOrientation() const;
    bool MakeCCW();
    bool MakeCW();
    /// As CPolyline::WindingNumber, in float.
    int WindingNumber(const Pointf& p) const;
    /// Estimate of the bytes held: 24 + 12 * Size().
    std::uint32_t MemorySize() const;

    /// Douglas-Peucker: removes every point within `tolerance` of the path
    /// that remains, keeping the first and last point; returns how many were
    /// removed. No duplicate pass, no progress, no cancellation.
    int Simplify(double tolerance);

    /// Smallest XY distance from p; -1 when empty.
    double DistanceXY(const Pointf& p) const;
    /// Smallest 3-D distance from p, in float arithmetic; -1 when empty.
    double Distance(const Pointf& p) const;
    /// One-sided distances as for CPolyline.
    double MaxDistanceTo(const CPolylinef& other) const;
    double MaxDistanceToCapped(const CPolylinef& other, double cap) const;
    double MaxDistanceToCapped3D(const CPolylinef& other, double cap) const;

    /// As CPolyline::Densify, in float.
    void Densify(double step, bool closed);

private:
    std::vector<Pointf> m_points;
};

/// Removes polylines that repeat an earlier one within `tolerance` (every
/// point within the tolerance of it, and box corners within the tolerance),
/// comparing in XY. The list ends sorted by the smallest x of each box; when
/// anything was removed, empty polylines are dropped as well. Of three equal
/// polylines the first and the third remain.
void RemoveDuplicatePolylines(std::vector<CPolyline>& polylines, double tolerance);
void RemoveDuplicatePolylines(std::vector<CPolylinef>& polylines, double tolerance);
/// The same comparing in 3-D.
void RemoveDuplicatePolylines3D(std::vector<CPolylinef>& polylines, double tolerance);
