#include "dialogs/CdlgFacingToolpath.h"

wxIMPLEMENT_DYNAMIC_CLASS(CdlgFacingToolpath, wxDialog);

// The buttons act through handlers bound on the buttons themselves; these
// entries only pass on what reaches the dialog.
// clang-format off
wxBEGIN_EVENT_TABLE(CdlgFacingToolpath, wxDialog)
    EVT_IDLE(CdlgFacingToolpath::OnIdle)
    EVT_BUTTON(CdlgFacingToolpath::ID_SELECT_TOOL, CdlgFacingToolpath::OnButtonPassOn)
    EVT_BUTTON(wxID_OK, CdlgFacingToolpath::OnButtonPassOn)
wxEND_EVENT_TABLE();
// clang-format on

CdlgFacingToolpath::CdlgFacingToolpath(wxWindow* parent, wxWindowID id, const wxString& caption,
                                       const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}
