#pragma once
/// The prompt that stays beside the 3-D view while supports are placed with
/// the mouse. It collects nothing: "Done" (or the close box) hides it, and
/// being hidden tells the placing command that the user is done.
///
/// Thread rules: GUI thread only.

#include <wx/dialog.h>

class CdlgAddSupports : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CdlgAddSupports);

public:
    /// No window; `Create` makes it.
    CdlgAddSupports();
    /// `size` is in device-independent pixels.
    CdlgAddSupports(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                    const wxSize& size, long style);
    ~CdlgAddSupports() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                const wxSize& size, long style);
    void CreateControls();

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

private:
    void OnDone(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};
