/*
 * Ties the roughing layout's controls to the RoughValues members the dialog inherits. Construction
 * loads the layout and looks up the controls; after that ShowValues writes members to controls and
 * ReadValues brings them back. The calculations and range checks are left to RoughRules, which
 * gets the dialog itself as its values.
 */
#include "dialogs/RoughDialog.h"

#include "gui/EntryHelpers.h"

#include "camlib/tools/FeedsAndSpeeds.h"

#include <wx/choice.h>
#include <wx/textctrl.h>

RoughDialog::RoughDialog() : OperationDialog(kPickedToolCalculator)
{
    InitWidgetsFromXRC();
}

void RoughDialog::InitWidgetsFromXRC()
{
    LoadLayout("ROUGH_DIALOG");
    stepoverCtrl = Find<wxTextCtrl>("idStepover", "stepoverCtrl");
    stepdownCtrl = Find<wxTextCtrl>("idDepthPerPass", "stepdownCtrl");
    stockToLeaveCtrl = Find<wxTextCtrl>("idStockToLeave", "stockToLeaveCtrl");
    rampAngleCtrl = Find<wxTextCtrl>("idRampAngle", "rampAngleCtrl");
    contourParallelCtrl = Find<wxChoice>("idToolpathType", "contourParallelCtrl");
    conformalCtrl = Find<wxChoice>("id3D", "conformalCtrl");
    climbCtrl = Find<wxChoice>("idMill", "climbCtrl");
    plungeTypeCtrl = Find<wxChoice>("idPlungeType", "plungeTypeCtrl");
    // Needs plungeTypeCtrl, so it follows the lookups. The entry type is the choice that decides
    // whether the ramp angle can be edited.
    UpdateEnablingOn(plungeTypeCtrl);
}

void RoughDialog::UpdateRampAngleState()
{
    // Brings enableRamping up to date from the choice first; otherwise the next line would act on
    // the previous entry type.
    ValidateValues(false);
    rampAngleCtrl->Enable(enableRamping);
}

void RoughDialog::ShowValues()
{
    // The percentage has no unit and is written as a plain number, while step down and stock to
    // leave are converted according to displayMM.
    tlGUI::SetCtrlNumber(stepoverCtrl, stepoverPercent, 1);
    tlGUI::SetCtrlLength(stepdownCtrl, stepdown, displayMM, -1);
    tlGUI::SetCtrlLength(stockToLeaveCtrl, stockToLeave, displayMM, -1);
    tlGUI::SetCtrlNumber(rampAngleCtrl, rampAngle, 3);
    tlGUI::SetChoiceBool(contourParallelCtrl, contourPath);
    tlGUI::SetChoiceBool(conformalCtrl, conformal);
    tlGUI::SetChoiceBool(climbCtrl, climb);
    tlGUI::SetChoiceBool(plungeTypeCtrl, enableRamping);
}

void RoughDialog::ReadValues()
{
    // Each control must be read with the same kind of helper and the same displayMM as in
    // ShowValues, or a length would come back in the wrong unit.
    tlGUI::GetCtrlNumber(stepoverCtrl, stepoverPercent);
    tlGUI::GetCtrlLength(stepdownCtrl, stepdown, displayMM);
    tlGUI::GetCtrlLength(stockToLeaveCtrl, stockToLeave, displayMM);
    tlGUI::GetCtrlNumber(rampAngleCtrl, rampAngle);
    tlGUI::GetChoiceBool(contourParallelCtrl, contourPath);
    tlGUI::GetChoiceBool(conformalCtrl, conformal);
    tlGUI::GetChoiceBool(climbCtrl, climb);
    tlGUI::GetChoiceBool(plungeTypeCtrl, enableRamping);
}

std::vector<OperationRules::RangeEntry> RoughDialog::RangeEntries() const
{
    return RoughRules::RangeEntries(*this);
}

void RoughDialog::TakeSelectedToolValues(const FeedsAndSpeeds& calculated)
{
    RoughRules::TakeSelectedToolValues(calculated, *this);
}
