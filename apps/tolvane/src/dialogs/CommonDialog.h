#pragma once
/// The creation shared by the dialogs built in code: the extra style that
/// keeps their events inside them, the toolkit window named "dialog", the
/// controls, the window fitted to its top sizer (the size asked for gives
/// way) and centred in both directions.
///
/// Thread rules: user-interface thread only.

#include <wx/dialog.h>

#include <functional>

/// Creates `dialog`'s window with the given arguments, runs
/// `createControls` and fits and centres it. True when the window was made.
bool CreateCommonDialog(wxDialog& dialog, wxWindow* parent, wxWindowID id, const wxString& caption,
                        const wxPoint& pos, const wxSize& size, long style,
                        const std::function<void()>& createControls);
