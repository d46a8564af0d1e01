/*
 * Checks the ordering of toolpaths by the cost of the links between them, through cam::order_paths
 * and through SimpleLinker directly. Small hand-built lists have costs that can be worked out by
 * hand, while seeded random lists compare the search with a greedy tour, an exhaustive one and a
 * plain nearest-neighbour loop. order_paths reorders its argument in place, so the tests keep a
 * copy of the input and recognise paths by their exact points. Helpers build the polylines,
 * recompute link costs without the linker and capture standard output, because the log text is
 * part of what is checked.
 */
#include "camlib/paths/order_paths.h"

#include "tl/geometry/Polyline.h"
#include "tl/geometry/Polyline2d.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using cam::SimpleLinker;

// Travel goes from the first point to the second, so (x0, y0) is where a link enters the path and
// (x1, y1) is where it leaves.
CPolyline2d Segment(double x0, double y0, double x1, double y1)
{
    CPolyline2d p;
    p.Add(x0, y0).Add(x1, y1);
    return p;
}

// With a single point, Front and Back coincide, so the path costs the same in either direction and
// a tour depends on the visiting order alone.
CPolyline2d Dot(double x, double y)
{
    CPolyline2d p;
    p.Add(x, y);
    return p;
}

// The weighted squared link cost, written out independently of the linker.
double Cost(const Point2d& a, const Point2d& b)
{
    // The factor is applied before squaring, so one unit in x costs 0.81 and one unit in y costs
    // 1.
    const double dx = 0.9 * (b.x - a.x);
    const double dy = b.y - a.y;
    return dx * dx + dy * dy;
}

// Adds up the links from the end of one path to the start of the next; the paths' own lengths do
// not count. Lists of no or one path give 0, since the loop starts at 1.
double TourCost(const std::vector<CPolyline2d>& paths)
{
    double total = 0.0;
    for (std::size_t i = 1; i < paths.size(); ++i) total += Cost(paths[i - 1].Back(), paths[i].Front());
    return total;
}

// A seed gives the same list on each call within one build. The distributions are not fixed by the
// standard, so the coordinates may differ between libraries; tests should compare results with
// each other and not with stored numbers.
std::vector<CPolyline2d> RandomSegments(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> coord(0.0, 200.0);
    // Steps of at most 5 in each axis keep the segments short against the 200 wide field, so the
    // links make up most of the travel.
    std::uniform_real_distribution<double> step(-5.0, 5.0);
    std::vector<CPolyline2d> paths;
    for (int i = 0; i < n; ++i) {
        const double x = coord(gen), y = coord(gen);
        paths.push_back(Segment(x, y, x + step(gen), y + step(gen)));
    }
    return paths;
}

// Compares the points exactly and in order, so a reversed copy of a path does not match its
// original.
bool SamePoints(const CPolyline2d& a, const CPolyline2d& b)
{
    return a.GetPoints() == b.GetPoints();
}

// True when `ordered` holds the same polylines as `original`, each used once.
bool IsPermutationOf(const std::vector<CPolyline2d>& ordered, const std::vector<CPolyline2d>& original)
{
    // With equal sizes, matching each ordered path to a different original is enough; no second
    // pass for leftover originals is needed.
    if (ordered.size() != original.size()) return false;
    std::vector<bool> used(original.size(), false);
    for (const auto& p : ordered) {
        bool found = false;
        for (std::size_t i = 0; i < original.size() && !found; ++i) {
            // Marking the original as used lets duplicates match one at a time: two equal paths in
            // the result need two equal paths in the input.
            if (!used[i] && SamePoints(p, original[i])) used[i] = found = true;
        }
        if (!found) return false;
    }
    return true;
}

// Orders `paths` in place and returns what was printed meanwhile. The ratio goes out through the
// optional pointer because the return value is taken by the log.
std::string CapturedOrdering(std::vector<CPolyline2d>& paths, bool allowReversal, double* ratio = nullptr)
{
    // gtest allows one stdout capture at a time, so this call must be paired with
    // GetCapturedStdout before the next ordering is captured.
    testing::internal::CaptureStdout();
    const double r = cam::order_paths(paths, allowReversal);
    if (ratio) *ratio = r;
    return testing::internal::GetCapturedStdout();
}

