#pragma once
/// `FirstSizeWait`: runs a call once a top-level window stands at the size
/// it asked for.
///
/// Under a window manager (openbox) a window is first mapped at a size of
/// the toolkit's and the manager's own (the frame's minimum) and takes the
/// size asked for only when the manager's answer comes back, which a busy
/// machine delays; a dialog centred on the window before that stands off
/// its final centre. No event says the manager is done, so the call waits
/// for the size the window asked for before it was shown (the outer size,
/// in pixels). A manager that gives another size instead (a tiling one, or
/// one that maximises a large window) sends no more sizes after it: then
/// the call comes once the sizes have been quiet for two seconds, and in
/// any case after a bounded time.
///
/// Thread rules: user-interface thread only. The object deletes itself once
/// it has made its call.

#include <wx/longlong.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <functional>

class FirstSizeWait : public wxTimer
{
public:
    /// Calls `call` from the event loop once `window` has the size `wanted`
    /// (at once when it has it already), or after two seconds without a
    /// size event, or after `limitMilliseconds` at the latest.
    static void Start(wxTopLevelWindow& window, wxSize wanted, std::function<void()> call,
                      int limitMilliseconds = 10000);

    void Notify() override;

private:
    FirstSizeWait(wxTopLevelWindow& window, wxSize wanted, std::function<void()> call);
    void OnSize(wxSizeEvent& event);
    /// Runs the timer for the quiet time, or what is left of the limit.
    void WaitQuiet();
    void Finish();

    wxWeakRef<wxTopLevelWindow> m_window;
    wxSize m_wanted;
    std::function<void()> m_call;
    wxLongLong m_limit;
    bool m_done = false;
};
