/*
 * Asks for a plain yes or no with two buttons. The constructor builds them through the static
 * CreateControls, and each button's handler stores m_answer before it hides the window, so the
 * answer is in place when a modal run returns.
 */
#include "dialogs/CdlgYesNo.h"

#include "platform/TranslatedText.h"

#include <wx/button.h>
#include <wx/sizer.h>

// clang-format off
wxBEGIN_EVENT_TABLE(CdlgYesNo, wxDialog)
    EVT_BUTTON(CdlgYesNo::kYesId, CdlgYesNo::OnYes)
    EVT_BUTTON(CdlgYesNo::kNoId, CdlgYesNo::OnNo)
wxEND_EVENT_TABLE();
// clang-format on

CdlgYesNo::CdlgYesNo(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "YesNo", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog")
{
    CreateControls(this, true, true);
    Centre();
    m_answer = false;
}

// Needs no CdlgYesNo, so the row can be placed in another window; that window must then handle
// kYesId and kNoId itself. Without `setSizer` the row is attached to nothing and `fit` has no
// effect.
wxSizer* CdlgYesNo::CreateControls(wxWindow* parent, bool fit, bool setSizer)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* yes = new wxButton(parent, kYesId, tlGUI::Translate("Yes"), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "button");
    row->Add(yes, 0, wxALIGN_CENTRE | wxALL, parent->FromDIP(10));
    auto* no = new wxButton(parent, kNoId, tlGUI::Translate("No"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "button");
    row->Add(no, 0, wxALIGN_CENTRE | wxALL, parent->FromDIP(5));
    if (setSizer) {
        parent->SetSizer(row);
        if (fit) row->SetSizeHints(parent);
    }
    return row;
}

void CdlgYesNo::OnYes(wxCommandEvent&)
{
    m_answer = true;
    Hide();
}

void CdlgYesNo::OnNo(wxCommandEvent&)
{
    m_answer = false;
    Hide();
}
