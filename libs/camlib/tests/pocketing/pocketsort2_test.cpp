/*
 * Checks how overlapping and nested outlines become pockets with islands. CleanPocketContours
 * edits a list in place, dropping entries without area, removing copies and merging partial
 * overlaps, and returns the number of removals and merges. BuildPocketForest combines outlines
 * under the even-odd rule, cleaning them first unless told not to, and its flat list of pockets is
 * compared entry by entry in CheckForest. Progress must read 1.0 after a full run, and a killed
 * progress object makes either function give up without a result.
 */
#include "camlib/pocketing/pocketsort2.h"

#include "pocketing/pocket_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pocket_test::AreaOf;
using pocket_test::Fraction;
using pocket_test::Killed;
using pocket_test::Poly;
using pocket_test::Rect;
using pocket_test::Rect2d;
using pocket_test::RegionArea;

// C-shaped outline opening to the right: 0..10 by 0..10 less 3..10 by 3..7.
CPolyline CShape()
{
    // Next to its mirror image at x = 9, the arms overlap in x 8..10 and the pair encloses 3..15
    // by 3..7, a hole that a single merged outline could not express.
    return Poly({{0, 0}, {10, 0}, {10, 3}, {3, 3}, {3, 7}, {10, 7}, {10, 10}, {0, 10}});
}

// Keeps the point order, so a counter-clockwise outline comes out clockwise and cleaning has to
// turn it round.
CPolyline Mirrored(const CPolyline& p, double axisX)
{
    CPolyline m;
    for (int i = 0; i < p.Size(); ++i) m.Add(2 * axisX - p[i].x, p[i].y, p[i].z);
    return m;
}

