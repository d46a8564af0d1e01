/*
 * Works out where lines, segments, triangles and circles meet and how far points and lines lie
 * from each other, in 2D and 3D. Positions along a line are handled as start plus direction times
 * a parameter, so 0 to 1 lies between the two given points. Parallel or collapsed input is mostly
 * caught by small absolute tolerances before a division. The functions keep no state between
 * calls; where one reports no result, its outputs may be untouched or partly written.
 */
#include "tl/geometry/intersections.h"

#include "tl/core/numeric.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kIntersectionZero = 1e-8;
constexpr double kSegmentFloor = 1e-5;
// The slack is the square root of 1e-8, so parameters from -0.0001 to 1.0001 still count as
// inside. Hits on a triangle's edge or a segment's end then survive rounding.
const double kLower = 0.0 - std::sqrt(kIntersectionZero);
const double kUpper = 1.0 + std::sqrt(kIntersectionZero);

bool isZero(const Point& v)
{
    return std::fabs(v.x) < kIntersectionZero && std::fabs(v.y) < kIntersectionZero &&
           std::fabs(v.z) < kIntersectionZero;
}

bool isZero(const Point2d& v)
{
    return std::fabs(v.x) < kIntersectionZero && std::fabs(v.y) < kIntersectionZero;
}

double clamp01(double t)
{
    if (t < 0.0) t = 0.0;
    if (t > 1.0) t = 1.0;
    return t;
}

// Shared by the segment and line forms; `bounded` applies the parameter
// range of the segment.
bool intersectTriangle(const Point& V0, const Point& V1, const Point& V2, const Point& p0, const Point& p1,
                       Point& hit, bool bounded)
{
    const Point u = V1 - V0;
    const Point v = V2 - V0;
    const Point n = (V2 - V1).Cross(V0 - V1);
    const Point dir = p1 - p0;
    const double b = n.Dot(dir);
    // b shrinks with the triangle's area and the length of dir as well as with the angle, so this
    // is not a pure angle test. A path lying in the plane is rejected too.
    if (std::fabs(b) < kIntersectionZero) return false;
    const double r = -n.Dot(p0 - V0) / b;
    if (bounded && (r < kLower || r > kUpper)) return false;
    // hit is written before the inside test, so a false return can still leave the plane point in
    // it.
    hit = p0 + dir * r;

    const double uu = u.Dot(u), uv = u.Dot(v), vv = v.Dot(v);
    const Point w = hit - V0;
    const double wu = w.Dot(u), wv = w.Dot(v);
    const double D = uv * uv - uu * vv;
    // A degenerate triangle would turn s and t into NaN, which passes every
    // range test below.
    if (D == 0.0) return false;
    // s and t express w as u * s + v * t. For V0 (0,0,0), V1 (4,0,0), V2 (0,4,0) and hit (1,2,0),
    // wu is 4, wv is 8 and D is -256, giving s 0.25 and t 0.5; the sum 0.75 is inside.
    const double s = (uv * wv - vv * wu) / D;
    if (s < kLower || s > kUpper) return false;
    const double t = (uv * wu - uu * wv) / D;
    return !(t < kLower || s + t > kUpper);
}

} // namespace

double ClosestPointOnLine(const Point& A, const Point& B, const Point& P, Point* closest, double& t,
                          bool clamp)
{
    const Point d = B - A;
    const double e = d.LengthSquared();
    Point c;
    if (e != 0.0) {
        t = (P - A).Dot(d) / e;
        if (clamp) t = clamp01(t);
        c = A + d * t;
    } else {
        t = 0.0;
        c = A;
    }
    if (closest) *closest = c;
    return P.Distance(c);
}

double PointSegmentDistance(const Point& A, const Point& B, const Point& P)
{
    const Point v = B - A;
    // The floor applies to the squared length, so it takes over below a length of about 0.0032.
    // With A equal to B the dot product is 0 and the distance is measured to A.
    const double t = clamp01((P - A).Dot(v) / std::max(v.LengthSquared(), kSegmentFloor));
    return P.Distance(A + v * t);
}

double PointSegmentDistance2d(const Point2d& a, const Point2d& b, const Point2d& p, Point2d* closest,
                              double* t)
{
    const Point2d v = b - a;
    const double u = clamp01((p - a).Dot(v) / std::max(v.LengthSquared(), kSegmentFloor));
    const Point2d c = a + v * u;
    if (closest) *closest = c;
    if (t) *t = u;
    return p.Distance(c);
}

