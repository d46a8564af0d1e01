#pragma once
/// The creation shared by the code-built dialogs.
///
/// Thread rules: user-interface thread only.

#include <wx/dialog.h>

#include <functional>

/// Creates `dialog`'s window the common way: events stop at the dialog
/// (wxWS_EX_BLOCK_EVENTS), the window is named "dialog", `createControls`
/// builds its controls, the dialog is fitted to its top sizer when it has
/// one (the size given yields to it) and centred both ways. False when the
/// window could not be created (no controls are built then).
bool CreateCommonDialog(wxDialog& dialog, wxWindow* parent, wxWindowID id, const wxString& caption,
                        const wxPoint& pos, const wxSize& size, long style,
                        const std::function<void()>& createControls);
