#pragma once
/// The roughing dialog's values and rules, without a window: what a new
/// roughing operation takes from the feeds-and-speeds calculation, how the
/// operation fills the dialog and how OK applies it back (in a fixed order),
/// what Select Tool recalculates, and the OK button's range checks in order.
///
/// Thread rules: plain values and functions; user-interface thread where the
/// messages are built.

#include "dialogs/OperationDialogRules.h"

#include <vector>

class Material;
class tlOpRough;

/// The values of the roughing dialog.
struct RoughValues : OperationValues
{
    double stepoverPercent = 50.0; ///< percent of the tool diameter
    double stepdown = 0.0;         ///< mm
    double stockToLeave = 0.0;     ///< mm
    double rampAngle = 0.0;        ///< degrees
    bool contourPath = false;      ///< "Contour Offset" (else "Parallel")
    bool conformal = false;        ///< "3D Roughing" (else "2D Roughing")
    bool climb = false;            ///< "Climb" (else "Conventional")
    bool enableRamping = false;    ///< "Ramp" (else "Plunge")
};

namespace RoughRules {

/// The stepover shown when the dialog has no tool.
inline constexpr double kDefaultStepoverPercent = 50.0;

/// A new operation's calculated values beyond the rates: stepover and step
/// down from `calculated`, and the stock to leave from the material's finish
/// allowance (kept in inches).
void TakeNewOperationValues(const FeedsAndSpeeds& calculated, const Material& material, tlOpRough& op);
/// The operation's values for the dialog (not `displayMM`).
void Fill(tlOpRough& op, RoughValues& values);
/// OK: tool, step down, rates, stock to leave, rpm, the choices, the ramp
/// angle (clamped by the operation) and last the stepover from the
/// percentage and the tool's diameter.
void Apply(const RoughValues& values, tlOpRough& op);
/// Select Tool: the calculated rates, rpm, step down and stepover
/// percentage for the dialog's (new) tool; the rest stays as typed.
void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, RoughValues& values);
/// The range checks of OK, in order.
std::vector<OperationRules::RangeEntry> RangeEntries(const RoughValues& values);

} // namespace RoughRules
