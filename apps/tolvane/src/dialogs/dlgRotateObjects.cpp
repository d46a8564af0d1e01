/*
 * Lays out the axis choice and the angle entry above an OK and Cancel pair, and lets wxDialog end
 * the modal loop. Create hands CreateControls to CreateCommonDialog as a callback. Of the
 * controls, only the axis choice is remembered in a member; neither it nor the angle entry has a
 * validator that would copy its content out.
 */
#include "dialogs/dlgRotateObjects.h"

#include "gui/CommonDialog.h"
#include "platform/TranslatedText.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr int kAxisId = 10001;
constexpr int kAngleId = 10002;

wxString Tr(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(dlgRotateObjects, wxDialog);

wxBEGIN_EVENT_TABLE(dlgRotateObjects, wxDialog) EVT_BUTTON(wxID_OK, dlgRotateObjects::OnOK)
    EVT_BUTTON(wxID_CANCEL, dlgRotateObjects::OnCancel) wxEND_EVENT_TABLE()

        dlgRotateObjects::dlgRotateObjects() = default;

dlgRotateObjects::dlgRotateObjects(wxWindow* parent, wxWindowID id, const wxString& caption,
                                   const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

dlgRotateObjects::~dlgRotateObjects() = default;

bool dlgRotateObjects::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                              const wxSize& size, long style)
{
    // Cleared before the callback runs, because CreateControls sets it; clearing it afterwards
    // would lose the control.
    m_axis = nullptr;
    return CreateCommonDialog(*this, parent, id, caption, pos, size, style, false,
                              [this] { CreateControls(); });
}

// Each control is made as a child of this dialog, so the window has to exist before this runs.
void dlgRotateObjects::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // The grid has two columns and fills row by row, so the order of the Add calls decides which
    // label stands beside which control.
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    top->Add(grid, 0, wxALIGN_CENTER | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, Tr("Rotation Axis")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
              5);
    m_axis = new wxChoice(this, kAxisId, wxDefaultPosition, wxDefaultSize, wxArrayString(), 0,
                          wxDefaultValidator, "axis");
    grid->Add(m_axis, 0, wxEXPAND | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, Tr("Angle (degrees)")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
              5);
    grid->Add(new wxTextCtrl(this, kAngleId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "angle"),
              0, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 5);
    buttons->Add(new wxButton(this, wxID_OK, Tr("OK")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, Tr("Cancel")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

// Returns the null bitmap whatever the name.
wxBitmap dlgRotateObjects::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon dlgRotateObjects::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

// Skip lets the event travel on to wxDialog, which validates, transfers the data and ends the loop
// with wxID_OK. Without it this handler would swallow the click and the dialog would stay open.
void dlgRotateObjects::OnOK(wxCommandEvent& event)
{
    event.Skip();
}

// As in OnOK, the click closes the dialog only because it is skipped on to the base class.
void dlgRotateObjects::OnCancel(wxCommandEvent& event)
{
    event.Skip();
}
