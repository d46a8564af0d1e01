#pragma once
/// `tlRunCommandEvent`: a request to run a named command with its JSON
/// arguments, posted to the main window from any thread. The main window
/// queues it with the controller and drains the queue on the user-interface
/// thread.
///
/// Thread rules: build and post it on any thread (the toolkit's pending-event
/// queue is safe to post to); it is handled on the user-interface thread.

#include "tl/core/json_value.h"

#include <wx/event.h>

#include <string>

class tlRunCommandEvent : public wxEvent
{
public:
    /// A request without arguments: they stay undefined, not an empty object.
    tlRunCommandEvent(wxEventType type, int windowId, std::string name);
    /// A request with a copy of `args`.
    tlRunCommandEvent(wxEventType type, int windowId, std::string name, const json_value& args);
    tlRunCommandEvent(const tlRunCommandEvent& other) = default;

    /// A heap copy; the toolkit clones events that wait in a queue.
    wxEvent* Clone() const override { return new tlRunCommandEvent(*this); }

    const std::string& GetCommandName() const { return m_name; }
    const json_value& GetArgs() const { return m_args; }

private:
    std::string m_name;
    json_value m_args;
};

/// The event type of run-command requests.
wxDECLARE_EVENT(tlEVT_RUN_COMMAND, tlRunCommandEvent);
