/*
 * Shows a list of machines and reports which one the user picked and what is to be done with it.
 * The dialog changes no machine itself: each button ends the modal loop with its own code, and
 * ShowModalWithAction returns that code and leaves the row in `selectedIndex`. `machineNames` and
 * `selectedIndex` must be set before that call. A leading "*" in a label marks a preset, for which
 * Edit and Delete are disabled.
 */
#include "dialogs/dlgSelectMachine.h"

#include "gui/CommonDialog.h"
#include "platform/TranslatedText.h"

#include <wx/button.h>
#include <wx/icon.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

namespace {

wxString T(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

} // namespace

// A preset with company "A" and name "B" gives "*A - B"; without a company it gives "*B". The star
// must stay first, since IsPresetLabel looks for it there.
std::wstring MachineListLabel(const MachineDefinition& machine)
{
    wxString label = machine.isPreset ? "*" : "";
    if (!machine.machineCompany.empty()) label += wxString::FromUTF8(machine.machineCompany) + " - ";
    label += wxString::FromUTF8(machine.machineName);
    return label.ToStdWstring();
}

int MachineListIndex(const std::vector<MachineDefinition>& machines, const std::string& uuid)
{
    // An unknown uuid yields 0, the first machine, and an empty list yields 0 as well. The loop
    // does not stop at a match, so among duplicates the last one wins.
    int index = 0;
    for (size_t i = 0; i < machines.size(); ++i)
        if (machines[i].uuid == uuid) index = static_cast<int>(i);
    return index;
}

bool IsPresetLabel(const wxString& label)
{
    return label.StartsWith("*");
}

wxIMPLEMENT_DYNAMIC_CLASS(dlgSelectMachine, wxDialog);

wxBEGIN_EVENT_TABLE(dlgSelectMachine, wxDialog) wxEND_EVENT_TABLE()

    dlgSelectMachine::dlgSelectMachine()
{
    Init();
}

dlgSelectMachine::dlgSelectMachine(wxWindow* parent, wxWindowID id, const wxString& caption,
                                   const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

bool dlgSelectMachine::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                              const wxSize& size, long style)
{
    // The bindings below dereference the controls that CreateControls makes, so a failed creation
    // has to return first.
    if (!CreateCommonDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); }))
        return false;

    list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    // A double click ends with the same code as Select.
    list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    editButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_EDIT); });
    addButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_ADD); });
    deleteButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ConfirmDelete(); });
    selectButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    return true;
}

void dlgSelectMachine::Init()
{
    list = nullptr;
    addButton = editButton = deleteButton = selectButton = nullptr;
}

void dlgSelectMachine::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    list = new wxListBox(this, 10001, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
    // Room for several entries; the list scrolls through the rest.
    list->SetMinSize(FromDIP(wxSize(320, 220)));
    top->Add(list, 1, wxEXPAND | wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    addButton = new wxButton(this, 10002, T("Add"));
    editButton = new wxButton(this, 10003, T("Edit"));
    deleteButton = new wxButton(this, 10004, T("Delete"));
    // The same id as "Delete": the handlers bound on each button tell them apart.
    selectButton = new wxButton(this, 10004, T("Select"));
    for (wxButton* b : {addButton, editButton, deleteButton, selectButton}) row->Add(b, 0, wxALL, 5);
}

int dlgSelectMachine::ShowModalWithAction()
{
    list->Set(machineNames);
    // An index outside the list, such as -1, leaves no row selected.
    if (selectedIndex >= 0 && selectedIndex < static_cast<int>(list->GetCount()))
        list->SetSelection(selectedIndex);
    // Selecting a row from code sends no list box event, so the buttons are updated by hand for
    // the initial row.
    UpdateButtons();
    // Deferred until events are processed, which happens once the modal loop below is running.
    CallAfter([this] { SetSize(GetBestSize()); });
    const int code = ShowModal();
    // Read whatever the code was, so it changes on Cancel too, and it is wxNOT_FOUND when no row
    // is selected.
    selectedIndex = list->GetSelection();
    return code;
}

void dlgSelectMachine::UpdateButtons()
{
    const int index = list->GetSelection();
    // Without a valid row the buttons keep their previous state.
    if (index == wxNOT_FOUND || index >= static_cast<int>(machineNames.size())) return;
    const bool preset = IsPresetLabel(machineNames[index]);
    editButton->Enable(!preset);
    deleteButton->Enable(!preset);
}

void dlgSelectMachine::ConfirmDelete()
{
    wxMessageDialog question(this, T("Are you sure you want to delete this machine?"), T("Confirm"),
                             wxYES_NO);
    // Yes just ends the dialog with wxID_DELETE, leaving the removal to the caller; No returns to
    // the list.
    if (question.ShowModal() == wxID_YES) EndModal(wxID_DELETE);
}

wxBitmap dlgSelectMachine::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon dlgSelectMachine::GetIconResource(const wxString&)
{
    return wxNullIcon;
}
