#include "controller/ControllerShell.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/string.h>

namespace {
ControllerShell* g_windowShell = nullptr;
}

wxString ControllerShell::GetJobPath() const
{
    return wxString();
}

void InstallWindowShell(ControllerShell* shell)
{
    g_windowShell = shell;
}

ControllerShell* GetWindowShell()
{
    return g_windowShell;
}

wxWindow* GetShellWindow()
{
    return g_windowShell ? g_windowShell->GetWindow() : nullptr;
}

wxWindow* GetFrontDialogKeptOnTop()
{
    // Newest first: one opened from another stands in front of it.
    for (auto node = wxTopLevelWindows.GetLast(); node; node = node->GetPrevious()) {
        wxWindow* window = node->GetData();
        // The language's own check: the toolkit's cast macro first casts the
        // frame down to a dialog unchecked, which the sanitizer build refuses.
        if (!dynamic_cast<wxDialog*>(window) || !window->HasFlag(wxSTAY_ON_TOP) || !window->IsShown())
            continue;
        if (window->IsBeingDeleted() || wxPendingDelete.Member(window)) continue;
        return window;
    }
    return nullptr;
}

wxWindow* GetDialogParent()
{
    if (wxWindow* front = GetFrontDialogKeptOnTop()) return front;
    return GetShellWindow();
}

CGLEngine* GetShellGLEngine()
{
    return g_windowShell ? g_windowShell->GetGLEngine() : nullptr;
}

void RefreshShellView()
{
    if (g_windowShell) g_windowShell->RefreshView();
}
