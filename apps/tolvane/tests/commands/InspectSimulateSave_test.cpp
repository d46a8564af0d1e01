// The cut simulation and the G-code files of the inspection, driven through
// the inspection dialog's buttons while "InspectToolpath" runs: the grey
// simulated stock in place of the part, Show Geometry with a simulation, a
// cancelled simulation, the save dialog of each setup, a save with nothing
// ticked, what the job's changes do to the times and the file, and a
// failing action, told and survived.

#include "commands/InspectSession.h"
#include "commands/JobGcodeOutput.h"
#include "commands/MachiningTimeEstimate.h"
#include "dialogs/InspectDialog.h"

#include "controller/DataFolders.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "post/CPostOutput.h"
#include "post/PostFileChooser.h"
#include "post/WxPostDialogs.h"
#include "view/Scene2.h"

#include "app/controller_fixture.h"
#include "commands/command_fixtures.h"
#include "commands/inspect_fixtures.h"
#include "core/test_temp.h"
#include "gui/DialogAnswerer.h"
#include "post/scripted_post_dialogs.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/job/Undo.h"

#include "camlib/cutsim/CutsimActionOutput.h"
#include "camlib/paths/CCalcTimeOutput.h"
#include "camlib/paths/CMove.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"
#include "tl/core/file_utils.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/progdlg.h>
#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using inspect_fixtures::Cuts;
using inspect_fixtures::Op;
using inspect_fixtures::PlannedOp;
using inspect_fixtures::WhenInspecting;
using tl::test::DialogAnswerer;

wxButton* Button(const char* name)
{
    return dynamic_cast<wxButton*>(wxWindow::FindWindowByName(name));
}

wxCheckBox* CheckBox(const char* name)
{
    return dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName(name));
}

void TickShowGeometry(bool ticked)
{
    wxCheckBox* box = CheckBox("idShowGeometry");
    ASSERT_NE(box, nullptr);
    tl::test::Tick(*box->GetParent(), box->GetId(), ticked);
}

void ChooseSetup(int index)
{
    auto* choice = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName("idSetup"));
    ASSERT_NE(choice, nullptr);
    choice->SetSelection(index);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetInt(index);
    chosen.SetEventObject(choice);
    choice->GetEventHandler()->ProcessEvent(chosen);
}

std::vector<std::wstring> Rows()
{
    std::vector<std::wstring> rows;
    if (auto* list = dynamic_cast<wxCheckListBox*>(wxWindow::FindWindowByName("idList")))
        for (unsigned i = 0; i < list->GetCount(); ++i) rows.push_back(list->GetString(i).ToStdWstring());
    return rows;
}

std::string Program(const fs::path& file)
{
    std::string text;
    EXPECT_TRUE(readFile(file.wstring(), text)) << file;
    return text;
}

/// An operation whose writing throws while `failOn` answers true for the
/// output it is written to, as a full disk or a broken post would.
class FailingOp : public PlannedOp
{
public:
    std::function<bool(COutput*)> failOn;

    bool Output(COutput* out, const std::shared_ptr<tl::progress>& progress) override
    {
        if (failOn && failOn(out)) throw std::runtime_error("the disk is full");
        return PlannedOp::Output(out, progress);
    }
};

/// Presses the Cancel button of the progress window that is open.
// True when a progress window was there and its Cancel was pressed.
bool PressProgressCancel()
{
    bool pressed = false;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxGenericProgressDialog*>(window);
        if (!dialog) continue;
        if (auto* cancel = wxDynamicCast(dialog->FindWindow(wxID_CANCEL), wxButton)) {
            tl::test::Click(cancel);
            pressed = true;
        }
    }
    return pressed;
}

class InspectSimulateSave : public tl::test::ControllerTest
{
protected:
    void TearDown() override
    {
        SetPostDialogs(nullptr);
        if (m_exeDir) SetExeDir(*m_exeDir);
        if (!m_folder.empty()) fs::remove_all(m_folder);
        tl::test::ControllerTest::TearDown();
    }

    CTolvaneDoc* Doc() { return Controller().GetDoc(); }
    std::shared_ptr<CJob> Job() { return Doc()->GetJob(); }

    /// The slot's moves: 5 deep along y = 20, to and fro `passes` times.
    static std::vector<std::shared_ptr<CMove>> Slot(int passes)
    {
        std::vector<Point2d> path;
        for (int i = 0; i < passes; ++i) path.emplace_back(i % 2 == 0 ? 50.0 : 10.0, 20.0);
        return Cuts(10, 20, -5, path);
    }

