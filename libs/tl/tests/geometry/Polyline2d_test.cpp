/*
 * Checks a plan-view polyline class and the free 2D segment functions with GoogleTest. Small
 * helpers build polylines from lists of coordinates and compare results point by point within a
 * tolerance. Most tests walk a table of named cases, and SCOPED_TRACE puts the case name into a
 * failure message. Operations that edit in place run on a local copy, because the table rows are
 * const. The random tests use fixed seeds and check properties such as a distance bound or a
 * preserved length instead of exact output.
 */
#include "tl/geometry/Polyline2d.h"

#include "geometry/polyline_fixtures.h"
#include "tl/core/Exception.h"
#include "tl/geometry/Polyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Pts = std::vector<Point2d>;

// Adds the points one at a time, so repeated points stay in the polyline and an empty list gives
// an empty one; several degenerate cases below depend on both.
CPolyline2d Make(const Pts& pts)
{
    CPolyline2d p;
    for (const auto& q : pts) p.AddPoint(q);
    return p;
}

// Drops z from the shared fixture. The corners run counter-clockwise from (0, 0), and `closed`
// adds (0, 0) again as a fifth point.
CPolyline2d Square2d(bool closed = false)
{
    return CPolyline2d(tl::test::UnitSquare(closed));
}

// The size check must come first and must be an ASSERT, since it keeps the loop from indexing past
// `expected`. It only leaves this helper, so the calling test goes on after a mismatch. The
// tolerance applies to x and y separately.
void ExpectPoints(const CPolyline2d& p, const Pts& expected, double tol = 1e-12)
{
    ASSERT_EQ(p.Size(), static_cast<int>(expected.size()));
    for (int i = 0; i < p.Size(); ++i) {
        EXPECT_NEAR(p[i].x, expected[static_cast<std::size_t>(i)].x, tol) << "point " << i;
        EXPECT_NEAR(p[i].y, expected[static_cast<std::size_t>(i)].y, tol) << "point " << i;
    }
}

} // namespace

TEST(Polyline2d, BuildingAndConversion)
{
    CPolyline2d p;
    // Add returns something further calls can be chained on, and AddZeroPoints(2) accounts for the
    // two (0, 0) entries in the expected list.
    p.Add(1, 2).Add(Point2d(3, 4)).AddZeroPoints(2);
    // A pair is accepted as a point, first as x and second as y.
    p.AddPoint(std::make_pair(5.0, 6.0));
    ExpectPoints(p, {{1, 2}, {3, 4}, {0, 0}, {0, 0}, {5, 6}});

    const CPolyline2d tail = Make({{7, 8}, {9, 10}});
    // The return value is the index at which the first appended point lands: five points were
    // present, so 5.
    EXPECT_EQ(p.AppendAt(tail), 5);
    EXPECT_EQ(p.Size(), 7);
    EXPECT_EQ(p.Back(), Point2d(9, 10));

    CPolyline threeD;
    threeD.Add(1, 2, 3).Add(4, 5, 6);
    ExpectPoints(CPolyline2d(threeD), {{1, 2}, {4, 5}});
    // The braces matter: with parentheses this line would declare a function named `back` taking a
    // CPolyline2d parameter.
    const CPolyline back{CPolyline2d(threeD)};
    // The z of 6 was lost on the way through 2D and comes back as 0.
    EXPECT_EQ(back[1], Point(4, 5, 0));
    // 0.1 and 0.2 have no exact binary form, so the comparison is against the float literals,
    // which round the same way as the conversion.
    const CPolylinef backf(Make({{0.1, 0.2}}));
    EXPECT_EQ(backf[0], Pointf(0.1f, 0.2f, 0.0f));
}

