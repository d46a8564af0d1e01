/*
 * Exercises CJob through its public calls: how it builds one top setup or a top and bottom pair,
 * and how values set on the job reach those setups and their operations. The tests change a job
 * through its setters and read the result back through GetSetup(i), where index 0 is the top setup
 * and 1 the bottom. Fixture operations and a recording output stand in for real machining. Several
 * tests run a chain of steps on one job, and there the order matters, because program zero, its
 * modes and the dirty flags carry over from step to step.
 */
#include "core/test_wait.h"
#include "job/job_fixtures.h"
#include "ops/machine_op_fixtures.h"
#include "paths/recording_output.h"
#include "setup/setup_test_ops.h"

#include "camlib/setup/cam_setup.h"
#include "tl/core/progress.h"
#include "tolvane/job/Job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using job_test::Block;

std::shared_ptr<op_fixtures::FixtureOp3D> Op()
{
    // The tool is set here so that a caller can add the operation to a job and write it out
    // without further preparation.
    auto op = std::make_shared<op_fixtures::FixtureOp3D>();
    op->SetTool(CTool::MakeDefault());
    return op;
}

Point Origin(const CJob& job, unsigned i)
{
    return job.GetSetup(i)->GetProgramZero().GetOrigin();
}

TEST(Job, NewJobHasOneTopSetupAndTheDefaults)
{
    CJob job;
    ASSERT_EQ(job.GetSetupCount(), 1u);
    EXPECT_EQ(job.GetSetup(0)->GetDescription(), L"Top Setup");
    EXPECT_EQ(job.GetMaxDepth(), 12.7);
    // The -1 values would expose an argument left unwritten. The expected (0, 0, 1) means minimum
    // x, minimum y and maximum z.
    int x = -1, y = -1, z = -1;
    job.GetProgramZeroModes(x, y, z);
    EXPECT_EQ((std::vector<int>{x, y, z}), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(job.GetRetractHeight(), -1.0);
    EXPECT_EQ(job.GetTolerance(), 0.025);
    EXPECT_EQ(job.GetMargin(), 8.0);
    EXPECT_FALSE(job.GetWholeStock());
    EXPECT_FALSE(job.IsModified());
    EXPECT_TRUE(job.IsThreeAxis());
    EXPECT_FALSE(job.IsFlipJob());
    EXPECT_EQ(job.GetTitle(), L"3-Axis Job");
    EXPECT_TRUE(job.CanChangeProgramZero());
    EXPECT_FALSE(job.QueryText("anything"));
    // When GetRetractBase answers false it must leave its argument alone, which the starting value
    // 7.0 shows.
    double base = 7.0;
    EXPECT_FALSE(job.GetRetractBase(base));
    EXPECT_EQ(base, 7.0);
    EXPECT_EQ(GetDefaultClearanceMM(nullptr), 2.54);
    EXPECT_EQ(job.GetOutputName(0), L"Top Setup");
    // There is one setup, so index 2 is out of range and gives an empty name.
    EXPECT_EQ(job.GetOutputName(2), L"");
}

TEST(Job, FlipSetupsKeepDepthAndStockAndTurnTheBottomOver)
{
    struct Case
    {
        std::string name;
        bool quick;
        int type;
        std::wstring title;
    };
    for (const Case& c : std::vector<Case>{{"flip", false, 1, L"Two-Side Milling Job"},
                                           {"quick flip", true, 2, L"3-Axis Job"}}) {
        SCOPED_TRACE(c.name);
        CJob job;
        // The depth loses its sign: -30 goes in, and 30 must come out of both new setups and of
        // the job once it is back to one setup.
        job.SetMaxDepth(-30.0);
        const auto stock = Block(Point(0, 0, 0), Point(100, 60, 25));
        job.SetStock(stock);
        c.quick ? job.MakeQuickFlipSetups() : job.MakeFlipSetups();
        ASSERT_EQ(job.GetSetupCount(), 2u);
        EXPECT_EQ(job.GetJobType(), c.type);
        EXPECT_EQ(job.GetTitle(), c.title);
        EXPECT_EQ(job.GetSetup(0)->GetDescription(), L"Top Setup");
        EXPECT_EQ(job.GetSetup(1)->GetDescription(), L"Bottom Setup");
        for (unsigned i = 0; i < 2; ++i) {
            EXPECT_EQ(job.GetSetup(i)->GetMaxDepth(), 30.0);
            // This compares pointers, so both setups must hold the very stock object given to the
            // job, not an equal copy.
            EXPECT_EQ(job.GetSetup(i)->GetStock(), stock);
        }
        // The bottom frame is a half turn about the X axis: Y and Z change sign together, which
        // keeps it right-handed, as (1, 0, 0) x (0, -1, 0) = (0, 0, -1).
        const CProgramZero bottom = job.GetSetup(1)->GetProgramZero();
        EXPECT_EQ(bottom.GetOrigin(), Point(0, 0, 0));
        EXPECT_EQ(bottom.GetXAxis(), Point(1, 0, 0));
        EXPECT_EQ(bottom.GetYAxis(), Point(0, -1, 0));
        EXPECT_EQ(bottom.GetZAxis(), Point(0, 0, -1));
        job.MakeThreeAxisSetups();
        EXPECT_EQ(job.GetSetupCount(), 1u);
        EXPECT_EQ(job.GetMaxDepth(), 30.0);
        EXPECT_TRUE(job.IsThreeAxis());
    }
}

// The flip job's worked example: stock 100 x 60 x 25.
TEST(Job, FlipJobPlacesTheBottomFrameAndMirrorsTheRegions)
{
    struct Step
    {
        std::string name;
        bool direct; // SetProgramZero with `point`, else SetProgramZeroModes
        Point point;
        int modes[3];
        Point top;
        Point bottom;
        int expectedModes[3];
    };
    // Each bottom origin is the top one mirrored through the stock as (x, 60 - y, 25 - z), so (0,
    // 0, 25) gives (0, 60, 0) and (0, 30, 0) gives (0, 30, 25). A mode picks the coordinate on its
    // axis: 0 the minimum, 1 the maximum, 2 the middle, and 3 keeps the current value.
    const std::vector<Step> steps = {
        {"program zero at (0, 0, 25)",
         true,
         Point(0, 0, 25),
         {0, 0, 0},
         Point(0, 0, 25),
         Point(0, 60, 0),
         {3, 3, 3}},
        {"modes (2, 2, 1)", false, Point(), {2, 2, 1}, Point(50, 30, 25), Point(50, 30, 0), {2, 2, 1}},
        {"mode 7 counts as the minimum",
         false,
         Point(),
         {7, 3, 0},
         Point(0, 30, 0),
         Point(0, 30, 25),
         {7, 3, 0}},
    };
    CJob job;
    job.MakeFlipSetups();
    job.SetStock(Block(Point(0, 0, 0), Point(100, 60, 25)));
    // The steps share one job and must stay in this order: the last has y mode 3, which keeps the
    // 30 that the step before it found as the middle of 0 to 60.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.direct)
            job.SetProgramZero(s.point);
        else
            EXPECT_TRUE(job.SetProgramZeroModes(s.modes[0], s.modes[1], s.modes[2]));
        EXPECT_EQ(Origin(job, 0), s.top);
        EXPECT_EQ(Origin(job, 1), s.bottom);
        EXPECT_EQ(job.GetProgramZero(), s.top);
        int x = -1, y = -1, z = -1;
        job.GetProgramZeroModes(x, y, z);
        // A point set directly turns all three modes to 3. Mode 7 is reported back as given,
        // although it places the point like mode 0.
        EXPECT_EQ((std::vector<int>{x, y, z}),
                  (std::vector<int>{s.expectedModes[0], s.expectedModes[1], s.expectedModes[2]}));
    }

    // With the frames of program zero (0, 0, 25), a boundary point
    // (10, 20, 0) reaches the bottom setup as (10, 100, -25).
    job.SetProgramZero(Point(0, 0, 25));
    CPolyline boundary;
    boundary.AddPoint(10, 20, 0);
    boundary.AddPoint(90, 20, 0);
    boundary.AddPoint(90, 50, 0);
    job.GetMachineBoundary().push_back(boundary);
    job.GetMachineExclusion().push_back(boundary);
    auto op = Op();
    // Calculate accepts a job whose operation is disabled but refuses one without operations, so
    // this is enough to check the regions with an empty model.
    op->SetEnabled(false);
    job.AddMachineOp(op);
    std::wstring error;
    EXPECT_TRUE(job.Calculate(std::make_shared<CPolygonModel2>(), tl::make_progress(), error));
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "top" : "bottom");
        const auto& boundaries = job.GetSetup(i)->GetBoundaries();
        const auto& keepOuts = job.GetSetup(i)->GetKeepOuts();
        // A wrong count must stop the test here, since the [0] below would read past the end of an
        // empty list.
        ASSERT_EQ(boundaries.size(), 1u);
        ASSERT_EQ(keepOuts.size(), 1u);
        const Point expected = i == 0 ? Point(10, 20, 0) : Point(10, 100, -25);
        EXPECT_EQ(boundaries[0].GetPolyline()[0], expected);
        EXPECT_EQ(keepOuts[0].GetPolyline()[0], expected);
    }
}

