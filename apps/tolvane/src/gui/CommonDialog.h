#pragma once
/// The creation shared by the code-built dialogs.
///
/// Thread rules: user-interface thread only.

#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <functional>

/// Creates `dialog`'s window the common way: events stop at the dialog
/// (wxWS_EX_BLOCK_EVENTS), the window is named "dialog", `createControls`
/// builds its controls, the dialog is fitted to its top sizer when it has
/// one (the size given yields to it), centred both ways (on `parent` when
/// given) and shown at once (`ShowAtOnce`). False when the
/// window could not be created (no controls are built then).
bool CreateCommonDialog(wxDialog& dialog, wxWindow* parent, wxWindowID id, const wxString& caption,
                        const wxPoint& pos, const wxSize& size, long style,
                        const std::function<void()>& createControls);
/// The same with `size` taken as device-independent pixels when `sizeInDip`.
bool CreateCommonDialog(wxDialog& dialog, wxWindow* parent, wxWindowID id, const wxString& caption,
                        const wxPoint& pos, const wxSize& size, long style, bool sizeInDip,
                        const std::function<void()>& createControls);

/// The width a window needs to show its whole title beside the window
/// manager's buttons (0 without a title).
int TitleWidth(const wxTopLevelWindow& window);
/// Widens `window` (and its minimum width) to `TitleWidth` when narrower.
void FitTitle(wxTopLevelWindow& window);
/// Makes `window`'s first Show map it at once, where it was placed and at
/// the size it was given. Under a window manager that tells its frame sizes
/// on request (openbox), the toolkit otherwise waits for them first, and on
/// that road the window was mapped at the screen's top-left corner and the
/// frame's height was taken off its content. Call before the first Show.
void ShowAtOnce(wxTopLevelWindow& window);
