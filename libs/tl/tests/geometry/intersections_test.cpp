/*
 * Runs line, segment, triangle, circle and Z-axis queries against tables of hand-worked cases.
 * Each loop presets the output variables to impossible values before a call, so a result that was
 * written can be told from one left alone, and then compares returns, points and parameters with
 * the table row. Where several functions answer the same question (3-D and 2-D, line and segment,
 * with and without optional outputs), one row feeds them together, so their conventions for
 * parameters and failure must stay in step.
 */
#include "tl/geometry/intersections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Starting value of output points, and also the expected value in rows where a function must leave
// its output alone. No expected hit lies here, so a stray write shows up.
const Point kUnsetPoint(99, 99, 99);

// Compares coordinate by coordinate, so the tolerance bounds each axis separately rather than the
// distance between the points, and a failure names the axis that is off.
void ExpectIntersectionNear(const Point& actual, const Point& expected, double tol)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

void ExpectIntersectionNear(const Point2d& actual, const Point2d& expected, double tol)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
}

} // namespace

TEST(Intersections, ClosestApproachOfTwoLines)
{
    // Points a1, a2 span the first line and b1, b2 the second; mua and mub are positions along
    // them, 0 at the first point and 1 at the second. When found is false, the points, parameters
    // and distance in the row are placeholders that the loop does not read.
    struct Case
    {
        const char* name;
        Point a1, a2, b1, b2;
        bool found;
        bool withinSegments;
        Point pa, pb;
        double mua, mub, distance;
    };
    // In the case that meets beyond an end, the first line runs along x from 0 to 1 and the second
    // stands at x = 3. They meet at mua = 3 / 1 = 3, outside 0 to 1, so the lines have an answer
    // while the segments do not.
    const std::vector<Case> cases = {
        {"skew, perpendicular",
         {0, 0, 0},
         {2, 0, 0},
         {1, -1, 1},
         {1, 1, 1},
         true,
         true,
         {1, 0, 0},
         {1, 0, 1},
         0.5,
         0.5,
         1.0},
        {"crossing segments",
         {0, 0, 0},
         {2, 2, 0},
         {0, 2, 0},
         {2, 0, 0},
         true,
         true,
         {1, 1, 0},
         {1, 1, 0},
         0.5,
         0.5,
         0.0},
        {"lines meet beyond an end",
         {0, 0, 0},
         {1, 0, 0},
         {3, -1, 0},
         {3, 1, 0},
         true,
         false,
         {3, 0, 0},
         {3, 0, 0},
         3.0,
         0.5,
         0.0},
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, false, false, {}, {}, 0, 0, 0},
        {"first line has two equal points",
         {1, 1, 1},
         {1, 1, 1},
         {0, 0, 0},
         {1, 0, 0},
         false,
         false,
         {},
         {},
         0,
         0,
         0},
        {"second line has two equal points",
         {0, 0, 0},
         {1, 0, 0},
         {2, 2, 2},
         {2, 2, 2},
         false,
         false,
         {},
         {},
         0,
         0,
         0},
    };
    const double tol = 1e-12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double mua = -7, mub = -7;
        Point pa = kUnsetPoint;
        // A wrong return here ends the whole test, because the checks further down depend on
        // whether an answer was written.
        ASSERT_EQ(ClosestPointsLines3d(c.a1, c.a2, c.b1, c.b2, mua, mub, pa), c.found);
        // Shares mua, mub and pa with the line call above. The checks below therefore also fail if
        // the segment form leaves clamped values behind: the case meeting at mua = 3 must still
        // show 3 after this returns false.
        EXPECT_EQ(ClosestPointsSegments3d(c.a1, c.a2, c.b1, c.b2, mua, mub, pa), c.withinSegments);
        // No distance can be negative, so -1 surviving a failed call proves that nothing was
        // written.
        double distance = -1;
        EXPECT_EQ(LineLineDistance3d(c.a1, c.a2, c.b1, c.b2, distance), c.found);

        Point2d pa2(99, 99);
        double mua2 = -7, mub2 = -7;
        // The plan view drops z, so the skew pair that passes 1 apart in space crosses here at (1,
        // 0), with the same parameters as in 3-D.
        EXPECT_EQ(ClosestPointsLines2d(Point2d(c.a1), Point2d(c.a2), Point2d(c.b1), Point2d(c.b2), pa2, &mua2,
                                       &mub2),
                  c.found);

        Point bothA = kUnsetPoint, bothB = kUnsetPoint;
        double bothMua = -7, bothMub = -7;
        EXPECT_EQ(ClosestPointsLines3dBoth(c.a1, c.a2, c.b1, c.b2, bothA, bothB, bothMua, bothMub), c.found);
        // On failure the outputs must still hold their starting values; the rest of the row has no
        // meaning then and is skipped.
        if (!c.found) {
            EXPECT_EQ(pa, kUnsetPoint);
            EXPECT_EQ(bothB, kUnsetPoint);
            EXPECT_EQ(distance, -1);
            continue;
        }
        ExpectIntersectionNear(pa, c.pa, tol);
        EXPECT_NEAR(mua, c.mua, tol);
        EXPECT_NEAR(mub, c.mub, tol);
        EXPECT_NEAR(distance, c.distance, tol);
        ExpectIntersectionNear(bothA, c.pa, tol);
        ExpectIntersectionNear(bothB, c.pb, tol);
        EXPECT_NEAR(bothMua, c.mua, tol);
        EXPECT_NEAR(bothMub, c.mub, tol);
        // Every case meets in plan view at the projection of pa.
        ExpectIntersectionNear(pa2, Point2d(c.pa), tol);
        EXPECT_NEAR(mua2, c.mua, tol);
        EXPECT_NEAR(mub2, c.mub, tol);
    }

    // Same call with the two parameter pointers left out: x runs from 0 to 2 on the first line and
    // the second stands at x = 1, giving (1, 0).
    Point2d pa2(99, 99);
    EXPECT_TRUE(ClosestPointsLines2d({0, 0}, {2, 0}, {1, -1}, {1, 1}, pa2));
    ExpectIntersectionNear(pa2, {1, 0}, tol);
}

