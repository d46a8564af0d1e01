/*
 * Builds a dialog in a fixed order: window, controls, fit, centring.
 */
#include "dialogs/DialogCreation.h"

#include <wx/sizer.h>

bool CreateCodeBuiltDialog(wxDialog& dialog, wxWindow* parent, wxWindowID id, const wxString& caption,
                           const wxPoint& pos, const wxSize& size, long style, bool sizeInDip,
                           const std::function<void()>& createControls)
{
    dialog.SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    const wxSize scaled = sizeInDip && size != wxDefaultSize ? wxWindow::FromDIP(size, parent) : size;
    if (!dialog.wxDialog::Create(parent, id, caption, pos, scaled, style, "dialog")) return false;
    createControls();
    // The sizer can measure only controls that exist, and centring needs the final size, so both
    // follow `createControls`.
    if (dialog.GetSizer()) dialog.GetSizer()->SetSizeHints(&dialog);
    dialog.Centre(wxBOTH);
    return true;
}
