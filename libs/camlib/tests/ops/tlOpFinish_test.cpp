/*
 * Checks the combined finish operation, which puts a waterline, a parallel and a pencil part
 * behind one set of settings. Setters and the JSON reader hand values on to the parts that use
 * them, Calculate runs the parts in turn on a prepared setup, and Output writes each part's moves
 * after a comment that names it. The tests lean on those comments: one helper counts the feeds
 * between them, another traces a motion segment back to its part. Several tests share one pocket
 * setup that is built once, and each makes its own operation for it.
 */
#include "camlib/ops/tlOpFinish.h"

#include "camlib/ops/OpRegistry.h"
#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/ops/tlOpPencil.h"
#include "camlib/ops/tlOpWaterline.h"
#include "camlib/tools/CTool.h"
#include "core/test_locale.h"
#include "ops/gouge_checker.h"
#include "ops/setup_fixture.h"
#include "paths/recording_output.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using setup_fixture::Mesh;

// The step over and step down of a new operation, 2.54 mm. Tests also compare with it to show that
// a value was left alone or that a bad one was refused.
const Dimension kInch01(Dimension::INCH, 0.1);

// Where each comment of a recorded output sits, and the feeds between them.
struct Sections
{
    // Runs parallel to the feed counts: entry i of one belongs to entry i of the other, and Split
    // adds to both together.
    std::vector<std::string> comments;
    /// Feed calls after each comment, up to the next one.
    std::vector<int> feeds;
};

Sections Split(const test_output::CommentingOutput& out)
{
    Sections s;
    for (const std::string& call : out.calls) {
        // Searching backwards from position 0 can only match at the start of the text, so this is
        // a prefix test. Feeds recorded before the first comment belong to no section and are left
        // out; the check for an empty list also keeps back() from being called on nothing.
        if (call.rfind("Comment ", 0) == 0) {
            s.comments.push_back(call);
            s.feeds.push_back(0);
        } else if (call.rfind("Feed ", 0) == 0 && !s.feeds.empty()) {
            ++s.feeds.back();
        }
    }
    return s;
}

// The pocket part with a 3 mm ball, as a setup hands it over.
struct PocketRun
{
    // Has to stay declared ahead of the setup: members are initialised in declaration order, and
    // the setup's initialiser dereferences the tool.
    std::shared_ptr<CTool> tool = setup_fixture::BallEndMillMM(3);
    setup_fixture::Setup setup = setup_fixture::MakeSetup(
        setup_fixture::PocketIslandMesh(), tl::Bounds(Point(0, 0, 0), Point(60, 40, 20)), *tool, 0.05);

    // Each call gives a new operation that a test may change freely. The tool is the shared one,
    // though, and the const here does not protect it: a change to the tool itself would reach
    // every other user of this run.
    std::shared_ptr<tlOpFinish> MakeOp() const
    {
        auto op = std::make_shared<tlOpFinish>();
        op->SetTool(tool);
        op->SetTolerance(Dimension::FromMM(0.05));
        op->SetStepover(Dimension::FromMM(2.0));
        op->SetStepdown(Dimension::FromMM(2.0));
        return op;
    }
    // The default argument is evaluated at each call, so every run gets a fresh progress. A test
    // passes its own when it wants to cancel the run or read how far it came.
    bool Calculate(tlOpFinish& op, const std::shared_ptr<tl::progress>& progress = tl::make_progress()) const
    {
        return op.Calculate(setup.geometry, setup.net, setup.box, setup.region, setup.zero, progress);
    }
};

