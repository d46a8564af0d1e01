/*
 * Connects the pencil finishing layout to the PencilValues the dialog inherits, adding one tick
 * box to what OperationDialog handles and leaving the range list to PencilRules.
 */
#include "dialogs/PencilDialog.h"

#include "gui/EntryHelpers.h"

#include "camlib/tools/FeedsAndSpeeds.h"

#include <wx/checkbox.h>

PencilDialog::PencilDialog() : OperationDialog(kPickedToolCalculator)
{
    InitWidgetsFromXRC();
}

void PencilDialog::InitWidgetsFromXRC()
{
    LoadLayout("PENCIL_FINISH_DIALOG");
    cutoutOnlyCtrl = Find<wxCheckBox>("idCutout", "cutoutOnlyCtrl");
}

void PencilDialog::ShowValues()
{
    tlGUI::SetCheck(cutoutOnlyCtrl, cutoutOnly);
}

void PencilDialog::ReadValues()
{
    tlGUI::GetCheck(cutoutOnlyCtrl, cutoutOnly);
}

std::vector<OperationRules::RangeEntry> PencilDialog::RangeEntries() const
{
    return PencilRules::RangeEntries(*this);
}

void PencilDialog::TakeSelectedToolValues(const FeedsAndSpeeds& calculated)
{
    // The dialog passes itself as the values, so the rates land in its own members and cutoutOnly
    // stays as it was.
    OperationRules::TakeCalculatedRates(calculated, *this);
}