TEST(OrderPathsTest, LinkCostWeighsXBelowY)
{
    SimpleLinker linker(false, 5489);
    EXPECT_DOUBLE_EQ(linker.link_cost({0, 0}, {1, 0}), 0.81);
    EXPECT_DOUBLE_EQ(linker.link_cost({0, 0}, {0, 1}), 1.0);
    // The step is 3 in x and 4 in y: 0.81 x 9 + 16 = 23.29.
    EXPECT_DOUBLE_EQ(linker.link_cost({1, 2}, {4, 6}), 0.81 * 9 + 16);
}

TEST(OrderPathsTest, ShortListsComeBackWithoutLogAndRatioZero)
{
    struct Case
    {
        const char* name;
        std::vector<CPolyline2d> paths;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"one path", {Segment(0, 0, 10, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPolyline2d> paths = c.paths;
        // Starts at a value the test does not expect, so that the 0.0 below must have come from
        // order_paths.
        double ratio = -1.0;
        EXPECT_EQ(CapturedOrdering(paths, true, &ratio), "");
        EXPECT_EQ(ratio, 0.0);
        ASSERT_EQ(paths.size(), c.paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_TRUE(SamePoints(paths[i], c.paths[i]));
    }
}

TEST(OrderPathsTest, TwoAndThreePathsGetGreedyOrderWithoutLog)
{
    // Listed far, near; the greedy tour from position 1 is cheaper.
    std::vector<CPolyline2d> paths = {Segment(0, 0, 0, 10), Segment(0, 100, 0, 110), Segment(0, 12, 0, 20)};
    const std::vector<CPolyline2d> original = paths;
    EXPECT_EQ(CapturedOrdering(paths, false), "");
    ASSERT_EQ(paths.size(), 3u);
    // The tour from 2 costs 400 + 8100, below the input order's 8100 + 9604
    // and the tour from 1's 9604 + 400.
    EXPECT_TRUE(SamePoints(paths[0], original[2]));
    // From the exit of path 2 at (0, 20), path 0 starts 20 away and path 1 starts 80 away, so the
    // nearer path 0 comes next. The total is 8500, against 17704 for the input order.
    EXPECT_TRUE(SamePoints(paths[1], original[0]));
    EXPECT_TRUE(SamePoints(paths[2], original[1]));
}

TEST(OrderPathsTest, InputOrderKeptWhenNoTourFromLaterStartIsStrictlyCheaper)
{
    // Single-point paths on a line: 0-1-2 costs 2 x 0.81; the tour from 2
    // (2-1-0) costs the same and so does not replace it.
    std::vector<CPolyline2d> paths = {Dot(0, 0), Dot(1, 0), Dot(2, 0)};
    // A tour from the middle dot is no rival either: it makes one step of 1 and one of 2, costing
    // 0.81 + 3.24 = 4.05 against 1.62.
    const std::vector<CPolyline2d> original = paths;
    cam::order_paths(paths, false);
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_TRUE(SamePoints(paths[i], original[i]));
}

TEST(OrderPathsTest, TiesKeepTheEarlierPathAndTheForwardDirection)
{
    SimpleLinker linker(true, 5489);
    linker.add_path(Point2d(0, 0), Point2d(0, 0), 0);
    // Both candidates lie 5 away from the exit; their ends coincide with their
    // starts, so reversing is never strictly cheaper.
    linker.add_path(Point2d(0, 5), Point2d(0, 5), 1);
    // Both links cost 25, so the order in which the paths were added has to decide.
    linker.add_path(Point2d(0, -5), Point2d(0, -5), 2);
    // The second argument is the position to start from. The entries of the tour carry the index
    // given to add_path, which is how the test tells the paths apart.
    const auto tour = linker.greedy_from(linker.paths(), 0);
    ASSERT_EQ(tour.size(), 3u);
    EXPECT_EQ(tour[1].listIndex, 1);
    EXPECT_FALSE(tour[1].reversed);
    EXPECT_FALSE(tour[2].reversed);
}

TEST(OrderPathsTest, EquallyDistantCandidateAlongXWins)
{
    SimpleLinker linker(false, 5489);
    linker.add_path(Point2d(0, 0), Point2d(0, 0), 0);
    linker.add_path(Point2d(0, 3), Point2d(0, 3), 1);
    linker.add_path(Point2d(3, 0), Point2d(3, 0), 2);
    const auto tour = linker.greedy_from(linker.paths(), 0);
    // Both are 3 away, but the step along x costs 0.81 x 9 = 7.29 and the one along y costs 9.
    // Path 2 wins although it was added later, so this is no tie.
    EXPECT_EQ(tour[1].listIndex, 2);
}

TEST(OrderPathsTest, ReversalOnlyWhenAllowedAndStrictlyCheaper)
{
    // The tour from the second path leaves it at (11, 0), right beside the
    // first path's end (10, 0).
    const std::vector<CPolyline2d> original = {Segment(0, 0, 10, 0), Segment(30, 0, 11, 0)};
    {
        SCOPED_TRACE("reversal allowed");
        std::vector<CPolyline2d> paths = original;
        // After the second path, entering the first at its end costs 0.81 x 1, against 0.81 x 121
        // at its start. The input order would pay 0.81 x 400 for its link from (10, 0) to (30, 0).
        cam::order_paths(paths, true);
        ASSERT_EQ(paths.size(), 2u);
        EXPECT_TRUE(SamePoints(paths[0], original[1]));
        // SamePoints would fail on the turned path, so its two ends are checked instead.
        EXPECT_EQ(paths[1].Front(), Point2d(10, 0));
        EXPECT_EQ(paths[1].Back(), Point2d(0, 0));
    }
    {
        SCOPED_TRACE("reversal not allowed");
        std::vector<CPolyline2d> paths = original;
        cam::order_paths(paths, false);
        for (const auto& p : paths) {
            // This part checks directions and leaves the order open: each path must still match
            // one of the originals point for point.
            const bool isOriginal = SamePoints(p, original[0]) || SamePoints(p, original[1]);
            EXPECT_TRUE(isOriginal);
        }
    }
}

// Uses the plan coordinates of the three-path test above with differing heights, also within one
// path; the order must again be 2, 0, 1.
TEST(OrderPathsTest, ThreeDimensionalFormsReadEndsInPlanView)
{
    std::vector<CPolyline> paths(3);
    paths[0].Add(0, 0, 5).Add(0, 10, 5);
    paths[1].Add(0, 100, -3).Add(0, 110, -3);
    paths[2].Add(0, 12, 0).Add(0, 20, 9);
    std::vector<CPolyline> ordered = paths;
    cam::order_paths(ordered, false);
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].Front(), paths[2].Front());
    EXPECT_EQ(ordered[1].Front(), paths[0].Front());
    EXPECT_EQ(ordered[2].Front(), paths[1].Front());
}

TEST(OrderPathsTest, PathsWithoutPointsAreKeptAtTheEndOrRemovedByTheFilteredForm)
{
    // Positions 1 and 3 are left without points, so one empty path sits between the filled ones
    // and another at the end.
    std::vector<CPolyline> paths(4);
    paths[0].Add(0, 100, 0).Add(0, 110, 0);
    paths[2].Add(0, 0, 0).Add(0, 10, 0);
    {
        SCOPED_TRACE("unfiltered");
        std::vector<CPolyline> ordered = paths;
        // Passing the reversal flag selects the form that keeps the number of paths; the
        // one-argument call further down drops the empty ones. Sizes are enough to tell where the
        // empty paths went.
        cam::order_paths(ordered, true);
        ASSERT_EQ(ordered.size(), 4u);
        EXPECT_EQ(ordered[0].Size(), 2);
        EXPECT_EQ(ordered[1].Size(), 2);
        EXPECT_EQ(ordered[2].Size(), 0);
        EXPECT_EQ(ordered[3].Size(), 0);
    }
    {
        SCOPED_TRACE("filtered");
        std::vector<CPolyline> ordered = paths;
        cam::order_paths(ordered);
        ASSERT_EQ(ordered.size(), 2u);
        EXPECT_EQ(ordered[0].Size(), 2);
        EXPECT_EQ(ordered[1].Size(), 2);
    }
}

TEST(OrderPathsTest, GroupsKeepInnerOrderAndEmptyGroupsAreDropped)
{
    {
        SCOPED_TRACE("empty groups dropped although the order is kept");
        std::vector<std::vector<CPolyline2d>> groups = {{}, {Segment(0, 0, 0, 10)}, {}};
        // One group is left after dropping, so there is no link to measure and the ratio is 0.
        EXPECT_EQ(cam::order_paths(groups), 0.0);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].size(), 1u);
    }
    {
        SCOPED_TRACE("a group is entered at its first polyline and left at its last");
        // Group A ends at (0, 50); group B starts at (0, 52) but its first
        // polyline's end lies far off, which must not matter.
        std::vector<std::vector<CPolyline2d>> groups = {
            {Segment(0, 200, 0, 210), Segment(0, 220, 0, 230)},
            {Segment(0, 0, 0, 40), Segment(0, 45, 0, 50)},
            {Segment(0, 52, 500, 500), Segment(0, 190, 0, 195)},
        };
        const auto original = groups;
        // The expected order links (0, 50) to (0, 52) and (0, 195) to (0, 200), costing 4 + 25.
        // The input order starts with a link from (0, 230) to (0, 0), which alone costs 52900.
        cam::order_paths(groups);
        ASSERT_EQ(groups.size(), 3u);
        EXPECT_TRUE(SamePoints(groups[0][0], original[1][0]));
        EXPECT_TRUE(SamePoints(groups[1][0], original[2][0]));
        EXPECT_TRUE(SamePoints(groups[2][0], original[0][0]));
        for (const auto& g : groups) ASSERT_EQ(g.size(), 2u);
        // The second polyline must have moved along with its group and stayed behind the first.
        EXPECT_TRUE(SamePoints(groups[1][1], original[2][1]));
    }
}

