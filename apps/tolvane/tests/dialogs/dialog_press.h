#pragma once
// Drives a dialog through its real modal loop: a scripted answer that lets
// the dialog be shown, then, from inside the loop (after the dialog filled
// its controls), fills them as a user would and presses a button, so the
// dialog's own handler (checks, transfer, return code) runs. When the
// press leaves the dialog open (a check refused it), the loop is ended with
// kStillOpen so no test waits for a person.

#include "gui/DialogAnswerer.h"

#include <wx/dialog.h>

#include <utility>

namespace tl::test {

/// The return code of a dialog the press did not close.
constexpr int kStillOpen = -12345;

/// A scripted answer (for `DialogAnswerer::Answer(wxID_NONE, ...)`) that,
/// once the modal loop runs, runs `fill` and presses the button `id`.
inline DialogAnswerer::Fill PressInLoop(int id, DialogAnswerer::Fill fill = {})
{
    return [id, fill = std::move(fill)](wxDialog& dialog) {
        wxDialog* target = &dialog;
        dialog.CallAfter([target, id, fill] {
            if (fill) fill(*target);
            wxCommandEvent click(wxEVT_BUTTON, id);
            click.SetEventObject(target->FindWindow(id));
            target->GetEventHandler()->ProcessEvent(click);
            if (target->IsModal()) target->EndModal(kStillOpen);
        });
    };
}

} // namespace tl::test
