/*
 * Tests the two halves of a 3-axis setup's work: calculating its operations, either in a thread
 * while a progress bar is polled or straight on the calling thread, and writing the calculated
 * moves to an output. Scripted operations and a recording geometry let a test provoke a failure or
 * a cancel at will. ScriptedBar and FullRecorder turn the calls made on them into lists of
 * strings, which the tests compare with the expected sequence. The remaining tests check which
 * operations count as written when cuts, times and tool numbers are worked out.
 */
#include "paths/recording_output.h"
#include "setup/setup_test_ops.h"

#include "camlib/ops/tlOpDrilling.h"
#include "camlib/paths/CCalcTimeOutput.h"
#include "camlib/paths/CMove.h"
#include "camlib/setup/C3AxisSetup.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/Stock.h"
#include "tl/core/progress.h"
#include "tl/core/str.h"
#include "tl/core/tlProgressBar.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using setup_test::Behaviour;
using setup_test::MakeOp;
using setup_test::RecordingGeometry;
using setup_test::ScriptedOp3D;

// The driver's poll interval, kept short so that the tests hardly wait between looks at the
// progress.
constexpr std::chrono::milliseconds kQuickPoll(1);

/// A progress display that records its calls and answers `Update` as the
/// test says.
class ScriptedBar : public tlProgressBar
{
public:
    // Returning false asks the driver to cancel. The answer is asked for once per call and stored,
    // so answers and values stay in step, index by index.
    bool Update(int value) override
    {
        calls.push_back(fmt::format("Update {}", value));
        values.push_back(value);
        answers.push_back(answer(value));
        return answers.back();
    }
    void Finish() override { calls.push_back("Finish"); }
    void Start() override { calls.push_back("Start"); }
    void SetMessage(const std::wstring& message) override
    {
        calls.push_back("SetMessage " + toNarrow(message));
        messages.push_back(message);
    }
    void Configure(int minimum, int maximum, const std::wstring& title) override
    {
        calls.push_back(fmt::format("Configure {} {} {}", minimum, maximum, toNarrow(title)));
    }

    std::function<bool(int)> answer = [](int) { return true; };
    // One list over all methods, so that the order between them can be checked; values and
    // messages repeat the parts that are easier to check as numbers and texts.
    std::vector<std::string> calls;
    std::vector<int> values;
    std::vector<bool> answers;
    std::vector<std::wstring> messages;
};

// The 60 by 40 by 20 stock is what the writer tests later see as bounds (0, 0, 0) to (60, 40, 20).
std::shared_ptr<C3AxisSetup> MakeThreeAxisSetup()
{
    auto setup = C3AxisSetup::Create(L"Top Setup");
    setup->SetMaxDepth(12.7);
    setup->SetStock(CRectStock::Make(Point(0, 0, 0), Point(60, 40, 20)));
    return setup;
}

std::shared_ptr<RecordingGeometry> Geometry()
{
    return std::make_shared<RecordingGeometry>(setup_test::Block());
}

// ---- the threaded driver ------------------------------------------------------------------

TEST(CalculateInThread, RunsToTheEndShowingEveryStepOnce)
{
    const auto setup = MakeThreeAxisSetup();
    const auto a = MakeOp<ScriptedOp3D>("a", 6, 0.1);
    const auto b = MakeOp<ScriptedOp3D>("b", 6, 0.1);
    setup->AddMachineOp(a);
    setup->AddMachineOp(b);
    const auto bar = std::make_shared<ScriptedBar>();
    // A marker text: a successful run must leave the message as it was.
    std::wstring message = L"untouched";
    EXPECT_TRUE(C3AxisSetup::CalculateInThread(*setup, Geometry(), bar, message, kQuickPoll));
    EXPECT_EQ(message, L"untouched");
    EXPECT_FALSE(a->IsDirty());
    EXPECT_FALSE(b->IsDirty());

    ASSERT_GE(bar->calls.size(), 3u);
    EXPECT_EQ(bar->calls[0], "Configure 0 1000 Calculate Setup");
    EXPECT_EQ(bar->calls[1], "Start");
    EXPECT_EQ(bar->values.back(), 1000);
    // Neighbouring values may be equal, as a poll can find no progress, but the bar must not run
    // backwards.
    for (std::size_t i = 1; i < bar->values.size(); ++i) EXPECT_LE(bar->values[i - 1], bar->values[i]);
    // A message is sent on a change only: no two in a row are the same.
    for (std::size_t i = 1; i < bar->messages.size(); ++i) EXPECT_NE(bar->messages[i - 1], bar->messages[i]);
    for (const std::string& call : bar->calls) EXPECT_NE(call, "Finish");
}

