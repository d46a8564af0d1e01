// The inspection command driven through the controller: its refusals, the
// margin question, the calculation with its progress window (and a Cancel
// half-way), the time estimates and the modeless dialog worked while the
// command's loop runs: hiding operations and rapids, the part, the setup
// choice and Done.
#include "commands/InspectSession.h"
#include "dialogs/InspectDialog.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "view/Scene2.h"

#include "app/controller_fixture.h"
#include "app/long_work_watch.h"
#include "commands/command_fixtures.h"
#include "commands/inspect_fixtures.h"
#include "gui/DialogAnswerer.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/progdlg.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using command_fixtures::BoxModel;
using inspect_fixtures::Cuts;
using inspect_fixtures::Op;
using inspect_fixtures::PlannedOp;
using inspect_fixtures::SetCheck;
using inspect_fixtures::SetRow;
using inspect_fixtures::WhenInspecting;
using tl::test::DialogAnswerer;

// Searches the given dialog by control name. A missing control, or one of another type, records a
// failure without ending the test and returns null, so a caller that uses the result unchecked
// would crash there.
template <class T>
T* Control(wxWindow& dialog, const char* name)
{
    auto* control = dynamic_cast<T*>(wxWindow::FindWindowByName(name, &dialog));
    EXPECT_NE(control, nullptr) << "no control " << name;
    return control;
}

// SetSelection() alone sends no event in wxWidgets, so the choice event is built by hand and
// handed to the control's handler. ProcessEvent() returns after the handler has run, so callers
// can check the new state on the next line. Choosing the index already selected still sends the
// event, which one test uses to have the same setup estimated again.
void ChooseSetup(wxWindow& dialog, int index)
{
    auto* choice = Control<wxChoice>(dialog, "idSetup");
    if (!choice) return;
    choice->SetSelection(index);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetInt(index);
    chosen.SetEventObject(choice);
    choice->GetEventHandler()->ProcessEvent(chosen);
}

// Returns the list's texts in display order, ticked or not. When the list is missing the result is
// empty and Control() has already recorded the failure.
std::vector<std::wstring> Rows(wxWindow& dialog)
{
    std::vector<std::wstring> rows;
    if (auto* list = Control<wxCheckListBox>(dialog, "idList"))
        for (unsigned i = 0; i < list->GetCount(); ++i) rows.push_back(list->GetString(i).ToStdWstring());
    return rows;
}

// Presses Cancel in the calculation's progress window as soon as it shows.
class CancelProgress
{
public:
    // RunCommand() does not return while the calculation runs, so the press has to come from a
    // timer event handled during it. The timer looks every 50 ms, and the object must be created
    // before the command starts and outlive it.
    CancelProgress()
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<wxGenericProgressDialog*>(window);
                // The timer keeps ticking after the press, so `pressed` is what limits this object
                // to one click.
                if (!dialog || pressed) continue;
                // A window found without its Cancel button is left alone, and the next tick looks
                // again.
                auto* cancel = wxDynamicCast(dialog->FindWindow(wxID_CANCEL), wxButton);
                if (!cancel) continue;
                // Read before the click, while the window is sure to be there.
                title = dialog->GetTitle().ToStdWstring();
                tl::test::Click(cancel);
                pressed = true;
            }
        });
        m_timer.Start(50);
    }
    // The timer's handler captures `this`, so no tick may come once the object is going away.
    ~CancelProgress() { m_timer.Stop(); }
    CancelProgress(const CancelProgress&) = delete;
    CancelProgress& operator=(const CancelProgress&) = delete;

    bool pressed = false;
    std::wstring title;

private:
    wxTimer m_timer;
};

class InspectCommandTest : public tl::test::ControllerTest
{
protected:
    CTolvaneDoc* Doc() { return Controller().GetDoc(); }
    InspectSession& Command() { return inspect_fixtures::Session(); }

