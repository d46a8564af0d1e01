#pragma once
/// The waterline finishing dialog's values and rules, without a window: what
/// it shows of a `tlOpWaterline`, what OK writes back, its range checks and
/// the calculated values a new operation and a picked tool take. Lengths in
/// millimetres, rates in millimetres per minute, the angle in degrees.
///
/// Thread rules: plain values and functions; user-interface thread where the
/// messages are built.

#include "dialogs/OperationDialogRules.h"

#include <vector>

class tlOpWaterline;

/// The values of the waterline finishing dialog.
struct WaterlineValues : OperationValues
{
    double stepdown = 0.0; ///< mm between levels
    double minAngle = 0.0; ///< degrees; flatter surfaces are left out
    bool fullRetractsOnly = false;
};

namespace WaterlineRules {

/// A new operation's step down from `calculated`.
void TakeNewOperationValues(const FeedsAndSpeeds& calculated, tlOpWaterline& op);
void Fill(tlOpWaterline& op, WaterlineValues& values);
/// OK: tool, rates, rpm, step down, angle, the full-retracts flag, and arc
/// fitting off: the dialog offers none, and a setting left by an old job or
/// the stored settings must not linger unseen.
void Apply(const WaterlineValues& values, tlOpWaterline& op);
/// Select Tool: rates, rpm and step down recalculated.
void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, WaterlineValues& values);
/// RPM, Angle, Step Down, Feedrate, Plunge Rate.
std::vector<OperationRules::RangeEntry> RangeEntries(const WaterlineValues& values);

} // namespace WaterlineRules
