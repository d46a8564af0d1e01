/*
 * Moves the 3-D finishing values between the dialog's inherited FinishValues members and the
 * controls of its layout. ShowValues writes the members out and ReadValues reads the controls back
 * into the same members. Range checks and a newly selected tool go to FinishRules, with the dialog
 * itself passed as the values.
 */
#include "dialogs/FinishDialog.h"

#include "gui/EntryHelpers.h"

#include "camlib/tools/FeedsAndSpeeds.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

FinishDialog::FinishDialog() : OperationDialog(kPickedToolCalculator)
{
    InitWidgetsFromXRC();
}

void FinishDialog::InitWidgetsFromXRC()
{
    LoadLayout("FINISH_3D_DIALOG");
    stepoverCtrl = Find<wxTextCtrl>("idStepover", "stepoverCtrl");
    stepdownCtrl = Find<wxTextCtrl>("idStepdown", "stepdownCtrl");
    angleCtrl = Find<wxTextCtrl>("idAngle", "angleCtrl");
    dontMachineTopCtrl = Find<wxCheckBox>("idTopOfStock", "dontMachineTopCtrl");
}

void FinishDialog::ShowValues()
{
    tlGUI::SetCtrlNumber(stepoverCtrl, stepoverPercent, 1);
    // The member stays in millimetres, so showing and reading must both pass displayMM or the
    // value would change on a round trip.
    tlGUI::SetCtrlLength(stepdownCtrl, stepdown, displayMM, -1);
    tlGUI::SetCtrlNumber(angleCtrl, thresholdAngle, 1);
    tlGUI::SetCheck(dontMachineTopCtrl, dontMachineTop);
}

void FinishDialog::ReadValues()
{
    tlGUI::GetCtrlNumber(stepoverCtrl, stepoverPercent);
    tlGUI::GetCtrlLength(stepdownCtrl, stepdown, displayMM);
    tlGUI::GetCtrlNumber(angleCtrl, thresholdAngle);
    tlGUI::GetCheck(dontMachineTopCtrl, dontMachineTop);
}

std::vector<OperationRules::RangeEntry> FinishDialog::RangeEntries() const
{
    return FinishRules::RangeEntries(*this);
}

void FinishDialog::TakeSelectedToolValues(const FeedsAndSpeeds& calculated)
{
    FinishRules::TakeSelectedToolValues(calculated, *this);
}
