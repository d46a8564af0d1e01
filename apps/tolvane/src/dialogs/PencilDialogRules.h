#pragma once
/// The pencil finishing dialog's values and rules, without a window: what it
/// shows of a `tlOpPencil`, what OK writes back and its range checks. A
/// picked tool and a new operation take only the calculated rates and rpm
/// (`OperationRules::TakeCalculatedRates`). Lengths in millimetres, rates in
/// millimetres per minute.
///
/// Thread rules: plain values and functions; user-interface thread where the
/// messages are built.

#include "dialogs/OperationDialogRules.h"

#include <vector>

class tlOpPencil;

/// The values of the pencil finishing dialog.
struct PencilValues : OperationValues
{
    /// "Cutout Only" is ticked: only the paths along the part's outer edge.
    bool cutoutOnly = false;
};

namespace PencilRules {

void Fill(tlOpPencil& op, PencilValues& values);
/// OK: tool, rates, rpm, then the cutout-only flag.
void Apply(const PencilValues& values, tlOpPencil& op);
/// RPM, Feedrate, Plunge Rate.
std::vector<OperationRules::RangeEntry> RangeEntries(const PencilValues& values);

} // namespace PencilRules
