#pragma once
// Runs a dialog's own modal loop on screen for a test: a scripted action
// runs once the loop has started (clicking buttons, typing, taking a
// screenshot), and a dialog the action leaves open is ended with
// kStillOpen, so no test waits for a person. Message boxes the action
// raises are answered by a DialogAnswerer the action creates itself.

#include "dialogs/dialog_screenshot.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <functional>
#include <string>

namespace tl::test {

/// The code of a dialog that the scripted action left open.
constexpr int kStillOpen = -2;

/// Calls `show` (which runs `dialog`'s modal loop) and, inside the loop,
/// `action`; returns what `show` returned.
inline int WhileShown(wxDialog& dialog, const std::function<int()>& show, const std::function<void()>& action)
{
    dialog.CallAfter([&dialog, action] {
        for (int i = 0; i < 3; ++i) wxTheApp->Yield(true);
        action();
        if (dialog.IsModal()) dialog.EndModal(kStillOpen);
    });
    return show();
}

/// Sends a click to `button` as the toolkit does.
inline void Click(wxWindow* button)
{
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

/// The text control with `id` inside `dialog`.
inline wxTextCtrl* TextById(wxWindow& dialog, int id)
{
    return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
}

/// Saves what `window` shows as TEST_ARTIFACT_DIR/<name>.png and returns
/// the image (empty when nothing could be saved).
inline wxImage SaveScreenshot(wxTopLevelWindow& window, const std::string& name)
{
    const wxString path = SaveDialogScreenshot(window, name);
    return path.empty() ? wxImage() : wxImage(path);
}

} // namespace tl::test
