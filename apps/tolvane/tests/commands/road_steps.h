#pragma once
// The steps the road tests take in the real program as a user takes them:
// waiting until a step has ended, keeping the main window as a screenshot,
// opening a file through "Open" (a part as suggested) and typing into a dialog's field.

#include "app/MainFrame.h"
#include "app/Tolvane.h"
#include "app/mainframe_fixture.h"
#include "commands/CCMDOrientGeometry.h"
#include "dialogs/OrientDialog.h"

#include "dialogs/dialog_screenshot.h"
#include "gui/DialogAnswerer.h"

#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <string>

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

} // namespace road
