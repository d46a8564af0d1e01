/*
 * Checks an axis-aligned 2D box that keeps two corners and a validity flag. An empty box reports
 * both corners at the origin, so the flag alone tells it from a real box there, and much of the
 * testing guards that difference. The tests go from growing a box by points and boxes, through
 * scaling and inflating, to containment, overlap, intersection, union and equality.
 */
#include "tl/geometry/Bounds2d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compares the coordinates as plain doubles, so a deviation that the box's own tolerant equality
// would accept still fails here.
void ExpectBox(const Bounds2d& b, Point2d min, Point2d max)
{
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetMin().x, min.x);
    EXPECT_EQ(b.GetMin().y, min.y);
    EXPECT_EQ(b.GetMax().x, max.x);
    EXPECT_EQ(b.GetMax().y, max.y);
}

} // namespace

TEST(Bounds2d, EmptyBoxHasZeroCornersAndMeasures)
{
    Bounds2d b;
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(b.GetMin(), Point2d(0, 0));
    EXPECT_EQ(b.GetMax(), Point2d(0, 0));
    EXPECT_EQ(b.GetCenter(), Point2d(0, 0));
    EXPECT_EQ(b.Area(), 0.0);
    // The origin equals both corners, so a test on coordinates alone would answer true; an empty
    // box must contain nothing.
    EXPECT_FALSE(b.Contains(Point2d(0, 0)));

    // Inflating must leave an empty box alone, or its corners would move to (-0.5, -0.5) and (0.5,
    // 0.5).
    b.Inflate(0.5);
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(b.GetMin(), Point2d(0, 0));
    EXPECT_EQ(b.GetMax(), Point2d(0, 0));
}

TEST(Bounds2d, FirstPointReplacesTheOriginCorners)
{
    // The empty box's corners sit at the origin; they must not be taken in.
    Bounds2d b;
    // Had the origin been taken in, the box would run from (0, -1) to (3, 0).
    b.Extend(3, -1);
    ExpectBox(b, {3, -1}, {3, -1});
    EXPECT_EQ(b.Width(), 0.0);
    EXPECT_EQ(b.Height(), 0.0);
    EXPECT_EQ(b.Area(), 0.0);

    b += Point2d(5, 2);
    ExpectBox(b, {3, -1}, {5, 2});
    EXPECT_EQ(b.Area(), 6.0);
    EXPECT_EQ(b.GetCenter(), Point2d(4, 0.5));
    EXPECT_EQ(b.GetSize(), Point2d(2, 3));

    b.Reset();
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(b.GetMax(), Point2d(0, 0));
}

TEST(Bounds2d, TwoPointConstructorOrdersCorners)
{
    ExpectBox(Bounds2d({5, 5}, {1, 2}), {1, 2}, {5, 5});
    // Here x is already in order and only y is reversed, which shows that each axis is sorted by
    // itself rather than the two points being swapped.
    ExpectBox(Bounds2d({1, 5}, {5, 2}), {1, 2}, {5, 5});
}

TEST(Bounds2d, ExtendBoundsIgnoresEmptyBox)
{
    Bounds2d b({0, 0}, {1, 1});
    b += Bounds2d();
    ExpectBox(b, {0, 0}, {1, 1});

    Bounds2d empty;
    empty.ExtendBounds(Bounds2d());
    EXPECT_FALSE(empty.IsValid());

    // An empty box takes over the other box's corners and becomes valid.
    empty += b;
    ExpectBox(empty, {0, 0}, {1, 1});
}

TEST(Bounds2d, ScaleAndInflate)
{
    Bounds2d b({1, 2}, {3, 4});
    b.Inflate(0.5);
    ExpectBox(b, {0.5, 1.5}, {3.5, 4.5});

    Bounds2d s({1, 2}, {3, 4});
    // Scaling is about the origin. A negative factor leaves min above max in a box that still
    // counts as valid, so code after it can't rely on ordered corners.
    s.Scale(-1);
    // Corners are multiplied, not reordered.
    ExpectBox(s, {-1, -2}, {-3, -4});
}

