/*
 * Checks which points a region of outer and inner polylines contains, and how a named polyline
 * keeps its identity when copied. Most tests build a region from float squares and pass it to one
 * checker with a table of probe points in double. Together the tables fix which edges belong to a
 * square, how outers and inners are counted against each other, and what happens with open,
 * clockwise or flat input. Later tests shift, copy and clear a region to show that bounds follow
 * the geometry and that a copy outlives its source's contents.
 */
#include "camlib/paths/MachineRegion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using MachineRegion::Polylines;

// Counter-clockwise square with its lower-left corner at (x, y).
CPolylinef Square(float x, float y, float size)
{
    // The first corner is not repeated, so the square stays open until a caller closes it.
    return CPolylinef(Pointf(x, y, 0), Pointf(x + size, y, 0), Pointf(x + size, y + size, 0),
                      Pointf(x, y + size, 0));
}

// Works on its own copy, so the caller's polyline keeps its direction.
CPolylinef Reversed(CPolylinef p)
{
    p.Reverse();
    return p;
}

struct InsideCase
{
    const char* name;
    Point p;
    bool inside;
};

void CheckInside(const Polylines& region, const std::vector<InsideCase>& cases)
{
    for (const InsideCase& c : cases) {
        // Names the case in a failure message, since the expectation below is the same line for
        // every point.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(region.Inside(c.p), c.inside);
    }
}

TEST(MachineRegionTest, UnitSquareOwnsItsLeftAndBottomEdges)
{
    // Probes are double while the region is float. Floats just below 1 are about 6e-8 apart, so
    // 1.0 - 1e-10 rounds to 1 and lands on the right or top edge, which the square does not own.
    const std::vector<InsideCase> cases = {
        {"centre", {0.5, 0.5, 0}, true},
        {"left edge", {0, 0.5, 0}, true},
        {"bottom edge", {0.5, 0, 0}, true},
        {"lower-left corner", {0, 0, 0}, true},
        {"right edge", {1, 0.5, 0}, false},
        {"top edge", {0.5, 1, 0}, false},
        {"lower-right corner", {1, 0, 0}, false},
        {"upper-right corner", {1, 1, 0}, false},
        {"upper-left corner", {0, 1, 0}, false},
        {"outside", {1.5, 0.5, 0}, false},
        {"z plays no part", {0.5, 0.5, -1e6}, true},
        {"inside in double, on the right edge once rounded to float", {1.0 - 1e-10, 0.5, 0}, false},
        {"inside in double, on the top edge once rounded to float", {0.5, 1.0 - 1e-10, 0}, false},
    };
    SCOPED_TRACE("closed by repeating its first point");
    CPolylinef closed = Square(0, 0, 1);
    closed.Close();
    CheckInside(Polylines({closed}), cases);
    SCOPED_TRACE("open, given clockwise");
    // The same table must hold here, so neither the direction nor a missing closing point may
    // change an answer.
    CheckInside(Polylines({Reversed(Square(0, 0, 1))}), cases);
}

TEST(MachineRegionTest, HolesAndOverlapsCountOutersMinusInners)
{
    // Outer square from (-5, -5) to (5, 5) given clockwise, hole from (0, 0)
    // to (1, 1) given counter-clockwise: both get normalised.
    const Polylines region({Reversed(Square(-5, -5, 10))}, {Square(0, 0, 1)});
    // These must stop the test on failure, because the orientation checks index the first element.
    ASSERT_EQ(region.outer.size(), 1u);
    ASSERT_EQ(region.inner.size(), 1u);
    EXPECT_EQ(region.outer[0].GetOrientation(), 1);
    EXPECT_EQ(region.inner[0].GetOrientation(), -1);
    // The hole owns its left and bottom edges just as an outer does. A point there counts 1 - 1 =
    // 0 and is outside, while one on the hole's right or top edge counts 1 - 0 = 1 and is inside.
    CheckInside(region,
                {
                    {"in the hole", {0.5, 0.5, 0}, false},
                    {"on the hole's left edge", {0, 0.5, 0}, false},
                    {"on the hole's bottom edge", {0.5, 0, 0}, false},
                    {"on the hole's right edge", {1, 0.5, 0}, true},
                    {"on the hole's top edge", {0.5, 1, 0}, true},
                    {"in the hole in double, on its right edge once rounded", {1.0 - 1e-10, 0.5, 0}, true},
                    {"between hole and outer edge", {3, 3, 0}, true},
                    {"on the outer left edge", {-5, 0, 0}, true},
                    {"on the outer right edge", {5, 0, 0}, false},
                    {"outside", {6, 0, 0}, false},
                });

    // Two overlapping outers and one hole in the overlap: the overlap minus
    // the hole is still inside.
    const Polylines twice({Square(0, 0, 4), Square(2, 0, 4)}, {Square(2.5f, 1, 1)});
    // At (3, 1.5) both outers and the hole apply, giving 2 - 1 = 1, which is inside. At (1, 1) one
    // outer applies and no hole.
    CheckInside(twice, {
                           {"in the overlap's hole", {3, 1.5, 0}, true},
                           {"in the first outer only", {1, 1, 0}, true},
                           {"outside both", {7, 1, 0}, false},
                       });

    // A hole that covers a whole outer cancels it.
    CheckInside(Polylines({Square(0, 0, 1)}, {Square(0, 0, 1)}), {{"covered", {0.5, 0.5, 0}, false}});
}

