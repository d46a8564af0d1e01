/*
 * Checks that refinement adds points where a dropped path misses the shape of the surface and
 * leaves it coarse elsewhere. Two forms are covered: a list of arena points with a smallest step,
 * and a vector of points with a step and two height tolerances. Each test first drops a coarse row
 * over a height function, then refines it and looks at the inserted positions, their order or
 * their number. TL_SERIAL is set where the order of drops must be known or a serial run is
 * compared with a parallel one.
 */
#include "camlib/dropcutter/DropCutterTarget.h"

#include "camlib/dropcutter/cl_point.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "dropcutter/drop_test_targets.h"
#include "tl/core/ArenaAllocator.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using tl::test::HeightTarget;
using PointList = cam::DropCutterTarget::PointList;

const tl::drop_cutter kRefineCutter(1, 1, 1, 4, 1, 0);

// Samples height(x, 0) at x = x0, x0 + step, ... (count points), dropped.
PointList DroppedRow(ArenaAllocator& arena, const HeightTarget& target, double x0, double step, int count)
{
    PointList path;
    for (int i = 0; i < count; ++i) {
        // -100 is below the height functions used here, so the drop always sets the height.
        tl::cl_point p(Point(x0 + i * step, 0, -100));
        target.Drop(p, kRefineCutter, false);
        path.push_back(NewClPoint(arena, p));
    }
    return path;
}

std::vector<double> Xs(const PointList& path)
{
    std::vector<double> xs;
    for (const tl::cl_point* p : path) xs.push_back(p->x);
    return xs;
}

double Step(double x, double)
{
    return x < 5.3 ? 0.0 : 2.0;
}

TEST(PathRefineTest, ShortListIsLeftAloneAndReportedComplete)
{
    ArenaAllocator arena(1 << 16);
    const HeightTarget target(Step);
    // The points 4, 5 and 6 straddle the jump at 5.3, so the size stays 3 because the list is
    // short, not because there is nothing to find.
    PointList path = DroppedRow(arena, target, 4, 1, 3);
    const auto progress = tl::make_progress();
    progress->set_steps(10);
    EXPECT_TRUE(target.RefinePath(arena, path, 0.01, kRefineCutter, -100, progress));
    EXPECT_EQ(path.size(), 3u);
    std::shared_ptr<std::wstring> name;
    EXPECT_DOUBLE_EQ(progress->fraction(name), 1.0);
}

TEST(PathRefineTest, StraightGentleListGetsOnlyTheEndHalvings)
{
    ArenaAllocator arena(1 << 16);
    const HeightTarget target([](double x, double) { return 0.1 * x; });
    PointList path = DroppedRow(arena, target, 0, 1, 11);
    EXPECT_TRUE(target.RefinePath(arena, path, 0.1, kRefineCutter, -100, tl::make_progress()));
    // The first and last segments are each halved three times toward the end point, at 0.5, 0.25
    // and 0.125 and likewise at 9.5, 9.75 and 9.875. That makes 11 + 6 = 17 points; the inner
    // segments gain none.
    const std::vector<double> expected = {0, 0.125, 0.25, 0.5, 1,   2,    3,     4, 5,
                                          6, 7,     8,    9,   9.5, 9.75, 9.875, 10};
    const std::vector<double> xs = Xs(path);
    ASSERT_EQ(xs.size(), expected.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        EXPECT_NEAR(xs[i], expected[i], 1e-6) << i;
    }
    for (const tl::cl_point* p : path) {
        EXPECT_NEAR(p->z, 0.1 * p->x, 1e-6);
    }
}

TEST(PathRefineTest, ListFindsARidgeBetweenSamplesInAStraightLine)
{
    // Every sample lies on the flat, so each three make a straight line; a
    // ridge between two of them is still found (the path went through it).
    ArenaAllocator arena(1 << 16);
    // The ridge covers 5.4 to 5.6, so the samples at 5 and 6 miss it, but the first midpoint
    // between them, 5.5, hits it.
    const HeightTarget target([](double x, double) { return std::abs(x - 5.5) < 0.1 ? 1.0 : 0.0; });
    PointList path = DroppedRow(arena, target, 0, 1, 11);
    EXPECT_TRUE(target.RefinePath(arena, path, 0.01, kRefineCutter, -100, tl::make_progress()));
    double highest = 0.0;
    for (const tl::cl_point* p : path) highest = std::max(highest, static_cast<double>(p->z));
    EXPECT_NEAR(highest, 1.0, 1e-6);
}