double PointSegmentDistanceSquared2d(const Point2d& a, const Point2d& b, const Point2d& p)
{
    const Point2d d = b - a;
    const double t = clamp01((p - a).Dot(d) / std::max(d.Dot(d), kSegmentFloor));
    return p.DistanceSquared(a + d * t);
}

bool ClosestPointsLines3d(const Point& a1, const Point& a2, const Point& b1, const Point& b2, double& mua,
                          double& mub, Point& pa)
{
    Point pb;
    return ClosestPointsLines3dBoth(a1, a2, b1, b2, pa, pb, mua, mub);
}

// Accepts the pair only if the closest points of the two infinite lines fall inside both segments.
// Nothing is moved to a segment end, so false does not mean the segments are far apart, and mua,
// mub and pa may already be written.
bool ClosestPointsSegments3d(const Point& a1, const Point& a2, const Point& b1, const Point& b2, double& mua,
                             double& mub, Point& pa)
{
    if (!ClosestPointsLines3d(a1, a2, b1, b2, mua, mub, pa)) return false;
    return mua >= 0.0 && mua <= 1.0 && mub >= 0.0 && mub <= 1.0;
}

bool ClosestPointsLines2d(const Point2d& a1, const Point2d& a2, const Point2d& b1, const Point2d& b2,
                          Point2d& pa, double* mua, double* mub)
{
    const Point2d d43 = b2 - b1;
    if (isZero(d43)) return false;
    const Point2d d21 = a2 - a1;
    if (isZero(d21)) return false;
    const Point2d d13 = a1 - b1;
    const double d1343 = d13.Dot(d43), d4321 = d43.Dot(d21), d1321 = d13.Dot(d21);
    const double d4343 = d43.Dot(d43), d2121 = d21.Dot(d21);
    // denom is the product of both squared lengths and the squared sine of the angle between the
    // lines, so it nears 0 for parallel ones. Passing the test also means d4343 is not 0 below.
    const double denom = d2121 * d4343 - d4321 * d4321;
    if (std::fabs(denom) < kIntersectionZero) return false;
    const double ma = (d1343 * d4321 - d1321 * d4343) / denom;
    const double mb = (d1343 + d4321 * ma) / d4343;
    pa = a1 + d21 * ma;
    if (mua) *mua = ma;
    if (mub) *mub = mb;
    return true;
}

bool ClosestPointsLines3dBoth(const Point& a1, const Point& a2, const Point& b1, const Point& b2, Point& pa,
                              Point& pb, double& mua, double& mub)
{
    const Point d43 = b2 - b1;
    if (isZero(d43)) return false;
    const Point d21 = a2 - a1;
    if (isZero(d21)) return false;
    const Point d13 = a1 - b1;
    const double d1343 = d13.Dot(d43), d4321 = d43.Dot(d21), d1321 = d13.Dot(d21);
    const double d4343 = d43.Dot(d43), d2121 = d21.Dot(d21);
    const double denom = d2121 * d4343 - d4321 * d4321;
    if (std::fabs(denom) < kIntersectionZero) return false;
    // In 3D the lines may pass without touching, so each gets its own point; pa and pb are the
    // ends of the shortest link between them.
    mua = (d1343 * d4321 - d1321 * d4343) / denom;
    mub = (d1343 + d4321 * mua) / d4343;
    pa = a1 + d21 * mua;
    pb = b1 + d43 * mub;
    return true;
}

bool LineLineDistance3d(const Point& a1, const Point& a2, const Point& b1, const Point& b2, double& distance)
{
    Point pa, pb;
    double mua = 0.0, mub = 0.0;
    if (!ClosestPointsLines3dBoth(a1, a2, b1, b2, pa, pb, mua, mub)) return false;
    distance = pa.Distance(pb);
    return true;
}

bool IntersectSegmentTriangle(const Point& V0, const Point& V1, const Point& V2, const Point& p0,
                              const Point& p1, Point& hit)
{
    return intersectTriangle(V0, V1, V2, p0, p1, hit, true);
}

bool IntersectLineTriangle(const Point& V0, const Point& V1, const Point& V2, const Point& p0,
                           const Point& p1, Point& hit)
{
    return intersectTriangle(V0, V1, V2, p0, p1, hit, false);
}

