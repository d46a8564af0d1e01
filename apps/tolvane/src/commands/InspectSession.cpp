#include "commands/InspectSession.h"

#include "commands/JobGcodeOutput.h"
#include "commands/ToolpathCalculation.h"
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/ExceptionText.h"
#include "controller/Tolvane.h"
#include "dialogs/InspectDialog.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/GuiPlatform.h"
#include "tl/core/log.h"
#include "tl/core/str.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <string>

namespace {

// The setup at `index`, or the first one when `index` is past the end (and
// then `index` becomes 0); empty when the job has none.
std::shared_ptr<cam_setup> SetupOrFirst(const std::shared_ptr<CJob>& job, int& index)
{
    if (!job) return nullptr;
    if (index < 0 || static_cast<unsigned>(index) >= job->GetSetupCount()) index = 0;
    return job->GetSetup(static_cast<unsigned>(index));
}

} // namespace

InspectSession::InspectSession(CCAMCommand& owner) : m_owner(owner) {}

Result InspectSession::Open(CTolvane* controller, CTolvaneDoc* doc)
{
    m_controller = controller;
    m_doc = doc;
    m_showRapids = true;
    m_showGeometry = true;
    const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
    m_job = doc->GetJob();

    if (!geometry || geometry->IsEmpty()) return Result::Error("No file loaded.");
    if (!m_job || m_job->GetSetupCount() == 0) return Result::Error("Job has no setups");
    const std::shared_ptr<cam_setup> first = m_job->GetSetup(0);
    if (!first || first->GetMachineOpCount() == 0) return Result::Error("Job has no machine operations");

    int stale = 0;
    double largestMM = 0.0;
    for (const auto& setup : m_job->GetSetups()) {
        for (const auto& op : setup->GetMachineOps()) {
            // Only enabled operations are calculated, so a stale disabled one
            // would start a calculation that leaves it stale, every time.
            if (op->IsEnabled() && op->IsDirty()) ++stale;
            if (const std::shared_ptr<CTool> tool = op->GetTool())
                largestMM = std::max(largestMM, tool->GetDiameterMM());
        }
    }

    if (stale > 0) {
        if (!m_job->GetWholeStock() && m_job->GetMargin() < largestMM) {
            const bool displayMM = controller->IsDisplayMM();
            const std::wstring message =
                tlGUI::Translate("It is recommended that the \"Distance Around Geometry\" is set to the "
                                 "diameter of your biggest tool.  Would you like to change it to") +
                fmt::format(L" {:0.3f} {}?", displayMM ? largestMM : largestMM / 25.4,
                            displayMM ? L"mm" : L"in");
            if (controller->AskYesNo(message, tlGUI::Translate("Warning"))) {
                m_job->SetMargin(largestMM);
                doc->Commit(CTolvaneDoc::Stale::AllOperations);
                controller->UpdateSidePanel();
                controller->UpdateToolpathList();
            }
        }

        if (Result calculated = CalculateToolpaths(m_job, geometry); !calculated.IsOk()) return calculated;
    }
    m_revision = doc->GetRevision();

    m_selectedSetup = 0;
    EstimateTimes();
    RefreshShellView();
    ShowAllMachineOps(m_job);
    ShowSetupToolpaths();
    return Result::Ok();
}

void InspectSession::AttachDialog(InspectDialog* dialog)
{
    m_dialog = dialog;
    m_dialogOpen = true;
    dialog->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        m_dialogOpen = false;
        event.Skip();
    });
    dialog->Bind(wxEVT_DESTROY, [this, dialog](wxWindowDestroyEvent& event) {
        // Done lets the toolkit delete the dialog later, maybe after the next
        // inspection began: only the dialog still in use ends the loop.
        if (event.GetEventObject() == dialog && m_dialog == dialog) {
            m_dialogOpen = false;
            m_dialog = nullptr;
        }
        event.Skip();
    });
}

bool InspectSession::IsDialogShown() const
{
    // A dialog hidden some other way would leave the loop waiting forever.
    return m_dialogOpen && m_dialog && m_dialog->IsShown();
}

void InspectSession::ReleaseDialog()
{
    if (m_dialog) {
        m_dialog->Destroy();
        m_dialog = nullptr;
    }
}

