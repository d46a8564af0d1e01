#pragma once
/// `ParallelDialog`: the parallel finishing operation's dialog, layout
/// "PARALLEL_FINISH_DIALOG". The value members (`ParallelValues`) are its
/// whole interface with the command. The angle is editable only while
/// "Limit Toolpath to Shallow Areas" is ticked.
///
/// Thread rules: user-interface thread; modal.

#include "dialogs/OperationDialog.h"
#include "dialogs/ParallelDialogRules.h"

class ParallelDialog : public OperationDialog, public ParallelValues
{
public:
    /// The feeds-and-speeds rule Select Tool takes a picked tool's data from.
    static constexpr FeedsAndSpeedsCalculator kPickedToolCalculator = CalculateFinishFeedsAndSpeeds;

    /// Builds the dialog from its layout (no parent window) with an empty
    /// tool.
    ParallelDialog();

    /// Loads "PARALLEL_FINISH_DIALOG" and finds and binds its controls.
    void InitWidgetsFromXRC();

protected:
    OperationValues& Values() override { return *this; }
    void ShowValues() override;
    void ReadValues() override;
    std::vector<OperationRules::RangeEntry> RangeEntries() const override;
    void TakeSelectedToolValues(const FeedsAndSpeeds& calculated) override;
    /// The angle follows the limit box's current state.
    void UpdateEnabling() override;

private:
    wxTextCtrl* stepoverCtrl = nullptr;
    wxTextCtrl* angleCtrl = nullptr;
    wxChoice* directionCtrl = nullptr;
    wxCheckBox* dontMachineTopCtrl = nullptr;
    wxCheckBox* enableAngleCtrl = nullptr;
};
