#include "commands/CCMDInspectToolpath.h"

#include "app/ControllerShell.h"
#include "app/Tolvane.h"
#include "dialogs/InspectDialog.h"
#include "gui/TranslatedText.h"
#include "view/Scene2.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/ops/MachineOpFlagsLifted.h"
#include "camlib/paths/CCalcTimeOutput.h"
#include "camlib/paths/PolylineOutput.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/CTool.h"
#include "tl/core/log.h"
#include "tl/core/progress.h"
#include "tl/core/str.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <wx/busyinfo.h>

#include <chrono>
#include <string>

namespace {

CCMDInspectToolpath* g_instance = nullptr;
const CCMDInspectToolpath g_inspectToolpath;

void RefreshView()
{
    RefreshShellView();
}

// The setup at `index`, or the first one when `index` is past the end (and
// then `index` becomes 0); empty when the job has none.
std::shared_ptr<cam_setup> SetupOrFirst(const std::shared_ptr<CJob>& job, int& index)
{
    if (!job) return nullptr;
    if (index < 0 || static_cast<unsigned>(index) >= job->GetSetupCount()) index = 0;
    return job->GetSetup(static_cast<unsigned>(index));
}

} // namespace

CCMDInspectToolpath::CCMDInspectToolpath() : CCAMCommand(kAvailableAlways, "InspectToolpath", false)
{
    g_instance = this;
}

CCMDInspectToolpath::~CCMDInspectToolpath()
{
    if (g_instance == this) g_instance = nullptr;
}

CCMDInspectToolpath* CCMDInspectToolpath::Instance()
{
    return g_instance;
}

void CCMDInspectToolpath::Stop()
{
    m_dialogOpen = false;
}

Result CCMDInspectToolpath::Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&)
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

        if (Result calculated = CalculateStale(); !calculated.IsOk()) return calculated;
    }
    m_revision = doc->GetRevision();

    m_selectedSetup = 0;
    m_opMinutes.clear();
    for (const auto& setup : m_job->GetSetups()) m_opMinutes.emplace_back(setup->GetMachineOpCount(), 0.0);
    CalcMachiningTime();
    RefreshView();
    ShowAllMachineOps(m_job);
    ShowSetupToolpaths();

    m_dialog = new InspectDialog(GetShellWindow());
    m_dialogOpen = true;
    m_dialog->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        m_dialogOpen = false;
        event.Skip();
    });
    m_dialog->Bind(wxEVT_DESTROY, [this, dialog = m_dialog](wxWindowDestroyEvent& event) {
        // Done lets the toolkit delete the dialog later, maybe after the next
        // inspection began: only the dialog still in use ends the loop.
        if (event.GetEventObject() == dialog && m_dialog == dialog) {
            m_dialogOpen = false;
            m_dialog = nullptr;
        }
        event.Skip();
    });
    m_dialog->Show();

    // A dialog hidden some other way would leave the loop waiting forever.
    RunModalLoop([this] { return m_dialogOpen && m_dialog && m_dialog->IsShown(); });
    // Closed other than through Done: the toolkit only hid it.
    if (m_dialog) {
        m_dialog->Destroy();
        m_dialog = nullptr;
    }
    RefreshView();
    return Result::Ok();
}