TEST(OrderPathsTest, GeneticSearchIsRepeatableAndNeverWorseThanGreedy)
{
    struct Case
    {
        const char* name;
        int n;
        bool allowReversal;
    };
    const std::vector<Case> cases = {
        {"four paths", 4, false},
        {"thirty paths", 30, false},
        {"thirty paths with reversal", 30, true},
        {"one hundred paths with reversal", 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The seed depends on the count alone, so the two cases of thirty paths order the same
        // list, once without and once with reversal.
        const std::vector<CPolyline2d> original = RandomSegments(c.n, 7 + c.n);

        // A separate linker gives the bound. greedy_order leaves its tour in paths(), so the cost
        // has to be read after that call.
        SimpleLinker greedy(c.allowReversal, 5489);
        for (int i = 0; i < c.n; ++i) greedy.add_path(original[i].Front(), original[i].Back(), i);
        greedy.greedy_order();
        const double greedyCost = greedy.tour_cost(greedy.paths());

        std::vector<CPolyline2d> first = original;
        std::vector<CPolyline2d> second = original;
        const std::string log1 = CapturedOrdering(first, c.allowReversal);
        const std::string log2 = CapturedOrdering(second, c.allowReversal);

        // Two runs on equal input must agree in the printed text as well as in the order, so no
        // random state may carry over from one call to the next.
        EXPECT_EQ(log1, log2);
        EXPECT_NE(log1.find(fmt::format("cam::SimpleLinker::calculate({}) - ", c.n)), std::string::npos)
            << log1;
        ASSERT_EQ(first.size(), second.size());
        for (std::size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(SamePoints(first[i], second[i]));

        std::vector<CPolyline2d> unreversed = first;
        if (c.allowReversal) {
            // Undo reversals for the permutation check.
            for (auto& p : unreversed) {
                const bool known = std::any_of(original.begin(), original.end(),
                                               [&](const CPolyline2d& o) { return SamePoints(o, p); });
                // Reversing a second time restores the exact points, since no coordinate is
                // recomputed. A path that still matches no original then fails the permutation
                // check.
                if (!known) p.Reverse();
            }
        }
        EXPECT_TRUE(IsPermutationOf(unreversed, original));
        // TourCost reads the ends of the polylines as returned, so reversals are included. The
        // tiny factor absorbs rounding, because the two sums are computed by different code.
        EXPECT_LE(TourCost(first), greedyCost * (1 + 1e-12));
    }
}

TEST(OrderPathsTest, AboveTwoThousandPathsTheResultIsTheTourFromTheFirstPath)
{
    const int n = 2001;
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> coord(0.0, 1000.0);
    std::vector<CPolyline2d> paths;
    for (int i = 0; i < n; ++i) paths.push_back(Dot(coord(gen), coord(gen)));

    // Plain nearest-neighbour tour from path 0, first of equal costs.
    std::vector<CPolyline2d> expected{paths[0]};
    std::vector<CPolyline2d> remaining(paths.begin() + 1, paths.end());
    while (!remaining.empty()) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < remaining.size(); ++i)
            if (Cost(expected.back().Back(), remaining[i].Front()) <
                Cost(expected.back().Back(), remaining[best].Front()))
                best = i;
        expected.push_back(remaining[best]);
        // Erasing keeps the rest in list order, so the strict comparison above continues to pick
        // the earliest of equal candidates.
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(best));
    }

    EXPECT_EQ(CapturedOrdering(paths, false), "");
    ASSERT_EQ(paths.size(), expected.size());
    for (std::size_t i = 0; i < paths.size(); ++i) ASSERT_TRUE(SamePoints(paths[i], expected[i])) << i;
}

