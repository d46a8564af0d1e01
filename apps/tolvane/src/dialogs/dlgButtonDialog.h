#pragma once
/// A general question or notice window: a line of text above a row of
/// buttons added at run time. Each button ends the dialog with its own id,
/// so the caller learns from the result which one was pressed; a button may
/// also carry a handler that runs after the click, while the dialog still
/// exists. It serves modally (questions, `ShowModal`) and modelessly (a
/// prompt left up while the user works; a click hides it and sets its
/// return code, and the caller destroys it).
///
/// Thread rules: user-interface thread only.

#include <wx/dialog.h>

#include <functional>
#include <string>

class wxBoxSizer;
class wxStaticText;

class dlgButtonDialog : public wxDialog
{
public:
    static constexpr int kDefaultId = 10052;
    static constexpr long kDefaultStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER;

    /// Creates the window at once: parent the application's active window
    /// (none when no window of the program is active), id 10052, the caption
    /// "Generic Dialog", 400 x 300 pixels.
    dlgButtonDialog();
    /// `size` is in device-independent pixels.
    dlgButtonDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                    long style = kDefaultStyle);
    ~dlgButtonDialog() override;

    /// Creates the window with its (empty) text line and button row and
    /// centres it; true.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = kDefaultStyle);
    void CreateControls();

    /// Appends a button at the right of the row and returns its id, the
    /// code the dialog ends with when it is clicked.
    int AddButton(const wxString& label);
    /// As above; `handler` runs after the click has ended or hidden the
    /// dialog, and only while the dialog exists.
    int AddButton(const wxString& label, std::function<void()> handler);
    /// `label` is UTF-8.
    int AddButton(const std::string& label);
    int AddButton(const char* label) { return AddButton(std::string(label)); }

    /// Sets the title and the text line; an empty message hides the line.
    /// The dialog is then sized to its content.
    void SetText(const wxString& caption, const wxString& message);
    /// UTF-8 texts.
    void SetText(const std::string& caption, const std::string& message);
    void SetText(const char* caption, const char* message)
    {
        SetText(std::string(caption), std::string(message));
    }
    /// Sets the text line only, keeping the title.
    void SetText(const wxString& message);
    /// Shows (true) or removes (false) the close box of the title bar.
    void EnableCloseBox(bool enable);

    int ShowModal() override;
    bool Show(bool show = true) override;

private:
    void OnButton(wxCommandEvent& event);
    void FitToContent();

    wxBoxSizer* m_mainSizer = nullptr;
    wxStaticText* m_text = nullptr;
    wxBoxSizer* m_buttonSizer = nullptr;

    wxDECLARE_DYNAMIC_CLASS(dlgButtonDialog);
    wxDECLARE_EVENT_TABLE();
};
