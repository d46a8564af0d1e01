/*
 * Opens the tool picker over the main window with a null tool, so none is preselected, and reports
 * success whatever the user picks there.
 */
#include "commands/CCMDListTools.h"

#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"

#include "camlib/tools/CTool.h"

CCMDListTools::CCMDListTools() : CCAMCommand(kAvailableAlways, "ListTools", true) {}

Result CCMDListTools::Run(CTolvane* controller, CTolvaneDoc*, const json_value&)
{
    controller->PickTool(std::shared_ptr<CTool>(), GetDialogParent());
    return Result::Ok();
}

namespace {

const CCMDListTools g_listTools;

} // namespace