TEST(OrderPathsTest, RatioIsLinkLengthAfterOverBefore)
{
    // The links all run along y, so the x weight plays no part. The ratio is one of lengths, 110 /
    // 188 or about 0.585; the squared costs would give 8500 / 17704, about 0.48.
    std::vector<CPolyline2d> paths = {Segment(0, 0, 0, 10), Segment(0, 100, 0, 110), Segment(0, 12, 0, 20)};
    // Before: 90 + 98; after (2, 0, 1): 20 + 90.
    EXPECT_DOUBLE_EQ(cam::order_paths(paths), (20.0 + 90.0) / (90.0 + 98.0));
}

TEST(OrderPathsTest, ExhaustiveOrderFindsTheCheapestPermutation)
{
    const std::vector<CPolyline2d> original = RandomSegments(6, 3);
    SimpleLinker exact(false, 5489);
    SimpleLinker searched(false, 5489);
    for (int i = 0; i < 6; ++i) {
        exact.add_path(original[i].Front(), original[i].Back(), i);
        searched.add_path(original[i].Front(), original[i].Back(), i);
    }
    // Six paths have 720 orders, few enough to try them all. The call reports whether it did so
    // and leaves the best order in paths().
    ASSERT_TRUE(exact.exhaustive_order());
    searched.calculate();
    EXPECT_LE(exact.tour_cost(exact.paths()), searched.tour_cost(searched.paths()) * (1 + 1e-12));

    // No permutation of the list beats the kept one.
    std::vector<int> perm = {0, 1, 2, 3, 4, 5};
    const double best = exact.tour_cost(exact.paths());
    do {
        std::vector<SimpleLinker::PathEnds> order;
        for (int i : perm)
            order.push_back(SimpleLinker::PathEnds{original[i].Front(), original[i].Back(), i, false});
        ASSERT_GE(exact.tour_cost(order), best * (1 - 1e-12));
    } while (std::next_permutation(perm.begin(), perm.end()));

    SimpleLinker tooMany(false, 5489);
    // Eight paths are refused with false, while a single path counts as ordered.
    for (int i = 0; i < 8; ++i) tooMany.add_path(Point2d(i, 0), Point2d(i, 1), i);
    EXPECT_FALSE(tooMany.exhaustive_order());
    SimpleLinker one(false, 5489);
    one.add_path(Point2d(0, 0), Point2d(1, 1), 0);
    EXPECT_TRUE(one.exhaustive_order());
}

} // namespace