TEST(Job, SettingsPushedIntoTheSetups)
{
    CJob job;
    const auto op = Op();
    ASSERT_TRUE(job.AddMachineOp(op));
    // The operation must carry the job's tolerance as soon as it has joined.
    EXPECT_DOUBLE_EQ(op->GetTolerance().GetMM(), 0.025);
    EXPECT_EQ(job.GetSetup(0)->GetMargin(), 8.0);
    EXPECT_FALSE(job.GetSetup(0)->GetWholeStock());

    // Cleared first, since a flag left over from adding the operation would hide whether the equal
    // margin touched it.
    op->ClearDirty();
    job.SetMargin(8.0);
    EXPECT_FALSE(op->IsDirty()) << "the stored margin changes nothing";
    job.SetMargin(3.0);
    EXPECT_TRUE(op->IsDirty());
    EXPECT_EQ(job.GetSetup(0)->GetMargin(), 3.0);

    // Whole stock forces the margin to 0, and switching it off does not bring the earlier 3.0
    // back.
    job.SetWholeStock(true);
    EXPECT_EQ(job.GetMargin(), 0.0);
    EXPECT_TRUE(job.IsWholeStock());
    EXPECT_TRUE(job.GetSetup(0)->GetWholeStock());
    job.SetWholeStock(false);
    EXPECT_EQ(job.GetMargin(), 0.0);

    // A later change of tolerance also reaches an operation that is already in the job.
    job.SetTolerance(0.05);
    EXPECT_DOUBLE_EQ(op->GetTolerance().GetMM(), 0.05);
}

