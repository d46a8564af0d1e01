/*
 * Runs the machine list as a chain of independent passes: Run repeats SelectStep until it returns
 * false. A pass takes one snapshot of the store's machines, fills the list from it and uses the
 * chosen row as an index into that same snapshot, so labels and snapshot must keep the same order.
 * The dialog's code then selects, deletes or opens the editor, with file changes going through
 * Save and Delete, which report failures themselves. Only the store carries state from one pass to
 * the next.
 */
#include "commands/CCMDSelectMachine.h"

#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "dialogs/dlgMachineConfig.h"
#include "dialogs/dlgSelectMachine.h"
#include "platform/TranslatedText.h"

#include "camlib/tools/MachineDefinition.h"

#include <string>
#include <vector>

namespace {

constexpr long kFramedStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL;

wxString T(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

// A machine's id becomes its file's name; one that could leave the machines
// folder is refused before the controller is asked.
bool Save(CTolvane& controller, const MachineDefinition& machine)
{
    if (!MachineStore::IsMachineUuid(machine.uuid)) {
        controller.Error(tlGUI::Translate("This machine has an invalid id and cannot be saved."));
        return false;
    }
    if (!controller.GetMachineStore().SaveMachine(machine)) {
        controller.Error(tlGUI::Translate("The machine file could not be written."));
        return false;
    }
    // SelectStep makes a machine current only on this result, so the preference is not moved to a
    // machine whose file was not written.
    return true;
}

void Delete(CTolvane& controller, const std::string& uuid)
{
    if (!controller.GetMachineStore().DeleteMachine(uuid))
        controller.Error(tlGUI::Translate("The machine file could not be deleted."));
}

} // namespace

CCMDSelectMachine::CCMDSelectMachine() : CCAMCommand(kAvailableAlways, "selectmachine", true) {}

Result CCMDSelectMachine::Run(CTolvane* controller, CTolvaneDoc*, const json_value&)
{
    while (SelectStep(*controller)) {}
    return Result::Ok();
}

bool CCMDSelectMachine::SelectStep(CTolvane& controller)
{
    wxWindow* parent = GetDialogParent();
    const std::vector<MachineDefinition> machines = controller.GetMachineStore().GetMachines();
    int code = wxID_CANCEL;
    int selected = -1;
    {
        // The inner block destroys the list before the editor opens; only the code and the row are
        // carried out of it.
        dlgSelectMachine list(parent, 10000, T("Select Machine"), wxDefaultPosition, wxSize(400, 300),
                              kFramedStyle);
        for (const MachineDefinition& machine : machines) list.machineNames.Add(MachineListLabel(machine));
        list.selectedIndex = MachineListIndex(machines, controller.GetMachineStore().GetCurrentMachineUuid());
        code = list.ShowModalWithAction();
        selected = list.selectedIndex;
    }
    // Guards every use of `selected` as an index: with three machines, rows 0 to 2 pass, while -1
    // and 3 do not.
    const bool hasSelection = selected >= 0 && selected < static_cast<int>(machines.size());
    switch (code) {
    case wxID_CANCEL:
        return false;
    case wxID_OK:
        if (hasSelection) controller.GetMachineStore().SetCurrentMachineUuid(machines[selected].uuid);
        return false;
    case wxID_DELETE:
        if (hasSelection) Delete(controller, machines[selected].uuid);
        return true;
    case wxID_EDIT:
        if (!hasSelection) return true;
        break;
    // Any code not handled above leads to the editor with a new machine.
    default:
        break;
    }
    dlgMachineConfig editor(parent, 10000, T("Machine Configuration"), wxDefaultPosition, wxSize(400, 300),
                            kFramedStyle);
    // The editor works on its own copy, so leaving it without OK changes neither the snapshot nor
    // the store.
    editor.machine = code == wxID_EDIT ? machines[selected] : MachineDefinition(std::string());
    editor.displayMM = controller.IsDisplayMM();
    if (editor.ShowModal() == wxID_OK && Save(controller, editor.machine))
        controller.GetMachineStore().SetCurrentMachineUuid(editor.machine.uuid);
    return true;
}

namespace {

const CCMDSelectMachine g_selectMachine;

} // namespace
