// A cancel made at any moment of a calculation reaches the work: every
// operation kind, on the pocket-and-island part, is killed at its k-th
// progress step for a table of k spread over its whole run, from whichever
// thread makes that step. Each Calculate must then report false and leave
// the operation dirty, and return within a generous bound (this checks that
// the cancel is honoured, not speed).

#include "ops/op2d_fixtures.h"
#include "ops/setup_fixture.h"

#include "camlib/ops/tlOp2D.h"
#include "camlib/ops/tlOpContour.h"
#include "camlib/ops/tlOpDrilling.h"
#include "camlib/ops/tlOpFace.h"
#include "camlib/ops/tlOpFinish.h"
#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/ops/tlOpPencil.h"
#include "camlib/ops/tlOpPocket.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/ops/tlOpStockEdgePrep.h"
#include "camlib/ops/tlOpWaterline.h"
#include "tl/core/ThreadPool.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using op2d_test::MakeMMTool;
using op2d_test::Square;
using setup_fixture::Setup;

constexpr double kCancelTolerance = 0.05;
const tl::Bounds kStock(Point(0, 0, 0), Point(60, 40, 20));
const tl::Bounds kBox2D(Point(-10, -10, -10), Point(70, 70, 0));

// The step hook is a plain function: its state lives here, set only while
// no calculation runs.
std::atomic<std::int64_t> g_steps{0};
std::atomic<std::int64_t> g_killAt{-1};
std::atomic<bool> g_killed{false};
std::shared_ptr<tl::progress> g_root;

void CountAndKill()
{
    const std::int64_t k = ++g_steps;
    if (k == g_killAt.load() && !g_killed.exchange(true)) g_root->kill();
}

class ScopedStepHook
{
public:
    ScopedStepHook() { tl::progress::set_step_hook(&CountAndKill); }
    ~ScopedStepHook() { tl::progress::set_step_hook(nullptr); }
    ScopedStepHook(const ScopedStepHook&) = delete;
    ScopedStepHook& operator=(const ScopedStepHook&) = delete;
};

struct CalcRun
{
    bool ok = false;
    std::int64_t steps = 0;
    double seconds = 0.0;
};