bool InspectSession::BringUpToDate()
{
    if (!m_doc || !m_doc->GetJob()) return false;
    if (m_job == m_doc->GetJob() && m_revision == m_doc->GetRevision() && !m_job->HasStaleOperations())
        return true;
    // The document changed while the inspection was open (an undo, a stock,
    // an operation, a tool): what is shown and written must be the job as
    // it is now.
    m_job = m_doc->GetJob();
    if (m_job->HasStaleOperations()) {
        const Result calculated = CalculateToolpaths(m_job, m_doc->GetGeometry());
        if (!calculated.IsOk()) {
            if (calculated.IsError() && m_controller) m_controller->Error(toWide(calculated.GetMessage()));
            return false;
        }
    }
    EstimateTimes();
    DropSimulation();
    ShowSetupToolpaths();
    // The list's times are those of the job now, not of the one calculated
    // before (a scaled part undone, say).
    if (m_dialog) m_dialog->ShowCurrentJob();
    RefreshShellView();
    // Last: a step that failed is done again at the next action.
    m_revision = m_doc->GetRevision();
    return true;
}

bool InspectSession::Attempt(const char* failure, const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (...) {
        const std::wstring message = tlGUI::Translate(failure) + L"\n" + toWide(CurrentExceptionText());
        logError(message.c_str());
        if (m_controller)
            m_controller->Error(message);
        else
            GuiPlatform::Get().Error(message);
    }
    return false;
}

void InspectSession::EstimateTimes()
{
    if (!m_job) return;
    m_opMinutes = EstimateMachiningTimeBusy(*m_job, m_doc ? m_doc->GetUnits() : 1);
}

void InspectSession::ShowSetupToolpaths()
{
    const std::shared_ptr<cam_setup> setup = SetupOrFirst(m_job, m_selectedSetup);
    if (!setup) {
        m_overlays.Remove();
        return;
    }
    m_overlays.Show(*m_job, setup, m_showRapids);
}

void InspectSession::SelectSetup(int index)
{
    Attempt("The setup could not be shown.", [this, index] {
        m_selectedSetup = index;
        m_simulated.Remove();
        m_owner.SetHideGeometry(false);
        EstimateTimes();
        ShowSetupToolpaths();
    });
}

void InspectSession::SetShowGeometry(bool show)
{
    Attempt("The part could not be shown or hidden.", [this, show] {
        m_showGeometry = show;
        if (m_simulated.IsShown())
            m_simulated.SetVisible(show);
        else
            m_owner.SetHideGeometry(!show);
    });
}

void InspectSession::SetShowRapids(bool show)
{
    Attempt("The toolpaths could not be drawn.", [this, show] {
        m_showRapids = show;
        ShowSetupToolpaths();
    });
}

void InspectSession::SetOperationShown(const std::shared_ptr<CMachineOp>& op, bool shown)
{
    Attempt("The toolpaths could not be drawn.", [this, &op, shown] {
        if (op) op->SetVisible(shown);
        ShowSetupToolpaths();
    });
}

bool InspectSession::SimulateCallback()
{
    if (m_simulated.IsShown()) {
        Attempt("The simulation could not be hidden.", [this] { DropSimulation(); });
        return m_simulated.IsShown();
    }
    Attempt("The toolpath could not be simulated.", [this] {
        if (!BringUpToDate()) return;
        const std::shared_ptr<cam_setup> setup = SetupOrFirst(m_job, m_selectedSetup);
        if (!setup) return;
        if (m_simulated.Simulate(setup, m_job->GetRetractHeight(), m_doc->GetUnits(), m_showGeometry))
            m_owner.SetHideGeometry(true);
    });
    RefreshShellView();
    return m_simulated.IsShown();
}

void InspectSession::DropSimulation()
{
    if (!m_simulated.IsShown()) return;
    m_simulated.Remove();
    m_owner.SetHideGeometry(!m_showGeometry);
}

void InspectSession::SaveToolpaths()
{
    // A failure here leaves the job unsaved: the user must hear of it and
    // keep the program, and the job, to try again.
    Attempt("The G-code could not be written.", [this] {
        if (BringUpToDate()) WriteJobGcode(*m_job, m_doc->GetUnits());
    });
}

void InspectSession::OnDone()
{
    Attempt("The inspection could not be ended cleanly.", [this] {
        if (m_job) ShowAllMachineOps(m_job);
        m_simulated.Remove();
        m_overlays.Remove();
        RefreshShellView();
    });
    m_job.reset();
    m_doc = nullptr;
    m_dialog = nullptr;
    m_dialogOpen = false;
}

bool InspectSession::IsHidingGeometry() const
{
    return m_owner.IsHidingGeometry();
}
