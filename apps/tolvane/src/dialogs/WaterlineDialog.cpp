/*
 * Connects three controls of the waterline layout to the value members the dialog inherits, and
 * hands range checks and picked-tool values to WaterlineRules, passing itself as the value record.
 * The control pointers are set by the constructor's layout loading, which has to come before
 * values are shown or read.
 */
#include "dialogs/WaterlineDialog.h"

#include "gui/EntryHelpers.h"

#include "camlib/tools/FeedsAndSpeeds.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

WaterlineDialog::WaterlineDialog() : OperationDialog(kPickedToolCalculator)
{
    InitWidgetsFromXRC();
}

void WaterlineDialog::InitWidgetsFromXRC()
{
    LoadLayout("WATERLINE_FINISH_DIALOG");
    stepdownCtrl = Find<wxTextCtrl>("idStepdown", "stepdownCtrl");
    angleCtrl = Find<wxTextCtrl>("idAngle", "angleCtrl");
    fullRetractsCtrl = Find<wxCheckBox>("idFullRetracts", "fullRetractsCtrl");
}

void WaterlineDialog::ShowValues()
{
    tlGUI::SetCtrlLength(stepdownCtrl, stepdown, displayMM, -1);
    tlGUI::SetCtrlNumber(angleCtrl, minAngle, 3);
    tlGUI::SetCheck(fullRetractsCtrl, fullRetractsOnly);
}

// Mirrors ShowValues; a value added to one needs its counterpart in the other.
void WaterlineDialog::ReadValues()
{
    tlGUI::GetCtrlLength(stepdownCtrl, stepdown, displayMM);
    tlGUI::GetCtrlNumber(angleCtrl, minAngle);
    tlGUI::GetCheck(fullRetractsCtrl, fullRetractsOnly);
}

std::vector<OperationRules::RangeEntry> WaterlineDialog::RangeEntries() const
{
    return WaterlineRules::RangeEntries(*this);
}

void WaterlineDialog::TakeSelectedToolValues(const FeedsAndSpeeds& calculated)
{
    WaterlineRules::TakeSelectedToolValues(calculated, *this);
}
