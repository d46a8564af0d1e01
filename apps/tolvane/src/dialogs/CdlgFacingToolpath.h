#pragma once
/// The facing operation's dialog: tool, speeds and feeds, stepover (shown as
/// a percentage of the tool diameter, stored as a length), step down, the
/// distance machined around the stock and the maximum depth. It edits a
/// copy of the operation's `FaceSettings` in millimetres and millimetres
/// per minute; the caller copies it back after `Run` returned true.
///
/// Ownership: `settings.tool` is shared with the document's tool library.
/// Thread rules: user-interface thread only; modal.

#include "dialogs/StockPassDialog.h"

#include "camlib/ops/tlOpFace.h"

class CdlgFacingToolpath : public StockPassDialog
{
    wxDECLARE_DYNAMIC_CLASS(CdlgFacingToolpath);
    wxDECLARE_EVENT_TABLE();

public:
    /// No window (creation by class name).
    CdlgFacingToolpath() = default;
    /// Builds the window and its controls, centred on `parent`.
    CdlgFacingToolpath(wxWindow* parent, wxWindowID id = 11000,
                       const wxString& caption = _("Facing Toolpath"), const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxSize(400, 300),
                       long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);

    FaceSettings settings;

protected:
    StockPassSettings& PassSettings() override { return settings; }
    double ShownDistance() override { return settings.extraDistance; }
    void StoreDistance(double mm) override { settings.extraDistance = mm; }
    const char* DistanceName() const override { return "Distance Around Stock"; }
    const LengthRule& StepRule() const override { return tlOpFace::kStepRule; }
};
