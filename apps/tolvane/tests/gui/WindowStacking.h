#pragma once
// What the X server and the window manager say of the program's top-level
// windows, and input sent through the X server's test extension as a user's
// own: which window stands above which in the manager's stacking order,
// which one is active, and a click or a key press that reaches whatever
// window the user would reach there. On an X server without a window
// manager the order is the server's own and nothing is active.
//
// Window handles are X window ids (0: none). Points and rectangles are in
// screen pixels. User-interface thread only.

#include <wx/gdicmn.h>

#include <vector>

class wxWindow;

namespace tl::test {

/// The X window of the top-level window `window` (a native dialog's too);
/// 0 while it has none.
unsigned long XWindowOf(const wxWindow& window);
/// True when a window manager manages the screen.
bool HasWindowManager();
/// The top-level X windows from the bottom to the top: the window manager's
/// stacking order, or without one the X server's order of the screen's
/// windows.
std::vector<unsigned long> StackingOrder();
/// True when `window` is in `StackingOrder` and stands above `below`, which
/// must be in it too.
bool IsStackedAbove(unsigned long window, unsigned long below);
/// The window the manager names active; 0 without a manager.
unsigned long ActiveWindow();
/// The area `window` covers on the screen (inside the manager's frame).
wxRect ScreenRectOf(unsigned long window);
/// A press and release of the first mouse button at `point`, and of the
/// Escape key, through the X test extension; false when the extension
/// cannot be reached.
bool ClickAt(const wxPoint& point);
bool PressEscape();
/// Ends the native GTK dialog `dialog` (a message box, a file chooser) as
/// its close box would; for a test that must not be left waiting when its
/// input never reached the dialog.
void CloseNativeDialog(const wxWindow& dialog);

} // namespace tl::test
