/*
 * Converts roughing settings between a tlOpRough, which holds lengths as Dimension, and the
 * dialog's plain millimetre numbers. A new operation starts from the calculated feeds and speeds
 * and the material. Fill and Apply then carry the values into the dialog and back, and
 * TakeSelectedToolValues replaces those that depend on the tool. Stepover is a percentage only on
 * the dialog's side.
 */
#include "dialogs/RoughDialogRules.h"

#include "camlib/ops/tlOpRough.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "camlib/tools/Material.h"
#include "tl/core/dimension.h"

namespace RoughRules {

using OperationRules::RangeEntry;

void TakeNewOperationValues(const FeedsAndSpeeds& calculated, const Material& material, tlOpRough& op)
{
    op.SetStepover(Dimension::Millimetres(calculated.stepover));
    op.SetStepdown(Dimension::Millimetres(calculated.stepdown));
    // The allowance is in inches, hence the factor: 0.02 becomes 0.508 mm.
    op.SetStockToLeave(Dimension::Millimetres(material.finishAllowance * 25.4));
}

void Fill(tlOpRough& op, RoughValues& values)
{
    OperationRules::FillCommon(op, values);
    values.stepdown = op.GetStepdown().GetMM();
    values.stockToLeave = op.GetStockToLeave().GetMM();
    values.rampAngle = op.GetEntryAngle();
    values.contourPath = op.GetContourPath();
    values.conformal = op.GetConformal();
    // Mill type 0 is climb. Any other value shows as conventional and is written back as 1.
    values.climb = op.GetMillType() == 0;
    values.enableRamping = op.GetEnableRamping();
    // Uses values.tool, so it must stay after FillCommon. The default percentage is for a dialog
    // that has no tool.
    values.stepoverPercent =
        OperationRules::StepoverPercent(op.GetStepover().GetMM(), values.tool, kDefaultStepoverPercent);
}

void Apply(const RoughValues& values, tlOpRough& op)
{
    op.SetTool(values.tool);
    op.SetStepdown(Dimension::Millimetres(values.stepdown));
    op.SetFeedRateMM(values.feedrate);
    op.SetPlungeRateMM(values.plungerate);
    op.SetStockToLeave(Dimension::Millimetres(values.stockToLeave));
    op.SetRPM(values.rpm);
    op.SetContourPath(values.contourPath);
    op.SetConformal(values.conformal);
    op.SetMillType(values.climb ? 0 : 1);
    op.SetEntryAngle(values.rampAngle);
    op.SetEnableRamping(values.enableRamping);
    // values.tool is dereferenced here, so it must not be null. With a 12 mm tool, 50 percent
    // gives a 6 mm stepover.
    op.SetStepover(
        Dimension::Millimetres(OperationRules::StepoverFromPercent(*values.tool, values.stepoverPercent)));
}

void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, RoughValues& values)
{
    OperationRules::TakeCalculatedRates(calculated, values);
    values.stepdown = calculated.stepdown;
    // Works out the percentage against values.tool, so the new tool must already be in the values
    // when this is called.
    values.stepoverPercent =
        OperationRules::StepoverPercent(calculated.stepover, values.tool, kDefaultStepoverPercent);
}

std::vector<RangeEntry> RangeEntries(const RoughValues& values)
{
    // The entries keep the order in which OK checks them. The ramp angle has no entry here.
    return {
        OperationRules::RpmRange(values),
        {"idStockToLeave", "Stock To Leave", RangeEntry::Kind::Length, values.stockToLeave, 0, 25, 0, 1},
        OperationRules::StepoverRange(values.stepoverPercent),
        OperationRules::StepdownRange(values.stepdown, tlOpRough::kStepRule),
        OperationRules::FeedrateRange(values),
        OperationRules::PlungeRateRange(values),
    };
}

} // namespace RoughRules