TEST(Polyline2d, CloseComparesExactly)
{
    struct Case
    {
        std::string name;
        Pts in;
        Pts out;
    };
    // Only an exact match of first and last point counts as closed. In the third row the ends are
    // 1e-6 apart, and Close still appends a copy of the first point. A single point and an empty
    // polyline stay as they are, as there is nothing to join.
    const std::vector<Case> cases = {
        {"open", {{0, 0}, {1, 0}}, {{0, 0}, {1, 0}, {0, 0}}},
        {"already closed", {{0, 0}, {1, 0}, {0, 0}}, {{0, 0}, {1, 0}, {0, 0}}},
        {"ends nearer than 1e-5", {{0, 0}, {0, 0.000001}}, {{0, 0}, {0, 0.000001}, {0, 0}}},
        {"one point", {{1, 1}}, {{1, 1}}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline2d p = Make(c.in);
        p.Close();
        ExpectPoints(p, c.out);
    }
}

TEST(Polyline2d, SetStartIndexTrimAndTransforms)
{
    CPolyline2d p = Make({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    // Rotates the sequence so that old index 2 comes first; the cyclic order is kept and the
    // points before it move to the end.
    p.SetStartIndex(2);
    ExpectPoints(p, {{2, 0}, {3, 0}, {0, 0}, {1, 0}});
    // Index 0 is already the start, so the order from the previous call must remain.
    p.SetStartIndex(0);
    ExpectPoints(p, {{2, 0}, {3, 0}, {0, 0}, {1, 0}});

    CPolyline2d three = Make({{0, 0}, {1, 0}, {2, 0}});
    // A try block is used instead of EXPECT_THROW because the message is checked too. FAIL leaves
    // the test if nothing is thrown.
    try {
        three.Trim(3);
        FAIL() << "Trim(3) did not throw";
    } catch (const tl::Exception& e) {
        EXPECT_EQ(e.message, "CPolyline2d::Trim(), index >= size");
    }
    // The failed Trim must leave the points alone; the next call works on the same object.
    EXPECT_EQ(three.Size(), 3);
    // The argument is the number of points to keep, so 1 leaves only the first.
    three.Trim(1);
    ExpectPoints(three, {{0, 0}});
    CPolyline2d empty;
    // Even 0 is rejected here, since the index 0 is not below the size 0.
    EXPECT_THROW(empty.Trim(0), tl::Exception);

    CPolyline2d r = Make({{1, 0}, {3, 1}});
    // Takes degrees and a centre, with positive angles counter-clockwise: (3, 1) about the origin
    // becomes (-1, 3). The tolerance in ExpectPoints absorbs the rounding of the sine and cosine.
    r.Rotate(90, 0, 0);
    ExpectPoints(r, {{0, 1}, {-1, 3}});
    // About (1, 1), the point (0, 1) has offset (-1, 0), which a clockwise quarter turn makes (0,
    // 1), giving (1, 2).
    r.Rotate(-90, 1, 1);
    ExpectPoints(r, {{1, 2}, {3, 3}});
    r.Translate(-1, 1);
    ExpectPoints(r, {{0, 3}, {2, 4}});
}

TEST(Polyline2d, MeasuresAndOrientation)
{
    struct Case
    {
        std::string name;
        CPolyline2d poly;
        double area;
        int orientation;
    };
    // Reverse works in place, so the clockwise variants need named objects before the table can
    // copy them.
    CPolyline2d cw = Square2d();
    cw.Reverse();
    CPolyline2d cwClosed = Square2d(true);
    cwClosed.Reverse();
    // Area is unsigned, and the direction shows only in the orientation: 1 counter-clockwise, -1
    // clockwise, 0 when no area is enclosed. The repeated end point of a closed square must change
    // neither value.
    const std::vector<Case> cases = {
        {"square ccw", Square2d(), 1.0, 1},
        {"square cw", cw, 1.0, -1},
        {"square cw closed", cwClosed, 1.0, -1},
        {"square ccw closed", Square2d(true), 1.0, 1},
        {"triangle", Make({{0, 0}, {1, 0}, {0, 1}}), 0.5, 1},
        {"collinear", Make({{0, 0}, {1, 0}, {2, 0}}), 0.0, 0},
        {"two points", Make({{0, 0}, {1, 1}}), 0.0, 0},
        {"empty", CPolyline2d(), 0.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.poly.Area(), c.area);
        EXPECT_EQ(c.poly.GetOrientation(), c.orientation);
    }

    // The closed form is used because its fifth point supplies the fourth side, giving four sides
    // of length 1.
    EXPECT_DOUBLE_EQ(Square2d(true).Length(), 4.0);
    EXPECT_EQ(Make({{1, 1}}).Length(), 0.0);

    CPolyline2d collinear = Make({{0, 0}, {1, 0}, {2, 0}});
    // False reports that no orientation could be established, but it does not mean the polyline
    // was left alone: the order is reversed, so (2, 0) is now in front.
    EXPECT_FALSE(collinear.MakeCCW());
    EXPECT_EQ(collinear.Front(), Point2d(2, 0));
    CPolyline2d square = Square2d();
    EXPECT_TRUE(square.MakeCW());
    EXPECT_EQ(square.GetOrientation(), -1);
    // The second call finds the square already clockwise and must not flip it back, while still
    // returning true.
    EXPECT_TRUE(square.MakeCW());
    EXPECT_EQ(square.GetOrientation(), -1);
    EXPECT_TRUE(square.MakeCCW());
    EXPECT_EQ(square.GetOrientation(), 1);
}

TEST(Polyline2d, WindingNumberAndLowestPoint)
{
    CPolyline2d cw = Square2d();
    cw.Reverse();
    // The open square is treated as if it were closed: the side from (0, 1) back to (0, 0) is
    // implied, so open and closed forms give the same count.
    EXPECT_EQ(Square2d().WindingNumber({0.5, 0.5}), 1);
    EXPECT_EQ(Square2d(true).WindingNumber({0.5, 0.5}), 1);
    EXPECT_EQ(cw.WindingNumber({0.5, 0.5}), -1);
    EXPECT_EQ(Square2d().WindingNumber({2, 0.5}), 0);
    // Two points enclose nothing, so the result is 0 even though the query lies on the segment.
    EXPECT_EQ(Make({{0, 0}, {1, 0}}).WindingNumber({0.5, 0}), 0);

    struct Case
    {
        std::string name;
        Pts pts;
        int lowest;
    };
    // The smallest y wins, then the larger x, then the lower index. In the first row y is 0
    // throughout and x is 0, 2, 1, so index 1 is chosen. An empty polyline gives -1.
    const std::vector<Case> cases = {
        {"equal y, larger x wins", {{0, 0}, {2, 0}, {1, 0}}, 1},
        {"smallest y", {{0, 1}, {5, 2}, {3, -1}, {4, 0}}, 2},
        {"identical points: first", {{1, 0}, {1, 0}, {0, 1}}, 0},
        {"empty", {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Make(c.pts).LowestPointIndex(), c.lowest);
    }
}

TEST(Polyline2d, Bounds)
{
    // The minimum takes x from the second point and y from the first, and the maximum does the
    // opposite, so a box copied from any single point would fail.
    const CPolyline2d p = Make({{1, -2}, {-3, 4}, {0, 0}});
    const Bounds2d b = p.GetBounds2d();
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetMin(), Point2d(-3, -2));
    EXPECT_EQ(b.GetMax(), Point2d(1, 4));
    // The 3D box of a flat polyline lies at z = 0 on both sides.
    const tl::Bounds box = p.GetBounds();
    ASSERT_TRUE(box.IsValid());
    EXPECT_EQ(box.GetMin(), Point(-3, -2, 0));
    EXPECT_EQ(box.GetMax(), Point(1, 4, 0));

    // Without points there is no box, and IsValid is how a caller can tell.
    EXPECT_FALSE(CPolyline2d().GetBounds2d().IsValid());
    EXPECT_FALSE(CPolyline2d().GetBounds().IsValid());
}

TEST(Polyline2d, PlanViewPointFunctions)
{
    Point2d c;
    // The result is the squared distance: 3 units away gives 9. The foot of the perpendicular goes
    // into `c`.
    EXPECT_DOUBLE_EQ(ClosestPointOnSegment2d({0, 0}, {10, 0}, {5, 3}, c), 9.0);
    EXPECT_EQ(c, Point2d(5, 0));
    // The foot would fall at x = -3, before the segment, so it is held at the start: 3 * 3 + 4 * 4
    // = 25.
    EXPECT_DOUBLE_EQ(ClosestPointOnSegment2d({0, 0}, {10, 0}, {-3, 4}, c), 25.0);
    EXPECT_EQ(c, Point2d(0, 0));
    // A zero-length segment measures to its start instead of dividing by 0.
    EXPECT_DOUBLE_EQ(ClosestPointOnSegment2d({1, 1}, {1, 1}, {4, 5}, c), 25.0);
    EXPECT_EQ(c, Point2d(1, 1));

    // Starts at a value no call below should produce, so an output left unwritten would show up.
    double t = -1;
    // The last argument false selects the endless line: the foot lies at x = 20, twice the
    // segment's length from its start, so t is 2 and the distance stays 3.
    EXPECT_DOUBLE_EQ(PointLineDistance2d({0, 0}, {10, 0}, {20, 3}, &c, t, false), 3.0);
    EXPECT_DOUBLE_EQ(t, 2.0);
    EXPECT_EQ(c, Point2d(20, 0));
    // With true the foot is held at the end (10, 0), giving offsets 10 and 3 and t = 1. The
    // closest point is optional, and a null pointer is accepted for it.
    EXPECT_DOUBLE_EQ(PointLineDistance2d({0, 0}, {10, 0}, {20, 3}, nullptr, t, true), std::hypot(10.0, 3.0));
    EXPECT_DOUBLE_EQ(t, 1.0);
    // A segment without length has no direction, so the distance goes to its start, hypot(3, 4) =
    // 5, and t is 0.
    EXPECT_DOUBLE_EQ(PointLineDistance2d({2, 2}, {2, 2}, {5, 6}, &c, t, true), 5.0);
    EXPECT_EQ(t, 0.0);

    // The tolerance is exclusive, as the next line shows. The foot must also fall within the
    // segment: (10.5, 0) is only 0.5 from the end and is still refused. A segment only 1e-6 long
    // is not near even its own start.
    EXPECT_TRUE(PointNearSegment2d({0, 0}, {10, 0}, {5, 0.5}, 1.0));
    EXPECT_FALSE(PointNearSegment2d({0, 0}, {10, 0}, {5, 1.0}, 1.0));
    EXPECT_FALSE(PointNearSegment2d({0, 0}, {10, 0}, {10.5, 0}, 1.0));
    EXPECT_FALSE(PointNearSegment2d({0, 0}, {0.000001, 0}, {0, 0}, 1.0));

    // Only the sign is tested: positive left of the directed line, negative right of it, and 0 on
    // it, even beyond the segment's end.
    EXPECT_GT(IsLeft2d({0, 0}, {1, 0}, {0, 1}), 0.0);
    EXPECT_LT(IsLeft2d({0, 0}, {1, 0}, {0, -1}), 0.0);
    EXPECT_EQ(IsLeft2d({0, 0}, {1, 0}, {5, 0}), 0.0);
}

TEST(Polyline2d, NearestQueries)
{
    const CPolyline2d big = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The query is one unit from both points, and the tie goes to the lower index.
    EXPECT_EQ(Make({{0, 0}, {2, 0}}).NearestIndex(1, 0), 0);
    EXPECT_EQ(big.NearestIndex({9, 9}), 2);

    struct Case
    {
        std::string name;
        Point2d p;
        bool closed;
        int segment;
    };
    // Segment i runs from point i - 1 to point i, so 0 is free to mean that point 0 is the
    // nearest, and the closing segment gets the number 4. In the third row the open sides come no
    // nearer to (-1, 5) than the distance sqrt(26) to point 0; closing adds a side only 1 away.
    const std::vector<Case> cases = {
        {"first side", {5, -1}, false, 1},
        {"second side", {11, 5}, false, 2},
        {"left side, open: nothing nearer than point 0", {-1, 5}, false, 0},
        {"left side, closed: the closing segment", {-1, 5}, true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(big.NearestSegmentIndex(c.p, c.closed), c.segment);
    }
    EXPECT_EQ(CPolyline2d().NearestSegmentIndex({1, 1}, true), 0);
    // A zero-length segment is never chosen.
    EXPECT_EQ(Make({{0, 0}, {5, 0}, {5, 0}, {5, 5}}).NearestSegmentIndex({6, 2}, false), 3);

    // With one point the answer is that point, and an empty polyline gives (0, 0), which a caller
    // cannot tell from a real result.
    EXPECT_EQ(Make({{1, 1}}).NearestPoint({3, 4}), Point2d(1, 1));
    EXPECT_EQ(CPolyline2d().NearestPoint({3, 4}), Point2d(0, 0));
    EXPECT_EQ(big.NearestPoint({12, 4}), Point2d(10, 4));
}

// GoogleTest runs suites whose names end in DeathTest before the others, which is why this case
// has its own suite. The parentheses are escaped because the expected text is a regular
// expression.
TEST(Polyline2dDeathTest, NearestIndexOfEmptyPolylineAsserts)
{
    EXPECT_DEATH(CPolyline2d().NearestIndex({0, 0}), "Size\\(\\) > 0");
}

TEST(Polyline2d, DistanceAndNearness)
{
    const CPolyline2d seg = Make({{-1, 0}, {1, 0}});
    EXPECT_DOUBLE_EQ(seg.Distance({0, 1}), 1.0);
    // The nearest place is the end (1, 0), 3 and 4 away, so the distance is 5. An empty polyline
    // answers -1, which no real distance can be.
    EXPECT_DOUBLE_EQ(seg.Distance({4, 4}), 5.0);
    EXPECT_DOUBLE_EQ(Make({{0, 0}}).Distance({3, 4}), 5.0);
    EXPECT_EQ(CPolyline2d().Distance({0, 1}), -1.0);

    const CPolyline2d a = Make({{0, 0}, {10, 0}});
    const CPolyline2d b = Make({{0, 0}, {10, 0}, {10, 5}});
    // The measure is one-sided: it looks at the calling polyline's points against the other's
    // path. Both points of `a` lie on `b`, giving 0, while (10, 5) of `b` is 5 away from `a`.
    EXPECT_DOUBLE_EQ(a.MaxDistanceTo(b), 0.0);
    EXPECT_DOUBLE_EQ(b.MaxDistanceTo(a), 5.0);
    EXPECT_EQ(a.MaxDistanceTo(CPolyline2d()), -1.0);
    EXPECT_EQ(CPolyline2d().MaxDistanceTo(a), -1.0);

    EXPECT_TRUE(a.IsNear({10.5, 0}, 0.5)); // a vertex at exactly the tolerance
    EXPECT_TRUE(a.IsNear({5, 0.4}, 0.5));  // a segment closer than it
    EXPECT_FALSE(a.IsNear({5, 0.5}, 0.5)); // a segment at exactly the tolerance
    EXPECT_FALSE(CPolyline2d().IsNear({0, 0}, 1.0));
}

TEST(Polyline2d, PointAtFractionAndClosestPoint)
{
    struct Case
    {
        std::string name;
        CPolyline2d poly;
        double f;
        Point2d expected;
    };
    const CPolyline2d seg = Make({{0, 0}, {10, 0}});
    // The fraction runs along the length. In the two-segment row the total is 20, so 0.75 is 15
    // along, 5 into the second segment. Fractions outside 0 to 1 are clamped, and NaN ends up at
    // the last point.
    const std::vector<Case> cases = {
        {"middle", seg, 0.5, {5, 0}},
        {"below 0 clamps", seg, -2, {0, 0}},
        {"above 1 clamps", seg, 1.5, {10, 0}},
        {"second segment", Make({{0, 0}, {10, 0}, {10, 10}}), 0.75, {10, 5}},
        {"on a vertex", Make({{0, 0}, {10, 0}, {10, 10}}), 0.5, {10, 0}},
        {"empty", CPolyline2d(), 0.5, {0, 0}},
        // Nothing to walk along: the answer is still on the polyline.
        {"all points equal", Make({{3, 4}, {3, 4}, {3, 4}}), 0.5, {3, 4}},
        {"NaN fraction", seg, std::nan(""), {10, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Point2d p = c.poly.PointAtFraction(c.f);
        EXPECT_NEAR(p.x, c.expected.x, 1e-12);
        EXPECT_NEAR(p.y, c.expected.y, 1e-12);
    }

    // The odd starting values make it visible whether a call writes its outputs.
    Point2d closest(-7, -7);
    double distance = -7;
    EXPECT_DOUBLE_EQ(seg.ClosestPoint({5, 3}, closest, distance), 0.5);
    EXPECT_EQ(closest, Point2d(5, 0));
    EXPECT_DOUBLE_EQ(distance, 3.0);

    // -1 marks an empty polyline, and both outputs keep what the previous call stored.
    EXPECT_EQ(CPolyline2d().ClosestPoint({5, 3}, closest, distance), -1.0);
    EXPECT_EQ(closest, Point2d(5, 0)); // untouched
    EXPECT_DOUBLE_EQ(distance, 3.0);

    // A polyline without length has no fraction to divide out: 0, not NaN.
    EXPECT_EQ(Make({{1, 1}}).ClosestPoint({4, 5}, closest, distance), 0.0);
    EXPECT_EQ(closest, Point2d(1, 1));
    EXPECT_DOUBLE_EQ(distance, 5.0);
    EXPECT_EQ(Make({{1, 1}, {1, 1}, {1, 1}}).ClosestPoint({4, 5}, closest, distance), 0.0);
    EXPECT_EQ(closest, Point2d(1, 1));
    EXPECT_DOUBLE_EQ(distance, 5.0);

    // Fraction and point agree along a circle.
    const CPolyline2d circle(tl::test::Circle(64, 3.0));
    for (double f : {0.1, 0.33, 0.5, 0.9}) {
        SCOPED_TRACE(f);
        const Point2d p = circle.PointAtFraction(f);
        EXPECT_NEAR(circle.ClosestPoint(p, closest, distance), f, 1e-9);
        EXPECT_NEAR(distance, 0.0, 1e-9);
    }
}

TEST(Polyline2d, InsertAtFraction)
{
    struct Case
    {
        std::string name;
        CPolyline2d poly;
        double f;
        double tolerance;
        int index;
        Pts after;
    };
    const CPolyline2d seg = Make({{0, 0}, {10, 0}});
    // The result is the index of the new vertex, or of an existing one within the tolerance. In
    // the second row both ends are 5 away with tolerance 6, and the start is taken. With tolerance
    // 0 a second (10, 0) goes in before the last point. Fractions outside 0 to 1 give -1 here,
    // unlike PointAtFraction, which clamps. A polyline of zero length reuses vertex 0.
    const std::vector<Case> cases = {
        {"inserts", seg, 0.5, 0.1, 1, {{0, 0}, {5, 0}, {10, 0}}},
        {"reuses the start", seg, 0.5, 6, 0, {{0, 0}, {10, 0}}},
        {"reuses the end", seg, 0.999, 0.1, 1, {{0, 0}, {10, 0}}},
        {"second segment",
         Make({{0, 0}, {10, 0}, {10, 10}}),
         0.75,
         0.1,
         2,
         {{0, 0}, {10, 0}, {10, 5}, {10, 10}}},
        {"vertex, tolerance 0 still inserts", seg, 1.0, 0.0, 1, {{0, 0}, {10, 0}, {10, 0}}},
        {"below 0", seg, -0.1, 0.1, -1, {{0, 0}, {10, 0}}},
        {"above 1", seg, 1.1, 0.1, -1, {{0, 0}, {10, 0}}},
        {"one point", Make({{1, 1}}), 0.5, 0.1, -1, {{1, 1}}},
        {"zero length", Make({{1, 1}, {1, 1}}), 0.5, 0.1, 0, {{1, 1}, {1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline2d p = c.poly;
        EXPECT_EQ(p.InsertAtFraction(c.f, c.tolerance), c.index);
        ExpectPoints(p, c.after);
    }
}

TEST(Polyline2d, Simplify)
{
    struct Case
    {
        std::string name;
        CPolyline2d poly;
        double tolerance;
        int removed;
        Pts after;
    };
    // The tolerance is inclusive, and a two-point result shorter than it shrinks to the first
    // point. In the row of equal maxima (1, 1) and (2, 1) are both 1 from the chord. The first is
    // kept, after which (2, 1) is only about 0.447 from the chord (1, 1) to (3, 0) and goes.
    // Splitting at the second would have kept (2, 1) instead.
    const std::vector<Case> cases = {
        {"bump within tolerance", Make({{0, 0}, {1, 0.05}, {2, 0}}), 0.1, 1, {{0, 0}, {2, 0}}},
        {"bump beyond tolerance", Make({{0, 0}, {1, 0.2}, {2, 0}}), 0.1, 0, {{0, 0}, {1, 0.2}, {2, 0}}},
        {"bump at exactly the tolerance", Make({{0, 0}, {1, 0.5}, {2, 0}}), 0.5, 1, {{0, 0}, {2, 0}}},
        {"short two-point polyline", Make({{0, 0}, {0.05, 0}}), 0.1, 1, {{0, 0}}},
        {"two points far apart", Make({{0, 0}, {1, 0}}), 0.1, 0, {{0, 0}, {1, 0}}},
        {"collapses to two short points", Make({{0, 0}, {0.01, 0.01}, {0.02, 0}}), 0.1, 2, {{0, 0}}},
        {"closed square kept", Square2d(true), 0.5, 0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}},
        {"closed loop within tolerance", Make({{0, 0}, {0.01, 0}, {0, 0.01}, {0, 0}}), 0.1, 3, {{0, 0}}},
        {"first of equal maxima splits",
         Make({{0, 0}, {1, 1}, {2, 1}, {3, 0}}),
         0.5,
         1,
         {{0, 0}, {1, 1}, {3, 0}}},
        {"one point", Make({{1, 1}}), 1.0, 0, {{1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline2d p = c.poly;
        EXPECT_EQ(p.Simplify(c.tolerance), c.removed);
        ExpectPoints(p, c.after);
    }
}

TEST(Polyline2d, Densify)
{
    struct Case
    {
        std::string name;
        CPolyline2d poly;
        double step;
        bool closed;
        Pts after;
    };
    const CPolyline2d seg = Make({{0, 0}, {3, 0}});
    // A segment is cut into equal parts no longer than the step: length 1 with step 0.4 needs
    // three parts of 1/3. Closed also fills the way back to the start without repeating it, so the
    // first row ends at (1, 0). Zero-length segments keep both points, and a step of 0 or less has
    // no effect.
    const std::vector<Case> cases = {
        {"closed runs back to the start", seg, 1, true, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 0}, {1, 0}}},
        {"open keeps its end", seg, 1, false, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"uneven step", Make({{0, 0}, {1, 0}}), 0.4, false, {{0, 0}, {1.0 / 3, 0}, {2.0 / 3, 0}, {1, 0}}},
        {"zero-length segment", Make({{0, 0}, {0, 0}, {2, 0}}), 1, false, {{0, 0}, {0, 0}, {1, 0}, {2, 0}}},
        {"step 0 changes nothing", seg, 0, false, {{0, 0}, {3, 0}}},
        {"negative step changes nothing", seg, -1, true, {{0, 0}, {3, 0}}},
        {"empty", CPolyline2d(), 1, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline2d p = c.poly;
        p.Densify(c.step, c.closed);
        ExpectPoints(p, c.after);
    }
}

TEST(Polyline2d, SmoothMovesCornersWithinBounds)
{
    CPolyline2d two = Make({{0, 0}, {1, 1}});
    // Both points are ends, so nothing can move, yet the call still reports true.
    EXPECT_TRUE(two.Smooth(0.01, 1, 0.5, 10));
    ExpectPoints(two, {{0, 0}, {1, 1}});

    // A single spike: its tip moves towards the chord of its neighbours, by at
    // most the allowed deviation, and the ends stay put.
    CPolyline2d spike = Make({{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 0}, {5, 0}, {6, 0}});
    // One pass halves the height of the tip from 1 to 0.5, a move of 0.5 that fits under the limit
    // of 0.6.
    EXPECT_TRUE(spike.Smooth(0.001, 0.6, 0.5, 1));
    EXPECT_EQ(spike[0], Point2d(0, 0));
    EXPECT_EQ(spike[6], Point2d(6, 0));
    EXPECT_NEAR(spike[3].x, 3.0, 1e-12);
    EXPECT_NEAR(spike[3].y, 0.5, 1e-12);

    // Repeated passes never take a point maxDeviation or more from its start.
    std::mt19937 rng(11);
    const CPolyline2d start(tl::test::RandomWalk(rng, 40, 1.0, true));
    // The untouched `start` is kept because the limit is measured from the original position of
    // each point, not from the previous pass.
    CPolyline2d zig = start;
    EXPECT_TRUE(zig.Smooth(0.001, 0.3, 0.5, 50));
    EXPECT_EQ(zig.Front(), start.Front());
    EXPECT_EQ(zig.Back(), start.Back());
    // Guards against an empty success: a Smooth that did nothing would satisfy the distance limit
    // as well.
    bool anyMoved = false;
    for (int i = 0; i < zig.Size(); ++i) {
        EXPECT_LT(zig[i].Distance(start[i]), 0.3) << "point " << i;
        anyMoved = anyMoved || zig[i] != start[i];
    }
    EXPECT_TRUE(anyMoved);

    // Points that coincide with both neighbours stay where they are.
    CPolyline2d stacked = Make({{0, 0}, {1, 1}, {1, 1}, {1, 1}, {2, 0}});
    EXPECT_TRUE(stacked.Smooth(0.001, 1, 0.5, 5));
    EXPECT_EQ(stacked[2], Point2d(1, 1));
}

TEST(Polyline2d, SimplifyStaysWithinToleranceOnRandomPolylines)
{
    std::mt19937 rng(20240611);
    for (int run = 0; run < 40; ++run) {
        const CPolyline2d original(tl::test::RandomWalk(rng, 200, 1.0, true));
        for (double tolerance : {0.05, 0.5, 2.0}) {
            SCOPED_TRACE("run " + std::to_string(run) + ", tolerance " + std::to_string(tolerance));
            CPolyline2d simplified = original;
            const int removed = simplified.Simplify(tolerance);
            // The return value must account for the whole change in size. ASSERT stops at the
            // first bad combination, before the point loop prints many failures.
            ASSERT_EQ(simplified.Size(), original.Size() - removed);
            EXPECT_EQ(simplified.Front(), original.Front());
            EXPECT_EQ(simplified.Back(), original.Back());
            // Measures the original points against the result, since the tolerance is a promise
            // about the points that were dropped. The extra 1e-12 covers rounding.
            for (int i = 0; i < original.Size(); ++i)
                ASSERT_LE(simplified.Distance(original[i]), tolerance + 1e-12) << "point " << i;
        }
    }
}

TEST(Polyline2d, DensifyKeepsLengthOnRandomPolylines)
{
    std::mt19937 rng(7);
    for (int run = 0; run < 20; ++run) {
        const CPolyline2d original(tl::test::RandomWalk(rng, 50, 3.0, true));
        for (double step : {0.1, 0.7, 5.0}) {
            SCOPED_TRACE("run " + std::to_string(run) + ", step " + std::to_string(step));
            CPolyline2d dense = original;
            dense.Densify(step, false);
            // The new points lie on the old segments, so the length may differ only by rounding,
            // which is why the bound scales with the length.
            EXPECT_NEAR(dense.Length(), original.Length(), 1e-9 * original.Length());
            for (int i = 1; i < dense.Size(); ++i) ASSERT_LE(dense[i - 1].Distance(dense[i]), step + 1e-12);
            // Every original point survives, in order.
            int j = 0;
            // `j` moves on only when the next original point turns up, so it reaches the original
            // size only if those points occur in `dense` in their old order, with inserted points
            // skipped over.
            for (int i = 0; i < dense.Size() && j < original.Size(); ++i)
                if (dense[i] == original[j]) ++j;
            EXPECT_EQ(j, original.Size());
        }
    }
}
