/*
 * Moves values between a 2-D operation and the dialog's ContourValues, and lists the ranges to
 * check. Fill and Apply are the two directions: the operation holds the stepover as a length, the
 * values hold it as a percentage tied to the tool.
 */
#include "dialogs/ContourDialogRules.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/ops/tlOpContour.h"
#include "camlib/ops/tlOpPocket.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "tl/core/dimension.h"

#include <algorithm>

namespace ContourRules {

using OperationRules::RangeEntry;

double PickDistance(const CTool* tool)
{
    // Half the tool's diameter, or 3 mm without a tool: a diameter of 6 gives 3.
    double distance = 3.0;
    if (tool) distance = tool->GetDiameterMM() / 2.0;
    // A preview closer than this to the outline is not told apart from it.
    if (!(distance >= 0.025)) distance = 1.0;
    return distance;
}

void Fill(CMachineOp2D& op, ContourValues& values)
{
    OperationRules::FillCommon(op, values);
    values.stepoverPercent = OperationRules::StepoverPercent(
        op.GetStepover().GetMM(), values.tool, kDefaultStepoverPercent, kLeastShownStepoverPercent);
    // An operation with a stepdown of 0 is shown as 0.01.
    values.stepdown = std::max(0.01, op.GetStepdown().GetMM());
}

void Apply(const ContourValues& values, const std::vector<ContourRef>& contours, CMachineOp2D& op)
{
    op.SetTool(values.tool);
    // Without a tool the percentage has no length to refer to, so the operation keeps its
    // stepover.
    if (values.tool)
        op.SetStepoverMM(OperationRules::StepoverFromPercent(*values.tool, values.stepoverPercent));
    op.SetStepdownMM(values.stepdown);
    op.SetFeedRateMM(values.feedrate);
    op.SetPlungeRateMM(values.plungerate);
    op.SetRPM(values.rpm);
    // Clearing first makes the new list replace the old one; an empty list leaves the operation
    // without contours.
    op.ClearContours();
    for (const ContourRef& contour : contours) op.AddContour(contour);
}

void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, ContourValues& values)
{
    OperationRules::TakeCalculatedRates(calculated, values);
    values.stepdown = calculated.stepdown;
    // Passes the current percentage where Fill passes the default one.
    values.stepoverPercent =
        OperationRules::StepoverPercent(calculated.stepover, values.tool, values.stepoverPercent);
}

std::vector<RangeEntry> RangeEntries(const ContourValues& values)
{
    std::vector<RangeEntry> entries{OperationRules::RpmRange(values)};
    // A pocket yields five entries and a contour four, since its stepover is neither shown nor
    // read.
    if (values.isPocket) entries.push_back(OperationRules::StepoverRange(values.stepoverPercent));
    entries.push_back(OperationRules::StepdownRange(
        values.stepdown, values.isPocket ? tlOpPocket::kStepdownRule : tlOpContour::kStepdownRule));
    entries.push_back(OperationRules::FeedrateRange(values));
    entries.push_back(OperationRules::PlungeRateRange(values));
    return entries;
}

} // namespace ContourRules