TEST(Job, RetractPlaneAndWritingASetup)
{
    CJob job;
    job.SetStock(Block(Point(0, 0, 0), Point(50, 50, 25)));
    job.SetRetractHeight(5.0);
    // The stock top at 25 plus the retract height 5 gives 30, measured from a default program
    // zero.
    EXPECT_EQ(job.GetRetractZ(CProgramZero()), 30.0);
    // Modes (0, 0, 1) put program zero at the stock top: the plane is 5 above it.
    EXPECT_EQ(job.GetSafeHeight(), 5.0);

    test_output::RecordingOutput out;
    // Setup 2 does not exist and setup 0 is still empty. Both calls must fail before anything
    // reaches the output, as the empty call list confirms.
    EXPECT_FALSE(job.Output(2, &out, tl::make_progress()));
    EXPECT_FALSE(job.Output(0, &out, tl::make_progress())) << "no operations";
    EXPECT_TRUE(out.calls.empty());
    job.AddMachineOp(Op());
    EXPECT_TRUE(job.Output(0, &out, tl::make_progress()));
    EXPECT_EQ(out.GetRetractHeight(), 5.0);
    EXPECT_EQ(out.calls.back(), "SetSpindleSpeed 0");
}

TEST(Job, OperationsOfAFlipJob)
{
    CJob job;
    job.MakeFlipSetups();
    const auto op = Op();
    EXPECT_TRUE(job.AddMachineOp(op));
    EXPECT_TRUE(job.IsModified());
    EXPECT_FALSE(job.AddMachineOp(op)) << "listed already";
    ASSERT_EQ(job.GetSetup(0)->GetMachineOpCount(), 1u);
    ASSERT_EQ(job.GetSetup(1)->GetMachineOpCount(), 1u);
    // The top setup holds the object that was added and the bottom setup a different one, so
    // removing op later empties just the top setup.
    EXPECT_EQ(job.GetSetup(0)->GetMachineOp(0), op);
    EXPECT_NE(job.GetSetup(1)->GetMachineOp(0), op);
    // The job lives on the stack, so the shared pointer gets a deleter that does nothing; the
    // default one would delete a local variable.
    EXPECT_EQ(FindMachineOpByUuid(std::shared_ptr<CJob>(&job, [](CJob*) {}), op->GetUuid()), op);

    job.ClearModified();
    EXPECT_TRUE(job.RemoveMachineOp(op));
    EXPECT_TRUE(job.IsModified());
    EXPECT_EQ(job.GetSetup(0)->GetMachineOpCount(), 0u);
    EXPECT_EQ(job.GetSetup(1)->GetMachineOpCount(), 1u);
    job.ClearModified();
    // The operation has already left the top setup and the bottom one holds another object, so the
    // removal fails and must not set the modified flag.
    EXPECT_FALSE(job.RemoveMachineOp(op));
    EXPECT_FALSE(job.IsModified());

    const auto shared = std::shared_ptr<CJob>(&job, [](CJob*) {});
    job.GetSetup(1)->GetMachineOp(0)->SetVisible(false);
    ShowAllMachineOps(shared);
    EXPECT_TRUE(job.GetSetup(1)->GetMachineOp(0)->IsVisible());
    EXPECT_EQ(FindMachineOpByUuid(shared, "MOP-none"), nullptr);
    job.ClearMachineOps();
    EXPECT_EQ(job.GetSetup(1)->GetMachineOpCount(), 0u);
}

