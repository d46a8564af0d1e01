/*
 * Asks the user for an output file or an answer through modal wxWidgets dialogs and reduces the
 * results to kOk or kCancel. Each dialog is given the window that GetFrontDialogKeptOnTop returns
 * at that moment as its parent. Callers reach the dialogs through GetPostDialogs, which prefers
 * whatever SetPostDialogs installed and otherwise returns one shared instance built on first use.
 */
#include "post/WxPostDialogs.h"

#include "controller/ControllerShell.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

PostDialogs::SaveAnswer WxPostDialogs::ShowSaveDialog(const SaveRequest& request)
{
    wxFileDialog dialog(GetFrontDialogKeptOnTop(), request.title, request.defaultDir, wxString(),
                        request.wildcard, wxFD_SAVE | wxFD_CHANGE_DIR);
    dialog.SetFilterIndex(request.filterIndex);
    SaveAnswer answer;
    answer.code = dialog.ShowModal() == wxID_OK ? kOk : kCancel;
    answer.filterIndex = dialog.GetFilterIndex();
    answer.path = dialog.GetPath().ToStdWstring();
    // An OK without a file name would become a bare extension in whatever
    // folder is current.
    if (answer.path.empty()) answer.code = kCancel;
    return answer;
}

int WxPostDialogs::AskOkCancel(const std::wstring& message, const std::wstring& caption)
{
    wxMessageDialog dialog(GetFrontDialogKeptOnTop(), message, caption, wxOK | wxCANCEL | wxCENTRE);
    return dialog.ShowModal() == wxID_OK ? kOk : kCancel;
}

void WxPostDialogs::ShowMessage(const std::wstring& message, const std::wstring& caption)
{
    wxMessageDialog dialog(GetFrontDialogKeptOnTop(), message, caption, wxOK | wxCENTRE);
    dialog.ShowModal();
}

namespace {

PostDialogs* g_installed = nullptr;

} // namespace

PostDialogs& GetPostDialogs()
{
    static WxPostDialogs toolkit;
    return g_installed ? *g_installed : toolkit;
}

void SetPostDialogs(PostDialogs* dialogs)
{
    // Only the pointer is kept, so the installed object must live until it is replaced or null is
    // passed.
    g_installed = dialogs;
}