    /// A 60 x 40 x 20 part in a block of its size, and one operation that
    /// cuts the slot `passes` times (`op`, when given, with those moves).
    void Prepare(bool flip, int passes = 1, std::shared_ptr<PlannedOp> op = nullptr)
    {
        Doc()->SetGeometry(command_fixtures::BoxModel(60, 40, 20));
        if (flip) Job()->MakeFlipSetups();
        Job()->SetStock(CRectStock::Make(Point(0, 0, 0), Point(60, 40, 20)));
        Job()->SetRetractHeight(5.0);
        Job()->SetMargin(10.0);
        const std::shared_ptr<PlannedOp> planned = Op(L"Slot", 1000, 300, Slot(passes), 6.0);
        if (op) {
            op->SetName(planned->GetName());
            op->SetTool(planned->GetTool());
            op->SetFeedRateMM(1000);
            op->SetPlungeRateMM(300);
            op->planned = planned->planned;
        }
        ASSERT_TRUE(Job()->AddMachineOp(op ? op : planned));
    }

    /// The job's only operation, as the test planned it.
    std::shared_ptr<PlannedOp> TheOp()
    {
        return std::dynamic_pointer_cast<PlannedOp>(Job()->GetSetup(0)->GetMachineOps().at(0));
    }

    /// Installs `dialogs` as the save's dialogs (until the test ends) with
    /// the posts shipped beside the program in the build tree, and a fresh
    /// folder for the files; returns the index of the generic millimetre
    /// post in the save dialog's type list (-1 when it is missing).
    int UsePosts(post_test::ScriptedDialogs& dialogs)
    {
        m_folder = tl::test::TempPath("inspect_save");
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        if (!m_exeDir) m_exeDir = GetExeDir();
        SetExeDir(fs::canonical("/proc/self/exe").parent_path().wstring());
        SetPostDialogs(&dialogs);
        post_test::ScriptedDialogs scan;
        PostFileChooser chooser(*CTolvane::GetPreferences(), scan);
        if (!chooser.ScanPostsDir(GetPostsDir())) return -1;
        for (size_t i = 0; i < chooser.GetPosts().size(); ++i)
            if (chooser.GetPosts()[i].description.starts_with(L"GRBL mill (mm)")) return static_cast<int>(i);
        return -1;
    }
    const fs::path& Folder() const { return m_folder; }

    /// Runs the inspection with `steps` done in its dialog, then Done.
    void Inspect(const std::function<void(InspectSession&)>& steps)
    {
        WhenInspecting when([&steps](InspectDialog&) { steps(inspect_fixtures::Session()); });
        EXPECT_TRUE(Controller().RunCommand("InspectToolpath")) << ::testing::PrintToString(shell.errors);
        EXPECT_TRUE(when.ran()) << "the inspection dialog never opened";
    }

private:
    std::optional<std::wstring> m_exeDir;
    fs::path m_folder;
};

TEST_F(InspectSimulateSave, TheSimulatedStockTakesThePartsPlaceUntilHidden)
{
    ASSERT_NO_FATAL_FAILURE(Prepare(false));
    int shownHandle = -1;
    Inspect([&shownHandle](InspectSession& inspect) {
        scene2::registry& scene = scene2::registry::Get();
        wxButton* simulate = Button("idSimulate");
        ASSERT_NE(simulate, nullptr);
        tl::test::Click(simulate);
        shownHandle = inspect.GetSimMeshHandle();
        EXPECT_NE(shownHandle, -1);
        EXPECT_TRUE(scene.IsVisible(shownHandle));
        EXPECT_TRUE(inspect.IsHidingGeometry()) << "the part is not drawn under the simulated stock";
        EXPECT_EQ(simulate->GetLabel(), "Hide Simulation");

        // Show Geometry now hides the simulated stock; the part stays hidden.
        TickShowGeometry(false);
        EXPECT_FALSE(scene.IsVisible(shownHandle));
        EXPECT_TRUE(inspect.IsHidingGeometry());

        // Hide Simulation ticks Show Geometry again first, so the part returns.
        tl::test::Click(simulate);
        EXPECT_EQ(inspect.GetSimMeshHandle(), -1);
        EXPECT_EQ(scene.IsVisible(shownHandle), false) << "the mesh left the scene";
        EXPECT_TRUE(CheckBox("idShowGeometry")->GetValue());
        EXPECT_FALSE(inspect.IsHidingGeometry());
        EXPECT_EQ(simulate->GetLabel(), "Simulate Toolpath");

        // Simulating again with Show Geometry clear shows the new mesh.
        TickShowGeometry(false);
        tl::test::Click(simulate);
        EXPECT_NE(inspect.GetSimMeshHandle(), -1);
        EXPECT_TRUE(scene.IsVisible(inspect.GetSimMeshHandle()));
    });
    EXPECT_EQ(inspect_fixtures::Session().GetSimMeshHandle(), -1) << "Done removes the simulated stock";
    EXPECT_NE(shownHandle, -1);
}