TEST(Bounds2d, ContainsAndOverlaps)
{
    const Bounds2d unit({0, 0}, {1, 1});
    struct Case
    {
        std::string name;
        Bounds2d other;
        bool contains;
        bool overlaps;
    };
    // Edges belong to the box, so touching at a single corner is an overlap. In the crossing case
    // neither box has a corner inside the other, so a test of corners alone would miss it.
    const std::vector<Case> cases = {
        {"itself", unit, true, true},
        {"inner", Bounds2d({0.25, 0.25}, {0.5, 0.75}), true, true},
        {"touching on x", Bounds2d({1, 0}, {2, 1}), false, true},
        {"touching at a corner", Bounds2d({1, 1}, {2, 2}), false, true},
        {"apart on x", Bounds2d({1.5, 0}, {2, 1}), false, false},
        {"apart on y only", Bounds2d({0, 1.5}, {1, 2}), false, false},
        {"crossing", Bounds2d({0.5, -1}, {0.75, 2}), false, true},
        {"empty", Bounds2d(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unit.Contains(c.other), c.contains);
        EXPECT_EQ(unit.Overlaps(c.other), c.overlaps);
        // Overlap has to give the same answer from either side, also when one box is empty.
        EXPECT_EQ(c.other.Overlaps(unit), c.overlaps);
    }

    EXPECT_TRUE(unit.Contains(Point2d(1, 0)));
    EXPECT_TRUE(unit.Contains(Point2d(0.5, 0.5)));
    // Containment has no tolerance: 1e-7 outside is outside, although equality would accept that
    // difference.
    EXPECT_FALSE(unit.Contains(Point2d(1.0000001, 0.5)));
}

TEST(Bounds2d, IntersectionAndUnion)
{
    struct Case
    {
        std::string name;
        Bounds2d a;
        Bounds2d b;
        Bounds2d intersection;
        Bounds2d unionBox;
    };
    const Bounds2d empty;
    // For boxes apart on x, the larger min is 3 and the smaller max is 1; sorted, they give the
    // gap from 1 to 3 as a valid box. A valid intersection therefore doesn't prove overlap; ask
    // Overlaps for that. An empty operand yields the other box in both operations.
    const std::vector<Case> cases = {
        {"overlapping", Bounds2d({0, 0}, {4, 4}), Bounds2d({2, 1}, {6, 3}), Bounds2d({2, 1}, {4, 3}),
         Bounds2d({0, 0}, {6, 4})},
        {"apart: spans the gap", Bounds2d({0, 0}, {1, 1}), Bounds2d({3, 0}, {4, 1}), Bounds2d({1, 0}, {3, 1}),
         Bounds2d({0, 0}, {4, 1})},
        {"this empty", empty, Bounds2d({1, 1}, {2, 2}), Bounds2d({1, 1}, {2, 2}), Bounds2d({1, 1}, {2, 2})},
        {"other empty", Bounds2d({1, 1}, {2, 2}), empty, Bounds2d({1, 1}, {2, 2}), Bounds2d({1, 1}, {2, 2})},
        {"both empty", empty, empty, empty, empty},
        {"identical", Bounds2d({1, 1}, {2, 2}), Bounds2d({1, 1}, {2, 2}), Bounds2d({1, 1}, {2, 2}),
         Bounds2d({1, 1}, {2, 2})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bounds2d i = c.a.Intersection(c.b);
        EXPECT_EQ(i.IsValid(), c.intersection.IsValid());
        EXPECT_EQ(i.GetMin(), c.intersection.GetMin());
        EXPECT_EQ(i.GetMax(), c.intersection.GetMax());
        const Bounds2d u = c.a.Union(c.b);
        EXPECT_EQ(u.IsValid(), c.unionBox.IsValid());
        EXPECT_EQ(u.GetMin(), c.unionBox.GetMin());
        EXPECT_EQ(u.GetMax(), c.unionBox.GetMax());
    }
}

TEST(Bounds2d, EqualityUsesPointTolerance)
{
    const Bounds2d a({0, 0}, {1, 1});
    // Corners 0.000009 apart count as equal and 0.00002 apart do not.
    EXPECT_TRUE(a == Bounds2d({0.000009, 0}, {1, 1.000009}));
    EXPECT_FALSE(a == Bounds2d({0.00002, 0}, {1, 1}));
    EXPECT_TRUE(Bounds2d() == Bounds2d());
    // An empty box and a valid point box at the origin share their corners.
    EXPECT_FALSE(Bounds2d() == Bounds2d({0, 0}, {0, 0}));
}
