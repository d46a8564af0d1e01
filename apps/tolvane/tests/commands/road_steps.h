#pragma once
// The steps the road tests take in the real program as a user takes them:
// waiting until a step has ended, keeping the main window as a screenshot,
// opening a file through "Open" (a part as suggested), typing into a dialog's
// field, and the job set-up the roads share (units, stock, tolerance, a
// roughing through its dialog); and the stepped block they machine.

#include "app/MainFrame.h"
#include "app/mainframe_fixture.h"
#include "commands/CCMDOrientGeometry.h"
#include "controller/Tolvane.h"
#include "dialogs/OrientDialog.h"

#include "commands/command_fixtures.h"
#include "dialogs/dialog_screenshot.h"
#include "dropcutter/drop_fixtures.h"
#include "gui/DialogAnswerer.h"

#include "controller/Preferences.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include "tl/core/json_value.h"
#include "tl/geometry/Bounds.h"

#include <gtest/gtest.h>

#include <wx/choicdlg.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace road {

/// Nothing queued or running: the step the user took has ended.
inline bool Settled()
{
    return GetController()->GetQueuedCount() == 0 && !GetController()->IsBusy();
}

/// The main window as the user sees it after a step, kept under `name` for
/// a person to look at.
inline void Screenshot(const std::string& name)
{
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_NE(frame, nullptr);
    mainframe::PumpUntil([] { return false; }, 200);
    EXPECT_FALSE(tl::test::SaveDialogScreenshot(*frame, name).empty()) << name;
}

inline json_value FileArgs(const std::filesystem::path& path)
{
    json_value args;
    args["filename"].set_string(path.string());
    return args;
}

/// "Open" with a file, as the menu's file chooser or a drop hands it over,
/// then the queued opener and whatever follows it run from idle time.
inline void Open(const std::filesystem::path& path)
{
    ASSERT_TRUE(GetController()->RunCommand("Open", FileArgs(path)));
    ASSERT_TRUE(mainframe::PumpUntil(Settled, 20000));
}

/// "Open" with a part file, its units taken as the chooser proposes them
/// and the orientation as suggested (OK in each).
inline void OpenAsSuggested(const std::filesystem::path& path)
{
    tl::test::DialogAnswerer answerer;
    answerer.Answer(wxID_OK);
    wxTimer user;
    user.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        if (OrientDialog* dialog = CCMDOrientGeometry::Instance()->GetDialog(); dialog && dialog->IsShown())
            tl::test::Click(wxWindow::FindWindowByName("idOk", dialog));
    });
    user.Start(50);
    Open(path);
    user.Stop();
    EXPECT_EQ(answerer.unexpected(), 0);
}

/// Types `text` into the field named `name` and confirms it with Enter.
inline void Enter(wxDialog& dialog, const char* name, const wxString& text)
{
    auto* field = dynamic_cast<wxTextCtrl*>(tl::test::DialogAnswerer::Find(dialog, name));
    ASSERT_NE(field, nullptr) << name;
    field->SetValue(text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(enter);
}

/// A block 40 x 30 x 10 mm lying flat whose high-X half is a step 4 mm lower.
inline std::vector<CFace2> StepBlock()
{
    return command_fixtures::ExtrudedProfile({{{0, 0}, {40, 0}, {40, 6}, {20, 6}, {20, 10}, {0, 10}}}, 30,
                                             [](const Point& p) { return p; });
}

/// The part's triangles where the program put them: the faces written,
/// moved as the part's box was moved to `placed`.
inline droptest::Mesh PartMesh(const std::vector<CFace2>& faces, const tl::Bounds& placed)
{
    tl::Bounds written;
    for (const CFace2& f : faces)
        for (int k = 0; k < 3; ++k) written.Extend(Point(f[k]));
    const Point shift = placed.GetMin() - written.GetMin();
    droptest::Mesh mesh;
    for (const CFace2& f : faces)
        mesh.push_back({Point(f[0]) + shift, Point(f[1]) + shift, Point(f[2]) + shift});
    return mesh;
}

/// Millimetres shown, as on a first start answered so.
inline void ShowMillimetres()
{
    CTolvane::GetPreferences()->SetBool("DID_SET_DEFAULT_UNITS", false);
    tl::test::DialogAnswerer answerer;
    answerer.Answer(wxID_OK,
                    [](wxDialog& dialog) { dynamic_cast<wxSingleChoiceDialog&>(dialog).SetSelection(0); });
    ASSERT_TRUE(GetController()->RunCommand("SetDefaultUnits"));
    EXPECT_EQ(answerer.unexpected(), 0);
    ASSERT_TRUE(GetDisplayMM(*CTolvane::GetPreferences()));
}

/// The stepped block written as a binary STL into `folder` (created) and
/// opened as a user does on a first start: millimetres shown, the file's
/// units and the orientation as suggested (the block lies flat). `faces`
/// receives the triangles written.
inline void OpenStepBlock(const std::filesystem::path& folder, std::vector<CFace2>& faces)
{
    ASSERT_TRUE(mainframe::PumpUntil(Settled));
    std::filesystem::create_directories(folder);
    faces = StepBlock();
    const std::filesystem::path stl = folder / "stepblock.stl";
    std::ofstream(stl, std::ios::binary) << command_fixtures::StlBytes(faces);
    ShowMillimetres();
    OpenAsSuggested(stl);
    ASSERT_TRUE(mainframe::PartLoaded());
}

/// The stock `topMargin` (display units) above the part, through the stock
/// dialog; then the job's tolerance typed as `tolerance`.
inline void SetStockAndTolerance(const wxString& topMargin, const wxString& tolerance)
{
    {
        tl::test::DialogAnswerer answerer;
        answerer.Answer(wxID_OK, [&topMargin](wxDialog& dialog) { Enter(dialog, "idTopMargin", topMargin); });
        ASSERT_TRUE(GetController()->RunCommand("definestock2"));
        EXPECT_TRUE(answerer.done());
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    tl::test::DialogAnswerer answerer;
    answerer.Type(tolerance, wxID_OK);
    ASSERT_TRUE(GetController()->RunCommand("settolerance"));
}

/// A roughing added through its dialog with the given stepover (percent),
/// depth per pass and stock to leave, confirmed with OK; the dialog is kept
/// as a screenshot under `screenshot`.
inline void AddRoughing(const wxString& stepover, const wxString& depthPerPass, const wxString& stockToLeave,
                        const std::string& screenshot)
{
    tl::test::DialogAnswerer answerer;
    answerer.Press(wxID_OK, [&](wxDialog& dialog) {
        tl::test::DialogAnswerer::SetText(dialog, "idStepover", stepover);
        tl::test::DialogAnswerer::SetText(dialog, "idDepthPerPass", depthPerPass);
        tl::test::DialogAnswerer::SetText(dialog, "idStockToLeave", stockToLeave);
        tl::test::SaveDialogScreenshot(dialog, screenshot);
    });
    ASSERT_TRUE(GetController()->RunCommand("roughing_toolpath"));
    EXPECT_EQ(answerer.unexpected(), 0);
}

} // namespace road
