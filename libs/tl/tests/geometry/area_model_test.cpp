/*
 * Tests how an area, given as intervals along the rows and columns of a grid, is turned into
 * closed boundary loops. InitGrid has to come first, then the intervals are added, and GetLoops
 * walks their ends and sorts the loops into counter-clockwise holes and clockwise outer
 * boundaries. FillFromMask derives both sets of intervals from a picture, while SignedArea and
 * ExpectClosed check the loops that come out. Other tests cover merging and inverting intervals,
 * repeated calls, a walk that cannot close and indices outside the grid.
 */
#include "tl/geometry/area_model.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Fills a unit-step grid from a picture of its nodes, top line = highest row:
// '#' marks a node inside the area. Row and column intervals are the runs of
// '#' along each line, as the cutter-location net reports them.
void FillFromMask(area_model& model, const std::vector<std::string>& mask)
{
    // The mask needs at least one line, and no line may be shorter than the first, whose length
    // sets the column count.
    const int rows = static_cast<int>(mask.size());
    const int cols = static_cast<int>(mask.front().size());
    model.InitGrid(0.0, 0.0, cols, rows, 1.0);
    // Row 0 of the grid is the last line of the picture, hence the flipped index.
    const auto inside = [&](int x, int y) { return mask[static_cast<std::size_t>(rows - 1 - y)][x] == '#'; };
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols;) {
            if (!inside(x, y)) {
                ++x;
                continue;
            }
            // Both ends of a run belong to it: "##...##" gives the intervals 0 to 1 and 5 to 6. A
            // lone node gives an interval of zero length.
            int e = x;
            while (e + 1 < cols && inside(e + 1, y)) ++e;
            model.AddRowInterval(y, x, e);
            x = e + 1;
        }
    }
    // The columns must describe the same nodes as the rows, because the boundary runs through the
    // ends of both.
    for (int x = 0; x < cols; ++x) {
        for (int y = 0; y < rows;) {
            if (!inside(x, y)) {
                ++y;
                continue;
            }
            int e = y;
            while (e + 1 < rows && inside(x, e + 1)) ++e;
            model.AddColumnInterval(x, y, e);
            y = e + 1;
        }
    }
}

// Signed shoelace area, positive counter-clockwise.
double SignedArea(const CPolyline& loop)
{
    // There is no wrap-around term, so the loop must repeat its first point at the end.
    double sum = 0.0;
    for (int i = 0; i + 1 < loop.Size(); ++i) sum += loop[i].x * loop[i + 1].y - loop[i + 1].x * loop[i].y;
    return sum / 2.0;
}

void ExpectClosed(const std::vector<CPolyline>& loops)
{
    for (const CPolyline& loop : loops) {
        // Front and Back need points to read. A failure here leaves only this helper, and the
        // calling test goes on.
        ASSERT_GE(loop.Size(), 2);
        EXPECT_EQ(loop.Front(), loop.Back());
        for (int i = 0; i < loop.Size(); ++i) EXPECT_EQ(loop[i].z, 0.0);
    }
}

} // namespace

TEST(AreaModel, RectangleTracesOneClockwiseLoopWithRefinedEdges)
{
    area_model model;
    // Eleven by three nodes at step 1 span 10 by 2, the ends of the intervals below.
    model.InitGrid(0.0, 0.0, 11, 3, 1.0);
    for (int r = 0; r < 3; ++r) model.AddRowInterval(r, 0.0, 10.0);
    for (int c = 0; c < 11; ++c) model.AddColumnInterval(c, 0.0, 2.0);

    std::vector<CPolyline> ccw, cw;
    EXPECT_TRUE(model.GetLoops(ccw, cw));
    EXPECT_TRUE(ccw.empty());
    ASSERT_EQ(cw.size(), 1u);

    // The walk goes up the left side, along the top, down the right side and back along the
    // bottom, with a point at every grid node. The corners (0, 2) and (10, 0) occur twice, where a
    // side hands over to a long edge, so the count is 3 + 11 + 2 + 10 + 1 = 27.
    std::vector<Point> expected = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}};
    for (int x = 0; x <= 10; ++x) expected.emplace_back(x, 2, 0);
    expected.emplace_back(10, 1, 0);
    expected.emplace_back(10, 0, 0);
    for (int x = 10; x >= 1; --x) expected.emplace_back(x, 0, 0);
    expected.emplace_back(0, 0, 0);
    ASSERT_EQ(cw[0].Size(), 27);
    for (int i = 0; i < 27; ++i) EXPECT_EQ(cw[0][i], expected[static_cast<std::size_t>(i)]) << "point " << i;
}

