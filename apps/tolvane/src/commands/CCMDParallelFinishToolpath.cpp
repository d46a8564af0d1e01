// "parallel_finish_toolpath": creates or edits a parallel finishing
// operation (passes along X or Y, optionally only on shallow surfaces).
#include "commands/OperationCommand.h"
#include "dialogs/ParallelDialog.h"

#include "camlib/ops/tlOpParallelFinish.h"

namespace {

struct ParallelFinishKind
{
    using Op = tlOpParallelFinish;
    using Dialog = ParallelDialog;
    using Values = ParallelValues;
    static constexpr const char* kName = "parallel_finish_toolpath";
    static constexpr OperationMessages kMessages{"No file loaded", nullptr};
    // A new operation is calculated with the roughing rule; Select Tool in
    // the dialog uses the finishing rule.
    static constexpr FeedsAndSpeedsCalculator kCalculator = CalculateFeedsAndSpeedsForTool;

    static void TakeNewOperationValues(const FeedsAndSpeeds& calculated, const Material&, Op& op)
    {
        ParallelRules::TakeNewOperationValues(calculated, op);
    }
    static void Prepare(Op&) {}
    static void Fill(Op& op, ParallelValues& values) { ParallelRules::Fill(op, values); }
    static void Apply(const ParallelValues& values, Op& op) { ParallelRules::Apply(values, op); }
    static void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, Values& values)
    {
        ParallelRules::TakeSelectedToolValues(calculated, values);
    }
};

class CCMDParallelFinishToolpath : public OperationCommand<ParallelFinishKind>
{};

const CCMDParallelFinishToolpath g_parallelFinishToolpath;

} // namespace
