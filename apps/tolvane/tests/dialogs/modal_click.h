#pragma once
// Runs a dialog's own modal loop and clicks one of its buttons from inside
// it, the way a user would, so the dialog's handlers decide how the loop
// ends. A loop that the click does not end is ended after five seconds with
// kNotEnded, so a broken handler fails the test instead of hanging it.

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>

namespace tl::test {

inline constexpr int kNotEnded = -4242;

/// Sends a click of the button `buttonId` (a child of `dialog`) as soon as
/// `showModal` has started the modal loop; returns what `showModal`
/// returned.
inline int ClickInModalLoop(wxDialog& dialog, int buttonId, const std::function<int()>& showModal)
{
    dialog.CallAfter([&dialog, buttonId] {
        wxWindow* button = dialog.FindWindow(buttonId);
        if (!button) return;
        wxCommandEvent click(wxEVT_BUTTON, buttonId);
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    });
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent&) {
        if (dialog.IsModal()) dialog.EndModal(kNotEnded);
    });
    guard.StartOnce(5000);
    const int result = showModal();
    guard.Stop();
    return result;
}

inline int ClickInModalLoop(wxDialog& dialog, int buttonId)
{
    return ClickInModalLoop(dialog, buttonId, [&dialog] { return dialog.ShowModal(); });
}

} // namespace tl::test
