// The cut simulation and the G-code files of the inspection, driven through
// the inspection dialog's buttons while "InspectToolpath" runs: the grey
// simulated stock in place of the part, Show Geometry with a simulation, a
// cancelled simulation, and the save dialog of each setup.

#include "commands/InspectSession.h"

#include "controller/DataFolders.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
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

#include "camlib/paths/CMove.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"
#include "tl/core/file_utils.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/progdlg.h>
#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using inspect_fixtures::Cuts;
using inspect_fixtures::Op;
using inspect_fixtures::WhenInspecting;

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

/// Presses the Cancel button of the progress window that is open.
void PressProgressCancel()
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxGenericProgressDialog*>(window);
        if (!dialog) continue;
        if (auto* cancel = wxDynamicCast(dialog->FindWindow(wxID_CANCEL), wxButton)) tl::test::Click(cancel);
    }
}

class InspectSimulateSave : public tl::test::ControllerTest
{
protected:
    CTolvaneDoc* Doc() { return Controller().GetDoc(); }
    std::shared_ptr<CJob> Job() { return Doc()->GetJob(); }

    /// A 60 x 40 x 20 part in a block of its size, and one operation that
    /// cuts a slot 5 deep along y = 20, to and fro `passes` times.
    void Prepare(bool flip, int passes = 1)
    {
        Doc()->SetGeometry(command_fixtures::BoxModel(60, 40, 20));
        if (flip) Job()->MakeFlipSetups();
        Job()->SetStock(CRectStock::Make(Point(0, 0, 0), Point(60, 40, 20)));
        Job()->SetRetractHeight(5.0);
        Job()->SetMargin(10.0);
        std::vector<Point2d> path;
        for (int i = 0; i < passes; ++i) path.emplace_back(i % 2 == 0 ? 50.0 : 10.0, 20.0);
        ASSERT_TRUE(Job()->AddMachineOp(Op(L"Slot", 1000, 300, Cuts(10, 20, -5, path), 6.0)));
    }

    /// Runs the inspection with `steps` done in its dialog, then Done.
    void Inspect(const std::function<void(InspectSession&)>& steps)
    {
        WhenInspecting when([&steps](InspectDialog&) { steps(inspect_fixtures::Session()); });
        EXPECT_TRUE(Controller().RunCommand("InspectToolpath")) << ::testing::PrintToString(shell.errors);
        EXPECT_TRUE(when.ran()) << "the inspection dialog never opened";
    }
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
        wxTimer press;
        press.Bind(wxEVT_TIMER, [](wxTimerEvent&) { PressProgressCancel(); });
        press.StartOnce(150);
        tl::test::Click(Button("idSimulate"));
        EXPECT_EQ(inspect.GetSimMeshHandle(), -1);
        EXPECT_FALSE(inspect.IsHidingGeometry());
        EXPECT_EQ(Button("idSimulate")->GetLabel(), "Simulate Toolpath");
    });
}

TEST_F(InspectSimulateSave, EachSetupIsSavedThroughItsOwnSaveDialog)
{
    ASSERT_NO_FATAL_FAILURE(Prepare(true));
    const fs::path folder = tl::test::TempPath("inspect_save");
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The program's posts lie beside it in the build tree.
    const std::wstring exeDir = GetExeDir();
    SetExeDir(fs::canonical("/proc/self/exe").parent_path().wstring());
    struct RestoreExeDir
    {
        std::wstring dir;
        ~RestoreExeDir() { SetExeDir(dir); }
    } restore{exeDir};
    // The generic millimetre post's place in the save dialog's type list.
    post_test::ScriptedDialogs dialogs;
    PostFileChooser chooser(*CTolvane::GetPreferences(), dialogs);
    ASSERT_TRUE(chooser.ScanPostsDir(GetPostsDir()));
    int grbl = -1;
    for (size_t i = 0; i < chooser.GetPosts().size(); ++i)
        if (chooser.GetPosts()[i].description.starts_with(L"GRBL mill (mm)")) grbl = static_cast<int>(i);
    ASSERT_GE(grbl, 0);

    dialogs.saves.push_back({PostDialogs::kCancel, 0, L""}); // Top Setup: cancelled
    dialogs.saves.push_back({PostDialogs::kOk, grbl, (folder / "bottom").wstring()});
    SetPostDialogs(&dialogs);
    struct Uninstall
    {
        ~Uninstall() { SetPostDialogs(nullptr); }
    } uninstall;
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
    fs::remove_all(folder);
}

TEST_F(InspectSimulateSave, SaveAndSimulateFirstCalculateWhatChangedSinceTheInspectionOpened)
{
    ASSERT_NO_FATAL_FAILURE(Prepare(false));
    const auto op =
        std::dynamic_pointer_cast<inspect_fixtures::PlannedOp>(Job()->GetSetup(0)->GetMachineOps()[0]);
    ASSERT_NE(op, nullptr);
    post_test::ScriptedDialogs dialogs;
    for (int i = 0; i < 2; ++i) dialogs.saves.push_back({PostDialogs::kCancel, 0, L""});
    SetPostDialogs(&dialogs);
    struct Uninstall
    {
        ~Uninstall() { SetPostDialogs(nullptr); }
    } uninstall;
    Inspect([this, op](InspectSession& inspect) {
        EXPECT_EQ(op->calculations, 1);
        EXPECT_EQ(inspect.GetCalculatedRevision(), Doc()->GetRevision());

        // A job setting changes while the inspection is open.
        Job()->SetTolerance(0.1);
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