TEST(Job, CalculationNeedsSetupsWithOperations)
{
    CJob job;
    std::wstring error;
    EXPECT_FALSE(job.Calculate(std::make_shared<CPolygonModel2>(), tl::make_progress(), error));
    EXPECT_EQ(error, L"No machine operations enabled");
}

// Cancelled while the top setup's first operation runs: the job reports a
// failure and nothing that was stale, in either setup, reads as up to date.
TEST(Job, ACancelledCalculationLeavesEveryStaleOperationStale)
{
    CJob job;
    job.MakeFlipSetups();
    job.SetStock(Block(Point(0, 0, 0), Point(40, 30, 10)));
    auto slow = setup_test::MakeOp<setup_test::ScriptedOp3D>("slow", 6.0, 0.05);
    slow->behaviour = setup_test::Behaviour::WaitForCancel;
    const auto after = setup_test::MakeOp<setup_test::ScriptedOp3D>("after", 6.0, 0.05);
    const auto bottom = setup_test::MakeOp<setup_test::ScriptedOp3D>("bottom", 6.0, 0.05);
    // The operations go straight into the setups, because AddMachineOp on the job would put one in
    // the bottom setup too and blur which setup ran.
    job.GetSetup(0)->AddMachineOp(slow);
    job.GetSetup(0)->AddMachineOp(after);
    job.GetSetup(1)->AddMachineOp(bottom);

    const auto progress = tl::make_progress();
    std::wstring error;
    // Starts as true so that a false must come from Calculate. It needs no atomic, as the test
    // reads it after the join; returned is polled while the worker runs and does need one.
    bool ok = true;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        ok = job.Calculate(job_test::BlockModel(tl::Bounds(Point(0, 0, 0), Point(40, 30, 10))), progress,
                           error);
        returned = true;
    });
    // Also ends when the calculation returned without starting the
    // operation, and kills at the limit, so that no fault hangs the run.
    tl::test::WaitUntil([&] { return slow->started || returned; });
    // The kill must come before the join: the slow operation waits for a cancel, so joining first
    // would block.
    progress->kill();
    worker.join();

    EXPECT_TRUE(slow->started) << "the slow operation never started";
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.empty()) << "a cancel is no error to report";
    for (const auto& op : {slow, after, bottom}) {
        SCOPED_TRACE(op->tag);
        EXPECT_TRUE(op->IsDirty());
    }
    EXPECT_EQ(after->seen.calls, 0);
    EXPECT_EQ(bottom->seen.calls, 0) << "the bottom setup is not calculated after the cancel";
}

TEST(Job, ExportsItsFirstSetup)
{
    CJob job;
    job.MakeFlipSetups();
    job.SetRetractHeight(2.5);
    job.AddMachineOp(Op());
    json_value json;
    job.ToJson(json);
    std::string type;
    EXPECT_TRUE(json.get("JOB_TYPE").get_string(type));
    EXPECT_EQ(type, "flip");
    double retract = 0.0;
    EXPECT_TRUE(json.get("RETRACT_HEIGHT").get_double(retract, false));
    EXPECT_EQ(retract, 2.5);
    EXPECT_TRUE(json.get("STOCK").has_member("MIN"));
    EXPECT_TRUE(json.get("SETUP").is_object());
    // Both setups hold an operation, yet one toolpath entry is expected, as the second setup is
    // left out.
    EXPECT_EQ(json.get("TOOLPATHS").size(), 1);
    Point zero;
    EXPECT_TRUE(json.get("ZERO").get_point(zero));
}

TEST(Job, SetStockPlacesProgramZeroAgainAndTellsTheWatchers)
{
    CJob job;
    job_test::BroadcastLog log;
    job.SetStock(Block(Point(0, 0, 0), Point(40, 30, 10)));
    EXPECT_EQ(log.Take(), std::vector<std::string>{"stock (0, 0, 0)-(40, 30, 10)"});
    // The default modes put program zero at the stock's minimum x and y and its maximum z, here
    // 10. The point set by hand next turns the modes to 3, so raising the top to 20 no longer
    // moves it.
    EXPECT_EQ(job.GetProgramZero(), Point(0, 0, 10));
    job.SetProgramZero(Point(5, 5, 5));
    job.SetStock(Block(Point(0, 0, 0), Point(40, 30, 20)));
    EXPECT_EQ(job.GetProgramZero(), Point(5, 5, 5)) << "modes 3 keep the point";
}

} // namespace
