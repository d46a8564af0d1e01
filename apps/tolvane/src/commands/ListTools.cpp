/*
 * Opens the tool picker from a free function that takes its parent window; the registered command
 * calls it with the main frame.
 */
#include "commands/ListTools.h"

#include "app/CAMCommand.h"
#include "app/MainFrame.h"
#include "app/Tolvane.h"

#include "camlib/tools/CTool.h"

Result ListTools(CTolvane& controller, wxWindow* parent)
{
    controller.PickTool(std::shared_ptr<CTool>(), parent);
    return Result::Ok();
}

namespace {

class CCMDListTools : public CCAMCommand
{
public:
    CCMDListTools() : CCAMCommand(kAvailableAlways, "ListTools", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc*, const json_value&) override
    {
        return ListTools(*controller, CTolvane::GetMainFrame());
    }
};

// Constructing this object at program start registers the command, so nothing needs to refer to
// it.
const CCMDListTools theListToolsCommand;

} // namespace