TEST(Intersections, SegmentAndLineAgainstTriangle)
{
    // The segment needs two flags because returning false and writing nothing are separate
    // outcomes: a segment that crosses the plane outside the triangle returns false, yet still
    // stores the crossing point.
    struct Case
    {
        const char* name;
        Point p0, p1;
        bool segmentHit;
        bool segmentWritesHit;
        bool lineHit;
        Point hit;
    };
    // Right triangle in the plane z = 0, so a point is inside when x >= 0, y >= 0 and x + y <= 1,
    // apart from the slack probed below.
    const Point V0(0, 0, 0), V1(1, 0, 0), V2(0, 1, 0);
    // The end slack is bracketed from both sides. With z falling from 1 to 1 - 1 / 1.00005, the
    // plane is reached at t = 1.00005 and accepted, while t = 1.001 is refused; starting 0.00005
    // past the plane is accepted too. The edge slack is bracketed likewise, by x = -0.00005 and x
    // = -0.001.
    const std::vector<Case> cases = {
        {"through the interior", {0.25, 0.25, 1}, {0.25, 0.25, -1}, true, true, true, {0.25, 0.25, 0}},
        {"stops short of the plane", {0.25, 0.25, 1}, {0.25, 0.25, 0.5}, false, false, true, {0.25, 0.25, 0}},
        {"reaches the plane at parameter 1.00005",
         {0.25, 0.25, 1},
         {0.25, 0.25, 1 - 1 / 1.00005},
         true,
         true,
         true,
         {0.25, 0.25, 0}},
        {"reaches the plane at parameter 1.001",
         {0.25, 0.25, 1},
         {0.25, 0.25, 1 - 1 / 1.001},
         false,
         false,
         true,
         {0.25, 0.25, 0}},
        {"starts 0.00005 beyond the plane",
         {0.25, 0.25, 0.00005},
         {0.25, 0.25, 1},
         true,
         true,
         true,
         {0.25, 0.25, 0}},
        {"outside the triangle", {2, 2, 1}, {2, 2, -1}, false, true, false, {2, 2, 0}},
        {"on an edge", {0.5, 0, 1}, {0.5, 0, -1}, true, true, true, {0.5, 0, 0}},
        {"on the hypotenuse", {0.5, 0.5, 1}, {0.5, 0.5, -1}, true, true, true, {0.5, 0.5, 0}},
        {"on a vertex", {0, 1, -1}, {0, 1, 1}, true, true, true, {0, 1, 0}},
        {"within the edge slack",
         {-0.00005, 0.25, 1},
         {-0.00005, 0.25, -1},
         true,
         true,
         true,
         {-0.00005, 0.25, 0}},
        {"beyond the edge slack",
         {-0.001, 0.25, 1},
         {-0.001, 0.25, -1},
         false,
         true,
         false,
         {-0.001, 0.25, 0}},
        {"oblique", {0, 0, 1}, {0.5, 0.5, -1}, true, true, true, {0.25, 0.25, 0}},
        {"lying in the plane", {0, 0, 0}, {1, 1, 0}, false, false, false, kUnsetPoint},
        {"parallel above the plane", {0, 0, 1}, {1, 1, 1}, false, false, false, kUnsetPoint},
    };
    // Much tighter than the slack of the functions, so a hit accepted at x = -0.00005 must be
    // reported there and not moved onto the edge x = 0.
    const double tol = 1e-9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point hit = kUnsetPoint;
        EXPECT_EQ(IntersectSegmentTriangle(V0, V1, V2, c.p0, c.p1, hit), c.segmentHit);
        // A segment that ends too far from the plane leaves the point unset, even though its row
        // lists where the extended line would cross.
        ExpectIntersectionNear(hit, c.segmentWritesHit ? c.hit : kUnsetPoint, tol);

        Point lineHit = kUnsetPoint;
        EXPECT_EQ(IntersectLineTriangle(V0, V1, V2, c.p0, c.p1, lineHit), c.lineHit);
        // Compared without a flag: the line form stores the plane crossing even when it lies
        // outside the triangle. Rows parallel to the plane list the unset point as their hit.
        ExpectIntersectionNear(lineHit, c.hit, tol);
    }

    // Three points on one line span no plane. The segment does pass through (0.5, 0, 0) between
    // them, and the answer must still be no hit.
    Point hit = kUnsetPoint;
    EXPECT_FALSE(IntersectSegmentTriangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0.5, 0, 1}, {0.5, 0, -1}, hit));
}

