/*
 * Checks a 3D axis-aligned box with validity tracking, whose XY methods work in plan view and
 * ignore z when testing. An empty box has its corners at the origin, and the first full point
 * replaces them. Extending by single axes fills the box piecemeal, and it becomes valid once x, y
 * and z have each received a value. The tables compare the 3D and plan tests on the same inputs,
 * including NaN coordinates, touching faces and empty boxes.
 */
#include "tl/geometry/Bounds.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using tl::Bounds;

namespace {

const double kQuietNaN = std::numeric_limits<double>::quiet_NaN();

void ExpectBox(const Bounds& b, const Point& min, const Point& max)
{
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetMin(), min);
    EXPECT_EQ(b.GetMax(), max);
}

// [x0, x1] x [y0, y1] x [z0, z1]
Bounds Box(double x0, double x1, double y0, double y1, double z0 = 0, double z1 = 1)
{
    // The two-point constructor sorts each axis, so a box built here can't have min above max,
    // whatever the order of the arguments.
    return Bounds(Point(x0, y0, z0), Point(x1, y1, z1));
}

} // namespace

TEST(Bounds, EmptyBoxIsInvalidAtTheOrigin)
{
    Bounds b;
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(b.GetMin(), Point());
    EXPECT_EQ(b.GetMax(), Point());
    EXPECT_EQ(b.GetSize(), Point());
    EXPECT_EQ(b.GetCenter(), Point());
    EXPECT_EQ(b.Volume(), 0.0);
    EXPECT_FALSE(b.ContainsXY(Point(0, 0, 0)));
    EXPECT_FALSE(b.Contains(Point(0, 0, 0)));

    // An empty box stays untouched; otherwise the origin corners would spread to -2 and 2 in x and
    // y.
    b.InflateXY(2);
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(b.GetMin(), Point());
    EXPECT_EQ(b.GetMax(), Point());
}

TEST(Bounds, ExtendStartsAtTheFirstPointAndGrows)
{
    // The origin corners of the empty box must not be taken in.
    Bounds b;
    b.Extend(Point(1, 2, 3));
    ExpectBox(b, {1, 2, 3}, {1, 2, 3});
    EXPECT_EQ(b.Volume(), 0.0);

    b.Extend(4, -1, 5);
    b += Point(2, 6, 4);
    // The ranges are now 1 to 4, -1 to 6 and 3 to 5, which gives the size 3 x 7 x 2 and the volume
    // 42 below.
    ExpectBox(b, {1, -1, 3}, {4, 6, 5});
    EXPECT_EQ(b.GetSize(), Point(3, 7, 2));
    EXPECT_EQ(b.GetCenter(), Point(2.5, 2.5, 4));
    EXPECT_EQ(b.Volume(), 42.0);

    // A NaN coordinate never replaces a corner once the box is valid.
    b.Extend(kQuietNaN, kQuietNaN, kQuietNaN);
    ExpectBox(b, {1, -1, 3}, {4, 6, 5});

    ExpectBox(Bounds(Point(5, 0, 0), Point(1, 4, -2)), {1, 0, -2}, {5, 4, 0});

    b.Reset();
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(b.GetMax(), Point());
}

TEST(Bounds, ExtendingByBoxesIgnoresEmptyOnes)
{
    Bounds empty;
    empty.ExtendBounds(Bounds());
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.GetMin(), Point());

    Bounds b = Box(0, 1, 0, 1);
    b.ExtendBounds(Bounds());
    ExpectBox(b, {0, 0, 0}, {1, 1, 1});

    // Both boxes supply limits: x becomes -1 to 1, y 0 to 3 and z -4 to 1.
    b += Box(-1, 0.5, 2, 3, -4, 0);
    ExpectBox(b, {-1, 0, -4}, {1, 3, 1});

    Bounds fromEmpty;
    fromEmpty += Box(2, 3, 2, 3);
    ExpectBox(fromEmpty, {2, 2, 0}, {3, 3, 1});
}

