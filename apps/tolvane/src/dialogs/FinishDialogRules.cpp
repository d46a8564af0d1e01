/*
 * Carries finishing values between a tlOpFinish, the FinishValues the dialog edits and calculated
 * cutting data. The operation and the calculated data hold the stepover as a length, while the
 * dialog holds it as a percentage of the tool diameter. Fill, Apply and TakeSelectedToolValues
 * therefore convert it, relative to the tool in the values.
 */
#include "dialogs/FinishDialogRules.h"

#include "camlib/ops/tlOpFinish.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "tl/core/dimension.h"

namespace FinishRules {

using OperationRules::RangeEntry;

void TakeNewOperationValues(const FeedsAndSpeeds& calculated, tlOpFinish& op)
{
    op.SetStepover(Dimension::Millimetres(calculated.stepover));
    op.SetStepdown(Dimension::Millimetres(calculated.stepdown));
}

void ResetPassKind(tlOpFinish& op)
{
    op.SetFinishType(0);
    op.SetDirection(0);
}

void Fill(tlOpFinish& op, FinishValues& values)
{
    OperationRules::FillCommon(op, values);
    values.stepdown = op.GetStepdown().GetMM();
    values.dontMachineTop = op.GetDontMachineTop();
    values.thresholdAngle = op.GetMaxAngle();
    values.stepoverPercent =
        OperationRules::StepoverPercent(op.GetStepover().GetMM(), values.tool, kDefaultStepoverPercent);
}

void Apply(const FinishValues& values, tlOpFinish& op)
{
    OperationRules::ApplyCommon(values, op);
    op.SetStepdown(Dimension::Millimetres(values.stepdown));
    op.SetMaxAngle(values.thresholdAngle);
    op.SetDontMachineTop(values.dontMachineTop);
    // The tool is dereferenced, so it must be set before this runs. With a 10 mm tool, 20 percent
    // becomes a stepover of 2 mm.
    op.SetStepover(
        Dimension::Millimetres(OperationRules::StepoverFromPercent(*values.tool, values.stepoverPercent)));
}

void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, FinishValues& values)
{
    OperationRules::TakeCalculatedRates(calculated, values);
    // Copied without conversion because calculated lengths are already in millimetres, the unit
    // TakeNewOperationValues wraps them in.
    values.stepdown = calculated.stepdown;
    values.stepoverPercent =
        OperationRules::StepoverPercent(calculated.stepover, values.tool, kDefaultStepoverPercent);
}

std::vector<RangeEntry> RangeEntries(const FinishValues& values)
{
    return {
        OperationRules::FeedrateRange(values),
        OperationRules::PlungeRateRange(values),
        OperationRules::RpmRange(values),
        OperationRules::StepoverRange(values.stepoverPercent),
        {"idStepdown", "Depth per Pass", RangeEntry::Kind::Length, values.stepdown, 0, 50, 0, 2},
        {"idAngle", "Threshold Angle", RangeEntry::Kind::Number, values.thresholdAngle, 1, 89},
    };
}

} // namespace FinishRules
