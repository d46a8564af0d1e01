#pragma once
/// The operation dialog of the quick-flip set-up: how far the geometry's
/// bottom sits above the stock's bottom, whether to face the stock's top
/// (tool and depth) and whether to cut reference edges (tool, distance
/// removed from the sides, cut depth). Lengths are held in millimetres and
/// shown in the display unit. The dialog only edits its members; its caller
/// builds the job's stock and operations from them after `Run` returned
/// true.
///
/// Ownership: the two tools are shared with the document's tool library.
/// Thread rules: user-interface thread only; modal.

#include "dialogs/EntryFailure.h"

#include <wx/dialog.h>

#include <array>
#include <memory>
#include <string>

class CTool;
class wxButton;
class wxCheckBox;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

/// The values of the dialog, lengths in millimetres.
struct FlipOpValues
{
    double bottomOffset = 0.0;
    double facingDepth = 0.0;
    double edgeDistance = 0.0;
    double edgeDepth = 0.0;
    bool faceEnabled = false;
    bool edgeEnabled = false;
};

/// The length fields of the dialog, in the order of `FlipOpTexts`.
enum FlipOpField
{
    kFlipBottomOffset,
    kFlipFacingDepth,
    kFlipEdgeDistance,
    kFlipEdgeDepth
};
using FlipOpTexts = std::array<std::wstring, 4>;

/// Reads what the user typed and ticked into `values`. The two flags are
/// taken first; with `report`, an enabled facing without a tool is refused
/// ("No facing tool selected", no field), then an enabled edge cut without
/// one ("No edge tool selected"), before the lengths are read. Then the four
/// lengths (display unit to mm; text without a number reads as 0) are
/// stored, and with `report` checked against 0..200 mm (0..8 in in inch
/// display) in the order bottom offset (always), facing depth (only with
/// facing), edge distance and edge depth (only with the edge cut); a text
/// without a number is refused too. The first refusal is returned.
EntryFailure ReadFlipOp(const FlipOpTexts& texts, bool faceEnabled, bool edgeEnabled, bool hasFacingTool,
                        bool hasEdgeTool, bool isMM, bool report, FlipOpValues& values);

class dlgFlipOp2 : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(dlgFlipOp2);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_BOTTOM_OFFSET = 10001;
    static constexpr int ID_EDGE_ENABLE = 10002;
    static constexpr int ID_FACE_ENABLE = 10003;
    static constexpr int ID_FACE_SELECT_TOOL = 10004;
    static constexpr int ID_FACING_DEPTH = 10005;
    static constexpr int ID_EDGE_SELECT_TOOL = 10006;
    static constexpr int ID_EDGE_DISTANCE = 10007;
    static constexpr int ID_EDGE_DEPTH = 10008;

    /// No window (creation by class name).
    dlgFlipOp2();
    /// Builds the window and its controls, centred on `parent`.
    dlgFlipOp2(wxWindow* parent, wxWindowID id = 10000, const wxString& caption = _("Quick Flip Setup"),
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
               long style = wxDEFAULT_DIALOG_STYLE | wxTAB_TRAVERSAL);
    ~dlgFlipOp2() override;

    bool Create(wxWindow* parent, wxWindowID id = 10000, const wxString& caption = _("Quick Flip Setup"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxDEFAULT_DIALOG_STYLE | wxTAB_TRAVERSAL);
    void CreateControls();

    /// Shows the members, runs the dialog modally; true when it was closed
    /// with OK.
    bool Run();
    /// Writes the members into the controls.
    void UpdateControls();
    /// Reads the controls into the members; with `report` also checks them
    /// (ReadFlipOp) and reports the first refusal.
    bool ValidateValues(bool report);
    /// "Select Tool" of the facing group: the controller's tool picker, then
    /// TakeFacingTool with its answer.
    void OnSelectFacingTool();
    /// "Select Tool" of the edge group, as OnSelectFacingTool.
    void OnSelectEdgeTool();
    /// A picked facing tool: an empty one changes nothing; otherwise it
    /// becomes `facingTool` and the controls are read back and rewritten,
    /// so what the user typed and ticked stays.
    void TakeFacingTool(std::shared_ptr<CTool> tool);
    /// As TakeFacingTool for `edgeTool`.
    void TakeEdgeTool(std::shared_ptr<CTool> tool);

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);

    std::shared_ptr<CTool> facingTool;
    std::shared_ptr<CTool> edgeTool;
    /// Height of the geometry's bottom above the stock's bottom, mm.
    double bottomOffset = 0.0;
    /// Depth faced off the stock's top, mm.
    double facingDepth = 0.0;
    /// Amount removed from each side of the stock, mm.
    double edgeDistance = 0.0;
    /// Depth of the reference-edge cut, mm.
    double edgeDepth = 0.0;
    bool faceEnabled = false;
    bool edgeEnabled = false;
    /// True: millimetres are shown; false: inches.
    bool displayMM = true;

private:
    void Init();
    void BindButtons();
    void TakeTool(std::shared_ptr<CTool>& slot, std::shared_ptr<CTool> tool);

    wxStaticBitmap* m_offsetPicture = nullptr;
    wxTextCtrl* m_bottomOffset = nullptr;
    wxStaticBitmap* m_facePicture = nullptr;
    wxCheckBox* m_faceEnable = nullptr;
    wxButton* m_faceSelectTool = nullptr;
    wxStaticText* m_faceToolLabel = nullptr;
    wxTextCtrl* m_facingDepth = nullptr;
    wxStaticBitmap* m_edgePicture = nullptr;
    wxCheckBox* m_edgeEnable = nullptr;
    wxButton* m_edgeSelectTool = nullptr;
    wxStaticText* m_edgeToolLabel = nullptr;
    wxTextCtrl* m_edgeDistance = nullptr;
    wxTextCtrl* m_edgeDepth = nullptr;
    wxStaticText* m_unitsLabel = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
};
