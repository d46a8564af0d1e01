#pragma once
/// The command "selectmachine": the machine list, shown again after every
/// addition, edit and deletion until the user selects a machine or closes
/// the list. The current machine (preference "MachineDefinitionUuid") feeds
/// the feeds and speeds of operations made later; nothing existing is
/// recalculated. May run while another command runs.
///
/// Thread rules: user-interface thread only.

#include "controller/CAMCommand.h"

class CCMDSelectMachine : public CCAMCommand
{
public:
    CCMDSelectMachine();

    /// One pass of the list on `controller`'s machines, read afresh, the
    /// dialogs being children of the main window. Select makes the selected
    /// machine current; Delete deletes its file; Add and Edit open the
    /// machine editor on a new default machine or on a copy of the selected
    /// one, and OK there saves it and makes it current. A machine file that
    /// cannot be written or deleted is reported and the current machine is
    /// kept. True when the list is to be shown again (after Add, Edit and
    /// Delete). Without a selected entry, Select, Edit and Delete change
    /// nothing.
    static bool SelectStep(CTolvane& controller);

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;
};