// Solves a quadratic in x and y only. z plays no part in the test, but q1 and q2 take theirs from
// the line.
int IntersectLineCircleXY(const Point& p1, const Point& p2, const Point& centre, double radius, double& t1,
                          double& t2, Point& q1, Point& q2)
{
    const double x1 = p1.x - centre.x, y1 = p1.y - centre.y;
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    const double A = dx * dx + dy * dy;
    const double B = 2.0 * (dx * x1 + dy * y1);
    const double C = x1 * x1 + y1 * y1 - radius * radius;
    const double disc = B * B - 4.0 * A * C;
    if (std::fabs(A) < kIntersectionZero || disc < 0.0) {
        t1 = t2 = 0.0;
        return 0;
    }
    const double root = std::sqrt(disc);
    // A is positive here, so t1 is never below t2. From (-2,0) to (2,0) with radius 1 at the
    // origin, A is 16, B is -16, C is 3 and disc is 64, so t1 is 0.75 and t2 is 0.25.
    t1 = (root - B) / (2.0 * A);
    t2 = (-B - root) / (2.0 * A);
    const Point d = p2 - p1;
    q1 = p1 + d * t1;
    q2 = p1 + d * t2;
    return DOUBLE_EQ(disc, 0.0) ? 1 : 2;
}

bool PointLineDistance3d(const Point& a, const Point& b, const Point& p, double& distance, Point* closest,
                         double& t, bool segmentOnly)
{
    const Point d = b - a;
    const double len2 = d.LengthSquared();
    // Two equal points define no line; measure to the point instead of
    // dividing by zero.
    const double u = len2 == 0.0 ? 0.0 : (p - a).Dot(d) / len2;
    if (segmentOnly && (u < 0.0 || u > 1.0)) return false;
    const Point c = a + d * u;
    t = u;
    if (closest) *closest = c;
    distance = p.Distance(c);
    return true;
}

double PointSegmentDistance3d(const Point& a, const Point& b, const Point& p, Point* closest, double* t)
{
    double distance = 0.0, u = 0.0;
    Point c;
    // With segmentOnly false this call cannot fail, so its result needs no check. Past either end
    // the distance must be measured again from the end point.
    PointLineDistance3d(a, b, p, distance, &c, u, false);
    if (u < 0.0) {
        c = a;
        distance = p.Distance(a);
        u = 0.0;
    } else if (u > 1.0) {
        c = b;
        distance = p.Distance(b);
        u = 1.0;
    }
    if (closest) *closest = c;
    if (t) *t = u;
    return distance;
}

bool PointLineDistance2d(const Point2d& a, const Point2d& b, const Point2d& p, double& distance,
                         Point2d* closest, double* t)
{
    const Point2d d = b - a;
    const double len2 = d.LengthSquared();
    const double u = len2 == 0.0 ? 0.0 : (p - a).Dot(d) / len2;
    const Point2d c = a + d * u;
    if (closest) *closest = c;
    if (t) *t = u;
    distance = p.Distance(c);
    return true;
}

bool Point::ClosestPointToZAxis(const Point& p1, Point& point, double& t) const
{
    const Point d = p1 - *this;
    if (DOUBLE_EQ(d.x, 0.0) && DOUBLE_EQ(d.y, 0.0) && DOUBLE_EQ(d.z, 0.0)) return false;
    const double dxy = d.x * d.x + d.y * d.y;
    if (DOUBLE_EQ(dxy, 0.0)) return false;
    // Minimises x * x + y * y along the line, without clamping t. From (1,-1,0) to (1,3,4), d is
    // (0,4,4), t is 4 / 16 = 0.25 and point is (1,0,1).
    t = -(x * d.x + y * d.y) / dxy;
    point = *this + d * t;
    return true;
}

bool Pointf::ClosestPointToZAxis(const Pointf& p1, Point& point, double& t) const
{
    const Pointf d = p1 - *this;
    if (DOUBLE_EQ(d.x, 0.0) && DOUBLE_EQ(d.y, 0.0) && DOUBLE_EQ(d.z, 0.0)) return false;
    const float dxy = d.x * d.x + d.y * d.y;
    if (DOUBLE_EQ(dxy, 0.0)) return false;
    const float tf = -(x * d.x + y * d.y) / dxy;
    t = tf;
    point = Point(*this + d * tf);
    return true;
}
