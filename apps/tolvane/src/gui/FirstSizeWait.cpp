#include "gui/FirstSizeWait.h"

#include <wx/app.h>
#include <wx/time.h>

#include <algorithm>

namespace {

// The manager's sizes come within this much of each other.
constexpr int kQuietMilliseconds = 150;

} // namespace

void FirstSizeWait::Start(wxTopLevelWindow& window, std::function<void()> call, int limitMilliseconds)
{
    auto* wait = new FirstSizeWait(window, std::move(call));
    wait->m_limit = wxGetLocalTimeMillis() + limitMilliseconds;
    wait->StartOnce(kQuietMilliseconds);
}

FirstSizeWait::FirstSizeWait(wxTopLevelWindow& window, std::function<void()> call)
    : m_window(&window), m_call(std::move(call))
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
    // Another size: the manager may not be done yet.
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
