#pragma once
// Helpers for tests that build dialogs under Xvfb: the errors the dialogs
// report, the text fields reached by id, and a screenshot of a dialog to
// look at. Clicks and the answers to modal dialogs are DialogAnswerer's.

#include "camlib/tools/GuiPlatform.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/ScopedPlatform.h"

#include <gtest/gtest.h>

#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <string>
#include <utility>
#include <vector>

namespace tl::test {

// Keeps the error reports and the messages (text, title) instead of showing
// or printing them.
class RecordingPlatform : public NullPlatform
{
public:
    void Error(std::wstring message) override { errors.push_back(std::move(message)); }
    void ShowMessage(std::wstring message, std::wstring caption) override
    {
        messages.emplace_back(std::move(message), std::move(caption));
    }
    std::vector<std::wstring> errors;
    std::vector<std::pair<std::wstring, std::wstring>> messages;
};

// The running test's recording platform: its first call in a test puts it,
// empty, in front of the program's platform until the test ends. Fails the
// test when another platform was installed first (its reports would then
// not be seen here).
inline RecordingPlatform& RecordedErrors()
{
    static RecordingPlatform* platform = new RecordingPlatform;
    TestPlatform& installed = TestPlatform::Install();
    if (!installed.IsInFront(*platform)) {
        platform->errors.clear();
        platform->messages.clear();
        installed.PutInFrontForThisTest(*platform);
    }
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

// Types `keys` into `field` as GTK delivers a key: key down (the letter's
// capital, as GTK gives it), then the character, which the field's validator
// may refuse; a character nobody refused is written where the caret is.
inline void PressKeys(wxTextCtrl& field, const wxString& keys)
{
    for (const wxUniChar c : keys) {
        const int key = static_cast<int>(wxToupper(static_cast<wxChar>(c)));
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.SetEventObject(&field);
        down.m_keyCode = key;
        down.m_uniChar = static_cast<wxChar>(key);
        field.GetEventHandler()->ProcessEvent(down);
        wxKeyEvent typed(wxEVT_CHAR);
        typed.SetEventObject(&field);
        typed.m_keyCode = static_cast<int>(c);
        typed.m_uniChar = static_cast<wxChar>(c);
        if (!field.GetEventHandler()->ProcessEvent(typed)) field.WriteText(wxString(c));
    }
}

// Pastes `text` over the whole of `field` as Ctrl+V does: the key down, then
// the text in place of what was there.
inline void PasteOver(wxTextCtrl& field, const wxString& text)
{
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.SetEventObject(&field);
    down.m_keyCode = 'V';
    down.m_uniChar = 'V';
    down.SetControlDown(true);
    field.GetEventHandler()->ProcessEvent(down);
    field.Remove(0, field.GetLastPosition());
    field.WriteText(text);
}

// Saves the dialog as TEST_ARTIFACT_DIR/<name>.png.
inline void SaveScreenshot(wxTopLevelWindow& dialog, const std::string& name)
{
    EXPECT_FALSE(SaveDialogScreenshot(dialog, name).empty());
}

} // namespace tl::test