    // A 100 x 50 x 10 mm part filling its stock, program zero at the
    // stock's minimum X and Y and its top, so the retract plane lies 5 mm
    // above zero; a margin wider than every tool used here.
    std::shared_ptr<CJob> BoxJob()
    {
        // A test case may have switched the shared preferences to inches. Setting millimetres here
        // lets each case that calls BoxJob() begin with the same display unit, so a case that
        // wants inches must set them after this call.
        SetDisplayMM(*CTolvane::GetPreferences(), true);
        Doc()->SetGeometry(BoxModel(100, 50, 10));
        // Every call replaces both the part and the job, so looping tests do not carry operations,
        // margins or setups from one case to the next.
        Doc()->SetJob(CJob::Create());
        const std::shared_ptr<CJob> job = Doc()->GetJob();
        job->SetStock(CRectStock::Make(Point(0, 0, 0), Point(100, 50, 10)));
        job->SetProgramZeroModes(0, 0, 1);
        job->SetRetractHeight(5.0);
        job->SetMargin(10.0);
        return job;
    }

    // Every operation of every setup of the document's job.
    std::vector<std::shared_ptr<CMachineOp>> AllOps()
    {
        // Read from the document's current job on each call, so the list follows a job that a test
        // has replaced.
        std::vector<std::shared_ptr<CMachineOp>> ops;
        for (const auto& setup : Doc()->GetJob()->GetSetups())
            for (const auto& op : setup->GetMachineOps()) ops.push_back(op);
        return ops;
    }
};