// Records the motion and where each part's comment fell in it, so that a
// fault can be put down to the part that made it.
class PartRecorder : public setup_fixture::MotionRecorder
{
public:
    using COutput::Comment;
    using MotionRecorder::MotionRecorder;
    // Stores the number of segments recorded so far, which is the index of the first segment
    // written after the comment. The using-declaration for the base's Comment keeps any other
    // overloads visible that this override would hide.
    bool Comment(const char* text) override
    {
        m_marks.emplace_back(text, segments.size());
        return true;
    }
    /// The comment last written before segment `index`.
    std::string PartOf(std::size_t index) const
    {
        // Marks are added in writing order, so their start indices never fall and the last one
        // that fits wins. With waterline at 0 and both parallel and pencil at 120, segment 119
        // belongs to waterline and segment 120 to pencil, because the parallel part wrote no
        // motion. The result is empty for a segment before the first comment.
        std::string part;
        for (const auto& [text, start] : m_marks)
            if (start <= index) part = text;
        return part;
    }

private:
    std::vector<std::pair<std::string, std::size_t>> m_marks;
};

const PocketRun& Pocket()
{
    // Built on the first call and kept until the program ends. It is handed out as const because
    // the tests share it, so none may depend on another having changed it.
    static const PocketRun run;
    return run;
}

} // namespace

TEST(CombinedFinishOperation, NewOperationSetsUpItsParts)
{
    // Has to come before Create, which finds the operation by its type name.
    RegisterBuiltinMachineOps();
    const std::shared_ptr<CMachineOp> created = CMachineOp::Create("compositefinish");
    ASSERT_TRUE(created);
    const auto* op = dynamic_cast<const tlOpFinish*>(created.get());
    ASSERT_NE(op, nullptr);

    EXPECT_TRUE(op->IsDirty());
    EXPECT_TRUE(op->Is3D());
    EXPECT_TRUE(op->IsNotRoughing());
    EXPECT_STREQ(op->GetTypeName(), "compositefinish");
    EXPECT_STREQ(op->GetDefaultsKey(), "compositeFinishDefaults");
    EXPECT_EQ(op->GetFeedRate(), Dimension(Dimension::INCH, 10.0));
    EXPECT_EQ(op->GetPlungeRate(), Dimension(Dimension::INCH, 10.0));
    EXPECT_EQ(op->GetTolerance(), Dimension(Dimension::INCH, 0.001));
    EXPECT_EQ(op->GetStepover(), kInch01);
    EXPECT_EQ(op->GetStepdown(), kInch01);
    EXPECT_EQ(op->GetRPM(), 5000);
    EXPECT_EQ(op->GetDirection(), 0);
    EXPECT_EQ(op->GetFinishType(), 0);
    EXPECT_EQ(op->GetMaxAngle(), 45.0);
    EXPECT_FALSE(op->GetDontMachineTop());
    ASSERT_TRUE(op->GetToolConst());
    EXPECT_TRUE(op->GetToolConst()->IsValid());

    const tlOpWaterline& w = op->GetWaterline();
    EXPECT_TRUE(w.GetDepthFirst());
    EXPECT_FALSE(w.GetEnableArcFit());
    EXPECT_EQ(w.GetMinAngle(), 45.0);
    EXPECT_EQ(w.GetStepdown().GetMM(), kInch01.GetMM());
    const tlOpParallelFinish& p = op->GetParallel();
    EXPECT_EQ(p.GetStepover().GetMM(), kInch01.GetMM());
    EXPECT_EQ(p.GetDirection(), 0);
    // The parallel part is given no angle limit although the operation has a maximum angle; that
    // angle reaches the waterline part as its minimum.
    EXPECT_FALSE(p.GetLimitSurfaceAngle());
    const tlOpPencil& c = op->GetPencil();
    EXPECT_FALSE(c.GetCutoutOnly());
    EXPECT_FALSE(c.GetEnableArcFit());
    const std::vector<const CMachineOp*> parts = {&w, &p, &c};
    for (const CMachineOp* part : parts) {
        SCOPED_TRACE(part->GetTypeName());
        EXPECT_TRUE(part->IsEnabled());
        EXPECT_TRUE(part->IsVisible());
        EXPECT_EQ(part->GetFeedRate(), Dimension(Dimension::INCH, 10.0));
        EXPECT_EQ(part->GetPlungeRate(), Dimension(Dimension::INCH, 10.0));
        EXPECT_EQ(part->GetRPM(), 5000);
        // The operation's default of 0.001 inch, in millimetres.
        EXPECT_DOUBLE_EQ(part->GetTolerance().GetMM(), 0.0254);
    }
}

