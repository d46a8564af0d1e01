// "no_file_loaded": the welcome dialog, once after start-up. What the user
// picks there is queued and runs after the dialog has gone.
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "dialogs/NoFileDialog.h"

namespace {

class CCMDNoFileLoaded : public CCAMCommand
{
public:
    CCMDNoFileLoaded() : CCAMCommand(kAvailableAlways, "no_file_loaded", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc*, const json_value&) override
    {
        auto* dialog = new NoFileDialog(GetShellWindow(), controller);
        dialog->ShowModal();
        dialog->Destroy();
        return Result::Ok();
    }
};

const CCMDNoFileLoaded g_noFileLoaded;

} // namespace
