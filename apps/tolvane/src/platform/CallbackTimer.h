#pragma once
/// `tlGUI::wxCallbackTimer`: a toolkit timer that calls a stored function at
/// every tick instead of sending a timer event. Owners hold it through
/// std::shared_ptr and start and stop it with the timer's own operations.
///
/// Thread rules: GUI thread only; the function runs in the event loop.

#include <wx/timer.h>

#include <functional>

namespace tlGUI {

class wxCallbackTimer : public wxTimer
{
public:
    /// A timer of `owner` with id wxID_ANY calling `callback` at each tick.
    wxCallbackTimer(wxEvtHandler* owner, std::function<void()> callback);
    ~wxCallbackTimer() override;

    /// Calls the function; nothing when it is empty.
    void Notify() override;

private:
    std::function<void()> callback_;
};

} // namespace tlGUI
