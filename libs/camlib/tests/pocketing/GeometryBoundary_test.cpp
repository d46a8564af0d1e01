/*
 * Exercises GeometryBoundary, which takes closed outlines, offsets them together by a signed
 * margin and hands the result back as flat loops and as regions with holes. Expected areas are
 * worked out by formula, so the tests check shape, direction and start point without storing
 * vertex lists. Outlines and corner style are set first, then Build runs, and the getters show
 * what that last Build produced. The final test covers OffsetOutline2d, a free function that
 * offsets one outline and whose offset has the opposite sign.
 */
#include "camlib/pocketing/GeometryBoundary.h"

#include "pocketing/pocket_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using pocket_test::AreaOf;
using pocket_test::Fraction;
using pocket_test::Rect2d;

constexpr double kBoundaryTolerance = 0.01;

// Area of a square of side s grown by r with round corners.
double GrownSquareArea(double s, double r)
{
    // The square itself, four strips of s by r along the sides, and four quarter circles that make
    // one full circle. For s = 10 and r = 1 this is 100 + 40 + 3.14 = 143.14.
    return s * s + 4 * s * r + std::numbers::pi * r * r;
}

// The area is given without sign; direction is held apart, with 1 for counter-clockwise and -1 for
// clockwise.
struct ExpectedLoop
{
    double area;
    int orientation;
};

// Loops compared after sorting by area, largest first.
void CheckLoops(std::vector<CPolyline> loops, std::vector<ExpectedLoop> expected)
{
    std::sort(loops.begin(), loops.end(),
              [](const CPolyline& a, const CPolyline& b) { return AreaOf(a) > AreaOf(b); });
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.area > b.area; });
    // The loop below indexes both lists with one counter, so a difference in count has to end the
    // check here.
    ASSERT_EQ(loops.size(), expected.size());
    for (std::size_t i = 0; i < loops.size(); ++i) {
        SCOPED_TRACE(i);
        // A sixth plus a third of the tolerance is the factor 0.5 used below. A 10 square grown by
        // 1 has a perimeter of about 46.3, which allows an area error of about 0.23.
        const CPolyline& loop = loops[i];
        // Round joins stay within tolerance / 6 of the arc, and the result is
        // simplified at tolerance / 3: allow that much along the perimeter.
        EXPECT_NEAR(AreaOf(loop), expected[i].area, 0.5 * kBoundaryTolerance * loop.LengthXY());
        EXPECT_EQ(loop.GetOrientation(), expected[i].orientation);
        // A closed loop repeats its first point, so a triangle, the smallest loop with area,
        // already has four.
        ASSERT_GE(loop.Size(), 4);
        EXPECT_EQ(loop.Front(), loop.Back());
        // Loops have a fixed start: the vertex nearest the lower left corner of their own bounds.
        // With rounded corners no vertex lies on that corner itself, hence the nearest-index test.
        const Point lowerLeft = loop.GetBounds().GetMin();
        EXPECT_EQ(loop.NearestIndexXY(lowerLeft), 0);
    }
}

