// Where a support strut goes, without a window: the nearest point of the
// part's outlines, and the clicked point brought into the stock box along
// the line to that point.
#include "commands/CCMDMoveSupports.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A 40 x 20 rectangle with a 10 x 6 hole, both as outlines come: the first
// point not repeated.
std::vector<CPolyline2d> PlateOutlines()
{
    CPolyline2d outer;
    outer.Add(0, 0).Add(40, 0).Add(40, 20).Add(0, 20);
    CPolyline2d hole;
    hole.Add(15, 7).Add(15, 13).Add(25, 13).Add(25, 7);
    return {outer, hole};
}

TEST(MoveSupportsRules, NearestOutlinePoint)
{
    struct Case
    {
        const char* name;
        Point2d pointer;
        Point nearest;
        double distance;
    };
    const Case cases[] = {
        {"left of the part: on the closing edge", Point2d(-5, 10), Point(0, 10, 0), 5},
        {"below the part", Point2d(30, -3), Point(30, 0, 0), 3},
        {"beyond a corner", Point2d(45, 25), Point(40, 20, 0), std::sqrt(50.0)},
        {"inside the part, near its edge", Point2d(38, 10), Point(40, 10, 0), 2},
        {"inside the hole: the hole's edge", Point2d(20, 10), Point(20, 13, 0), 3},
        {"on the outline", Point2d(10, 20), Point(10, 20, 0), 0},
        // Equally far from the outer edge (y = 0) and the hole (y = 7):
        // the earlier outline wins.
        {"a tie goes to the first outline", Point2d(20, 3.5), Point(20, 0, 0), 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point nearest(-1, -1, -1);
        EXPECT_NEAR(NearestOutlinePoint(PlateOutlines(), c.pointer, nearest), c.distance, 1e-12);
        EXPECT_NEAR(nearest.x, c.nearest.x, 1e-12);
        EXPECT_NEAR(nearest.y, c.nearest.y, 1e-12);
        EXPECT_EQ(nearest.z, 0.0);
    }
    Point untouched(7, 7, 7);
    EXPECT_EQ(NearestOutlinePoint({}, Point2d(1, 1), untouched), -1.0);
    EXPECT_EQ(NearestOutlinePoint({CPolyline2d()}, Point2d(1, 1), untouched), -1.0);
    EXPECT_EQ(untouched.x, 7.0) << "nothing written without a point";
}

TEST(MoveSupportsRules, StartIsClippedToTheStockAlongTheLine)
{
    // Stock from (-20, -20) to (60, 40); the target on the part's outline.
    tl::Bounds stock;
    stock.Extend(Point(-20, -20, -5));
    stock.Extend(Point(60, 40, 15));
    struct Case
    {
        const char* name;
        Point start;
        Point target;
        Point expected;
    };
    const Case cases[] = {
        {"inside stays", Point(-5, 10, 5), Point(0, 10, 0), Point(-5, 10, 5)},
        {"beyond the left side", Point(-30, 10, 5), Point(0, 10, 5), Point(-20, 10, 5)},
        {"beyond the right side", Point(70, 5, 5), Point(40, 5, 5), Point(60, 5, 5)},
        {"beyond the top side", Point(20, 50, 5), Point(20, 20, 5), Point(20, 40, 5)},
        {"beyond the bottom side", Point(20, -30, 5), Point(20, 0, 5), Point(20, -20, 5)},
        // Beyond a corner: first the left side, then the bottom side, along
        // the line to the target; z moves along with the line.
        {"beyond a corner, x side first", Point(-30, -25, 6), Point(0, 0, 0), Point(-20, -50.0 / 3, 4)},
        {"beyond a corner, y side last", Point(-25, -40, 8), Point(0, 0, 0), Point(-12.5, -20, 4)},
        {"the target outside too: no side between them", Point(-30, 10, 5), Point(-25, 10, 0),
         Point(-30, 10, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Point r = ClipSupportStart(c.start, c.target, stock);
        EXPECT_NEAR(r.x, c.expected.x, 1e-9);
        EXPECT_NEAR(r.y, c.expected.y, 1e-9);
        EXPECT_NEAR(r.z, c.expected.z, 1e-9);
    }
}

} // namespace
