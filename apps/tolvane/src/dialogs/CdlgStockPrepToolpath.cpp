#include "dialogs/CdlgStockPrepToolpath.h"

wxIMPLEMENT_DYNAMIC_CLASS(CdlgStockPrepToolpath, wxDialog);

// The buttons act through handlers bound on the buttons themselves; these
// entries only pass on what reaches the dialog.
// clang-format off
wxBEGIN_EVENT_TABLE(CdlgStockPrepToolpath, wxDialog)
    EVT_IDLE(CdlgStockPrepToolpath::OnIdle)
    EVT_BUTTON(CdlgStockPrepToolpath::ID_SELECT_TOOL, CdlgStockPrepToolpath::OnButtonPassOn)
    EVT_BUTTON(wxID_OK, CdlgStockPrepToolpath::OnButtonPassOn)
wxEND_EVENT_TABLE();
// clang-format on

CdlgStockPrepToolpath::CdlgStockPrepToolpath(wxWindow* parent, wxWindowID id, const wxString& caption,
                                             const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}
