/*
 * Checks the 3D polyline in its double form, CPolyline, and its float form, CPolylinef. Many cases
 * are built as doubles, run, converted with ToFloat and run again, with a wider tolerance where
 * rounding matters. The tests cover editing, transforms, simplification, distances, duplicate
 * removal and operations by length; several of these measure in XY only, and the expected values
 * show which. Simplification is also run on inputs just below and above certain point counts,
 * since the steps it takes depend on size, and with progress nodes that can cancel it. Random
 * inputs have fixed seeds and are checked for bounds and preserved ends.
 */
#include "tl/geometry/Polyline.h"

#include "geometry/polyline_fixtures.h"
#include "tl/core/Exception.h"
#include "tl/core/progress.h"
#include "tl/geometry/Polyline2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using tl::test::Circle;
using tl::test::RandomWalk;
using tl::test::UnitSquare;
using tl::test::ZigZag;
using PolylinePoints = std::vector<Point>;

// Keeps repeated points as given, which the duplicate and zero-length cases need.
CPolyline MakePolyline(const PolylinePoints& pts)
{
    CPolyline p;
    for (const auto& q : pts) p.AddPoint(q);
    return p;
}

// Turns a fixture polyline back into a plain list, so that it can serve as input and expected
// output in a table.
PolylinePoints PointsOf(const CPolyline& p)
{
    PolylinePoints out;
    for (int i = 0; i < p.Size(); ++i) out.push_back(p[i]);
    return out;
}

// A size mismatch leaves the helper before `expected` is indexed, but the calling test goes on.
// Passing 0.0 as tolerance demands equal coordinates, which suits operations that only keep or
// drop points.
void ExpectPoints(const CPolyline& p, const PolylinePoints& expected, double tol = 1e-12)
{
    ASSERT_EQ(p.Size(), static_cast<int>(expected.size()));
    for (int i = 0; i < p.Size(); ++i) {
        const Point& e = expected[static_cast<std::size_t>(i)];
        EXPECT_NEAR(p[i].x, e.x, tol) << "point " << i;
        EXPECT_NEAR(p[i].y, e.y, tol) << "point " << i;
        EXPECT_NEAR(p[i].z, e.z, tol) << "point " << i;
    }
}

// Rounds each coordinate to float, so later comparisons need a wider tolerance unless the values
// fit a float exactly.
CPolylinef ToFloat(const CPolyline& p)
{
    return CPolylinef(p);
}

/// Every point of `original` lies within `tolerance` of `simplified`.
void ExpectWithin(const CPolyline& simplified, const CPolyline& original, double tolerance)
{
    // Looks only at the original's points, which are the ones simplification may drop. The ASSERT
    // ends this helper at the first point too far away, so one bad result gives one message.
    for (int i = 0; i < original.Size(); ++i)
        ASSERT_LE(simplified.Distance(original[i]), tolerance) << "point " << i << " " << original[i];
}

} // namespace

// ---------------------------------------------------------------------------
// Building, editing, transforms
// ---------------------------------------------------------------------------

