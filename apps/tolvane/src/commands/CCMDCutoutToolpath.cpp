// "cutout_toolpath": creates or edits the 2-D cutout, which cuts the part
// free along its outline in depth passes.
#include "commands/OperationCommand.h"
#include "dialogs/CutoutDialog.h"

#include "camlib/ops/tlOp2D.h"

namespace {

// Ties the shared command template to the 2-D operation, its dialog and its values. The hooks
// below hold no logic of their own: each one forwards to CutoutRules, so a change to how a cutout
// is filled, prepared or applied belongs there.
struct CutoutKind
{
    using Op = tlOp2D;
    using Dialog = CutoutDialog;
    using Values = CutoutValues;
    static constexpr const char* kName = "cutout_toolpath";
    static constexpr OperationMessages kMessages{"No file loaded.", "No valid toolpath."};
    static constexpr FeedsAndSpeedsCalculator kCalculator = CalculateFeedsAndSpeedsWithParams;

    // The material stays unnamed because the cutout rules take only the calculated feeds and
    // speeds.
    static void TakeNewOperationValues(const FeedsAndSpeeds& calculated, const Material&, Op& op)
    {
        CutoutRules::TakeNewOperationValues(calculated, op);
    }
    static void Prepare(Op& op) { CutoutRules::Prepare(op); }
    static void Fill(Op& op, CutoutValues& values) { CutoutRules::Fill(op, values); }
    static void Apply(const CutoutValues& values, Op& op) { CutoutRules::Apply(values, op); }
    static void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, Values& values)
    {
        CutoutRules::TakeSelectedToolValues(calculated, values);
    }
};

class CCMDCutoutToolpath : public OperationCommand<CutoutKind>
{};

// Built during static initialisation, whose order across source files is not fixed, so
// construction must not rely on globals defined elsewhere.
const CCMDCutoutToolpath g_cutoutToolpath;

} // namespace