TEST(Intersections, LineAgainstCircleInXY)
{
    // The result is the number of hits. t1 and q1 belong to the larger parameter, t2 and q2 to the
    // smaller; a tangent line fills both pairs with the same values.
    struct Case
    {
        const char* name;
        Point p1, p2;
        int result;
        double t1, t2;
        Point q1, q2;
    };
    // The height of 50 must have no influence: the circle is taken in plan view, and the z of a
    // hit comes from the line.
    const Point centre(1, 1, 50);
    const double radius = 2;
    const double r3 = std::sqrt(3.0);
    // For the first row, with f = p1 - centre in plan, a = 36, b = 2 * 6 * (-3) = -36 and c = 9 -
    // 4 = 5. The root of b^2 - 4ac = 576 is 24, so t = (36 + 24) / 72 and (36 - 24) / 72. At t =
    // 60 / 72 the height is 6 * 5 / 6 = 5.
    const std::vector<Case> cases = {
        {"through the centre, z interpolated",
         {-2, 1, 0},
         {4, 1, 6},
         2,
         60.0 / 72,
         12.0 / 72,
         {3, 1, 5},
         {-1, 1, 1}},
        {"off-centre chord, hits beyond the points",
         {2, 1, 0},
         {2, 2, 0},
         2,
         r3,
         -r3,
         {2, 1 + r3, 0},
         {2, 1 - r3, 0}},
        {"tangent", {-5, 3, 0}, {5, 3, 0}, 1, 0.6, 0.6, {1, 3, 0}, {1, 3, 0}},
        {"misses", {-5, 4, 0}, {5, 4, 0}, 0, 0, 0, kUnsetPoint, kUnsetPoint},
        {"two equal points", {1, 1, 0}, {1, 1, 0}, 0, 0, 0, kUnsetPoint, kUnsetPoint},
    };
    const double tol = 1e-12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows without a hit expect 0 here, not -7, so the function has to write both parameters
        // even then; only the two points stay untouched.
        double t1 = -7, t2 = -7;
        Point q1 = kUnsetPoint, q2 = kUnsetPoint;
        EXPECT_EQ(IntersectLineCircleXY(c.p1, c.p2, centre, radius, t1, t2, q1, q2), c.result);
        EXPECT_NEAR(t1, c.t1, tol);
        EXPECT_NEAR(t2, c.t2, tol);
        ExpectIntersectionNear(q1, c.q1, tol);
        ExpectIntersectionNear(q2, c.q2, tol);
    }
}

