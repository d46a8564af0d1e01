/*
 * Asks for one positive length and returns it through `m_height`. The constructor with a parent
 * goes through `Create`, which builds the controls; `Run` then sets the starting height and enters
 * the modal loop. wxWidgets calls `TransferDataToWindow` when the dialog is shown and
 * `TransferDataFromWindow` on OK, and these overrides move the value between `m_height` and
 * `m_edited`, the copy bound to the field's validator.
 */
#include "dialogs/CdlgRetractHeight2.h"

#include "gui/DimensionValidator.h"
#include "platform/TranslatedText.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CdlgRetractHeight2, wxDialog);

wxBEGIN_EVENT_TABLE(CdlgRetractHeight2, wxDialog) wxEND_EVENT_TABLE()

    CdlgRetractHeight2::CdlgRetractHeight2()
    : m_height(Dimension::FromInch(0.1)), m_edited(m_height)
{}

CdlgRetractHeight2::CdlgRetractHeight2(wxWindow* parent, wxWindowID id, const wxString& caption,
                                       const wxPoint& pos, const wxSize& size, long style)
    : m_height(Dimension::FromInch(0.1)), m_edited(m_height)
{
    Create(parent, id, caption, pos, size, style);
}

CdlgRetractHeight2::~CdlgRetractHeight2() = default;

bool CdlgRetractHeight2::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                const wxSize& size, long style)
{
    // Keeps command events from the controls from propagating past the dialog to its parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    const wxString title = caption.empty() ? wxString(tlGUI::Translate("Set Retract Height")) : caption;
    // The dialog has no window of its own yet, so the size is scaled by the DPI of `parent`.
    wxDialog::Create(parent, id, title, pos, FromDIP(size, parent), style, "dialog");
    CreateControls();
    // Fitting comes before centring because it changes the size that `Centre` works from.
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void CdlgRetractHeight2::CreateControls()
{
    const int border = FromDIP(5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    row->Add(new wxStaticText(this, wxID_STATIC, tlGUI::Translate("Enter Height Above Stock")), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, border);
    auto* height = new wxTextCtrl(this, ID_HEIGHT, wxString(), wxDefaultPosition, FromDIP(wxSize(120, -1)));
    height->SetValidator(MakePositiveDimValidator(&m_edited, wxString()));
    row->Add(height, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    buttons->Add(new wxButton(this, wxID_OK, tlGUI::Translate("&OK")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                 border);
    buttons->Add(new wxButton(this, wxID_CANCEL, tlGUI::Translate("&Cancel")), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, border);
}

int CdlgRetractHeight2::Run(Dimension height)
{
    // Must precede `ShowModal`, since showing the dialog triggers the transfer that fills the
    // field from `m_height`.
    m_height = height;
    return ShowModal();
}

bool CdlgRetractHeight2::TransferDataToWindow()
{
    // Refreshed before the base call, which has the validator write `m_edited` into the field; in
    // the other order the field would show the length left from an earlier run.
    m_edited = m_height;
    return wxDialog::TransferDataToWindow();
}

bool CdlgRetractHeight2::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow()) return false;
    m_height = m_edited;
    return true;
}

wxBitmap CdlgRetractHeight2::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon CdlgRetractHeight2::GetIconResource(const wxString&)
{
    return wxNullIcon;
}