TEST(Bounds, SingleAxisExtendsDoNotMakeAValidBox)
{
    Bounds b;
    // One axis gathers its range while the box stays invalid, so the corners can be read before
    // the box as a whole may be used.
    b.ExtendX(3);
    b.ExtendX(-1);
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(b.GetMin().x, -1.0);
    EXPECT_EQ(b.GetMax().x, 3.0);

    // The partial ranges are discarded by the next point.
    b.Extend(1, 1, 1);
    ExpectBox(b, {1, 1, 1}, {1, 1, 1});

    Bounds all;
    // The first value on an axis replaces the origin's 0 instead of joining it: x ends as 1 to 1,
    // not 0 to 1. The third axis completes the box.
    all.ExtendX(1);
    all.ExtendY(2);
    all.ExtendZ(3);
    ExpectBox(all, {1, 2, 3}, {1, 2, 3});
    all.ExtendZ(-3);
    ExpectBox(all, {1, 2, -3}, {1, 2, 3});
}

TEST(Bounds, EditsKeepFlagsAndDoNotReorder)
{
    Bounds b = Box(0, 1, 0, 2, 0, 3);
    b.Scale(2.5);
    ExpectBox(b, {0, 0, 0}, {2.5, 5, 7.5});

    // Scaling multiplies the corners where they stand, so max drops below min. The zeros turn into
    // -0.0, which compares equal to 0.0.
    b.Scale(-1);
    EXPECT_EQ(b.GetMin(), Point(-0.0, -0.0, -0.0));
    EXPECT_EQ(b.GetMax(), Point(-2.5, -5, -7.5));

    Bounds c = Box(0, 1, 0, 1, 0, 1);
    // Only x and y grow; z stays at 0 to 1 until the two setters move its ends one at a time.
    c.InflateXY(0.5);
    ExpectBox(c, {-0.5, -0.5, 0}, {1.5, 1.5, 1});
    c.SetMinZ(-2);
    c.SetMaxZ(7);
    ExpectBox(c, {-0.5, -0.5, -2}, {1.5, 1.5, 7});
}

TEST(Bounds, PointContainmentIsInclusive)
{
    struct Case
    {
        const char* name;
        Point p;
        bool contains;
        bool containsXY;
    };
    // The NaN case holds only while containment is written as rejecting a coordinate below min or
    // above max. Rewritten as at least min and at most max, it would turn false.
    const std::vector<Case> cases = {
        {"inside", {0.5, 0.5, 0.5}, true, true},
        {"on a corner", {1, 1, 1}, true, true},
        {"on the min face", {0, 0.5, 0}, true, true},
        {"outside in x", {1.0001, 0.5, 0.5}, false, false},
        {"outside in z only", {0.5, 0.5, 2}, false, true},
        // A comparison with NaN never fails the test.
        {"NaN coordinate", {kQuietNaN, 0.5, 0.5}, true, true},
    };
    const Bounds box = Box(0, 1, 0, 1, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(box.Contains(c.p), c.contains);
        EXPECT_EQ(box.ContainsXY(c.p), c.containsXY);
    }
}

