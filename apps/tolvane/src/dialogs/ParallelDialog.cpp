/*
 * Supplies the parallel finishing fields to the shared operation dialog. The dialog inherits its
 * value struct, so the hooks move data between controls and its own members, while limits and
 * recalculated values come from ParallelRules.
 */
#include "dialogs/ParallelDialog.h"

#include "gui/EntryHelpers.h"

#include "camlib/tools/FeedsAndSpeeds.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

// Loading happens in the constructor body, after the control pointers have been initialised to
// null; done from the base constructor, the pointers found would be overwritten.
ParallelDialog::ParallelDialog() : OperationDialog(kPickedToolCalculator)
{
    InitWidgetsFromXRC();
}

void ParallelDialog::InitWidgetsFromXRC()
{
    LoadLayout("PARALLEL_FINISH_DIALOG");
    stepoverCtrl = Find<wxTextCtrl>("idStepover", "stepoverCtrl");
    angleCtrl = Find<wxTextCtrl>("idAngle", "angleCtrl");
    directionCtrl = Find<wxChoice>("idDirection", "directionCtrl");
    dontMachineTopCtrl = Find<wxCheckBox>("idDontMachineTop", "dontMachineTopCtrl");
    enableAngleCtrl = Find<wxCheckBox>("idEnableAngle", "enableAngleCtrl");
    UpdateEnablingOn(enableAngleCtrl);
}

// Reads the box itself, because limitSurfaceAngle changes only when ReadValues runs.
void ParallelDialog::UpdateEnabling()
{
    angleCtrl->Enable(enableAngleCtrl->GetValue());
}

void ParallelDialog::ShowValues()
{
    tlGUI::SetCtrlNumber(stepoverCtrl, stepoverPercent, 1);
    tlGUI::SetCtrlNumber(angleCtrl, thresholdAngle, 3);
    tlGUI::SetChoiceBool(directionCtrl, xParallel);
    tlGUI::SetCheck(dontMachineTopCtrl, dontMachineTop);
    tlGUI::SetCheck(enableAngleCtrl, limitSurfaceAngle);
}

// Must mirror ShowValues field by field. The angle is read even while its field is disabled.
void ParallelDialog::ReadValues()
{
    tlGUI::GetCtrlNumber(stepoverCtrl, stepoverPercent);
    tlGUI::GetCtrlNumber(angleCtrl, thresholdAngle);
    tlGUI::GetChoiceBool(directionCtrl, xParallel);
    tlGUI::GetCheck(dontMachineTopCtrl, dontMachineTop);
    tlGUI::GetCheck(enableAngleCtrl, limitSurfaceAngle);
}

std::vector<OperationRules::RangeEntry> ParallelDialog::RangeEntries() const
{
    return ParallelRules::RangeEntries(*this);
}

// Changes members only; OnSelectTool calls UpdateControls afterwards to show them.
void ParallelDialog::TakeSelectedToolValues(const FeedsAndSpeeds& calculated)
{
    ParallelRules::TakeSelectedToolValues(calculated, *this);
}