TEST(MachineRegionTest, EmptyAndDegenerateRegionsContainNothing)
{
    const CPolylinef segment(Pointf(0, 0, 0), Pointf(10, 10, 0));
    const CPolylinef flat(Pointf(0, 0, 0), Pointf(5, 0, 0), Pointf(10, 0, 0));
    struct Case
    {
        const char* name;
        Polylines region;
    };
    const std::vector<Case> cases = {
        {"default", Polylines()},
        {"two-point outer", Polylines({segment})},
        {"straight three-point outer", Polylines({flat})},
        {"only inners", Polylines({}, {Square(0, 0, 10)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Some probes lie exactly on the degenerate lines: (5, 0) is on the flat outer and (5, 5)
        // on the segment. Even these must not count as inside.
        for (const Point& p : {Point(0, 0, 0), Point(5, 0, 0), Point(5, 5, 0), Point(-1, -1, 0)})
            EXPECT_FALSE(c.region.Inside(p));
    }
    // A degenerate polyline adds nothing to a real one.
    EXPECT_TRUE(Polylines({Square(0, 0, 1), segment}, {segment}).Inside(Point(0.5, 0.5, 0)));
}

TEST(MachineRegionTest, TranslateBoundsAndLifetime)
{
    auto region = Polylines::Create({Square(0, 0, 2)}, {Square(0.5f, 0.5f, 1)});
    ASSERT_TRUE(region);
    EXPECT_TRUE(region->HasOuters());
    EXPECT_EQ(region->GetName(), "Polyline Region");

    region->Translate(Point(10, 20, 3));
    // The hole has moved along with the outer and now spans 10.5 to 11.5 by 20.5 to 21.5. So
    // (10.25, 20.25) is between the two outlines, (11, 21) is in the hole, and the old place is
    // empty.
    EXPECT_TRUE(region->Inside(Point(10.25, 20.25, 0)));
    EXPECT_FALSE(region->Inside(Point(11, 21, 0)));
    EXPECT_FALSE(region->Inside(Point(0.25, 0.25, 0)));
    EXPECT_EQ(region->GetBounds(), tl::Bounds(Point(10, 20, 3), Point(12, 22, 3)));
    EXPECT_EQ(region->inner[0].GetOrientation(), -1);

    // Taken before Clear, so the last check on it fails if the two regions share their polylines.
    Polylines copy = *region;
    region->Clear();
    EXPECT_FALSE(region->HasOuters());
    EXPECT_TRUE(region->inner.empty());
    EXPECT_FALSE(region->GetBounds().IsValid());
    EXPECT_TRUE(copy.Inside(Point(10.25, 20.25, 0)));

    // Bounds include inner polylines even where they reach past the outers.
    const Polylines wide({Square(0, 0, 1)}, {Square(-3, 0, 10)});
    // The inner spans -3 to 7 by 0 to 10 and encloses the outer, so the expected box is the
    // inner's alone.
    EXPECT_EQ(wide.GetBounds(), tl::Bounds(Point(-3, 0, 0), Point(7, 10, 0)));
}

TEST(NamedPolylineTest, IdsAreNewPerEntryAndKeptByCopies)
{
    CPolyline square;
    // Three corners plus a repeat of the first, which gives the size of 4 checked below.
    square.Add(0, 0, 0).Add(1, 0, 0).Add(1, 1, 0).Add(0, 0, 0);
    const NamedPolyline a(square);
    const NamedPolyline b(square, L"Keep out \u00e9");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(a.GetUid().rfind("BOUNDARY-", 0), 0u);
    EXPECT_NE(a.GetUid(), b.GetUid());
    EXPECT_TRUE(a.GetName().empty());
    EXPECT_EQ(b.GetName(), L"Keep out \u00e9");
    EXPECT_EQ(a.GetFlag(), 0);
    EXPECT_EQ(a.GetPolyline().Size(), 4);

    NamedPolyline copy(b);
    EXPECT_EQ(copy.GetUid(), b.GetUid());
    EXPECT_EQ(copy.GetName(), b.GetName());
    copy.SetFlag(2);
    copy.SetName(L"Renamed");
    // Emptying the copy's polyline must leave both its identifier and the 4 points of b as they
    // were.
    copy.SetPolyline(CPolyline());
    EXPECT_EQ(copy.GetUid(), b.GetUid());
    EXPECT_EQ(copy.GetFlag(), 2);
    EXPECT_EQ(copy.GetPolyline().Size(), 0);
    EXPECT_EQ(b.GetPolyline().Size(), 4);
}

} // namespace
