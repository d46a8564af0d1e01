/*
 * Exercises the sorting of closed contours into pocket nodes, each holding an outline, its region,
 * its islands, its paths and its child nodes. BuildPocketTree and MergeTrees give flat forests,
 * whose nodes have neither children nor paths, and CheckFlatForest compares these with the
 * expected areas in order. InsertContours and InsertContour nest nodes by containment instead, and
 * the tests on nesting hand paths down such trees with Insert. Some output forests start with a
 * stray node, to show that a result replaces what was there.
 */
#include "camlib/pocketing/pocketsort.h"

#include "pocketing/pocket_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace pocket_sort;
using pocket_test::AreaOf;
using pocket_test::Killed;
using pocket_test::Poly;
using pocket_test::Rect;
using pocket_test::RegionArea;
using pocket_test::TotalArea;

struct ExpectedPocket
{
    double area;
    int islandCount;
    double islandArea;
};

// Flat-forest invariants, then each node against the expectation in order.
void CheckFlatForest(const pocket_forest& forest, const std::vector<ExpectedPocket>& expected)
{
    constexpr double kTol = 1e-2;
    // A failed ASSERT returns from this helper only, so the loop never indexes past expected,
    // while the calling test goes on to its next case.
    ASSERT_EQ(forest.size(), expected.size());
    for (std::size_t i = 0; i < forest.size(); ++i) {
        SCOPED_TRACE(i);
        const pocket_node& node = *forest[i];
        EXPECT_TRUE(node.outline.IsClosed());
        EXPECT_TRUE(node.children.empty());
        EXPECT_TRUE(node.paths.empty());
        // The region is the filled outline; islands are listed beside it and are not cut out of
        // it.
        EXPECT_TRUE(node.region.IsEqual(clipper_poly2(node.outline)));
        EXPECT_NEAR(AreaOf(node.outline), expected[i].area, kTol);
        EXPECT_EQ(static_cast<int>(node.islands.size()), expected[i].islandCount);
        EXPECT_NEAR(TotalArea(node.islands), expected[i].islandArea, kTol);
        for (const CPolyline& island : node.islands) EXPECT_TRUE(node.region.Contains(clipper_poly2(island)));
    }
}

// Bow-tie whose lobes have areas 20/3 and 80/3.
CPolyline UnequalBowTie()
{
    // The edges y = 0.8x and y = 4 - 0.4x cross at x = 10/3. The left lobe has base 4 and height
    // 10/3, giving 20/3; the right has base 8 and height 20/3, giving 80/3.
    return Poly({{0, 0}, {10, 8}, {10, 0}, {0, 4}});
}