TEST(CalculateInThread, ACancelKillsTheCalculationAndIsNotASuccess)
{
    const auto setup = MakeThreeAxisSetup();
    const auto first = MakeOp<ScriptedOp3D>("first", 6, 0.1);
    const auto second = MakeOp<ScriptedOp3D>("second", 6, 0.1);
    first->behaviour = Behaviour::WaitForCancel;
    setup->AddMachineOp(first);
    setup->AddMachineOp(second);
    const auto bar = std::make_shared<ScriptedBar>();
    // Agrees until the first operation has started, then refuses, so the cancel arrives in the
    // middle of the calculation and not before it.
    bar->answer = [&](int) { return !first->started; };
    std::wstring message = L"untouched";
    EXPECT_FALSE(C3AxisSetup::CalculateInThread(*setup, Geometry(), bar, message, kQuickPoll));
    EXPECT_EQ(message, L"untouched");
    ASSERT_FALSE(bar->answers.empty());
    EXPECT_FALSE(bar->answers.back()) << "no poll after the cancel";
    // The last answer is the refusal and it is the only one, so the bar was not asked again once
    // it had said no.
    EXPECT_EQ(std::count(bar->answers.begin(), bar->answers.end(), false), 1);
    EXPECT_TRUE(first->IsDirty());
    EXPECT_TRUE(second->IsDirty());
    // The second operation is never reached, so the cancel ends the whole run and not just the
    // current operation.
    EXPECT_EQ(second->seen.calls, 0);
}

