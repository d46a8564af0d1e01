#pragma once
/// A yes/no question with a "Don't ask again" box. Each question has a name;
/// a ticked box keeps the answer in the preferences under "dontask_" + name,
/// and later asks of that question return the kept answer without showing
/// anything. `ResetDontAskAgain` forgets every kept answer.
///
/// The rules that decide from a kept value and choose what to keep are plain
/// functions (`KeptAnswer`, `AnswerToKeep`) that need no window.
///
/// Thread rules: user-interface thread only.

#include <wx/dialog.h>

#include <optional>
#include <string>

class Preferences;
class wxBoxSizer;
class wxCheckBox;
class wxStaticText;

/// Which kept answers a question honours and stores.
enum class DontAskKind
{
    /// Keeps and honours only Yes (`AskYesNoDontAsk`).
    Yes,
    /// Keeps and honours Yes and No (`AskYesNoDontAskAny`).
    Any,
    /// Keeps and honours only No (`AskYesNoDontAskNo`).
    No,
};

/// The answer a kept value gives without asking (`wxID_YES` or `wxID_NO`),
/// or nothing when the question must be shown.
std::optional<int> KeptAnswer(DontAskKind kind, int kept);
/// The value to keep after the dialog ended with `result` and the box was
/// ticked, or nothing when nothing is kept.
std::optional<int> AnswerToKeep(DontAskKind kind, int result);
/// "dontask_" followed by `name`.
std::string DontAskKey(const char* name);

class CdlgYesNoDontAsk : public wxDialog
{
public:
    /// No window; for creation by class name.
    CdlgYesNoDontAsk() = default;
    /// `parent` may be null; `size` is in device-independent pixels.
    CdlgYesNoDontAsk(wxWindow* parent, wxWindowID id, const wxString& caption,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxCAPTION | wxSYSTEM_MENU);
    ~CdlgYesNoDontAsk() override;

    /// Creates the window and its controls and centres it; true.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU);
    void CreateControls();

    /// Shows `message` wrapped at 450 pixels and fits the dialog to it.
    void SetMessage(const wxString& message);
    bool IsDontAskTicked() const;

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

private:
    void OnYes(wxCommandEvent& event);
    void OnNo(wxCommandEvent& event);

    wxBoxSizer* m_mainSizer = nullptr;
    wxStaticText* m_message = nullptr;
    wxCheckBox* m_dontAsk = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CdlgYesNoDontAsk);
    wxDECLARE_EVENT_TABLE();
};

/// Asks the question `name` over the main window: `wxID_YES` at once when a
/// Yes is kept, else the dialog's result (`wxID_YES`, `wxID_NO`, or the
/// toolkit's code when it was closed another way). Yes with the box ticked
/// keeps Yes. The first ask of a name writes -1 (ask) into the preferences.
int AskYesNoDontAsk(wxString caption, wxString message, const char* name);
/// As AskYesNoDontAsk, but a kept No also answers at once, and a ticked box
/// keeps whatever was answered (anything but Yes as No).
int AskYesNoDontAskAny(wxString caption, wxString message, const char* name);
/// As AskYesNoDontAsk, but only a No is kept and honoured.
int AskYesNoDontAskNo(wxString caption, wxString message, const char* name);
/// Forgets every kept answer of every question.
void ResetDontAskAgain();
