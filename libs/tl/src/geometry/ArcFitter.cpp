/*
 * Finds the next stretch of a polyline that can be replaced by a circular arc. FitArc tries each
 * start point in turn, fits a circle to the shortest allowed run, extends it while points still
 * agree, and then tests length, straightness, radius, turning direction and sweep. FitCircleToRun
 * gets a first circle from three points, improves its centre with RefineCentre and checks each
 * point against the tolerance. A failed test moves the start on by one point, so the result is the
 * first acceptable arc and not the best one.
 */
#include "tl/geometry/ArcFitter.h"

#include "tl/core/numeric.h"
#include "tl/geometry/intersections.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double DistXY(const Point& a, const Point& b)
{
    return a.DistanceXY(b);
}

// Unsuitable orders would divide by a (near) zero slope difference; the one
// exception is a vertical first chord followed by a horizontal one, whose
// centre is read off directly.
bool IsSuitableOrder(const Point& p1, const Point& p2, const Point& p3)
{
    const double dyA = p2.y - p1.y, dxA = p2.x - p1.x;
    const double dyB = p3.y - p2.y, dxB = p3.x - p2.x;
    if (std::fabs(dxA) <= 1e-9 && std::fabs(dyB) <= 1e-9) return true;
    return std::fabs(dyA) > 1e-7 && std::fabs(dyB) > 1e-7 && std::fabs(dxA) > 1e-9 && std::fabs(dxB) > 1e-9;
}

bool CircleFromOrder(const Point& p1, const Point& p2, const Point& p3, Point& centre, double& radius)
{
    const double dyA = p2.y - p1.y, dxA = p2.x - p1.x;
    const double dyB = p3.y - p2.y, dxB = p3.x - p2.x;
    Point c;
    // A vertical chord followed by a horizontal one makes a right angle at p2, so p1 and p3 span a
    // diameter and the centre is its midpoint.
    if (DOUBLE_EQ(dxA, 0.0) && DOUBLE_EQ(dyB, 0.0)) {
        c = {(p2.x + p3.x) / 2.0, (p1.y + p2.y) / 2.0, p1.z};
    } else {
        const double ma = dyA / dxA;
        const double mb = dyB / dxB;
        if (DOUBLE_EQ(ma, mb)) return false;
        // Intersects the perpendicular bisectors of the two chords. For (5,0), (3,4), (0,5) the
        // slopes are -2 and -1/3, and the centre comes out as (0,0). Equal slopes mean the points
        // lie on one line, hence the return above.
        c.x = (ma * mb * (p1.y - p3.y) + mb * (p1.x + p2.x) - ma * (p2.x + p3.x)) / (2.0 * (mb - ma));
        c.y = -(c.x - (p1.x + p2.x) / 2.0) / ma + (p1.y + p2.y) / 2.0;
        c.z = p1.z;
    }
    centre = c;
    radius = DistXY(c, p1);
    return true;
}

bool CircleThrough3Points(const Point& a, const Point& b, const Point& c, Point& centre, double& radius)
{
    const Point* orders[6][3] = {{&a, &b, &c}, {&a, &c, &b}, {&b, &a, &c},
                                 {&b, &c, &a}, {&c, &b, &a}, {&c, &a, &b}};
    for (const auto& o : orders) {
        // The first usable order settles the answer, even a failure: three points on a line stay
        // on a line in any order.
        if (IsSuitableOrder(*o[0], *o[1], *o[2])) return CircleFromOrder(*o[0], *o[1], *o[2], centre, radius);
    }
    return false;
}

} // namespace

ArcFitter::ArcFitter(double tol_, double zTol_, int minPoints_, double minRadius_, double maxRadius_,
                     double minLength_, double minAngle_)
    : tol(tol_), minPoints(minPoints_), minRadius(minRadius_), maxRadius(maxRadius_), minLength(minLength_),
      minAngle(minAngle_), zTol(zTol_)
{}

// The radius and length limits are factors of the given length; the point count and the angle are
// taken over unscaled.
ArcFitter ArcFitter::FromLimits(double tol, double zTol, double length, const ArcFitLimits& limits)
{
    return ArcFitter(tol, zTol, limits.minPoints, length * limits.minRadiusFactor,
                     length * limits.maxRadiusFactor, length * limits.minLengthFactor, limits.minAngle);
}

bool ArcFitter::FitArc(const CPolyline& poly, unsigned start, FittedArc& arc, double tol, int minPoints,
                       double minRadius, double minLength, double minAngle)
{
    // minRadius also sets the upper limit here: 0.5 allows radii up to 500.
    const ArcFitter fitter(tol, 1e-8, minPoints, minRadius, 1000.0 * minRadius, minLength, minAngle);
    return fitter.FitArc(poly, start, arc);
}

