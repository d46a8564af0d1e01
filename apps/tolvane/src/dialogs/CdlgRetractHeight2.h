#pragma once
/// `CdlgRetractHeight2`: the modal dialog of the retract-height command,
/// "Set Retract Height": how high above the stock the tool is lifted
/// between cuts. One length field bound to `m_height`; OK takes the
/// dialog's standard accept step (check, read, `wxID_OK`), so `m_height`
/// holds the typed length in the unit typed (the display unit when none
/// was typed). Only lengths greater than zero are accepted.
///
/// Thread rules: user-interface thread only.

#include "tl/core/dimension.h"

#include <wx/dialog.h>

class CdlgRetractHeight2 : public wxDialog
{
public:
    enum
    {
        ID_DIALOG = 10032,
        ID_HEIGHT = 10074,
    };

    /// No window; for creation by class name.
    CdlgRetractHeight2();
    /// `parent` may be null; `size` is in device-independent pixels and
    /// gives way to the size the layout needs.
    CdlgRetractHeight2(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = wxString(),
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                       long style = wxDEFAULT_DIALOG_STYLE);
    ~CdlgRetractHeight2() override;

    /// Creates the window and its controls, fits and centres it; true. An
    /// empty caption becomes "Set Retract Height".
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = wxString(),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxDEFAULT_DIALOG_STYLE);
    void CreateControls();

    /// Shows `height` (which must be set) and runs the modal loop:
    /// `wxID_OK` or `wxID_CANCEL` (also for the close box).
    int Run(Dimension height);

    /// Shows `m_height` in the field.
    bool TransferDataToWindow() override;
    /// Reads the field into `m_height`; false, with `m_height` unchanged,
    /// when the text is not a length.
    bool TransferDataFromWindow() override;

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    /// The height being edited; read it after `Run` returned `wxID_OK`.
    Dimension m_height;

private:
    /// What the field edits. The field's validator also writes it when the
    /// field loses the focus, which happens as the dialog closes (Cancel
    /// too), so only the accept step copies it into `m_height`.
    Dimension m_edited;

    wxDECLARE_DYNAMIC_CLASS(CdlgRetractHeight2);
    wxDECLARE_EVENT_TABLE();
};
