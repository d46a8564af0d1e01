#pragma once
// Small named polylines shared by the polyline tests, and a seeded random
// walk for the property tests.

#include "tl/geometry/Polyline.h"

#include <cmath>
#include <random>

namespace tl::test {

/// The unit square (0,0), (1,0), (1,1), (0,1), counter-clockwise, with the
/// first point repeated at the end when `closed`.
inline CPolyline UnitSquare(bool closed = false)
{
    CPolyline p;
    p.Add(0, 0, 0).Add(1, 0, 0).Add(1, 1, 0).Add(0, 1, 0);
    if (closed) p.Close();
    return p;
}

/// n points at x = 0, step, 2 step, ... alternating between y = +amplitude
/// and y = -amplitude: every interior point is a sharp corner.
inline CPolyline ZigZag(int n, double step = 1.0, double amplitude = 1.0)
{
    CPolyline p;
    for (int i = 0; i < n; ++i) p.AddPoint(i * step, (i % 2 == 0) ? amplitude : -amplitude, 0.0);
    return p;
}

/// A circle of `radius` about the origin sampled at n points counter-
/// clockwise from (radius, 0), not closed.
inline CPolyline Circle(int n, double radius = 1.0)
{
    CPolyline p;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.141592653589793 * i / n;
        p.AddPoint(radius * std::cos(a), radius * std::sin(a), 0.0);
    }
    return p;
}

/// A random walk of n points with steps up to `maxStep` on each axis (z kept
/// at 0 when `flat`), from a fixed-seed generator owned by the caller.
inline CPolyline RandomWalk(std::mt19937& rng, int n, double maxStep, bool flat = false)
{
    std::uniform_real_distribution<double> step(-maxStep, maxStep);
    CPolyline p;
    Point at;
    for (int i = 0; i < n; ++i) {
        p.AddPoint(at);
        at += Point(step(rng), step(rng), flat ? 0.0 : step(rng));
    }
    return p;
}

} // namespace tl::test
