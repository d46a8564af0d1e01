#pragma once
// Property checks shared by the tests of both Delaunay triangulations: an
// independent in-circle predicate, the convex hull, and one routine that
// checks a triangulation given as index triples into a point list.

#include "tl/geometry/Point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace delaunay_test {

// Relative tolerance of the in-circle and area checks: a determinant counts
// as positive only when it exceeds this fraction of the sum of the
// magnitudes of its terms, which bounds its rounding error in long double
// many times over.
constexpr long double kRelTol = 1e-12L;

using Tri = std::array<int, 3>;

// Twice the signed area in long double, with the magnitude of its terms.
inline long double Orient(const Point& a, const Point& b, const Point& c, long double* scale = nullptr)
{
    const long double abx = (long double)b.x - a.x, aby = (long double)b.y - a.y;
    const long double acx = (long double)c.x - a.x, acy = (long double)c.y - a.y;
    if (scale) *scale = std::fabs(abx * acy) + std::fabs(aby * acx);
    return abx * acy - aby * acx;
}

// True when d lies inside the circle through a, b, c (either orientation) by
// more than the tolerance.
inline bool StrictlyInCircle(const Point& a, const Point& b, const Point& c, const Point& d)
{
    const long double adx = (long double)a.x - d.x, ady = (long double)a.y - d.y;
    const long double bdx = (long double)b.x - d.x, bdy = (long double)b.y - d.y;
    const long double cdx = (long double)c.x - d.x, cdy = (long double)c.y - d.y;
    const long double ad = adx * adx + ady * ady, bd = bdx * bdx + bdy * bdy, cd = cdx * cdx + cdy * cdy;
    const long double t1 = ad * (bdx * cdy - bdy * cdx);
    const long double t2 = bd * (cdx * ady - cdy * adx);
    const long double t3 = cd * (adx * bdy - ady * bdx);
    const long double permanent = std::fabs(ad) * (std::fabs(bdx * cdy) + std::fabs(bdy * cdx)) +
                                  std::fabs(bd) * (std::fabs(cdx * ady) + std::fabs(cdy * adx)) +
                                  std::fabs(cd) * (std::fabs(adx * bdy) + std::fabs(ady * bdx));
    const long double det = t1 + t2 + t3;
    const long double sign = Orient(a, b, c) > 0 ? 1.0L : -1.0L;
    return sign * det > kRelTol * permanent;
}

// The convex hull boundary in XY as a ring of point indices, collinear
// boundary points included (monotone chain; the two ends of the chains
// appear twice, which adds nothing to an area).
inline std::vector<int> HullRing(const std::vector<Point>& pts, const std::vector<int>& use)
{
    std::vector<int> idx = use;
    std::sort(idx.begin(), idx.end(), [&](int a, int b) {
        return pts[a].x < pts[b].x || (pts[a].x == pts[b].x && pts[a].y < pts[b].y);
    });
    std::vector<int> hull;
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t base = hull.size();
        for (int i : idx) {
            while (hull.size() >= base + 2 &&
                   Orient(pts[hull[hull.size() - 2]], pts[hull.back()], pts[i]) < 0)
                hull.pop_back();
            hull.push_back(i);
        }
        std::reverse(idx.begin(), idx.end());
    }
    return hull;
}

