#pragma once
/// A list of post-processor names with the chosen one repeated in a
/// "Current Selection" frame. Registered for creation by class name; the
/// program chooses its post processor through the output-file dialog's file
/// type, so nothing shows this dialog or reads its choice.
///
/// Thread rules: user-interface thread only.

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxListBox;
class wxStaticBox;
class wxStaticText;

class dlgSelectPostProcessor : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(dlgSelectPostProcessor);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_POST_LIST = 10207;

    /// No window (creation by class name).
    dlgSelectPostProcessor();
    /// Builds the window; `size` is in device-independent pixels.
    dlgSelectPostProcessor(wxWindow* parent, wxWindowID id = wxID_ANY,
                           const wxString& caption = _("Select Post Processor"),
                           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                           long style = wxDEFAULT_DIALOG_STYLE | wxTAB_TRAVERSAL);
    ~dlgSelectPostProcessor() override;

    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY,
                const wxString& caption = _("Select Post Processor"), const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE | wxTAB_TRAVERSAL);
    void CreateControls();

    /// Keeps a copy of `names` and makes them the list's entries, in order;
    /// nothing of an earlier list remains.
    void SetPosts(const std::vector<std::wstring>& names);
    /// The selected entry's index; -1 when none is selected.
    int GetSelection() const;
    /// Selects entry `index` (-1: none) and shows it in the frame. An index
    /// past the list selects nothing.
    void SetSelection(int index);
    /// Shows the selected entry's text in the frame (empty for none).
    void OnPostSelected(wxCommandEvent& event);

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);

    wxListBox* m_postList = nullptr;
    wxStaticBox* m_selectionBox = nullptr;
    wxStaticText* m_selectionLabel = nullptr;
    /// The names last given to SetPosts.
    std::vector<std::wstring> posts;

private:
    void Init();
    wxSizer* m_selectionSizer = nullptr;
};
