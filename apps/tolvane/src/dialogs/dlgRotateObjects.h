#pragma once
/// A small modal dialog with a rotation axis choice (created without items)
/// and an angle field in degrees. It hands no values back: a caller learns
/// only which button ended it.
///
/// Thread rules: GUI thread only.

#include <wx/dialog.h>

class wxChoice;

class dlgRotateObjects : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(dlgRotateObjects);

public:
    /// No window; `Create` makes it.
    dlgRotateObjects();
    dlgRotateObjects(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                     const wxSize& size, long style);
    ~dlgRotateObjects() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                const wxSize& size, long style);
    void CreateControls();

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

private:
    /// Both pass the click on to the toolkit's own OK and Cancel handling.
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxChoice* m_axis = nullptr;

    wxDECLARE_EVENT_TABLE();
};
