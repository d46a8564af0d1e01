/*
 * Checks that Triangulate turns a point list into a Delaunay triangulation of its convex hull, and
 * that BuildCircumCircle gives a centre and radius or refuses. Most tests share one path: a plain
 * vector becomes a CPolyline, Triangulate reorders and extends that list, and the triangles and
 * outline edges it returns index the reordered list, not the input. Results must therefore be read
 * against the leading points of the list after the call. On a failure status the tests instead
 * expect empty outputs, a zero count and a list of the original size.
 */
#include "tl/geometry/Delaunay.h"

#include "geometry/delaunay_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using delaunay_test::ExpectDelaunay;
using delaunay_test::Tri;

namespace {

// Triangulate changes the list it is given, so each call needs a list of its own; building it from
// a const vector keeps the original order for later comparison.
CPolyline ToPolyline(const std::vector<Point>& pts)
{
    CPolyline p;
    for (const Point& q : pts) p.AddPoint(q);
    return p;
}

// Drops the radius, so that two runs can be compared by corner indices and ExpectDelaunay gets
// plain index triples.
std::vector<Tri> Corners(const std::vector<DelaunayTriangle>& triangles)
{
    std::vector<Tri> out;
    for (const DelaunayTriangle& t : triangles) out.push_back({t.corners[0], t.corners[1], t.corners[2]});
    return out;
}

// The first n points of the list as Triangulate left it.
std::vector<Point> Leading(const CPolyline& p, int n)
{
    std::vector<Point> out;
    for (int i = 0; i < n; ++i) out.push_back(p[i]);
    return out;
}

// Indices of the points that are not within 1e-5 in XY of an earlier one.
std::vector<int> DistinctIndices(const std::vector<Point>& pts)
{
    std::vector<int> use;
    for (int i = 0; i < static_cast<int>(pts.size()); ++i) {
        bool seen = false;
        // A point is compared with the kept ones alone, so closeness does not chain: of points at
        // x = 0, 0.8e-5 and 1.6e-5 the second joins the first, but the third is 1.6e-5 from the
        // one kept point and is kept too. The result depends on the order of the list, so callers
        // pass the sorted one.
        for (int j : use) seen = seen || pts[i].DistanceXY(pts[j]) <= 1e-5;
        if (!seen) use.push_back(i);
    }
    return use;
}

// The edges of triangles that no other triangle shares, as in the triangles.
std::set<std::pair<int, int>> UnsharedEdges(const std::vector<Tri>& tris)
{
    // Triangles of the same winding run along a shared edge in opposite directions, so an edge is
    // unshared when its reverse is absent. For (0, 1, 2) and (0, 2, 3) the pair 2-0 and 0-2
    // cancels, which leaves 0-1, 1-2, 2-3 and 3-0.
    std::set<std::pair<int, int>> directed;
    for (const Tri& t : tris)
        for (int k = 0; k < 3; ++k) directed.insert({t[k], t[(k + 1) % 3]});
    std::set<std::pair<int, int>> out;
    for (const auto& [a, b] : directed)
        if (!directed.count({b, a})) out.insert({a, b});
    return out;
}

} // namespace