TEST(PathRefineTest, ListClosesInOnAVerticalStep)
{
    ArenaAllocator arena(1 << 16);
    const HeightTarget target(Step);
    PointList path = DroppedRow(arena, target, 0, 1, 11);
    const double minStep = 0.01;
    // A null progress is accepted by the list form.
    EXPECT_TRUE(target.RefinePath(arena, path, minStep, kRefineCutter, -100, nullptr));
    const std::vector<double> xs = Xs(path);
    for (std::size_t i = 1; i < xs.size(); ++i) {
        ASSERT_LT(xs[i - 1], xs[i]) << "order kept";
    }
    // The two samples around the step are no further apart than minStep.
    for (std::size_t i = 1; i < xs.size(); ++i)
        if (xs[i - 1] < 5.3 && xs[i] >= 5.3) {
            EXPECT_LE(xs[i] - xs[i - 1], minStep);
        }
    // A unit segment needs 7 halvings to get under 0.01 (1/128 is about 0.008), on top of the 17
    // points a row has after the end halvings. 60 leaves room for that, but not for refining the
    // whole row evenly.
    EXPECT_LT(xs.size(), 60u) << "the flat parts stay coarse";
}

TEST(PathRefineTest, ZeroStepOnASteepRampStaysBounded)
{
    // Every midpoint of a steep segment is kept, so without a depth bound a
    // zero step would split until float positions collapse.
    ArenaAllocator arena(1 << 24);
    const HeightTarget target([](double x, double) { return 20 * x; });
    PointList path = DroppedRow(arena, target, 0, 1, 5);
    EXPECT_TRUE(target.RefinePath(arena, path, 0.0, kRefineCutter, -100, tl::make_progress()));
    EXPECT_GT(path.size(), 5u);
    EXPECT_LT(path.size(), 5u * (2u << 15));
    const std::vector<double> xs = Xs(path);
    for (std::size_t i = 1; i < xs.size(); ++i) {
        // Equal neighbours are allowed here, since very short halves can round to the same float.
        ASSERT_LE(xs[i - 1], xs[i]);
    }
}

TEST(PathRefineTest, ListResultDoesNotDependOnThreads)
{
    // Many stretches of 100 points over a bumpy surface: the parallel and the
    // serial run must insert exactly the same points.
    const HeightTarget target([](double x, double) { return std::sin(3 * x) + (x > 17.1 ? 1.5 : 0); });
    auto refine = [&](bool serial) {
        ArenaAllocator arena(1 << 20);
        if (serial) setenv("TL_SERIAL", "1", 1);
        PointList path = DroppedRow(arena, target, 0, 0.1, 750);
        target.RefinePath(arena, path, 0.002, kRefineCutter, -100, tl::make_progress());
        if (serial) unsetenv("TL_SERIAL");
        // Copied out by value, because the list holds pointers into an arena that ends with this
        // lambda.
        std::vector<tl::cl_point> points;
        for (const tl::cl_point* p : path) points.push_back(*p);
        return points;
    };
    const std::vector<tl::cl_point> parallel = refine(false);
    const std::vector<tl::cl_point> serial = refine(true);
    ASSERT_EQ(parallel.size(), serial.size());
    EXPECT_GT(parallel.size(), 750u);
    // The comparison is exact, as a tolerance could hide a dependence on the order of work.
    for (std::size_t i = 0; i < parallel.size(); ++i) {
        ASSERT_EQ(parallel[i].x, serial[i].x) << i;
        ASSERT_EQ(parallel[i].z, serial[i].z) << i;
    }
    for (std::size_t i = 1; i < parallel.size(); ++i) {
        ASSERT_LT(parallel[i - 1].x, parallel[i].x) << i;
    }
}

TEST(PathRefineTest, KilledListRefinementStopsAndReportsSuccess)
{
    // A staircase bends at every sample, so every triple refines; the tree
    // is killed by the first drop after the end halvings.
    setenv("TL_SERIAL", "1", 1);
    auto refine = [](bool kill) {
        ArenaAllocator arena(1 << 16);
        // floor(x + 0.7) equals x at whole x and jumps 0.3 after it, so each unit segment hides a
        // jump.
        HeightTarget target([](double x, double) { return std::floor(x + 0.7); });
        PointList path = DroppedRow(arena, target, 0, 1, 300);
        const auto progress = tl::make_progress();
        // DroppedRow has already counted 300 drops, so the threshold is relative: those plus the
        // six end halvings.
        const long before = target.Drops() + 6;
        if (kill) {
            target.onDrop = [&] {
                if (target.Drops() >= before) progress->kill();
            };
        }
        EXPECT_TRUE(target.RefinePath(arena, path, 0.001, kRefineCutter, -100, progress));
        EXPECT_EQ(progress->is_killed(), kill);
        return path.size();
    };
    const std::size_t full = refine(false);
    const std::size_t killed = refine(true);
    unsetenv("TL_SERIAL");
    EXPECT_GT(full, 1000u);
    EXPECT_GT(killed, 306u) << "the triple under way finishes";
    // A unit segment takes 10 halvings to get under 0.001, so the two segments of one triple fit
    // into 40 extra points while the whole row does not.
    EXPECT_LT(killed, 306u + 40u);
}

