/*
 * Defines the run-command event type and its constructors; wxEvent takes the window id before the
 * type, the reverse of their parameter order.
 */
#include "app/RunCommandEvent.h"

#include <utility>

wxDEFINE_EVENT(tlEVT_RUN_COMMAND, tlRunCommandEvent);

tlRunCommandEvent::tlRunCommandEvent(wxEventType type, int windowId, std::string name)
    : wxEvent(windowId, type), m_name(std::move(name))
{}

tlRunCommandEvent::tlRunCommandEvent(wxEventType type, int windowId, std::string name, const json_value& args)
    : wxEvent(windowId, type), m_name(std::move(name)), m_args(args)
{}
