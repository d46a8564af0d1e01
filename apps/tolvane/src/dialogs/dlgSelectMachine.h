#pragma once
/// The machine list dialog: lists the built-in presets and the user's own
/// machines and reports which action the user chose for which entry:
/// "Select" (or a double click) wxID_OK, "Add" wxID_ADD, "Edit" wxID_EDIT,
/// "Delete" after a confirmed question wxID_DELETE, the close box
/// wxID_CANCEL. It changes nothing itself. Entries beginning with "*" are
/// presets: while one is selected "Edit" and "Delete" are disabled.
///
/// The command "selectmachine" fills it, shows it and acts on the answer.
///
/// Thread rules: user-interface thread only.

#include "camlib/tools/MachineDefinition.h"

#include <wx/arrstr.h>
#include <wx/dialog.h>

#include <string>
#include <vector>

class wxButton;
class wxListBox;

/// The list text of a machine: "*" for a preset, then the company and
/// " - " when there is a company, then the name.
std::wstring MachineListLabel(const MachineDefinition& machine);

/// The position of the last machine whose id is `uuid`, or 0 when none is.
int MachineListIndex(const std::vector<MachineDefinition>& machines, const std::string& uuid);

/// True for an entry text that stands for a preset (it begins with "*").
bool IsPresetLabel(const wxString& label);

class dlgSelectMachine : public wxDialog
{
public:
    dlgSelectMachine();
    dlgSelectMachine(wxWindow* parent, wxWindowID id = 10000,
                     const wxString& caption = wxGetTranslation("Select Machine"),
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                     long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER |
                                  wxTAB_TRAVERSAL);

    bool Create(wxWindow* parent, wxWindowID id = 10000,
                const wxString& caption = wxGetTranslation("Select Machine"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);

    /// Lists `machineNames` with `selectedIndex` selected, runs the modal
    /// loop and returns its code; `selectedIndex` then holds the selection
    /// (-1 when none).
    int ShowModalWithAction();

    /// Enables "Edit" and "Delete" unless the selected entry is a preset;
    /// nothing changes without a selection inside `machineNames`.
    void UpdateButtons();

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    wxArrayString machineNames;
    int selectedIndex = 0;

private:
    void Init();
    void CreateControls();
    void ConfirmDelete();

    wxListBox* list = nullptr;
    wxButton* addButton = nullptr;
    wxButton* editButton = nullptr;
    wxButton* deleteButton = nullptr;
    wxButton* selectButton = nullptr;

    wxDECLARE_DYNAMIC_CLASS(dlgSelectMachine);
    wxDECLARE_EVENT_TABLE();
};
