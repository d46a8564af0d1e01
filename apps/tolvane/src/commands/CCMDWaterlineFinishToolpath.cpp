// "waterline_finish_toolpath": creates or edits a waterline finishing
// operation, which finishes steep surfaces in passes of constant height.
#include "commands/OperationCommand.h"
#include "dialogs/WaterlineDialog.h"

#include "camlib/ops/tlOpWaterline.h"

namespace {

struct WaterlineFinishKind
{
    using Op = tlOpWaterline;
    using Dialog = WaterlineDialog;
    using Values = WaterlineValues;
    static constexpr const char* kName = "waterline_finish_toolpath";
    static constexpr OperationMessages kMessages{"No file loaded.", "Invalid machine operation."};
    // A new operation is calculated with the general rule; Select Tool in
    // the dialog uses the finishing rule.
    static constexpr FeedsAndSpeedsCalculator kCalculator = CalculateFeedsAndSpeedsForTool;

    static void TakeNewOperationValues(const FeedsAndSpeeds& calculated, const Material&, Op& op)
    {
        WaterlineRules::TakeNewOperationValues(calculated, op);
    }
    static void Prepare(Op&) {}
    static void Fill(Op& op, WaterlineValues& values) { WaterlineRules::Fill(op, values); }
    static void Apply(const WaterlineValues& values, Op& op) { WaterlineRules::Apply(values, op); }
    static void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, Values& values)
    {
        WaterlineRules::TakeSelectedToolValues(calculated, values);
    }
};

class CCMDWaterlineFinishToolpath : public OperationCommand<WaterlineFinishKind>
{};

const CCMDWaterlineFinishToolpath g_waterlineFinishToolpath;

} // namespace
