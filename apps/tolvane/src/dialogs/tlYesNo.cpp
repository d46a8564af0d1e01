/*
 * Asks a question and hands back which of two buttons was pressed. `Create` builds the window with
 * placeholder text, and the two-argument `ShowModal` puts in the real message and title, refits
 * the window and enters the toolkit's modal loop. Both button handlers end in `Finish`, whose code
 * becomes the result of that loop.
 */
#include "dialogs/tlYesNo.h"

#include "platform/TranslatedText.h"

#include "tl/core/Exception.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(tlYesNo, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(tlYesNo, wxDialog)
    EVT_BUTTON(wxID_YES, tlYesNo::OnYes)
    EVT_BUTTON(wxID_NO, tlYesNo::OnNo)
wxEND_EVENT_TABLE();
// clang-format on

tlYesNo::tlYesNo(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                 const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

tlYesNo::~tlYesNo() = default;

bool tlYesNo::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                     const wxSize& size, long style)
{
    // Null marks a dialog without controls; `ShowModal` tests it, and `CreateControls` sets it.
    m_message = nullptr;
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

void tlYesNo::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    // The text is only a placeholder that `ShowModal` replaces before the dialog is seen through
    // it.
    m_message = new wxStaticText(this, wxID_STATIC, tlGUI::Translate("Static text"), wxDefaultPosition,
                                 wxDefaultSize, 0, "staticText");
    m_message->Wrap(200);
    sizer->Add(m_message, 0, wxGROW | wxALL, 15);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* yes = new wxButton(this, wxID_YES, tlGUI::Translate("&Yes"), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "button");
    row->Add(yes, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* no = new wxButton(this, wxID_NO, tlGUI::Translate("&No"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "button");
    row->Add(no, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

int tlYesNo::ShowModal(wxString title, wxString message)
{
    // A default-constructed dialog has neither label nor sizer until `Create` runs, and both are
    // dereferenced below.
    if (!m_message) throw tl::Exception("tlYesNo::ShowModal needs a created dialog");
    m_message->SetLabel(message);
    // Wrapped and fitted again, or a message longer than the placeholder
    // would be cut off.
    m_message->Wrap(200);
    GetSizer()->SetSizeHints(this);
    SetTitle(title);
    // The qualified call is needed: a plain `ShowModal()` would reach this class's own override,
    // which throws.
    return wxDialog::ShowModal();
}

int tlYesNo::ShowModal()
{
    throw tl::Exception("Cannot call tlYesNo::ShowModal(void)");
}

wxBitmap tlYesNo::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon tlYesNo::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

void tlYesNo::OnYes(wxCommandEvent&)
{
    Finish(wxID_YES);
}

void tlYesNo::OnNo(wxCommandEvent&)
{
    Finish(wxID_NO);
}

// `EndModal` is valid only inside a modal loop, where it makes `ShowModal` return `code`. If the
// window was shown with plain `Show`, the code is stored for `GetReturnCode` and the window hidden
// instead.
void tlYesNo::Finish(int code)
{
    if (IsModal()) {
        EndModal(code);
    } else {
        SetReturnCode(code);
        Hide();
    }
}
