#pragma once
/// The creation step shared by the code-built dialogs: the block-events
/// extra style, the toolkit window named "dialog", the controls, a fit to
/// the top sizer (the requested size gives way) and centring.
///
/// Thread rules: GUI thread only.

#include <functional>

#include <wx/dialog.h>

/// Creates `dialog`'s window and runs `createControls`; `size` is taken as
/// device-independent pixels when `sizeInDip`. False when the toolkit
/// refuses the window (nothing else is done then).
bool CreateCodeBuiltDialog(wxDialog& dialog, wxWindow* parent, wxWindowID id, const wxString& caption,
                           const wxPoint& pos, const wxSize& size, long style, bool sizeInDip,
                           const std::function<void()>& createControls);
