/*
 * Tests the joining of loose polylines into outlines, then circle fitting and two mean measures in
 * the XY plane. JoinPolylines changes both of its lists in place: pieces whose ends meet within
 * the tolerance are merged in the open list, and those that close are moved to the closed list.
 * Which corner a joined outline starts from is mostly left open, so the tests look for the corners
 * instead of comparing whole sequences.
 */
#include "tolvane/import/PolylineJoin.h"

#include "tl/core/num_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Points are taken as given. A closed outline has to repeat its first point in the list.
CPolyline joinLine(std::initializer_list<Point> points)
{
    CPolyline p;
    for (const Point& q : points) p.push_back(q);
    return p;
}

std::vector<Point> joinedPointsOf(const CPolyline& p)
{
    std::vector<Point> out;
    for (int i = 0; i < p.Size(); ++i) out.push_back(p[i]);
    return out;
}

TEST(PolylineJoinTest, TriangleOfThreePiecesCloses)
{
    // The third piece runs against the direction of the other two, so the loop can close only if a
    // piece is reversed.
    std::vector<CPolyline> open = {joinLine({{0, 0, 0}, {10, 0, 0}}), joinLine({{10, 0, 0}, {0, 10, 0}}),
                                   joinLine({{0, 0, 0}, {0, 10, 0}})};
    std::vector<CPolyline> closed;
    JoinPolylines(open, closed, 0.001);
    EXPECT_TRUE(open.empty());
    ASSERT_EQ(closed.size(), 1u);
    const CPolyline& c = closed[0];
    // Six end points go in and four come out: each joint keeps one point, and the start is
    // repeated at the end.
    EXPECT_EQ(c.Size(), 4);
    EXPECT_EQ(c.Front(), c.Back());
    const std::vector<Point> pts = joinedPointsOf(c);
    for (const Point& corner : {Point(0, 0, 0), Point(10, 0, 0), Point(0, 10, 0)})
        EXPECT_NE(std::find(pts.begin(), pts.end(), corner), pts.end());
}

