#pragma once
/// The parallel finishing dialog's values and rules, without a window (see
/// RoughDialogRules.h for the roles of the functions).
///
/// Thread rules: plain values and functions; user-interface thread where the
/// messages are built.

#include "dialogs/OperationDialogRules.h"

#include <vector>

class tlOpParallelFinish;

/// The values of the parallel finishing dialog.
struct ParallelValues : OperationValues
{
    double stepoverPercent = 50.0; ///< percent of the tool diameter
    double thresholdAngle = 0.0;   ///< the steepest surface machined, degrees
    bool xParallel = true;         ///< "X Parallel" (else "Y Parallel")
    bool dontMachineTop = false;
    bool limitSurfaceAngle = false; ///< only surfaces flatter than the angle
};

namespace ParallelRules {

inline constexpr double kDefaultStepoverPercent = 50.0;

/// A new operation's stepover from `calculated` (its step down is unused).
void TakeNewOperationValues(const FeedsAndSpeeds& calculated, tlOpParallelFinish& op);
void Fill(tlOpParallelFinish& op, ParallelValues& values);
/// OK: tool, rates, rpm, don't-machine-top, angle, limit flag, direction (0
/// along X, 1 along Y) and last the stepover from the percentage.
void Apply(const ParallelValues& values, tlOpParallelFinish& op);
/// Select Tool: rates, rpm and stepover percentage recalculated.
void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, ParallelValues& values);
/// The angle is checked only while the limit box is ticked.
std::vector<OperationRules::RangeEntry> RangeEntries(const ParallelValues& values);

} // namespace ParallelRules
