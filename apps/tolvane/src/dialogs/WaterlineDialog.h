#pragma once
/// `WaterlineDialog`: the waterline finishing operation's dialog, layout
/// "WATERLINE_FINISH_DIALOG". The value members (`WaterlineValues`) are its
/// whole interface with the command. No field is ever disabled.
///
/// Thread rules: user-interface thread; modal.

#include "dialogs/OperationDialog.h"
#include "dialogs/WaterlineDialogRules.h"

class WaterlineDialog : public OperationDialog, public WaterlineValues
{
public:
    /// The feeds-and-speeds rule Select Tool takes a picked tool's data from.
    static constexpr FeedsAndSpeedsCalculator kPickedToolCalculator = CalculateFinishFeedsAndSpeeds;

    /// Builds the dialog from its layout (no parent window) with an empty
    /// tool.
    WaterlineDialog();

    /// Loads "WATERLINE_FINISH_DIALOG" and finds its controls.
    void InitWidgetsFromXRC();

protected:
    OperationValues& Values() override { return *this; }
    void ShowValues() override;
    void ReadValues() override;
    std::vector<OperationRules::RangeEntry> RangeEntries() const override;
    /// Recalculated with the finishing rule, although a new operation's
    /// values come from the general one.
    void TakeSelectedToolValues(const FeedsAndSpeeds& calculated) override;

private:
    wxTextCtrl* stepdownCtrl = nullptr;
    wxTextCtrl* angleCtrl = nullptr;
    wxCheckBox* fullRetractsCtrl = nullptr;
};
