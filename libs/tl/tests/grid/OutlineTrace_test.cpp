/*
 * Builds small grids, traces the borders of the cells above a level and checks the resulting
 * loops. The helpers make a map from a list of cells, run the tracer and return its outlines, and
 * the tests then compare exact corners, area and orientation. Corner order, starting corner and
 * order of outlines are all part of what is checked, so a change in scan or walk direction fails
 * here even if the shapes stay the same.
 */
#include "tl/grid/OutlineTrace.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using Cells = std::vector<std::pair<int, int>>;

// A width x height map at unit cells from (0, 0), 0 everywhere except 1 in
// the listed cells.
dimensioned_data_map<float> MakeMap(int width, int height, const Cells& set, double originX = 0.0,
                                    double originY = 0.0, double cellSize = 1.0)
{
    dimensioned_data_map<float> map;
    // EXPECT is used because ASSERT needs a function returning void, and this one returns the map.
    EXPECT_TRUE(map.Init(originX, originY, width, height, cellSize, 0.0f));
    for (const auto& [x, y] : set) EXPECT_TRUE(map.SetData(x, y, 1.0f));
    return map;
}

// The tracer works through a pointer to the map, so the map has to live until Trace is done. The
// outlines are returned by value and outlive the tracer.
std::vector<CPolyline2d> TraceMap(const dimensioned_data_map<float>& map, double level = 0.5)
{
    MapOutlineTracer tracer(&map, level);
    tracer.Trace();
    return tracer.outlines;
}

void ExpectPoints(const CPolyline2d& outline, const std::vector<Point2d>& expected)
{
    // Stops this helper before the loop could index past the shorter list; the calling test
    // carries on.
    ASSERT_EQ(outline.Size(), static_cast<int>(expected.size()));
    for (int i = 0; i < outline.Size(); ++i) {
        EXPECT_DOUBLE_EQ(outline[i].x, expected[static_cast<std::size_t>(i)].x) << "point " << i;
        EXPECT_DOUBLE_EQ(outline[i].y, expected[static_cast<std::size_t>(i)].y) << "point " << i;
    }
}

TEST(OutlineTraceTest, NothingAboveTheLevelGivesNoOutline)
{
    struct Case
    {
        const char* name;
        int width;
        int height;
        float value;
    };
    // A cell must be strictly above the level of 0.5 to count, so 0.5 itself and NaN, which
    // compares false, give nothing. The empty map has a fill above the level but no cells to
    // trace.
    const std::vector<Case> cases = {
        {"empty map", 0, 0, 1.0f},
        {"all below", 4, 4, 0.25f},
        {"equal to the level is not set", 4, 4, 0.5f},
        {"NaN is never set", 4, 4, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dimensioned_data_map<float> map;
        ASSERT_TRUE(map.Init(0.0, 0.0, c.width, c.height, 1.0, c.value));
        EXPECT_TRUE(TraceMap(map, 0.5).empty());
    }
}

TEST(OutlineTraceTest, SingleCellGivesFourCornersAtCellPositions)
{
    // Corners are emitted at the world position of the cell with the
    // corner's indices, here with origin (10, 20) and cells of 0.5.
    const auto map = MakeMap(6, 6, {{2, 3}}, 10.0, 20.0, 0.5);
    // Cell (2, 3) has corner indices 2 to 3 in both x and y, so its start corner lies at 10 + 2 *
    // 0.5 = 11 and 20 + 3 * 0.5 = 21.5.
    const auto outlines = TraceMap(map);
    ASSERT_EQ(outlines.size(), 1u);
    ExpectPoints(outlines[0], {{11.0, 21.5}, {11.0, 21.0}, {11.5, 21.0}, {11.5, 21.5}});
    EXPECT_EQ(outlines[0].GetOrientation(), 1);
}

TEST(OutlineTraceTest, SquarePlateauTracesOneClosedCounterClockwiseLoop)
{
    Cells plateau;
    for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 4; ++x) plateau.emplace_back(x, y);
    const auto outlines = TraceMap(MakeMap(8, 8, plateau));
    ASSERT_EQ(outlines.size(), 1u);
    const CPolyline2d& loop = outlines[0];
    // Straight runs collapse to the four corners; the point before the start
    // stays because the open polyline keeps its ends.
    ExpectPoints(loop, {{2, 4}, {2, 1}, {5, 1}, {5, 4}, {3, 4}});
    // The first point is not repeated at the end, yet the area still counts the closing edge: 3 *
    // 3 = 9.
    EXPECT_NE(loop.Front(), loop.Back());
    EXPECT_DOUBLE_EQ(loop.Area(), 9.0);
    EXPECT_EQ(loop.GetOrientation(), 1);
}

// Positions beyond the map count as unset, so the border itself becomes the outline. Rows 0 to 2
// span corners -1 to 2 in y, because a cell reaches from the corner below its index up to its
// index.
TEST(OutlineTraceTest, FullMapRunsDownTheLeftSideFirst)
{
    dimensioned_data_map<float> map;
    ASSERT_TRUE(map.Init(0.0, 0.0, 4, 3, 1.0, 1.0f));
    const auto outlines = TraceMap(map);
    ASSERT_EQ(outlines.size(), 1u);
    ExpectPoints(outlines[0], {{0, 2}, {0, -1}, {4, -1}, {4, 2}, {1, 2}});
    EXPECT_DOUBLE_EQ(outlines[0].Area(), 12.0);
}

TEST(OutlineTraceTest, RingGivesOuterCounterClockwiseAndInnerClockwise)
{
    Cells ring;
    for (int y = 1; y <= 5; ++y)
        for (int x = 1; x <= 5; ++x)
            if (x != 3 || y != 3) ring.emplace_back(x, y);
    // The outer loop encloses the hole as well, so its area is 25 and not 24. The hole has a loop
    // of its own, told apart by orientation, as its area of 1 is reported positive.
    const auto outlines = TraceMap(MakeMap(7, 7, ring));
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_EQ(outlines[0].GetOrientation(), 1);
    EXPECT_DOUBLE_EQ(outlines[0].Area(), 25.0);
    EXPECT_EQ(outlines[1].GetOrientation(), -1);
    EXPECT_DOUBLE_EQ(outlines[1].Area(), 1.0);
}

TEST(OutlineTraceTest, CellsTouchingAtACornerAreTracedApart)
{
    // Corner (2, 2) has only its lower-left and upper-right cells set; the
    // walk turns so that each cell keeps an outline of its own.
    const auto outlines = TraceMap(MakeMap(5, 5, {{1, 2}, {2, 3}}));
    ASSERT_EQ(outlines.size(), 2u);
    ExpectPoints(outlines[0], {{2, 3}, {2, 2}, {3, 2}, {3, 3}});
    ExpectPoints(outlines[1], {{1, 2}, {1, 1}, {2, 1}, {2, 2}});
}

TEST(OutlineTraceTest, SeparateRegionsAreTracedFromTheTopRowDown)
{
    // The scan starts at the highest y, so the region reaching row 7 comes before the one in row
    // 1.
    const auto outlines = TraceMap(MakeMap(9, 9, {{1, 1}, {2, 1}, {6, 6}, {6, 7}}));
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_EQ(outlines[0].GetBounds2d().GetMin().x, 6.0);
    EXPECT_EQ(outlines[1].GetBounds2d().GetMin().x, 1.0);
    EXPECT_DOUBLE_EQ(outlines[0].Area(), 2.0);
    EXPECT_DOUBLE_EQ(outlines[1].Area(), 2.0);
}

} // namespace
