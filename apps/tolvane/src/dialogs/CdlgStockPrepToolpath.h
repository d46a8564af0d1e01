#pragma once
/// The stock-edge preparation operation's dialog: tool, speeds and feeds,
/// stepover (shown as a percentage of the tool diameter, stored as a
/// length), step down, one distance to remove from the stock's sides and
/// the maximum depth. It edits a copy of the operation's
/// `StockEdgePrepSettings` in millimetres and millimetres per minute; the
/// distance is shown from the X margin and read back into both margins. The
/// caller copies the record back after `Run` returned true.
///
/// Ownership: `settings.tool` is shared with the document's tool library.
/// Thread rules: user-interface thread only; modal.

#include "dialogs/StockPassDialog.h"

#include "camlib/ops/tlOpStockEdgePrep.h"

class CdlgStockPrepToolpath : public StockPassDialog
{
    wxDECLARE_DYNAMIC_CLASS(CdlgStockPrepToolpath);
    wxDECLARE_EVENT_TABLE();

public:
    /// No window (creation by class name).
    CdlgStockPrepToolpath() = default;
    /// Builds the window and its controls, centred on `parent`.
    CdlgStockPrepToolpath(wxWindow* parent, wxWindowID id = 11000,
                          const wxString& caption = _("Stock Prep Toolpath"),
                          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                          long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);

    /// Writes the record into the controls.
    void FillControls() { UpdateControls(); }
    /// Reads the controls into the record; with `showErrors` also checks
    /// them and reports the first refusal.
    bool ReadControls(bool showErrors) { return ValidateValues(showErrors); }

    StockEdgePrepSettings settings;

protected:
    StockPassSettings& PassSettings() override { return settings; }
    double ShownDistance() override { return settings.xMargin; }
    // One distance is edited, so the margins along X and Y always match.
    void StoreDistance(double mm) override { settings.xMargin = settings.yMargin = mm; }
    const char* DistanceName() const override { return "Distance to Remove"; }
    const LengthRule& StepRule() const override { return tlOpStockEdgePrep::kStepRule; }
};
