/*
 * Runs a stored callable on each timer tick; an empty one is skipped, since calling it would throw
 * std::bad_function_call.
 */
#include "platform/CallbackTimer.h"

namespace tlGUI {

wxCallbackTimer::wxCallbackTimer(wxEvtHandler* owner, std::function<void()> callback)
    : wxTimer(owner, wxID_ANY), callback_(std::move(callback))
{}

wxCallbackTimer::~wxCallbackTimer() = default;

void wxCallbackTimer::Notify()
{
    if (callback_) callback_();
}

} // namespace tlGUI
