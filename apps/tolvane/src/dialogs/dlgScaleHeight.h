#pragma once
/// Shows a height range (top, bottom and the size between) beside editable
/// new values and keeps the new values consistent while the user types:
/// editing the top or the bottom recomputes the size; editing the size moves
/// top and bottom symmetrically about their centre. No range is imposed.
///
/// Units: the "Before" cells carry the unit of the given lengths; the new
/// values are plain numbers in whatever unit the caller passes.
/// Thread rules: GUI thread only.

#include <optional>
#include <string>
#include <utility>

#include <wx/dialog.h>

class Dimension;
class wxStaticText;
class wxTextCtrl;

/// A new value as the fields show it: four decimals, '.' as the mark.
std::wstring FormatScaleHeightValue(double value);
/// The leading number of a field ('.' or ','), 0 when there is none: what
/// the live recomputation works with.
double ReadScaleHeightValue(const std::wstring& text);
/// The leading number of a field, or nothing when the text does not begin
/// with one: what OK hands back (nothing leaves the caller's value).
std::optional<double> ReadScaleHeightResult(const std::wstring& text);
/// The new bottom and top for a size typed with the top and bottom given:
/// the centre stays, the two move apart by `size`.
std::pair<double, double> ScaleHeightFromSize(double max, double min, double size);

class dlgScaleHeight : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(dlgScaleHeight);

public:
    /// No window; `Create` makes it.
    dlgScaleHeight();
    /// `size` is in device-independent pixels.
    dlgScaleHeight(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                   const wxSize& size, long style);
    ~dlgScaleHeight() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                const wxSize& size, long style);
    void CreateControls();

    /// Shows the current range `min`..`max` and the new range
    /// *minAfter..*maxAfter, runs the dialog modally and returns the id of
    /// the button that ended it. On OK the typed top and bottom are written
    /// to *maxAfter and *minAfter (a field without a number leaves its value);
    /// on Cancel neither is touched. `min` and `max` must be set.
    int Run(Dimension min, Dimension max, double* minAfter, double* maxAfter);

    /// Fills the two ranges as `Run` does, without showing the dialog.
    void Fill(const Dimension& min, const Dimension& max, double minAfter, double maxAfter);

    const wxString& GetMinAfterText() const { return m_minAfterText; }
    const wxString& GetMaxAfterText() const { return m_maxAfterText; }
    void SetMinAfterText(const wxString& text) { m_minAfterText = text; }
    void SetMaxAfterText(const wxString& text) { m_maxAfterText = text; }
    void SetSizeAfterText(const wxString& text) { m_sizeAfterText = text; }

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

private:
    void Init();
    void OnMaxChanged(wxCommandEvent& event);
    void OnSizeChanged(wxCommandEvent& event);
    void OnMinChanged(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void UpdateSize();

    wxStaticText* m_maxBefore;
    wxTextCtrl* m_maxAfter;
    wxStaticText* m_sizeBefore;
    wxTextCtrl* m_sizeAfter;
    wxStaticText* m_minBefore;
    wxTextCtrl* m_minAfter;
    wxString m_minAfterText;
    wxString m_maxAfterText;
    wxString m_sizeAfterText;
    bool m_updating;

    wxDECLARE_EVENT_TABLE();
};