TEST(PolylineJoinTest, GapsJoinOnlyWithinTheTolerance)
{
    struct Case
    {
        const char* name;
        double tolerance;
        size_t open;
        size_t closed;
    };
    const std::vector<Case> cases = {
        {"gap 0.0015 above tolerance 0.001", 0.001, 2, 0},
        {"gap 0.0015 below tolerance 0.002", 0.002, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPolyline> open = {joinLine({{0, 0, 0}, {5, 0, 0}}),
                                       joinLine({{5.0015, 0, 0}, {5.0015, 5, 0}})};
        std::vector<CPolyline> closed;
        JoinPolylines(open, closed, c.tolerance);
        // The joined piece stays in the open list, because its far ends (0, 0, 0) and (5.0015, 5,
        // 0) are well apart.
        EXPECT_EQ(open.size(), c.open);
        EXPECT_EQ(closed.size(), c.closed);
    }
}

TEST(PolylineJoinTest, NearlyClosedPiecesCloseWithMoreThanTwoPoints)
{
    struct Case
    {
        const char* name;
        CPolyline piece;
        bool closes;
        int closedSize;
    };
    // The first two cases gain a point on closing, 3 to 4 and 4 to 5. Two points are refused even
    // with their ends within the tolerance, since they would enclose nothing. A single point is
    // its own start and end, so it counts as closed and keeps size 1.
    const std::vector<Case> cases = {
        {"three points, ends 0.0005 apart", joinLine({{0, 0, 0}, {5, 0, 0}, {0.0003, 0.0004, 0}}), true, 4},
        {"four points, ends 0.0005 apart", joinLine({{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {0.0005, 0, 0}}), true,
         5},
        {"two points, ends 0.0005 apart", joinLine({{0, 0, 0}, {0.0005, 0, 0}}), false, 0},
        {"one point", joinLine({{3, 3, 0}}), true, 1},
        {"ends within 1e-5", joinLine({{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {0, 0, 0.000001}}), true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPolyline> open = {c.piece};
        std::vector<CPolyline> closed;
        JoinPolylines(open, closed, 0.001);
        ASSERT_EQ(closed.size(), c.closes ? 1u : 0u);
        EXPECT_EQ(open.size(), c.closes ? 0u : 1u);
        // For a piece that stays open the closed list is empty, and closed[0] below must not be
        // touched.
        if (!c.closes) continue;
        // Closing appends the first point; a piece that already ends at its
        // start (within 1e-5) is moved unchanged.
        EXPECT_EQ(closed[0].Front(), c.piece.Front());
        // Near rather than equal: the last case keeps its own end point, 0.000001 above the start.
        EXPECT_TRUE(closed[0].Back().IsNear(c.piece.Front()));
        EXPECT_EQ(closed[0].Size(), c.closedSize);
    }
}

TEST(PolylineJoinTest, PiecesAreReversedToMeetEndToEnd)
{
    const Point p(0, 0, 0), q(-5, 1, 0), r(5, 2, 0);
    struct Case
    {
        const char* name;
        CPolyline first;
        CPolyline second;
    };
    // Each pair forms the chain q - p - r; whatever the directions, the
    // joined piece must run through p once it is simplified.
    const std::vector<Case> cases = {
        {"start meets start", joinLine({p, q}), joinLine({p, r})},
        {"end meets start", joinLine({q, p}), joinLine({p, r})},
        {"end meets end", joinLine({q, p}), joinLine({r, p})},
        {"start meets end", joinLine({p, q}), joinLine({r, p})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPolyline> open = {c.first, c.second};
        std::vector<CPolyline> closed;
        JoinPolylines(open, closed, 0.001);
        EXPECT_TRUE(closed.empty());
        ASSERT_EQ(open.size(), 1u);
        const std::vector<Point> pts = joinedPointsOf(open[0]);
        // Two pieces of two points share p, which must appear once in the result.
        ASSERT_EQ(pts.size(), 3u);
        EXPECT_EQ(pts[1], p);
        // Either direction of the chain is accepted here; the fixed order is checked after the
        // loop.
        EXPECT_TRUE((pts[0] == q && pts[2] == r) || (pts[0] == r && pts[2] == q));
    }

    // Sorted by smallest x, the piece p -> q comes first and takes p -> r
    // at its start: the result runs from q through p to r.
    std::vector<CPolyline> open = {joinLine({p, r}), joinLine({p, q})};
    std::vector<CPolyline> closed;
    JoinPolylines(open, closed, 0.001);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(joinedPointsOf(open[0]), (std::vector<Point>{q, p, r}));
}

TEST(PolylineJoinTest, DuplicatesAreRemovedFromBothLists)
{
    std::vector<CPolyline> open = {joinLine({{0, 0, 0}, {5, 0, 0}}), joinLine({{0, 0, 0}, {5, 0, 0}}),
                                   joinLine({{0, 20, 0}, {5, 20, 0}})};
    const CPolyline square = joinLine({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
    // The closed list is input as well as output, so outlines already in it take part in the
    // removal of duplicates.
    std::vector<CPolyline> closed = {square, square};
    JoinPolylines(open, closed, 0.001);
    EXPECT_EQ(closed.size(), 1u);
    // The two copies would otherwise have joined into a closed sliver.
    EXPECT_EQ(open.size(), 2u);
}

TEST(PolylineJoinTest, ShuffledOutlineOfManyPiecesComesTogether)
{
    // A 60-gon cut into segments, shuffled and randomly reversed, plus a
    // separate square: both must come out closed with every corner.
    std::mt19937 rng(7);
    std::vector<CPolyline> open;
    std::vector<Point> corners;
    for (int i = 0; i < 60; ++i)
        corners.emplace_back(20 * std::cos(i * TL_PI / 30), 20 * std::sin(i * TL_PI / 30), 0);
    for (int i = 0; i < 60; ++i) {
        // The remainder leads the last segment back to corner 0. Neighbouring segments copy the
        // same corner, so their ends meet exactly.
        CPolyline s = joinLine({corners[i], corners[(i + 1) % 60]});
        if (rng() % 2) s.Reverse();
        open.push_back(s);
    }
    const std::vector<Point> square = {{50, 0, 0}, {60, 0, 0}, {60, 10, 0}, {50, 10, 0}};
    for (int i = 0; i < 4; ++i) open.push_back(joinLine({square[i], square[(i + 1) % 4]}));
    std::shuffle(open.begin(), open.end(), rng);

    std::vector<CPolyline> closed;
    JoinPolylines(open, closed, 0.001);
    EXPECT_TRUE(open.empty());
    ASSERT_EQ(closed.size(), 2u);
    for (const CPolyline& c : closed) {
        EXPECT_EQ(c.Front(), c.Back());
        const std::vector<Point> pts = joinedPointsOf(c);
        // The two outlines may come out in either order and are told apart by size: the square has
        // 4 + 1 points, the 60-gon 60 + 1.
        const std::vector<Point>& expected = c.Size() == 5 ? square : corners;
        EXPECT_EQ(static_cast<size_t>(c.Size()), expected.size() + 1);
        for (const Point& corner : expected) EXPECT_NE(std::find(pts.begin(), pts.end(), corner), pts.end());
    }
}

TEST(PolylineJoinTest, ManyShuffledPiecesCloseIntoTheirOutlines)
{
    // 2,500 squares, each drawn as four lines (some reversed) and shuffled;
    // neighbouring squares' corners lie 0.01 apart, well beyond the tolerance.
    std::mt19937 random(3);
    std::vector<CPolyline> open;
    for (int i = 0; i < 2500; ++i) {
        // The integer division gives the row and the remainder the column of a 50 by 50 grid.
        // Square 127 is in column 27 of row 2, at x = 27.27 and y = 2.02.
        const double x = (i % 50) * 1.01, y = (i / 50) * 1.01;
        const Point corners[4] = {{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}};
        for (int k = 0; k < 4; ++k) {
            CPolyline side = joinLine({corners[k], corners[(k + 1) % 4]});
            // Reverses about a third of the sides by a fixed rule; in square 0 these are sides 0
            // and 3.
            if ((i + k) % 3 == 0) side.Reverse();
            open.push_back(side);
        }
    }
    std::shuffle(open.begin(), open.end(), random);
    std::vector<CPolyline> closed;
    JoinPolylines(open, closed, 0.001);
    EXPECT_TRUE(open.empty());
    ASSERT_EQ(closed.size(), 2500u);
    for (const CPolyline& square : closed) {
        EXPECT_EQ(square.Front(), square.Back());
        const tl::Bounds box = square.GetBounds();
        // A unit box shows that the four sides come from the same square; a side taken from a
        // neighbour would widen it. The small tolerance covers the rounding in x + 1.
        EXPECT_NEAR(box.GetSize().x, 1.0, 1e-12);
        EXPECT_NEAR(box.GetSize().y, 1.0, 1e-12);
    }
}

TEST(PolylineJoinTest, NonPositiveToleranceJoinsNothing)
{
    // The pieces touch exactly at (5, 0, 0), so a tolerance of zero switches joining off even
    // where there is no gap.
    std::vector<CPolyline> open = {joinLine({{0, 0, 0}, {5, 0, 0}}), joinLine({{5, 0, 0}, {5, 5, 0}})};
    std::vector<CPolyline> closed;
    JoinPolylines(open, closed, 0.0);
    EXPECT_EQ(open.size(), 2u);
    EXPECT_TRUE(closed.empty());
}

TEST(PolylineJoinTest, FitCircleRecognisesCircles)
{
    // One point every 10 degrees, without repeating the first. The points at 0, 90, 180 and 270
    // degrees put the center of the bounding box on the origin up to rounding, hence the tight
    // limits below.
    CPolyline circle;
    for (int i = 0; i < 36; ++i)
        circle.AddPoint(10 * std::cos(i * TL_PI / 18), 10 * std::sin(i * TL_PI / 18), 0);
    Point2d center(99, 99);
    double radius = -1;
    ASSERT_TRUE(FitCircle(circle, 0.01, center, radius));
    EXPECT_NEAR(center.x, 0.0, 1e-12);
    EXPECT_NEAR(center.y, 0.0, 1e-12);
    EXPECT_NEAR(radius, 10.0, 1e-12);

    // An off-center circle is found on the search grid about the box center.
    CPolyline shifted = circle;
    shifted.Translate(3.0, -2.0);
    ASSERT_TRUE(FitCircle(shifted, 0.01, center, radius));
    // The allowed error is a quarter of the 0.01 tolerance passed in, far looser than for the
    // centered circle.
    EXPECT_NEAR(center.x, 3.0, 0.0025);
    EXPECT_NEAR(center.y, -2.0, 0.0025);

    struct Case
    {
        const char* name;
        CPolyline polyline;
    };
    // Corners lie 7.07 from the center and midpoints 5, so no single radius fits within 0.01.
    CPolyline square;
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{
             {0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}})
        square.AddPoint(x - 5, y - 5, 0);
    // These points do lie on a circle of radius 10, yet five are too few to be accepted as one.
    CPolyline five;
    for (int i = 0; i < 5; ++i) five.AddPoint(10 * std::cos(i * 1.2), 10 * std::sin(i * 1.2), 0);
    CPolyline ellipse;
    for (int i = 0; i < 36; ++i)
        ellipse.AddPoint(10 * std::cos(i * TL_PI / 18), 9 * std::sin(i * TL_PI / 18), 0);
    const std::vector<Case> notCircles = {
        {"square corners and midpoints", square}, {"five points", five}, {"ellipse", ellipse}, {"empty", {}}};
    for (const Case& c : notCircles) {
        SCOPED_TRACE(c.name);
        // A refused fit must leave both output arguments as they were, so they start with values
        // that a later write would change.
        Point2d untouched(7, 7);
        double r = -1;
        EXPECT_FALSE(FitCircle(c.polyline, 0.01, untouched, r));
        EXPECT_EQ(untouched, Point2d(7, 7));
        EXPECT_EQ(r, -1);
    }
}

TEST(PolylineJoinTest, MeanDistanceAndDeviation)
{
    // In XY the points are 1 and 3 away from the origin, which gives a mean of 2, and both differ
    // from it by 1. The z values of 5 and -5 would raise the mean above 5 if they were counted.
    const CPolyline p = joinLine({{1, 0, 5}, {0, 3, -5}});
    EXPECT_DOUBLE_EQ(MeanDistanceXY(p, Point(0, 0, 0)), 2.0);
    EXPECT_DOUBLE_EQ(MeanDeviationXY(p, Point(0, 0, 0)), 1.0);
    // Without points both measures give 0 instead of dividing by zero.
    EXPECT_EQ(MeanDistanceXY(CPolyline(), Point(0, 0, 0)), 0.0);
    EXPECT_EQ(MeanDeviationXY(CPolyline(), Point(0, 0, 0)), 0.0);
}

} // namespace
