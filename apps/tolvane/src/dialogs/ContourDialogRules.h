#pragma once
/// The contour and pocket dialog's values and rules, without a window: what
/// the dialog shows of a 2-D operation, what OK writes back, its range
/// checks, what a picked tool's calculation replaces, and the distance of
/// the picking preview. Lengths in millimetres, rates in millimetres per
/// minute, the stepover in percent of the tool diameter.
///
/// Thread rules: plain values and functions; user-interface thread where the
/// messages are built.

#include "dialogs/OperationDialogRules.h"

#include "camlib/ops/MachineOpBases.h"

#include <vector>

/// The values of the contour and pocket dialog.
struct ContourValues : OperationValues
{
    double stepoverPercent = 50.0; ///< percent of the tool diameter
    double stepdown = 0.0;         ///< mm per pass
    int polylineCount = 0;         ///< the contours picked so far
    bool isPocket = false;         ///< pocket form (else contour form)
};

namespace ContourRules {

/// The stepover shown when there is no usable tool diameter.
inline constexpr double kDefaultStepoverPercent = 50.0;
/// The smallest stepover an operation opens with: a pocket ring less than a
/// tenth of the tool apart only rubs.
inline constexpr double kLeastShownStepoverPercent = 10.0;

/// The distance of the preview paths while picking: half the diameter of
/// `tool` (3 mm without one), 1 mm when that is below 0.025 mm.
double PickDistance(const CTool* tool);

/// What the dialog opens with: the tool (shared), rates, rpm, the stepover
/// as a percentage clamped to [10, 100] (50 without a usable diameter; a
/// contour, which has no stepover, shows 10) and the step down, at least
/// 0.01 mm.
void Fill(CMachineOp2D& op, ContourValues& values);
/// OK: tool, stepover from the percentage, step down, rates, rpm, then the
/// contour list replaced by `contours` in order.
void Apply(const ContourValues& values, const std::vector<ContourRef>& contours, CMachineOp2D& op);
/// Select Tool: rates, rpm, step down and the stepover percentage (at most
/// 100, then at least 1) recalculated.
void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, ContourValues& values);
/// RPM, Stepover (pocket form only), Step Down, Feedrate, Plunge Rate.
std::vector<OperationRules::RangeEntry> RangeEntries(const ContourValues& values);

} // namespace ContourRules
