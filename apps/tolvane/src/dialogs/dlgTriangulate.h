#pragma once
/// `dlgTriangulate`: the modeless dialog of the triangulated relief export
/// that asks for the tolerance and checks it against a lower and an upper
/// limit given by the caller. The caller shows it with `ShowWithLimits`,
/// polls until it is hidden and reads the return code ("Preview"
/// `kPreviewId`, "Save" wxID_OK, "Cancel" or the close box wxID_CANCEL) and
/// `value`.
///
/// Units: the lengths keep the units they are given in; they are compared
/// as lengths. Thread rules: user-interface thread only.

#include "tl/core/dimension.h"

#include <wx/dialog.h>

#include <string>

class wxButton;
class wxTextCtrl;

/// Where a tolerance stands against its limits (a value equal to a limit is
/// inside).
enum class ToleranceVerdict
{
    Accept,
    AboveUpper,
    BelowLower,
};
ToleranceVerdict CheckTolerance(const Dimension& value, const Dimension& lower, const Dimension& upper);
/// The translated refusal for a verdict other than Accept: "Tolerance must
/// be less than " or "... greater than " and the limit with four decimals
/// and its unit.
std::wstring ToleranceMessage(ToleranceVerdict verdict, const Dimension& lower, const Dimension& upper);

class dlgTriangulate : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(dlgTriangulate);

public:
    static constexpr int kToleranceId = 10060;
    static constexpr int kPreviewId = 10063;

    /// No window; `Create` makes it.
    dlgTriangulate();
    /// `size` in device-independent pixels.
    dlgTriangulate(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                   const wxSize& size, long style);
    ~dlgTriangulate() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                const wxSize& size, long style);
    void CreateControls();

    /// Stores the limits and the value, disables "Preview", writes the value
    /// into the field (which enables "Preview" again) and shows the dialog
    /// without blocking; the toolkit's answer to showing it.
    bool ShowWithLimits(const Dimension& lower, const Dimension& upper, const Dimension& tolerance);

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    /// The tolerance; bound to the field.
    Dimension value;
    Dimension lower;
    Dimension upper;

private:
    void Init();
    void OnToleranceChanged(wxCommandEvent& event);
    void OnPreview(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    /// Checks and reads the field; hides with `code` when the value is
    /// inside the limits, else tells why and stays.
    void Accept(int code);

    wxTextCtrl* m_tolerance;
    wxButton* m_preview;

    wxDECLARE_EVENT_TABLE();
};