TEST(Intersections, PointAgainstLineAndSegment)
{
    // The line columns describe the foot of the perpendicular on the unbounded line, the segment
    // columns the nearest point once t is held between 0 and 1.
    struct Case
    {
        const char* name;
        Point a, b, p;
        double lineDistance, lineT;
        Point lineClosest;
        double segmentDistance, segmentT;
        Point segmentClosest;
    };
    // For the point (-3, 4) before the start, t = -3 / 4 = -0.75 and the line is 4 away. The
    // segment holds t at 0 and measures to (0, 0, 0), which is sqrt(9 + 16) = 5.
    const std::vector<Case> cases = {
        {"before the start", {0, 0, 0}, {4, 0, 0}, {-3, 4, 0}, 4, -0.75, {-3, 0, 0}, 5, 0, {0, 0, 0}},
        {"beyond the end", {0, 0, 0}, {4, 0, 0}, {7, 4, 0}, 4, 1.75, {7, 0, 0}, 5, 1, {4, 0, 0}},
        {"beside the middle", {0, 0, 0}, {4, 0, 0}, {1, 3, 0}, 3, 0.25, {1, 0, 0}, 3, 0.25, {1, 0, 0}},
        {"diagonal line",
         {1, 1, 0},
         {3, 3, 0},
         {3, 1, 0},
         std::sqrt(2.0),
         0.5,
         {2, 2, 0},
         std::sqrt(2.0),
         0.5,
         {2, 2, 0}},
        // Two equal points measure to that point instead of dividing by zero.
        {"two equal points", {1, 1, 0}, {1, 1, 0}, {4, 5, 0}, 5, 0, {1, 1, 0}, 5, 0, {1, 1, 0}},
    };
    const double tol = 1e-12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double distance = -1, t = -7;
        Point closest = kUnsetPoint;
        ASSERT_TRUE(PointLineDistance3d(c.a, c.b, c.p, distance, &closest, t));
        EXPECT_NEAR(distance, c.lineDistance, tol);
        EXPECT_NEAR(t, c.lineT, tol);
        ExpectIntersectionNear(closest, c.lineClosest, tol);

        // The final argument below makes the call refuse a foot outside the two points instead of
        // clamping it. Both ends count as inside, and so do two equal points, whose t is 0.
        const bool inside = c.lineT >= 0 && c.lineT <= 1;
        distance = -1;
        closest = kUnsetPoint;
        EXPECT_EQ(PointLineDistance3d(c.a, c.b, c.p, distance, &closest, t, true), inside);
        if (!inside) {
            EXPECT_EQ(distance, -1);
            EXPECT_EQ(closest, kUnsetPoint);
        }

        closest = kUnsetPoint;
        double segT = -7;
        EXPECT_NEAR(PointSegmentDistance3d(c.a, c.b, c.p, &closest, &segT), c.segmentDistance, tol);
        EXPECT_NEAR(segT, c.segmentT, tol);
        ExpectIntersectionNear(closest, c.segmentClosest, tol);

        // The table points have z = 0, so dropping z must change neither distance nor parameter.
        double distance2 = -1, t2 = -7;
        Point2d closest2(99, 99);
        EXPECT_TRUE(PointLineDistance2d(Point2d(c.a), Point2d(c.b), Point2d(c.p), distance2, &closest2, &t2));
        EXPECT_NEAR(distance2, c.lineDistance, tol);
        EXPECT_NEAR(t2, c.lineT, tol);
        ExpectIntersectionNear(closest2, Point2d(c.lineClosest), tol);
    }

    // Off the plane of the examples: the 3-D forms measure z as well.
    EXPECT_NEAR(PointSegmentDistance3d({0, 0, 0}, {4, 0, 0}, {2, 3, 4}), 5, 1e-12);
}

TEST(Intersections, FlooredSegmentDistances)
{
    // The floor of 1e-5 on |b - a|^2 makes a zero-length segment measure to a
    // and shortens t on segments shorter than about 0.0032.
    struct Case
    {
        const char* name;
        Point a, b, p;
        double distance;
        double t;
    };
    // For the 0.001 long segment, the dot product of p - a and b - a is 1e-6 and so is the squared
    // length. Dividing by the floor of 1e-5 gives t = 0.1 where the true ratio would be 1, so the
    // closest point is at x = 0.0001 and not at b.
    const double shortT = 1e-6 / 1e-5;
    const std::vector<Case> cases = {
        {"before the start", {0, 0, 0}, {4, 0, 0}, {-3, 4, 0}, 5, 0},
        {"beyond the end", {0, 0, 0}, {4, 0, 0}, {7, 4, 0}, 5, 1},
        {"beside the middle", {0, 0, 0}, {4, 0, 0}, {1, 3, 0}, 3, 0.25},
        {"zero length", {1, 1, 0}, {1, 1, 0}, {4, 5, 0}, 5, 0},
        {"shorter than the floor",
         {0, 0, 0},
         {0.001, 0, 0},
         {0.001, 1, 0},
         std::sqrt((0.001 - 0.001 * shortT) * (0.001 - 0.001 * shortT) + 1),
         shortT},
    };
    const double tol = 1e-12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(PointSegmentDistance(c.a, c.b, c.p), c.distance, tol);

        const Point2d a(c.a), b(c.b), p(c.p);
        Point2d closest(99, 99);
        double t = -7;
        EXPECT_NEAR(PointSegmentDistance2d(a, b, p, &closest, &t), c.distance, tol);
        EXPECT_NEAR(t, c.t, tol);
        // Rebuilt from the expected t, so the point and the parameter must agree with each other,
        // including on the segment that the floor shortens.
        ExpectIntersectionNear(closest, a + (b - a) * c.t, tol);
        EXPECT_NEAR(PointSegmentDistance2d(a, b, p), c.distance, tol);
        // The squared form has to apply the same clamping and the same floor, or it would rank
        // short segments differently from the plain distance.
        EXPECT_NEAR(PointSegmentDistanceSquared2d(a, b, p), c.distance * c.distance, tol);
    }

    EXPECT_NEAR(PointSegmentDistance({0, 0, 0}, {4, 0, 0}, {2, 3, 4}), 5, tol);
}

