#pragma once
/// Free geometric routines on points: point-to-segment distances, closest
/// approach of two lines, segment and line against a triangle, line against a
/// circle in XY.
///
/// Conventions: a direction, denominator or determinant whose magnitude is
/// below 1e-8 counts as zero; the triangle tests accept barycentric
/// coordinates and segment parameters up to 1e-4 outside [0, 1]. Results come
/// back through out-parameters; the bool or count result says whether they
/// are valid, and outputs of a failed call are left unwritten unless the
/// routine says otherwise. Units are the caller's. Pure functions: any thread.

#include "tl/geometry/Point.h"

// ---------------------------------------------------------------------------
// Point-to-segment distances used by the polylines and the drop-cutter core.
// ---------------------------------------------------------------------------

/// Distance from P to the line through A and B (to the segment when `clamp`
/// is set). With d = B - A and e = |d|^2: t = ((P - A).d) / e (clamped to
/// [0, 1] when asked), closest = A + d t; when e is exactly 0, t = 0 and the
/// closest point is A. Always writes t; writes `closest` when given.
double ClosestPointOnLine(const Point& A, const Point& B, const Point& P, Point* closest, double& t,
                          bool clamp);

/// 3-D distance from P to the segment AB, with t = ((P - A).v) / max(|v|^2,
/// 1e-5) clamped to [0, 1] (v = B - A). The floor makes a zero-length segment
/// measure to A. Never fails.
double PointSegmentDistance(const Point& A, const Point& B, const Point& P);

/// 2-D distance from p to the segment ab, computed as `PointSegmentDistance`;
/// the foot point and the clamped parameter are written when asked for.
double PointSegmentDistance2d(const Point2d& a, const Point2d& b, const Point2d& p,
                              Point2d* closest = nullptr, double* t = nullptr);

/// Squared 2-D distance from p to the segment ab, with t = ((p - a).d) /
/// max(d.d, 1e-5) clamped to [0, 1] (d = b - a). Never fails.
double PointSegmentDistanceSquared2d(const Point2d& a, const Point2d& b, const Point2d& p);

// ---------------------------------------------------------------------------
// Closest approach of two lines: line A through a1, a2 and line B through
// b1, b2. mua and mub are the parameters along each line (pa = a1 + mua (a2 -
// a1), pb = b1 + mub (b2 - b1)). False for a zero direction or parallel
// lines (|denominator| < 1e-8).
// ---------------------------------------------------------------------------

/// Writes mua, mub and the point pa on line A nearest to line B.
bool ClosestPointsLines3d(const Point& a1, const Point& a2, const Point& b1, const Point& b2, double& mua,
                          double& mub, Point& pa);

/// `ClosestPointsLines3d`, then false unless both parameters lie in [0, 1]
/// (the outputs are written even then).
bool ClosestPointsSegments3d(const Point& a1, const Point& a2, const Point& b1, const Point& b2, double& mua,
                             double& mub, Point& pa);

/// The same in 2-D; mua and mub are written only when given.
bool ClosestPointsLines2d(const Point2d& a1, const Point2d& a2, const Point2d& b1, const Point2d& b2,
                          Point2d& pa, double* mua = nullptr, double* mub = nullptr);

/// The 3-D closest approach writing the points on both lines.
bool ClosestPointsLines3dBoth(const Point& a1, const Point& a2, const Point& b1, const Point& b2, Point& pa,
                              Point& pb, double& mua, double& mub);

/// The shortest 3-D distance between the two lines; false as above.
bool LineLineDistance3d(const Point& a1, const Point& a2, const Point& b1, const Point& b2, double& distance);

// ---------------------------------------------------------------------------
// Triangles.
// ---------------------------------------------------------------------------

/// Intersects the segment p0 -> p1 with the triangle V0, V1, V2. False when
/// the segment is parallel to the plane, reaches the plane only beyond its
/// ends (by more than 1e-4 of its length), or meets the plane outside the
/// triangle. `hit` is written once the plane hit lies within the segment's
/// range, even when it then falls outside the triangle. A hit on an edge
/// counts as inside. A degenerate triangle never reports a hit.
bool IntersectSegmentTriangle(const Point& V0, const Point& V1, const Point& V2, const Point& p0,
                              const Point& p1, Point& hit);

/// As `IntersectSegmentTriangle` for the unbounded line through p0 and p1;
/// `hit` is written whenever the line is not parallel to the plane.
bool IntersectLineTriangle(const Point& V0, const Point& V1, const Point& V2, const Point& p0,
                           const Point& p1, Point& hit);

// ---------------------------------------------------------------------------
// Circles in XY.
// ---------------------------------------------------------------------------

/// Intersects the line through p1 and p2 with the circle of `radius` about
/// `centre`, in XY (z of `centre` ignored). Returns 0 when they miss or the
/// direction is zero (t1 = t2 = 0, q1 and q2 unwritten), 1 when the line is
/// tangent (within 1e-8 on the discriminant), 2 for two crossings. The points
/// are q = p1 + t (p2 - p1), z interpolated as well.
int IntersectLineCircleXY(const Point& p1, const Point& p2, const Point& centre, double radius, double& t1,
                          double& t2, Point& q1, Point& q2);

// ---------------------------------------------------------------------------
// Point against line or segment.
// ---------------------------------------------------------------------------

/// Distance from p to the line through a and b: t = ((p - a).(b - a)) / |b -
/// a|^2 and closest = a + t (b - a). With `segmentOnly`, false (outputs
/// unwritten) when t lies outside [0, 1]. When a equals b the measure is to a
/// (t = 0).
bool PointLineDistance3d(const Point& a, const Point& b, const Point& p, double& distance, Point* closest,
                         double& t, bool segmentOnly = false);

/// 3-D distance from p to the segment ab; t outside [0, 1] is clamped and the
/// closest point is the nearer end. A zero-length segment measures to a.
double PointSegmentDistance3d(const Point& a, const Point& b, const Point& p, Point* closest = nullptr,
                              double* t = nullptr);

/// As `PointLineDistance3d` (without the segment test) in 2-D.
bool PointLineDistance2d(const Point2d& a, const Point2d& b, const Point2d& p, double& distance,
                         Point2d* closest = nullptr, double* t = nullptr);
