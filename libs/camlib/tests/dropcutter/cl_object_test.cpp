/*
 * Checks the geometry objects that a cutter is dropped onto: points, lines and triangles, plus the
 * XY overlap and containment tests they offer. Most tests walk a table of named cases, build an
 * object from each row and compare its stored fields or its answers with values worked out by
 * hand. The box overlap tests are also run on random triangles, where two slower reference
 * functions in this file decide whether an overlap is real. That comparison goes one way: a missed
 * overlap fails, while a needless hit is accepted.
 */
#include "camlib/dropcutter/cl_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

void ExpectPointf(const Pointf& a, const Point& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(ClLine, Construction)
{
    struct Case
    {
        std::string name;
        Point a, b;
        double tolerance;
        Point p1, p2;
        bool horizontal, vertical;
        double slope;
    };
    // Slope is rise over XY run: the first row rises 1 over a run of 5, giving 0.2. The tolerance
    // applies to that ratio, not to the height: a rise of 0.05 exceeds 0.01, yet over a run of 10
    // it is 0.005, so the line counts as horizontal. Vertical lines get the fixed slope 100000;
    // the last row would otherwise give 10 / 0.01 = 1000.
    const std::vector<Case> cases = {
        {"sloped, higher end given first",
         {0, 0, 1},
         {3, 4, 0},
         0.0,
         {3, 4, 0},
         {0, 0, 1},
         false,
         false,
         0.2},
        {"exactly horizontal", {0, 0, 2}, {1, 1, 2}, 0.0, {0, 0, 2}, {1, 1, 2}, true, false, 0.0},
        {"horizontal within the tolerance",
         {0, 0, 0},
         {10, 0, 0.05},
         0.01,
         {0, 0, 0},
         {10, 0, 0.05},
         true,
         false,
         0.005},
        {"vertical", {1, 1, 5}, {1, 1, 0}, 0.0, {1, 1, 0}, {1, 1, 5}, false, true, 100000.0},
        {"vertical within the tolerance",
         {0, 0, 0},
         {0.01, 0, 10},
         0.01,
         {0, 0, 0},
         {0.01, 0, 10},
         false,
         true,
         100000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tl::cl_line line(c.a, c.b, Point(0, 0, 1), c.tolerance);
        ExpectPointf(line.p1_, c.p1, 1e-6);
        ExpectPointf(line.p2_, c.p2, 1e-6);
        const double len = c.a.Distance(c.b);
        // Length is measured in 3D, unlike the run used for the slope: the first row has length
        // sqrt(26), about 5.1, over a run of 5.
        EXPECT_NEAR(line.length_, len, 1e-5);
        // The direction is a unit vector from the lower end to the higher one, whatever order the
        // ends were passed in.
        ExpectPointf(line.dir_, (c.p2 - c.p1) / len, 1e-6);
        EXPECT_EQ(line.IsHorizontal(), c.horizontal);
        EXPECT_EQ(line.IsVertical(), c.vertical);
        EXPECT_NEAR(line.slope_, c.slope, 1e-5);
        EXPECT_EQ(line.GetMinZ(), line.p1_.z);
        EXPECT_EQ(line.GetMaxZ(), line.p2_.z);
        EXPECT_FALSE(line.IsSupport());
        EXPECT_FALSE(line.IsTemporary());
    }
}

TEST(ClLine, ZeroLengthThrowsItsMessage)
{
    // The constructor throws a plain string, not a std::exception, so the text has to be caught as
    // const char*. FAIL() returns from the test if the constructor finishes normally.
    try {
        tl::cl_line line(Point(1, 2, 3), Point(1, 2, 3), Point(0, 0, 1), 0.0);
        FAIL() << "no throw";
    } catch (const char* message) {
        EXPECT_STREQ(message, "tl::cl_line::cl_line() length is zero");
    }
}

TEST(ClTriangle, Construction)
{
    struct Case
    {
        std::string name;
        Point a, b, c;
        Point normal;
        bool horizontal, vertical;
    };
    const double s6 = std::sqrt(6.0);
    // In the sloped rows the edges (1, 0, -2) and (0, 1, -1) have the cross product (2, 1, 1), of
    // length sqrt(6). Reversing the winding negates it, and the constructor must turn it upward
    // again. The sliver is 5e-9 high over 1e-6, so its computed normal would lean by 0.005 in x;
    // expecting exactly (0, 0, 1) shows that low triangles get a straight-up normal instead.
    const std::vector<Case> cases = {
        {"sloped", {0, 0, 2}, {1, 0, 0}, {0, 1, 1}, {2 / s6, 1 / s6, 1 / s6}, false, false},
        {"sloped, other winding", {0, 1, 1}, {1, 0, 0}, {0, 0, 2}, {2 / s6, 1 / s6, 1 / s6}, false, false},
        {"horizontal", {0, 0, 3}, {0, 1, 3}, {1, 0, 3}, {0, 0, 1}, true, false},
        {"vertical wall", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, false, true},
        {"zero area keeps a zero normal", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}, false, true},
        {"sliver lower than 1e-8 counts as horizontal",
         {0, 0, 0},
         {1e-6, 0, 5e-9},
         {0, 1e-6, 0},
         {0, 0, 1},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tl::cl_triangle t(c.a, c.b, c.c);
        // Vertices are stored by ascending z, which is what lets the height limits below be read
        // from the first and last vertex.
        EXPECT_LE(t.v0_.z, t.v1_.z);
        EXPECT_LE(t.v1_.z, t.v2_.z);
        EXPECT_GE(t.normal_.z, 0.0f);
        // An upright face has no upper side by which to choose a sign for its normal, so only z is
        // compared and the x and y listed in vertical rows are not used.
        if (c.vertical)
            EXPECT_NEAR(t.normal_.z, 0.0, 1e-7);
        else
            ExpectPointf(t.normal_, c.normal, 1e-6);
        EXPECT_EQ(t.IsHorizontal(), c.horizontal);
        EXPECT_EQ(t.IsVertical(), c.vertical);
        EXPECT_EQ(t.GetMinZ(), t.v0_.z);
        EXPECT_EQ(t.GetMaxZ(), t.v2_.z);
    }
}

TEST(ClObject, KindsSizesAndSameness)
{
    const tl::cl_obj_point pt(Point(1, 2, 3), Point(0, 0, 1));
    // Sameness depends on position within a small tolerance: 5e-6 apart still matches, 1e-4 does
    // not. The normal differs here on purpose, because it must not affect the result.
    const tl::cl_obj_point ptNear(Point(1 + 5e-6, 2, 3), Point(1, 0, 0));
    const tl::cl_obj_point ptFar(Point(1 + 1e-4, 2, 3), Point(0, 0, 1));
    const tl::cl_line line(Point(0, 0, 0), Point(1, 1, 1), Point(0, 0, 1), 0.0);
    const tl::cl_line lineReversed(Point(1, 1, 1), Point(0, 0, 0), Point(0, 1, 0), 0.0);
    const tl::cl_line lineOther(Point(0, 0, 0), Point(1, 1, 2), Point(0, 0, 1), 0.0);
    const tl::cl_triangle tri(Point(0, 0, 0), Point(1, 0, 1), Point(0, 1, 2));
    // The same three corners in another order must compare equal, since sorting by z brings both
    // triangles to one order.
    const tl::cl_triangle triPermuted(Point(0, 1, 2), Point(0, 0, 0), Point(1, 0, 1));

    EXPECT_EQ(pt.AsPoint(), &pt);
    EXPECT_EQ(pt.AsLine(), nullptr);
    EXPECT_EQ(pt.AsTriangle(), nullptr);
    EXPECT_EQ(line.AsLine(), &line);
    EXPECT_EQ(line.AsPoint(), nullptr);
    EXPECT_EQ(tri.AsTriangle(), &tri);
    EXPECT_EQ(tri.AsLine(), nullptr);
    EXPECT_EQ(pt.GetSize(), int(sizeof(tl::cl_obj_point)));
    EXPECT_EQ(line.GetSize(), int(sizeof(tl::cl_line)));
    EXPECT_EQ(tri.GetSize(), int(sizeof(tl::cl_triangle)));

    EXPECT_TRUE(pt.IsSame(ptNear));
    EXPECT_FALSE(pt.IsSame(ptFar));
    EXPECT_FALSE(pt.IsSame(line));
    EXPECT_TRUE(line.IsSame(lineReversed));
    EXPECT_FALSE(line.IsSame(lineOther));
    EXPECT_FALSE(line.IsSame(tri));
    EXPECT_TRUE(tri.IsSame(triPermuted));
    EXPECT_FALSE(tri.IsSame(pt));
}

TEST(ClObject, FlagsAndMergeNormal)
{
    tl::cl_obj_point a(Point(0, 0, 0), Point(0, 0.6, 0.8));
    tl::cl_obj_point b(Point(0, 0, 0), Point(0.8, 0, 0.6));
    a.SetSupport(true);
    a.SetTemporary(true);
    EXPECT_EQ(a.flags_, tl::cl_object::SUPPORT | tl::cl_object::TEMPORARY);
    // Clearing one flag must leave the other bit alone.
    a.SetSupport(false);
    EXPECT_FALSE(a.IsSupport());
    EXPECT_TRUE(a.IsTemporary());
    const tl::cl_obj_point copy(a);
    EXPECT_EQ(copy.flags_, a.flags_);

    // The normal with the larger z wins and is written to both objects: a keeps 0.8 and b, which
    // had 0.6, takes over a's whole vector.
    a.MergeNormal(b);
    EXPECT_EQ(a.normal_.z, 0.8f);
    EXPECT_EQ(b.normal_.z, 0.8f);
    EXPECT_EQ(b.normal_.y, 0.6f);

    tl::cl_obj_point c(Point(0, 0, 0), Point(0.6, 0, 0.8));
    a.MergeNormal(c); // equal z: the other's normal wins
    EXPECT_EQ(a.normal_.x, 0.6f);
    EXPECT_EQ(a.normal_.y, 0.0f);
}

TEST(ClObject, IsWithinXY)
{
    const tl::cl_obj_point pt(Point(0, 0, 5), Point(0, 0, 1));
    const tl::cl_line line(Point(0, 0, 0), Point(4, 0, 1), Point(0, 0, 1), 0.0);
    const tl::cl_triangle tri(Point(0, 0, 0), Point(4, 0, 1), Point(0, 4, 2));
    struct Case
    {
        std::string name;
        const tl::cl_object* object;
        Point2d c;
        double r;
        bool within;
    };
    // The radius limit is inclusive: (3, 4) lies exactly 5 from the point. A zero radius still
    // accepts an offset of 5e-5, so there is a little slack. For the line, distance is taken to
    // the segment: (5, 0.5) is about 1.12 from the end (4, 0), though only 0.5 from the extended
    // line. The hypotenuse is x + y = 4, about 0.71 from (2.5, 2.5), which falls between the radii
    // 0.8 and 0.6.
    const std::vector<Case> cases = {
        {"point at the radius", &pt, {3, 4}, 5.0, true},
        {"point beyond the radius", &pt, {3, 4}, 4.99, false},
        {"point with a zero radius", &pt, {5e-5, 0}, 0.0, true},
        {"line beside its middle", &line, {2, 1}, 1.0, true},
        {"line beyond its end", &line, {5, 0.5}, 1.0, false},
        {"triangle contains the centre", &tri, {1, 1}, 0.0, true},
        {"triangle near its hypotenuse", &tri, {2.5, 2.5}, 0.8, true},
        {"triangle too far", &tri, {2.5, 2.5}, 0.6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.object->IsWithinXY(c.c, c.r), c.within);
    }
}

TEST(ClObject, PointInTriangleXYf)
{
    const Pointf a(0, 0, 0), b(4, 0, 0), d(0, 4, 0);
    struct Case
    {
        std::string name;
        Point2d q;
        bool inside;
    };
    const std::vector<Case> cases = {
        {"inside", {1, 1}, true},      {"outside", {3, 3}, false},
        {"on an edge", {2, 0}, true},  {"on the hypotenuse", {2, 2}, true},
        {"at a corner", {4, 0}, true}, {"beyond a corner", {5, -0.1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PointInTriangleXYf(a, b, d, c.q), c.inside);
        // Swapping two corners flips the sign of each edge test, so the answer must not depend on
        // the winding.
        EXPECT_EQ(PointInTriangleXYf(a, d, b, c.q), c.inside) << "other winding";
    }
}

TEST(ClObject, BoxOverlapCases)
{
    const Point2d lo(0, 0), hi(1, 1);
    struct Case
    {
        std::string name;
        Point2d a, b, c;
        bool overlap;
    };
    // Touching the box counts as overlap. The harder rows have no vertex in the box: in the corner
    // row the edge x + y = 1.7 passes below the corner (1, 1), whose sum is 2, so the triangle
    // covers that corner.
    const std::vector<Case> cases = {
        {"all three left of the box", {-3, -2}, {-1, 0.5}, {-2, 4}, false},
        {"all three in the bottom row", {-3, -2}, {0.5, -1}, {4, -0.5}, false},
        {"one vertex inside", {0.5, 0.5}, {5, 5}, {6, 5}, true},
        {"a vertex on the box edge", {1, 0.5}, {5, 5}, {6, 5}, true},
        {"left and right of the box", {-1, 0.5}, {2, 0.5}, {2, 0.6}, true},
        {"below and above the box", {0.5, -1}, {0.5, 2}, {0.6, 2}, true},
        {"triangle around the box", {-5, -5}, {10, -5}, {-5, 10}, true},
        {"top right corner of the box inside", {0.5, 1.2}, {1.2, 0.5}, {3, 3}, true},
        {"all beyond the top right corner", {1.5, 3}, {3, 1.5}, {3, 3}, false},
        {"right column only", {2, -1}, {3, 0.5}, {2, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TriangleOverlapsBoxXY(lo, hi, c.a, c.b, c.c), c.overlap);
        // The differing heights must not matter, as the member has to agree with the free
        // function, which sees only XY.
        const tl::cl_triangle t(Point(c.a.x, c.a.y, 0), Point(c.b.x, c.b.y, 1), Point(c.c.x, c.c.y, 2));
        EXPECT_EQ(t.OverlapsBoxXY(lo, hi), c.overlap);
    }

    // Neither end is in the box, but the line is at y of about 0.57 where x = 0, so it enters
    // through the left side.
    const tl::cl_line crossing(Point(-1, 0.5, 0), Point(2, 0.7, 1), Point(0, 0, 1), 0.0);
    const tl::cl_line outside(Point(-1, 2, 0), Point(2, 1.5, 1), Point(0, 0, 1), 0.0);
    const tl::cl_line inside(Point(0.2, 0.2, 0), Point(0.4, 0.4, 1), Point(0, 0, 1), 0.0);
    EXPECT_TRUE(crossing.OverlapsBoxXY(lo, hi));
    EXPECT_FALSE(outside.OverlapsBoxXY(lo, hi));
    EXPECT_TRUE(inside.OverlapsBoxXY(lo, hi));
    EXPECT_TRUE(tl::cl_obj_point(Point(1, 1, 0), Point(0, 0, 1)).OverlapsBoxXY(lo, hi));
    EXPECT_FALSE(tl::cl_obj_point(Point(1.001, 1, 0), Point(0, 0, 1)).OverlapsBoxXY(lo, hi));
}

// Exact separating-axis test of a triangle and a box in the plane.
bool ExactOverlap(const Point2d& lo, const Point2d& hi, const Point2d (&t)[3])
{
    const double minX = std::min({t[0].x, t[1].x, t[2].x}), maxX = std::max({t[0].x, t[1].x, t[2].x});
    const double minY = std::min({t[0].y, t[1].y, t[2].y}), maxY = std::max({t[0].y, t[1].y, t[2].y});
    // The box's own two axes come first. The comparisons are strict, so shapes that merely touch
    // are not separated.
    if (maxX < lo.x || minX > hi.x || maxY < lo.y || minY > hi.y) return false;
    const Point2d box[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
    for (int i = 0; i < 3; ++i) {
        const Point2d e = t[(i + 1) % 3] - t[i];
        const Point2d n(-e.y, e.x);
        // The sign tells on which side of the edge the third vertex lies; multiplying by it below
        // makes the test independent of winding.
        const double side = n.Dot(t[(i + 2) % 3] - t[i]);
        // With the third vertex on the edge's line there is no inner side to compare with, so this
        // edge cannot separate.
        if (side == 0.0) continue;
        bool allOut = true;
        // The edge separates the shapes only if all four corners lie strictly opposite the third
        // vertex; a corner on the line gives zero and counts as contact.
        for (const Point2d& c : box)
            if (n.Dot(c - t[i]) * side >= 0.0) allOut = false;
        if (allOut) return false;
    }
    return true;
}

bool ExactSegmentOverlap(const Point2d& lo, const Point2d& hi, const Point2d& a, const Point2d& b)
{
    if (std::max(a.x, b.x) < lo.x || std::min(a.x, b.x) > hi.x || std::max(a.y, b.y) < lo.y ||
        std::min(a.y, b.y) > hi.y)
        return false;
    const Point2d e = b - a;
    int below = 0, above = 0;
    for (const Point2d& c : {lo, Point2d(hi.x, lo.y), hi, Point2d(lo.x, hi.y)}) {
        const double s = e.Cross(c - a);
        below += s < 0.0;
        above += s > 0.0;
    }
    // The segment's line misses the box only when all four corners fall strictly on one side. For
    // (-1, 0.5) to (2, 0.7) two corners are below and two above, so it crosses.
    return below < 4 && above < 4;
}

// A box test that misses a real overlap would leave the object out of a
// bucket, and the cutter would plunge through it.
TEST(ClObject, BoxOverlapNeverMissesARealOverlap)
{
    // A fixed seed repeats the same triangles on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    // The range extends 2 beyond the box on each side, which mixes triangles that miss, cross and
    // surround it.
    std::uniform_real_distribution<double> coord(-2.0, 3.0);
    const Point2d lo(0, 0), hi(1, 1);
    int overlapping = 0;
    for (int i = 0; i < 200000; ++i) {
        const Point2d t[3] = {{coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)}};
        if (!ExactOverlap(lo, hi, t)) continue;
        ++overlapping;
        ASSERT_TRUE(TriangleOverlapsBoxXY(lo, hi, t[0], t[1], t[2]))
            << t[0].x << "," << t[0].y << " " << t[1].x << "," << t[1].y << " " << t[2].x << "," << t[2].y;
        // Edges are checked only for overlapping triangles, which loses nothing: an edge that
        // meets the box makes its triangle meet it too.
        for (int k = 0; k < 3; ++k) {
            if (ExactSegmentOverlap(lo, hi, t[k], t[(k + 1) % 3])) {
                ASSERT_TRUE(SegmentOverlapsBoxXY(lo, hi, t[k], t[(k + 1) % 3]));
            }
        }
    }
    // Guards against an empty pass: if the reference rejected nearly everything, the assertions
    // above would hardly run.
    EXPECT_GT(overlapping, 1000);
}

} // namespace