TEST_F(InspectCommandTest, RefusesAJobWithNothingToMachine)
{
    struct Case
    {
        const char* name;
        bool part;
        bool setups;
        bool operation;
        const char* error;
    };
    // The first case has setups and an operation and lacks only the part, so its message shows
    // that the empty part alone is enough to refuse. The other two have a part and differ in
    // whether the job has a setup to look in.
    const Case cases[] = {
        {"an empty part, though the job has operations", false, true, true, "No file loaded."},
        {"a job without setups", true, false, false, "Job has no setups"},
        {"a first setup without operations", true, true, false, "Job has no machine operations"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shell gathers errors across cases, and the check below compares the whole list with
        // one message.
        shell.errors.clear();
        BoxJob();
        // Must come before the operation is added: AddMachineOp() goes to whichever job the
        // document holds at that moment.
        if (!c.setups) Doc()->SetJob(std::make_shared<command_fixtures::JobWithoutSetup>());
        if (c.operation) Doc()->GetJob()->AddMachineOp(Op(L"A", 500, 100, Cuts(0, 0, -1, {{100, 0}})));
        if (!c.part) Doc()->SetGeometry(std::make_shared<CPolygonModel2>());
        DialogAnswerer answerer;
        EXPECT_FALSE(Controller().RunCommand("InspectToolpath"));
        EXPECT_EQ(shell.errors, std::vector<std::string>{c.error});
        EXPECT_TRUE(answerer.seen().empty());
        EXPECT_EQ(Command().GetDialog(), nullptr);
        // Only the first case adds an operation, so that is where this check has something to look
        // at: the refusal must come before any calculation clears its dirty flag.
        for (const auto& op : AllOps()) EXPECT_TRUE(op->IsDirty()) << "nothing was calculated";
        Doc()->GetJob()->ClearMachineOps();
    }
}

TEST_F(InspectCommandTest, OffersToWidenTheMarginToTheLargestTool)
{
    struct Case
    {
        const char* name;
        bool displayMM;
        bool wholeStock;
        double margin;
        int answer; // wxID_NONE: no question expected
        const wchar_t* offer;
        double marginAfter;
    };
    // Each job holds tools of 3 and 6.35 mm. A margin of exactly 6.35 raises no question, so only
    // a smaller one does. With the whole stock machined even a margin of 0 is accepted. In the
    // inch case 6.35 / 25.4 is offered as 0.250, yet the job still stores 6.35, because the margin
    // is kept in millimetres whatever is displayed.
    const Case cases[] = {
        {"the margin equals the largest tool", true, false, 6.35, wxID_NONE, L"", 6.35},
        {"the job machines the whole stock", true, true, 0.0, wxID_NONE, L"", 0.0},
        {"millimetres shown, No keeps the margin", true, false, 3.0, wxID_NO, L" 6.350 mm?", 3.0},
        {"inches shown, Yes stores the tool's diameter in millimetres", false, false, 3.0, wxID_YES,
         L" 0.250 in?", 6.35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<CJob> job = BoxJob();
        // Has to follow BoxJob(), which sets the display back to millimetres.
        SetDisplayMM(*CTolvane::GetPreferences(), c.displayMM);
        job->SetWholeStock(c.wholeStock);
        job->SetMargin(c.margin);
        job->AddMachineOp(Op(L"Small", 500, 100, Cuts(0, 0, -1, {{100, 0}}), 3.0));
        job->AddMachineOp(Op(L"Large", 500, 100, Cuts(0, 0, -1, {{100, 0}}), 6.35));
        // Cleared after the job is set up, so the panel refreshes counted below are those of the
        // command alone.
        shell.calls.clear();

        DialogAnswerer answerer;
        // The answer is queued before the command runs, because the question is put inside
        // RunCommand(). Cases without a question queue nothing, and then both `unexpected()` and
        // `seen()` must stay empty-handed.
        if (c.answer != wxID_NONE) answerer.Answer(c.answer);
        // Nothing is done in the dialog: it is enough that it opens, which it must do after No as
        // well as after Yes.
        WhenInspecting inspect([](InspectDialog&) {});
        EXPECT_TRUE(Controller().RunCommand("InspectToolpath"));
        EXPECT_TRUE(inspect.ran()) << "the dialog opened after the question";
        EXPECT_EQ(answerer.unexpected(), 0);
        if (c.answer == wxID_NONE) {
            EXPECT_TRUE(answerer.seen().empty());
        } else {
            ASSERT_EQ(answerer.seen().size(), 1u);
            EXPECT_EQ(answerer.seen()[0].title, L"Warning");
            EXPECT_EQ(answerer.seen()[0].message,
                      std::wstring(L"It is recommended that the \"Distance Around Geometry\" is set to the "
                                   L"diameter of your biggest tool.  Would you like to change it to") +
                          c.offer);
        }
        EXPECT_NEAR(job->GetMargin(), c.marginAfter, 1e-9);
        const int refreshes =
            static_cast<int>(std::count(shell.calls.begin(), shell.calls.end(), "side panel"));
        EXPECT_EQ(refreshes, c.answer == wxID_YES ? 2 : 1) << "Yes refreshes the panel before the run's own";
        job->ClearMachineOps();
    }
}

TEST_F(InspectCommandTest, EstimatesEveryOperationAndListsTheEnabledOnes)
{
    const std::shared_ptr<CJob> job = BoxJob();
    // Times by hand: rapids are free; plunges, cuts and the final retract
    // (from the cut height back to 5 mm) take length / rate.
    auto a = Op(L"Pocket A", 500, 100, Cuts(0, 0, -1, {{100, 0}, {100, 50}})); // 6/100 + 150/500 + 6/500
    auto c = Op(L"Disabled C", 1000, 100, Cuts(0, 0, -1, {{100, 0}}));         // 6/100 + 100/1000 + 6/1000
    auto b = Op(L"Contour B", 250, 100, Cuts(0, 0, -2, {{0, 50}}));            // 7/100 + 50/250 + 7/250
    // Calculated before it was disabled: it keeps its moves, and the
    // calculation that the others start marks it stale again.
    c->SetMoves(c->planned);
    c->ClearDirty();
    c->SetEnabled(false);
    // The disabled operation is added in the middle on purpose. The minutes keep a slot for it, so
    // Contour B is at index 2 there but is the second row of the list: row numbers and operation
    // numbers differ once an operation is disabled.
    for (const auto& op : {a, c, b}) job->AddMachineOp(op);
    // The sums are 0.372, 0.166 and 0.298 minutes. The list rounds to one decimal, so Pocket A
    // reads 0.4 and Contour B 0.3, while C has an estimate but no row.
    const double expected[] = {0.06 + 0.3 + 0.012, 0.06 + 0.1 + 0.006, 0.07 + 0.2 + 0.028};

    std::vector<std::wstring> rows;
    std::size_t shownOps = 0;
    std::size_t feedOverlays = 0;
    // Runs inside RunCommand(), while the dialog is open. The rows and overlays are copied out
    // here because Done empties the overlay lists, whereas the minutes can still be read from the
    // session after the command.
    WhenInspecting inspect([&](InspectDialog& dialog) {
        rows = Rows(dialog);
        shownOps = dialog.GetShownOps().size();
        feedOverlays = Command().GetFeedOverlays().size();
    });
    tl::test::LongWorkSeen work;
    EXPECT_TRUE(Controller().RunCommand("InspectToolpath"));
    ASSERT_TRUE(inspect.ran());
    // The estimate is made on a worker behind the busy window.
    EXPECT_EQ(work.texts, (std::vector<std::wstring>{L"Calculate Setup", L"Calculating Machining Time"}));

    EXPECT_EQ(a->calculations, 1);
    EXPECT_EQ(b->calculations, 1);
    EXPECT_EQ(c->calculations, 0) << "a disabled operation is not calculated";
    const auto& minutes = Command().GetOpMinutes();
    ASSERT_EQ(minutes.size(), 1u);
    ASSERT_EQ(minutes[0].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(minutes[0][i], expected[i], 1e-6) << "operation " << i;
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"Pocket A (0.4 minutes)", L"Contour B (0.3 minutes)"}));
    EXPECT_EQ(shownOps, 2u);
    EXPECT_EQ(feedOverlays, 2u) << "the disabled operation is not drawn";

    // Nothing enabled is stale: no progress window, no calculation, the same
    // estimates, though the disabled operation is stale.
    EXPECT_TRUE(c->IsDirty());
    // Overwrites `rows`, so the comparison below is with the second run's list. The calculation
    // counts must still be 1 from the first run.
    WhenInspecting again([&](InspectDialog& dialog) { rows = Rows(dialog); });
    EXPECT_TRUE(Controller().RunCommand("InspectToolpath"));
    ASSERT_TRUE(again.ran());
    EXPECT_EQ(a->calculations, 1);
    EXPECT_EQ(b->calculations, 1);
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"Pocket A (0.4 minutes)", L"Contour B (0.3 minutes)"}));
    EXPECT_NEAR(Command().GetOpMinutes()[0][1], expected[1], 1e-6);
}