bool ArcFitter::FitArc(const CPolyline& poly, unsigned start, FittedArc& arc) const
{
    if (minPoints <= 2) return false;
    // minAngle is given in degrees, while the sweep is in radians.
    const double minAngleRad = minAngle * kTwoPi / 360.0;
    const long n = poly.Size();
    const auto v = [&poly](long i, const Point& c) { return poly[static_cast<int>(i)] - c; };

    for (long s = start;; ++s) {
        if (s + minPoints - 1 >= n) return false;
        long e = s + minPoints - 1;
        Point centre;
        double radius = 0.0;
        if (!FitCircleToRun(poly, static_cast<int>(s), static_cast<int>(e), centre, radius)) continue;
        if (radius > maxRadius || radius < minRadius) continue;

        bool lastNeededFit = false;
        for (long i = e; i < n; ++i) {
            // A point close to the present circle is accepted without a new fit. This cheap test
            // looks at neither z nor the distance between points, so lastNeededFit records whether
            // the circle was fitted to exactly the run so far.
            if (std::fabs(DistXY(poly[static_cast<int>(i)], centre) - radius) < tol) {
                lastNeededFit = false;
            } else if (FitCircleToRun(poly, static_cast<int>(s), static_cast<int>(i), centre, radius)) {
                // FitCircleToRun writes its outputs only on success, so when a refit fails the
                // circle of the shorter run is still intact.
                lastNeededFit = true;
            } else {
                break;
            }
            e = i;
        }

        if (minLength > 0.0) {
            double length = 0.0;
            for (long i = s + 1; i <= e && length <= minLength; ++i)
                length += DistXY(poly[static_cast<int>(i - 1)], poly[static_cast<int>(i)]);
            if (length < minLength) continue;
        }
        if (IsStraightRun(poly, static_cast<int>(s), static_cast<int>(e))) continue;
        // Points taken on by the cheap test alone are checked here in full, and the radius may
        // change, which is why its limits are tested again.
        if (!lastNeededFit && !FitCircleToRun(poly, static_cast<int>(s), static_cast<int>(e), centre, radius))
            continue;
        if (radius < minRadius || radius > maxRadius) continue;

        // The direction is read over q steps at each end, for example 2 steps with minPoints=8.
        // Opposite signs mean that the run doesn't turn one way around the centre.
        const long q = minPoints / 4;
        const bool startCcw = v(s, centre).CrossZ(v(s + q, centre)) > 0.0;
        const bool endCcw = v(e - q, centre).CrossZ(v(e, centre)) > 0.0;
        if (startCcw != endCcw) continue;

        arc.ccw = startCcw;
        arc.centre = Point2d(centre);
        arc.radius = radius;
        arc.start = Point2d(poly[static_cast<int>(s)]);
        arc.end = Point2d(poly[static_cast<int>(e)]);

        const Point vs = v(s, centre), ve = v(e, centre);
        double a1 = std::atan2(vs.y, vs.x);
        double a2 = std::atan2(ve.y, ve.x);
        if (a1 < 0.0) a1 += kTwoPi;
        if (a2 < 0.0) a2 += kTwoPi;
        double sweep;
        // Counter-clockwise sweeps are positive, clockwise ones negative. From 350 to 10 degrees
        // counter-clockwise gives 360-350+10=20; from 10 to 350 clockwise gives -(360-340)=-20.
        if (arc.ccw)
            sweep = a2 > a1 ? a2 - a1 : kTwoPi - a1 + a2;
        else
            sweep = a2 > a1 ? -(kTwoPi - (a2 - a1)) : -(a1 - a2);
        // A closed run starts and ends at the same angle, so a sweep of almost nothing stands for
        // a full turn.
        if (std::fabs(sweep) < 1e-8) sweep = arc.ccw ? kTwoPi : -kTwoPi;
        arc.sweep = sweep;

        if (std::fabs(sweep) < minAngleRad) continue;
        // A sweep whose chord sags less than tol below the arc is better
        // written as a line; a radius below tol leaves acos undefined and the
        // test does not apply.
        const double ratio = (radius - tol) / radius;
        // With radius 10 and tol 0.1 the ratio is 0.99, and sweeps below about 0.283 radians are
        // refused. The test drops out once tol exceeds twice the radius.
        if (ratio >= -1.0 && std::fabs(sweep) < 2.0 * std::acos(ratio)) continue;

        arc.firstIndex = static_cast<int>(s);
        arc.lastIndex = static_cast<int>(e);
        double sum = 0.0;
        for (long i = s; i <= e; ++i) {
            const double d = DistXY(poly[static_cast<int>(i)], centre) - radius;
            sum += d * d;
        }
        arc.rms = std::sqrt(sum / static_cast<double>(e - s + 1));
        return true;
    }
}