TEST(Triangulate, PointSetsGiveTheDelaunayTriangulationOfTheirHull)
{
    for (const auto& set : delaunay_test::TestPointSets()) {
        SCOPED_TRACE(set.name);
        const int n = static_cast<int>(set.points.size());
        CPolyline points = ToPolyline(set.points);
        std::vector<DelaunayTriangle> triangles;
        // An impossible count, so a call that does not write it cannot pass.
        std::int32_t count = -1;
        std::vector<DelaunayEdge> edges;
        ASSERT_EQ(Triangulate(points, triangles, count, &edges), DELAUNAY_OK);
        EXPECT_EQ(count, static_cast<std::int32_t>(triangles.size()));

        // The list is the input sorted by x, z travelling with each point,
        // then the three super-triangle corners.
        ASSERT_EQ(points.Size(), n + 3);
        std::vector<Point> expected = set.points;
        // The order looks at x and y alone; heights can match afterwards only if they moved
        // together with their points.
        std::sort(expected.begin(), expected.end(),
                  [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        const std::vector<Point> sorted = Leading(points, n);
        EXPECT_EQ(sorted, expected);

        std::vector<int> all(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) all[static_cast<std::size_t>(i)] = i;
        const std::vector<Tri> tris = Corners(triangles);
        ExpectDelaunay(sorted, all, tris, true);
        for (const DelaunayTriangle& t : triangles) EXPECT_GT(t.radius, 0.0);

        // The outline runs counter-clockwise: each edge reversed from the
        // clockwise triangle inside it.
        std::set<std::pair<int, int>> outline;
        for (const DelaunayEdge& e : edges) outline.insert({e.b, e.a});
        // The set would swallow an edge listed twice; equal sizes rule that out.
        EXPECT_EQ(outline.size(), edges.size());
        EXPECT_EQ(outline, UnsharedEdges(tris));

        // Without an edge list the triangles are the same.
        CPolyline again = ToPolyline(set.points);
        std::vector<DelaunayTriangle> triangles2;
        std::int32_t count2 = -1;
        ASSERT_EQ(Triangulate(again, triangles2, count2), DELAUNAY_OK);
        EXPECT_EQ(count2, count);
        // Compares the order of the triangles and their starting corners as well, not just which
        // triangles there are.
        EXPECT_EQ(Corners(triangles2), tris);
    }
}

TEST(Triangulate, FlatTrianglesAlongTheHullAreKept)
{
    // The circle of the triangle (0, 0), (1, 0), (0.5, 1e-4) has a radius of
    // 1250 and holds a corner of a super-triangle 20 times the extent of the
    // points; the triangle must still come out.
    const std::vector<Point> pts = {{0, 0, 0}, {1, 0, 0}, {0.5, 1e-4, 0}, {0.5, 1, 0}, {0.3, 0.5, 0}};
    CPolyline points = ToPolyline(pts);
    std::vector<DelaunayTriangle> triangles;
    std::int32_t count = 0;
    std::vector<DelaunayEdge> edges;
    ASSERT_EQ(Triangulate(points, triangles, count, &edges), DELAUNAY_OK);
    const std::vector<Point> sorted = Leading(points, 5);
    ExpectDelaunay(sorted, DistinctIndices(sorted), Corners(triangles), true);
    // The hull is (0, 0), (1, 0), (0.5, 1). The point (0.5, 1e-4) lies just above the base, and
    // (0.3, 0.5) just right of the left side, which is at x = 0.25 there. Without the flat
    // triangle the outline would take the two edges through (0.5, 1e-4) in place of the base and
    // have four.
    EXPECT_EQ(edges.size(), 3u);
}

TEST(Triangulate, UnitGridGivesHalfSquaresAndItsOutline)
{
    // Every four neighbours lie on one circle; a point on a circle counts as
    // outside, so no triangles overlap.
    std::vector<Point> grid;
    // Five columns by four rows. x runs downwards, so the input is not in sorted order, and z =
    // 10x + y labels each point, which lets a check below see whether the heights followed the
    // sort.
    for (int j = 0; j < 4; ++j)
        for (int i = 4; i >= 0; --i) grid.emplace_back(i, j, i * 10 + j);
    CPolyline points = ToPolyline(grid);
    std::vector<DelaunayTriangle> triangles;
    std::int32_t count = 0;
    std::vector<DelaunayEdge> edges;
    ASSERT_EQ(Triangulate(points, triangles, count, &edges), DELAUNAY_OK);
    // 4 * 3 unit squares with two triangles each.
    ASSERT_EQ(count, 24);
    ASSERT_EQ(triangles.size(), 24u);
    for (const DelaunayTriangle& t : triangles) {
        const auto area2 =
            delaunay_test::Orient(points[t.corners[0]], points[t.corners[1]], points[t.corners[2]]);
        // Twice the signed area: half a unit square gives 1, and clockwise corners make it
        // negative.
        EXPECT_EQ(area2, -1.0L);
    }
    const std::vector<Point> sorted = Leading(points, 20);
    for (const Point& p : sorted) EXPECT_EQ(p.z, p.x * 10 + p.y);
    ExpectDelaunay(sorted, DistinctIndices(sorted), Corners(triangles), true);

    // The perimeter of the 4 by 3 rectangle in unit steps, 2 * (4 + 3).
    ASSERT_EQ(edges.size(), 14u);
    for (const DelaunayEdge& e : edges) {
        const Point& a = points[e.a];
        const Point& b = points[e.b];
        EXPECT_DOUBLE_EQ(a.DistanceXY(b), 1.0);
        // The length of 1 rules out diagonals; both ends on the same side of the rectangle rule
        // out inner grid lines.
        const bool onOutline =
            (a.x == b.x && (a.x == 0 || a.x == 4)) || (a.y == b.y && (a.y == 0 || a.y == 3));
        EXPECT_TRUE(onOutline) << a << " " << b;
    }
}

TEST(Triangulate, CoincidentPointsAreTriangulatedOnce)
{
    // A relief or drawing can repeat points: exact copies and copies moved by
    // less than 1e-5 join their first copy and appear in no triangle.
    std::vector<Point> pts;
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> u(0.0, 10.0);
    for (int i = 0; i < 200; ++i) pts.emplace_back(u(rng), u(rng), 0.0);
    for (int i = 0; i < 200; i += 10) {
        pts.push_back(pts[static_cast<std::size_t>(i)]);
        // The shift is sqrt(4^2 + 3^2) * 1e-6 = 5e-6, half the tolerance. The height of 1 must not
        // keep the copy apart.
        pts.emplace_back(pts[static_cast<std::size_t>(i)].x + 4e-6, pts[static_cast<std::size_t>(i)].y - 3e-6,
                         1.0);
    }
    // The comma makes both calls the body of the loop. Nine grid places get two points each, at
    // heights 0 and 5, so places that differ in z alone are covered too.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) pts.emplace_back(20.0 + i, j, 0.0), pts.emplace_back(20.0 + i, j, 5.0);
    CPolyline points = ToPolyline(pts);
    std::vector<DelaunayTriangle> triangles;
    std::int32_t count = 0;
    ASSERT_EQ(Triangulate(points, triangles, count), DELAUNAY_OK);
    const std::vector<Point> sorted = Leading(points, static_cast<int>(pts.size()));
    const std::vector<int> use = DistinctIndices(sorted);
    // 200 random points and 9 grid places; the 40 copies and the 9 upper grid points join theirs.
    EXPECT_EQ(use.size(), 209u);
    ExpectDelaunay(sorted, use, Corners(triangles), true);
}

TEST(Triangulate, DegenerateInputIsReportedAndLeavesNoTriangles)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::string name;
        std::vector<Point> points;
        int status;
    };
    // The three line cases are out of sorted order, so the comparison below also shows that a
    // refused list keeps its order. In the diagonal one y = 3x holds only up to rounding, since
    // 0.1 and 0.3 have no exact double, and the points must still count as collinear.
    const std::vector<Case> cases = {
        {"empty", {}, DELAUNAY_TOO_FEW_POINTS},
        {"one point", {{1, 2, 3}}, DELAUNAY_TOO_FEW_POINTS},
        {"two points", {{0, 0, 0}, {1, 1, 0}}, DELAUNAY_TOO_FEW_POINTS},
        {"all coincide", {{2, 2, 0}, {2, 2, 1}, {2, 2, 2}, {2, 2, 3}}, DELAUNAY_TOO_FEW_POINTS},
        {"two places, repeated",
         {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 5e-6, 0}},
         DELAUNAY_TOO_FEW_POINTS},
        {"horizontal line", {{0, 1, 0}, {3, 1, 0}, {1, 1, 0}, {2, 1, 0}}, DELAUNAY_COLLINEAR},
        {"vertical line", {{4, 0, 0}, {4, 2, 0}, {4, 1, 0}}, DELAUNAY_COLLINEAR},
        {"diagonal line",
         {{0, 0, 0}, {0.1, 0.3, 0}, {0.2, 0.6, 0}, {1, 3, 0}, {0.7, 2.1, 0}},
         DELAUNAY_COLLINEAR},
        {"not a number", {{0, 0, 0}, {1, 0, 0}, {nan, 1, 0}}, DELAUNAY_BAD_POINT},
        {"infinite", {{0, 0, 0}, {1, 0, 0}, {0, inf, 0}}, DELAUNAY_BAD_POINT},
        {"infinite height", {{0, 0, 0}, {1, 0, 0}, {0, 1, -inf}}, DELAUNAY_BAD_POINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline points = ToPolyline(c.points);
        std::vector<DelaunayTriangle> triangles;
        // Stale on purpose, like the edge below: a failure has to reset the outputs, not merely
        // leave them alone.
        std::int32_t count = 99;
        std::vector<DelaunayEdge> edges = {{7, 8}};
        EXPECT_EQ(Triangulate(points, triangles, count, &edges), c.status);
        EXPECT_TRUE(triangles.empty());
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(edges.empty());
        // No super-triangle corner may remain. The loop below indexes both lists with the same i,
        // so a wrong size ends the test here.
        ASSERT_EQ(points.Size(), static_cast<int>(c.points.size()));
        for (int i = 0; i < points.Size(); ++i) {
            const Point& p = points[i];
            const Point& q = c.points[static_cast<std::size_t>(i)];
            // NaN is unequal to itself, so == fails for the point with NaN in x; that point is
            // accepted when both x are NaN.
            EXPECT_TRUE(p == q || (std::isnan(p.x) && std::isnan(q.x)));
        }
    }
}

