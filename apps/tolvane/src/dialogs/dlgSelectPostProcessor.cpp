/*
 * Builds a window with a list of names, a frame that repeats the selected name, and the OK and
 * Cancel buttons. Both constructors reset the control pointers first; the one that takes a parent
 * goes on through Create to CreateControls, and the list methods must not be called before the
 * controls exist. A click in the list and SetSelection both end in OnPostSelected, the one place
 * that rewrites the frame's label after construction.
 */
#include "dialogs/dlgSelectPostProcessor.h"

#include "gui/CommonDialog.h"
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(dlgSelectPostProcessor, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(dlgSelectPostProcessor, wxDialog)
    EVT_LISTBOX(dlgSelectPostProcessor::ID_POST_LIST, dlgSelectPostProcessor::OnPostSelected)
wxEND_EVENT_TABLE();
// clang-format on

dlgSelectPostProcessor::dlgSelectPostProcessor()
{
    Init();
}

dlgSelectPostProcessor::dlgSelectPostProcessor(wxWindow* parent, wxWindowID id, const wxString& caption,
                                               const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    // Only this constructor converts `size` from device-independent pixels; Create passes on the
    // size it is given. Without a parent there is no window to take the scale from, hence the
    // static call with null.
    const wxSize scaled = parent ? parent->FromDIP(size) : wxWindow::FromDIP(size, nullptr);
    Create(parent, id, caption, pos, scaled, style);
}

dlgSelectPostProcessor::~dlgSelectPostProcessor() = default;

void dlgSelectPostProcessor::Init()
{
    m_postList = nullptr;
    m_selectionBox = nullptr;
    m_selectionLabel = nullptr;
    m_selectionSizer = nullptr;
}

bool dlgSelectPostProcessor::Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                                    const wxPoint& pos, const wxSize& size, long style)
{
    return CreateCommonDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void dlgSelectPostProcessor::CreateControls()
{
    const int border = FromDIP(5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto* prompt =
        new wxStaticText(this, wxID_STATIC, _("Select the Post Processor that best represents your machine"));
    prompt->Wrap(FromDIP(200));
    top->Add(prompt, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);

    m_postList = new wxListBox(this, ID_POST_LIST, wxDefaultPosition, FromDIP(wxSize(250, 200)), 0, nullptr,
                               wxLB_SINGLE);
    // Proportion 1 gives the list the spare height when the dialog grows; the other rows keep
    // theirs.
    top->Add(m_postList, 1, wxEXPAND | wxALL, border);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Current Selection"));
    m_selectionBox = box->GetStaticBox();
    m_selectionSizer = box;
    top->Add(box, 0, wxEXPAND | wxALL, border);
    m_selectionLabel = new wxStaticText(m_selectionBox, wxID_STATIC, _("Static text"), wxDefaultPosition,
                                        wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    box->Add(m_selectionLabel, 0, wxEXPAND | wxALL, border);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
}

// Needs the controls to exist. Clearing the list drops its selection but leaves the frame's label
// alone, so SetSelection belongs after this call.
void dlgSelectPostProcessor::SetPosts(const std::vector<std::wstring>& names)
{
    posts = names;
    m_postList->Clear();
    for (size_t i = 0; i < posts.size(); ++i)
        m_postList->Insert(wxString(posts[i]), static_cast<unsigned>(i));
}

int dlgSelectPostProcessor::GetSelection() const
{
    return m_postList->GetSelection();
}

void dlgSelectPostProcessor::SetSelection(int index)
{
    // The sign is tested first because -1 cast to unsigned would be a huge number. With three
    // entries, 2 selects the last one, while 3 and -1 both clear the selection.
    if (index >= 0 && static_cast<unsigned>(index) < m_postList->GetCount())
        m_postList->SetSelection(index);
    else
        m_postList->SetSelection(wxNOT_FOUND);
    // Selecting from code sends no list event, so the handler is called directly; it ignores its
    // argument, and an empty event will do.
    wxCommandEvent event;
    OnPostSelected(event);
}

void dlgSelectPostProcessor::OnPostSelected(wxCommandEvent&)
{
    const int selected = m_postList->GetSelection();
    m_selectionLabel->SetLabel(selected == wxNOT_FOUND ? wxString() : m_postList->GetString(selected));
    m_selectionSizer->Layout();
}

wxBitmap dlgSelectPostProcessor::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon dlgSelectPostProcessor::GetIconResource(const wxString&)
{
    return wxNullIcon;
}
