/*
 * Puts a yes/no question to the user unless an earlier answer was kept for it. The three public
 * ask functions differ only in the DontAskKind they hand to Ask, which looks up the kept value,
 * shows the dialog if that gives no answer, and stores a new value if the box was ticked.
 * KeptAnswer and AnswerToKeep are the two halves of one encoding, 1 for Yes and 0 for No, and must
 * change together.
 */
#include "dialogs/CdlgYesNoDontAsk.h"

#include "controller/ControllerShell.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "platform/TranslatedText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

constexpr int kDontAskCheckId = 30026;
constexpr int kQuestionDialogId = 10025;

// Returns before any window is created when the kept value settles the question. Otherwise it
// reads the tick after the modal loop has ended, which works because the dialog is a local object
// whose controls live until the function returns.
int Ask(DontAskKind kind, const wxString& caption, const wxString& message, const char* name)
{
    const std::string key = DontAskKey(name);
    Preferences* prefs = GetPreferences();
    // -1 matches neither the test for Yes nor the one for No in KeptAnswer, so a name with no
    // answer yet leads to the dialog for every kind.
    prefs->SetDefaultInt(key.c_str(), -1);
    int32_t kept = -1;
    prefs->GetInt(key.c_str(), kept);
    if (const std::optional<int> answer = KeptAnswer(kind, kept)) return *answer;

    CdlgYesNoDontAsk dialog(GetDialogParent(), kQuestionDialogId, tlGUI::Translate("YesNoDontAsk"),
                            wxDefaultPosition, wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU);
    dialog.SetTitle(caption);
    dialog.SetMessage(message);
    const int result = dialog.ShowModal();
    if (dialog.IsDontAskTicked()) {
        // A ticked box alone does not store anything: for DontAskKind::Yes an answer of No gives
        // no value, the preference stays as it was and the question comes up again.
        if (const std::optional<int> keep = AnswerToKeep(kind, result)) prefs->SetInt(key.c_str(), *keep);
    }
    return result;
}

} // namespace

// Reads a positive value as Yes and 0 as No, each only if the kind honours it. A kept 0 answers No
// for Any and No, but for Yes it still means asking; a negative value means asking for all three.
std::optional<int> KeptAnswer(DontAskKind kind, int kept)
{
    switch (kind) {
    case DontAskKind::Yes:
        if (kept > 0) return wxID_YES;
        break;
    case DontAskKind::Any:
        if (kept > 0) return wxID_YES;
        if (kept == 0) return wxID_NO;
        break;
    case DontAskKind::No:
        if (kept == 0) return wxID_NO;
        break;
    }
    return std::nullopt;
}

std::optional<int> AnswerToKeep(DontAskKind kind, int result)
{
    switch (kind) {
    case DontAskKind::Yes:
        if (result == wxID_YES) return 1;
        break;
    case DontAskKind::Any:
        // Tests for Yes only, so closing the dialog by another route with the box ticked is stored
        // as 0 and answers No from then on.
        return result == wxID_YES ? 1 : 0;
    case DontAskKind::No:
        if (result == wxID_NO) return 0;
        break;
    }
    return std::nullopt;
}

// The kind is not part of the key, so two asks with the same name share one value even if their
// kinds differ. A 1 kept by a Yes question is ignored by a No question of that name, which then
// shows the dialog.
std::string DontAskKey(const char* name)
{
    return std::string(Preferences::GetDontAskPrefix()) + name;
}

wxIMPLEMENT_DYNAMIC_CLASS(CdlgYesNoDontAsk, wxDialog);

wxBEGIN_EVENT_TABLE(CdlgYesNoDontAsk, wxDialog) EVT_BUTTON(wxID_YES, CdlgYesNoDontAsk::OnYes)
    EVT_BUTTON(wxID_NO, CdlgYesNoDontAsk::OnNo) wxEND_EVENT_TABLE()

        CdlgYesNoDontAsk::CdlgYesNoDontAsk(wxWindow* parent, wxWindowID id, const wxString& caption,
                                           const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

CdlgYesNoDontAsk::~CdlgYesNoDontAsk() = default;

// Makes the window first, then the controls, and fits and centres last, because the final size is
// known only once the sizer is filled.
bool CdlgYesNoDontAsk::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                              const wxSize& size, long style)
{
    m_mainSizer = nullptr;
    m_message = nullptr;
    m_dontAsk = nullptr;
    // Stops command events from travelling on to the parent window's handlers.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    // The static form of FromDIP takes the parent for its scale, since this dialog has no window
    // of its own yet. The size is only a start; SetSizeHints below fits the window to the
    // controls.
    wxDialog::Create(parent, id, caption, pos, FromDIP(size, parent), style, "dialog");
    CreateControls();
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void CdlgYesNoDontAsk::CreateControls()
{
    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(m_mainSizer);

    // The text is a placeholder that SetMessage replaces, so the wrap at 300 affects only a dialog
    // shown without a message.
    m_message = new wxStaticText(this, wxID_STATIC, tlGUI::Translate("Static text"), wxDefaultPosition,
                                 wxDefaultSize, wxALIGN_CENTRE, "staticText");
    m_message->Wrap(300);
    m_mainSizer->Add(m_message, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, FromDIP(10));

    m_dontAsk = new wxCheckBox(this, kDontAskCheckId, tlGUI::Translate("Don't ask again"), wxDefaultPosition,
                               wxDefaultSize, wxCHK_2STATE, wxDefaultValidator, "check");
    m_dontAsk->SetValue(false);
    m_mainSizer->Add(m_dontAsk, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, FromDIP(5));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_mainSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, FromDIP(5));
    buttons->Add(new wxButton(this, wxID_YES, tlGUI::Translate("&Yes"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "button"),
                 0, wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(5));
    buttons->Add(new wxButton(this, wxID_NO, tlGUI::Translate("&No"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "button"),
                 0, wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(5));
}

// Needs the controls, so Create must have run. The fitting done in Create was for the placeholder
// text and has to be repeated here for the new label.
void CdlgYesNoDontAsk::SetMessage(const wxString& message)
{
    // The label is set before wrapping: Wrap works on the current label.
    m_message->SetLabel(message);
    // Wrapping puts line breaks into the label and so changes its smallest size; the sizer is
    // therefore measured only afterwards, and Layout then places the controls in the resized
    // window.
    m_message->Wrap(450);
    SetClientSize(m_mainSizer->GetMinSize());
    m_mainSizer->Layout();
}

bool CdlgYesNoDontAsk::IsDontAskTicked() const
{
    // A dialog whose controls were not created counts as not ticked.
    return m_dontAsk && m_dontAsk->GetValue();
}

wxBitmap CdlgYesNoDontAsk::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon CdlgYesNoDontAsk::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

// Ends the loop explicitly, because the toolkit's default button handling in a dialog covers OK
// and Cancel but not Yes and No.
void CdlgYesNoDontAsk::OnYes(wxCommandEvent&)
{
    EndModal(wxID_YES);
}

void CdlgYesNoDontAsk::OnNo(wxCommandEvent&)
{
    EndModal(wxID_NO);
}

int AskYesNoDontAsk(wxString caption, wxString message, const char* name)
{
    return Ask(DontAskKind::Yes, caption, message, name);
}

int AskYesNoDontAskAny(wxString caption, wxString message, const char* name)
{
    return Ask(DontAskKind::Any, caption, message, name);
}

int AskYesNoDontAskNo(wxString caption, wxString message, const char* name)
{
    return Ask(DontAskKind::No, caption, message, name);
}

void ResetDontAskAgain()
{
    GetPreferences()->ResetDontAsk();
}
