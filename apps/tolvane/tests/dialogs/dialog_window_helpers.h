#pragma once
// Helpers for tests that build dialogs under Xvfb: the errors the dialogs
// report, the controls reached by id, a button click as the user makes it,
// and a screenshot of a dialog to look at.

#include "camlib/tools/GuiPlatform.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <string>
#include <vector>

namespace tl::test {

// Keeps the error reports instead of showing or printing them.
class RecordingPlatform : public NullPlatform
{
public:
    void Error(std::wstring message) override { errors.push_back(std::move(message)); }
    std::vector<std::wstring> errors;
};

// The program's recording platform, installed on the first call. Fails the
// test when another platform was installed first (its reports would then
// not be seen here).
inline RecordingPlatform& RecordedErrors()
{
    static RecordingPlatform* platform = new RecordingPlatform;
    static const bool installed = NullPlatform::Install(platform);
    EXPECT_TRUE(installed || &GuiPlatform::Get() == platform) << "another GuiPlatform is installed";
    return *platform;
}

inline wxTextCtrl* TextField(wxWindow& dialog, int id)
{
    auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
    EXPECT_NE(field, nullptr) << "no text field " << id;
    return field;
}

inline wxString TextOf(wxWindow& dialog, int id)
{
    wxTextCtrl* field = TextField(dialog, id);
    return field ? field->GetValue() : wxString("<missing>");
}

inline void Type(wxWindow& dialog, int id, const wxString& text)
{
    if (wxTextCtrl* field = TextField(dialog, id)) field->ChangeValue(text);
}

// A click on the control with `id`, delivered to the control itself, where
// the dialogs bind their button handlers.
inline void Click(wxWindow& dialog, int id)
{
    wxWindow* control = dialog.FindWindow(id);
    ASSERT_NE(control, nullptr) << "no control " << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(click);
}

// Shows the dialog, copies it from the screen into
// TEST_ARTIFACT_DIR/<name>.png and hides it again.
inline void SaveScreenshot(wxDialog& dialog, const std::string& name)
{
    dialog.Show();
    dialog.Raise();
    // The server paints when the toolkit gets round to it; a loaded machine
    // needs a while, and an early copy shows whatever was there before.
    for (int i = 0; i < 50; ++i) {
        dialog.Refresh();
        dialog.Update();
        wxYield();
        wxMilliSleep(20);
    }
    const wxRect rect = dialog.GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height, 24);
    {
        wxMemoryDC memory(bitmap);
        wxScreenDC screen;
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    wxFileName::Mkdir(TEST_ARTIFACT_DIR, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(bitmap.SaveFile(wxString(TEST_ARTIFACT_DIR) + "/" + name + ".png", wxBITMAP_TYPE_PNG));
    dialog.Hide();
}

} // namespace tl::test
