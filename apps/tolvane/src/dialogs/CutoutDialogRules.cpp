/*
 * Carries cutout settings between a `tlOp2D`, the dialog's values and a tool calculation. `Fill`
 * and `Apply` are the two directions of one copy, each starting with the part shared by all
 * operations. `Prepare` and `TakeNewOperationValues` change the operation itself,
 * `TakeSelectedToolValues` only the dialog's values.
 */
#include "dialogs/CutoutDialogRules.h"

#include "camlib/ops/tlOp2D.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "tl/core/dimension.h"

namespace CutoutRules {

using OperationRules::RangeEntry;

void TakeNewOperationValues(const FeedsAndSpeeds& calculated, tlOp2D& op)
{
    op.SetStepdown(Dimension::Millimetres(calculated.stepdown));
    op.SetRampAngle(kNewRampAngle);
    op.SetRampEntry(true);
}

void Prepare(tlOp2D& op)
{
    op.SetEnableArcFit(false);
    op.SetRampRate(op.GetFeedRate());
    op.SetFullRetractsOnly(false);
}

void Fill(tlOp2D& op, CutoutValues& values)
{
    OperationRules::FillCommon(op, values);
    values.stepdown = op.GetStepdown().GetMM();
    values.rampAngle = op.GetRampAngle();
    values.rampEntry = op.GetRampEntry();
    values.climb = op.GetClimb();
}

void Apply(const CutoutValues& values, tlOp2D& op)
{
    OperationRules::ApplyCommon(values, op);
    op.SetStepdown(Dimension::Millimetres(values.stepdown));
    // The dialog has no ramp rate of its own. Without this line a feed rate changed from 1000 to
    // 1500 would leave the ramp at the 1000 set by `Prepare`.
    op.SetRampRate(Dimension::Millimetres(values.feedrate));
    op.SetRampAngle(values.rampAngle);
    op.SetRampEntry(values.rampEntry);
    op.SetClimb(values.climb);
}

// Ramp angle, entry type and mill direction stay as the user set them.
void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, CutoutValues& values)
{
    OperationRules::TakeCalculatedRates(calculated, values);
    values.stepdown = calculated.stepdown;
}

std::vector<RangeEntry> RangeEntries(const CutoutValues& values)
{
    return {
        {"idAngle", "Angle", RangeEntry::Kind::Number, values.rampAngle, 0.5, 90},
        OperationRules::RpmRange(values),
        OperationRules::StepdownRange(values.stepdown, tlOp2D::kStepdownRule),
        OperationRules::FeedrateRange(values),
        OperationRules::PlungeRateRange(values),
    };
}

} // namespace CutoutRules
