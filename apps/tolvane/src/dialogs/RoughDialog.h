#pragma once
/// `RoughDialog`: the roughing operation's dialog, layout "ROUGH_DIALOG".
/// The value members (`RoughValues`) are its whole interface with the
/// command: the command fills them before `Execute` and reads them after OK.
/// The ramp angle is editable only for the entry type "Ramp".
///
/// Thread rules: user-interface thread; modal.

#include "dialogs/OperationDialog.h"
#include "dialogs/RoughDialogRules.h"

class RoughDialog : public OperationDialog, public RoughValues
{
public:
    /// The feeds-and-speeds rule Select Tool takes a picked tool's data from.
    static constexpr FeedsAndSpeedsCalculator kPickedToolCalculator = CalculateFeedsAndSpeedsForTool;

    /// Builds the dialog from its layout (no parent window) with an empty
    /// tool.
    RoughDialog();

    /// Loads "ROUGH_DIALOG" and finds and binds its controls.
    void InitWidgetsFromXRC();
    /// Reads the controls, then enables the ramp angle exactly for "Ramp".
    void UpdateRampAngleState();

protected:
    OperationValues& Values() override { return *this; }
    void ShowValues() override;
    void ReadValues() override;
    std::vector<OperationRules::RangeEntry> RangeEntries() const override;
    void TakeSelectedToolValues(const FeedsAndSpeeds& calculated) override;
    void UpdateEnabling() override { UpdateRampAngleState(); }

private:
    wxTextCtrl* stepoverCtrl = nullptr;
    wxTextCtrl* stepdownCtrl = nullptr;
    wxTextCtrl* stockToLeaveCtrl = nullptr;
    wxTextCtrl* rampAngleCtrl = nullptr;
    wxChoice* contourParallelCtrl = nullptr;
    wxChoice* conformalCtrl = nullptr;
    wxChoice* climbCtrl = nullptr;
    wxChoice* plungeTypeCtrl = nullptr;
};