TEST(Intersections, ClosestPointOnLineWithAndWithoutClamping)
{
    struct Case
    {
        const char* name;
        Point a, b, p;
        bool clamp;
        double distance, t;
        Point closest;
    };
    // One point is tried both ways: unclamped it gives t = -0.75 at distance 4, clamped t = 0 at
    // distance 5. With zero length, t is 0 even without clamping, and the distance is measured to
    // a.
    const std::vector<Case> cases = {
        {"unclamped before the start", {0, 0, 0}, {4, 0, 0}, {-3, 4, 0}, false, 4, -0.75, {-3, 0, 0}},
        {"clamped before the start", {0, 0, 0}, {4, 0, 0}, {-3, 4, 0}, true, 5, 0, {0, 0, 0}},
        {"clamped beyond the end", {0, 0, 0}, {4, 0, 0}, {7, 0, 4}, true, 5, 1, {4, 0, 0}},
        {"inside, 3-D", {0, 0, 0}, {4, 0, 0}, {1, 3, 4}, true, 5, 0.25, {1, 0, 0}},
        {"zero length", {1, 1, 1}, {1, 1, 1}, {1, 4, 5}, false, 5, 0, {1, 1, 1}},
    };
    const double tol = 1e-12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point closest = kUnsetPoint;
        double t = -7;
        EXPECT_NEAR(ClosestPointOnLine(c.a, c.b, c.p, &closest, t, c.clamp), c.distance, tol);
        EXPECT_NEAR(t, c.t, tol);
        ExpectIntersectionNear(closest, c.closest, tol);
        // Reset so that the call with a null point pointer has to produce t itself rather than
        // inherit it.
        t = -7;
        EXPECT_NEAR(ClosestPointOnLine(c.a, c.b, c.p, nullptr, t, c.clamp), c.distance, tol);
        EXPECT_NEAR(t, c.t, tol);
    }
}

TEST(Intersections, ClosestPointToZAxis)
{
    struct Case
    {
        const char* name;
        Point p0, p1;
        bool found;
        Point point;
        double t;
    };
    // The parameter is not clamped: from (2, -4, 0) towards (2, -2, 2), y reaches 0 at t = 2,
    // giving (2, 0, 4). A vertical line is equally far from the axis along its whole length, so
    // there is no single answer and both outputs stay untouched.
    const std::vector<Case> cases = {
        {"parallel to y", {1, 0, 0}, {1, 1, 0}, true, {1, 0, 0}, 0},
        {"through the axis, rising", {-1, -1, 5}, {1, 1, 7}, true, {0, 0, 6}, 0.5},
        {"beyond p1", {2, -4, 0}, {2, -2, 2}, true, {2, 0, 4}, 2},
        {"vertical", {1, 1, 0}, {1, 1, 5}, false, kUnsetPoint, -7},
        {"two equal points", {1, 2, 3}, {1, 2, 3}, false, kUnsetPoint, -7},
    };
    const double tol = 1e-6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point point = kUnsetPoint;
        double t = -7;
        EXPECT_EQ(c.p0.ClosestPointToZAxis(c.p1, point, t), c.found);
        ExpectIntersectionNear(point, c.point, tol);
        EXPECT_NEAR(t, c.t, tol);

        // Cleared again so the Pointf form cannot pass on results left by the Point form; it must
        // find the same point, also delivered as a Point.
        point = kUnsetPoint;
        t = -7;
        EXPECT_EQ(Pointf(c.p0).ClosestPointToZAxis(Pointf(c.p1), point, t), c.found);
        ExpectIntersectionNear(point, c.point, tol);
        EXPECT_NEAR(t, c.t, tol);
    }
}
