#pragma once
// Helpers for tests that build dialogs under Xvfb: the errors the dialogs
// report, the text fields reached by id, and a screenshot of a dialog to
// look at. Clicks and the answers to modal dialogs are DialogAnswerer's.

#include "camlib/tools/GuiPlatform.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/ScopedPlatform.h"

#include <gtest/gtest.h>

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

// Saves the dialog as TEST_ARTIFACT_DIR/<name>.png.
inline void SaveScreenshot(wxTopLevelWindow& dialog, const std::string& name)
{
    EXPECT_FALSE(SaveDialogScreenshot(dialog, name).empty());
}

} // namespace tl::test