TEST_F(InspectCommandTest, ACancelledCalculationOpensNothingAndLeavesEveryStaleOperationStale)
{
    // The flip job adds a second setup, to show that a cancel during the first setup also stops
    // the work on the ones after it.
    for (const bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "flip job" : "3-axis job");
        shell.errors.clear();
        const std::shared_ptr<CJob> job = BoxJob();
        if (flip) job->MakeFlipSetups();
        // Placed first and made to wait for the cancel, so the press arrives during its
        // calculation and the operations behind it have not started.
        auto slow = Op(L"Slow", 500, 100, {});
        slow->waitForCancel = true;
        // "Bottom" is created for both jobs but added only to the flip job. In the 3-axis run it
        // belongs to no setup, so its checks below hold trivially there and matter only in the
        // flip run.
        const std::vector<std::shared_ptr<PlannedOp>> ops = {
            slow, Op(L"After", 500, 100, Cuts(0, 0, -1, {{1, 0}})),
            Op(L"Bottom", 500, 100, Cuts(0, 0, -1, {{1, 0}}))};
        job->GetSetup(0)->AddMachineOp(ops[0]);
        job->GetSetup(0)->AddMachineOp(ops[1]);
        if (flip) job->GetSetup(1)->AddMachineOp(ops[2]);

        DialogAnswerer answerer;
        CancelProgress cancel;
        WhenInspecting inspect([](InspectDialog&) {});
        EXPECT_FALSE(Controller().RunCommand("InspectToolpath"));
        EXPECT_TRUE(cancel.pressed);
        EXPECT_EQ(cancel.title, L"Calculate Setup");
        EXPECT_FALSE(inspect.ran()) << "no dialog after a cancel";
        EXPECT_TRUE(answerer.seen().empty()) << "no error text box";
        EXPECT_TRUE(shell.errors.empty()) << "a user's own cancel is no error";
        // Includes "Slow", which was begun but not finished: it must stay dirty so that the next
        // inspection calculates it.
        for (const auto& op : ops) EXPECT_TRUE(op->IsDirty()) << op->GetName();
        EXPECT_EQ(ops[1]->calculations, 0);
        EXPECT_EQ(ops[2]->calculations, 0);
    }
}