TEST(GeometryBoundaryTest, BuildGrowsOrShrinksTheOutlineByTheMargin)
{
    struct Case
    {
        std::string name;
        std::vector<CPolyline2d> outlines;
        double margin;
        std::vector<ExpectedLoop> loops;
    };
    const CPolyline2d square = Rect2d(0, 0, 10, 10);
    // Direction depends on the sign of the margin: growing gives outer loops 1 and holes -1,
    // shrinking gives the reverse. In the merging case the overlap is 10 for the band plus 2.09 -
    // 0.87 = 1.23 for the lens, so 286.28 - 11.23 = 275.05 remains. The vanishing hole is 1.5 wide
    // and loses 1 from each side.
    const std::vector<Case> cases = {
        {"no outlines give nothing", {}, 2.0, {}},
        {"a margin of 0 keeps the shape", {square}, 0.0, {{100, 1}}},
        {"a positive margin grows the outline", {square}, 1.0, {{GrownSquareArea(10, 1), 1}}},
        {"a negative margin shrinks the outline", {square}, -1.0, {{64, -1}}},
        // The grown squares overlap in a 1 by 10 band and the lens of their
        // neighbouring corner circles.
        {"outlines closer than twice the margin merge",
         {Rect2d(0, 0, 10, 10), Rect2d(11, 0, 21, 10)},
         1.0,
         {{2 * GrownSquareArea(10, 1) - (10 + 2 * std::numbers::pi / 3 - std::sqrt(3.0) / 2), 1}}},
        {"a hole narrower than twice the margin vanishes",
         {Rect2d(0, 0, 10, 10), Rect2d(4, 1, 5.5, 9)},
         1.0,
         {{GrownSquareArea(10, 1), 1}}},
        {"a hole shrinks and its island grows",
         {Rect2d(0, 0, 30, 30), Rect2d(5, 5, 25, 25), Rect2d(10, 10, 20, 20)},
         1.0,
         {{GrownSquareArea(30, 1), 1}, {18 * 18, -1}, {GrownSquareArea(10, 1), 1}}},
        {"a negative margin grows the hole and shrinks the island",
         {Rect2d(0, 0, 30, 30), Rect2d(5, 5, 25, 25), Rect2d(10, 10, 20, 20)},
         -1.0,
         {{28 * 28, -1}, {GrownSquareArea(20, 1), 1}, {8 * 8, -1}}},
        {"an outline that shrinks to nothing leaves nothing", {Rect2d(0, 0, 1, 1)}, -1.0, {}},
        {"a copy of an outline does not cancel it", {square, square}, 0.0, {{100, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryBoundary boundary(kBoundaryTolerance);
        for (const CPolyline2d& outline : c.outlines) boundary.AddOutline(outline);
        auto progress = tl::make_progress();
        EXPECT_TRUE(boundary.Build(c.margin, progress));
        // Progress has to reach the end for the cases without any result too, or a caller waiting
        // for 1.0 would hang at a lower value.
        EXPECT_DOUBLE_EQ(Fraction(progress), 1.0);
        CheckLoops(boundary.GetPolylines(), c.loops);
    }
}

TEST(GeometryBoundaryTest, CoordinatesAreTruncatedTowardZero)
{
    GeometryBoundary boundary(kBoundaryTolerance);
    // Coordinates are kept in thousandths. 1.0009 becomes 1.000, where rounding to nearest would
    // give 1.001; -1.0009 becomes -1.000, where rounding down would give -1.001. Both signs are
    // needed to tell the three apart.
    boundary.AddOutline(Rect2d(-1.0009, -1.0009, 1.0009, 1.0009));
    boundary.Build(0.0, nullptr);
    ASSERT_EQ(boundary.GetPolylines().size(), 1u);
    const tl::Bounds box = boundary.GetPolylines()[0].GetBounds();
    EXPECT_DOUBLE_EQ(box.GetMin().x, -1.0);
    EXPECT_DOUBLE_EQ(box.GetMin().y, -1.0);
    EXPECT_DOUBLE_EQ(box.GetMax().x, 1.0);
    EXPECT_DOUBLE_EQ(box.GetMax().y, 1.0);
}

TEST(GeometryBoundaryTest, SharpCornersKeepSquareCorners)
{
    GeometryBoundary boundary(kBoundaryTolerance);
    boundary.AddOutline(Rect2d(0, 0, 10, 10));
    // The corner style is set after the outline was added, so it has to take effect at Build and
    // not when an outline comes in.
    boundary.SetSharpCorners(true);
    boundary.Build(1.0, nullptr);
    ASSERT_EQ(boundary.GetPolylines().size(), 1u);
    const CPolyline& loop = boundary.GetPolylines()[0];
    // Four corners and the repeated first point. The area is the full 12 by 12 = 144, against
    // 143.14 with round corners.
    EXPECT_EQ(loop.Size(), 5);
    EXPECT_NEAR(AreaOf(loop), 144, 1e-6);
    EXPECT_EQ(loop[0], Point(-1, -1, 0));
}

TEST(GeometryBoundaryTest, RegionsAreOuterContoursWithTheirHoles)
{
    struct Case
    {
        std::string name;
        double margin;
        // (contour area, hole count) sorted by contour area, largest first.
        std::vector<std::pair<double, int>> regions;
    };
    // The outlines are nested 30, 20 and 10 wide. The middle one is a hole of the outer, and the
    // inner one, lying inside that hole, starts a region without holes.
    const std::vector<Case> cases = {
        {"a grown part keeps its hole and its island is a region of its own",
         1.0,
         {{GrownSquareArea(30, 1), 1}, {GrownSquareArea(10, 1), 0}}},
        {"a shrunk part keeps its grown hole", -1.0, {{28 * 28, 1}, {8 * 8, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryBoundary boundary(kBoundaryTolerance);
        boundary.AddOutline(Rect2d(0, 0, 30, 30));
        boundary.AddOutline(Rect2d(5, 5, 25, 25));
        boundary.AddOutline(Rect2d(10, 10, 20, 20));
        boundary.Build(c.margin, nullptr);
        std::vector<GeometryBoundary::Region> regions = boundary.GetRegions();
        std::sort(regions.begin(), regions.end(),
                  [](const auto& a, const auto& b) { return AreaOf(a.contour) > AreaOf(b.contour); });
        ASSERT_EQ(regions.size(), c.regions.size());
        for (std::size_t i = 0; i < regions.size(); ++i) {
            EXPECT_NEAR(AreaOf(regions[i].contour), c.regions[i].first, 0.5);
            // Regions have one direction for both margins, contour 1 and holes -1, although the
            // flat loops of a shrunk outline come out as -1.
            EXPECT_EQ(regions[i].contour.GetOrientation(), 1);
            ASSERT_EQ(static_cast<int>(regions[i].holes.size()), c.regions[i].second);
            for (const CPolyline& hole : regions[i].holes) EXPECT_EQ(hole.GetOrientation(), -1);
        }
    }
}

TEST(GeometryBoundaryTest, RegionsFollowTheLastBuild)
{
    GeometryBoundary boundary(kBoundaryTolerance);
    EXPECT_TRUE(boundary.GetRegions().empty());
    boundary.AddOutline(Rect2d(0, 0, 10, 10));
    boundary.Build(0.0, nullptr);
    ASSERT_EQ(boundary.GetRegions().size(), 1u);
    EXPECT_NEAR(AreaOf(boundary.GetRegions()[0].contour), 100, 1e-6);

    // A second Build replaces the earlier result: there is still one region, now of about 143.14
    // instead of 100.
    boundary.Build(1.0, nullptr);
    ASSERT_EQ(boundary.GetRegions().size(), 1u);
    EXPECT_GT(AreaOf(boundary.GetRegions()[0].contour), 140);

    // Clearing removes the inputs; the results are checked after the next Build, which then has
    // nothing to offset.
    boundary.ClearOutlines();
    EXPECT_EQ(boundary.GetOutlineCount(), 0);
    boundary.Build(1.0, nullptr);
    EXPECT_TRUE(boundary.GetPolylines().empty());
    EXPECT_TRUE(boundary.GetRegions().empty());
}

TEST(GeometryBoundaryTest, OffsetOutline2dAppendsInwardLoops)
{
    struct Case
    {
        std::string name;
        CPolyline2d outline;
        double offset;
        std::vector<ExpectedLoop> loops;
    };
    CPolyline2d single;
    single.Add(1, 1);
    // A positive offset goes inward here, the reverse of the margin in Build, and the loops come
    // out as -1 in both directions. The 1 by 1 square is only 0.5 deep, so an offset of 1 uses it
    // up.
    const std::vector<Case> cases = {
        {"inward by 1", Rect2d(0, 0, 10, 10), 1.0, {{64, -1}}},
        {"outward by 1", Rect2d(0, 0, 10, 10), -1.0, {{GrownSquareArea(10, 1), -1}}},
        {"shrunk to nothing", Rect2d(0, 0, 1, 1), 1.0, {}},
        {"a single point", single, 1.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A unit square far from the test shapes stands in the list beforehand. It must still be
        // first with area 1 afterwards, which shows that results are appended and not overwritten.
        std::vector<CPolyline2d> results{Rect2d(100, 100, 101, 101)};
        OffsetOutline2d(c.offset, kBoundaryTolerance, c.outline, results);
        ASSERT_EQ(results.size(), c.loops.size() + 1);
        EXPECT_NEAR(AreaOf(results[0]), 1.0, 1e-9);
        for (std::size_t i = 0; i < c.loops.size(); ++i) {
            const CPolyline2d& loop = results[i + 1];
            EXPECT_NEAR(AreaOf(loop), c.loops[i].area, 0.5 * kBoundaryTolerance * loop.Length());
            EXPECT_EQ(loop.GetOrientation(), c.loops[i].orientation);
            EXPECT_EQ(loop.Front(), loop.Back());
        }
    }
}

} // namespace
