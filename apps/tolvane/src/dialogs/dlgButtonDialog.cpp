/*
 * Builds a dialog from a text line above a row of buttons that the caller adds one by one. Both
 * constructors run Create, which makes the window and its sizers, so text and buttons can be set
 * at once afterwards. An added button gets a new id bound to OnButton, which turns the click into
 * the dialog's result. Changes to the text or the row end in FitToContent, which sizes the window
 * again.
 */
#include "dialogs/dlgButtonDialog.h"

#include "platform/TranslatedText.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(dlgButtonDialog, wxDialog);

// Buttons are connected as they are added; the table holds nothing.
wxBEGIN_EVENT_TABLE(dlgButtonDialog, wxDialog) wxEND_EVENT_TABLE();

dlgButtonDialog::dlgButtonDialog()
{
    // This size is passed on in plain pixels, while the other constructor scales its size from
    // device-independent pixels first.
    Create(wxGetActiveWindow(), kDefaultId, tlGUI::Translate("Generic Dialog"), wxDefaultPosition,
           wxSize(400, 300), kDefaultStyle);
}

dlgButtonDialog::dlgButtonDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    Create(parent, id, caption, pos, wxWindow::FromDIP(size, parent), style);
}

dlgButtonDialog::~dlgButtonDialog() = default;

bool dlgButtonDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                             const wxSize& size, long style)
{
    m_mainSizer = nullptr;
    m_text = nullptr;
    m_buttonSizer = nullptr;
    // Stops command events at the dialog, so a click in here can't set off a handler of the parent
    // window.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    // Has to come before the sizing below: GetSizer returns null until CreateControls has set the
    // main sizer.
    CreateControls();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

void dlgButtonDialog::CreateControls()
{
    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(m_mainSizer);
    m_text = new wxStaticText(this, wxID_STATIC, tlGUI::Translate("Static text"), wxDefaultPosition,
                              wxDefaultSize, 0, "staticText");
    m_mainSizer->Add(m_text, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, FromDIP(10));
    m_buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    m_mainSizer->Add(m_buttonSizer, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, FromDIP(5));
}

int dlgButtonDialog::AddButton(const wxString& label)
{
    // A generated id clashes with no stock id, so a button's result can't be mistaken for
    // wxID_CANCEL.
    const wxWindowID id = NewControlId();
    auto* button =
        new wxButton(this, id, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    m_buttonSizer->Add(button, 0, wxALL, 5);
    FitToContent();
    Bind(wxEVT_BUTTON, &dlgButtonDialog::OnButton, this, id);
    return id;
}

int dlgButtonDialog::AddButton(const wxString& label, std::function<void()> handler)
{
    const int id = AddButton(label);
    wxWindow* button = FindWindow(id);
    // Bound on the button itself, so it sees the click before OnButton does. Each click queues a
    // copy of the handler, which therefore still works when the dialog is shown again.
    button->Bind(wxEVT_BUTTON, [this, handler = std::move(handler)](wxCommandEvent& event) {
        // Deferred on the dialog, so it runs after the click ended or hid it
        // and is dropped if the dialog is destroyed first.
        CallAfter(handler);
        // Without Skip the event would stop at the button and OnButton would not end or hide the
        // dialog.
        event.Skip();
    });
    return id;
}

int dlgButtonDialog::AddButton(const std::string& label)
{
    return AddButton(wxString::FromUTF8(label));
}

void dlgButtonDialog::SetText(const wxString& caption, const wxString& message)
{
    SetTitle(caption);
    SetText(message);
}

void dlgButtonDialog::SetText(const std::string& caption, const std::string& message)
{
    SetText(wxString::FromUTF8(caption), wxString::FromUTF8(message));
}

void dlgButtonDialog::SetText(const wxString& message)
{
    m_text->SetLabel(message);
    // Hiding the line in the sizer also frees its space and border, which an empty label would
    // keep.
    m_mainSizer->Show(m_text, !message.empty());
    FitToContent();
}

void dlgButtonDialog::EnableCloseBox(bool enable)
{
    long style = GetWindowStyleFlag();
    if (enable)
        style |= wxCLOSE_BOX;
    else
        style &= ~wxCLOSE_BOX;
    SetWindowStyleFlag(style);
}

int dlgButtonDialog::ShowModal()
{
    return wxDialog::ShowModal();
}

bool dlgButtonDialog::Show(bool show)
{
    return wxDialog::Show(show);
}

void dlgButtonDialog::OnButton(wxCommandEvent& event)
{
    // EndModal is valid only in a modal run; otherwise the code is stored and the window hidden,
    // so the caller can still read the result.
    if (IsModal()) {
        EndModal(event.GetId());
    } else {
        SetReturnCode(event.GetId());
        Hide();
    }
}

void dlgButtonDialog::FitToContent()
{
    // The minimum follows the content too, so a hidden text line lets the
    // dialog shrink to the button row.
    m_mainSizer->SetSizeHints(this);
}
