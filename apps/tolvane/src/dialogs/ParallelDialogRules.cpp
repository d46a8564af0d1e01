/*
 * Carries the parallel finishing values between a tlOpParallelFinish and ParallelValues, and lists
 * the entries to be range checked. The operation keeps its stepover as a length while the dialog
 * shows a percentage of the tool diameter, so both directions convert through the tool. Fill,
 * Apply and TakeSelectedToolValues let OperationRules handle the shared values first.
 */
#include "dialogs/ParallelDialogRules.h"

#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "tl/core/dimension.h"

namespace ParallelRules {

using OperationRules::RangeEntry;

void TakeNewOperationValues(const FeedsAndSpeeds& calculated, tlOpParallelFinish& op)
{
    op.SetStepover(Dimension::Millimetres(calculated.stepover));
}

void Fill(tlOpParallelFinish& op, ParallelValues& values)
{
    OperationRules::FillCommon(op, values);
    values.dontMachineTop = op.GetDontMachineTop();
    values.thresholdAngle = op.GetMaxAngle();
    values.limitSurfaceAngle = op.GetLimitSurfaceAngle();
    // Direction 0 means along X. Any other value reads as Y, and Apply then writes it back as 1.
    values.xParallel = op.GetDirection() == 0;
    values.stepoverPercent =
        OperationRules::StepoverPercent(op.GetStepover().GetMM(), values.tool, kDefaultStepoverPercent);
}

void Apply(const ParallelValues& values, tlOpParallelFinish& op)
{
    OperationRules::ApplyCommon(values, op);
    op.SetDontMachineTop(values.dontMachineTop);
    op.SetMaxAngle(values.thresholdAngle);
    op.SetLimitSurfaceAngle(values.limitSurfaceAngle);
    op.SetDirection(values.xParallel ? 0 : 1);
    // Dereferences values.tool, so a tool must be set before Apply. For example, 40 percent of a
    // 10 mm tool is a 4 mm stepover.
    op.SetStepover(
        Dimension::Millimetres(OperationRules::StepoverFromPercent(*values.tool, values.stepoverPercent)));
}

void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, ParallelValues& values)
{
    OperationRules::TakeCalculatedRates(calculated, values);
    values.stepoverPercent =
        OperationRules::StepoverPercent(calculated.stepover, values.tool, kDefaultStepoverPercent);
}

std::vector<RangeEntry> RangeEntries(const ParallelValues& values)
{
    std::vector<RangeEntry> entries{OperationRules::RpmRange(values)};
    // With the limit off the angle has no use, so a leftover 0 must not be held against the lower
    // limit of 0.1.
    if (values.limitSurfaceAngle)
        entries.push_back({"idAngle", "Angle", RangeEntry::Kind::Number, values.thresholdAngle, 0.1, 89});
    entries.push_back(OperationRules::StepoverRange(values.stepoverPercent));
    entries.push_back(OperationRules::FeedrateRange(values));
    entries.push_back(OperationRules::PlungeRateRange(values));
    return entries;
}

} // namespace ParallelRules