TEST_F(InspectCommandTest, TheDialogHidesOperationsRapidsAndThePartAndDoneRestoresThem)
{
    const std::shared_ptr<CJob> job = BoxJob();
    auto a = Op(L"A", 500, 100, Cuts(0, 0, -1, {{100, 0}}));
    auto b = Op(L"B", 500, 100, Cuts(0, 50, -1, {{100, 50}}));
    job->AddMachineOp(a);
    job->AddMachineOp(b);
    scene2::registry& registry = scene2::registry::Get();
    // The registry is shared by the whole program, so the test compares counts with this one
    // instead of expecting absolute numbers.
    const int objectsBefore = registry.GetCount();
    std::vector<int> handles;

    WhenInspecting inspect([&](InspectDialog& dialog) {
        InspectSession& command = Command();
        EXPECT_EQ(wxWindow::FindWindowByName("INSPECT_TOOLPATH"), &dialog) << "found by its layout's name";
        EXPECT_EQ(dialog.GetTitle(), "Inspect Toolpath");
        EXPECT_TRUE(Control<wxCheckBox>(dialog, "idShowGeometry")->GetValue());
        EXPECT_TRUE(Control<wxCheckBox>(dialog, "idShowRapids")->GetValue());
        EXPECT_EQ(command.GetFeedOverlays().size(), 2u);
        EXPECT_EQ(command.GetRapidOverlays().size(), 2u);

        // Clearing a row takes away both of the operation's overlays, feed and rapid, and turns
        // off the operation's own visible flag.
        SetRow(dialog, 0, false);
        EXPECT_FALSE(a->IsVisible());
        EXPECT_EQ(command.GetFeedOverlays().size(), 1u);
        EXPECT_EQ(command.GetRapidOverlays().size(), 1u);
        // Estimated again while hidden, it keeps its time.
        ChooseSetup(dialog, 0);
        // Each operation takes 6/100 + 100/500 + 6/500 = 0.272 minutes, shown as 0.3. Choosing the
        // setup again must neither drop the hidden row nor tick it again.
        EXPECT_EQ(Rows(dialog), (std::vector<std::wstring>{L"A (0.3 minutes)", L"B (0.3 minutes)"}));
        EXPECT_FALSE(a->IsVisible());
        SetRow(dialog, 0, true);
        EXPECT_TRUE(a->IsVisible());
        EXPECT_EQ(command.GetFeedOverlays().size(), 2u);

        // Rapids are switched off for all operations at once and stay off for the rest of these
        // steps, which the object count further down depends on.
        SetCheck(dialog, "idShowRapids", false);
        EXPECT_FALSE(command.GetShowRapids());
        EXPECT_TRUE(command.GetRapidOverlays().empty());
        EXPECT_EQ(command.GetFeedOverlays().size(), 2u);

        SetCheck(dialog, "idShowGeometry", false);
        EXPECT_TRUE(command.IsHidingGeometry());
        SetCheck(dialog, "idShowGeometry", true);
        EXPECT_FALSE(command.IsHidingGeometry());
        // Simulate shows the part's box ticked first, whatever it shows then.
        SetCheck(dialog, "idShowGeometry", false);
        tl::test::Click(wxWindow::FindWindowByName("idSimulate", &dialog));
        EXPECT_TRUE(Control<wxCheckBox>(dialog, "idShowGeometry")->GetValue());
        EXPECT_TRUE(command.GetShowGeometry());

        // Hidden when Done is pressed: Done shows it again.
        SetRow(dialog, 1, false);
        EXPECT_FALSE(b->IsVisible());
        // Copied before Done, which empties the session's list. Only A's feed overlay is left in
        // it, because row 1 has just been cleared.
        handles = command.GetFeedOverlays();
        // Left: the shown operation's overlay and the simulated stock.
        ASSERT_NE(command.GetSimMeshHandle(), -1);
        // The two extra objects are A's feed overlay and the simulated stock: B is hidden and
        // rapids are off. An overlay that was dropped from the lists but left in the scene would
        // show up here.
        EXPECT_EQ(registry.GetCount(), objectsBefore + 2);
        tl::test::Click(wxWindow::FindWindowByName("idDone", &dialog));
        // The click is handled before it returns, so the dialog has already ended here. The check
        // asks the session and does not touch `dialog` again.
        EXPECT_FALSE(command.IsDialogOpen());
    });
    EXPECT_TRUE(Controller().RunCommand("InspectToolpath"));
    ASSERT_TRUE(inspect.ran());
    EXPECT_TRUE(a->IsVisible());
    EXPECT_TRUE(b->IsVisible());
    EXPECT_TRUE(Command().GetFeedOverlays().empty());
    EXPECT_TRUE(Command().GetRapidOverlays().empty());
    // The session's lists being empty does not prove the scene was cleared, so each remembered
    // handle is looked up in the registry itself.
    for (int handle : handles) EXPECT_FALSE(registry.IsVisible(handle)) << "overlay " << handle << " removed";
    EXPECT_EQ(registry.GetCount(), objectsBefore);
    // After Done the session must let go of the job and document, so nothing from this inspection
    // is used by a later one.
    EXPECT_EQ(Command().GetJob(), nullptr);
    EXPECT_EQ(Command().GetDoc(), nullptr);
    EXPECT_FALSE(Command().IsHidingGeometry());
}