// One calculation of `op` on a fresh root, killed at step `killAt`: before
// it starts for 0, never for -1.
CalcRun Calculate(const std::function<bool(const std::shared_ptr<tl::progress>&)>& calculate,
                  std::int64_t killAt)
{
    g_root = tl::make_progress();
    g_steps = 0;
    g_killed = false;
    g_killAt = killAt;
    if (killAt == 0) {
        g_root->kill();
        g_killed = true;
    }
    CalcRun run;
    const auto started = std::chrono::steady_clock::now();
    {
        ScopedStepHook hook;
        run.ok = calculate(g_root);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.steps = g_steps.load();
    g_root.reset();
    return run;
}

const Setup& PocketSetup(bool ball)
{
    static const Setup flat = setup_fixture::MakeSetup(setup_fixture::PocketIslandMesh(), kStock,
                                                       *setup_fixture::FlatEndMillMM(3.0), kCancelTolerance);
    static const Setup round = setup_fixture::MakeSetup(setup_fixture::PocketIslandMesh(), kStock,
                                                        *setup_fixture::BallEndMillMM(3.0), kCancelTolerance);
    return ball ? round : flat;
}

struct OpCase
{
    const char* name;
    std::function<std::shared_ptr<CMachineOp>()> make;
    bool ball = false;
};

std::shared_ptr<CMachineOp> Rough(bool conformal, bool contourPath)
{
    auto op = std::make_shared<tlOpRough>();
    op->SetTool(setup_fixture::FlatEndMillMM(3.0));
    op->SetTolerance(Dimension::FromMM(kCancelTolerance));
    op->SetStepover(Dimension::FromMM(1.2));
    op->SetStepdown(Dimension::FromMM(3.0));
    op->SetConformal(conformal);
    op->SetContourPath(contourPath);
    return op;
}

template <typename Op>
std::shared_ptr<Op> Finishing()
{
    auto op = std::make_shared<Op>();
    op->SetTool(setup_fixture::BallEndMillMM(3.0));
    op->SetTolerance(Dimension::FromMM(kCancelTolerance));
    return op;
}

const std::vector<OpCase>& Cases()
{
    static const std::vector<OpCase> cases = {
        {"roughing, zig-zag", [] { return Rough(false, false); }},
        {"roughing, offset rings", [] { return Rough(false, true); }},
        {"roughing, conformal", [] { return Rough(true, true); }},
        {"waterline",
         [] {
             auto op = Finishing<tlOpWaterline>();
             op->SetStepdown(Dimension::FromMM(1.0));
             return op;
         },
         true},
        {"parallel finish",
         [] {
             auto op = Finishing<tlOpParallelFinish>();
             op->SetStepover(Dimension::FromMM(1.0));
             return op;
         },
         true},
        {"combined finish",
         [] {
             auto op = Finishing<tlOpFinish>();
             op->SetStepover(Dimension::FromMM(1.0));
             op->SetStepdown(Dimension::FromMM(1.0));
             return op;
         },
         true},
        {"pencil", [] { return Finishing<tlOpPencil>(); }, true},
        {"cutout",
         [] {
             auto op = std::make_shared<tlOp2D>();
             op->SetTool(setup_fixture::FlatEndMillMM(3.0));
             op->SetTolerance(Dimension::FromMM(kCancelTolerance));
             op->SetStepdown(Dimension::FromMM(2.0));
             return op;
         }},
        {"drilling",
         [] {
             auto op = std::make_shared<tlOpDrilling>();
             op->SetTool(setup_fixture::FlatEndMillMM(3.0));
             for (int i = 0; i < 40; ++i) op->AddLocation(1.0 + i, 2.0, -3.0);
             return op;
         }},
        {"pocket",
         [] {
             auto op = std::make_shared<tlOpPocket>();
             op->SetTool(MakeMMTool(3.0));
             op->SetStepoverMM(1.0);
             op->SetStepdownMM(1.0);
             op->AddContour(ContourRef(Square(0, 0, 60, 60, -6)));
             op->AddContour(ContourRef(Square(25, 25, 35, 35, -6)));
             return op;
         }},
        {"contour",
         [] {
             auto op = std::make_shared<tlOpContour>();
             op->SetTool(MakeMMTool(3.0));
             op->SetStepdownMM(1.0);
             op->AddContour(ContourRef(Square(0, 0, 60, 60, -6)));
             op->AddContour(ContourRef(Square(25, 25, 35, 35, -6)));
             return op;
         }},
        {"facing",
         [] {
             auto op = std::make_shared<tlOpFace>();
             FaceSettings s;
             s.stepover = 1.0;
             s.stepdown = 0.5;
             s.maxDepth = 3.0;
             s.tool = MakeMMTool(3.0);
             op->SetSettings(s);
             return op;
         }},
        {"stock edge preparation",
         [] {
             auto op = std::make_shared<tlOpStockEdgePrep>();
             StockEdgePrepSettings s;
             s.stepdown = 0.5;
             s.maxDepth = 5.0;
             s.tool = MakeMMTool(3.0);
             op->SetSettings(s);
             return op;
         }},
    };
    return cases;
}

std::function<bool(const std::shared_ptr<tl::progress>&)> Calculation(CMachineOp& op, bool ball)
{
    if (auto* op2d = dynamic_cast<CMachineOp2D*>(&op))
        return [op2d](const std::shared_ptr<tl::progress>& p) { return op2d->Calculate(kBox2D, Point(), p); };
    auto* op3d = dynamic_cast<CMachineOp3D*>(&op);
    const Setup& s = PocketSetup(ball);
    // A net of its own per run, so that every run builds it and takes the
    // same steps.
    return [op3d, &s](const std::shared_ptr<tl::progress>& p) {
        return op3d->Calculate(s.geometry, std::make_shared<tl::cl_net>(0.001), s.box, s.region, s.zero, p);
    };
}

} // namespace

TEST(OpCancel, KillAtAnyStepStopsEveryOperation)
{
    // Kill points spread over the run, as fractions of its steps.
    const std::vector<double> fractions = {0.0, 0.01, 0.1, 0.4, 0.7, 0.95};
    for (const OpCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A fresh operation per run: nothing of an earlier run may help.
        auto op = c.make();
        const CalcRun full = Calculate(Calculation(*op, c.ball), -1);
        ASSERT_TRUE(full.ok);
        ASSERT_FALSE(op->IsDirty());

        // A cancel before the start (0), then at steps spread over the run.
        std::vector<std::int64_t> killSteps = {0};
        for (double f : fractions)
            if (full.steps > 0)
                killSteps.push_back(1 + static_cast<std::int64_t>(f * static_cast<double>(full.steps - 1)));
        for (std::int64_t k : killSteps) {
            SCOPED_TRACE("killed at step " + std::to_string(k) + " of " + std::to_string(full.steps));
            auto fresh = c.make();
            const CalcRun killed = Calculate(Calculation(*fresh, c.ball), k);
            ASSERT_TRUE(g_killed.load()) << "the kill step was never reached";
            EXPECT_FALSE(killed.ok);
            EXPECT_TRUE(fresh->IsDirty());
            EXPECT_LT(killed.seconds, 2.0 * full.seconds + 5.0);
        }
    }
}

// Conformal roughing drops every path of every level in parallel loops; the
// process-wide pool serves them all, so the calculation starts no thread.
TEST(OpCancel, ConformalRoughingStartsNoThread)
{
    tl::parallel_for(
        2, [](std::int32_t, std::int32_t) {}, 1);
    const std::int64_t started = tl::ThreadPool::StartedWorkers();
    auto op = Rough(true, true);
    ASSERT_TRUE(Calculate(Calculation(*op, false), -1).ok);
    EXPECT_EQ(tl::ThreadPool::StartedWorkers(), started);
}
