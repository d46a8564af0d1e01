/*
 * Answers questions about X windows for GUI tests and sends input as a user would. Requests to the
 * X server use the display connection the toolkit already holds. Under a window manager, stacking
 * and activity are read from properties on the root window; without one, the stacking order comes
 * from the server's window tree. GTK and X test functions are looked up by name at run time, and
 * where one is not found the caller gets 0 or false, or nothing happens.
 */
#include "gui/WindowStacking.h"

#include <wx/utils.h>
#include <wx/window.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <dlfcn.h>

namespace tl::test {

namespace {

Display* StackingDisplay()
{
    return wxGetX11Display();
}

// The root window's property `name`, a list of windows; empty when absent.
std::vector<unsigned long> RootWindowList(const char* name)
{
    std::vector<unsigned long> windows;
    Display* display = StackingDisplay();
    if (!display) return windows;
    // True asks for an existing atom only. None means that no client has used the name yet, so the
    // property cannot be there.
    const Atom property = XInternAtom(display, name, True);
    if (property == None) return windows;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1 << 16, False, XA_WINDOW, &type,
                           &format, &count, &left, &data) == Success &&
        data && type == XA_WINDOW && format == 32) {
        // Xlib delivers 32-bit format items as an array of long, which takes 8 bytes an item on
        // 64-bit Linux, so the ids must be read as unsigned long and not as a 32-bit type.
        const auto* ids = reinterpret_cast<const unsigned long*>(data);
        windows.assign(ids, ids + count);
    }
    // Freed outside the check above, because Xlib can hand back a buffer even when the type or
    // format is not the one wanted.
    if (data) XFree(data);
    return windows;
}

// The X test extension's calls, from the library the X server's clients
// load (its development files are not installed).
struct StackingTestExtension
{
    using FakeKey = int (*)(Display*, unsigned, int, unsigned long);
    using FakeButton = int (*)(Display*, unsigned, int, unsigned long);
    using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
    FakeKey key = nullptr;
    FakeButton button = nullptr;
    FakeMotion motion = nullptr;

    // The lookup runs once, at the first call. The library stays open because the stored pointers
    // lead into it; if it cannot be loaded they stay null and IsComplete is false.
    static const StackingTestExtension& Get()
    {
        static const StackingTestExtension extension = [] {
            StackingTestExtension loaded;
            if (void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL)) {
                loaded.key = reinterpret_cast<FakeKey>(dlsym(library, "XTestFakeKeyEvent"));
                loaded.button = reinterpret_cast<FakeButton>(dlsym(library, "XTestFakeButtonEvent"));
                loaded.motion = reinterpret_cast<FakeMotion>(dlsym(library, "XTestFakeMotionEvent"));
            }
            return loaded;
        }();
        return extension;
    }
    bool IsComplete() const { return key && button && motion; }
};

} // namespace

unsigned long XWindowOf(const wxWindow& window)
{
    // GTK is loaded by the toolkit; its development files are not installed.
    using WidgetWindow = void* (*)(void*);
    using WindowId = unsigned long (*)(void*);
    // RTLD_DEFAULT searches the libraries already loaded into the process, so nothing is opened
    // here.
    static const auto widgetWindow =
        reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto windowId = reinterpret_cast<WindowId>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    void* widget = window.GetHandle();
    if (!widget || !widgetWindow || !windowId) return 0;
    // A widget has no GDK window until it is realised, which gives 0 here.
    void* gdkWindow = widgetWindow(widget);
    return gdkWindow ? windowId(gdkWindow) : 0;
}

bool HasWindowManager()
{
    return !RootWindowList("_NET_SUPPORTING_WM_CHECK").empty();
}

std::vector<unsigned long> StackingOrder()
{
    // This property lists windows from bottom to top, the same direction as XQueryTree's children,
    // so callers need not know which source was used.
    if (HasWindowManager()) return RootWindowList("_NET_CLIENT_LIST_STACKING");
    std::vector<unsigned long> windows;
    Display* display = StackingDisplay();
    if (!display) return windows;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) && children) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            // The tree also holds windows that are not mapped; only those that can be seen count.
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                windows.push_back(children[i]);
        }
    }
    if (children) XFree(children);
    return windows;
}

bool IsStackedAbove(unsigned long window, unsigned long below)
{
    const std::vector<unsigned long> order = StackingOrder();
    const auto upper = std::find(order.begin(), order.end(), window);
    const auto lower = std::find(order.begin(), order.end(), below);
    // Later in the list means higher up. A window is not above itself, and one missing from the
    // list makes the answer false.
    return upper != order.end() && lower != order.end() && upper > lower;
}

unsigned long ActiveWindow()
{
    const std::vector<unsigned long> active = RootWindowList("_NET_ACTIVE_WINDOW");
    return active.empty() ? 0 : active.front();
}

wxRect ScreenRectOf(unsigned long window)
{
    Display* display = StackingDisplay();
    XWindowAttributes attributes;
    if (!display || !window || !XGetWindowAttributes(display, window, &attributes)) return wxRect();
    int x = 0;
    int y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be the manager's frame, so
    // the window's own corner (0, 0) is translated to the root window instead.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return wxRect(x, y, attributes.width, attributes.height);
}

bool ClickAt(const wxPoint& point)
{
    const StackingTestExtension& extension = StackingTestExtension::Get();
    Display* display = StackingDisplay();
    if (!extension.IsComplete() || !display) return false;
    // The pointer moves first, since the button events take place wherever it stands. Screen -1
    // means the screen the pointer is on.
    extension.motion(display, -1, point.x, point.y, 0);
    extension.button(display, 1, True, 0);
    extension.button(display, 1, False, 0);
    // Xlib only buffers the requests until they are flushed. True means that they were sent, not
    // that a window has handled them yet.
    XFlush(display);
    return true;
}

bool PressEscape()
{
    const StackingTestExtension& extension = StackingTestExtension::Get();
    Display* display = StackingDisplay();
    if (!extension.IsComplete() || !display) return false;
    // The test extension takes the keyboard's key codes, not key symbols.
    const unsigned code = XKeysymToKeycode(display, XK_Escape);
    extension.key(display, code, True, 0);
    extension.key(display, code, False, 0);
    XFlush(display);
    return true;
}

void CloseNativeDialog(const wxWindow& dialog)
{
    // GTK_RESPONSE_DELETE_EVENT, the answer of the close box.
    constexpr int kClosedResponse = -4;
    using Respond = void (*)(void*, int);
    static const auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    if (respond && dialog.GetHandle()) respond(dialog.GetHandle(), kClosedResponse);
}

} // namespace tl::test