TEST(Bounds, BoxContainmentAndOverlap)
{
    struct Case
    {
        const char* name;
        Bounds other;
        bool contains;
        bool containsXY;
        bool overlapsXY;
    };
    // The taller box fits in plan but spans z -1 to 2 against 0 to 1, so only the 3D test refuses
    // it. Overlap needs both axes: sharing x while y is 3 to 4 is not enough. The enclosing box
    // overlaps but is not contained, as containment works in one direction.
    const std::vector<Case> cases = {
        {"same box", Box(0, 1, 0, 1, 0, 1), true, true, true},
        {"inner box", Box(0.2, 0.8, 0.2, 0.8, 0.2, 0.8), true, true, true},
        {"taller box", Box(0.2, 0.8, 0.2, 0.8, -1, 2), false, true, true},
        {"touching on the right", Box(1, 2, 0, 1, 0, 1), false, false, true},
        {"apart on the right", Box(1.5, 2, 0, 1, 0, 1), false, false, false},
        {"overlaps in x, apart in y", Box(0, 1, 3, 4, 0, 1), false, false, false},
        {"enclosing", Box(-1, 2, -1, 2, -1, 2), false, false, true},
        {"empty", Bounds(), false, false, false},
    };
    const Bounds box = Box(0, 1, 0, 1, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(box.Contains(c.other), c.contains);
        EXPECT_EQ(box.ContainsXY(c.other), c.containsXY);
        EXPECT_EQ(box.OverlapsXY(c.other), c.overlapsXY);
        // Swapping the two boxes must not change the overlap.
        EXPECT_EQ(c.other.OverlapsXY(box), c.overlapsXY);
    }
    EXPECT_FALSE(Bounds().Contains(box));
}

TEST(Bounds, IntersectionInPlanView)
{
    struct Case
    {
        const char* name;
        Bounds a, b;
        Point min, max;
    };
    // The result has z 0 to 0 when x and y are really cut, but keeps the first box's z when both
    // boxes agree in plan, as 1 to 5 does against -3 to 0. Boxes apart yield the sorted gap:
    // larger min 2 and smaller max 1 become 1 to 2, still valid. With one box empty the other
    // comes back whole, z included.
    const std::vector<Case> cases = {
        {"overlapping", Box(0, 2, 0, 2, 0, 5), Box(1, 3, 1, 3, 0, 5), {1, 1, 0}, {2, 2, 0}},
        {"the box itself keeps its z", Box(0, 2, 0, 2, 0, 5), Box(0, 2, 0, 2, 0, 5), {0, 0, 0}, {2, 2, 5}},
        {"same in xy, other z", Box(0, 2, 0, 2, 1, 5), Box(0, 2, 0, 2, -3, 0), {0, 0, 1}, {2, 2, 5}},
        {"apart gives the gap", Box(0, 1, 0, 1), Box(2, 3, 2, 3), {1, 1, 0}, {2, 2, 0}},
        {"empty first", Bounds(), Box(2, 3, 2, 3, 4, 5), {2, 2, 4}, {3, 3, 5}},
        {"empty second", Box(2, 3, 2, 3, 4, 5), Bounds(), {2, 2, 4}, {3, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectBox(c.a.IntersectionXY(c.b), c.min, c.max);
    }
    EXPECT_FALSE(Bounds().IntersectionXY(Bounds()).IsValid());
}

TEST(Bounds, UnionAndEquality)
{
    const Bounds a = Box(0, 1, 0, 1, 0, 1);
    const Bounds b = Box(2, 3, -1, 0, 0, 4);
    // Unlike the plan intersection, the union covers z as well, here 0 to 4.
    ExpectBox(a.Union(b), {0, -1, 0}, {3, 1, 4});
    ExpectBox(Bounds().Union(b), {2, -1, 0}, {3, 0, 4});
    ExpectBox(a.Union(Bounds()), {0, 0, 0}, {1, 1, 1});
    // The unions above return new boxes and leave their operand as it was.
    ExpectBox(a, {0, 0, 0}, {1, 1, 1});

    EXPECT_TRUE(Bounds() == Bounds());
    // The corners are identical here; only validity tells an empty box from a point box at the
    // origin.
    EXPECT_FALSE(Bounds() == Bounds(Point(), Point()));
    // A corner may differ by 0.000005 and still be equal, but not by 0.00002.
    EXPECT_TRUE(a == Box(0, 1 + 0.5e-5, 0, 1, 0, 1));
    EXPECT_FALSE(a == Box(0, 1 + 2e-5, 0, 1, 0, 1));
}
