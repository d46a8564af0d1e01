/*
 * Exercises cam::ParallelPocket2, which lays straight passes one stepover apart at a given angle,
 * cuts them where they cross the outlines and links the pieces into zigzag paths. Small squares
 * are compared with points worked out by hand, one pocket is compared with the older
 * ParallelPocket, and inclined passes are checked by rules that do not need exact points. Outline
 * direction carries meaning: counter-clockwise outlines bound the pocket and clockwise ones are
 * islands. The last test goes below the pocket routine to the crossing graph and its cancel step.
 */
#include "camlib/pocketing/ParallelPocket2.h"

#include "camlib/dropcutter/stopwatch.h"
#include "camlib/pocketing/ParallelPocket.h"
#include "pocketing/CrossingGraph.h"
#include "pocketing/zigzag_checks.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

CPolyline Pocket2Poly(const std::vector<Point>& points)
{
    // The first point is not repeated, unlike in the closed polylines of the offset tests.
    CPolyline p;
    for (const Point& q : points) p.push_back(q);
    return p;
}

CPolyline Pocket2Square(double x0, double y0, double x1, double y1)
{
    return Pocket2Poly({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
}

cam::ParallelPocket2Data MakeData(const CPolyline& outer, const std::vector<CPolyline>& islands)
{
    cam::ParallelPocket2Data data;
    // The direction is set here, so the tests can list corners in either order and still get an
    // outer boundary and islands.
    cam::AppendCounterClockwise(data.outlines, outer);
    for (const CPolyline& i : islands) cam::AppendClockwise(data.outlines, i);
    return data;
}

unsigned RunPocket(cam::ParallelPocket2Data& data, double stepover, double angle)
{
    // A fresh progress for each run, so that no state passes from one case to the next. The result
    // is the number of paths.
    return cam::ParallelPocket2(data, stepover, angle, tl::make_progress());
}

} // namespace

TEST(ParallelPocket2, WorkedSquares)
{
    struct Case
    {
        std::string name;
        double stepover;
        double angle;
        std::vector<Point> expected;
    };
    // The box is the square grown by 1 on each side, 12 high. With step 3.5 three steps take 10.5,
    // and half of the remaining 1.5 moves the first pass from -1 to -0.25. With step 2 nothing
    // remains, the passes lie at -1, 1, 3 and so on up to 11, and the five inside the square give
    // ten points.
    const std::vector<Case> cases = {
        // Box y -1..11, remainder 1.5: passes at -0.25, 3.25, 6.75, 10.25. The
        // walk from (10,6.75) round the top reaches the used (0,6.75) and is
        // dropped.
        {"centred passes", 3.5, 0.0, {{10, 3.25, 0}, {0, 3.25, 0}, {0, 6.75, 0}, {10, 6.75, 0}}},
        // Remainder 0: the passes start on the box edge.
        {"passes from the box edge",
         2.0,
         0.0,
         {{10, 1, 0},
          {0, 1, 0},
          {0, 3, 0},
          {10, 3, 0},
          {10, 5, 0},
          {0, 5, 0},
          {0, 7, 0},
          {10, 7, 0},
          {10, 9, 0},
          {0, 9, 0}}},
        // Turned a quarter: passes parallel to Y, points back in the square's
        // frame.
        {"passes along Y",
         2.0,
         90.0,
         {{1, 0, 0},
          {1, 10, 0},
          {3, 10, 0},
          {3, 0, 0},
          {5, 0, 0},
          {5, 10, 0},
          {7, 10, 0},
          {7, 0, 0},
          {9, 0, 0},
          {9, 10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam::ParallelPocket2Data data = MakeData(Pocket2Square(0, 0, 10, 10), {});
        // An old path from elsewhere, to show that a run clears paths first: the count must be 1
        // and not 2.
        data.paths.push_back(Pocket2Square(50, 50, 60, 60));
        EXPECT_EQ(RunPocket(data, c.stepover, c.angle), 1u);
        EXPECT_EQ(data.GetPathCount(), 1);
        // The count is only an EXPECT, so the case is left here before GetPath(0) could be asked
        // for a path that is not there.
        if (data.GetPathCount() != 1) continue;
        const CPolyline& path = data.GetPath(0);
        EXPECT_EQ(path.Size(), static_cast<int>(c.expected.size()));
        // Bounded by both sizes, because a mismatch reported above does not stop the test.
        for (int i = 0; i < path.Size() && i < static_cast<int>(c.expected.size()); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(path[i].x, c.expected[static_cast<std::size_t>(i)].x, 1e-9);
            EXPECT_NEAR(path[i].y, c.expected[static_cast<std::size_t>(i)].y, 1e-9);
        }
    }
}

TEST(ParallelPocket2, MatchesParallelPocketWhenPassesStartOnTheEdge)
{
    // A U-shaped pocket with an island in its right arm, so passes are split and several paths can
    // arise.
    const CPolyline outer = Pocket2Poly(
        {{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {20, 30, 0}, {20, 10, 0}, {10, 10, 0}, {10, 30, 0}, {0, 30, 0}});
    const CPolyline island = Pocket2Square(22, 2, 28, 6);
    cam::ParallelPocket2Data data = MakeData(outer, {island});
    // Centred passes and passes counted from the edge agree only when the height divides evenly,
    // as here. Under that condition the two routines must give identical points, so the comparison
    // is exact.
    ParallelPocketData reference;
    AppendCounterClockwise(reference.outlines, outer);
    AppendClockwise(reference.outlines, island);
    // Height 32 is a whole number of 2.0 steps.
    ASSERT_EQ(RunPocket(data, 2.0, 0.0), ParallelPocket(reference, 2.0, true, false));
    for (int i = 0; i < data.GetPathCount(); ++i) {
        SCOPED_TRACE(i);
        const CPolyline& a = data.GetPath(i);
        const CPolyline& b = reference.GetPath(i);
        ASSERT_EQ(a.Size(), b.Size());
        for (int k = 0; k < a.Size(); ++k) EXPECT_EQ(a[k], b[k]);
    }
}

TEST(ParallelPocket2, InclinedPassesStayInsideAndCutEverything)
{
    // A U shape 40 wide with a notch down to y = 12 and an island in each half, so at most angles
    // a pass meets gaps that a link must not cross.
    const CPolyline outer = Pocket2Poly(
        {{0, 0, 0}, {40, 0, 0}, {40, 25, 0}, {25, 25, 0}, {25, 12, 0}, {15, 12, 0}, {15, 25, 0}, {0, 25, 0}});
    const std::vector<CPolyline> islands = {Pocket2Square(4, 4, 9, 9), Pocket2Square(30, 14, 35, 20)};
    // Does not divide the height evenly at angle 0: 27 = 15 * 1.7 + 1.5, so the first pass is
    // moved in by 0.75 and the centring is tested too.
    const double stepover = 1.7;
    // Includes angles beyond 90 and a negative one, so the turn into the pass frame and back is
    // tried in more than one quadrant.
    for (double angle : {0.0, 17.0, 45.0, 90.0, 137.0, -30.0}) {
        SCOPED_TRACE(angle);
        cam::ParallelPocket2Data data = MakeData(outer, islands);
        EXPECT_GT(RunPocket(data, stepover, angle), 0u);
        // The checkers return a text that describes the first problem, or an empty one if there is
        // none, so a failure prints its cause.
        EXPECT_EQ(zigzag_test::CheckInsidePocket(data.paths, outer, islands), "");

        // The expected lines are worked out from the outline, stepover and angle. Together the two
        // checks demand that no path leaves the pocket and that no pass is left out.
        const auto lines = zigzag_test::CentredPassLines(outer, stepover, angle);
        EXPECT_EQ(zigzag_test::CheckPassesCut(data.paths, outer, islands, lines), "");
    }
}

TEST(ParallelPocket2, AppendDropsOutlinesWithoutArea)
{
    struct Case
    {
        std::string name;
        CPolyline polyline;
        std::size_t added;
    };
    const std::vector<Case> cases = {
        {"two points", Pocket2Poly({{0, 0, 0}, {5, 0, 0}}), 0},
        {"collinear points", Pocket2Poly({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}), 0},
        {"triangle", Pocket2Poly({{0, 0, 0}, {5, 0, 0}, {0, 5, 0}}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPolyline> list;
        cam::AppendClockwise(list, c.polyline);
        cam::AppendCounterClockwise(list, c.polyline);
        // Each polyline is offered twice, once per direction, so an accepted one adds two entries
        // and one without area adds none.
        EXPECT_EQ(list.size(), 2 * c.added);
        if (list.size() == 2) {
            // The triangle is listed counter-clockwise, so the first entry was turned round and
            // the second kept its order.
            EXPECT_EQ(list[0].GetOrientation(), -1);
            EXPECT_EQ(list[1].GetOrientation(), 1);
        }
    }
}

TEST(ParallelPocket2, ReportsProgressAndTime)
{
    cam::ParallelPocket2Data data = MakeData(Pocket2Square(0, 0, 10, 10), {});
    auto progress = tl::make_progress();
    // The running time is printed to standard output; only the fixed start of the message is
    // compared, since the time differs between runs.
    testing::internal::CaptureStdout();
    EXPECT_EQ(cam::ParallelPocket2(data, 2.0, 0.0, progress), 1u);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("cam::ParallelPocket2 completed in "), std::string::npos) << out;
    tl::progress::name_ptr name;
    EXPECT_DOUBLE_EQ(progress->fraction(name), 1.0);
}

TEST(ParallelPocket2, SecondsSinceCountsSeconds)
{
    // The start is set 1.5 seconds back instead of sleeping. A steady clock does not go backwards,
    // so 1.5 is a firm lower bound, while the wide upper bound of 60 still catches a result in
    // milliseconds, 1500.
    const auto start = std::chrono::steady_clock::now() - std::chrono::milliseconds(1500);
    const double seconds = secondsSince(start);
    EXPECT_GE(seconds, 1.5);
    EXPECT_LT(seconds, 60.0);
}

TEST(ParallelPocket2, NothingToClear)
{
    struct Case
    {
        std::string name;
        std::vector<CPolyline> outlines;
        double stepover;
    };
    // Turned clockwise, the square is an island with no pocket around it.
    CPolyline clockwise = Pocket2Square(0, 0, 10, 10);
    clockwise.Reverse();
    const std::vector<Case> cases = {
        {"islands only", {clockwise}, 2.0},
        {"no outlines", {}, 2.0},
        // A step that cannot advance would lay passes forever.
        {"zero stepover", {Pocket2Square(0, 0, 10, 10)}, 0.0},
        {"negative stepover", {Pocket2Square(0, 0, 10, 10)}, -1.0},
        {"NaN stepover", {Pocket2Square(0, 0, 10, 10)}, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam::ParallelPocket2Data data;
        // Assigned directly, because the append helpers would set the direction and undo the
        // clockwise case.
        data.outlines = c.outlines;
        // A run with nothing to clear must still remove old paths, unlike a refused OffsetPocket
        // run, which keeps them.
        data.paths.push_back(Pocket2Square(0, 0, 1, 1));
        EXPECT_EQ(RunPocket(data, c.stepover, 0.0), 0u);
        EXPECT_EQ(data.GetPathCount(), 0);
    }
}

// The crossing graph of a 100 mm square and passes 0.01 mm apart: some
// 20,000 segment and pass tests, built in chunks that each take one step.
TEST(CrossingGraph, BuildStepsOncePerChunkAndStopsWhenAStepFails)
{
    // Vertical sides are crossed by each pass between y = 0 and y = 100, which makes the number of
    // crossings easy to predict.
    const std::vector<CPolyline> square = {Pocket2Square(0, 0, 100, 100)};
    const auto makeScan = [](const Point& start, const Point& end) {
        cam::ScanLine scan;
        scan.start = start;
        scan.end = end;
        return scan;
    };
    struct Graph
    {
        std::vector<cam::path_point_list> outlines;
        std::vector<cam::path_point_list> lines;
        std::size_t chunks = 0;
        std::size_t steps = 0;
        std::size_t crossings = 0;
        std::size_t passesInside = 0;
    };
    // Builds the graph with a step that fails at call `stopAt` (never for 0).
    const auto build = [&](std::size_t stopAt, bool& complete) {
        // The callbacks below write into this object by reference, so the chunk and step counts
        // are filled in while the build runs.
        Graph g;
        tl::Bounds box;
        crossing_graph::MakeOutlineLists<cam::path_point>(
            square, [](const Point& p) { return p; }, g.outlines, box);
        crossing_graph::GrowBox(box);
        g.lines = cam::MakeScanLines(box, 0.01);
        // The first callback receives the number of chunks, and the second is called as work
        // advances; when it returns false the build stops and reports itself incomplete. Counting
        // starts at 1, so a stopAt of 0 is not met.
        complete = crossing_graph::BuildCrossings<cam::path_point>(
            g.outlines, g.lines, makeScan, [&g](std::size_t chunks) { g.chunks = chunks; },
            [&g, stopAt] { return ++g.steps != stopAt; });
        for (const cam::path_point_list& line : g.lines) {
            // A pass holds its own start and end point as well as its crossings, so two are taken
            // off.
            g.crossings += line.size() - 2;
            const double y = line.front()->position.y;
            // Passes outside the square or exactly along an edge are not counted. The total can
            // then match only if such passes collect no crossings.
            if (y > 0.0 && y < 100.0) ++g.passesInside;
        }
        return g;
    };

    bool complete = false;
    const Graph full = build(0, complete);
    EXPECT_TRUE(complete);
    // More than three chunks are needed so that a stop at the second step falls well before the
    // end.
    EXPECT_GT(full.chunks, 3u);
    EXPECT_EQ(full.steps, full.chunks);
    EXPECT_EQ(full.crossings, 2 * full.passesInside) << "every pass inside crosses both sides once";

    // The second step fails, so there must be no third call, and the crossings found so far must
    // be fewer than in the full graph.
    const Graph stopped = build(2, complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(stopped.steps, 2u) << "the build went on after the failed step";
    EXPECT_LT(stopped.crossings, full.crossings);
}
