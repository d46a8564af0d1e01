/*
 * Times a job by playing each operation into its own `CCalcTimeOutput` and storing the result by
 * setup and operation index. The busy variant runs the same function behind a window.
 */
#include "commands/MachiningTimeEstimate.h"

#include "controller/CAMCommand.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/Job.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/ops/MachineOpFlagsLifted.h"
#include "camlib/paths/CCalcTimeOutput.h"
#include "camlib/setup/cam_setup.h"
#include "tl/core/progress.h"
#include "tl/core/str.h"

MachiningMinutes EstimateMachiningTime(const CJob& job, int units,
                                       const std::shared_ptr<tl::progress>& progress)
{
    const std::vector<std::shared_ptr<cam_setup>> setups = job.GetSetups();
    MachiningMinutes minutes(setups.size());
    for (std::size_t i = 0; i < setups.size(); ++i) {
        const std::vector<std::shared_ptr<CMachineOp>> ops = setups[i]->GetMachineOps();
        // Keeps the indexes aligned with the job: setups with two and no operations give {{t0,
        // t1}, {}}.
        minutes[i].assign(ops.size(), 0.0);
        const double retractZ = job.GetRetractZ(setups[i]->GetProgramZero());
        for (std::size_t j = 0; j < ops.size(); ++j) {
            // New for every operation, so no time or position carries over from the one before.
            CCalcTimeOutput out;
            out.SetUnits(units);
            out.SetRetractHeight(retractZ);
            out.Retract();
            out.SetFeedrate(ops[j]->GetFeedRate().GetMM());
            out.SetPlungeRate(ops[j]->GetPlungeRate().GetMM());
            {
                // Scoped to this block, so its destructor runs before the time is read, and also
                // when `Output` throws.
                const MachineOpFlagsLifted lifted(*ops[j]);
                ops[j]->Output(&out, progress);
            }
            minutes[i][j] = out.GetTime();
        }
    }
    return minutes;
}

MachiningMinutes EstimateMachiningTimeBusy(const CJob& job, int units)
{
    const std::shared_ptr<tl::progress> root = tl::make_progress();
    MachiningMinutes minutes;
    // The lambda uses locals by reference, so this call must not return before the work has
    // finished.
    CCAMCommand::RunWithBusyInfo([&] { minutes = EstimateMachiningTime(job, units, root); },
                                 toNarrow(tlGUI::Translate("Calculating Machining Time")));
    return minutes;
}