std::vector<tl::cl_point> Row(const HeightTarget& target, const std::vector<double>& xs)
{
    std::vector<tl::cl_point> row;
    for (double x : xs) {
        tl::cl_point p(Point(x, 0, -100));
        target.Drop(p, kRefineCutter, false);
        row.push_back(p);
    }
    return row;
}

TEST(PathRefineTest, VectorFormAcceptsFlatMidpointsAndKeepsPeaks)
{
    struct Case
    {
        std::string name;
        // A plain function pointer, so the lambdas below must not capture anything.
        double (*height)(double, double);
        double splitTol;
        double flatTol;
        std::vector<double> xs;
    };
    // A small bump at 0.5: its midpoint lies 0.001 off the chord.
    auto bump = [](double x, double) { return std::abs(x - 0.5) < 0.01 ? 0.001 : 0.0; };
    auto dip = [](double x, double) { return std::abs(x - 0.5) < 0.01 ? -0.001 : 0.0; };
    auto ramp = [](double x, double) { return 0.01 * x + (std::abs(x - 0.5) < 0.01 ? 0.001 : 0.0); };
    // Each row starts as 0 and 1, with the midpoint 0.001 off the chord. A flatTol of 0.002
    // accepts the segment as it is. With flatTol 0 and splitTol 0.01 it is not split further, but
    // a midpoint above or below both ends is kept. On the ramp the midpoint is 0.006, between 0
    // and 0.01, so it is left out.
    const std::vector<Case> cases = {
        {"midpoint within flatTol: accepted without it", bump, 0.01, 0.002, {0, 1}},
        {"peak within splitTol keeps its midpoint", bump, 0.01, 0.0, {0, 0.5, 1}},
        {"dip within splitTol keeps its midpoint", dip, 0.01, 0.0, {0, 0.5, 1}},
        {"no extremum within splitTol: dropped", ramp, 0.01, 0.0, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HeightTarget target(c.height);
        std::vector<tl::cl_point> row = Row(target, {0, 1});
        EXPECT_TRUE(
            target.RefinePath(row, 0.3, kRefineCutter, -100, c.splitTol, c.flatTol, tl::make_progress()));
        ASSERT_EQ(row.size(), c.xs.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            EXPECT_NEAR(row[i].x, c.xs[i], 1e-6);
        }
    }
}

TEST(PathRefineTest, VectorFormSplitsSteepSegmentsNoDeeperThanTheLimit)
{
    // A zero step and zero tolerances would split forever; the depth limit
    // stops each input segment at 2^14 pieces.
    const HeightTarget target([](double x, double) { return 50 * x; });
    std::vector<tl::cl_point> row = Row(target, {0, 1, 2});
    const auto progress = tl::make_progress();
    EXPECT_TRUE(target.RefinePath(row, 0.0, kRefineCutter, -100, 0.0, 0.0, progress));
    EXPECT_EQ(row.size(), 2u * (1u << 14) + 1u);
    for (std::size_t i = 1; i < row.size(); ++i) {
        // Strict order can be asked for here, because multiples of 2^-14 up to 2 are exact in a
        // float.
        ASSERT_LT(row[i - 1].x, row[i].x);
    }
    EXPECT_EQ(row.front().x, 0.0f);
    EXPECT_EQ(row.back().x, 2.0f);
    std::shared_ptr<std::wstring> name;
    EXPECT_DOUBLE_EQ(progress->fraction(name), 1.0);

    // With a step the same segments stop once halves reach it.
    std::vector<tl::cl_point> coarse = Row(target, {0, 1, 2});
    target.RefinePath(coarse, 0.2, kRefineCutter, -100, 0.0, 0.0, tl::make_progress());
    // The pieces shrink from 1 to 0.5, 0.25 and 0.125: 0.25 is still over 0.2 and is split, 0.125
    // is not. That is 8 pieces per segment and 17 points.
    EXPECT_EQ(coarse.size(), 2u * 8u + 1u);
}

} // namespace
