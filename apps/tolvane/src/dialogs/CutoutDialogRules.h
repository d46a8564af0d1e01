#pragma once
/// The cutout dialog's values and rules, without a window: the values a new
/// cutout starts from, what every run resets before the dialog opens, what
/// the dialog shows of a `tlOp2D`, what OK writes back, its range checks and
/// what a picked tool's calculation replaces. Lengths in millimetres, rates
/// in millimetres per minute, angles in degrees.
///
/// Thread rules: plain values and functions; user-interface thread where the
/// messages are built.

#include "dialogs/OperationDialogRules.h"

#include <vector>

class tlOp2D;

/// The values of the cutout dialog.
struct CutoutValues : OperationValues
{
    double stepdown = 0.0;  ///< mm per pass
    double rampAngle = 0.0; ///< degrees
    bool rampEntry = false; ///< "Ramp" entry (else "Plunge")
    bool climb = false;     ///< "Climb" milling (else "Conventional")
};

namespace CutoutRules {

/// The ramp angle every new cutout opens with, degrees.
inline constexpr double kNewRampAngle = 3.0;

/// A new cutout's step down from `calculated`, and a ramped entry at the new
/// ramp angle whatever the stored settings held.
void TakeNewOperationValues(const FeedsAndSpeeds& calculated, tlOp2D& op);
/// What every run sets after the tolerance, before the dialog opens: arc
/// fitting off, the ramp rate equal to the feed rate, full retracts only
/// off. The dialog offers none of them.
void Prepare(tlOp2D& op);
void Fill(tlOp2D& op, CutoutValues& values);
/// OK: tool, step down (the operation ignores one not above zero), rates,
/// the ramp rate equal to the feed rate, rpm, ramp angle (the operation
/// keeps it to [1, 89]), entry type and mill direction.
void Apply(const CutoutValues& values, tlOp2D& op);
/// Select Tool: rates, rpm and step down recalculated.
void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, CutoutValues& values);
/// Angle, RPM, Step Down, Feedrate, Plunge Rate; the angle is checked
/// whatever the entry type.
std::vector<OperationRules::RangeEntry> RangeEntries(const CutoutValues& values);

} // namespace CutoutRules
