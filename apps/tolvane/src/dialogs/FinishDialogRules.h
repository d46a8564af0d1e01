#pragma once
/// The 3-D finishing dialog's values and rules, without a window (see
/// RoughDialogRules.h for the roles of the functions).
///
/// Thread rules: plain values and functions; user-interface thread where the
/// messages are built.

#include "dialogs/OperationDialogRules.h"

#include <vector>

class tlOpFinish;

/// The values of the 3-D finishing dialog.
struct FinishValues : OperationValues
{
    double stepoverPercent = 20.0; ///< percent of the tool diameter
    double stepdown = 0.0;         ///< mm
    double thresholdAngle = 0.0;   ///< degrees dividing waterline from parallel passes
    bool dontMachineTop = false;
};

namespace FinishRules {

inline constexpr double kDefaultStepoverPercent = 20.0;

/// A new operation's stepover and then step down from `calculated`.
void TakeNewOperationValues(const FeedsAndSpeeds& calculated, tlOpFinish& op);
/// Every run, before the dialog: the combined finishing type and the X
/// direction.
void ResetPassKind(tlOpFinish& op);
void Fill(tlOpFinish& op, FinishValues& values);
/// OK: tool, rates, rpm, step down, threshold angle, don't-machine-top and
/// last the stepover from the percentage.
void Apply(const FinishValues& values, tlOpFinish& op);
/// Select Tool: rates, rpm, step down and stepover percentage recalculated.
void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, FinishValues& values);
std::vector<OperationRules::RangeEntry> RangeEntries(const FinishValues& values);

} // namespace FinishRules
