#pragma once
/// `CutoutDialog`: the cutout operation's dialog, layout "CUTOUT_DIALOG".
/// The value members (`CutoutValues`) are its whole interface with the
/// command. The ramp angle is editable only for the entry type "Ramp", yet
/// it is read and checked on OK whatever the entry type.
///
/// Thread rules: user-interface thread; modal.

#include "dialogs/CutoutDialogRules.h"
#include "dialogs/OperationDialog.h"

class CutoutDialog : public OperationDialog, public CutoutValues
{
public:
    /// The feeds-and-speeds rule Select Tool takes a picked tool's data from.
    static constexpr FeedsAndSpeedsCalculator kPickedToolCalculator = CalculateFeedsAndSpeedsForTool;

    /// Builds the dialog from its layout (no parent window) with an empty
    /// tool.
    CutoutDialog();

    /// Loads "CUTOUT_DIALOG", finds its controls and has the entry type
    /// govern the ramp angle.
    void InitWidgetsFromXRC();

protected:
    OperationValues& Values() override { return *this; }
    void ShowValues() override;
    void ReadValues() override;
    std::vector<OperationRules::RangeEntry> RangeEntries() const override;
    void TakeSelectedToolValues(const FeedsAndSpeeds& calculated) override;
    /// The angle is enabled exactly while "Ramp" is selected.
    void UpdateEnabling() override;

private:
    wxTextCtrl* stepdownCtrl = nullptr;
    wxTextCtrl* angleCtrl = nullptr;
    wxChoice* climbCtrl = nullptr;
    wxChoice* plungeTypeCtrl = nullptr;
};
