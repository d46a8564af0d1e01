#pragma once
/// `FinishDialog`: the 3-D finishing operation's dialog, layout
/// "FINISH_3D_DIALOG". The value members (`FinishValues`) are its whole
/// interface with the command. No field is ever disabled.
///
/// Thread rules: user-interface thread; modal.

#include "dialogs/FinishDialogRules.h"
#include "dialogs/OperationDialog.h"

class FinishDialog : public OperationDialog, public FinishValues
{
public:
    /// The feeds-and-speeds rule Select Tool takes a picked tool's data from.
    static constexpr FeedsAndSpeedsCalculator kPickedToolCalculator = CalculateFinishFeedsAndSpeeds;

    /// Builds the dialog from its layout (no parent window) with an empty
    /// tool.
    FinishDialog();

    /// Loads "FINISH_3D_DIALOG" and finds and binds its controls.
    void InitWidgetsFromXRC();

protected:
    OperationValues& Values() override { return *this; }
    void ShowValues() override;
    void ReadValues() override;
    std::vector<OperationRules::RangeEntry> RangeEntries() const override;
    void TakeSelectedToolValues(const FeedsAndSpeeds& calculated) override;

private:
    wxTextCtrl* stepoverCtrl = nullptr;
    wxTextCtrl* stepdownCtrl = nullptr;
    wxTextCtrl* angleCtrl = nullptr;
    wxCheckBox* dontMachineTopCtrl = nullptr;
};
