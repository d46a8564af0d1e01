#pragma once
/// `ContourDialog`: the dialog of the 2-D contour and pocket operations,
/// layout "CONTOUR_TOOLPATH_DIALOG". The value members (`ContourValues`) are
/// its whole interface with the command. It is shown in steps: besides OK
/// and Cancel it can end with wxID_MORE ("Select Polylines") after reading
/// what the user typed without checking it, so that it can be shown again
/// with those values once the polylines are picked. The contour form hides
/// the stepover.
///
/// Thread rules: user-interface thread; modal.

#include "dialogs/ContourDialogRules.h"
#include "dialogs/OperationDialog.h"

class ContourDialog : public OperationDialog, public ContourValues
{
public:
    /// The feeds-and-speeds rule Select Tool takes a picked tool's data from.
    static constexpr FeedsAndSpeedsCalculator kPickedToolCalculator = CalculateFeedsAndSpeedsForTool;

    /// Builds the dialog from its layout (no parent window, as every
    /// operation dialog) with an empty tool.
    ContourDialog();

    /// Loads "CONTOUR_TOOLPATH_DIALOG" and finds its controls; throws
    /// tl::Exception naming the member when one is missing.
    void InitWidgetsFromXRC();

    /// Title and form, units hint, the polyline count, the values, then the
    /// modal loop; the code it ended with: wxID_OK, wxID_CANCEL or wxID_MORE.
    int Execute();

protected:
    OperationValues& Values() override { return *this; }
    void ShowValues() override;
    void ReadValues() override;
    std::vector<OperationRules::RangeEntry> RangeEntries() const override;
    void TakeSelectedToolValues(const FeedsAndSpeeds& calculated) override;
    /// OK needs at least one polyline.
    bool CheckBeforeRanges() override;

private:
    wxTextCtrl* stepoverCtrl = nullptr;
    wxTextCtrl* stepdownCtrl = nullptr;
    wxStaticText* stepoverLabel = nullptr;
    wxStaticText* polylineLabel = nullptr;
};
