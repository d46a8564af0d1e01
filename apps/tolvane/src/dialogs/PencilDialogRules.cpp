/*
 * Copies the pencil values from the operation and back, leaving the shared part to OperationRules
 * and adding only the cutout flag.
 */
#include "dialogs/PencilDialogRules.h"

#include "camlib/ops/tlOpPencil.h"

namespace PencilRules {

void Fill(tlOpPencil& op, PencilValues& values)
{
    OperationRules::FillCommon(op, values);
    values.cutoutOnly = op.GetCutoutOnly();
}

void Apply(const PencilValues& values, tlOpPencil& op)
{
    OperationRules::ApplyCommon(values, op);
    op.SetCutoutOnly(values.cutoutOnly);
}

std::vector<OperationRules::RangeEntry> RangeEntries(const PencilValues& values)
{
    // There is no stepover or step down entry, because PencilValues adds no number of its own.
    return {OperationRules::RpmRange(values), OperationRules::FeedrateRange(values),
            OperationRules::PlungeRateRange(values)};
}

} // namespace PencilRules