bool ArcFitter::FitCircleToRun(const CPolyline& p, int first, int last, Point& centre, double& radius) const
{
    double zMin = p[first].z, zMax = p[first].z;
    for (int i = first + 1; i <= last; ++i) {
        zMin = std::min(zMin, p[i].z);
        zMax = std::max(zMax, p[i].z);
    }
    if (zMax - zMin > zTol) return false;

    int third = last;
    // On a closed run the last point repeats the first and can't help to define a circle, so a
    // point two thirds along is used. For points 0 to 30 the three are 0, 15 and 20.
    if (p[first] == p[last] && last - first > 15) third = first + (2 * (last - first)) / 3;
    const int mid = (first + last) / 2;

    Point c;
    double r = 0.0;
    if (!CircleThrough3Points(p[first], p[mid], p[third], c, r)) {
        if (last - first < 5) return false;
        // Moving the third point back by one can rescue a run whose three samples happen to fall
        // on a line.
        if (!CircleThrough3Points(p[first], p[mid], p[third - 1], c, r)) return false;
    }

    // Consecutive points farther apart than the chord whose sag is tol would
    // let the circle wander between them unchecked.
    const double maxStepSquared = 2.0 * r * tol - tol * tol + 1e-8;
    for (int i = first + 1; i <= last; ++i) {
        if (p[i - 1].DistanceSquaredXY(p[i]) > maxStepSquared) return false;
    }

    RefineCentre(p, first, last, 4.0 * tol, c, 3);

    double dMin = std::numeric_limits<double>::max(), dMax = 0.0;
    for (int i = first; i <= last; ++i) {
        const double d = DistXY(p[i], c);
        dMin = std::min(dMin, d);
        dMax = std::max(dMax, d);
    }
    // Midway between the nearest and the farthest point, the radius has the smallest possible
    // largest deviation for this centre.
    const double rr = (dMin + dMax) / 2.0;
    for (int i = first; i <= last; ++i) {
        if (std::fabs(DistXY(p[i], c) - rr) > tol) return false;
    }
    centre = c;
    radius = rr;
    return true;
}

// Tries an 11 by 11 grid of centres around the given one, keeps the cheapest, and repeats around
// it with half the extent. From FitCircleToRun with tol=0.1 the grid spacing is 0.08, then 0.04,
// then 0.02. The given centre is itself a candidate, so a level can't end with a higher cost than
// it began with.
void ArcFitter::RefineCentre(const CPolyline& p, int first, int last, double extent, Point& centre,
                             int levels) const
{
    const double cell = extent / 5.0;
    Point best = centre;
    double bestCost = std::numeric_limits<double>::infinity();
    for (int i = -5; i <= 5; ++i) {
        for (int j = -5; j <= 5; ++j) {
            const Point k(centre.x + j * cell, centre.y + i * cell, 0.0);
            double dMin = std::numeric_limits<double>::max(), dMax = 0.0;
            for (int m = first; m <= last; ++m) {
                const double d = DistXY(p[m], k);
                dMin = std::min(dMin, d);
                dMax = std::max(dMax, d);
            }
            // The cost is the spread of the distances plus a tenfold penalty when the two end
            // points are not equally far from the centre, so the arc passes both ends at nearly
            // the same radius.
            const double cost = (dMax - dMin) + 10.0 * std::fabs(DistXY(p[first], k) - DistXY(p[last], k));
            if (cost < bestCost) {
                bestCost = cost;
                best = k;
            }
        }
    }
    centre = best;
    if (levels - 1 > 0) RefineCentre(p, first, last, extent / 2.0, centre, levels - 1);
}

bool ArcFitter::IsStraightRun(const CPolyline& p, int first, int last) const
{
    const Point2d a(p[first]);
    Point2d b(p[last]);
    // With equal ends the segment would shrink to a point, so the middle point of the run takes
    // the place of the end.
    if (a == b) b = Point2d(p[(first + last) / 2]);
    for (int i = first + 1; i < last; ++i) {
        if (PointSegmentDistance2d(a, b, Point2d(p[i])) > tol) return false;
    }
    return true;
}
