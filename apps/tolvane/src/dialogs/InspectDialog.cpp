/*
 * Builds the inspection window from its layout and connects the controls to the InspectTarget,
 * which holds the job and the display flags. Handlers hand the change to the target first, then
 * bring the list, the button label or the view up to date. FillToolpathList adds list rows and
 * m_shownOps entries together, so a row number leads back to its operation. The setup choice has
 * to be filled before the list, because the list is built from the choice's selection.
 */
#include "dialogs/InspectDialog.h"

#include "controller/ControllerShell.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/Job.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/setup/cam_setup.h"
#include "tl/core/Exception.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/xrc/xmlres.h>

namespace {

void RefreshView()
{
    RefreshShellView();
}

} // namespace

std::wstring InspectRowText(const std::wstring& name, double minutes)
{
    // fmt ignores the locale unless asked, so the decimal point stays '.'.
    return name + fmt::format(L" ({:.1f} ", minutes) + tlGUI::Translate("minutes") + L")";
}

InspectDialog::InspectDialog(wxWindow* parent, InspectTarget& target) : m_target(target)
{
    // A throw leaves the window to the base class's destructor.
    InitWidgetsFromXRC(parent);
}

void InspectDialog::InitWidgetsFromXRC(wxWindow* parent)
{
    // The wxDialog base is default-constructed, and this call creates the actual window in the
    // existing object. The control lookups below need it to have succeeded.
    if (!wxXmlResource::Get()->LoadDialog(this, parent, "INSPECT_TOOLPATH"))
        throw tl::Exception("The inspection layout INSPECT_TOOLPATH is missing.");
    m_list = XRCCTRL(*this, "idList", wxCheckListBox);
    m_setupChoice = XRCCTRL(*this, "idSetup", wxChoice);
    m_simulateButton = XRCCTRL(*this, "idSimulate", wxButton);
    auto* showGeometry = XRCCTRL(*this, "idShowGeometry", wxCheckBox);
    auto* showRapids = XRCCTRL(*this, "idShowRapids", wxCheckBox);
    auto* save = XRCCTRL(*this, "idSave", wxButton);
    auto* done = XRCCTRL(*this, "idDone", wxButton);
    // Checked before first use, so the handlers can use these pointers without testing them again.
    if (!m_list || !m_setupChoice || !m_simulateButton || !showGeometry || !showRapids || !save || !done)
        throw tl::Exception("The inspection layout INSPECT_TOOLPATH lacks a control.");

    showGeometry->SetValue(m_target.GetShowGeometry());
    showRapids->SetValue(m_target.GetShowRapids());
    FillSetupChoice();

    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Bringing the toolpaths up to date first drops a simulation of the
        // job as it was.
        m_target.SaveToolpaths();
        UpdateSimulateLabel();
    });
    done->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Set before OnDone, so IsDone already answers true while the target ends the inspection.
        // Destroy comes last; wxWidgets delays deleting a top-level window, so the handler can
        // still return.
        m_done = true;
        m_target.OnDone();
        Destroy();
    });
    m_simulateButton->Bind(wxEVT_BUTTON, [this, showGeometry](wxCommandEvent&) {
        // SetValue sends no check box event, so the target has to be told separately. The flag
        // must be on because it also governs whether the simulated stock is visible.
        showGeometry->SetValue(true);
        m_target.SetShowGeometry(true);
        m_target.SimulateCallback();
        UpdateSimulateLabel();
    });
    showGeometry->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        m_target.SetShowGeometry(event.IsChecked());
        RefreshView();
    });
    showRapids->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        m_target.SetShowRapids(event.IsChecked());
        RefreshView();
    });
    m_setupChoice->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        // Must come first: it estimates the times again and drops a shown simulation, which the
        // list and the button label then reflect.
        m_target.SelectSetup(event.GetSelection());
        FillToolpathList();
        UpdateSimulateLabel();
        RefreshView();
    });
    m_list->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) {
        const int row = event.GetInt();
        if (row < 0 || static_cast<std::size_t>(row) >= m_shownOps.size()) return;
        m_target.SetOperationShown(m_shownOps[static_cast<std::size_t>(row)],
                                   m_list->IsChecked(static_cast<unsigned>(row)));
        RefreshView();
    });

    FillToolpathList();
}

void InspectDialog::UpdateSimulateLabel()
{
    m_simulateButton->SetLabel(
        wxString(tlGUI::Translate(m_target.IsSimulationShown() ? "Hide Simulation" : "Simulate Toolpath")));
    // The two labels differ in length, so the sizers run again to fit the button.
    Layout();
}

void InspectDialog::FillSetupChoice()
{
    m_setupChoice->Clear();
    if (const std::shared_ptr<CJob>& job = m_target.GetJob())
        for (const auto& setup : job->GetSetups()) m_setupChoice->Append(wxString(setup->GetDescription()));
    // Without setups the selection stays at -1, which FillToolpathList treats as no valid setup.
    if (m_setupChoice->GetCount() == 0) return;
    const int chosen = m_target.GetSelectedSetup();
    // An index outside the choice falls back to the first setup: 3 with two setups selects 0.
    // SetSelection sends no event, so SelectSetup is not called from here.
    m_setupChoice->SetSelection(
        chosen >= 0 && static_cast<unsigned>(chosen) < m_setupChoice->GetCount() ? chosen : 0);
}

void InspectDialog::ShowCurrentJob()
{
    FillSetupChoice();
    FillToolpathList();
}

void InspectDialog::FillToolpathList()
{
    m_shownOps.clear();
    const std::shared_ptr<CJob>& job = m_target.GetJob();
    if (!job) return;
    const std::vector<std::shared_ptr<cam_setup>> setups = job->GetSetups();
    const int chosen = m_setupChoice->GetSelection();
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= setups.size()) return;
    m_list->Clear();
    const std::vector<std::vector<double>>& minutes = m_target.GetOpMinutes();
    const std::vector<std::shared_ptr<CMachineOp>> ops =
        setups[static_cast<std::size_t>(chosen)]->GetMachineOps();
    // Estimates are indexed by the position among all operations, not by row. If the second of
    // three operations is disabled, the third is shown in row 1 but takes its minutes from index
    // 2.
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (!ops[i]->IsEnabled()) continue;
        m_shownOps.push_back(ops[i]);
        double estimate = 0.0;
        // Both levels are bounds-checked, so an operation without an estimate is listed with 0.0
        // minutes.
        if (static_cast<std::size_t>(chosen) < minutes.size() &&
            i < minutes[static_cast<std::size_t>(chosen)].size())
            estimate = minutes[static_cast<std::size_t>(chosen)][i];
        const unsigned row =
            static_cast<unsigned>(m_list->Append(wxString(InspectRowText(ops[i]->GetName(), estimate))));
        // Check sends no event, so filling the list does not call SetOperationShown.
        m_list->Check(row, ops[i]->IsVisible());
    }
}
