#pragma once
// Drives a dialog the way a user would: presses its buttons and runs its
// real modal loop, so the dialog's own OK handling (its checks and the code
// it ends with) is what a test sees. Needs the GUI test program's toolkit.

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/event.h>

#include <functional>

namespace tl::test {

/// What a modal dialog returns when a pressed button left it open.
constexpr int kStillOpen = -2;

/// Sends a click of the button `id` of `dialog` from the button itself, so
/// it reaches the handlers a real click reaches.
inline void Press(wxWindow& dialog, int id)
{
    wxWindow* button = dialog.FindWindow(id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

/// Ticks or clears the check box `id` as a click does (value, then event).
inline void Tick(wxWindow& dialog, int id, bool ticked)
{
    auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(id));
    ASSERT_NE(box, nullptr) << "no check box " << id;
    box->SetValue(ticked);
    wxCommandEvent click(wxEVT_CHECKBOX, id);
    click.SetInt(ticked ? 1 : 0);
    click.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(click);
}

/// Arranges that, once `dialog`'s modal loop runs, `during` runs and then
/// the button `id` is pressed; when that leaves the dialog open, the loop is
/// ended with kStillOpen, so no test waits for a person. Call it right
/// before the call that shows the dialog modally.
inline void PressOnceShown(wxDialog& dialog, int id, std::function<void()> during = {})
{
    dialog.CallAfter([&dialog, id, during] {
        if (during) during();
        if (dialog.IsModal()) Press(dialog, id);
    });
    dialog.CallAfter([&dialog] {
        if (dialog.IsModal()) dialog.EndModal(kStillOpen);
    });
}

} // namespace tl::test
