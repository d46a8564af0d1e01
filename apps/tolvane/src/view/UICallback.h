#pragma once
/// `UICallback`: the interface of a running command that takes mouse and key
/// input from the 3-D view. The view offers each event to the pickable
/// objects first, then to the installed callback, and only then to the
/// camera. The engine holds at most one, without owning it.
///
/// Thread rules: called on the GUI thread from the view's event handlers.

#include "view/Camera.h"

class wxMouseEvent;
class wxKeyEvent;

/// The mouse record handed to `UICallback::OnMouse`.
struct UIMouseEvent
{
    /// The view's stored mouse position, window pixels, origin top left.
    double x = 0.0;
    double y = 0.0;
    /// The event is a left (right) button press.
    bool leftDown = false;
    bool rightDown = false;
    /// The current button states.
    bool leftIsDown = false;
    bool rightIsDown = false;
};

/// The name the interactive commands use for the mouse record.
using UIMouseInfo = UIMouseEvent;

class UICallback
{
public:
    virtual ~UICallback() = default;
    /// True when the command used the event; the view then does nothing
    /// further with it.
    virtual bool OnMouse(const UIMouseInfo& event)
    {
        (void)event;
        return false;
    }
    /// A turned wheel; true when used.
    virtual bool OnMouseWheel(wxMouseEvent& event)
    {
        (void)event;
        return false;
    }
    /// A key going down (keyDown true) or up; true when used.
    virtual bool OnKey(wxKeyEvent& event, bool keyDown)
    {
        (void)event;
        (void)keyDown;
        return false;
    }
    /// The view's orientation or scale changed since the last notice.
    virtual void OnViewChanged(tlGL::ViewAxes axes) { (void)axes; }
    /// A notice with no content; nothing in the view sends it.
    virtual void Notify() {}
};
