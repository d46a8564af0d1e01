#pragma once
/// `CdlgRetractHeight`: a small modal dialog, "Set Retract Height", that
/// edits one length, the retract height above program zero. The caller
/// constructs it with the current height, runs it modally and, on
/// `wxID_OK`, reads `m_height`, which comes back in the unit it was given
/// whatever unit the user typed. Only heights greater than zero are
/// accepted: the tool travels at this height between cuts.
///
/// Thread rules: user-interface thread only.

#include "tl/core/dimension.h"

#include <wx/dialog.h>

class wxSizer;

class CdlgRetractHeight : public wxDialog
{
public:
    enum
    {
        ID_LABEL = 20003,
        ID_HEIGHT = 20013,
    };

    /// `parent` may be null; `height` must be set.
    CdlgRetractHeight(wxWindow* parent, Dimension height);
    ~CdlgRetractHeight() override;

    /// Builds the controls into a new sizer and returns it; with `setSizer`
    /// it becomes the dialog's sizer, and with `fit` as well the dialog is
    /// sized to it.
    wxSizer* CreateControls(bool fit, bool setSizer);

    /// Checks the field, reads it and ends with `wxID_OK`; a refused text
    /// keeps the dialog open with the validator's message.
    void OnOK(wxCommandEvent& event);

    /// The height being edited; after OK, in the unit of `m_units`.
    Dimension m_height;
    /// The unit the height was given in: 1 millimetres, 0 inches.
    int m_units = 0;

private:
    /// What the field edits. The field's validator also writes it when the
    /// field loses the focus, which happens as the dialog closes, so only OK
    /// copies it into `m_height`.
    Dimension m_edited;

    wxDECLARE_EVENT_TABLE();
};