TEST(AreaModel, LoopCountsAndOrientationOfSmallAreas)
{
    struct Case
    {
        std::string name;
        std::vector<std::string> mask;
        std::size_t outers;
        std::size_t holes;
        double area; // outer areas minus hole areas
    };
    // Loops run through the nodes themselves, so 5 by 5 nodes enclose 4 * 4 = 16. Each 3 by 3 blob
    // encloses 4, and each block of 4 by 2 nodes encloses 3.
    const std::vector<Case> cases = {
        {"square", {"#####", "#####", "#####", "#####", "#####"}, 1, 0, 16.0},
        {"square with a hole",
         {"#######", "#######", "##...##", "##...##", "##...##", "#######", "#######"},
         1,
         1,
         // the hole loop runs through the filled nodes around the hole and
         // cuts its four corners diagonally: 4 x 4 less four half cells
         36.0 - (16.0 - 4 * 0.5)},
        {"two separate blobs", {"###...###", "###...###", "###...###"}, 2, 0, 8.0},
        {"an empty row splits the area", {"####", "####", "....", "####", "####"}, 2, 0, 6.0},
        {"no area", {"....", "...."}, 0, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        area_model model;
        FillFromMask(model, c.mask);
        std::vector<CPolyline> ccw, cw;
        EXPECT_TRUE(model.GetLoops(ccw, cw));
        EXPECT_EQ(cw.size(), c.outers);
        EXPECT_EQ(ccw.size(), c.holes);
        ExpectClosed(cw);
        ExpectClosed(ccw);
        double area = 0.0;
        for (const CPolyline& loop : cw) {
            EXPECT_EQ(loop.GetOrientation(), -1);
            // Clockwise loops have negative signed area, so subtracting adds the outer areas here
            // and takes off the holes in the loop below.
            area -= SignedArea(loop);
        }
        for (const CPolyline& loop : ccw) {
            EXPECT_EQ(loop.GetOrientation(), 1);
            area -= SignedArea(loop);
        }
        EXPECT_NEAR(area, c.area, 1e-9);
    }
}

TEST(AreaModel, HoleLoopLiesInsideTheOuterLoop)
{
    area_model model;
    FillFromMask(model, {"#######", "#######", "##...##", "##...##", "##...##", "#######", "#######"});
    std::vector<CPolyline> ccw, cw;
    ASSERT_TRUE(model.GetLoops(ccw, cw));
    ASSERT_EQ(cw.size(), 1u);
    ASSERT_EQ(ccw.size(), 1u);
    // The gap covers nodes 2 to 4, and its loop runs through the filled nodes around it, hence the
    // box from 1 to 5.
    const tl::Bounds outer = cw[0].GetBounds(), hole = ccw[0].GetBounds();
    EXPECT_EQ(outer.GetMin(), Point(0, 0, 0));
    EXPECT_EQ(outer.GetMax(), Point(6, 6, 0));
    EXPECT_EQ(hole.GetMin(), Point(1, 1, 0));
    EXPECT_EQ(hole.GetMax(), Point(5, 5, 0));
}

TEST(AreaModel, NormalizeClampsSortsAndMergesTouchingIntervals)
{
    struct Case
    {
        std::string name;
        std::vector<area_interval> added;
        std::vector<area_interval> stored;
    };
    // Intervals merge when they overlap or share an end. A gap of 0.001 is enough to keep them
    // apart, and the extent here is 0 to 10.
    const std::vector<Case> cases = {
        {"end to end", {{5, 8}, {0, 5}}, {{0, 8}}},
        {"a small gap stays", {{0, 5}, {5.001, 8}}, {{0, 5}, {5.001, 8}}},
        {"overlapping and contained", {{2, 9}, {0, 3}, {4, 5}}, {{0, 9}}},
        {"clamped to the extent", {{-5, 3}, {7, 15}}, {{0, 3}, {7, 10}}},
        {"wholly outside keeps start above end", {{12, 15}}, {{12, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        area_model model;
        // The rows start at y = 2, so row 1 lies at 2 + 1 * 1 = 3, the scanline coordinate
        // expected below.
        model.InitGrid(0.0, 2.0, 11, 2, 1.0);
        for (const area_interval& iv : c.added) model.AddRowInterval(1, iv.start, iv.end);
        model.Normalize();
        const area_scanline& row = model.GetRows()[1];
        ASSERT_EQ(row.size(), c.stored.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            EXPECT_EQ(row[i], c.stored[i]);
            EXPECT_EQ(row[i].scanlineIndex, 1u);
            EXPECT_EQ(row[i].scanlineCoord, 3.0f);
        }
    }
}

TEST(AreaModel, InvertGivesTheGapsAndTwiceGivesTheAreaBack)
{
    area_model model;
    model.InitGrid(0.0, 0.0, 11, 3, 1.0);
    // These two touch at 4 and count as one interval from 2 to 6, so no gap may appear between
    // them.
    model.AddRowInterval(1, 2, 4);
    model.AddRowInterval(1, 4, 6);
    model.AddRowInterval(2, 0, 10);
    model.AddColumnInterval(3, 0, 1);

    model.Invert();
    // This reference stays bound to the model's own rows, so the checks after the second Invert
    // read the new state.
    const auto& rows = model.GetRows();
    ASSERT_EQ(rows[0].size(), 1u);
    // A row without intervals inverts to the full extent, and the full row 2 inverts to nothing.
    EXPECT_EQ(rows[0][0], area_interval(0, 10));
    ASSERT_EQ(rows[1].size(), 2u);
    EXPECT_EQ(rows[1][0], area_interval(0, 2));
    EXPECT_EQ(rows[1][1], area_interval(6, 10));
    EXPECT_TRUE(rows[2].empty());
    // Columns are inverted too, against their own extent of 0 to 2.
    ASSERT_EQ(model.GetColumns()[3].size(), 1u);
    EXPECT_EQ(model.GetColumns()[3][0], area_interval(1, 2));

    model.Invert();
    ASSERT_TRUE(rows[0].empty());
    ASSERT_EQ(rows[1].size(), 1u);
    // Inverting twice restores the area but not the original pieces: 2 to 4 and 4 to 6 come back
    // as one interval.
    EXPECT_EQ(rows[1][0], area_interval(2, 6));
    ASSERT_EQ(rows[2].size(), 1u);
    EXPECT_EQ(rows[2][0], area_interval(0, 10));
}

// The intervals carry visited flags, so a second call must not be misled by the marks of the
// first.
TEST(AreaModel, GetLoopsCanBeRepeated)
{
    area_model model;
    FillFromMask(model, {"#######", "#######", "##...##", "##...##", "#######"});
    std::vector<CPolyline> ccw1, cw1, ccw2, cw2;
    ASSERT_TRUE(model.GetLoops(ccw1, cw1));
    ASSERT_TRUE(model.GetLoops(ccw2, cw2));
    ASSERT_EQ(ccw1.size(), ccw2.size());
    ASSERT_EQ(cw1.size(), cw2.size());
    // A distance of zero pair by pair also requires both calls to return the loops in the same
    // order.
    for (std::size_t i = 0; i < cw1.size(); ++i) EXPECT_EQ(cw1[i].MaxDistanceTo(cw2[i]), 0.0);
    for (std::size_t i = 0; i < ccw1.size(); ++i) EXPECT_EQ(ccw1[i].MaxDistanceTo(ccw2[i]), 0.0);

    // The lists are appended to, never cleared.
    ASSERT_TRUE(model.GetLoops(ccw1, cw1));
    EXPECT_EQ(cw1.size(), 2 * cw2.size());
}

TEST(AreaModel, WalkThatCannotCloseIsReportedAndEnds)
{
    // A reversed interval (end below start) in row 0 sends the boundary walk
    // into a cycle that never returns to its start.
    area_model model;
    model.InitGrid(0.0, 0.0, 2, 2, 1.0);
    model.AddRowInterval(0, 0.5, 1.0);
    model.AddRowInterval(0, 2.0, 0.0);
    model.AddRowInterval(1, 0.0, 0.5);
    model.AddRowInterval(1, 2.0, 2.0);

    std::vector<CPolyline> ccw, cw;
    EXPECT_FALSE(model.GetLoops(ccw, cw));
    // Even when the call reports failure, whatever loops it has delivered must be closed.
    ExpectClosed(ccw);
    ExpectClosed(cw);
}

TEST(AreaModel, RandomAreasGiveClosedLoops)
{
    std::mt19937 rng(11);
    std::bernoulli_distribution filled(0.6);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        // Between 2 and 11 lines, each between 2 and 11 nodes wide. All lines are copies of one
        // string, so the mask is rectangular as FillFromMask needs.
        std::vector<std::string> mask(2 + rng() % 10, std::string(2 + rng() % 10, '.'));
        for (auto& line : mask)
            for (char& ch : line) ch = filled(rng) ? '#' : '.';
        area_model model;
        FillFromMask(model, mask);
        // The loops are traced around the gaps between the filled runs, so this also covers
        // intervals produced by Invert.
        model.Invert();
        std::vector<CPolyline> ccw, cw;
        ASSERT_TRUE(model.GetLoops(ccw, cw));
        ExpectClosed(ccw);
        ExpectClosed(cw);
        // Both ends of every row interval must have been used, otherwise some part of the boundary
        // is missing from the loops.
        for (const auto& row : model.GetRows())
            for (const area_interval& iv : row) EXPECT_TRUE(iv.startVisited && iv.endVisited);
    }
}

// Valid rows are 0 to 2, so 3 is the first index past the end, and -1 lies just below the first
// column. The process must die with a message that names the row or the column.
TEST(AreaModelDeathTest, RowIndexOutsideTheGridIsAnInvariant)
{
    area_model model;
    model.InitGrid(0.0, 0.0, 3, 3, 1.0);
    EXPECT_DEATH(model.AddRowInterval(3, 0.0, 1.0), "row");
    EXPECT_DEATH(model.AddColumnInterval(-1, 0.0, 1.0), "column");
}
