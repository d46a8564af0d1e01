/*
 * Builds a small window with an instruction text and a Done button, and hides it when the button
 * is pressed. Both the full constructor and a later `Create` lead to the shared dialog helper,
 * which is handed `CreateControls` as a callback. No result is stored; a caller can learn of the
 * end from the window's visibility.
 */
#include "dialogs/CdlgAddSupports.h"

#include "gui/CommonDialog.h"
#include "platform/TranslatedText.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

constexpr int kDoneId = 10017;

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CdlgAddSupports, wxDialog);

// The literal 10017 must match `kDoneId`, the id the Done button is created with, or `OnDone` is
// not reached.
wxBEGIN_EVENT_TABLE(CdlgAddSupports, wxDialog) EVT_BUTTON(10017, CdlgAddSupports::OnDone) wxEND_EVENT_TABLE()

    CdlgAddSupports::CdlgAddSupports() = default;

CdlgAddSupports::CdlgAddSupports(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

CdlgAddSupports::~CdlgAddSupports() = default;

bool CdlgAddSupports::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                             const wxSize& size, long style)
{
    return CreateCommonDialog(*this, parent, id, caption, pos, size, style, true,
                              [this] { CreateControls(); });
}

void CdlgAddSupports::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The dialog owns the sizer from here on and deletes it, so `top` needs no cleanup.
    SetSizer(top);
    const int border = FromDIP(5);
    top->Add(
        new wxStaticText(this, wxID_ANY,
                         wxString(tlGUI::Translate("Click the area surrounding the \ngeometry below to add "
                                                   "supports.\n\nRight-click anywhere to delete the \nlast "
                                                   "support"))),
        0, wxEXPAND | wxALL, border);
    top->Add(new wxButton(this, kDoneId, wxString(tlGUI::Translate("Done")), wxDefaultPosition, wxDefaultSize,
                          0, wxDefaultValidator, "done"),
             0, wxALIGN_CENTER | wxALL, border);
}

wxBitmap CdlgAddSupports::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon CdlgAddSupports::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

void CdlgAddSupports::OnDone(wxCommandEvent&)
{
    // Hiding keeps the window and its controls alive, so it can be shown again.
    Hide();
}
