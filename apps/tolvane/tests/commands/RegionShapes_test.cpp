// The shapes of the machining region command without a window: the stored
// rectangles and circle, and the outlines shown while a shape is drawn.
#include "commands/CCMDDefineBoundary.h"
#include "dialogs/dlgSelectRegionType.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kShapeTol = 1e-9;
// Single-precision outlines.
constexpr double kTolF = 1e-4;

template <class Line>
std::vector<Point> PointsOf(const Line& line)
{
    std::vector<Point> out;
    for (int i = 0; i < line.Size(); ++i) out.emplace_back(line[i].x, line[i].y, line[i].z);
    return out;
}

void ExpectOutline(const std::vector<Point>& actual, const std::vector<Point>& expected, double tol)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].x, expected[i].x, tol);
        EXPECT_NEAR(actual[i].y, expected[i].y, tol);
        EXPECT_NEAR(actual[i].z, expected[i].z, tol);
    }
}

std::vector<Point> Corners(const std::array<Point, 4>& corners)
{
    return {corners.begin(), corners.end()};
}

TEST(RegionShapes, RectanglesStartWhereTheirRuleSaysAndKeepTheirOrder)
{
    struct Case
    {
        const char* name;
        bool fromCenter;
        Point a;
        Point b;
        std::vector<Point> corners;
    };
    const Case cases[] = {
        {"two corners", false, {0, 0, 20}, {10, 5, 20}, {{0, 0, 20}, {10, 0, 20}, {10, 5, 20}, {0, 5, 20}}},
        {"two corners dragged back",
         false,
         {10, 5, 20},
         {0, 0, 20},
         {{10, 5, 20}, {0, 5, 20}, {0, 0, 20}, {10, 0, 20}}},
        {"two corners on one spot",
         false,
         {3, 4, 1},
         {3, 4, 1},
         {{3, 4, 1}, {3, 4, 1}, {3, 4, 1}, {3, 4, 1}}},
        {"centre and corner", true, {5, 5, 20}, {8, 7, 20}, {{2, 3, 20}, {8, 3, 20}, {8, 7, 20}, {2, 7, 20}}},
        {"centre and a corner below left",
         true,
         {0, 0, 0},
         {-2, -1, 0},
         {{2, 1, 0}, {-2, 1, 0}, {-2, -1, 0}, {2, -1, 0}}},
        {"centre clicked twice", true, {1, 1, 5}, {1, 1, 5}, {{1, 1, 5}, {1, 1, 5}, {1, 1, 5}, {1, 1, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto corners = c.fromCenter ? RectangleFromCenter(c.a, c.b) : RectangleFromCorners(c.a, c.b);
        ExpectOutline(Corners(corners), c.corners, kShapeTol);
    }
}

TEST(RegionShapes, StoredCircleHasOneHundredDistinctPointsCounterClockwise)
{
    const CPolyline circle = CircleRegion(Point(0, 0, 20), Point(10, 0, 20));
    ASSERT_EQ(circle.Size(), 100);
    const std::vector<Point> expected = {
        {10, 0, 20},
        {10 * std::cos(std::numbers::pi / 50), 10 * std::sin(std::numbers::pi / 50), 20},
        {0, 10, 20},
        {-10, 0, 20},
        {0, -10, 20},
        {10 * std::cos(99 * std::numbers::pi / 50), 10 * std::sin(99 * std::numbers::pi / 50), 20},
    };
    ExpectOutline({circle[0], circle[1], circle[25], circle[50], circle[75], circle[99]}, expected, 1e-9);
    EXPECT_GT((circle.Back() - circle.Front()).Length(), 0.5) << "the first point is not repeated";
    // The radius is the distance to the edge point, whatever its direction.
    const CPolyline slanted = CircleRegion(Point(1, 1, 0), Point(4, 5, 0));
    for (int i = 0; i < slanted.Size(); ++i) EXPECT_NEAR((slanted[i] - Point(1, 1, 0)).Length(), 5.0, 1e-9);
    EXPECT_NEAR(slanted[0].x, 6.0, 1e-9);
}

TEST(RegionShapes, PreviewShowsTheShapeAndGuideOfEachState)
{
    CPolyline one;
    one.AddPoint(1, 1, 2);
    CPolyline two = one;
    two.AddPoint(5, 1, 2);
    CPolyline three = two;
    three.AddPoint(5, 4, 2);
    const Point first(0, 0, 2);
    const Point current(4, 3, 2);
    struct Case
    {
        const char* name;
        int kind;
        CPolyline polygon;
        bool firstSet;
        std::vector<Point> shape;
        std::vector<Point> guide;
    };
    const Case cases[] = {
        {"no shape kind", 0, three, true, {}, {}},
        {"polygon, nothing clicked", kRegionPolygon, {}, false, {}, {}},
        {"polygon, one point: a small mark",
         kRegionPolygon,
         one,
         false,
         {{0.75, 1, 2}, {1.25, 1, 2}, {1, 0.75, 2}, {1, 1.25, 2}},
         {{1, 1, 2}, current}},
        {"polygon, two points",
         kRegionExcludePolygon,
         two,
         false,
         {{1, 1, 2}, {5, 1, 2}},
         {{5, 1, 2}, current}},
        {"polygon, three points: open, the guide closes it",
         kRegionPolygon,
         three,
         false,
         {{1, 1, 2}, {5, 1, 2}, {5, 4, 2}},
         {{5, 4, 2}, current, {1, 1, 2}}},
        {"rectangle before the first click", kRegionRectCorners, {}, false, {}, {}},
        {"rectangle by corners, closed",
         kRegionExcludeRectCorners,
         {},
         true,
         {{0, 0, 2}, {4, 0, 2}, {4, 3, 2}, {0, 3, 2}, {0, 0, 2}},
         {}},
        {"rectangle from the centre, closed",
         kRegionRectCenter,
         {},
         true,
         {{-4, -3, 2}, {4, -3, 2}, {4, 3, 2}, {-4, 3, 2}, {-4, -3, 2}},
         {}},
        {"circle before the first click", kRegionExcludeCircle, {}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RegionPreview preview = PreviewRegion(c.kind, c.polygon, c.firstSet, first, current);
        ExpectOutline(PointsOf(preview.shape), c.shape, kTolF);
        ExpectOutline(PointsOf(preview.guide), c.guide, kTolF);
    }
}

TEST(RegionShapes, PreviewCircleClosesOnItself)
{
    for (int kind : {kRegionCircle, kRegionExcludeCircle}) {
        SCOPED_TRACE(kind);
        const RegionPreview preview = PreviewRegion(kind, {}, true, Point(1, 2, 3), Point(1, 7, 3));
        ASSERT_EQ(preview.shape.Size(), 100);
        EXPECT_EQ(preview.guide.Size(), 0);
        const std::vector<Point> ring = PointsOf(preview.shape);
        ExpectOutline(
            {ring.front(), ring[33], ring.back()},
            {{6, 2, 3},
             {1 + 5 * std::cos(2 * std::numbers::pi / 3), 2 + 5 * std::sin(2 * std::numbers::pi / 3), 3},
             {6, 2, 3}},
            kTolF);
    }
}

} // namespace