TEST(Polyline, BuildingAndEditing)
{
    CPolyline p;
    p.Add(1, 1, 1).Add(Point(2, 2, 2));
    p += Point(3, 3, 3);
    // A 2D point is accepted and gets z = 0.
    p.push_back(Point2d(4, 4));
    ExpectPoints(p, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 0}});

    struct Case
    {
        std::string name;
        int index;
        bool after;
        PolylinePoints result;
    };
    const Point X(9, 9, 9);
    // Insert clamps its index: -5 acts as 0, and 12 on two points appends. InsertAfter(i) places
    // the point at i + 1, so index 1 of two points also appends.
    const std::vector<Case> cases = {
        {"negative index inserts at the front", -5, false, {X, {0, 0, 0}, {1, 0, 0}}},
        {"inside", 1, false, {{0, 0, 0}, X, {1, 0, 0}}},
        {"at Size appends", 2, false, {{0, 0, 0}, {1, 0, 0}, X}},
        {"past Size appends", 12, false, {{0, 0, 0}, {1, 0, 0}, X}},
        {"after the first", 0, true, {{0, 0, 0}, X, {1, 0, 0}}},
        {"after the last", 1, true, {{0, 0, 0}, {1, 0, 0}, X}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, because the insertion changes it.
        CPolyline q = MakePolyline({{0, 0, 0}, {1, 0, 0}});
        if (c.after)
            q.InsertAfter(c.index, X);
        else
            q.Insert(c.index, X);
        ExpectPoints(q, c.result);
    }

    CPolyline r = MakePolyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    r.SetStartIndex(2);
    ExpectPoints(r, {{2, 0, 0}, {3, 0, 0}, {0, 0, 0}, {1, 0, 0}});
    r.Append(MakePolyline({{7, 7, 7}}));
    EXPECT_EQ(r.Back(), Point(7, 7, 7));
    // The result tells whether a point was removed, so an empty polyline gives false instead of
    // failing.
    EXPECT_TRUE(r.PopBack());
    EXPECT_EQ(r.Size(), 4);
    EXPECT_FALSE(CPolyline().PopBack());
    // The size is 24 fixed bytes plus 24 for each point, three doubles: 24 + 96 = 120. The popped
    // fifth point is no longer counted.
    EXPECT_EQ(r.MemorySize(), 24u + 24u * 4u);

    CPolylinef f(Pointf(0, 0, 0), Pointf(1, 0, 0), Pointf(2, 0, 0));
    f += Pointf(3, 0, 0);
    f.Append(CPolylinef(Pointf(4, 0, 0), Pointf(5, 0, 0)));
    // Appending an empty polyline must add nothing; the total is 4 + 2 + 0 + 2 = 8. The x values
    // run from 0 to 7, so the loop below checks the order as well as the count.
    f.Append(CPolylinef());
    f += CPolylinef(Pointf(6, 0, 0), Pointf(7, 0, 0));
    ASSERT_EQ(f.Size(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(f[i].x, static_cast<float>(i));
    f.PopFront();
    f.PopBack();
    EXPECT_EQ(f.Front(), Pointf(1, 0, 0));
    EXPECT_EQ(f.Back(), Pointf(6, 0, 0));
    // Three floats take 12 bytes, so six points give 24 + 72 = 96.
    EXPECT_EQ(f.MemorySize(), 24u + 12u * 6u);
    CPolylinef empty;
    // The float form's pops must do nothing on an empty polyline.
    empty.PopFront();
    empty.PopBack();
    EXPECT_EQ(empty.Size(), 0);
}

TEST(Polyline, ConversionsKeepOrderAndRound)
{
    const CPolyline d = MakePolyline({{0.1, 0.2, 0.3}, {1, 2, 3}});
    const CPolylinef f(d);
    ASSERT_EQ(f.Size(), 2);
    EXPECT_EQ(f[0], Pointf(0.1f, 0.2f, 0.3f));
    const CPolyline back(f);
    // Widening does not bring back 0.1: this is the exact neighbour that the float stored. Small
    // whole numbers such as those in the second point survive unchanged.
    EXPECT_EQ(back[0].x, 0.10000000149011612);
    EXPECT_EQ(back[1], Point(1, 2, 3));

    // 1.5 and 2.5 fit a float exactly, so the check can ask for equality.
    CPolyline2d flat;
    flat.Add(1.5, 2.5).Add(3, 4);
    const CPolylinef ff(flat);
    EXPECT_EQ(ff[0], Pointf(1.5f, 2.5f, 0.0f));
    EXPECT_EQ(CPolyline(flat)[1], Point(3, 4, 0));
}

TEST(Polyline, CloseAndIsClosed)
{
    const Point A(0, 0, 0), B(1, 0, 0), C(1, 1, 0);
    // Far enough from A to differ in an exact comparison, yet near enough for IsClosed to accept
    // it.
    const Point A2(1e-9, 0, 0);
    struct Case
    {
        std::string name;
        PolylinePoints in;
        PolylinePoints closed;
        bool isClosedBefore;
    };
    // The two methods judge closeness differently. IsClosed allows a small gap, while Close
    // compares exactly, so the third row is reported as closed and still gains another A. Two
    // equal points do not count as closed, but Close adds nothing to them, because first and last
    // already match.
    const std::vector<Case> cases = {
        {"open", {A, B}, {A, B, A}, false},
        {"already closed", {A, B, A}, {A, B, A}, true},
        {"last point 1e-9 off", {A, B, A2}, {A, B, A2, A}, true},
        {"two equal points", {A, A}, {A, A}, false},
        {"one point", {A}, {A}, false},
        {"empty", {}, {}, false},
        {"triangle", {A, B, C}, {A, B, C, A}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline p = MakePolyline(c.in);
        EXPECT_EQ(p.IsClosed(), c.isClosedBefore);
        p.Close();
        // Tolerance 0.0 makes A2 and A distinct in the comparison too.
        ExpectPoints(p, c.closed, 0.0);

        CPolylinef f = ToFloat(MakePolyline(c.in));
        // 1e-9 is still different from 0 as a float, so the float form also appends a point in the
        // third row and the sizes agree.
        f.Close();
        EXPECT_EQ(f.Size(), static_cast<int>(c.closed.size()));
    }
}

TEST(Polyline, TrimThrowsAtOrPastTheEnd)
{
    struct Case
    {
        std::string name;
        int size;
        int n;
        bool throws;
    };
    // The argument is the number of points to keep, and it must be below the size. Asking for the
    // full size throws rather than doing nothing, and so does 0 on an empty polyline.
    const std::vector<Case> cases = {
        {"n = 0 empties", 4, 0, false},        {"n = 3 keeps three", 4, 3, false},
        {"n = Size throws", 4, 4, true},       {"n past Size throws", 4, 9, true},
        {"empty polyline throws", 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline p = ZigZag(c.size);
        CPolylinef f = ToFloat(p);
        if (c.throws) {
            // Each form names its own class in the message, so they are checked separately.
            // ADD_FAILURE lets the test go on to the float form when this one does not throw.
            try {
                p.Trim(c.n);
                ADD_FAILURE() << "CPolyline::Trim did not throw";
            } catch (const tl::Exception& e) {
                EXPECT_EQ(e.message, "CPolyline::Trim(), index >= size");
            }
            try {
                f.Trim(c.n);
                ADD_FAILURE() << "CPolylinef::Trim did not throw";
            } catch (const tl::Exception& e) {
                EXPECT_EQ(e.message, "CPolylinef::Trim(), index >= size");
            }
            // A rejected Trim must not have removed anything.
            EXPECT_EQ(p.Size(), c.size);
            EXPECT_EQ(f.Size(), c.size);
        } else {
            p.Trim(c.n);
            f.Trim(c.n);
            EXPECT_EQ(p.Size(), c.n);
            EXPECT_EQ(f.Size(), c.n);
        }
    }
}

TEST(Polyline, Transforms)
{
    CPolyline p = MakePolyline({{1, 0, 3}, {2, 1, 7}});
    // The form with two arguments moves x and y only; z changes in the next call, from 3 to 4 for
    // the first point.
    p.Translate(1, 1);
    p.Translate(Point(0, 0, 1));
    ExpectPoints(p, {{2, 1, 4}, {3, 2, 8}});
    p.Translate(-2, -1, -4);
    // Scale works in place and can be chained. The points are (0, 0, 0) and (1, 1, 4) by now, so
    // the length doubles from sqrt(18).
    EXPECT_DOUBLE_EQ(p.Scale(2).Length(), 2 * std::sqrt(1 + 1 + 16.0));
    ExpectPoints(p, {{0, 0, 0}, {2, 2, 8}});
    // Sets a floor for z and is not an offset: 0 rises to 5, while 8 is already above and stays.
    p.RaiseZ(5);
    ExpectPoints(p, {{0, 0, 5}, {2, 2, 8}});
    p.SetZ(-1);
    ExpectPoints(p, {{0, 0, -1}, {2, 2, -1}});

    // The two classes turn in opposite senses for the same angle.
    CPolyline d = MakePolyline({{1, 0, 4}});
    // Counter-clockwise in the double form: (1, 0) goes to (0, 1).
    d.RotateZ(90, 0, 0);
    ExpectPoints(d, {{0, 1, 4}}, 1e-12);
    // About (1, 1) the offset (-1, 0) turns into (0, -1), which gives (1, 0).
    d.RotateZ(90, 1, 1);
    ExpectPoints(d, {{1, 0, 4}}, 1e-12);
    CPolylinef f(Pointf(1, 0, 4), Pointf(0, 2, 0));
    // Clockwise in the float form, and about the origin when no centre is given: (1, 0) goes to
    // (0, -1) and (0, 2) goes to (2, 0). Code that switches between the forms has to change the
    // sign of the angle.
    f.RotateZ(90);
    EXPECT_NEAR(f[0].x, 0, 1e-6);
    EXPECT_NEAR(f[0].y, -1, 1e-6);
    EXPECT_EQ(f[0].z, 4.0f);
    EXPECT_NEAR(f[1].x, 2, 1e-6);
    EXPECT_NEAR(f[1].y, 0, 1e-6);

    CPolylinef g(Pointf(1, 2, 3), Pointf(-1, 0, 7));
    // One factor for each axis, so the first point becomes (2, 6, 1.5) and the z of the second
    // drops from 7 to 3.5.
    g.Scale(2, 3, 0.5);
    EXPECT_EQ(g[0], Pointf(2, 6, 1.5f));
    // The doubling is applied before the shift: 2 * 2 + 0.5 = 4.5. The other order would give 5.
    g.Scale(2).Translate(0.5, 0.5);
    EXPECT_EQ(g[0], Pointf(4.5f, 12.5f, 3));
    // The z values are now 3 and 7, so only the first is lifted.
    g.RaiseZ(5);
    EXPECT_EQ(g[0].z, 5.0f);
    EXPECT_EQ(g[1].z, 7.0f);
    g.SetZ(0.1);
    EXPECT_EQ(g[1].z, 0.1f);
}

TEST(Polyline, MeasuresAndBounds)
{
    // The first segment is 13 long (3, 4, 12) and the second runs straight down for 12, giving 25.
    // In XY the second has no length, which leaves 5.
    const CPolyline p = MakePolyline({{0, 0, 0}, {3, 4, 12}, {3, 4, 0}});
    EXPECT_DOUBLE_EQ(p.Length(), 25.0);
    EXPECT_DOUBLE_EQ(p.LengthXY(), 5.0);
    EXPECT_EQ(MakePolyline({{1, 2, 3}}).Length(), 0.0);

    const tl::Bounds b = p.GetBounds();
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetMin(), Point(0, 0, 0));
    EXPECT_EQ(b.GetMax(), Point(3, 4, 12));
    // An empty polyline has no box, in either form, and IsValid reports it.
    EXPECT_FALSE(CPolyline().GetBounds().IsValid());
    const tl::Bounds bf = ToFloat(p).GetBounds();
    EXPECT_EQ(bf.GetMax(), Point(3, 4, 12));
    EXPECT_FALSE(CPolylinef().GetBounds().IsValid());
}

TEST(Polyline, OrientationAndWinding)
{
    CPolyline cw = UnitSquare();
    cw.Reverse();
    CPolyline cwClosed = UnitSquare(true);
    cwClosed.Reverse();
    // Lowest point (1, -1) is the last point and repeats the first within 1e-5.
    const CPolyline lowAtEnds = MakePolyline({{1, -1, 0}, {2, 1, 0}, {0, 1, 0}, {1.000001, -1, 0}});
    struct Case
    {
        std::string name;
        CPolyline poly;
        int orientation;
    };
    // The results are 1 for counter-clockwise, -1 for clockwise and 0 when no area is enclosed.
    // The closed variants show that the repeated end point must not disturb the choice of
    // neighbours.
    const std::vector<Case> cases = {
        {"square ccw", UnitSquare(), 1},
        {"square ccw closed", UnitSquare(true), 1},
        {"square cw", cw, -1},
        {"square cw closed", cwClosed, -1},
        {"circle", Circle(17), 1},
        {"lowest point at both ends", lowAtEnds, 1},
        {"collinear", MakePolyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), 0},
        {"two points", MakePolyline({{0, 0, 0}, {1, 1, 0}}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.poly.GetOrientation(), c.orientation);
        EXPECT_EQ(ToFloat(c.poly).GetOrientation(), c.orientation);
    }

    CPolyline collinear = MakePolyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    // No orientation exists to be established, so the result is false, but the points have been
    // reversed all the same, as the next line shows.
    EXPECT_FALSE(collinear.MakeCCW());
    EXPECT_EQ(collinear.Front(), Point(2, 0, 0));
    CPolyline sq = UnitSquare();
    EXPECT_TRUE(sq.MakeCW());
    EXPECT_EQ(sq.GetOrientation(), -1);
    EXPECT_TRUE(sq.MakeCCW());
    EXPECT_EQ(sq.GetOrientation(), 1);
    CPolylinef sqf = ToFloat(UnitSquare());
    EXPECT_TRUE(sqf.MakeCW());
    EXPECT_EQ(sqf.GetOrientation(), -1);
    EXPECT_TRUE(sqf.MakeCCW());

    struct Winding
    {
        std::string name;
        CPolyline poly;
        Point p;
        int wn;
    };
    // The z of the query is ignored, so a point at height 7 is still inside a square on the
    // ground. Open outlines are treated as closed, the sign follows the direction of travel, and
    // two points enclose nothing.
    const std::vector<Winding> windings = {
        {"inside ccw", UnitSquare(), {0.5, 0.5, 7}, 1},
        {"inside ccw closed", UnitSquare(true), {0.5, 0.5, 0}, 1},
        {"inside cw", cw, {0.5, 0.5, 0}, -1},
        {"outside", UnitSquare(), {2, 0.5, 0}, 0},
        {"two points", MakePolyline({{0, 0, 0}, {1, 1, 0}}), {0.5, 0.5, 0}, 0},
    };
    for (const auto& c : windings) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.poly.WindingNumber(c.p), c.wn);
        EXPECT_EQ(ToFloat(c.poly).WindingNumber(Pointf(c.p)), c.wn);
    }
}

// ---------------------------------------------------------------------------
// Simplification
// ---------------------------------------------------------------------------

TEST(PolylineSimplify, Cases)
{
    // B lies exactly midway on the chord from A to C, so it is the point that can go in the
    // simplest cases.
    const Point A(0, 0, 0), B(1, 0, 0), C(2, 0, 0);
    struct Case
    {
        std::string name;
        PolylinePoints in;
        double tolerance;
        int removed;
        PolylinePoints out;
    };
    // The distance is taken in 3D to the segment, not to its endless line: (3, 0, 0) is 1 past C
    // and stays. A point at exactly the tolerance goes. With tolerance 0 B is dropped, while C
    // stays because it is slightly off the chord to (3, 1e-9, 0). Repeated neighbours disappear
    // without being counted, so the result can be 0 although the size has shrunk.
    const std::vector<Case> cases = {
        {"two points", {A, C}, 1, 0, {A, C}},
        {"one point", {A}, 1, 0, {A}},
        {"middle point on the chord", {A, B, C}, 1e-8, 1, {A, C}},
        {"tolerance 0 removes exact chord points only", {A, B, C, {3, 1e-9, 0}}, 0, 1, {A, C, {3, 1e-9, 0}}},
        {"at exactly the tolerance: removed", {A, {1, 0.5, 0}, C}, 0.5, 1, {A, C}},
        {"just beyond the tolerance: kept", {A, {1, 0.5000001, 0}, C}, 0.5, 0, {A, {1, 0.5000001, 0}, C}},
        {"distance in 3-D", {A, {1, 0, 0.3}, C}, 0.2, 0, {A, {1, 0, 0.3}, C}},
        {"beyond the end of the chord", {A, {3, 0, 0}, C}, 0.5, 0, {A, {3, 0, 0}, C}},
        {"first of equal maxima splits",
         {A, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}},
         0.5,
         1,
         {A, {1, 1, 0}, {3, 0, 0}}},
        {"duplicates dropped, not counted", {A, A, C}, 0.1, 0, {A, C}},
        {"all duplicates", {A, A, A}, 0.1, 0, {A}},
        {"closed square stays", PointsOf(UnitSquare(true)), 0.6, 0, PointsOf(UnitSquare(true))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline p = MakePolyline(c.in);
        EXPECT_EQ(p.Simplify(c.tolerance), c.removed);
        // Compared without tolerance, since simplifying may only choose among the given points and
        // must not shift them.
        ExpectPoints(p, c.out, 0.0);
    }
}

TEST(PolylineSimplify, FloatFormHasNoDuplicatePass)
{
    const Point A(0, 0, 0), B(1, 1, 0), C(2, 0, 0);
    // The repeated A is removed here as an ordinary point on the chord, so it is counted and the
    // result is 1, where the double form reports 0 for the same input.
    CPolylinef dup = ToFloat(MakePolyline({A, A, C}));
    EXPECT_EQ(dup.Simplify(0.1), 1);
    EXPECT_EQ(dup.Size(), 2);

    struct Case
    {
        std::string name;
        PolylinePoints in;
        double tolerance;
        int removed;
        int size;
    };
    // The corners of the unit square are about 0.707 from its diagonal, beyond the tolerance of
    // 0.6, so the five points stay. The last row drops the three inner points of a straight run.
    const std::vector<Case> cases = {
        {"two points", {A, C}, 1, 0, 2},
        {"bump within", {A, {1, 0.05, 0}, C}, 0.1, 1, 2},
        {"bump beyond", {A, B, C}, 0.1, 0, 3},
        {"closed square stays", PointsOf(UnitSquare(true)), 0.6, 0, 5},
        {"collinear run", {A, {1, 0, 0}, C, {3, 0, 0}, {4, 0, 0}}, 0.1, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPolylinef f = ToFloat(MakePolyline(c.in));
        EXPECT_EQ(f.Simplify(c.tolerance), c.removed);
        EXPECT_EQ(f.Size(), c.size);
    }
}

TEST(PolylineSimplify, StaysWithinToleranceOnRandomPolylines)
{
    std::mt19937 rng(12345);
    for (int run = 0; run < 30; ++run) {
        // The generator carries on between runs, so each run gets another walk while the whole
        // sequence stays repeatable.
        const CPolyline original = RandomWalk(rng, 300, 1.0);
        for (double tolerance : {0.01, 0.3, 1.5}) {
            SCOPED_TRACE("run " + std::to_string(run) + ", tolerance " + std::to_string(tolerance));
            CPolyline simplified = original;
            const int removed = simplified.Simplify(tolerance);
            // Holds because the walks give the duplicate pass nothing to drop; points it removes
            // would be missing from the returned count.
            EXPECT_EQ(simplified.Size(), original.Size() - removed);
            EXPECT_EQ(simplified.Front(), original.Front());
            EXPECT_EQ(simplified.Back(), original.Back());
            ExpectWithin(simplified, original, tolerance + 1e-12);

            // The float form rounds its points, so it gets float slack.
            CPolylinef f = ToFloat(original);
            f.Simplify(tolerance);
            // The reference is the original after rounding to float, not the double version, so
            // only the simplification is judged. The slack of 1e-5 covers float arithmetic.
            ExpectWithin(CPolyline(f), CPolyline(ToFloat(original)), tolerance + 1e-5);
        }
    }
}

TEST(PolylineSimplify, LongNoisyHelixStaysWithinTolerance)
{
    // Long enough for the pre-pass and for more than one initial range.
    std::mt19937 rng(99);
    // The noise stays well under the tolerance of 0.01 used below, so most points remain removable
    // and the test can demand that over half go.
    std::uniform_real_distribution<double> noise(-0.002, 0.002);
    CPolyline helix;
    // Must stay above both sizes probed in later tests, 100,000 for the pre-pass and 500,001 for a
    // single range, or this test would no longer reach those steps.
    const int n = 600000;
    helix.Reserve(n);
    for (int i = 0; i < n; ++i) {
        const double a = i * 0.001;
        helix.AddPoint(10 * std::cos(a) + noise(rng), 10 * std::sin(a) + noise(rng), 0.0005 * i + noise(rng));
    }
    CPolyline simplified = helix;
    const double tolerance = 0.01;
    const int removed = simplified.Simplify(tolerance);
    EXPECT_GT(removed, n / 2);
    EXPECT_EQ(simplified.Size(), n - removed);
    EXPECT_EQ(simplified.Front(), helix.Front());
    EXPECT_EQ(simplified.Back(), helix.Back());

    // The kept points are a subsequence of the original; each dropped point
    // is measured against the segment that replaced it.
    int kept = 0;
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
        if (kept < simplified.Size() && helix[i] == simplified[kept]) {
            ++kept;
            continue;
        }
        // Both checks protect the indexing below. They fail if the first point was dropped, or if
        // points remain after the last survivor was matched.
        ASSERT_GT(kept, 0);
        ASSERT_LT(kept, simplified.Size());
        worst = std::max(worst, simplified[kept - 1].DistanceToSegment(simplified[kept], helix[i]));
    }
    // Fails if the result holds a point that does not occur in the original in that order.
    EXPECT_EQ(kept, simplified.Size());
    EXPECT_LE(worst, tolerance);
}

TEST(PolylineSimplify, PrePassKeepsTheTipOfASpikeThatDoublesBack)
{
    // More than 100,000 points, so the coarse pre-pass runs. The path runs out
    // along x to a tip 10 units ahead and comes back beside the same line,
    // within the pre-pass tolerance of it: the tip must survive.
    CPolyline p;
    const int base = 100005;
    for (int i = 0; i < base; ++i) p.AddPoint(i, 0, 0);
    // The x of the last point on the straight run, 100004; the spike is laid out from there.
    const double k = base - 1;
    p.AddPoint(k + 10, 0, 0);
    p.AddPoint(k + 5, 0.001, 0);
    p.AddPoint(k, 0.002, 0);
    // Leads away from the line, so the path does not end beside the spike and the tip lies well
    // inside the polyline.
    p.AddPoint(k, 5, 0);
    const CPolyline original = p;
    p.Simplify(0.1);
    // Without the tip, the farthest remaining input point along x would be (k + 5, 0.001), so the
    // tip would be about 5 units or more from the result, far over 0.1.
    ExpectWithin(p, original, 0.1);
    bool tipKept = false;
    // Looks for the tip as a vertex, which is a stronger demand than the distance check.
    for (int i = 0; i < p.Size(); ++i) tipKept = tipKept || p[i] == Point(k + 10, 0, 0);
    EXPECT_TRUE(tipKept);
}

TEST(PolylineSimplify, PrePassCountsItsRemovalsAboveTheThreshold)
{
    // On a wide arc every point is a corner for the tolerance, so only the
    // two extra copies of one point can go. Above 100,000 points the pre-pass
    // removes them and counts them; at 100,000 the duplicate pass drops them
    // without counting.
    for (const int n : {100000, 100001}) {
        SCOPED_TRACE(n);
        CPolyline arc;
        // Two fewer than n, because the two copies added in the loop bring the total back to
        // exactly n, the number the threshold is compared with.
        const int distinct = n - 2;
        for (int i = 0; i < distinct; ++i) {
            // Neighbours are about 30 units apart on a radius of 1,000,000. Leaving one out would
            // cut the arc by roughly 60 * 60 / (8 * 1e6) = 0.00045, far above the tolerance of
            // 1e-6, so no distinct point can go.
            const double a = 3.0 * i / distinct;
            arc.AddPoint(1e6 * std::cos(a), 1e6 * std::sin(a), 0.0);
            if (i == 1000) {
                arc.AddPoint(arc.Back());
                arc.AddPoint(arc.Back());
            }
        }
        ASSERT_EQ(arc.Size(), n);
        const int removed = arc.Simplify(1e-6);
        EXPECT_EQ(arc.Size(), distinct);
        // The resulting size is the same for both inputs; only the count depends on which step
        // removed the copies.
        EXPECT_EQ(removed, n == 100000 ? 0 : 2);
    }
}

TEST(PolylineSimplify, InitialRangesShareTheirEnds)
{
    // A straight line simplifies to its two ends unless it is long enough to
    // be cut into ranges, whose shared end point is then kept.
    for (const int n : {500001, 500002}) {
        SCOPED_TRACE(n);
        CPolyline line;
        line.Reserve(n);
        for (int i = 0; i < n; ++i) line.AddPoint(i, 0, 0);
        line.Simplify(0.1);
        if (n == 500001) {
            ExpectPoints(line, {{0, 0, 0}, {500000, 0, 0}}, 0.0);
        } else {
            ExpectPoints(line, {{0, 0, 0}, {500000, 0, 0}, {500001, 0, 0}}, 0.0);
        }
    }
}

TEST(PolylineSimplify, ReportsProgressAndStopsWhenKilled)
{
    auto node = tl::make_progress();
    CPolyline circle = Circle(200);
    const int removed = circle.Simplify(0.01, node);
    EXPECT_GT(removed, 0);
    EXPECT_EQ(circle.Size(), 200 - removed);
    tl::progress::name_ptr name;
    // A finished run has to leave the node at exactly 1. The name is an output that fraction
    // requires and this test ignores.
    EXPECT_EQ(node->fraction(name), 1.0);

    // A zig-zag whose corners shrink along it splits off one corner at a time
    // from its start, which keeps the main loop busy for long; the range at
    // its end, holding a point on its chord, comes last. The poller kills the
    // tree again and again until the worker returns, as the progress dialog
    // does. 100,000 points: no pre-pass.
    CPolyline zig;
    // The height falls slowly from 2 to about 1 while the sign alternates, so the corner farthest
    // from a chord tends to be near its start. Each split then separates little, as the comment
    // above needs.
    for (int i = 0; i < 99997; ++i) zig.AddPoint(i, (i % 2 == 0 ? 1 : -1) * (2.0 - i / 1e5), 0.0);
    // A copy is taken first, so the argument does not refer into the storage that Insert is about
    // to shift.
    const Point dup = zig[10];
    zig.Insert(10, dup);
    const Point last = zig.Back();
    // One step on in x with y mirrored, so the midpoint added next lies on the chord from `last`
    // to `end` and would be removed if its range were ever reached.
    const Point end(last.x + 1, -last.y, 0);
    zig.AddPoint((last + end) / 2.0);
    zig.AddPoint(end);
    const int before = zig.Size();
    // 99,997 corners, one duplicate, the midpoint and the end. The total has to stay at 100,000,
    // because one point more would bring in the pre-pass, which counts the duplicates it removes.
    ASSERT_EQ(before, 100000);
    auto root = tl::make_progress();
    // The lambda captures by reference, so `zig` belongs to the worker until the future is ready;
    // meanwhile this thread touches only `root`.
    auto result = std::async(std::launch::async, [&] { return zig.Simplify(0.1, root); });
    while (result.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) root->kill();
    // The midpoint would have made this 1, so 0 shows that the run stopped before the last range.
    EXPECT_EQ(result.get(), 0);
    // The duplicate went; nothing else did.
    EXPECT_EQ(zig.Size(), before - 1);
}

TEST(PolylineSimplify, InChunks)
{
    struct Case
    {
        std::string name;
        int points;
        int chunk;
        int size;
    };
    // Ten points in chunks of four make groups of 4, 4 and 2. Each group shrinks to its two ends,
    // so 6 remain. Unlike the ranges inside Simplify, chunks do not share an end point. A chunk
    // size of 0, or one larger than the polyline, gives a single group.
    const std::vector<Case> cases = {
        {"every chunk keeps its ends", 10, 4, 6},
        {"one chunk", 10, 10, 2},
        {"chunk 0 means all", 10, 0, 2},
        {"chunk longer than the polyline", 10, 50, 2},
        {"empty polyline", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline line;
        for (int i = 0; i < c.points; ++i) line.AddPoint(i, 0, 0);
        auto node = tl::make_progress();
        EXPECT_EQ(line.SimplifyInChunks(0.1, node, c.chunk), c.points - c.size);
        EXPECT_EQ(line.Size(), c.size);
        tl::progress::name_ptr name;
        // Progress must reach 1 for the empty polyline as well, or a caller waiting for completion
        // would not see it.
        EXPECT_EQ(node->fraction(name), 1.0);
    }

    CPolyline line;
    for (int i = 0; i < 10; ++i) line.AddPoint(i, 0, 0);
    auto killed = tl::make_progress();
    // Killed before the call, so even the first chunk may not be simplified: the result is 0 and
    // the ten points remain.
    killed->kill();
    EXPECT_EQ(line.SimplifyInChunks(0.1, killed, 4), 0);
    EXPECT_EQ(line.Size(), 10);
}

// ---------------------------------------------------------------------------
// Distance queries and duplicate removal
// ---------------------------------------------------------------------------

TEST(PolylineDistance, PointToPolyline)
{
    struct Case
    {
        std::string name;
        PolylinePoints poly;
        Point p;
        double xy;
        double d3;
    };
    const PolylinePoints seg = {{0, 0, 0}, {10, 0, 0}};
    // `xy` ignores z and `d3` uses it. Above the segment these are 3 and 5, and for the single
    // point hypot(3, 4) = 5 grows to 13 with a height of 12. Past either end the distance goes to
    // the end point. An empty polyline gives -1 for both.
    const std::vector<Case> cases = {
        {"empty", {}, {1, 1, 1}, -1, -1},
        {"one point", {{0, 0, 0}}, {3, 4, 12}, 5, 13},
        {"beside the segment", seg, {5, 3, 0}, 3, 3},
        {"past the end", seg, {13, 4, 0}, 5, 5},
        {"before the start", seg, {-3, 4, 0}, 5, 5},
        {"above the segment", seg, {5, 3, 4}, 3, 5},
        {"second segment nearer", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, {9, 5, 0}, 1, 1},
        {"vertical segment", {{0, 0, 0}, {0, 0, 10}}, {3, 4, 5}, 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CPolyline p = MakePolyline(c.poly);
        EXPECT_NEAR(p.DistanceXY(c.p), c.xy, 1e-12);
        EXPECT_NEAR(p.Distance(c.p), c.d3, 1e-12);
        const CPolylinef f = ToFloat(p);
        // The table values are shared with the double form, so the float form gets a tolerance of
        // 1e-5.
        EXPECT_NEAR(f.DistanceXY(Pointf(c.p)), c.xy, 1e-5);
        EXPECT_NEAR(f.Distance(Pointf(c.p)), c.d3, 1e-5);
    }
}

TEST(PolylineDistance, NearestIndex)
{
    const CPolyline p = MakePolyline({{0, 0, 0}, {2, 0, 5}, {2, 0, 0}, {0, 0, 9}});
    // Index 1 is 1 away in 3D and index 2 is 4 away, though they share the same x and y.
    EXPECT_EQ(p.NearestIndex(Point(2, 0, 4)), 1);
    EXPECT_EQ(p.NearestIndexXY(Point(2, 0, 4)), 1); // tie in XY: the lower index
    EXPECT_EQ(p.NearestIndexXY(Point(1, 0, 0)), 0); // four-way tie
    EXPECT_EQ(p.NearestIndex(Point(0, 0, 8)), 3);
}

// Kept in a suite ending in DeathTest so that GoogleTest runs it before tests that start threads,
// such as the cancellation test. Unlike the distance queries, which answer -1, the index queries
// require at least one point.
TEST(PolylineDistanceDeathTest, NearestIndexOfEmptyPolylineAsserts)
{
    EXPECT_DEATH(CPolyline().NearestIndex(Point()), "Size\\(\\) > 0");
    EXPECT_DEATH(CPolyline().NearestIndexXY(Point()), "Size\\(\\) > 0");
}

TEST(PolylineDistance, OneSidedDistances)
{
    const CPolyline a = MakePolyline({{0, 0, 0}, {10, 0, 0}});
    const CPolyline b = MakePolyline({{0, 0, 0}, {10, 0, 0}, {10, 5, 0}});
    // Measures the caller's points against the other path. The ends of `a` lie on `b`, while the
    // corner (10, 5) of `b` is 5 from `a`, so swapping the two changes the result.
    EXPECT_DOUBLE_EQ(a.MaxDistanceTo(b), 0.0);
    EXPECT_DOUBLE_EQ(b.MaxDistanceTo(a), 5.0);
    EXPECT_EQ(a.MaxDistanceTo(CPolyline()), -1.0);
    EXPECT_EQ(CPolyline().MaxDistanceTo(a), -1.0);

    // The cap returns as soon as one point is beyond it, even when a later
    // one is farther still; a cap of 0 never stops the scan.
    const CPolyline far = MakePolyline({{0, 3, 0}, {5, 9, 0}});
    // The result is the cap itself, not the distance that exceeded it: the first point is 3 away,
    // over the cap of 2, so 2 comes back and the 9 of the second point is not reported.
    EXPECT_DOUBLE_EQ(far.MaxDistanceToCapped(a, 2), 2.0);
    EXPECT_DOUBLE_EQ(far.MaxDistanceToCapped(a, 0), 9.0);
    EXPECT_DOUBLE_EQ(far.MaxDistanceToCapped(a, 20), 9.0);
    const CPolyline lifted = MakePolyline({{0, 0, 4}, {10, 0, 4}});
    // The plain form looks from above, so a copy raised by 4 is at distance 0; only the 3D form
    // reports the 4, or the cap of 1.
    EXPECT_DOUBLE_EQ(lifted.MaxDistanceTo(a), 0.0);
    EXPECT_DOUBLE_EQ(lifted.MaxDistanceToCapped3D(a, 0), 4.0);
    EXPECT_DOUBLE_EQ(lifted.MaxDistanceToCapped3D(a, 1), 1.0);

    const CPolylinef af = ToFloat(a), bf = ToFloat(b), liftedf = ToFloat(lifted);
    EXPECT_DOUBLE_EQ(bf.MaxDistanceTo(af), 5.0);
    EXPECT_DOUBLE_EQ(af.MaxDistanceTo(bf), 0.0);
    EXPECT_DOUBLE_EQ(ToFloat(far).MaxDistanceToCapped(af, 2), 2.0);
    EXPECT_DOUBLE_EQ(liftedf.MaxDistanceToCapped3D(af, 0), 4.0);
    EXPECT_EQ(af.MaxDistanceTo(CPolylinef()), -1.0);
}

TEST(PolylineDuplicates, RemoveDuplicatePolylines)
{
    const double tol = 0.01;
    // Takes the polyline by value, so the shift applies to a copy that is then returned.
    auto shifted = [](CPolyline p, double dx) {
        p.Translate(dx, 0);
        return p;
    };
    // The same outline in the opposite direction, which has to count as a duplicate.
    CPolyline reversed = Circle(12, 5);
    reversed.Reverse();
    CPolyline elsewhere = Circle(12, 5);
    elsewhere.Translate(100, 0);
    struct Case
    {
        std::string name;
        std::vector<CPolyline> list;
        int remaining;
    };
    // A shift of 0.009 is within the tolerance of 0.01 and 0.021 is not. Three equal outlines
    // leave two, so one call does not guarantee that no duplicates remain. Empty polylines vanish
    // only when something else is removed, which means the remaining count depends on more than
    // the duplicates.
    const std::vector<Case> cases = {
        {"reversed copy", {Circle(12, 5), reversed}, 1},
        {"copy shifted by 0.9 tol", {Circle(12, 5), shifted(Circle(12, 5), 0.9 * tol)}, 1},
        {"copy shifted by 2.1 tol", {Circle(12, 5), shifted(Circle(12, 5), 2.1 * tol)}, 2},
        {"three equal: first and third stay", {Circle(12, 5), Circle(12, 5), Circle(12, 5)}, 2},
        {"different outlines", {Circle(12, 5), elsewhere, UnitSquare()}, 3},
        // Only the later polyline's points are measured: the square's corner
        // (0, 1) is far from the triangle.
        {"same box, different path",
         {MakePolyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}), UnitSquare(true)},
         2},
        {"empty kept when nothing is removed", {Circle(12, 5), CPolyline(), elsewhere}, 3},
        {"empty dropped with a duplicate", {Circle(12, 5), CPolyline(), reversed, elsewhere}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPolyline> list = c.list;
        RemoveDuplicatePolylines(list, tol);
        EXPECT_EQ(static_cast<int>(list.size()), c.remaining);
        // The list comes back ordered by the left edge of each bounding box, so callers cannot
        // rely on their original order.
        for (std::size_t i = 1; i < list.size(); ++i)
            EXPECT_LE(list[i - 1].GetBounds().GetMin().x, list[i].GetBounds().GetMin().x);
    }

    // The float lists: the plain form compares in XY, the 3-D form sees z.
    CPolyline raised = Circle(12, 5);
    // The same outline lifted to z = 3: a duplicate seen from above, and distinct in 3D.
    raised.SetZ(3);
    std::vector<CPolylinef> flat = {ToFloat(Circle(12, 5)), ToFloat(raised)};
    std::vector<CPolylinef> deep = flat;
    RemoveDuplicatePolylines(flat, tol);
    RemoveDuplicatePolylines3D(deep, tol);
    EXPECT_EQ(flat.size(), 1u);
    EXPECT_EQ(deep.size(), 2u);
    // The two raised copies form a pair even with another outline between them; the reversed
    // circle lies at a different height and stays.
    std::vector<CPolylinef> copies = {ToFloat(raised), ToFloat(reversed), ToFloat(raised)};
    RemoveDuplicatePolylines3D(copies, tol);
    EXPECT_EQ(copies.size(), 2u);
}

// ---------------------------------------------------------------------------
// Length parameterisation, densifying, smoothing
// ---------------------------------------------------------------------------

TEST(PolylineLength, TrimToLength)
{
    struct Case
    {
        std::string name;
        PolylinePoints in;
        double length;
        PolylinePoints out;
    };
    const PolylinePoints line = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    // Length is counted in XY. In the first row, 5 is half of the 10 units in plan, so z is cut at
    // half of 10 as well. The vertical rise in the fourth row uses up no length, so 2 is taken
    // from the segment after it. A cut on a vertex still adds its end point, which doubles (10, 0,
    // 0), and length 0 leaves the start twice.
    const std::vector<Case> cases = {
        {"z follows the cut segment", {{0, 0, 0}, {10, 0, 10}}, 5, {{0, 0, 0}, {5, 0, 5}}},
        {"at an interior vertex", line, 10, {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}}},
        {"longer than the polyline", line, 100, line},
        {"vertical segment does not end the walk",
         {{0, 0, 0}, {0, 0, 5}, {4, 0, 5}},
         2,
         {{0, 0, 0}, {0, 0, 5}, {2, 0, 5}}},
        {"zero", line, 0, {{0, 0, 0}, {0, 0, 0}}},
        {"empty", {}, 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline p = MakePolyline(c.in);
        p.TrimToLength(c.length);
        ExpectPoints(p, c.out);
    }
}

TEST(PolylineLength, PointAtFractionAndInsert)
{
    // At height 3 throughout, so a z of 0 in a result can only come from interpolation.
    const CPolyline bend = MakePolyline({{0, 0, 3}, {10, 0, 3}, {10, 10, 3}});
    struct Case
    {
        std::string name;
        CPolyline poly;
        double f;
        Point at;
        int inserted; // index from InsertPointAtFraction
        Point insertedPoint;
    };
    // The XY length is 20, so 0.25 is 5 along the first segment. Interior points get z = 0, while
    // the ends return the stored point with its z. Inserting at either end adds a copy there:
    // index 0 at the start, index 3 after the last. Fractions out of range are clamped, and the
    // insertion follows the same rule.
    const std::vector<Case> cases = {
        {"interior: z = 0", bend, 0.25, {5, 0, 0}, 1, {5, 0, 0}},
        {"second segment", bend, 0.75, {10, 5, 0}, 2, {10, 5, 0}},
        {"start keeps z", bend, 0, {0, 0, 3}, 0, {0, 0, 3}},
        {"end keeps z", bend, 1, {10, 10, 3}, 3, {10, 10, 3}},
        {"beyond the end clamps", bend, 1.7, {10, 10, 3}, 3, {10, 10, 3}},
        {"before the start clamps", bend, -1, {0, 0, 3}, 0, {0, 0, 3}},
        // No XY length: nothing to walk, so nothing is inserted, and the
        // point is still one of the polyline's.
        {"vertical", MakePolyline({{1, 2, 0}, {1, 2, 5}}), 0.5, {1, 2, 5}, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Point at = c.poly.PointAtFraction(c.f);
        EXPECT_NEAR(at.x, c.at.x, 1e-12);
        EXPECT_NEAR(at.y, c.at.y, 1e-12);
        EXPECT_NEAR(at.z, c.at.z, 1e-12);
        CPolyline p = c.poly;
        // A result of -1 means nothing was inserted, so the size check below depends on it.
        EXPECT_EQ(p.InsertPointAtFraction(c.f), c.inserted);
        if (c.inserted >= 0) {
            EXPECT_EQ(p.Size(), c.poly.Size() + 1);
            EXPECT_EQ(p[c.inserted], c.insertedPoint);
        } else {
            EXPECT_EQ(p.Size(), c.poly.Size());
        }
    }
    CPolyline empty;
    EXPECT_EQ(empty.InsertPointAtFraction(0.5), -1);
    // An empty polyline has no point to return and gives the default one.
    EXPECT_EQ(empty.PointAtFraction(0.5), Point());
}

TEST(PolylineLength, ClosestPointFraction)
{
    Point closest(-7, -7, -7);
    double distance = -7;
    const CPolyline seg = MakePolyline({{0, 0, 0}, {10, 0, 0}});
    // Works in XY: the height of 9 in the query adds nothing to the distance of 3.
    EXPECT_DOUBLE_EQ(seg.ClosestPointFraction(Point(5, 3, 9), closest, distance), 0.5);
    EXPECT_EQ(closest, Point(5, 0, 0));
    EXPECT_DOUBLE_EQ(distance, 3.0);

    // -1 marks the empty polyline, and the outputs still hold the values from the call above.
    EXPECT_EQ(CPolyline().ClosestPointFraction(Point(1, 1, 1), closest, distance), -1.0);
    EXPECT_EQ(closest, Point(5, 0, 0));
    EXPECT_DOUBLE_EQ(distance, 3.0);

    // A single point is the whole polyline: fraction 1, with its z.
    EXPECT_EQ(MakePolyline({{1, 2, 3}}).ClosestPointFraction(Point(4, 6, 0), closest, distance), 1.0);
    EXPECT_DOUBLE_EQ(distance, 5.0);
    EXPECT_EQ(closest, Point(1, 2, 3));

    // Without XY length there is no fraction to divide out: 0, never NaN.
    struct Case
    {
        std::string name;
        PolylinePoints poly;
    };
    // The query is 3 and 4 away in plan, so the distance is 5 whatever the height. Only x and y of
    // the closest point are checked below, since the vertical row has the same x and y at both
    // heights.
    const std::vector<Case> degenerate = {
        {"all points equal", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
        {"vertical", {{1, 2, 3}, {1, 2, 8}}},
    };
    for (const auto& c : degenerate) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MakePolyline(c.poly).ClosestPointFraction(Point(4, 6, 0), closest, distance), 0.0);
        EXPECT_DOUBLE_EQ(distance, 5.0);
        EXPECT_DOUBLE_EQ(closest.x, 1.0);
        EXPECT_DOUBLE_EQ(closest.y, 2.0);
    }

    // A segment without XY extent inside a polyline is passed over.
    const CPolyline withStop = MakePolyline({{0, 0, 0}, {4, 0, 0}, {4, 0, 2}, {10, 0, 0}});
    // The XY lengths are 4, 0 and 6. The foot (7, 0) lies 4 + 3 = 7 along a total of 10, so the
    // vertical stop neither adds length nor breaks the search.
    EXPECT_DOUBLE_EQ(withStop.ClosestPointFraction(Point(7, 1, 0), closest, distance), 0.7);

    // On a circle the fraction of a point found at a fraction comes back.
    const CPolyline circle = Circle(90, 4);
    for (double f : {0.05, 0.5, 0.61, 0.97}) {
        SCOPED_TRACE(f);
        EXPECT_NEAR(circle.ClosestPointFraction(circle.PointAtFraction(f), closest, distance), f, 1e-9);
        EXPECT_NEAR(distance, 0.0, 1e-9);
    }
}

TEST(PolylineLength, Densify)
{
    struct Case
    {
        std::string name;
        PolylinePoints in;
        double step;
        bool closed;
        PolylinePoints out;
    };
    const PolylinePoints square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    // Parts are equal and no longer than the step: 1 / 0.4 = 2.5 is rounded up to 3. That row runs
    // along z, so the length here is a 3D one. Closed adds the midpoint (0, 1, 0) of the side back
    // to the start but does not repeat the start itself. Steps that are 0, negative or NaN leave
    // the points unchanged.
    const std::vector<Case> cases = {
        {"closed square",
         square,
         1,
         true,
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {0, 2, 0}, {0, 1, 0}}},
        {"open square keeps its last point",
         square,
         1,
         false,
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {0, 2, 0}}},
        {"k = 3 for step 0.4",
         {{0, 0, 0}, {0, 0, 1}},
         0.4,
         false,
         {{0, 0, 0}, {0, 0, 1.0 / 3}, {0, 0, 2.0 / 3}, {0, 0, 1}}},
        {"zero-length segment", {{1, 1, 1}, {1, 1, 1}}, 0.5, false, {{1, 1, 1}, {1, 1, 1}}},
        {"step 0 leaves it", square, 0, true, square},
        {"negative step leaves it", square, -1, false, square},
        {"NaN step leaves it", square, std::nan(""), false, square},
        {"empty", {}, 1, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline p = MakePolyline(c.in);
        p.Densify(c.step, c.closed);
        ExpectPoints(p, c.out);

        // Starts again from the input and not from the result above, so the float form does its
        // own subdivision.
        CPolylinef f = ToFloat(MakePolyline(c.in));
        f.Densify(c.step, c.closed);
        ExpectPoints(CPolyline(f), c.out, 1e-6);
    }
}

TEST(PolylineLength, DensifyKeepsLengthOnRandomPolylines)
{
    std::mt19937 rng(4242);
    for (int run = 0; run < 20; ++run) {
        const CPolyline original = RandomWalk(rng, 60, 2.0);
        for (double step : {0.05, 0.5, 3.0}) {
            SCOPED_TRACE("run " + std::to_string(run) + ", step " + std::to_string(step));
            CPolyline dense = original;
            dense.Densify(step, false);
            // Added points lie on the existing segments, so only rounding may change the length;
            // the bound scales with it.
            EXPECT_NEAR(dense.Length(), original.Length(), 1e-9 * original.Length());
            EXPECT_EQ(dense.Back(), original.Back());
            for (int i = 1; i < dense.Size(); ++i) ASSERT_LE(dense[i - 1].Distance(dense[i]), step + 1e-12);

            CPolyline closed = original;
            closed.Densify(step, true);
            CPolyline loop = original;
            // Densify with closed set does not store the final return to the start. Both polylines
            // are therefore closed here before their lengths are compared.
            loop.Close();
            closed.Close();
            EXPECT_NEAR(closed.Length(), loop.Length(), 1e-9 * loop.Length());

            CPolylinef f = ToFloat(original);
            f.Densify(step, false);
            // Measured against the original after rounding to float, with a wider bound because
            // many short float segments are added up.
            EXPECT_NEAR(CPolyline(f).Length(), CPolyline(ToFloat(original)).Length(),
                        1e-4 * original.Length());
        }
    }
}

TEST(PolylineLength, Smooth)
{
    CPolyline two = MakePolyline({{0, 0, 0}, {1, 1, 1}});
    // Both points are ends, so the call succeeds without moving anything.
    EXPECT_TRUE(two.Smooth(0.01, 1, 0.5, 10));
    ExpectPoints(two, {{0, 0, 0}, {1, 1, 1}});

    // A spike's tip moves half way to its neighbours' chord in XY and keeps
    // its z; the ends never move.
    CPolyline spike =
        MakePolyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1, 7}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}});
    EXPECT_TRUE(spike.Smooth(0.001, 0.6, 0.5, 1));
    // Tip and ends are checked together with the points between them, so a pass that also dragged
    // the tip's neighbours along would fail.
    ExpectPoints(spike, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0.5, 7}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}});

    // Too far a move for the drift limit: nothing moves.
    CPolyline held =
        MakePolyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1, 7}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}});
    // The half-way move would be 0.5, over the limit of 0.4. It is refused as a whole and not
    // shortened to fit.
    held.Smooth(0.001, 0.4, 0.5, 5);
    EXPECT_EQ(held[3], Point(3, 1, 7));

    // A move below the minimum is not taken, and the run stops at once.
    CPolyline tiny = MakePolyline({{0, 0, 0}, {1, 0.0001, 0}, {2, 0, 0}});
    // The middle point is only 0.0001 off its neighbours' chord, far below the minimum move of
    // 0.01.
    tiny.Smooth(0.01, 1, 0.5, 100);
    EXPECT_EQ(tiny[1], Point(1, 0.0001, 0));

    std::mt19937 rng(3);
    const CPolyline start = RandomWalk(rng, 40, 1.0);
    // `start` stays untouched, because the limit applies to the total drift over the 50 passes,
    // not to a single one.
    CPolyline walk = start;
    EXPECT_TRUE(walk.Smooth(0.001, 0.3, 0.5, 50));
    bool anyMoved = false;
    for (int i = 0; i < walk.Size(); ++i) {
        // The limit holds in XY and is exclusive, and z must come through unchanged.
        EXPECT_LT(walk[i].DistanceXY(start[i]), 0.3) << "point " << i;
        EXPECT_EQ(walk[i].z, start[i].z);
        anyMoved = anyMoved || !(walk[i] == start[i]);
    }
    // Without this, a Smooth that moved nothing would pass the loop above.
    EXPECT_TRUE(anyMoved);
    EXPECT_EQ(walk.Front(), start.Front());
    EXPECT_EQ(walk.Back(), start.Back());

    CPolyline stacked = MakePolyline({{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {2, 0, 0}});
    // The middle point shares its place with both neighbours, so their chord has no length; it
    // must keep its exact value instead of turning into NaN.
    stacked.Smooth(0.001, 1, 0.5, 5);
    EXPECT_EQ(stacked[2], Point(1, 1, 0));
}
