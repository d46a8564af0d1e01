// "settolerance": how far a toolpath may stray from the part's surface.
#include "commands/JobLengthPrompt.h"
#include "controller/CAMCommand.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

namespace {

class CCMDSetTolerance : public CCAMCommand
{
public:
    CCMDSetTolerance() : CCAMCommand(kAvailableAlways, "settolerance", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&) override
    {
        const std::shared_ptr<CJob> job = doc->GetJob();
        // Both lambdas hold `job` by reference, so they are valid only until Run returns and
        // AskJobLength must not keep them. The local shared pointer keeps the job alive while the
        // prompt is open.
        return AskJobLength(
            *controller, *doc, kTolerancePrompt, "No file loaded.", [&] { return job->GetTolerance(); },
            [&](double mm) { job->SetTolerance(mm); });
    }
};

const CCMDSetTolerance g_setTolerance;

} // namespace
