#pragma once
/// A two-button yes/no dialog whose answer is read from `m_answer` after it
/// closes: "Yes" and "No" each set the answer and hide the dialog, which
/// ends a modal run (the run's result is not the answer). Not creatable by
/// class name.
///
/// Thread rules: user-interface thread only.

#include <wx/dialog.h>

class wxSizer;

class CdlgYesNo : public wxDialog
{
public:
    static constexpr int kYesId = 20014;
    static constexpr int kNoId = 20015;

    /// Creates the window titled "YesNo", centred, answering false.
    explicit CdlgYesNo(wxWindow* parent);

    /// Builds the row of the two buttons on `parent` and returns its sizer;
    /// with `setSizer` the row becomes `parent`'s sizer, and with `fit` as
    /// well it sets `parent`'s size hints.
    static wxSizer* CreateControls(wxWindow* parent, bool fit, bool setSizer);

    /// True after "Yes", false at construction and after "No".
    bool m_answer = false;

private:
    void OnYes(wxCommandEvent& event);
    void OnNo(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};