TEST(CleanPocketContoursTest, RemovesCopiesAndMergesPartialOverlapsOnly)
{
    struct Case
    {
        std::string name;
        std::vector<CPolyline> input;
        // Removals plus merges. The chain of three squares takes two merges, and its union is 3 *
        // 16 less two unit overlaps, 46.
        int changes;
        int count;
        // Even-odd area of what is left, so a nested entry counts as a hole: 100 - 4 = 96 for the
        // small square in the large one. Entries left unmerged lose their overlap twice: the C
        // shapes give 72 + 72 - 2 * 12 = 120.
        double area;
    };
    const CPolyline square = Rect(0, 0, 10, 10);
    const std::vector<Case> cases = {
        {"an empty list stays empty", {}, 0, 0, 0},
        {"entries without points or area are dropped uncounted",
         {CPolyline(), Poly({{0, 0}, {5, 0}, {9, 0}}), square},
         0,
         1,
         100},
        {"a copy is removed", {square, square}, 1, 1, 100},
        {"a near-copy that overlaps partly is merged",
         {square, Rect(0.05, 0.05, 10.05, 10.05)},
         1,
         1,
         100.9975},
        {"a near-copy inside is kept apart", {square, Rect(0.05, 0.05, 9.95, 9.95)}, 0, 2, 100 - 98.01},
        {"a partial overlap becomes the union", {square, Rect(5, 5, 15, 15)}, 1, 1, 175},
        {"an entry inside another stays separate", {square, Rect(2, 2, 4, 4)}, 0, 2, 96},
        {"C shapes whose union holds a hole are not merged", {CShape(), Mirrored(CShape(), 9)}, 0, 2, 120},
        {"a chain of overlaps ends as one entry",
         {Rect(0, 0, 4, 4), Rect(3, 3, 7, 7), Rect(6, 6, 10, 10)},
         2,
         1,
         46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPolyline> list = c.input;
        auto progress = tl::make_progress();
        EXPECT_EQ(CleanPocketContours(list, progress), c.changes);
        // Holds for the empty list as well: having nothing to do still completes the progress.
        EXPECT_DOUBLE_EQ(Fraction(progress), 1.0);
        ASSERT_EQ(static_cast<int>(list.size()), c.count);
        EXPECT_NEAR(RegionArea(list), c.area, 1e-3);
        for (const CPolyline& p : list) {
            EXPECT_TRUE(p.IsClosed());
            EXPECT_EQ(p.GetOrientation(), 1);
        }
    }
}

TEST(CleanPocketContoursTest, CancelledCleaningLeavesTheListUnchanged)
{
    // Holds both a copy and a partial overlap, so a run that was not cancelled would change it.
    std::vector<CPolyline> list = {Rect(0, 0, 10, 10), Rect(0, 0, 10, 10), Rect(5, 5, 15, 15)};
    EXPECT_EQ(CleanPocketContours(list, Killed()), 0);
    EXPECT_EQ(list.size(), 3u);
}

struct ExpectedSortedPocket
{
    // Area inside the outline alone, with the islands not taken off.
    double area;
    std::vector<double> islandAreas;
};

void CheckForest(const std::vector<PocketRegion>& forest, const std::vector<ExpectedSortedPocket>& expected)
{
    ASSERT_EQ(forest.size(), expected.size());
    // Compares by index, so the order of the pockets, and of the islands within each, is part of
    // the expectation.
    for (std::size_t i = 0; i < forest.size(); ++i) {
        SCOPED_TRACE(i);
        const PocketRegion& pocket = forest[i];
        EXPECT_NEAR(AreaOf(pocket.outline), expected[i].area, 1e-3);
        EXPECT_EQ(pocket.outline.GetOrientation(), 1);
        EXPECT_EQ(pocket.outline.Front(), pocket.outline.Back());
        ASSERT_EQ(pocket.islands.size(), expected[i].islandAreas.size());
        for (std::size_t k = 0; k < pocket.islands.size(); ++k) {
            EXPECT_NEAR(AreaOf(pocket.islands[k]), expected[i].islandAreas[k], 1e-3);
            // Islands run clockwise, opposite to the outline around them, and like it repeat their
            // first point at the end.
            EXPECT_EQ(pocket.islands[k].GetOrientation(), -1);
            EXPECT_EQ(pocket.islands[k].Front(), pocket.islands[k].Back());
        }
    }
}

TEST(PocketForestTest, CombinesOutlinesUnderTheEvenOddRule)
{
    struct Case
    {
        std::string name;
        std::vector<CPolyline> outlines;
        // Decides what an overlap means. Squares 0..10 and 5..15 merge into 150 when cleaned;
        // otherwise the shared strip 5..10 lies in both, falls out under the even-odd rule and
        // leaves two pockets of 50.
        bool skipCleaning;
        std::vector<ExpectedSortedPocket> pockets;
    };
    const CPolyline outer = Rect(0, 0, 30, 30);
    const CPolyline middle = Rect(5, 5, 25, 25);
    // Two equal outlines would cancel out under the even-odd rule, so the copy has to go before
    // the outlines are combined. With three nested squares the innermost is a separate entry after
    // the outer pocket, not a child of the island.
    const std::vector<Case> cases = {
        {"no outlines give no pockets", {}, false, {}},
        {"a square inside a square is an island", {outer, middle}, false, {{900, {400}}}},
        {"a square inside the island is a further pocket",
         {outer, middle, Rect(10, 10, 20, 20)},
         false,
         {{900, {400}}, {100, {}}}},
        {"partly overlapping outlines are merged when cleaning",
         {Rect(0, 0, 10, 10), Rect(5, 0, 15, 10)},
         false,
         {{150, {}}}},
        {"without cleaning their common area is left out",
         {Rect(0, 0, 10, 10), Rect(5, 0, 15, 10)},
         true,
         {{50, {}}, {50, {}}}},
        {"an outline that cleans to nothing contributes nothing",
         {Rect(0, 0, 10, 10), Rect(20, 20, 20.01, 20.01)},
         false,
         {{100, {}}}},
        {"a copy does not cancel its original", {outer, outer}, false, {{900, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto progress = tl::make_progress();
        const std::vector<PocketRegion> forest =
            BuildPocketForest(c.outlines, c.skipCleaning, 0.025, progress);
        CheckForest(forest, c.pockets);
        EXPECT_DOUBLE_EQ(Fraction(progress), 1.0);
    }
}

TEST(PocketForestTest, PlanViewOutlinesGiveTheSameForest)
{
    // Uses the overload for CPolyline2d with the same nested squares as above, and shows that a
    // null progress is accepted.
    const std::vector<PocketRegion> forest = BuildPocketForest(
        std::vector<CPolyline2d>{Rect2d(0, 0, 30, 30), Rect2d(5, 5, 25, 25)}, false, 0.025, nullptr);
    CheckForest(forest, {{900, {400}}});
}

TEST(PocketForestTest, SimplifiesOutlinesAtTheTolerance)
{
    // A square whose edges carry points 0.01 off the line: at 0.025 they go.
    CPolyline wobbly;
    for (int i = 0; i <= 10; ++i) wobbly.Add(i, (i % 2) * 0.01, 0);
    wobbly.Add(10, 10, 0).Add(0, 10, 0).Add(0, 0, 0);
    const std::vector<PocketRegion> forest = BuildPocketForest({wobbly}, false, 0.025, nullptr);
    ASSERT_EQ(forest.size(), 1u);
    // Of the 14 points put in, only the four corners and the closing point may remain.
    EXPECT_LE(forest[0].outline.Size(), 5);
}

TEST(PocketForestTest, CancelledBuildGivesNothing)
{
    // The square alone would give one pocket, so the empty result comes from the cancelled
    // progress.
    EXPECT_TRUE(BuildPocketForest({Rect(0, 0, 10, 10)}, false, 0.025, Killed()).empty());
}

} // namespace