TEST_F(InspectSimulateSave, ACancelledSimulationShowsNothing)
{
    // Enough passes that the cut is still being simulated when Cancel comes.
    ASSERT_NO_FATAL_FAILURE(Prepare(false, 600));
    Inspect([](InspectSession& inspect) {
        // Cancel as soon as the progress window stands, however busy the
        // machine: a press at a fixed time could come after the cut ended.
        wxTimer press;
        press.Bind(wxEVT_TIMER, [&press](wxTimerEvent&) {
            if (PressProgressCancel()) press.Stop();
        });
        press.Start(5);
        tl::test::Click(Button("idSimulate"));
        press.Stop();
        EXPECT_EQ(inspect.GetSimMeshHandle(), -1);
        EXPECT_FALSE(inspect.IsHidingGeometry());
        EXPECT_EQ(Button("idSimulate")->GetLabel(), "Simulate Toolpath");
    });
}

TEST_F(InspectSimulateSave, EachSetupIsSavedThroughItsOwnSaveDialog)
{
    ASSERT_NO_FATAL_FAILURE(Prepare(true));
    post_test::ScriptedDialogs dialogs;
    const int grbl = UsePosts(dialogs);
    ASSERT_GE(grbl, 0);
    const fs::path folder = Folder();
    dialogs.saves.push_back({PostDialogs::kCancel, 0, L""}); // Top Setup: cancelled
    dialogs.saves.push_back({PostDialogs::kOk, grbl, (folder / "bottom").wstring()});
    Inspect([](InspectSession&) { tl::test::Click(Button("idSave")); });

    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[0].title, L"Top Setup");
    EXPECT_EQ(dialogs.requests[1].title, L"Bottom Setup");
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(fs::exists(folder / "top.nc"));
    std::string text;
    ASSERT_TRUE(readFile((folder / "bottom.nc").wstring(), text));
    // The bottom setup's own moves (its copy of the operation plunges to the
    // bottom of its box) and the post's END text.
    EXPECT_NE(text.find("G1 X0.000 Y0.000 Z-12.700"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("M30\n")) << "a complete program";
}

TEST_F(InspectSimulateSave, SaveAndSimulateFirstCalculateWhatChangedSinceTheInspectionOpened)
{
    ASSERT_NO_FATAL_FAILURE(Prepare(false));
    const std::shared_ptr<PlannedOp> op = TheOp();
    ASSERT_NE(op, nullptr);
    post_test::ScriptedDialogs dialogs;
    const int grbl = UsePosts(dialogs);
    ASSERT_GE(grbl, 0);
    const fs::path saved = Folder() / "saved";
    const fs::path reference = Folder() / "reference";
    fs::create_directories(saved);
    fs::create_directories(reference);
    dialogs.saves.push_back({PostDialogs::kOk, grbl, (saved / "slot").wstring()});
    dialogs.saves.push_back({PostDialogs::kCancel, 0, L""});
    std::string before;
    Inspect([&](InspectSession& inspect) {
        EXPECT_EQ(op->calculations, 1);
        EXPECT_EQ(inspect.GetCalculatedRevision(), Doc()->GetRevision());
        // The program of the moves shown now, for comparison.
        dialogs.saves.push_front({PostDialogs::kOk, grbl, (reference / "before").wstring()});
        WriteJobGcode(*Job(), Doc()->GetUnits());
        before = Program(reference / "before.nc");

        // A job setting changes while the inspection is open, and with it
        // the slot the operation will cut: three passes instead of one.
        Job()->SetTolerance(0.1);
        op->planned = Slot(3);
        Doc()->Commit(CTolvaneDoc::Stale::AllOperations);
        inspect.SaveToolpaths();
        EXPECT_EQ(op->calculations, 2) << "the program is written from toolpaths of the job as it is";
        EXPECT_EQ(inspect.GetCalculatedRevision(), Doc()->GetRevision());

        Job()->SetMargin(4.0);
        Doc()->Commit(CTolvaneDoc::Stale::AllOperations);
        EXPECT_TRUE(inspect.SimulateCallback());
        EXPECT_EQ(op->calculations, 3) << "the simulation cuts the toolpaths of the job as it is";
        EXPECT_TRUE(inspect.SimulateCallback() == false) << "hidden again";

        // A change no toolpath depends on (an operation's own flags or its
        // place in the list) needs no calculation, but what is shown and
        // written follows it.
        Doc()->Commit(CTolvaneDoc::Stale::Nothing);
        inspect.SaveToolpaths();
        EXPECT_EQ(op->calculations, 3);
        EXPECT_EQ(inspect.GetCalculatedRevision(), Doc()->GetRevision());
    });
    EXPECT_EQ(dialogs.requests.size(), 3u);
    EXPECT_TRUE(dialogs.messages.empty()) << ::testing::PrintToString(dialogs.messages);

    // The file holds the job's moves as they are now, as the same post
    // writes them from the job after the inspection, not those shown when
    // the inspection opened.
    dialogs.saves.push_back({PostDialogs::kOk, grbl, (reference / "slot").wstring()});
    WriteJobGcode(*Job(), Doc()->GetUnits());
    const std::string written = Program(saved / "slot.nc");
    EXPECT_EQ(written, Program(reference / "slot.nc"));
    EXPECT_NE(written, before);
    EXPECT_TRUE(written.ends_with("M30\n")) << written;
}

