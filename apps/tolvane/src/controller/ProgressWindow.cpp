#include "controller/ProgressWindow.h"

#include <wx/app.h>
#include <wx/progdlg.h>

#include <algorithm>

ProgressShown ProgressPoll::Next()
{
    tl::progress::name_ptr changed;
    const double fraction = std::min(m_root->fraction(changed), 1.0);
    ProgressShown shown;
    shown.value = static_cast<int>(std::max(fraction, 0.0) * 1000.0);
    if (changed && changed != m_shown) {
        m_shown = changed;
        shown.message = *changed;
    }
    return shown;
}

ProgressWindow::ProgressWindow(wxWindow* parent) : m_parent(parent) {}

ProgressWindow::~ProgressWindow()
{
    if (m_dialog) m_dialog->Destroy();
}

void ProgressWindow::Configure(int minimum, int maximum, const std::wstring& title)
{
    m_minimum = minimum;
    // Generic on every platform, so the dialog and its Cancel button are
    // ordinary windows of the toolkit.
    m_dialog = new wxGenericProgressDialog(wxString(title), wxString(title), maximum - minimum, m_parent,
                                           wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE);
}

void ProgressWindow::Start()
{
    if (m_dialog) m_dialog->Show();
}

void ProgressWindow::SetMessage(const std::wstring& message)
{
    m_message = message;
}

bool ProgressWindow::Update(int value)
{
    if (!m_dialog) return true;
    if (m_dialog->WasCancelled()) return false;
    bool going = true;
    if (m_message) {
        going = m_dialog->Update(value - m_minimum, wxString(*m_message));
        m_message.reset();
    } else {
        going = m_dialog->Update(value - m_minimum);
    }
    return going;
}

void ProgressWindow::Finish()
{
    if (!m_dialog) return;
    // Deleted at once rather than at the next idle time: a dialog made while
    // no event loop runs brings a loop of its own, and the yield below runs
    // that loop, which the dialog's deletion would pull from under it.
    delete m_dialog;
    m_dialog = nullptr;
    if (wxTheApp) wxTheApp->Yield(false);
}