TEST(PocketTreeTest, BuildPocketTreeCleansContoursAndAssignsIslands)
{
    struct Case
    {
        std::string name;
        std::vector<CPolyline> contours;
        std::vector<CPolyline> islands;
        std::vector<ExpectedPocket> pockets;
    };
    const CPolyline square = Rect(0, 0, 10, 10);
    // The edge island overlaps the square in 2 by 2, leaving 96; the island union is 9 + 9 - 1 =
    // 17; the partial overlap is 100 + 100 - 25 = 175; the chain is 3 * 16 - 2 = 46. In the
    // absorbed case the first two join to 40 + 50 - 10 = 80, and the third fits in neither of them
    // alone, only in their union.
    const std::vector<Case> cases = {
        {"two identical contours give one pocket", {square, square}, {}, {{100, 0, 0}}},
        {"a contour identical to an island gives none", {square}, {square}, {}},
        {"an island across the edge is cut out of the contour", {square}, {Rect(8, 2, 12, 4)}, {{96, 0, 0}}},
        {"an island inside is listed", {square}, {Rect(2, 2, 4, 4)}, {{100, 1, 4}}},
        {"overlapping islands are listed as their union",
         {square},
         {Rect(2, 2, 5, 5), Rect(4, 4, 7, 7)},
         {{100, 1, 17}}},
        {"an island outside every pocket is dropped", {square}, {Rect(20, 20, 22, 22)}, {{100, 0, 0}}},
        {"a contour inside an island stays a pocket", {Rect(4, 4, 6, 6)}, {square}, {{4, 0, 0}}},
        {"partly overlapping contours become their union", {square, Rect(5, 5, 15, 15)}, {}, {{175, 0, 0}}},
        {"nested contours stay two pockets", {square, Rect(2, 2, 4, 4)}, {}, {{100, 0, 0}, {4, 0, 0}}},
        {"a chain of overlaps ends as one pocket",
         {Rect(0, 0, 4, 4), Rect(3, 3, 7, 7), Rect(6, 6, 10, 10)},
         {},
         {{46, 0, 0}}},
        {"a contour inside the union of two others is absorbed",
         {Rect(0, 0, 10, 4), Rect(0, 3, 10, 8), Rect(2, 2, 8, 6)},
         {},
         {{80, 0, 0}}},
        {"a sliver contour is removed", {Rect(0, 0, 0.001, 0.001), square}, {}, {{100, 0, 0}}},
        {"a self-crossing contour keeps its largest part", {UnequalBowTie()}, {}, {{80.0 / 3.0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pocket_forest forest;
        // BuildPocketTree reports on stdout. Each capture must be closed before the next begins,
        // since gtest allows one at a time.
        testing::internal::CaptureStdout();
        BuildPocketTree(forest, c.contours, c.islands, tl::make_progress());
        testing::internal::GetCapturedStdout();
        CheckFlatForest(forest, c.pockets);
    }
}

TEST(PocketTreeTest, BuildPocketTreeLogsRemovedCounts)
{
    pocket_forest forest;
    // Three points on one line enclose no area, so this island is removed like the tiny square,
    // which makes two removed islands.
    const CPolyline flat = Poly({{20, 20}, {25, 20}, {30, 20}});
    testing::internal::CaptureStdout();
    BuildPocketTree(forest, {Rect(0, 0, 0.001, 0.001), Rect(0, 0, 10, 10)},
                    {Rect(50, 50, 50.001, 50.001), Rect(2, 2, 3, 3), flat}, tl::make_progress());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Info: pocket_sort::BuildPocketTree: Removed contours: 1 (1 remain), "
                       "Removed islands 2 (1 remain)"),
              std::string::npos)
        << out;
    CheckFlatForest(forest, {{100, 1, 1}});
}

TEST(PocketTreeTest, BuildPocketTreeWithoutContoursTouchesNothing)
{
    // Starts with a node to show that the forest is emptied even though nothing is logged and the
    // progress stays at 0.
    pocket_forest forest{MakeNode(Rect(0, 0, 1, 1))};
    auto progress = tl::make_progress();
    testing::internal::CaptureStdout();
    BuildPocketTree(forest, {}, {Rect(0, 0, 5, 5)}, progress);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(forest.empty());
    EXPECT_EQ(pocket_test::Fraction(progress), 0.0);
}

TEST(PocketTreeTest, CancelledBuildAndMergeLeaveNothing)
{
    pocket_forest forest;
    testing::internal::CaptureStdout();
    BuildPocketTree(forest, {Rect(0, 0, 10, 10)}, {}, Killed());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(forest.empty());

    // These inputs would overlap in a 5 by 5 piece. The cancelled merge returns 0 and also drops
    // the node that was in the output before.
    pocket_forest merged{MakeNode(Rect(0, 0, 1, 1))};
    EXPECT_EQ(MergeTrees({MakeNode(Rect(0, 0, 10, 10))}, {MakeNode(Rect(5, 5, 15, 15))}, merged, Killed()),
              0);
    EXPECT_TRUE(merged.empty());
}

TEST(PocketTreeTest, MergeTreesIntersectsPocketsAndSubtractsIslands)
{
    struct Case
    {
        std::string name;
        pocket_forest a;
        pocket_forest b;
        std::vector<ExpectedPocket> pockets;
    };
    const CPolyline square = Rect(0, 0, 10, 10);
    // A slot from x = 3 to 7 is open at the top, so the band y = 5 to 8 meets only the two arms
    // and yields two 3 by 3 pieces.
    const CPolyline uShape = Poly({{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}});
    // Each piece is the overlap of one pocket from each side, less the islands of both. The island
    // across the edge takes 1 by 2 from the 25 piece and leaves 23. An island wholly inside stays
    // listed instead, so the 8 by 8 piece keeps its full 64.
    const std::vector<Case> cases = {
        {"disjoint pockets give nothing", {MakeNode(square)}, {MakeNode(Rect(20, 20, 30, 30))}, {}},
        {"an empty forest gives nothing", {MakeNode(square)}, {}, {}},
        {"overlapping pockets give their intersection",
         {MakeNode(square)},
         {MakeNode(Rect(5, 5, 15, 15))},
         {{25, 0, 0}}},
        {"an island across the piece's edge is cut out",
         {MakeNode(square, {Rect(4, 6, 6, 8)})},
         {MakeNode(Rect(5, 5, 15, 15))},
         {{23, 0, 0}}},
        {"an island inside the piece becomes its island",
         {MakeNode(square)},
         {MakeNode(Rect(2, 2, 15, 15), {Rect(4, 4, 6, 6)})},
         {{64, 1, 4}}},
        {"an island covering the piece removes it",
         {MakeNode(square)},
         {MakeNode(Rect(8, 8, 15, 15), {Rect(7, 7, 11, 11)})},
         {}},
        {"a piece split in two gives two pockets",
         {MakeNode(uShape)},
         {MakeNode(Rect(0, 5, 10, 8))},
         {{9, 0, 0}, {9, 0, 0}}},
        {"every pair merges on its own",
         {MakeNode(square), MakeNode(Rect(20, 0, 30, 10))},
         {MakeNode(Rect(5, 0, 25, 10))},
         {{50, 0, 0}, {50, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pocket_forest result{MakeNode(Rect(0, 0, 1, 1))};
        const int count = MergeTrees(c.a, c.b, result, tl::make_progress());
        EXPECT_EQ(count, static_cast<int>(c.pockets.size()));
        CheckFlatForest(result, c.pockets);
    }
}

TEST(PocketTreeTest, CleanContoursRemovesDuplicatesAndMergesOverlaps)
{
    struct Case
    {
        std::string name;
        std::vector<CPolyline> input;
        // Entries removed as copies or merged into another; those dropped for lack of points or
        // area do not count. Three linked squares that become one make 2 changes.
        int changes;
        int count;
        double area;
    };
    const CPolyline square = Rect(0, 0, 10, 10);
    // RegionArea of the nested pair is 100 - 4 = 96: the inner entry counts as a hole there,
    // although both remain as separate entries.
    const std::vector<Case> cases = {
        {"entries without points or area are dropped uncounted",
         {CPolyline(), Poly({{0, 0}, {5, 0}, {9, 0}}), square},
         0,
         1,
         100},
        {"a copy is removed", {square, square}, 1, 1, 100},
        {"a partial overlap is merged", {square, Rect(5, 5, 15, 15)}, 1, 1, 175},
        {"nested entries stay apart", {square, Rect(2, 2, 4, 4)}, 0, 2, 96},
        {"a chain of overlaps becomes one entry",
         {Rect(0, 0, 4, 4), Rect(3, 3, 7, 7), Rect(6, 6, 10, 10)},
         2,
         1,
         46},
        {"an entry inside the union of two others is absorbed",
         {Rect(0, 0, 10, 4), Rect(0, 3, 10, 8), Rect(2, 2, 8, 6)},
         2,
         1,
         80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPolyline> list = c.input;
        EXPECT_EQ(CleanContours(list, tl::make_progress()), c.changes);
        ASSERT_EQ(static_cast<int>(list.size()), c.count);
        EXPECT_NEAR(RegionArea(list), c.area, 1e-3);
        for (const CPolyline& p : list) {
            EXPECT_TRUE(p.IsClosed());
            EXPECT_EQ(p.GetOrientation(), 1);
        }
    }
}

TEST(PocketTreeTest, CancelledCleanLeavesTheListUnchanged)
{
    std::vector<CPolyline> list = {Rect(0, 0, 10, 10), Rect(0, 0, 10, 10)};
    EXPECT_EQ(CleanContours(list, Killed()), 0);
    EXPECT_EQ(list.size(), 2u);
}

TEST(PocketTreeTest, AnIslandContainedByTwoPocketsGoesToBoth)
{
    // The first two pockets overlap, so an island can lie in both. Assignment does not stop at the
    // first match or pick the smaller pocket.
    pocket_forest forest{MakeNode(Rect(0, 0, 10, 10)), MakeNode(Rect(0, 0, 20, 20)),
                         MakeNode(Rect(30, 30, 40, 40))};
    AssignIslands(forest, {Rect(2, 2, 4, 4)}, tl::make_progress());
    EXPECT_EQ(forest[0]->islands.size(), 1u);
    EXPECT_EQ(forest[1]->islands.size(), 1u);
    EXPECT_TRUE(forest[2]->islands.empty());
}

// Outer 0-100 holding left 10-40 (holding 20-30) and right 60-90, passed
// outermost first.
class ContainmentForest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The 20-30 square comes last, after its parent's sibling, so insertion has to find the
        // right branch and not just the latest node. An enclosing contour has to come before those
        // inside it, because a later, larger one would not adopt them.
        InsertContours(
            forest, {Rect(0, 0, 100, 100), Rect(10, 10, 40, 40), Rect(60, 60, 90, 90), Rect(20, 20, 30, 30)});
    }
    pocket_forest forest;
};

TEST_F(ContainmentForest, ContoursNestByContainment)
{
    ASSERT_EQ(forest.size(), 1u);
    const pocket_ptr& outer = forest[0];
    ASSERT_EQ(outer->children.size(), 2u);
    EXPECT_EQ(outer->children[0]->children.size(), 1u);
    EXPECT_TRUE(outer->children[1]->children.empty());
    EXPECT_EQ(outer->Depth(), 3);
    EXPECT_TRUE(outer->islands.empty());
}

TEST_F(ContainmentForest, PathsLandInTheInnermostEnclosingNode)
{
    const pocket_ptr outer = forest[0];
    const pocket_ptr left = outer->children[0];
    const pocket_ptr inner = left->children[0];
    const pocket_ptr right = outer->children[1];
    struct Case
    {
        std::string name;
        CPolyline path;
        pocket_ptr node;
    };
    // A path goes down only while a child contains it whole. The 15-25 square sticks out of 20-30
    // and stays with 10-40; the 35-65 square crosses both children and stays with the outer node;
    // a path reaching past 100 is refused.
    const std::vector<Case> cases = {
        {"inside the innermost contour", Rect(22, 22, 28, 28), inner},
        {"across the innermost contour", Rect(15, 15, 25, 25), left},
        {"inside the right contour", Rect(70, 70, 80, 80), right},
        {"across both inner contours", Rect(35, 35, 65, 65), outer},
        {"outside every contour", Rect(110, 0, 120, 10), nullptr},
        {"partly outside every contour", Rect(90, 90, 110, 110), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool taken = false;
        for (const pocket_ptr& top : forest) {
            if (top->Insert(c.path)) {
                taken = true;
                break;
            }
        }
        EXPECT_EQ(taken, c.node != nullptr);
        if (c.node) {
            ASSERT_FALSE(c.node->paths.empty());
            EXPECT_EQ(c.node->paths.back().GetBounds(), c.path.GetBounds());
        }
    }
    // Four of the six paths are accepted, so a total of 4 shows that none was stored twice.
    EXPECT_EQ(outer->paths.size() + left->paths.size() + inner->paths.size() + right->paths.size(), 4u);
}

TEST(PocketTreeTest, ASmallContourBeforeALargerOneStaysItsSibling)
{
    pocket_forest forest;
    // Reverses the order the fixture uses. The large contour does not take in the earlier one, so
    // both remain roots of depth 1.
    InsertContours(forest, {Rect(10, 10, 20, 20), Rect(0, 0, 100, 100)});
    ASSERT_EQ(forest.size(), 2u);
    EXPECT_EQ(forest[0]->Depth(), 1);
    EXPECT_EQ(forest[1]->Depth(), 1);
}

TEST(PocketTreeTest, ANewContourTakesThePathsItEncloses)
{
    pocket_ptr node = MakeNode(Rect(0, 0, 100, 100));
    ASSERT_TRUE(node->Insert(Rect(10, 10, 20, 20)));
    ASSERT_TRUE(node->Insert(Rect(60, 60, 70, 70)));

    EXPECT_FALSE(node->InsertContour(Rect(90, 90, 110, 110), clipper_poly2(Rect(90, 90, 110, 110))));
    EXPECT_TRUE(node->children.empty());

    // Paths already held are handed on when a new child encloses them: 10-20 lies within 5-30 and
    // moves down, 60-70 does not and stays.
    ASSERT_TRUE(node->InsertContour(Rect(5, 5, 30, 30), clipper_poly2(Rect(5, 5, 30, 30))));
    ASSERT_EQ(node->children.size(), 1u);
    ASSERT_EQ(node->paths.size(), 1u);
    EXPECT_EQ(node->paths[0].GetBounds(), Rect(60, 60, 70, 70).GetBounds());
    ASSERT_EQ(node->children[0]->paths.size(), 1u);
    EXPECT_EQ(node->children[0]->paths[0].GetBounds(), Rect(10, 10, 20, 20).GetBounds());
}

TEST(PocketTreeTest, EnclosesTestsEveryPointByWindingNumber)
{
    struct Case
    {
        std::string name;
        CPolyline outline;
        CPolyline path;
        bool encloses;
    };
    // The diagonal runs through the point (5, 5), so the false answer comes from the outline
    // having too few points to enclose an area and not from the point lying elsewhere.
    CPolyline line;
    line.Add(0, 0, 0).Add(10, 10, 0);
    CPolyline point;
    point.Add(5, 5, 0);
    // An empty path has no point that could fail, hence true. A clockwise outline winds around the
    // point once the other way, so the test has to be for a nonzero winding number rather than a
    // positive one.
    const std::vector<Case> cases = {
        {"a polyline without points", Rect(0, 0, 10, 10), CPolyline(), true},
        {"all points inside, z ignored", Rect(0, 0, 10, 10), Rect(2, 2, 8, 8, 50), true},
        {"one point outside", Rect(0, 0, 10, 10), Rect(2, 2, 12, 8), false},
        {"an outline of two points", line, point, false},
        {"a clockwise outline",
         [] {
             CPolyline cw = Rect(0, 0, 10, 10);
             cw.Reverse();
             return cw;
         }(),
         point, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pocket_node(c.outline).Encloses(c.path), c.encloses);
    }
}

} // namespace