TEST_F(InspectSimulateSave, WithNothingTickedTheSaveSaysSoAndWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Prepare(false));
    post_test::ScriptedDialogs dialogs;
    const int grbl = UsePosts(dialogs);
    ASSERT_GE(grbl, 0);
    dialogs.saves.push_back({PostDialogs::kOk, grbl, (Folder() / "slot").wstring()});
    Inspect([](InspectSession& inspect) {
        ASSERT_NE(inspect.GetDialog(), nullptr);
        inspect_fixtures::SetRow(*inspect.GetDialog(), 0, false);
        tl::test::Click(Button("idSave"));
        EXPECT_TRUE(inspect.IsDialogOpen());
    });
    EXPECT_TRUE(dialogs.requests.empty()) << "no post or file is asked for";
    EXPECT_EQ(dialogs.messages, std::vector<std::wstring>{L"Error: No operation with toolpaths is ticked."});
    EXPECT_FALSE(fs::exists(Folder() / "slot.nc"));
    EXPECT_TRUE(fs::is_empty(Folder()));
}

TEST_F(InspectSimulateSave, AfterARecalculationTheListShowsTheTimesOfTheJobAsItIsNow)
{
    // The part is scaled (the slot gets three passes) with an undo entry,
    // the toolpaths are calculated, and the scaling is undone while the
    // inspection is open; the save calculates again.
    ASSERT_NO_FATAL_FAILURE(Prepare(false));
    const std::shared_ptr<PlannedOp> op = TheOp();
    ASSERT_NE(op, nullptr);
    Doc()->Apply(
        [op] {
            op->planned = Slot(3);
            return tlUndoFunction::Create(L"Scale", [op] {
                op->planned = Slot(1);
                return true;
            });
        },
        CTolvaneDoc::Stale::AllOperations);
    post_test::ScriptedDialogs dialogs;
    ASSERT_GE(UsePosts(dialogs), 0);
    dialogs.saves.push_back({PostDialogs::kCancel, 0, L""});
    std::vector<std::wstring> scaled;
    std::vector<std::wstring> undone;
    Inspect([&](InspectSession& inspect) {
        scaled = Rows();
        ASSERT_TRUE(Doc()->Undo());
        tl::test::Click(Button("idSave"));
        EXPECT_EQ(op->calculations, 2) << "the save calculated again";
        EXPECT_EQ(inspect.GetCalculatedRevision(), Doc()->GetRevision());
        undone = Rows();
    });
    const MachiningMinutes now = EstimateMachiningTime(*Job(), Doc()->GetUnits(), tl::make_progress());
    ASSERT_EQ(now.size(), 1u);
    ASSERT_EQ(now[0].size(), 1u);
    EXPECT_EQ(undone, std::vector<std::wstring>{InspectRowText(L"Slot", now[0][0])});
    EXPECT_NE(undone, scaled) << "the scaled part's time is gone";
}

