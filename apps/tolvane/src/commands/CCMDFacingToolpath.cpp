// "facing_toolpath": creates or edits a facing operation, which faces the
// top of the stock. No menu runs it for a new operation; the toolpath list
// runs it to edit one.
#include "commands/OperationCommand.h"
#include "dialogs/CdlgFacingToolpath.h"

#include "camlib/ops/tlOpFace.h"

namespace {

struct FacingKind
{
    using Op = tlOpFace;
    using Dialog = CdlgFacingToolpath;
    static constexpr const char* kName = "facing_toolpath";
    static constexpr OperationMessages kMessages{"No file loaded", "No toolpath."};
    static constexpr const char* kCaption = "Facing Toolpath";
};

class CCMDFacingToolpath : public RecordOperationCommand<FacingKind>
{};

const CCMDFacingToolpath g_facingToolpath;

} // namespace
