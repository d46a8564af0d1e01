/*
 * Runs one inspection at a time over a session owned by the command: `Run` opens it, attaches a
 * modeless dialog and waits in a nested loop, which `Stop` brings to an end through the session.
 */
#include "commands/CCMDInspectToolpath.h"

#include "controller/ControllerShell.h"
#include "dialogs/InspectDialog.h"

namespace {

CCMDInspectToolpath g_inspectToolpath;

} // namespace

CCMDInspectToolpath::CCMDInspectToolpath()
    : CCAMCommand(kAvailableAlways, "InspectToolpath", false), m_session(*this)
{}

void CCMDInspectToolpath::Stop()
{
    m_session.EndDialog();
}

Result CCMDInspectToolpath::Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&)
{
    if (Result opened = m_session.Open(controller, doc); !opened.IsOk()) return opened;

    auto* dialog = new InspectDialog(GetShellWindow(), m_session);
    // Attached before the loop starts, because the loop's condition asks the session whether the
    // dialog is shown.
    m_session.AttachDialog(dialog);
    dialog->Show();
    RunModalLoop([this] { return m_session.IsDialogShown(); });
    m_session.ReleaseDialog();
    RefreshShellView();
    return Result::Ok();
}