TEST_F(InspectCommandTest, EndedOtherThanByDoneTheOverlaysStayUntilTheNextInspection)
{
    struct Case
    {
        const char* name;
        std::function<void(InspectDialog&)> end;
    };
    // Both ways end the command without passing through Done, whose clean-up the previous test
    // covers. They must leave the session in the same state, so the checks are shared.
    const Case cases[] = {
        {"the program stops", [](InspectDialog&) { inspect_fixtures::Command().Stop(); }},
        {"the dialog is closed", [](InspectDialog& dialog) { dialog.Close(); }},
    };
    scene2::registry& registry = scene2::registry::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<CJob> job = BoxJob();
        auto a = Op(L"A", 500, 100, Cuts(0, 0, -1, {{100, 0}}));
        auto b = Op(L"B", 500, 100, Cuts(0, 50, -1, {{100, 50}}));
        job->AddMachineOp(a);
        job->AddMachineOp(b);
        // Row 0 is hidden before the end, which gives the checks afterwards a flag that Done would
        // have reset and an overlay list with one entry instead of two.
        WhenInspecting inspect([&](InspectDialog& dialog) {
            SetRow(dialog, 0, false);
            c.end(dialog);
        });
        EXPECT_TRUE(Controller().RunCommand("InspectToolpath"));
        ASSERT_TRUE(inspect.ran());
        EXPECT_EQ(Command().GetDialog(), nullptr);
        EXPECT_FALSE(a->IsVisible()) << "hidden until the next inspection";
        // A copy, because the next inspection replaces the session's list. Its single entry
        // belongs to B, the operation still shown.
        const std::vector<int> left = Command().GetFeedOverlays();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(registry.IsVisible(left[0]));

        // The second inspection runs on the same job, where A is still marked hidden, so its start
        // has to set the flag again and draw both overlays.
        WhenInspecting next([&](InspectDialog& dialog) {
            EXPECT_TRUE(a->IsVisible()) << "every inspection starts with all shown";
            EXPECT_EQ(dialog.GetShownOps().size(), 2u);
            EXPECT_EQ(Command().GetFeedOverlays().size(), 2u);
        });
        EXPECT_TRUE(Controller().RunCommand("InspectToolpath"));
        ASSERT_TRUE(next.ran());
        EXPECT_FALSE(registry.IsVisible(left[0])) << "replaced by the next inspection's overlays";
    }
}

