// "finishing3d_toolpath": creates or edits a combined finishing operation
// (waterline passes on steep surfaces, parallel passes on flat ones).
#include "commands/OperationCommand.h"
#include "dialogs/FinishDialog.h"

#include "camlib/ops/tlOpFinish.h"

namespace {

// The traits `OperationCommand` is instantiated with: the operation, dialog and value types, the
// messages, and static hooks that forward to `FinishRules`. A change to how values are filled or
// applied belongs in those rules, not here.
struct Finishing3dKind
{
    using Op = tlOpFinish;
    using Dialog = FinishDialog;
    using Values = FinishValues;
    static constexpr const char* kName = "finishing3d_toolpath";
    static constexpr OperationMessages kMessages{"No file loaded.", "No toolpath to edit."};
    static constexpr FeedsAndSpeedsCalculator kCalculator = CalculateFinishFeedsAndSpeeds;

    // The material parameter is unnamed because the rules take only the calculated feeds and the
    // operation.
    static void TakeNewOperationValues(const FeedsAndSpeeds& calculated, const Material&, Op& op)
    {
        FinishRules::TakeNewOperationValues(calculated, op);
    }
    static void Prepare(Op& op) { FinishRules::ResetPassKind(op); }
    static void Fill(Op& op, FinishValues& values) { FinishRules::Fill(op, values); }
    static void Apply(const FinishValues& values, Op& op) { FinishRules::Apply(values, op); }
    // Writes to the dialog's values and not to the operation, which gets them through `Apply`.
    static void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, Values& values)
    {
        FinishRules::TakeSelectedToolValues(calculated, values);
    }
};

class CCMDFinishing3dToolpath : public OperationCommand<Finishing3dKind>
{};

const CCMDFinishing3dToolpath g_finishing3dToolpath;

} // namespace
