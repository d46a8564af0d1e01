#pragma once
/// A yes/no message dialog that is shown only through
/// `ShowModal(title, message)`; the toolkit's argument-less `ShowModal`
/// refuses with a tl::Exception, since the dialog would have no message.
/// Creatable by class name ("tlYesNo").
///
/// Thread rules: user-interface thread only.

#include <wx/dialog.h>

class wxStaticText;

class tlYesNo : public wxDialog
{
public:
    /// No window; for creation by class name.
    tlYesNo() = default;
    /// `size` is in pixels, taken as it is.
    tlYesNo(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    ~tlYesNo() override;

    /// Creates the window with its message and two buttons and centres it;
    /// true.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    void CreateControls();

    /// Shows `message` under `title` modally; `wxID_YES` or `wxID_NO` after
    /// the matching button, or the toolkit's code when closed another way.
    /// The dialog must have been created.
    int ShowModal(wxString title, wxString message);
    /// Always throws tl::Exception "Cannot call tlYesNo::ShowModal(void)"
    /// and shows nothing.
    int ShowModal() override;

    /// The builder's resource lookups: nothing for any name.
    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

private:
    void OnYes(wxCommandEvent& event);
    void OnNo(wxCommandEvent& event);
    void Finish(int code);

    wxStaticText* m_message = nullptr;

    wxDECLARE_DYNAMIC_CLASS(tlYesNo);
    wxDECLARE_EVENT_TABLE();
};
