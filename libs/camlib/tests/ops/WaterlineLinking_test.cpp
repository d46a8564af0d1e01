/*
 * Checks how the waterline operation orders and links its passes, first on hand-made paths and
 * then in a complete run. The ordering tests wrap paths into stacks, ask the pairwise comparison
 * in both directions and then reorder whole lists. The linking tests wrap paths into profiles and
 * look at which lower profile ends up hanging under which upper one. Reordered and linked items
 * are matched by shared pointer, so an equal path in another object does not count. The last test
 * calculates toolpaths over two blocks and reads the order back from the recorded motion.
 */
#include "camlib/ops/tlOpWaterline.h"

#include "ops/setup_fixture.h"

#include "camlib/tools/CTool.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using profile_ptr = std::shared_ptr<tlOpWaterline::profile_t>;
using stack_ptr = std::shared_ptr<tlOpWaterline::stack_t>;

// Serves both as the growth of a profile's box and as the limit given to the depth linking, so the
// two agree. The linking cases place paths at fixed offsets such as 0.5 and 2.5, which must stay
// on their side of this value.
constexpr double kRadius = 1.5;

// The first corner is added again at the end, which is what makes the path closed. Squares share
// the height 5 unless told otherwise, so that height does not decide the order between them.
CPolyline Square(double x0, double y0, double size, double z = 5.0)
{
    return CPolyline()
        .Add(x0, y0, z)
        .Add(x0 + size, y0, z)
        .Add(x0 + size, y0 + size, z)
        .Add(x0, y0 + size, z)
        .Add(x0, y0, z);
}

// Adds no closing point: the path is open unless the caller repeats the first point.
CPolyline Line(std::initializer_list<Point> points)
{
    CPolyline line;
    for (const Point& p : points) line.Add(p);
    return line;
}

// A stack as the ordering sees it: its path, area, box and height.
stack_ptr Stack(const CPolyline& path)
{
    // The comparison is called directly on these stacks, so the area and the box must be filled in
    // here. The path needs at least one point, because the height is read from its front.
    auto stack = std::make_shared<tlOpWaterline::stack_t>();
    stack->path = path;
    stack->area = clipper_poly2(path);
    stack->bounds = path.GetBounds();
    stack->z = path.Front().z;
    return stack;
}

// A profile as depth linking sees it: its box grown by the tool radius and
// a matching copy (already simple here).
profile_ptr Profile(const CPolyline& path)
{
    auto profile = std::make_shared<tlOpWaterline::profile_t>();
    profile->path = path;
    profile->simplified = path;
    profile->bounds = path.GetBounds();
    profile->bounds.InflateXY(kRadius);
    return profile;
}

// Straight open path along X from x0 to x1 at height y.
CPolyline Along(double y, double x0 = 0.0, double x1 = 10.0)
{
    // Upper and lower paths get the same height of 4, so the distance between two of them is
    // purely their offset in Y: 0.5 between Along(0) and Along(0.5).
    return Line({Point(x0, y, 4), Point(x1, y, 4)});
}

} // namespace

