/*
 * Lets the user enter a tolerance and leave with a preview, save or cancel code while the rest of
 * the program keeps running. `ShowWithLimits` stores the limits and the start value, fills the
 * field and shows the window, so `Create` must have built the controls first. The field's
 * validator reads and writes `value` directly. Preview and Save both go through `Accept`, which
 * tests the number against the limits and differs only in the return code it leaves behind.
 */
#include "dialogs/dlgTriangulate.h"

#include "gui/CommonDialog.h"
#include "gui/DimensionValidator.h"
#include "platform/TranslatedText.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

ToleranceVerdict CheckTolerance(const Dimension& value, const Dimension& lower, const Dimension& upper)
{
    // Both tests are strict, so with limits 0.001 and 0.1 in one unit, 0.1 is accepted and 0.2 is
    // AboveUpper. If the limits were crossed, the upper one would be reported first.
    if (value > upper) return ToleranceVerdict::AboveUpper;
    if (value < lower) return ToleranceVerdict::BelowLower;
    return ToleranceVerdict::Accept;
}

std::wstring ToleranceMessage(ToleranceVerdict verdict, const Dimension& lower, const Dimension& upper)
{
    switch (verdict) {
    case ToleranceVerdict::AboveUpper:
        return tlGUI::Translate("Tolerance must be less than ") + upper.ToWString(4, true);
    case ToleranceVerdict::BelowLower:
        return tlGUI::Translate("Tolerance must be greater than ") + lower.ToWString(4, true);
    case ToleranceVerdict::Accept:
        break;
    }
    return std::wstring();
}

wxIMPLEMENT_DYNAMIC_CLASS(dlgTriangulate, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(dlgTriangulate, wxDialog)
    EVT_TEXT(dlgTriangulate::kToleranceId, dlgTriangulate::OnToleranceChanged)
    EVT_BUTTON(dlgTriangulate::kPreviewId, dlgTriangulate::OnPreview)
    EVT_BUTTON(wxID_OK, dlgTriangulate::OnSave)
    EVT_BUTTON(wxID_CANCEL, dlgTriangulate::OnCancel)
wxEND_EVENT_TABLE()
    // clang-format on

    dlgTriangulate::dlgTriangulate()
{
    Init();
}

dlgTriangulate::dlgTriangulate(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

dlgTriangulate::~dlgTriangulate() = default;

void dlgTriangulate::Init()
{
    m_tolerance = nullptr;
    m_preview = nullptr;
}

bool dlgTriangulate::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                            const wxSize& size, long style)
{
    Init();
    return CreateCommonDialog(*this, parent, id, caption, pos, size, style, true,
                              [this] { CreateControls(); });
}

void dlgTriangulate::CreateControls()
{
    const int border = FromDIP(5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    row->Add(new wxStaticText(this, wxID_STATIC, wxString(tlGUI::Translate("Tolerance"))), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, border);
    m_tolerance = new wxTextCtrl(this, kToleranceId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "tolerance");
    row->Add(m_tolerance, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    m_preview = new wxButton(this, kPreviewId, wxString(tlGUI::Translate("Preview")));
    m_preview->Enable(false);
    buttons->Add(m_preview, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    buttons->Add(new wxButton(this, wxID_OK, wxString(tlGUI::Translate("Save"))), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, border);
    buttons->Add(new wxButton(this, wxID_CANCEL, wxString(tlGUI::Translate("&Cancel"))), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, border);

    // `SetValidator` stores a clone, so the temporary may go; the clone keeps the address of
    // `value`. With no field name given, a refusal quotes the typed text instead.
    m_tolerance->SetValidator(MakePositiveDimValidator(&value, wxEmptyString));
}

bool dlgTriangulate::ShowWithLimits(const Dimension& lowerLimit, const Dimension& upperLimit,
                                    const Dimension& tolerance)
{
    lower = lowerLimit;
    upper = upperLimit;
    value = tolerance;
    // Must come before the transfer: writing the text raises the text event that enables Preview
    // again. An unset `tolerance` writes no text, so Preview then waits for the user to type.
    m_preview->Enable(false);
    TransferDataToWindow();
    return Show(true);
}

void dlgTriangulate::OnToleranceChanged(wxCommandEvent&)
{
    // The text control is created before the Preview button, so a text event during construction
    // can find `m_preview` still null.
    if (m_preview && !m_preview->IsEnabled()) m_preview->Enable(true);
}

void dlgTriangulate::OnPreview(wxCommandEvent&)
{
    Accept(kPreviewId);
}

void dlgTriangulate::OnSave(wxCommandEvent&)
{
    Accept(wxID_OK);
}

// Does not restore `value`: the validator may already have stored an acceptable text when the
// field lost the focus. Callers must go by the return code.
void dlgTriangulate::OnCancel(wxCommandEvent&)
{
    Hide();
    SetReturnCode(wxID_CANCEL);
}

void dlgTriangulate::Accept(int code)
{
    // `Validate` shows its own box for unreadable or non-positive text, so only a positive length
    // reaches the limit check. The transfer has then already overwritten `value`, which keeps the
    // refused number while the dialog stays open.
    if (!Validate() || !TransferDataFromWindow()) return;
    const ToleranceVerdict verdict = CheckTolerance(value, lower, upper);
    if (verdict != ToleranceVerdict::Accept) {
        wxMessageBox(wxString(ToleranceMessage(verdict, lower, upper)), wxString(tlGUI::Translate("Error")),
                     wxOK, this);
        m_tolerance->SetFocus();
        return;
    }
    // The dialog was shown with `Show`, so there is no modal loop to end; hiding it and storing
    // the code is the whole answer.
    Hide();
    SetReturnCode(code);
}

wxBitmap dlgTriangulate::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon dlgTriangulate::GetIconResource(const wxString&)
{
    return wxNullIcon;
}
