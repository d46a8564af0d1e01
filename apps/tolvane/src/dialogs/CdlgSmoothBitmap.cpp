/*
 * Lets the user pick a number on a slider and shows it in a label beside it. Window creation goes
 * through `Create`, which passes `CreateControls` to `CreateCommonDialog` as a callback. A generic
 * validator ties the slider to `level`, while the label follows the slider through update-UI
 * events, separately from that transfer.
 */
#include "dialogs/CdlgSmoothBitmap.h"

#include "gui/CommonDialog.h"
#include "platform/TranslatedText.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/valgen.h>

wxIMPLEMENT_DYNAMIC_CLASS(CdlgSmoothBitmap, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CdlgSmoothBitmap, wxDialog)
    EVT_UPDATE_UI(wxID_STATIC, CdlgSmoothBitmap::OnUpdateLevelText)
wxEND_EVENT_TABLE()
    // clang-format on

    CdlgSmoothBitmap::CdlgSmoothBitmap()
{
    Init();
}

CdlgSmoothBitmap::CdlgSmoothBitmap(wxWindow* parent, wxWindowID id, const wxString& caption,
                                   const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

CdlgSmoothBitmap::~CdlgSmoothBitmap() = default;

void CdlgSmoothBitmap::Init()
{
    // Null marks the controls as not yet built, which `OnUpdateLevelText` tests. `level` is not
    // touched, so a value set before `Create` is kept.
    m_slider = nullptr;
    m_value = nullptr;
}

bool CdlgSmoothBitmap::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                              const wxSize& size, long style)
{
    Init();
    return CreateCommonDialog(*this, parent, id, caption, pos, size, style, true,
                              [this] { CreateControls(); });
}

void CdlgSmoothBitmap::CreateControls()
{
    const int border = FromDIP(5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    top->Add(new wxStaticText(this, wxID_STATIC, wxString(tlGUI::Translate("Smoothness Level"))), 0,
             wxALIGN_LEFT | wxALL, border);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxGROW | wxALL, border);
    // The position 50 is only a starting value; the validator replaces it with `level` when the
    // dialog is initialised.
    m_slider = new wxSlider(this, kSliderId, 50, 1, 100, wxDefaultPosition, wxSize(FromDIP(150), -1),
                            wxSL_HORIZONTAL, wxDefaultValidator, "level");
    row->Add(m_slider, 1, wxALIGN_CENTER_VERTICAL | wxALL, border);
    // Sized for three digits once and kept, so the row does not jump while
    // the slider moves.
    m_value = new wxStaticText(this, wxID_STATIC, "000", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE,
                               "levelText");
    row->Add(m_value, 0, wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(10));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    buttons->Add(new wxButton(this, wxID_OK, wxString(tlGUI::Translate("&OK"))), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, border);
    buttons->Add(new wxButton(this, wxID_CANCEL, wxString(tlGUI::Translate("&Cancel"))), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, border);

    // The slider keeps a clone of this validator, but the clone holds the same address, so
    // transfers read and write this dialog's `level` directly.
    m_slider->SetValidator(wxGenericValidator(&level));
}

// Both static texts carry `wxID_STATIC`, so this can run for the heading too. Writing through
// `m_value` and not through the event keeps the heading's text as it is.
void CdlgSmoothBitmap::OnUpdateLevelText(wxUpdateUIEvent&)
{
    if (!m_slider || !m_value) return;
    const wxString text = wxString::Format("%d", m_slider->GetValue());
    // Update events keep arriving while nothing moves, so the label is set only on a real change,
    // which avoids needless repainting.
    if (m_value->GetLabel() != text) m_value->SetLabel(text);
}

wxBitmap CdlgSmoothBitmap::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon CdlgSmoothBitmap::GetIconResource(const wxString&)
{
    return wxNullIcon;
}
