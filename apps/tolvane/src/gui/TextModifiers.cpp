#include "gui/TextModifiers.h"

#include "tl/core/Exception.h"

#include <wx/textctrl.h>
#include <wx/window.h>

namespace tlGUI {

const wxColour kMarkColour(255, 255, 140, 255);

MarkUntilChar::MarkUntilChar() = default;

MarkUntilChar::MarkUntilChar(wxColour colour) : colour_(colour), init_(true) {}

MarkUntilChar::~MarkUntilChar()
{
    for (wxWindow* w : windows_)
        if (w->GetEventHandler() == this) w->PopEventHandler(false);
    windows_.clear();
}

void MarkUntilChar::SetColour(wxColour colour)
{
    colour_ = colour;
    init_ = true;
}

void MarkUntilChar::AddWindow(wxWindow* window)
{
    if (!dynamic_cast<wxTextCtrl*>(window))
        throw tl::Exception("MarkUntilChar::AddWindow() couldn't cast to wxTextCtrl");
    // One handler object can sit in one window's stack at a time; pushing it
    // on a second control would splice the two stacks together.
    if (!windows_.empty()) throw tl::Exception("MarkUntilChar::AddWindow() already marks a control");
    if (!init_) {
        init_ = true;
        colour_ = window->GetBackgroundColour();
    }
    window->SetBackgroundColour(kMarkColour);
    window->PushEventHandler(this);
    windows_.push_back(window);
}

bool MarkUntilChar::ProcessEvent(wxEvent& event)
{
    if (dynamic_cast<wxKeyEvent*>(&event)) {
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (window && window->GetBackgroundColour() != colour_) {
            window->SetBackgroundColour(colour_);
            window->Refresh(true);
        }
    }
    // The toolkit walks a window's handler stack from the top handler's
    // ProcessEvent: the base passes every event on to the control.
    return wxEvtHandler::ProcessEvent(event);
}

} // namespace tlGUI