TEST(Triangulate, NumericalBreakdownIsReportedNotReturned)
{
    // Many points on one circle make the floating-point circle tests
    // contradict each other; the sweep runs into its triangle limit (here)
    // or meets a flat triangle. The caller gets the status, no triangles,
    // and the list with its own points only.
    std::vector<Point> pts;
    // Steps of 3.6 degrees. The rounded cosines and sines miss the circle by tiny amounts, so
    // rounding decides the sign of a circle test.
    for (int i = 0; i < 100; ++i) {
        const double a = i * 2.0 * 3.141592653589793 / 100.0;
        pts.emplace_back(std::cos(a), std::sin(a), i);
    }
    CPolyline points = ToPolyline(pts);
    std::vector<DelaunayTriangle> triangles;
    std::int32_t count = 0;
    std::vector<DelaunayEdge> edges;
    const int status = Triangulate(points, triangles, count, &edges);
    // Which of the two ends the sweep first depends on rounding, so either status is accepted.
    EXPECT_TRUE(status == DELAUNAY_LIMIT_REACHED || status == DELAUNAY_DEGENERATE_TRIANGLE) << status;
    EXPECT_TRUE(triangles.empty());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(edges.empty());
    EXPECT_EQ(points.Size(), 100);
}

TEST(BuildCircumCircle, CentreIsEquidistantOrNoCircleIsBuilt)
{
    struct Case
    {
        std::string name;
        Point a, b, c;
        bool built;
        double cx, cy, r;
    };
    // An r of 0 marks a case checked by equal distances alone. The perpendicular bisector of two
    // corners with the same y is vertical and has no finite slope, hence the cases with the level
    // pair first and last. With a right angle the centre is the midpoint of the hypotenuse from
    // (0, 0) to (2, 2), which is (1, 1) with radius sqrt(2).
    const std::vector<Case> cases = {
        {"general", {0, 0, 0}, {4, 0.5, 0}, {1, 3, 0}, true, 0, 0, 0},
        {"first two level", {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, true, 1, 0, 1},
        {"last two level", {1, 1, 0}, {0, 0, 0}, {2, 0, 0}, true, 1, 0, 1},
        {"right angle", {0, 0, 0}, {0, 2, 0}, {2, 2, 0}, true, 1, 1, std::sqrt(2.0)},
        {"z ignored", {0, 0, 5}, {2, 0, -5}, {1, 1, 9}, true, 1, 0, 1},
        {"horizontal line", {0, 1, 0}, {1, 1, 0}, {5, 1, 0}, false, 0, 0, 0},
        {"nearly horizontal line", {0, 1, 0}, {1, 1 + 5e-9, 0}, {5, 1, 0}, false, 0, 0, 0},
        {"vertical line", {2, 0, 0}, {2, 1, 0}, {2, 3, 0}, false, 0, 0, 0},
        {"diagonal line", {0, 0, 0}, {1, 1, 0}, {3, 3, 0}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No circle has a radius of -7, so a refusal that still writes its outputs is noticed.
        double cx = -7, cy = -7, r = -7;
        ASSERT_EQ(BuildCircumCircle(c.a, c.b, c.c, cx, cy, r), c.built);
        if (!c.built) {
            EXPECT_EQ(cx, -7);
            EXPECT_EQ(r, -7);
            continue;
        }
        const Point centre(cx, cy, 0);
        for (const Point& p : {c.a, c.b, c.c}) EXPECT_NEAR(centre.DistanceXY(p), r, 1e-12);
        if (c.r > 0) {
            EXPECT_NEAR(cx, c.cx, 1e-12);
            EXPECT_NEAR(cy, c.cy, 1e-12);
            EXPECT_NEAR(r, c.r, 1e-12);
        }
    }
}