TEST(CombinedFinishOperation, SettersHandTheirValuesToThePartsThatUseThem)
{
    // One change to a new operation, the check of where it arrived, and the dirty flag expected
    // afterwards. Values that shape the path mark the operation dirty; feeds, speed, visibility,
    // the enabled flag and the finish type do not. The refused step over and the null tool still
    // mark it, so for these setters the flag does not prove that a value changed.
    struct Case
    {
        std::string name;
        std::function<void(tlOpFinish&)> set;
        std::function<void(const tlOpFinish&)> check;
        bool dirty;
    };
    // The pointers lead into the operation passed in and are valid only as long as it lives.
    auto allParts = [](const tlOpFinish& op) {
        return std::vector<const CMachineOp*>{&op.GetWaterline(), &op.GetParallel(), &op.GetPencil()};
    };
    const auto tool = setup_fixture::BallEndMillMM(6);
    // Set before the tool is handed over, because each part takes its speed from the tool at that
    // moment. The parts end up at 18000 while the operation's own speed stays at 5000.
    tool->SetRPM(18000);
    const std::vector<Case> cases = {
        {"step over to the parallel part", [](auto& op) { op.SetStepover(Dimension::FromMM(0.4)); },
         [](const tlOpFinish& op) {
             EXPECT_DOUBLE_EQ(op.GetStepover().GetMM(), 0.4);
             EXPECT_DOUBLE_EQ(op.GetParallel().GetStepover().GetMM(), 0.4);
             EXPECT_EQ(op.GetWaterline().GetStepdown(), kInch01);
         },
         true},
        {"unusable step over kept out", [](auto& op) { op.SetStepover(Dimension::FromMM(0)); },
         [](const tlOpFinish& op) {
             EXPECT_EQ(op.GetStepover(), kInch01);
             EXPECT_EQ(op.GetParallel().GetStepover(), kInch01);
         },
         true},
        {"step down to the waterline part", [](auto& op) { op.SetStepdown(Dimension::FromMM(0.7)); },
         [](const tlOpFinish& op) {
             EXPECT_DOUBLE_EQ(op.GetStepdown().GetMM(), 0.7);
             EXPECT_DOUBLE_EQ(op.GetWaterline().GetStepdown().GetMM(), 0.7);
             EXPECT_EQ(op.GetParallel().GetStepover(), kInch01);
         },
         true},
        {"step down of 0 kept at the waterline minimum",
         [](auto& op) { op.SetStepdown(Dimension::FromMM(0)); },
         [](const tlOpFinish& op) {
             // A step over of 0 is refused, but a step down of 0 is raised to the waterline part's
             // minimum, and the operation reports the raised value too.
             EXPECT_DOUBLE_EQ(op.GetStepdown().GetMM(), tlOpWaterline::kMinStepdownMM);
             EXPECT_DOUBLE_EQ(op.GetWaterline().GetStepdown().GetMM(), tlOpWaterline::kMinStepdownMM);
         },
         true},
        {"maximum angle is the waterline's minimum angle", [](auto& op) { op.SetMaxAngle(60); },
         [](const tlOpFinish& op) {
             EXPECT_EQ(op.GetMaxAngle(), 60);
             EXPECT_EQ(op.GetWaterline().GetMinAngle(), 60);
             EXPECT_FALSE(op.GetParallel().GetLimitSurfaceAngle());
         },
         true},
        {"direction to the parallel part", [](auto& op) { op.SetDirection(1); },
         [](const tlOpFinish& op) {
             EXPECT_EQ(op.GetDirection(), 1);
             EXPECT_EQ(op.GetParallel().GetDirection(), 1);
         },
         true},
        {"don't machine top to the parallel part", [](auto& op) { op.SetDontMachineTop(true); },
         [](const tlOpFinish& op) {
             EXPECT_TRUE(op.GetDontMachineTop());
             EXPECT_TRUE(op.GetParallel().GetDontMachineTop());
         },
         true},
        {"tolerance 0 raised for all", [](auto& op) { op.SetTolerance(Dimension::FromMM(0)); },
         [&](const tlOpFinish& op) {
             EXPECT_DOUBLE_EQ(op.GetTolerance().GetMM(), 0.001);
             for (const CMachineOp* part : allParts(op))
                 EXPECT_DOUBLE_EQ(part->GetTolerance().GetMM(), 0.001);
         },
         true},
        {"tool to all, each takes its speed", [&](auto& op) { op.SetTool(tool); },
         [&](const tlOpFinish& op) {
             EXPECT_EQ(op.GetToolConst(), tool);
             EXPECT_EQ(op.GetRPM(), 5000);
             for (const CMachineOp* part : allParts(op)) {
                 EXPECT_EQ(part->GetToolConst(), tool);
                 EXPECT_EQ(part->GetRPM(), 18000);
             }
         },
         true},
        {"no tool keeps the tool", [](auto& op) { op.SetTool(nullptr); },
         [](const tlOpFinish& op) { EXPECT_TRUE(op.GetToolConst()); }, true},
        {"feed rate to all", [](auto& op) { op.SetFeedRateMM(800); },
         [&](const tlOpFinish& op) {
             EXPECT_DOUBLE_EQ(op.GetFeedRate().GetMM(), 800);
             for (const CMachineOp* part : allParts(op)) EXPECT_DOUBLE_EQ(part->GetFeedRate().GetMM(), 800);
         },
         false},
        {"plunge rate to all", [](auto& op) { op.SetPlungeRateMM(300); },
         [&](const tlOpFinish& op) {
             for (const CMachineOp* part : allParts(op)) EXPECT_DOUBLE_EQ(part->GetPlungeRate().GetMM(), 300);
         },
         false},
        {"spindle speed to all", [](auto& op) { op.SetRPM(12000); },
         [&](const tlOpFinish& op) {
             for (const CMachineOp* part : allParts(op)) EXPECT_EQ(part->GetRPM(), 12000);
         },
         false},
        {"visible to all", [](auto& op) { op.SetVisible(false); },
         [&](const tlOpFinish& op) {
             for (const CMachineOp* part : allParts(op)) EXPECT_FALSE(part->IsVisible());
         },
         false},
        {"disabling leaves the parts enabled", [](auto& op) { op.SetEnabled(false); },
         [&](const tlOpFinish& op) {
             EXPECT_FALSE(op.IsEnabled());
             for (const CMachineOp* part : allParts(op)) EXPECT_TRUE(part->IsEnabled());
         },
         false},
        {"finish type", [](auto& op) { op.SetFinishType(1); },
         [](const tlOpFinish& op) { EXPECT_EQ(op.GetFinishType(), 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpFinish op;
        // A new operation starts out dirty; without clearing the flag first, the check after the
        // setter would say nothing about the setter.
        op.ClearDirty();
        c.set(op);
        c.check(op);
        EXPECT_EQ(op.IsDirty(), c.dirty);
    }
}

TEST(CombinedFinishOperation, DefaultNameFollowsTheFinishType)
{
    struct Case
    {
        int32_t finishType;
        std::wstring name;
    };
    // Types 0 and 2 have names of their own. Type 1 and the unknown type 7 share the 2D name, so
    // an unexpected number still gives a usable name.
    const std::vector<Case> cases = {{0, L"3D Finish Operation"},
                                     {1, L"2D Finish Operation"},
                                     {2, L"2.5D Finish Operation"},
                                     {7, L"2D Finish Operation"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finishType);
        tlOpFinish op;
        op.SetFinishType(c.finishType);
        EXPECT_EQ(op.GetDefaultName(), c.name);
    }
}

TEST(CombinedFinishOperation, JsonRoundTripRebuildsThePartsFromTheSettings)
{
    // With a decimal comma in force, number conversion that follows the locale would write 1234.5
    // as "1234,5" or stop reading at the point. The test proves nothing unless the guard took
    // effect, hence the assertion.
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());

    tlOpFinish op;
    op.SetTool(setup_fixture::BallEndMillMM(6.35));
    // Comes after the tool, because handing over a tool sets the speed of the parts to the tool's
    // own.
    op.SetRPM(14000);
    op.SetFeedRateMM(1234.5);
    op.SetPlungeRateMM(321.25);
    op.SetTolerance(Dimension::FromMM(0.0125));
    op.SetStepover(Dimension::FromMM(0.75));
    op.SetStepdown(Dimension::FromMM(0.5));
    op.SetMaxAngle(60);
    op.SetDirection(1);
    op.SetDontMachineTop(true);
    op.SetFinishType(2);
    op.SetEnabled(false);
    op.SetName(L"Finish all");

    std::string text;
    ASSERT_TRUE(op.ToJson().write(text));
    EXPECT_NE(text.find("1234.5"), std::string::npos) << text;
    json_value parsed;
    ASSERT_TRUE(parsed.parse(text));
    std::shared_ptr<CMachineOp> read;
    ASSERT_TRUE(SerializeMachineOp(parsed, 1, read));
    const auto* back = dynamic_cast<const tlOpFinish*>(read.get());
    ASSERT_NE(back, nullptr);

    EXPECT_EQ(back->GetUuid(), op.GetUuid());
    EXPECT_EQ(back->GetName(), L"Finish all");
    EXPECT_EQ(back->GetRPM(), 14000);
    EXPECT_DOUBLE_EQ(back->GetFeedRate().GetMM(), 1234.5);
    EXPECT_DOUBLE_EQ(back->GetPlungeRate().GetMM(), 321.25);
    EXPECT_DOUBLE_EQ(back->GetTolerance().GetMM(), 0.0125);
    EXPECT_DOUBLE_EQ(back->GetStepover().GetMM(), 0.75);
    EXPECT_DOUBLE_EQ(back->GetStepdown().GetMM(), 0.5);
    EXPECT_EQ(back->GetMaxAngle(), 60);
    EXPECT_EQ(back->GetDirection(), 1);
    EXPECT_TRUE(back->GetDontMachineTop());
    EXPECT_EQ(back->GetFinishType(), 2);
    EXPECT_FALSE(back->IsEnabled());
    ASSERT_TRUE(back->GetToolConst());
    EXPECT_DOUBLE_EQ(back->GetToolConst()->GetDiameterMM(), 6.35);

    // The parts have to show the operation's settings again under their own names: the maximum
    // angle of 60 as the waterline's minimum, the step over and direction on the parallel part.
    EXPECT_EQ(back->GetWaterline().GetMinAngle(), 60);
    EXPECT_DOUBLE_EQ(back->GetWaterline().GetStepdown().GetMM(), 0.5);
    EXPECT_EQ(back->GetParallel().GetDirection(), 1);
    EXPECT_DOUBLE_EQ(back->GetParallel().GetStepover().GetMM(), 0.75);
    EXPECT_TRUE(back->GetParallel().GetDontMachineTop());
    const std::vector<const CMachineOp*> parts = {&back->GetWaterline(), &back->GetParallel(),
                                                  &back->GetPencil()};
    for (const CMachineOp* part : parts) {
        SCOPED_TRACE(part->GetTypeName());
        // The operation was stored disabled, but that flag is its own and must not reach the
        // parts.
        EXPECT_TRUE(part->IsEnabled());
        // Since a part takes its speed from a tool it is given, the stored 14000 has to reach the
        // parts after the tool does.
        EXPECT_EQ(part->GetRPM(), 14000);
        EXPECT_DOUBLE_EQ(part->GetFeedRate().GetMM(), 1234.5);
        EXPECT_DOUBLE_EQ(part->GetTolerance().GetMM(), 0.0125);
        EXPECT_DOUBLE_EQ(part->GetToolConst()->GetDiameterMM(), 6.35);
    }

    std::string again;
    ASSERT_TRUE(read->ToJson().write(again));
    // The second writing has to match the first character for character, which covers the
    // identifier, the order of the fields and any value not compared above.
    EXPECT_EQ(again, text);
}

TEST(CombinedFinishOperation, JsonReadingClampsAndRepairs)
{
    // The values expected after reading one JSON text. Angles are clamped to 0 to 90, a direction
    // that is out of range, of the wrong kind or absent becomes 0, and an unusable step over
    // leaves the default of 2.54 mm.
    struct Case
    {
        std::string name;
        std::string json;
        double maxAngle;
        int32_t direction;
        double stepoverMM;
    };
    const double inch01 = kInch01.GetMM();
    const std::vector<Case> cases = {
        {"angle and direction reach the parts", R"({"maxAngle": 60, "direction": 1})", 60, 1, inch01},
        {"angle 100 read as 90", R"({"maxAngle": 100})", 90, 0, inch01},
        {"angle -5 read as 0", R"({"maxAngle": -5})", 0, 0, inch01},
        {"direction 5 read as 0", R"({"direction": 5})", 45, 0, inch01},
        {"direction of a wrong kind read as 0", R"({"direction": {}})", 45, 0, inch01},
        {"step over 0 kept out", R"({"stepover": 0})", 45, 0, inch01},
        {"step over as text nan kept out", R"({"stepover": "nan"})", 45, 0, inch01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpFinish op;
        // Starts from a direction other than 0, so that the 0 expected in most rows must come from
        // reading and not from the value a new operation has.
        op.SetDirection(2);
        json_value v;
        ASSERT_TRUE(v.parse(c.json));
        EXPECT_TRUE(op.FromJson(v));
        EXPECT_EQ(op.GetMaxAngle(), c.maxAngle);
        // Each value is checked on the operation and on the part that uses it, since reading could
        // repair one and leave the other behind.
        EXPECT_EQ(op.GetWaterline().GetMinAngle(), c.maxAngle);
        EXPECT_EQ(op.GetDirection(), c.direction);
        EXPECT_EQ(op.GetParallel().GetDirection(), c.direction);
        EXPECT_DOUBLE_EQ(op.GetStepover().GetMM(), c.stepoverMM);
        EXPECT_DOUBLE_EQ(op.GetParallel().GetStepover().GetMM(), c.stepoverMM);
    }
}

TEST(CombinedFinishOperation, PartsAreCalculatedAndWrittenInOrder)
{
    const PocketRun& run = Pocket();
    struct Case
    {
        int32_t finishType;
        bool parallelRuns;
    };
    // Finish types 0 and 2 run all three parts; type 1 leaves out the parallel one.
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.finishType);
        auto op = run.MakeOp();
        op->SetFinishType(c.finishType);
        const auto progress = tl::make_progress();
        ASSERT_TRUE(run.Calculate(*op, progress));
        EXPECT_FALSE(op->IsDirty());
        tl::progress::name_ptr name;
        // The progress has to reach its end for type 1 too, so the share of the part that is left
        // out must still be accounted for.
        EXPECT_DOUBLE_EQ(progress->fraction(name), 1.0);
        EXPECT_FALSE(op->GetWaterline().IsDirty());
        // A parallel part that did not run stays dirty, while the operation as a whole counts as
        // clean.
        EXPECT_EQ(op->GetParallel().IsDirty(), !c.parallelRuns);
        EXPECT_FALSE(op->GetPencil().IsDirty());

        test_output::CommentingOutput out;
        ASSERT_TRUE(op->Output(&out, tl::make_progress()));
        const Sections s = Split(out);
        // The parallel comment is written even when that part has no passes. There are four
        // sections for every type, and the indices below stay fixed: 0 the heading, 1 waterline, 2
        // parallel, 3 pencil.
        EXPECT_EQ(s.comments,
                  (std::vector<std::string>{"Comment 'Finish Operation'", "Comment 'Waterline Finish'",
                                            "Comment 'Parallel Finish'", "Comment 'Pencil Finish'"}));
        ASSERT_EQ(s.feeds.size(), 4u);
        EXPECT_EQ(s.feeds[0], 0);
        EXPECT_GT(s.feeds[1], 0);
        EXPECT_EQ(s.feeds[2] > 0, c.parallelRuns);
        EXPECT_GT(s.feeds[3], 0);
    }
}

TEST(CombinedFinishOperation, FinishTypeOneDropsEarlierParallelPasses)
{
    const PocketRun& run = Pocket();
    auto op = run.MakeOp();
    // The operation still has finish type 0 here, so this run fills the parallel part with passes.
    ASSERT_TRUE(run.Calculate(*op));
    // Changing the type does not mark the operation dirty, so the second calculation starts from a
    // clean one and still has to empty the parallel part. Otherwise its old passes would be
    // written under the parallel comment.
    op->SetFinishType(1);
    ASSERT_TRUE(run.Calculate(*op));
    test_output::CommentingOutput out;
    ASSERT_TRUE(op->Output(&out, tl::make_progress()));
    // Section 2 is the parallel part. Unlike plain indexing, at() throws if the output has fewer
    // sections.
    EXPECT_EQ(Split(out).feeds.at(2), 0);
}

TEST(CombinedFinishOperation, FailuresStopTheCalculationAndLeaveItDirty)
{
    const PocketRun& run = Pocket();
    const auto& s = run.setup;

    // The waterline part, first in line, fails without a net: the others
    // are not calculated.
    {
        auto op = run.MakeOp();
        EXPECT_FALSE(op->Calculate(s.geometry, nullptr, s.box, s.region, s.zero, tl::make_progress()));
        EXPECT_TRUE(op->IsDirty());
        EXPECT_TRUE(op->GetParallel().IsDirty());
        EXPECT_TRUE(op->GetPencil().IsDirty());
    }
    // Read without a tool: nothing is calculated with a zero-size cutter.
    {
        tlOpFinish op;
        json_value v;
        // The text names no tool, and reading it leaves the operation with one that is not valid,
        // although a new operation starts with a valid tool.
        ASSERT_TRUE(v.parse(R"({"stepover": 2})"));
        ASSERT_TRUE(op.FromJson(v));
        ASSERT_FALSE(op.GetToolConst()->IsValid());
        EXPECT_FALSE(run.Calculate(op));
        EXPECT_TRUE(op.IsDirty());
        // The first part is still dirty, so the run stopped before any part was calculated.
        EXPECT_TRUE(op.GetWaterline().IsDirty());
    }
    // Cancelled.
    {
        auto op = run.MakeOp();
        const auto progress = tl::make_progress();
        // Cancelled before the run starts, so the outcome does not depend on timing.
        progress->kill();
        EXPECT_FALSE(run.Calculate(*op, progress));
        EXPECT_TRUE(op->IsDirty());
    }
    // Disabled: nothing is calculated or written, and both succeed.
    {
        auto op = run.MakeOp();
        op->SetEnabled(false);
        EXPECT_TRUE(run.Calculate(*op));
        // The calculation reported success, yet the part is still dirty: for a disabled operation,
        // true does not mean that there are moves.
        EXPECT_TRUE(op->GetWaterline().IsDirty());
        test_output::CommentingOutput out;
        EXPECT_TRUE(op->Output(&out, tl::make_progress()));
        EXPECT_TRUE(out.calls.empty());
    }
}

TEST(CombinedFinishOperation, CloneHasPartsOfItsOwnAndNoMoves)
{
    const PocketRun& run = Pocket();
    auto op = run.MakeOp();
    // Angle and direction are moved off their defaults of 45 and 0, so a clone whose parts were
    // merely set up anew would be noticed.
    op->SetMaxAngle(70);
    op->SetDirection(1);
    ASSERT_TRUE(run.Calculate(*op));
    const auto copy = std::dynamic_pointer_cast<tlOpFinish>(op->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetUuid(), op->GetUuid());
    EXPECT_EQ(copy->GetMaxAngle(), 70);
    EXPECT_EQ(copy->GetWaterline().GetMinAngle(), 70);
    EXPECT_EQ(copy->GetParallel().GetDirection(), 1);
    EXPECT_NE(&copy->GetParallel(), &op->GetParallel());
    // The settings are cloned but the moves are not, and the original keeps its own. A clone has
    // to be calculated before it has anything to write.
    EXPECT_TRUE(copy->GetWaterline().GetMoves().empty());
    EXPECT_TRUE(copy->GetPencil().GetMoves().empty());
    EXPECT_FALSE(op->GetWaterline().GetMoves().empty());

    // Changing the clone must leave the original at 1, which would fail if the two shared a
    // parallel part.
    copy->SetDirection(0);
    EXPECT_EQ(op->GetParallel().GetDirection(), 1);
}

TEST(CombinedFinishOperation, CutterNeverGoesBelowTheSurface)
{
    struct Case
    {
        std::string name;
        Mesh mesh;
        tl::Bounds stock;
    };
    // The box stands 3 mm inside its stock on all four sides, the full diameter of the ball, which
    // leaves the cutter room beside the upright walls.
    const std::vector<Case> cases = {
        {"cone", droptest::ConeMesh(Point(0, 0, 0), 8, 10, 32),
         tl::Bounds(Point(-10, -10, 0), Point(10, 10, 10))},
        {"sharp box", droptest::BoxMesh(Point(-5, -4, 0), Point(5, 4, 6)),
         tl::Bounds(Point(-8, -7, 0), Point(8, 7, 6))},
        {"pocket with an island", setup_fixture::PocketIslandMesh(),
         tl::Bounds(Point(0, 0, 0), Point(60, 40, 20))},
    };
    // One value serves the setup, the operation and the checker, so the depth allowed below is the
    // one the path was calculated with.
    const double tolerance = 0.05;
    const auto tool = setup_fixture::BallEndMillMM(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const setup_fixture::Setup s = setup_fixture::MakeSetup(c.mesh, c.stock, *tool, tolerance);
        tlOpFinish op;
        op.SetTool(tool);
        op.SetTolerance(Dimension::FromMM(tolerance));
        op.SetStepover(Dimension::FromMM(1.5));
        op.SetStepdown(Dimension::FromMM(1.5));
        op.SetDirection(2);
        ASSERT_TRUE(op.Calculate(s.geometry, s.net, s.box, s.region, s.zero, tl::make_progress()));
        PartRecorder recorder(c.stock.GetMax().z + 5);
        recorder.Retract();
        ASSERT_TRUE(op.Output(&recorder, tl::make_progress()));
        // Guards against an empty success: an output with hardly any motion could not gouge the
        // part and would pass every check below. The sample count at the end does the same for the
        // checker.
        ASSERT_GT(recorder.segments.size(), 50u);
        // Works from the mesh and the cutter's shape, not from the net the operation was given, so
        // a fault in the net would show up here too.
        const gouge::Checker checker(c.mesh, gouge::BodyOf(*tool));
        std::int64_t samples = 0;
        for (std::size_t i = 0; i < recorder.segments.size(); ++i) {
            // Walks one segment at a time, so that a cut that is too deep can be put down to the
            // part that made it. Walking the whole path at once would give a single worst depth
            // without its place.
            const gouge::Report report = checker.Walk({recorder.segments[i]}, tolerance);
            samples += report.samples;
            // The small addition allows for rounding: with a tolerance of 0.05 the limit is
            // 0.050001.
            EXPECT_LE(report.worst, tolerance + 1e-6) << recorder.PartOf(i) << ": " << report.Describe();
        }
        EXPECT_GT(samples, 1000);
    }
}
