#include "gui/FirstSizeWait.h"

#include <wx/app.h>
#include <wx/time.h>

#include <algorithm>

namespace {

// Far longer than the manager takes between its first size and the one
// asked for, on a loaded machine too; only a manager that gives another
// size waits this long.
constexpr int kQuietMilliseconds = 2000;

} // namespace

void FirstSizeWait::Start(wxTopLevelWindow& window, wxSize wanted, std::function<void()> call,
                          int limitMilliseconds)
{
    auto* wait = new FirstSizeWait(window, wanted, std::move(call));
    wait->m_limit = wxGetLocalTimeMillis() + limitMilliseconds;
    if (window.GetSize() == wanted)
        wait->Finish();
    else
        wait->WaitQuiet();
}

FirstSizeWait::FirstSizeWait(wxTopLevelWindow& window, wxSize wanted, std::function<void()> call)
    : m_window(&window), m_wanted(wanted), m_call(std::move(call))
{
    window.Bind(wxEVT_SIZE, &FirstSizeWait::OnSize, this);
}

void FirstSizeWait::Notify()
{
    Finish();
}

void FirstSizeWait::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (m_done) return;
    if (m_window && m_window->GetSize() == m_wanted)
        Finish();
    else
        WaitQuiet();
}

void FirstSizeWait::WaitQuiet()
{
    const wxLongLong left = m_limit - wxGetLocalTimeMillis();
    if (left <= 0)
        Finish();
    else
        StartOnce(static_cast<int>(std::min<wxLongLong>(left, kQuietMilliseconds).GetValue()));
}

void FirstSizeWait::Finish()
{
    if (m_done) return;
    m_done = true;
    Stop();
    if (m_window) m_window->Unbind(wxEVT_SIZE, &FirstSizeWait::OnSize, this);
    // The call comes after the size event has been handled everywhere.
    wxTheApp->CallAfter([this] {
        const std::function<void()> call = std::move(m_call);
        delete this;
        call();
    });
}
