// The gouge checker against penetrations worked out by hand: flat, ball and
// bull-nose cutters on a plane, beside a wall and over a sharp edge, with
// and without a stock to leave, and a walk that finds the one deep sample.

#include "ops/gouge_checker.h"
#include "ops/setup_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using droptest::Mesh;

// A block: its top at z = 0 over x in [0, 20], y in [-10, 10], down to z = -10.
Mesh Block()
{
    Mesh mesh;
    setup_fixture::AddFlat(mesh, 0, -10, 20, 10, 0.0);
    setup_fixture::AddWalls(
        mesh, setup_fixture::RectLoop(tl::Bounds(Point(0, -10, 0), Point(20, 10, 0)), true), -10.0, 0.0);
    return mesh;
}

struct Case
{
    std::string name;
    gouge::CutterBody body;
    Point tip;
    double expected;
};

TEST(GougeChecker, MeasuresThePenetrationNormalToTheCutter)
{
    const double s2 = std::sqrt(0.5);
    const std::vector<Case> cases = {
        {"flat above the top", {3, 0, 0}, Point(10, 0, 0.2), -0.2},
        {"flat into the top", {3, 0, 0}, Point(10, 0, -0.1), 0.1},
        {"flat beside the wall, below the top", {3, 0, 0}, Point(-2.9, 0, -5), 0.1},
        {"flat over the edge, deeper than the overlap", {3, 0, 0}, Point(-2.5, 0, -1), 0.5},
        {"flat clear of the edge", {3, 0, 0}, Point(-3.2, 0, -1), -0.2},
        {"flat in line with a wall, clear of its end", {3, 0, 0}, Point(23.5, -10, -5), -0.5},
        {"ball beside the wall", {0, 1.5, 1.5}, Point(-1.4, 0, -5), 0.1},
        {"ball on the edge", {0, 1.5, 1.5}, Point(-1.0, 0, -1.0), 1.5 - std::hypot(1.0, 0.5)},
        {"ball into the top", {0, 1.5, 1.5}, Point(10, 0, -0.05), 0.05},
        {"bull-nose on the edge", {2, 1, 1}, Point(-2.5, 0, -0.5), 1.0 - s2 * 1.0},
        {"bull-nose beside the wall", {2, 1, 1}, Point(-2.98, 0, -4), 0.02},
        {"bull-nose deep into the core", {2, 1, 1}, Point(10, 0, -1.5), 1.5},
        {"ball with stock to leave above the top", {0, 1.5, 2.0}, Point(10, 0, 0.3), 0.2},
        {"flat with stock to leave beside the wall", {3, 0, 0.5}, Point(-3.3, 0, -5), 0.2},
        {"flat with stock to leave at the edge",
         {3, 0, 0.5},
         Point(-3.3, 0, 0.3),
         0.5 - std::hypot(0.3, 0.3)},
    };
    const Mesh mesh = Block();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gouge::Checker checker(mesh, c.body, 1.0);
        EXPECT_NEAR(checker.Penetration(c.tip), c.expected, 1e-9);
    }
}

TEST(GougeChecker, BodiesOfTheToolKinds)
{
    const auto flat = setup_fixture::FlatEndMillMM(6.0);
    const auto ball = setup_fixture::BallEndMillMM(3.0);
    auto bull = setup_fixture::FlatEndMillMM(6.0);
    bull->SetCornerRadius(1.0);
    const gouge::CutterBody f = gouge::BodyOf(*flat), b = gouge::BodyOf(*ball, 0.5), n = gouge::BodyOf(*bull);
    EXPECT_DOUBLE_EQ(f.core, 3.0);
    EXPECT_DOUBLE_EQ(f.corner, 0.0);
    EXPECT_DOUBLE_EQ(b.core, 0.0);
    EXPECT_DOUBLE_EQ(b.lift, 1.5);
    EXPECT_DOUBLE_EQ(b.corner, 2.0);
    EXPECT_DOUBLE_EQ(n.core, 2.0);
    EXPECT_DOUBLE_EQ(n.lift, 1.0);
}

TEST(GougeChecker, WalksEveryMoveInShortSteps)
{
    // A feed along the top that dips 0.05 mm in at one point between two
    // clear ends: only a fine walk sees it.
    const Mesh mesh = Block();
    const gouge::Checker checker(mesh, {0, 1.5, 1.5});
    const std::vector<setup_fixture::Segment> moves = {
        {Point(2, 0, 0.02), Point(10.003, 0, -0.05), setup_fixture::Segment::Feed},
        {Point(10.003, 0, -0.05), Point(18, 0, 0.02), setup_fixture::Segment::Feed},
        {Point(18, 0, 0.02), Point(18, 0, 10), setup_fixture::Segment::Rapid},
    };
    const gouge::Report report = checker.Walk(moves, 0.01);
    EXPECT_NEAR(report.worst, 0.05, 1e-9);
    EXPECT_EQ(report.move, 0u);
    EXPECT_GT(report.samples, 1600);
}

} // namespace