TEST_F(InspectSimulateSave, AFailingActionIsToldAndTheInspectionGoesOn)
{
    struct Case
    {
        const char* name;
        std::function<bool(COutput*)> failOn;
        std::function<void()> act;
        std::wstring told;
        std::function<void(InspectSession&)> check; // after the same action succeeded
    };
    const Case cases[] = {
        {"Save Current Setup: the post's output",
         [](COutput* out) { return dynamic_cast<CPostOutput*>(out) != nullptr; },
         [] { tl::test::Click(Button("idSave")); }, L"The G-code could not be written.\nthe disk is full",
         [this](InspectSession&) { EXPECT_TRUE(fs::exists(Folder() / "slot.nc")); }},
        {"Simulate Toolpath: the simulation's output",
         [](COutput* out) { return dynamic_cast<CutsimActionOutput*>(out) != nullptr; },
         [] { tl::test::Click(Button("idSimulate")); },
         L"The toolpath could not be simulated.\nthe disk is full",
         [](InspectSession& inspect) { EXPECT_NE(inspect.GetSimMeshHandle(), -1); }},
        {"choosing the setup: the time estimate",
         [](COutput* out) { return dynamic_cast<CCalcTimeOutput*>(out) != nullptr; }, [] { ChooseSetup(0); },
         L"The setup could not be shown.\nthe disk is full",
         [](InspectSession& inspect) { EXPECT_EQ(inspect.GetFeedOverlays().size(), 1u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc()->SetJob(CJob::Create());
        auto op = std::make_shared<FailingOp>();
        ASSERT_NO_FATAL_FAILURE(Prepare(false, 1, op));
        post_test::ScriptedDialogs dialogs;
        const int grbl = UsePosts(dialogs);
        ASSERT_GE(grbl, 0);
        for (int i = 0; i < 2; ++i)
            dialogs.saves.push_back({PostDialogs::kOk, grbl, (Folder() / "slot").wstring()});
        DialogAnswerer answerer;
        Inspect([&](InspectSession& inspect) {
            op->failOn = c.failOn;
            c.act();
            ASSERT_EQ(answerer.seen().size(), 1u) << "the failure is told in an error box";
            EXPECT_EQ(answerer.seen()[0].title, L"Error");
            EXPECT_EQ(answerer.seen()[0].message, c.told);
            EXPECT_TRUE(inspect.IsDialogOpen()) << "the inspection goes on";
            EXPECT_EQ(inspect.GetSimMeshHandle(), -1);
            EXPECT_EQ(Button("idSimulate")->GetLabel(), "Simulate Toolpath");

            op->failOn = nullptr;
            c.act();
            EXPECT_EQ(answerer.seen().size(), 1u) << "the same action works once nothing fails";
            c.check(inspect);
        });
        SetPostDialogs(nullptr);
    }
}

TEST_F(InspectSimulateSave, WhatDropsTheSimulationShowsThePartAndOffersToSimulateAgain)
{
    ASSERT_NO_FATAL_FAILURE(Prepare(true));
    post_test::ScriptedDialogs dialogs;
    SetPostDialogs(&dialogs);
    struct Uninstall
    {
        ~Uninstall() { SetPostDialogs(nullptr); }
    } uninstall;
    struct Case
    {
        const char* name;
        std::function<void()> drop;
    };
    const Case cases[] = {
        {"another setup chosen",
         [] {
             auto* choice = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName("idSetup"));
             ASSERT_NE(choice, nullptr);
             choice->SetSelection(1);
             wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
             chosen.SetInt(1);
             chosen.SetEventObject(choice);
             choice->GetEventHandler()->ProcessEvent(chosen);
         }},
        {"saved after the job changed",
         [this, &dialogs] {
             for (int i = 0; i < 2; ++i) dialogs.saves.push_back({PostDialogs::kCancel, 0, L""});
             Job()->SetTolerance(0.1);
             Doc()->Commit(CTolvaneDoc::Stale::AllOperations);
             tl::test::Click(Button("idSave"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Inspect([&c](InspectSession& inspect) {
            tl::test::Click(Button("idSimulate"));
            ASSERT_NE(inspect.GetSimMeshHandle(), -1);
            ASSERT_TRUE(inspect.IsHidingGeometry());
            c.drop();
            EXPECT_EQ(inspect.GetSimMeshHandle(), -1);
            EXPECT_FALSE(inspect.IsHidingGeometry()) << "the part is drawn again";
            EXPECT_EQ(Button("idSimulate")->GetLabel(), "Simulate Toolpath");
        });
    }
}

} // namespace
