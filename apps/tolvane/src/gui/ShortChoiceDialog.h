#pragma once
/// `ShortChoiceDialog`: the toolkit's single-choice question for a list of a
/// few lines (the unit questions, the area to machine, the material): its
/// list shows a scroll bar only when the lines do not fit.
///
/// The toolkit's dialog keeps the list's scroll bar always shown but sizes
/// the list to its lines: for two lines that is shorter than the scroll
/// bar's own minimum, which GTK reports as a critical error every time the
/// dialog opens.
///
/// Thread rules: user-interface thread only.

#include <wx/choicdlg.h>

class ShortChoiceDialog : public wxSingleChoiceDialog
{
public:
    /// As wxSingleChoiceDialog, centred on `parent` and shown at once
    /// (`ShowAtOnce`).
    ShortChoiceDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                      const wxArrayString& choices, long style = wxCHOICEDLG_STYLE);

protected:
    wxListBoxBase* CreateList(int n, const wxString* choices, long styleLbox) override;
};
