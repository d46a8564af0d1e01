// "Test": a developer command reached only by name. It does no work and
// always ends with an error, which lets the error path of the command
// framework be tried from outside.
#include "controller/CAMCommand.h"
#include "view/UICallback.h"

namespace {

class CCMDTest : public CCAMCommand, public UICallback
{
public:
    CCMDTest() : CCAMCommand(kAvailableAlways, "Test", false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc*, const json_value&) override { return Result::Error("Test error"); }
};

const CCMDTest g_test;

} // namespace