TEST_F(InspectCommandTest, ChoosingTheSecondSetupOfAFlipJobShowsItsOperations)
{
    const std::shared_ptr<CJob> job = BoxJob();
    job->MakeFlipSetups();
    // The setups get different numbers of operations, so rows or overlays kept from the first
    // setup would be noticed after the change.
    job->GetSetup(0)->AddMachineOp(Op(L"Top roughing", 500, 100, Cuts(0, 0, -1, {{100, 0}})));
    job->GetSetup(1)->AddMachineOp(Op(L"Bottom roughing", 500, 100, Cuts(0, 0, -1, {{100, 0}})));
    job->GetSetup(1)->AddMachineOp(Op(L"Bottom finishing", 100, 100, Cuts(0, 0, -1, {{50, 0}})));

    std::vector<std::wstring> choices;
    std::vector<std::wstring> rowsBefore;
    std::vector<std::wstring> rowsAfter;
    WhenInspecting inspect([&](InspectDialog& dialog) {
        auto* choice = Control<wxChoice>(dialog, "idSetup");
        for (unsigned i = 0; i < choice->GetCount(); ++i)
            choices.push_back(choice->GetString(i).ToStdWstring());
        // Taken before any change, as the dialog opens on the first setup.
        rowsBefore = Rows(dialog);
        // The part hidden first: another setup draws it again, the box stays clear.
        SetCheck(dialog, "idShowGeometry", false);
        // Created only now, so it sees the work of the setup change and none from the command's
        // start. The expected text is the estimate alone: the toolpaths of both setups were
        // calculated before the dialog opened.
        tl::test::LongWorkSeen work;
        ChooseSetup(dialog, 1);
        EXPECT_EQ(work.texts, std::vector<std::wstring>{L"Calculating Machining Time"})
            << "estimated again on a worker behind the busy window";
        EXPECT_EQ(work.notWorking, 0);
        rowsAfter = Rows(dialog);
        EXPECT_EQ(Command().GetSelectedSetup(), 1);
        EXPECT_EQ(Command().GetFeedOverlays().size(), 2u);
        EXPECT_FALSE(Command().IsHidingGeometry());
        EXPECT_FALSE(Control<wxCheckBox>(dialog, "idShowGeometry")->GetValue());
    });
    EXPECT_TRUE(Controller().RunCommand("InspectToolpath"));
    ASSERT_TRUE(inspect.ran());
    EXPECT_EQ(choices, (std::vector<std::wstring>{L"Top Setup", L"Bottom Setup"}));
    // 6 mm plunged at 100, the cut at its feed rate, 6 mm retracted at it.
    EXPECT_EQ(rowsBefore, std::vector<std::wstring>{L"Top roughing (0.3 minutes)"});
    // Bottom roughing takes 0.06 + 100/500 + 6/500 = 0.272 minutes. The finishing cut runs at 100,
    // so it takes 0.06 + 50/100 + 6/100 = 0.62, shown as 0.6.
    EXPECT_EQ(rowsAfter, (std::vector<std::wstring>{L"Bottom roughing (0.3 minutes)",
                                                    L"Bottom finishing (0.6 minutes)"}));
}

} // namespace
