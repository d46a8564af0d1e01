/*
 * Moves a cutout's values between the `CutoutValues` base and the layout's controls. The
 * constructor loads the layout and finds the controls that the other methods dereference.
 * `ShowValues` and `ReadValues` mirror each other, and the range checks and the picked tool's data
 * go on to `CutoutRules`, which works on the members and not on the controls.
 */
#include "dialogs/CutoutDialog.h"

#include "gui/EntryHelpers.h"

#include "camlib/tools/FeedsAndSpeeds.h"

#include <wx/choice.h>
#include <wx/textctrl.h>

CutoutDialog::CutoutDialog() : OperationDialog(kPickedToolCalculator)
{
    InitWidgetsFromXRC();
}

void CutoutDialog::InitWidgetsFromXRC()
{
    LoadLayout("CUTOUT_DIALOG");
    stepdownCtrl = Find<wxTextCtrl>("idDepthPerPass", "stepdownCtrl");
    angleCtrl = Find<wxTextCtrl>("idAngle", "angleCtrl");
    climbCtrl = Find<wxChoice>("idMill", "climbCtrl");
    plungeTypeCtrl = Find<wxChoice>("idPlungeType", "plungeTypeCtrl");
    UpdateEnablingOn(plungeTypeCtrl);
}

void CutoutDialog::UpdateEnabling()
{
    // Index 0 disables the angle, and so does -1, which a choice without a selection reports.
    angleCtrl->Enable(plungeTypeCtrl->GetSelection() > 0);
}

void CutoutDialog::ShowValues()
{
    tlGUI::SetCtrlLength(stepdownCtrl, stepdown, displayMM, -1);
    tlGUI::SetCtrlNumber(angleCtrl, rampAngle, 1);
    tlGUI::SetChoiceBool(climbCtrl, climb);
    tlGUI::SetChoiceBool(plungeTypeCtrl, rampEntry);
}

void CutoutDialog::ReadValues()
{
    tlGUI::GetCtrlLength(stepdownCtrl, stepdown, displayMM);
    tlGUI::GetCtrlNumber(angleCtrl, rampAngle);
    tlGUI::GetChoiceBool(climbCtrl, climb);
    tlGUI::GetChoiceBool(plungeTypeCtrl, rampEntry);
}

std::vector<OperationRules::RangeEntry> CutoutDialog::RangeEntries() const
{
    // Sees only what `ReadValues` last stored, so the controls have to be read first.
    return CutoutRules::RangeEntries(*this);
}

void CutoutDialog::TakeSelectedToolValues(const FeedsAndSpeeds& calculated)
{
    CutoutRules::TakeSelectedToolValues(calculated, *this);
}
