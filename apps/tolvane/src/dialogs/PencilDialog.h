#pragma once
/// `PencilDialog`: the pencil finishing operation's dialog, layout
/// "PENCIL_FINISH_DIALOG". The value members (`PencilValues`) are its whole
/// interface with the command. No field is ever disabled.
///
/// Thread rules: user-interface thread; modal.

#include "dialogs/OperationDialog.h"
#include "dialogs/PencilDialogRules.h"

class PencilDialog : public OperationDialog, public PencilValues
{
public:
    /// The feeds-and-speeds rule Select Tool takes a picked tool's data from.
    static constexpr FeedsAndSpeedsCalculator kPickedToolCalculator = CalculateFinishFeedsAndSpeeds;

    /// Builds the dialog from its layout (no parent window) with an empty
    /// tool.
    PencilDialog();

    /// Loads "PENCIL_FINISH_DIALOG" and finds its controls.
    void InitWidgetsFromXRC();

protected:
    OperationValues& Values() override { return *this; }
    void ShowValues() override;
    void ReadValues() override;
    std::vector<OperationRules::RangeEntry> RangeEntries() const override;
    void TakeSelectedToolValues(const FeedsAndSpeeds& calculated) override;

private:
    wxCheckBox* cutoutOnlyCtrl = nullptr;
};
