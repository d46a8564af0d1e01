// "roughing_toolpath": creates or edits a roughing operation.
#include "commands/OperationCommand.h"
#include "dialogs/RoughDialog.h"

#include "camlib/ops/tlOpRough.h"

namespace {

// Compile-time description of roughing for the shared command template. Fill copies the operation
// into the dialog's values and Apply copies them back.
struct RoughingKind
{
    using Op = tlOpRough;
    using Dialog = RoughDialog;
    using Values = RoughValues;
    static constexpr const char* kName = "roughing_toolpath";
    static constexpr OperationMessages kMessages{"No file loaded", nullptr};
    static constexpr FeedsAndSpeedsCalculator kCalculator = CalculateFeedsAndSpeedsForTool;

    // Passes the material on as well, since the roughing rules take it besides the calculated
    // feeds.
    static void TakeNewOperationValues(const FeedsAndSpeeds& calculated, const Material& material, Op& op)
    {
        RoughRules::TakeNewOperationValues(calculated, material, op);
    }
    static void Prepare(Op&) {}
    static void Fill(Op& op, RoughValues& values) { RoughRules::Fill(op, values); }
    static void Apply(const RoughValues& values, Op& op) { RoughRules::Apply(values, op); }
    // Changes only the dialog's values; the operation itself is not passed in, so it keeps its
    // settings until Apply.
    static void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, Values& values)
    {
        RoughRules::TakeSelectedToolValues(calculated, values);
    }
};

class CCMDRoughingToolpath : public OperationCommand<RoughingKind>
{};

const CCMDRoughingToolpath g_roughingToolpath;

} // namespace
