#pragma once
/// The stock dialog of the quick-flip set-up: shows the size of the
/// geometry and lets the user type the size of the stock block. Sizes are
/// held in millimetres (x width, y height, z thickness) and shown in the
/// display unit. The dialog only edits its members; its caller applies them
/// to the job after `Run` returned true.
///
/// Thread rules: user-interface thread only; modal.

#include "dialogs/EntryFailure.h"

#include "tl/geometry/Point.h"

#include <wx/dialog.h>

#include <array>
#include <string>

class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;
class wxButton;

/// Reads the stock texts (width, height, thickness, in the display unit)
/// into `stock` in millimetres; text without a number reads as 0. With
/// `report`, the first of the three that is outside 0..6000 mm (0..180 in
/// in inch display) or has no number is refused: its index (0 width, 1
/// height, 2 thickness) and the range message under "Stock Width", "Stock
/// Height" or "Stock Thickness". All three are read either way.
EntryFailure ReadFlipStock(const std::array<std::wstring, 3>& texts, bool isMM, bool report, Point& stock);

class dlgFlipStock : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(dlgFlipStock);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_GEOMETRY_WIDTH = 10001;
    static constexpr int ID_GEOMETRY_HEIGHT = 10002;
    static constexpr int ID_GEOMETRY_THICKNESS = 10003;
    static constexpr int ID_STOCK_WIDTH = 10004;
    static constexpr int ID_STOCK_HEIGHT = 10005;
    static constexpr int ID_STOCK_THICKNESS = 10006;

    /// No window (creation by class name).
    dlgFlipStock();
    /// Builds the window and its controls, centred on `parent`.
    dlgFlipStock(wxWindow* parent, wxWindowID id = 10000, const wxString& caption = _("Stock Dimensions"),
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                 long style = wxDEFAULT_DIALOG_STYLE | wxTAB_TRAVERSAL);

    bool Create(wxWindow* parent, wxWindowID id = 10000, const wxString& caption = _("Stock Dimensions"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxDEFAULT_DIALOG_STYLE | wxTAB_TRAVERSAL);
    void CreateControls();

    /// Shows the members, runs the dialog modally; true when it was closed
    /// with OK (the stock size then holds what was typed).
    bool Run();
    /// Writes the members into the controls.
    void UpdateControls();
    /// Reads the stock fields into `stockSize`; with `report` also checks
    /// them (ReadFlipStock) and reports the first refusal on its field.
    bool ValidateValues(bool report);

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);

    /// Size of the geometry, mm; shown only.
    Point geometrySize;
    /// Size of the stock, mm; edited.
    Point stockSize;
    /// True: millimetres are shown; false: inches.
    bool displayMM = true;

private:
    void Init();
    void BindButtons();
    std::array<wxTextCtrl*, 3> StockFields() const;

    wxTextCtrl* m_geometryWidth = nullptr;
    wxTextCtrl* m_geometryHeight = nullptr;
    wxTextCtrl* m_geometryThickness = nullptr;
    wxStaticBitmap* m_stockPicture = nullptr;
    wxTextCtrl* m_stockWidth = nullptr;
    wxTextCtrl* m_stockHeight = nullptr;
    wxTextCtrl* m_stockThickness = nullptr;
    wxStaticText* m_unitsLabel = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
};
