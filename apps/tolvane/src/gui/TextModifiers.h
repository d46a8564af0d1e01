#pragma once
/// `tlGUI::MarkUntilChar`: paints text controls in a pale highlight and gives
/// each its previous background back at the first key stroke in it, so that
/// the marked fields stand out until something is typed in them.
///
/// Ownership: the marked controls are not owned and must outlive the
/// instance; the owner destroys it before them. One instance is pushed on
/// the event-handler stack of each control it marks.
///
/// Thread rules: GUI thread only.

#include <wx/colour.h>
#include <wx/event.h>

#include <vector>

class wxWindow;

namespace tlGUI {

/// The highlight: red 255, green 255, blue 140.
extern const wxColour kMarkColour;

class MarkUntilChar : public wxEvtHandler
{
public:
    /// Gives each control back the background it had when the first one was
    /// marked.
    MarkUntilChar();
    /// Gives every marked control `colour` back at its first key stroke.
    explicit MarkUntilChar(wxColour colour);
    ~MarkUntilChar() override;
    MarkUntilChar(const MarkUntilChar&) = delete;
    MarkUntilChar& operator=(const MarkUntilChar&) = delete;

    void SetColour(wxColour colour);
    /// Marks a text control. Anything else throws `tl::Exception`
    /// ("MarkUntilChar::AddWindow() couldn't cast to wxTextCtrl") and marks
    /// nothing; so does a second control ("MarkUntilChar::AddWindow()
    /// already marks a control"), since the toolkit lets one handler sit in
    /// one window's stack only.
    void AddWindow(wxWindow* window);
    /// Sees the marked control's events first; gives the colour back at a
    /// key event, then passes every event on to the control.
    bool ProcessEvent(wxEvent& event) override;

private:
    wxColour colour_;
    bool init_ = false;
    std::vector<wxWindow*> windows_;
};

} // namespace tlGUI
