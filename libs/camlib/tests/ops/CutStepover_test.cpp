// A stepover wider than the cutter, kept from a larger cutter say, would
// leave strips between the passes that no pass touches. Every operation that
// steps its passes over cuts them at most one diameter apart whatever
// stepover it was given.
#include "camlib/ops/tlOpFace.h"
#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/ops/tlOpPocket.h"
#include "camlib/ops/tlOpRough.h"

#include "ops/op2d_fixtures.h"
#include "ops/setup_fixture.h"

#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using setup_fixture::Segment;

// Where neighbouring passes are measured: the line x = `x` from y = `fromY`
// to y = `toY`, which every pass of the case crosses running along X.
struct CrossLine
{
    // Has to be chosen where the passes run along X; passes along Y are not counted.
    double x;
    double fromY;
    double toY;
};

// The Y where feeds running along X cross the line, sorted, each once
// (levels cut one above the other cross at the same place).
std::vector<double> PassCrossings(const std::vector<Segment>& motion, const CrossLine& line)
{
    std::vector<double> ys;
    for (const Segment& s : motion) {
        // The direction of the segment, used both for the slope test and to find the crossing.
        const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
        // Keeps cutting moves that rise by no more than 1 in 1000. A move straight along Y has dx
        // = 0, so any dy is over the limit and it is dropped before the division below.
        if (s.kind != Segment::Feed || std::abs(dy) > 1e-3 * std::abs(dx)) continue;
        // Skips segments that end before the line or start beyond it; one that just touches it
        // counts.
        if (std::min(s.a.x, s.b.x) > line.x || std::max(s.a.x, s.b.x) < line.x) continue;
        // Interpolates along the segment: from (0, 2) to (10, 2) with the line at x = 5 the factor
        // is 0.5, and y stays 2.
        const double y = s.a.y + (line.x - s.a.x) / dx * dy;
        if (y >= line.fromY && y <= line.toY) ys.push_back(y);
    }
    std::sort(ys.begin(), ys.end());
    // unique compares neighbours only, so the sort must come first. Crossings closer than 0.001 mm
    // count as one pass.
    ys.erase(std::unique(ys.begin(), ys.end(), [](double a, double b) { return std::abs(a - b) < 1e-3; }),
             ys.end());
    return ys;
}

// Plays the operation into a recorder and returns the segments. If Output fails, the test is
// marked as failed but still goes on with what was recorded.
std::vector<Segment> Motion(CMachineOp& op)
{
    setup_fixture::MotionRecorder out(50.0);
    out.Retract();
    EXPECT_TRUE(op.Output(&out, tl::make_progress()));
    return out.segments;
}

} // namespace

TEST(CutStepover, NeighbouringPassesAreAtMostOneDiameterApart)
{
    constexpr double kDiameter = 6.0;
    // 9 mm for a 6 mm cutter. Used as given, it would leave strips 3 mm wide between passes.
    constexpr double kWider = 1.5 * kDiameter;
    // Builds and calculates the operation with the stepover given in mm.
    using Build = std::function<std::shared_ptr<CMachineOp>(double stepover)>;
    struct Case
    {
        std::string name;
        // Each case sets up its own class, since the operations take their stepover and stock in
        // different ways; only the finished operation is shared with the loop below.
        Build build;
        CrossLine line;
    };
    const std::vector<Case> cases = {
        {"roughing around a box, from its side out to the stock's edge",
         [](double stepover) {
             // The box side is at y = 6 and the stock ends at y = 18. The measuring line goes on
             // to y = 30, so passes that run outside the stock are measured too.
             const tl::Bounds stock(Point(-20, -18, 0), Point(20, 18, 12));
             const auto tool = setup_fixture::FlatEndMillMM(kDiameter);
             const auto setup = setup_fixture::MakeSetup(droptest::BoxMesh(Point(-8, -6, 0), Point(8, 6, 10)),
                                                         stock, *tool, 0.01);
             auto op = std::make_shared<tlOpRough>();
             op->SetTool(tool);
             op->SetStepover(Dimension::FromMM(stepover));
             op->SetStepdown(Dimension::FromMM(4.0));
             op->SetConformal(false);
             op->SetFeedRateMM(1200);
             op->SetPlungeRateMM(300);
             EXPECT_TRUE(op->Calculate(setup.geometry, setup.net, setup.box, setup.region, setup.zero,
                                       tl::make_progress()));
             return op;
         },
         {0.0, 6.0, 30.0}},
        {"parallel finishing over a box",
         [](double stepover) {
             const tl::Bounds stock(Point(-10, -10, 0), Point(10, 10, 5));
             const auto tool = setup_fixture::BallEndMillMM(kDiameter);
             const auto setup = setup_fixture::MakeSetup(
                 droptest::BoxMesh(Point(-10, -10, 0), Point(10, 10, 5)), stock, *tool, 0.05);
             auto op = std::make_shared<tlOpParallelFinish>();
             op->SetTool(tool);
             op->SetStepover(Dimension::FromMM(stepover));
             op->SetTolerance(Dimension::FromMM(0.05));
             // With direction 0 the passes are expected along X, as the measuring line at x = 0
             // requires.
             op->SetDirection(0);
             EXPECT_TRUE(op->Calculate(setup.geometry, setup.net, setup.box, setup.region, setup.zero,
                                       tl::make_progress()));
             return op;
         },
         {0.0, -10.0, 10.0}},
        {"pocketing a 60 mm square, from one wall to the middle",
         [](double stepover) {
             auto op = std::make_shared<tlOpPocket>();
             op->SetTool(op2d_test::MakeMMTool(kDiameter));
             op->SetStepoverMM(stepover);
             op->SetStepdownMM(2.0);
             // The square lies at z = -2 and the stepdown is 2. The line runs from the wall at y =
             // 0 to the centre at y = 30, halfway along the sides that are parallel to X.
             op->AddContour(ContourRef(op2d_test::Square(0, 0, 60, 60, -2.0)));
             EXPECT_TRUE(op->Calculate(tl::Bounds(Point(-5, -5, -10), Point(65, 65, 0)), Point(),
                                       tl::make_progress()));
             return op;
         },
         {30.0, 0.0, 30.0}},
        {"facing a 100 by 50 stock",
         [](double stepover) {
             auto op = std::make_shared<tlOpFace>();
             FaceSettings settings;
             settings.stepover = stepover;
             settings.stepdown = 1.0;
             // The same as the stepdown, so a single level reaches the full depth.
             settings.maxDepth = 1.0;
             settings.tool = op2d_test::MakeMMTool(kDiameter);
             op->SetSettings(settings);
             EXPECT_TRUE(op->Calculate(tl::Bounds(Point(0, 0, -10), Point(100, 50, 0)), Point(),
                                       tl::make_progress()));
             return op;
         },
         {50.0, 0.0, 50.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds with the stepover that is too wide; the operation itself has to bring it down.
        const std::shared_ptr<CMachineOp> op = c.build(kWider);
        const std::vector<double> ys = PassCrossings(Motion(*op), c.line);
        // With fewer than two crossings the loop below would compare nothing, and the test would
        // pass without having measured a gap.
        ASSERT_GE(ys.size(), 2u) << "passes crossing the measuring line";
        // The crossings are sorted, so each difference is the gap between two neighbouring passes.
        for (std::size_t i = 1; i < ys.size(); ++i)
            EXPECT_LE(ys[i] - ys[i - 1], kDiameter + 1e-3) << "between y = " << ys[i - 1] << " and " << ys[i];
    }
}