// Checks a triangulation of the points `use` (indices into pts): every
// triangle turns the same way (`clockwise` or not) with a clearly non-zero
// area, no used point lies inside a circumcircle, every used point is a
// corner, the triangles tile the convex hull (areas add up, each edge is
// shared by at most two triangles, the unshared ones are the hull's) and
// there are 2n - 2 - h of them.
inline void ExpectDelaunay(const std::vector<Point>& pts, const std::vector<int>& use,
                           const std::vector<Tri>& tris, bool clockwise)
{
    const int n = static_cast<int>(use.size());
    const std::vector<int> ring = HullRing(pts, use);
    const std::set<int> hull(ring.begin(), ring.end());
    const int h = static_cast<int>(hull.size());
    EXPECT_EQ(static_cast<int>(tris.size()), 2 * n - 2 - h);

    std::set<int> corners;
    std::map<std::pair<int, int>, int> edgeUse;
    long double area = 0;
    int badOrientation = 0, notEmpty = 0;
    for (const Tri& t : tris) {
        long double scale = 0;
        const long double o = Orient(pts[t[0]], pts[t[1]], pts[t[2]], &scale);
        if (!((clockwise ? -o : o) > kRelTol * scale)) ++badOrientation;
        area += std::fabs(o) / 2;
        for (int k = 0; k < 3; ++k) {
            corners.insert(t[k]);
            const int a = t[k], b = t[(k + 1) % 3];
            ++edgeUse[{std::min(a, b), std::max(a, b)}];
        }
        for (int i : use) {
            if (i == t[0] || i == t[1] || i == t[2]) continue;
            if (StrictlyInCircle(pts[t[0]], pts[t[1]], pts[t[2]], pts[i])) ++notEmpty;
        }
    }
    EXPECT_EQ(badOrientation, 0);
    EXPECT_EQ(notEmpty, 0);
    EXPECT_EQ(corners, std::set<int>(use.begin(), use.end()));

    int boundary = 0, overused = 0;
    for (const auto& [edge, count] : edgeUse) {
        if (count > 2) ++overused;
        if (count == 1) {
            ++boundary;
            EXPECT_TRUE(hull.count(edge.first) && hull.count(edge.second));
        }
    }
    EXPECT_EQ(overused, 0);
    EXPECT_EQ(boundary, h);

    long double hullArea = 0;
    for (std::size_t k = 1; k + 1 < ring.size(); ++k)
        hullArea += Orient(pts[ring[0]], pts[ring[k]], pts[ring[k + 1]]) / 2;
    EXPECT_NEAR(static_cast<double>(area), static_cast<double>(hullArea),
                1e-9 * static_cast<double>(hullArea));
}

// Named point sets: random ones with fixed seeds, and the regular and
// collinear layouts that relief exports produce.
struct PointSet
{
    const char* name;
    std::vector<Point> points;
};

inline std::vector<PointSet> TestPointSets()
{
    std::vector<PointSet> sets;
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::vector<Point> p;
        for (int i = 0; i < 30; ++i) p.emplace_back(u(rng), u(rng), u(rng));
        sets.push_back({"30 uniform", p});
    }
    {
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> u(-50.0, 150.0);
        std::vector<Point> p;
        for (int i = 0; i < 1500; ++i) p.emplace_back(u(rng), u(rng), i * 0.01);
        sets.push_back({"1500 uniform, offset and scaled", p});
    }
    {
        std::mt19937 rng(3);
        std::normal_distribution<double> g(0.0, 1.0);
        std::vector<Point> p;
        for (int c = 0; c < 5; ++c) {
            const double cx = 10.0 * c, cy = 3.0 * (c % 2);
            for (int i = 0; i < 150; ++i) p.emplace_back(cx + 0.2 * g(rng), cy + 0.2 * g(rng), 0.0);
        }
        sets.push_back({"5 clusters of 150", p});
    }
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> jitter(-0.2, 0.2);
        std::vector<Point> p;
        for (int i = 0; i < 25; ++i)
            for (int j = 0; j < 25; ++j) p.emplace_back(i + jitter(rng), j + jitter(rng), 1.0);
        sets.push_back({"jittered 25 x 25 grid", p});
    }
    {
        std::mt19937 rng(9);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::vector<Point> p;
        for (int i = 0; i < 400; ++i) {
            const double a = 6.283185307179586 * u(rng), r = std::sqrt(u(rng));
            p.emplace_back(r * std::cos(a), 0.05 * r * std::sin(a), 0.0);
        }
        sets.push_back({"400 in a thin ellipse", p});
    }
    {
        std::vector<Point> p;
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 25; ++j) p.emplace_back(1000.0 + 0.1 * i, 500.0 + 0.1 * j, 0.01 * (i + j));
        sets.push_back({"regular 40 x 25 grid, spacing 0.1, far from the origin", p});
    }
    {
        // Points along the four sides of a rectangle, like the border of a
        // relief: long runs of collinear points on the hull.
        std::mt19937 rng(13);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::vector<Point> p = {{0, 0, 0}, {30, 0, 0}, {30, 2, 0}, {0, 2, 0}};
        for (int i = 0; i < 60; ++i) {
            p.emplace_back(30.0 * u(rng), 0.0, 0.0);
            p.emplace_back(30.0 * u(rng), 2.0, 0.0);
        }
        for (int i = 0; i < 8; ++i) {
            p.emplace_back(0.0, 2.0 * u(rng), 0.0);
            p.emplace_back(30.0, 2.0 * u(rng), 0.0);
        }
        sets.push_back({"outline of a rectangle", p});
    }
    return sets;
}

} // namespace delaunay_test
