#pragma once
/// `dlgSetMaxDepth3`: asks for the job's maximum cutting depth, how far
/// below the top of the stock the toolpaths may cut. The user types a depth
/// or takes half or all of the stock's height with one of two picture
/// buttons. The dialog works in the display unit; `Run` takes the stock box
/// and the depth in millimetres and `GetDepthMM` gives the depth back in
/// millimetres.
///
/// The depth rules (stock middle and bottom, the entry's text) are plain
/// functions that need no window.
///
/// Thread rules: user-interface thread only.

#include "tl/geometry/Bounds.h"

#include <wx/dialog.h>

#include <string>

class wxBitmapButton;
class wxBoxSizer;
class wxStaticBitmap;
class wxStaticText;

/// The depth from the top of `stock` to its middle (any unit, kept).
double MaxDepthToStockMiddle(const tl::Bounds& stock);
/// The depth from the top of `stock` to its bottom: its height.
double MaxDepthToStockBottom(const tl::Bounds& stock);
/// The entry's text of a depth: 3 decimals, trailing zeros and a trailing
/// '.' dropped, '.' as the mark, never a negative zero.
std::wstring FormatMaxDepth(double depth);
/// Reads the entry's text: a finite number with '.' or ',' as the mark and
/// blanks around it. False, `depth` unchanged, for anything else (empty
/// text, no digits, trailing characters, too large).
bool ParseMaxDepth(const std::wstring& text, double& depth);
/// The message refusing the entry's text in the display unit (`isMM`):
/// "{} must be a number" when the text is not one number (ParseMaxDepth),
/// the field's name and its range when the number lies outside it (a depth
/// is never negative); empty when the text is acceptable.
std::wstring MaxDepthEntryMessage(const std::wstring& text, bool isMM);

class dlgSetMaxDepth3 : public wxDialog
{
public:
    enum
    {
        ID_DIALOG = 10157,
        ID_DEPTH = 10166,
        ID_MIDDLE = 10167,
        ID_BOTTOM = 10168,
    };

    /// No window; for creation by class name.
    dlgSetMaxDepth3();
    /// `parent` may be null; `size` gives way to the size the layout needs.
    dlgSetMaxDepth3(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = wxString(),
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(350, 200),
                    long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    ~dlgSetMaxDepth3() override;

    /// Creates the window and its controls, fits and centres it; true. An
    /// empty caption becomes "Set Max Depth".
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = wxString(),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(350, 200),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    void CreateControls();

    /// Shows the depth `depthMM` (mm) of the stock `stockMM` (mm) in the
    /// display unit (`isMM` 1: millimetres, else inches) and runs the modal
    /// loop: `wxID_OK` or `wxID_CANCEL` (also for the close box). After
    /// Cancel the depth is the one given.
    int Run(int isMM, tl::Bounds stockMM, double depthMM);
    /// The depth in millimetres; meaningful after `Run`.
    double GetDepthMM() const;

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    void OnUseMiddle(wxCommandEvent& event);
    void OnUseBottom(wxCommandEvent& event);

private:
    void Init();

    wxBoxSizer* m_mainSizer = nullptr;
    wxStaticBitmap* m_bitmap = nullptr;
    wxStaticText* m_unitsLabel = nullptr;
    wxBitmapButton* m_btnMiddle = nullptr;
    wxBitmapButton* m_btnBottom = nullptr;
    /// The depth in the display unit, bound to the entry.
    double m_depth = 0;
    /// 1: millimetres, 0: inches.
    int m_isMM = 0;
    /// The stock box in the display unit.
    tl::Bounds m_stock;

    wxDECLARE_DYNAMIC_CLASS(dlgSetMaxDepth3);
    wxDECLARE_EVENT_TABLE();
};