TEST(CalculateInThread, FailuresReturnAndAreNeverReportedAsSuccess)
{
    struct Case
    {
        std::string name;
        // Changes a fresh setup or geometry to cause the failure; the setup holds one operation at
        // that point.
        std::function<void(cam_setup&, RecordingGeometry&)> arrange;
        // What the message must be afterwards. The marker text stays for failures that give no
        // text of their own: a geometry build that returns nothing and an operation that answers
        // false.
        std::wstring message;
    };
    const std::wstring memory = C3AxisSetup::MemoryMessage();
    const std::vector<Case> cases = {
        {"no operations", [](cam_setup& s, RecordingGeometry&) { s.ClearMachineOps(); },
         L"No machine operations enabled"},
        {"the geometry build gives nothing", [](cam_setup&, RecordingGeometry& g) { g.refuse = true; },
         L"untouched"},
        {"the geometry build runs out of memory",
         [](cam_setup&, RecordingGeometry& g) { g.throwOutOfMemory = true; }, memory},
        {"an operation answers false",
         [](cam_setup& s, RecordingGeometry&) {
             std::dynamic_pointer_cast<ScriptedOp3D>(s.GetMachineOp(0))->behaviour = Behaviour::Fail;
         },
         L"untouched"},
        {"an operation throws",
         [](cam_setup& s, RecordingGeometry&) {
             std::dynamic_pointer_cast<ScriptedOp3D>(s.GetMachineOp(0))->behaviour =
                 Behaviour::ThrowRuntimeError;
         },
         L"Error: operation broke"},
        {"an operation runs out of memory",
         [](cam_setup& s, RecordingGeometry&) {
             std::dynamic_pointer_cast<ScriptedOp3D>(s.GetMachineOp(0))->behaviour = Behaviour::ThrowBadAlloc;
         },
         memory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ways of running must fail alike. For the threaded one this means that an exception
        // thrown during the calculation becomes a message and does not end the program. Setup and
        // geometry are made anew each time because arrange changes them.
        for (bool threaded : {true, false}) {
            SCOPED_TRACE(threaded ? "threaded driver" : "calling thread");
            const auto setup = MakeThreeAxisSetup();
            setup->AddMachineOp(MakeOp<ScriptedOp3D>("a", 6, 0.1));
            const auto geometry = Geometry();
            c.arrange(*setup, *geometry);
            std::wstring message = L"untouched";
            const auto root = tl::make_progress();
            const bool ok =
                threaded ? C3AxisSetup::CalculateInThread(*setup, geometry, std::make_shared<ScriptedBar>(),
                                                          message, kQuickPoll)
                         : C3AxisSetup::CalculateSetup(*setup, geometry, root, message);
            EXPECT_FALSE(ok);
            EXPECT_EQ(message, c.message);
            if (setup->GetMachineOpCount() > 0) {
                EXPECT_TRUE(setup->GetMachineOp(0)->IsDirty());
            }
        }
    }
}

TEST(CalculateInThread, TheDefaultPollShowsTheFinishedCalculation)
{
    const auto setup = MakeThreeAxisSetup();
    setup->AddMachineOp(MakeOp<ScriptedOp3D>("a", 6, 0.1));
    const auto bar = std::make_shared<ScriptedBar>();
    std::wstring message;
    // Runs with the default interval. However the polls fall, the bar must have been brought to
    // 1000 by the time the call returns.
    EXPECT_TRUE(C3AxisSetup::CalculateInThread(*setup, Geometry(), bar, message));
    EXPECT_EQ(bar->values.back(), 1000);
}

// ---- writing a setup ----------------------------------------------------------------------

/// Records every call a setup writer makes, the header ones included.
class FullRecorder : public test_output::CommentingOutput
{
public:
    explicit FullRecorder(bool wantsHeader) : m_wantsHeader(wantsHeader) {}

    void SetRetractHeight(double h) override
    {
        calls.push_back(fmt::format("SetRetractHeight {}", h));
        RecordingOutput::SetRetractHeight(h);
    }
    // Logged because the writer is expected to ask even when the caller wants no header.
    bool WantsHeader() override
    {
        calls.push_back("WantsHeader");
        return m_wantsHeader;
    }
    void SetBounds(Point lo, Point hi) override
    {
        calls.push_back("SetBounds " + test_output::Str(lo) + " " + test_output::Str(hi));
    }
    // Tells the stock by identity, not by size, so a copy would show up as another stock.
    // expectedStock has to be set before writing; it is null otherwise.
    bool SetStock(CTransform zero, std::shared_ptr<const CStock> stock) override
    {
        calls.push_back("SetStock " + test_output::Str(zero.GetOrigin()) +
                        (stock == expectedStock ? " the setup's stock" : " another stock"));
        return true;
    }
    bool Begin() override
    {
        calls.push_back("Begin");
        return true;
    }
    // The text fixes diameter and speed at the moment of the call, while the kept pointer lets a
    // test look at the tool object afterwards.
    bool SetTool(std::shared_ptr<CTool> tool) override
    {
        calls.push_back(fmt::format("SetTool {} mm at {}", tool->GetDiameterMM(), tool->GetRPM()));
        tools.push_back(tool);
        return true;
    }

    std::shared_ptr<const CStock> expectedStock;
    std::vector<std::shared_ptr<CTool>> tools;

private:
    bool m_wantsHeader;
};

// The single plunge matters: an operation without moves gets no tool change and would vanish from
// the output. The depth z also tells the operations apart in the recorded calls.
std::shared_ptr<ScriptedOp3D> WrittenOp(const std::string& tag, double diameter, double feed, double plunge,
                                        int rpm, double z)
{
    auto op = MakeOp<ScriptedOp3D>(tag, diameter, 0.1);
    op->SetFeedRateMM(feed);
    op->SetPlungeRateMM(plunge);
    op->SetRPM(rpm);
    op->SetMoves({CPlungeMove::Make(z)});
    return op;
}

TEST(OutputSetup, WritesTheSeventeenCallsInOrder)
{
    const auto setup = MakeThreeAxisSetup();
    // The angle gives Rotate 90, and the origin comes back in the stock's transform as (0, 0, 20).
    setup->SetProgramZero(CProgramZero::FromAngle(90.0, Point(0, 0, 20)));
    const auto a = WrittenOp("A", 6, 1000, 300, 18000, -1);
    const auto b = WrittenOp("B", 3, 800, 200, 24000, -2);
    setup->AddMachineOp(a);
    setup->AddMachineOp(b);
    FullRecorder out(true);
    out.expectedStock = setup->GetStock();
    const auto progress = tl::make_progress();
    EXPECT_TRUE(C3AxisSetup::OutputSetup(*setup, &out, 25.0, true, true, progress));

    // The numbers beside the strings count steps, some of them two calls long, so 21 strings make
    // 17 steps. The first operation's feeds appear before the header and again after its tool
    // change. Retract, indexing and rotation follow the first tool only; the second tool goes
    // straight to its own feeds.
    const std::vector<std::string> expected = {
        "SetRetractHeight 25",                       // 1
        "SetFeedrate 1000",                          // 2
        "SetPlungeRate 300",                         // 3
        "WantsHeader",                               // 4
        "SetBounds (0, 0, 0) (60, 40, 20)",          // 5
        "SetStock (0, 0, 20) the setup's stock",     // 6
        "Begin",                                     // 7
        "SetTool 6 mm at 18000",                     // 8
        "Retract",                                   // 9
        "Comment 'Indexing 4th axis to 90 degrees'", // 10
        "Rotate 90",                                 // 11
        "SetFeedrate 1000",                          // 12
        "SetPlungeRate 300",                         //
        "Comment 'Fixture Comment'",                 // 13: A's moves
        "Plunge -1",                                 //
        "SetTool 3 mm at 24000",                     // 14
        "SetFeedrate 800",                           // 15
        "SetPlungeRate 200",                         //
        "Comment 'Fixture Comment'",                 // 16: B's moves
        "Plunge -2",                                 //
        "SetSpindleSpeed 0",                         // 17
    };
    EXPECT_EQ(out.calls, expected);
    // The tools written are copies: the operations' own tools keep their speed.
    ASSERT_EQ(out.tools.size(), 2u);
    // The speed belongs to the operation and is put on the tool only for writing. If the writer
    // changed the shared tool, its own speed would become 18000.
    EXPECT_NE(out.tools[0], a->GetTool());
    EXPECT_NE(a->GetTool()->GetRPM(), 18000);
    tl::progress::name_ptr name;
    EXPECT_EQ(progress->fraction(name), 1.0);
}

// The operator fits the tool the tool change names: a drilling operation's
// tool is a drill of its size and point, not the tiny-tipped taper that
// models it; the tools of other operations and the operation's own tool
// stay as they are.
TEST(OutputSetup, ADrillingOperationsToolIsWrittenAsADrill)
{
    const auto setup = MakeThreeAxisSetup();
    auto spot = std::make_shared<CTool>();
    spot->SetMetric(true);
    // The tip is tiny and the 10 mm shaft carries the drill's size. The taper angle is half the
    // point angle, so the drill is described with 2 * 59 = 118.
    spot->SetDiameter(0.0254);
    spot->SetShaftDiameter(10.0);
    spot->SetTaperAngle(59.0);
    spot->SetToolNumber(2);
    auto drilling = std::make_shared<tlOpDrilling>();
    drilling->SetTool(spot);
    // One hole inside the setup's region, so the drill has a move to make.
    drilling->AddLocation(10, 10, 15);
    const CPolylinef region(Pointf(0, 0, 0), Pointf(60, 0, 0), Pointf(60, 40, 0), Pointf(0, 40, 0),
                            Pointf(0, 0, 0));
    // Calculated before writing because the moves come from here; without them the writer would
    // skip the operation and out.tools would hold one tool.
    ASSERT_TRUE(drilling->Calculate(nullptr, nullptr, tl::Bounds(), MachineRegion::Polylines({region}),
                                    Point(0, 0, 0), tl::make_progress()));
    setup->AddMachineOp(drilling);
    setup->AddMachineOp(WrittenOp("A", 6, 1000, 300, 18000, -1));
    FullRecorder out(false);
    EXPECT_TRUE(C3AxisSetup::OutputSetup(*setup, &out, 25.0, false, false, tl::make_progress()));
    ASSERT_EQ(out.tools.size(), 2u);
    EXPECT_EQ(out.tools[0]->GetDescription(1),
              L"Drill Diameter=10.000, Point Angle=118, Length=0.000, Index=2");
    // With position 0, rfind can match only at the start, so a result of 0 means the description
    // begins with this text.
    EXPECT_EQ(out.tools[1]->GetDescription(1).rfind(L"End Mill Diameter=6.000", 0), 0u);
    EXPECT_EQ(spot->GetDescription(1).rfind(L"End Mill", 0), 0u);
}

TEST(OutputSetup, WhatIsLeftOutAndWhen)
{
    struct Case
    {
        std::string name;
        bool wantsHeader;
        bool header;
        bool indexing;
        bool firstEnabled;
        bool secondVisible;
        std::vector<std::string> expected;
    };
    // In the first case the opening feeds, 1000 and 300, are those of the disabled operation A,
    // but the tool change, the retract and the indexing move on to B. An angle of 0 is still
    // written as a rotation. In the second case both operations are left out, A by being disabled
    // and B by being hidden, yet the output is still asked about the header, the spindle is
    // stopped and the result is true.
    const std::vector<Case> cases = {
        {"no header wanted, first disabled, indexing at 0 degrees",
         false,
         true,
         true,
         false,
         true,
         {"SetRetractHeight 5", "SetFeedrate 1000", "SetPlungeRate 300", "WantsHeader",
          "SetTool 3 mm at 24000", "Retract", "Comment 'Indexing 4th axis to 0 degrees'", "Rotate 0",
          "SetFeedrate 800", "SetPlungeRate 200", "Comment 'Fixture Comment'", "Plunge -2",
          "SetSpindleSpeed 0"}},
        {"header wanted but not asked for, nothing visible and enabled",
         true,
         false,
         false,
         false,
         false,
         {"SetRetractHeight 5", "SetFeedrate 1000", "SetPlungeRate 300", "WantsHeader", "SetSpindleSpeed 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto setup = MakeThreeAxisSetup();
        const auto a = WrittenOp("A", 6, 1000, 300, 18000, -1);
        const auto b = WrittenOp("B", 3, 800, 200, 24000, -2);
        a->SetEnabled(c.firstEnabled);
        b->SetVisible(c.secondVisible);
        setup->AddMachineOp(a);
        setup->AddMachineOp(b);
        FullRecorder out(c.wantsHeader);
        EXPECT_TRUE(C3AxisSetup::OutputSetup(*setup, &out, 5.0, c.header, c.indexing, tl::make_progress()));
        EXPECT_EQ(out.calls, c.expected);
    }
}

// An operation that does not move in this setup (a flip job's drilling
// whose holes only the other side reaches) gets no tool change: the
// operator would fit its tool for nothing. A move of any kind, a rapid
// alone included, keeps it. The first retract goes with the first tool
// that is written.
TEST(OutputSetup, AnOperationWithoutMovesHereChangesToNoTool)
{
    struct Case
    {
        std::string name;
        std::vector<std::shared_ptr<CMove>> moves;
        bool written;
    };
    const std::vector<Case> cases = {
        {"no moves", {}, false},
        {"a retract only", {CRetractMove::Make()}, false},
        {"a rapid only", {CXYRapidMove::Make(Pointf(10, 0, 5))}, true},
        {"a drilling move", {CXYRapidMove::Make(Pointf(10, 0, 5)), CDrillMove::Make(-3)}, true},
    };
    for (const Case& c : cases) {
        // Tried at both places because the first tool change carries the retract: leaving out the
        // operation at the head must pass it on to the next.
        for (const bool first : {true, false}) {
            SCOPED_TRACE(c.name + (first ? ", first in the list" : ", between two that cut"));
            const auto setup = MakeThreeAxisSetup();
            const auto idle = WrittenOp("C", 4, 400, 100, 9000, -1);
            idle->SetMoves(c.moves);
            if (first) setup->AddMachineOp(idle);
            setup->AddMachineOp(WrittenOp("A", 6, 1000, 300, 18000, -1));
            if (!first) setup->AddMachineOp(idle);
            setup->AddMachineOp(WrittenOp("B", 3, 800, 200, 24000, -2));
            FullRecorder out(false);
            const auto progress = tl::make_progress();
            EXPECT_TRUE(C3AxisSetup::OutputSetup(*setup, &out, 5.0, true, false, progress));

            std::vector<double> diameters;
            for (const auto& tool : out.tools) diameters.push_back(tool->GetDiameterMM());
            std::vector<double> expected = {6, 3};
            // If the idle operation is written, the list is {4, 6, 3} or {6, 4, 3}, depending on
            // its place; otherwise it stays {6, 3}.
            if (c.written) expected.insert(expected.begin() + (first ? 0 : 1), 4);
            EXPECT_EQ(diameters, expected);
            const auto change = std::find_if(out.calls.begin(), out.calls.end(), [](const std::string& call) {
                return call.starts_with("SetTool");
            });
            ASSERT_LT(change + 1, out.calls.end());
            EXPECT_EQ(change[1], "Retract");
            EXPECT_EQ(std::count(out.calls.begin(), out.calls.end(), "Retract"), 1);
            tl::progress::name_ptr name;
            EXPECT_EQ(progress->fraction(name), 1.0) << "every operation's share is done";
        }
    }
}

TEST(OutputSetup, NothingToWriteOrAKilledTree)
{
    {
        SCOPED_TRACE("no operations");
        const auto setup = MakeThreeAxisSetup();
        FullRecorder out(true);
        // With no operation the writer gives up before its first call, so not even the retract
        // height is sent.
        EXPECT_FALSE(C3AxisSetup::OutputSetup(*setup, &out, 5.0, true, false, tl::make_progress()));
        EXPECT_TRUE(out.calls.empty());
    }
    {
        SCOPED_TRACE("killed while writing the first operation");
        const auto setup = MakeThreeAxisSetup();
        setup->AddMachineOp(WrittenOp("A", 6, 1000, 300, 18000, -1));
        setup->AddMachineOp(WrittenOp("B", 3, 800, 200, 24000, -2));
        FullRecorder out(false);
        const auto progress = tl::make_progress();
        // Killed before the call, so the output may stop anywhere short of the second tool;
        // reaching that or the final spindle stop would mean the kill was not noticed.
        progress->kill();
        EXPECT_FALSE(C3AxisSetup::OutputSetup(*setup, &out, 5.0, true, false, progress.get()));
        for (const std::string& call : out.calls) {
            EXPECT_NE(call, "SetSpindleSpeed 0");
            EXPECT_NE(call, "SetTool 3 mm at 24000");
        }
    }
}

TEST(OutputSetup, WritesACutOnlyFromAnOperationItWritesThatCuts)
{
    // The rapid and the feed both end at z = 5, so this counts as a cut by the kind of move and
    // not by its depth.
    const std::vector<std::shared_ptr<CMove>> feed = {CRapidMove::Make(Pointf(0, 0, 5)),
                                                      CMultiLinearMove::Make(Pointf(10, 0, 5))};
    const std::vector<std::shared_ptr<CMove>> air = {CXYRapidMove::Make(Pointf(10, 0, 5)),
                                                     CRetractMove::Make()};
    struct Case
    {
        std::string name;
        std::vector<std::shared_ptr<CMove>> moves;
        bool enabled;
        bool visible;
        bool cuts;
    };
    // The answer is true only when the operation is enabled, is visible and has a feed, plunge or
    // arc move; losing any of the three gives false.
    const std::vector<Case> cases = {
        {"a feed", feed, true, true, true},
        {"a plunge", {CPlungeMove::Make(-1.0)}, true, true, true},
        {"an arc",
         {CArcMoveXY::Make(Pointf(10, 0, -1), Pointf(0, 10, -1), Pointf(0, 0, -1), true)},
         true,
         true,
         true},
        {"rapids and a retract only", air, true, true, false},
        {"no moves", {}, true, true, false},
        {"a feed, hidden", feed, true, false, false},
        {"a feed, disabled", feed, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto setup = MakeThreeAxisSetup();
        // An operation ahead that the writer leaves out does not count.
        const auto hidden = WrittenOp("A", 6, 1000, 300, 18000, -1);
        hidden->SetVisible(false);
        setup->AddMachineOp(hidden);
        const auto op = MakeOp<ScriptedOp3D>("B", 6, 0.1);
        op->SetMoves(c.moves);
        op->SetEnabled(c.enabled);
        op->SetVisible(c.visible);
        setup->AddMachineOp(op);
        EXPECT_EQ(C3AxisSetup::WritesACut(*setup), c.cuts);
    }
    EXPECT_FALSE(C3AxisSetup::WritesACut(*MakeThreeAxisSetup())) << "no operation";
}

TEST(OutputSetup, TheTimeEstimateTakesTheSetupsMoves)
{
    const auto setup = MakeThreeAxisSetup();
    auto op = MakeOp<ScriptedOp3D>("A", 6, 0.1);
    op->SetFeedRateMM(1000);
    op->SetPlungeRateMM(250);
    // From (0, 0, 5) this is a rapid of 100, a plunge of 5, a feed of 50 and a retract of 5 back
    // to z = 5.
    op->SetMoves({CXYRapidMove::Make(Pointf(100, 0, 5)), CPlungeMove::Make(0),
                  CMultiLinearMove::Make(Pointf(100, 50, 0)), CRetractMove::Make()});
    setup->AddMachineOp(op);
    CCalcTimeOutput estimate;
    estimate.SetUnits(1);
    EXPECT_TRUE(C3AxisSetup::OutputSetup(*setup, &estimate, 5.0, true, false, tl::make_progress()));
    // The writer's first retract only places the tool at (0, 0, 5).
    EXPECT_DOUBLE_EQ(estimate.GetRapidLength(), 100.0);
    // The retract counts as feed here: 5 + 50 + 5 = 60.
    EXPECT_DOUBLE_EQ(estimate.GetFeedLength(), 60.0);
    // In minutes, 5 / 250 + 50 / 1000 + 5 / 1000 = 0.02 + 0.05 + 0.005. The retract runs at the
    // feed rate and the rapid adds nothing.
    EXPECT_NEAR(estimate.GetTime(), 0.075, 1e-12);
}

} // namespace

// A program asks the machine for a tool by its number alone: two different
// cutters under one number would have one of them cut in place of the other,
// whether the two operations are in one program or in the two programs of a
// flip job, which the machine runs with one tool table.
TEST(OutputSetup, ToolNumberClashNamesTheNumberAndEveryOperationThatUsesIt)
{
    // Changes the operation in place and returns it, so that it can wrap the WrittenOp call; the
    // pointer is copied, not the operation.
    auto numbered = [](std::shared_ptr<ScriptedOp3D> op, const wchar_t* name, int number) {
        op->SetName(name);
        op->GetTool()->SetToolNumber(number);
        return op;
    };
    struct Case
    {
        const char* name;
        double secondDiameter;
        int secondNumber;
        bool secondEnabled;
        bool secondInInches; // the same cutter kept in another unit
        int clashNumber;     // 0: none
        // Defaulted, so that only the last case, which clears the second operation's moves, has to
        // give it.
        bool secondMoves = true;
    };
    // A clash needs one number, two different cutters and two operations that are both written.
    // Each case after the first takes away one of these, and the answer turns to none.
    const std::vector<Case> cases = {
        {"6 mm and 8 mm both as tool 2", 8, 2, true, false, 2},
        {"the same cutter twice as tool 2", 6, 2, true, false, 0},
        {"the same cutter in inches", 6, 2, true, true, 0},
        {"different numbers", 8, 3, true, false, 0},
        {"the second one is not written", 8, 2, false, false, 0},
        {"the second one does not move there", 8, 2, true, false, 0, false},
    };
    for (const Case& c : cases) {
        // The setups go to the search together, so whether there is a clash must not depend on
        // which of them holds the second operation.
        for (const bool flipped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (flipped ? ", the second in the bottom setup" : ""));
            const auto setup = MakeThreeAxisSetup();
            const auto bottom = C3AxisSetup::Create(L"Bottom Setup");
            setup->AddMachineOp(numbered(WrittenOp("A", 6, 1000, 300, 18000, -1), L"Roughing", 2));
            const auto second = numbered(WrittenOp("B", c.secondDiameter, 1000, 300, 18000, -1), L"Finishing",
                                         c.secondNumber);
            second->SetEnabled(c.secondEnabled);
            if (!c.secondMoves) second->SetMoves({});
            if (c.secondInInches) {
                const std::shared_ptr<CTool> tool = second->GetTool();
                // Restates the same 6 mm cutter in inches, dividing each length by 25.4, so the
                // diameter is stored as about 0.236. The comparison has to go by real size, not by
                // the stored numbers.
                tool->SetUnits(Dimension::INCH);
                tool->SetDiameter(6 / 25.4);
                tool->SetFluteLength(tool->GetFluteLength() / 25.4);
                tool->SetOverallLength(tool->GetOverallLength() / 25.4);
                tool->SetShaftDiameter(tool->GetShaftDiameter() / 25.4);
            }
            (flipped ? bottom : setup)->AddMachineOp(second);
            const std::optional<ToolNumberClash> clash = C3AxisSetup::FindToolNumberClash({setup, bottom});
            ASSERT_EQ(clash.has_value(), c.clashNumber != 0);
            if (!clash) continue;
            EXPECT_EQ(clash->number, c.clashNumber);
            ASSERT_EQ(clash->uses.size(), 2u);
            // Uses come in the order of the setups and of the operations in them.
            EXPECT_EQ(clash->uses[0].operation, L"Roughing");
            EXPECT_EQ(clash->uses[0].tool->GetDiameterMM(), 6);
            EXPECT_EQ(clash->uses[1].operation, L"Finishing");
            EXPECT_EQ(clash->uses[1].tool->GetDiameterMM(), 8);
            // One name per use, in step with uses, so Top Setup is listed twice when both
            // operations are in it.
            const std::vector<std::wstring> setups = {L"Top Setup", flipped ? L"Bottom Setup" : L"Top Setup"};
            EXPECT_EQ(clash->setups, setups);
        }
    }
}
