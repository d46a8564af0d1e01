#include "controller/ControllerShell.h"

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

CGLEngine* GetShellGLEngine()
{
    return g_windowShell ? g_windowShell->GetGLEngine() : nullptr;
}

void RefreshShellView()
{
    if (g_windowShell) g_windowShell->RefreshView();
}
