/*
 * Copies waterline values between an operation and the dialog's record, and supplies the
 * calculated defaults and range checks. Fill and Apply mirror each other, except that Apply also
 * switches arc fitting off, so even an unedited round trip can change the operation.
 */
#include "dialogs/WaterlineDialogRules.h"

#include "camlib/ops/tlOpWaterline.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "tl/core/dimension.h"

namespace WaterlineRules {

using OperationRules::RangeEntry;

// Takes only the step down; a picked tool, by contrast, also brings its rates through
// TakeCalculatedRates.
void TakeNewOperationValues(const FeedsAndSpeeds& calculated, tlOpWaterline& op)
{
    op.SetStepdown(Dimension::Millimetres(calculated.stepdown));
}

void Fill(tlOpWaterline& op, WaterlineValues& values)
{
    OperationRules::FillCommon(op, values);
    values.stepdown = op.GetStepdown().GetMM();
    values.fullRetractsOnly = op.GetFullRetractsOnly();
    values.minAngle = op.GetMinAngle();
}

void Apply(const WaterlineValues& values, tlOpWaterline& op)
{
    OperationRules::ApplyCommon(values, op);
    op.SetStepdown(Dimension::Millimetres(values.stepdown));
    op.SetMinAngle(values.minAngle);
    op.SetFullRetractsOnly(values.fullRetractsOnly);
    op.SetEnableArcFit(false);
}

void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, WaterlineValues& values)
{
    OperationRules::TakeCalculatedRates(calculated, values);
    values.stepdown = calculated.stepdown;
}

std::vector<RangeEntry> RangeEntries(const WaterlineValues& values)
{
    // The length entry carries two ranges, 0.001 to 100 mm and 0.001 to 4 in; the angle is a plain
    // number and needs one.
    return {
        OperationRules::RpmRange(values),
        {"idAngle", "Angle", RangeEntry::Kind::Number, values.minAngle, 0.1, 89},
        {"idStepdown", "Step Down", RangeEntry::Kind::Length, values.stepdown, 0.001, 100, 0.001, 4},
        OperationRules::FeedrateRange(values),
        OperationRules::PlungeRateRange(values),
    };
}

} // namespace WaterlineRules