TEST(WaterlineLinking, StackOrderRules)
{
    const CPolyline open = Line({Point(0, 0, 5), Point(5, 0, 5), Point(5, 5, 5)});
    // Both flags false means a tie. In strict mode both can be true, meaning that either order
    // will do, so the strict comparison is not an ordering that std::sort could be given.
    struct Case
    {
        const char* name;
        CPolyline a;
        CPolyline b;
        bool strict;
        bool aFirst;
        bool bFirst;
    };
    // Pairs are chosen so that a later rule would often decide the other way. In "higher first"
    // the higher square has area 16 against 4 and still goes first; in "lower min x first" the
    // winner has min x 0 against 1 although its min y is 9 against 0.
    const std::vector<Case> cases = {
        {"higher first", Square(0, 0, 4, 6), Square(0, 0, 2, 5), false, true, false},
        {"open before closed", open, Square(20, 0, 1), false, true, false},
        {"smaller area first", Square(0, 0, 2), Square(10, 0, 4), false, true, false},
        {"equal area: lower min x first", Square(0, 9, 2), Square(1, 0, 2), false, true, false},
        {"equal area and min x: lower min y first", Square(0, 0, 2), Square(0, 5, 2), false, true, false},
        {"identical open stacks tie", open, open, true, false, false},
        {"identical closed stacks tie loosely", Square(0, 0, 2), Square(0, 0, 2), false, false, false},
        {"strict: enclosed before enclosing", Square(3, 3, 2), Square(0, 0, 10), true, true, false},
        {"strict: equal outlines may go either way", Square(0, 0, 2), Square(0, 0, 2), true, true, true},
        {"strict: overlapping but not nested may go either way", Square(0, 0, 4), Square(3, 3, 2), true, true,
         true},
        {"strict: apart, smaller area first", Square(0, 0, 2), Square(10, 0, 4), true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const stack_ptr a = Stack(c.a);
        const stack_ptr b = Stack(c.b);
        EXPECT_EQ(tlOpWaterline::StackBefore(*a, *b, c.strict), c.aFirst);
        EXPECT_EQ(tlOpWaterline::StackBefore(*b, *a, c.strict), c.bFirst);
    }
}

TEST(WaterlineLinking, StacksAreClosedWhenTheirEndsMeet)
{
    EXPECT_TRUE(Stack(Square(0, 0, 2))->IsClosed());
    // The ends need not match exactly: a gap of 0.000005 still counts as closed, while the 0.001
    // in the next check does not.
    EXPECT_TRUE(
        Stack(Line({Point(0, 0, 1), Point(2, 0, 1), Point(0, 2, 1), Point(0, 0.000005, 1)}))->IsClosed());
    EXPECT_FALSE(
        Stack(Line({Point(0, 0, 1), Point(2, 0, 1), Point(0, 2, 1), Point(0, 0.001, 1)}))->IsClosed());
    // Out and back over three points counts as closed. Two coinciding points do not, so meeting
    // ends alone are not enough.
    EXPECT_TRUE(Stack(Line({Point(0, 0, 1), Point(2, 0, 1), Point(0, 0, 1)}))->IsClosed());
    EXPECT_FALSE(Stack(Line({Point(0, 0, 1), Point(0, 0, 1)}))->IsClosed());
}

TEST(WaterlineLinking, ReorderingSortsEachLevel)
{
    struct Case
    {
        const char* name;
        std::vector<CPolyline> paths;
        // Indices into `paths` in the expected order.
        std::vector<int> expected;
    };
    // In the first case path 3 leads because it lies at height 6, then the open path 2. The
    // squares of area 4 follow by min x, 5 at 8 before 4 and 1 at 10, where min y puts 4 (-5)
    // before 1 (0). Path 0 with area 16 comes last.
    const std::vector<Case> cases = {
        {"higher, open, smaller, lower x, lower y",
         {Square(0, 0, 4), Square(10, 0, 2), Line({Point(30, 0, 5), Point(31, 1, 5)}), Square(20, 0, 4, 6),
          Square(10, -5, 2), Square(8, 3, 2)},
         {3, 2, 5, 4, 1, 0}},
        {"an enclosed path before the one around it",
         {Square(0, 0, 10), Square(3, 3, 2), Square(20, 0, 1)},
         {2, 1, 0}},
        {"equal stacks keep their order", {Square(0, 0, 2), Square(0, 0, 2), Square(0, 0, 2)}, {0, 1, 2}},
        {"nothing to order", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpWaterline::stack_list stacks;
        // Only the path and height are given: the ordering fills in the area
        // and the box itself.
        for (const CPolyline& path : c.paths) {
            auto stack = std::make_shared<tlOpWaterline::stack_t>();
            stack->path = path;
            stack->z = path.Front().z;
            stacks.push_back(stack);
        }
        // Keeps the pointers in their original order, so that each sorted stack can be traced back
        // to its index even when several have equal paths.
        const tlOpWaterline::stack_list input = stacks;
        tlOpWaterline::ReorderStacks(stacks, tl::make_progress());
        std::vector<int> order;
        for (const stack_ptr& s : stacks)
            order.push_back(static_cast<int>(std::find(input.begin(), input.end(), s) - input.begin()));
        EXPECT_EQ(order, c.expected);
    }
}

// Stacks that tie both ways used to swap on every repair pass until the pass
// cap, at n squared comparisons a pass.
TEST(WaterlineLinking, TiedStacksEndTheRepairPasses)
{
    const CPolyline open = Line({Point(0, 0, 5), Point(5, 0, 5), Point(5, 5, 5)});
    for (int n : {2, 40}) {
        SCOPED_TRACE(n);
        tlOpWaterline::stack_list stacks;
        for (int i = 0; i < n; ++i) stacks.push_back(Stack(open));
        const tlOpWaterline::stack_list input = stacks;
        // The returned count must stay at 1 for 2 stacks and for 40, so ties cause no further
        // passes.
        EXPECT_EQ(tlOpWaterline::ReorderStacks(stacks, tl::make_progress()), 1);
        // Compares pointers, so this also fails if two of the identical stacks have changed
        // places.
        EXPECT_EQ(stacks, input);
    }
}

TEST(WaterlineLinking, DepthLinkTakesTheClosestLowerPath)
{
    struct Case
    {
        const char* name;
        std::vector<CPolyline> upper;
        std::vector<CPolyline> lower;
        // For each upper path, the index of the lower path hung under it, or -1.
        std::vector<int> linked;
    };
    // Candidates are weighed by distance times the shorter length: 0.4 x 10 = 4 loses to 0.6 x 5 =
    // 3, although the second path lies farther off. The radius itself is already too far, and one
    // such point rules out the whole path. Upper paths choose in list order: Along(0) gets the
    // path at 0.5 even though Along(0.2) is nearer to it.
    const std::vector<Case> cases = {
        {"a lower path within the radius is taken", {Along(0)}, {Along(0.5)}, {0}},
        {"one point at the radius prevents the link",
         {Along(0)},
         {Line({Point(0, 0.5, 4), Point(5, kRadius, 4), Point(10, 0.5, 4)})},
         {-1}},
        {"one point beyond the radius prevents the link",
         {Along(0)},
         {Line({Point(0, 0.5, 4), Point(5, 2.5, 4), Point(10, 0.5, 4)})},
         {-1}},
        {"smaller distance wins", {Along(0)}, {Along(1.0), Along(0.5)}, {1}},
        {"distance times the shorter length wins", {Along(0)}, {Along(0.4), Along(0.6, 0, 5)}, {1}},
        {"the first of two equal candidates wins", {Along(0)}, {Along(0.5), Along(0.5)}, {0}},
        {"a path far away is not considered", {Along(0)}, {Along(40)}, {-1}},
        {"each lower path is taken once", {Along(0), Along(0.2)}, {Along(0.5)}, {0, -1}},
        {"every upper path finds its own", {Along(0), Along(20)}, {Along(20.3), Along(0.3)}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpWaterline::profile_list upper, lower;
        for (const CPolyline& p : c.upper) upper.push_back(Profile(p));
        for (const CPolyline& p : c.lower) lower.push_back(Profile(p));
        // Linking removes taken paths from the lower list, so the expected indices are looked up
        // in this copy.
        const tlOpWaterline::profile_list lowerBefore = lower;
        // The result is true also when nothing could be linked.
        EXPECT_TRUE(tlOpWaterline::DepthLinkLayer(lower, upper, kRadius));

        std::size_t taken = 0;
        for (std::size_t i = 0; i < upper.size(); ++i) {
            const int expected = c.linked[i];
            if (expected < 0) {
                EXPECT_FALSE(upper[i]->below) << "upper " << i;
                continue;
            }
            ++taken;
            EXPECT_EQ(upper[i]->below, lowerBefore[static_cast<std::size_t>(expected)]) << "upper " << i;
            EXPECT_EQ(std::count(lower.begin(), lower.end(), upper[i]->below), 0)
                << "a taken path leaves its level";
        }
        // Paths that nobody took must stay in their level, or they would be lost from the output.
        EXPECT_EQ(lower.size(), lowerBefore.size() - taken);
    }
}

TEST(WaterlineLinking, DepthLinkLeavesLinkedUpperPathsAlone)
{
    const profile_ptr chained = Profile(Along(0));
    const profile_ptr existing = Profile(Along(0.1));
    chained->below = existing;
    // At 0.5 this path is within the radius and would be taken by a free upper path. It already
    // carries a path of its own, and must stay in its level because the upper one is occupied.
    const profile_ptr candidate = Profile(Along(0.5));
    candidate->below = Profile(Along(0.6));
    tlOpWaterline::profile_list upper = {chained};
    tlOpWaterline::profile_list lower = {candidate};
    tlOpWaterline::DepthLinkLayer(lower, upper, kRadius);
    EXPECT_EQ(chained->below, existing);
    ASSERT_EQ(lower.size(), 1u);
    EXPECT_EQ(lower.front(), candidate);
}

// A tall block and, apart from it, a low and wider one: depth first the tall
// block's walls are finished top to bottom before the low block is started
// at its own, lower level; level by level the passes alternate between them,
// the smaller outline first.
TEST(WaterlineLinking, ColumnsOfDifferentHeights)
{
    // The blocks stand on either side of x = 0, with room for the cutter's radius of 1.5: passes
    // beside the tall one reach about x = -3.5 and those beside the low one start at about 2.5.
    // The sign of x therefore tells them apart below.
    setup_fixture::Mesh mesh = droptest::BoxMesh(Point(-15, -5, 0), Point(-5, 5, 8));
    const setup_fixture::Mesh low = droptest::BoxMesh(Point(4, -6, 0), Point(16, 6, 3.5));
    mesh.insert(mesh.end(), low.begin(), low.end());
    const tl::Bounds stock(Point(-20, -10, 0), Point(20, 10, 8));
    const auto tool = setup_fixture::BallEndMillMM(3.0);
    const double tolerance = 0.02;
    auto setup = setup_fixture::MakeSetup(mesh, stock, *tool, tolerance);

    for (bool depthFirst : {true, false}) {
        SCOPED_TRACE(depthFirst ? "depth first" : "level by level");
        tlOpWaterline op;
        op.SetTool(tool);
        op.SetTolerance(Dimension::FromMM(tolerance));
        op.SetStepdown(Dimension::FromMM(1.0));
        op.SetDepthFirst(depthFirst);
        ASSERT_TRUE(
            op.Calculate(setup.geometry, setup.net, setup.box, setup.region, Point(), tl::make_progress()));
        setup_fixture::MotionRecorder recorder(stock.GetMax().z + 5.0);
        op.Output(&recorder, tl::make_progress());

        // The block each cutting pass runs along, in output order, and the
        // levels cut on the low block (links between levels run half way
        // between them).
        std::vector<bool> onTall;
        std::vector<double> lowLevels;
        for (const auto& s : recorder.segments) {
            // Keeps level feed moves, leaving out rapids, plunges and sloping moves between
            // levels.
            if (s.kind != setup_fixture::Segment::Feed || std::abs(s.a.z - s.b.z) > 1e-9) continue;
            const bool tall = s.b.x < 0.0;
            // Notes just the changes of block, so any number of moves along one block gives a
            // single entry.
            if (onTall.empty() || onTall.back() != tall) onTall.push_back(tall);
            // With a stock top of 8 and a step of 1 the levels are whole numbers. A link at 2.5 is
            // 0.5 away from its rounded value and is dropped.
            const double level = std::round(s.b.z);
            if (!tall && std::abs(s.b.z - level) < 1e-6 &&
                std::find(lowLevels.begin(), lowLevels.end(), level) == lowLevels.end())
                lowLevels.push_back(level);
        }
        if (depthFirst) {
            EXPECT_EQ(onTall, (std::vector<bool>{true, false}));
        } else {
            // The levels above the low block's top at 3.5 touch the tall block alone and merge
            // with its pass at 3 into the first entry. Levels 3, 2 and 1 then each visit the tall
            // block, whose outline is smaller, before the low one, which gives three pairs.
            EXPECT_EQ(onTall, (std::vector<bool>{true, false, true, false, true, false}));
        }
        // Both modes must cut the same levels on the low block from the top down; only the moment
        // at which they are cut differs.
        EXPECT_EQ(lowLevels, (std::vector<double>{3.0, 2.0, 1.0}));
    }
}
