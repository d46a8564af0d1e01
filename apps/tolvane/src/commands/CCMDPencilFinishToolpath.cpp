// "pencil_finish_toolpath": creates or edits a pencil finishing operation,
// which cuts along the part's inside corners and creases.
#include "commands/OperationCommand.h"
#include "dialogs/PencilDialog.h"

#include "camlib/ops/tlOpPencil.h"

namespace {

struct PencilFinishKind
{
    using Op = tlOpPencil;
    using Dialog = PencilDialog;
    using Values = PencilValues;
    static constexpr const char* kName = "pencil_finish_toolpath";
    static constexpr OperationMessages kMessages{"No file loaded", nullptr};
    static constexpr FeedsAndSpeedsCalculator kCalculator = CalculateFinishFeedsAndSpeeds;

    // Only the rates and rpm are calculated; the stored cutout-only flag and
    // hidden settings stay.
    static void TakeNewOperationValues(const FeedsAndSpeeds&, const Material&, Op&) {}
    static void Prepare(Op&) {}
    static void Fill(Op& op, PencilValues& values) { PencilRules::Fill(op, values); }
    static void Apply(const PencilValues& values, Op& op) { PencilRules::Apply(values, op); }
    static void TakeSelectedToolValues(const FeedsAndSpeeds& calculated, Values& values)
    {
        OperationRules::TakeCalculatedRates(calculated, values);
    }
};

class CCMDPencilFinishToolpath : public OperationCommand<PencilFinishKind>
{};

const CCMDPencilFinishToolpath g_pencilFinishToolpath;

} // namespace
