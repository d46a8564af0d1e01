// "setmachiningmargin": how far around the part's outline the toolpaths
// reach when only the geometry is machined.
#include "commands/JobLengthPrompt.h"
#include "controller/CAMCommand.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

namespace {

class CCMDSetMachiningMargin : public CCAMCommand
{
public:
    CCMDSetMachiningMargin() : CCAMCommand(kAvailableAlways, "setmachiningmargin", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&) override
    {
        const std::shared_ptr<CJob> job = doc->GetJob();
        return AskJobLength(
            *controller, *doc, kMarginPrompt, "No file loaded", [&] { return job->GetMargin(); },
            [&](double mm) { job->SetMargin(mm); });
    }
};

const CCMDSetMachiningMargin g_setMachiningMargin;

} // namespace
