#pragma once
/// `FirstSizeWait`: runs a call once a top-level window has the size the
/// window manager gave it.
///
/// Under a window manager (openbox) a window is mapped at the size it was
/// made with and takes the size asked for only when the manager's answer
/// comes back; the manager centres a dialog on its parent as the parent
/// stands on the server then, so a question shown before that answer stands
/// off the parent's centre. The answer arrives as size events after the
/// window is shown, and no event says it was the last: the call waits until
/// the sizes have been quiet a moment, at most a bounded time.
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
    /// Calls `call` from the event loop once `window` has had no size event
    /// for a moment (150 ms), or after `limitMilliseconds` at the latest.
    static void Start(wxTopLevelWindow& window, std::function<void()> call, int limitMilliseconds = 1000);

    void Notify() override;

private:
    FirstSizeWait(wxTopLevelWindow& window, std::function<void()> call);
    void OnSize(wxSizeEvent& event);
    void Finish();

    wxWeakRef<wxTopLevelWindow> m_window;
    std::function<void()> m_call;
    wxLongLong m_limit;
    bool m_done = false;
};