Result CCMDInspectToolpath::CalculateStale()
{
    logInfo("CCMDInspectToolpath::CalculateStale");
    const auto started = std::chrono::steady_clock::now();
    bool ok = false;
    std::wstring errorText;
    const std::shared_ptr<CJob> job = m_job;
    const std::shared_ptr<CGeometry> geometry = m_doc->GetGeometry();
    const bool cancelled = RunWithProgress(
        [&ok, &errorText, job, geometry](std::shared_ptr<tl::progress> progress) {
            ok = job->Calculate(geometry, progress, errorText);
        },
        wxString(tlGUI::Translate("Calculate Setup")));
    if (!ok) {
        // The user's own Cancel is no error: the operations stay to be
        // calculated and nothing is said.
        if (cancelled) return Result::Cancelled();
        if (errorText.empty()) errorText = tlGUI::Translate("The toolpaths could not be calculated.");
        return Result::Error(toNarrow(errorText));
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    logInfo("CCMDInspectToolpath::CalculateStale completed in: {} sec",
            static_cast<double>(elapsed.count()) / 1e6);
    return Result::Ok();
}

bool CCMDInspectToolpath::BringUpToDate()
{
    if (!m_doc || !m_doc->GetJob()) return false;
    if (m_job == m_doc->GetJob() && m_revision == m_doc->GetRevision() && !m_job->HasStaleOperations())
        return true;
    // The document changed while the inspection was open (an undo, a stock,
    // an operation, a tool): what is shown and written must be the job as
    // it is now.
    m_job = m_doc->GetJob();
    if (m_job->HasStaleOperations()) {
        const Result calculated = CalculateStale();
        if (!calculated.IsOk()) {
            if (calculated.IsError() && m_controller) m_controller->Error(toWide(calculated.GetMessage()));
            return false;
        }
    }
    m_revision = m_doc->GetRevision();
    CalcMachiningTime();
    scene2::registry::Get().Remove(m_simMeshHandle);
    m_simMeshHandle = -1;
    ShowSetupToolpaths();
    RefreshView();
    return true;
}

void CCMDInspectToolpath::CalcMachiningTime()
{
    if (!m_job) return;
    const std::shared_ptr<tl::progress> root = tl::make_progress();
    const int units = m_doc ? m_doc->GetUnits() : 1;
    const std::vector<std::shared_ptr<cam_setup>> setups = m_job->GetSetups();
    // The job may have changed shape since `Run` sized the table.
    m_opMinutes.resize(setups.size());
    // Writing every move of every operation takes a while on a large job:
    // on a worker, behind the busy window, the window stays alive.
    RunWithBusyInfo([&] { CalcMachiningTime(setups, units, root); },
                    toNarrow(tlGUI::Translate("Calculating Machining Time")));
}

void CCMDInspectToolpath::CalcMachiningTime(const std::vector<std::shared_ptr<cam_setup>>& setups, int units,
                                            const std::shared_ptr<tl::progress>& root)
{
    for (std::size_t i = 0; i < setups.size(); ++i) {
        const std::vector<std::shared_ptr<CMachineOp>> ops = setups[i]->GetMachineOps();
        m_opMinutes[i].assign(ops.size(), 0.0);
        const double retractZ = m_job->GetRetractZ(setups[i]->GetProgramZero());
        for (std::size_t j = 0; j < ops.size(); ++j) {
            CCalcTimeOutput out;
            out.SetUnits(units);
            out.SetRetractHeight(retractZ);
            out.Retract();
            out.SetFeedrate(ops[j]->GetFeedRate().GetMM());
            out.SetPlungeRate(ops[j]->GetPlungeRate().GetMM());
            {
                const MachineOpFlagsLifted lifted(*ops[j]);
                ops[j]->Output(&out, root);
            }
            m_opMinutes[i][j] = out.GetTime();
        }
    }
}

void CCMDInspectToolpath::OnDone()
{
    if (m_job) ShowAllMachineOps(m_job);
    scene2::registry& registry = scene2::registry::Get();
    registry.Remove(m_simMeshHandle);
    registry.Remove(m_feedOverlays);
    registry.Remove(m_rapidOverlays);
    RefreshView();
    m_job.reset();
    m_doc = nullptr;
    m_dialog = nullptr;
    m_dialogOpen = false;
}

void CCMDInspectToolpath::ShowSetupToolpaths()
{
    scene2::registry& registry = scene2::registry::Get();
    registry.Remove(m_feedOverlays);
    registry.Remove(m_rapidOverlays);
    const std::shared_ptr<cam_setup> setup = SetupOrFirst(m_job, m_selectedSetup);
    if (!setup) return;

    const CProgramZero zero = setup->GetProgramZero();
    const glm::mat4 matrix = ToGlmMat4(zero.GetTransform().GetMatrix4x4());
    PolylineOutput out;
    out.SetRetractHeight(m_job->GetRetractZ(zero));
    out.Retract();
    std::vector<CPolylinef> rapids;
    std::vector<CPolylinef> feeds;
    for (const auto& op : setup->GetMachineOps()) {
        if (!op->IsEnabled() || !op->IsVisible()) continue;
        op->Output(&out, tl::make_progress());
        out.GetPolylines(rapids, feeds);
        m_feedOverlays.push_back(registry.AddPolylines(feeds, scene2::green));
        registry.SetTransform(m_feedOverlays.back(), matrix);
        if (m_showRapids) {
            m_rapidOverlays.push_back(registry.AddPolylines(rapids, scene2::red));
            registry.SetTransform(m_rapidOverlays.back(), matrix);
        }
    }
}

void CCMDInspectToolpath::SelectSetup(int index)
{
    m_selectedSetup = index;
    CalcMachiningTime();
    scene2::registry::Get().Remove(m_simMeshHandle);
    SetHideGeometry(false);
    ShowSetupToolpaths();
}

void CCMDInspectToolpath::SetShowGeometry(bool show)
{
    m_showGeometry = show;
    if (m_simMeshHandle != -1)
        scene2::registry::Get().SetVisible(m_simMeshHandle, show);
    else
        SetHideGeometry(!show);
}

void CCMDInspectToolpath::SetShowRapids(bool show)
{
    m_showRapids = show;
    ShowSetupToolpaths();
}
