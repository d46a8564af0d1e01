// The toolpath list's commands: reopen an operation in the command that
// made it, delete one or all operations, rename one.
#include "commands/OperationCommand.h"
#include "controller/CAMCommand.h"
#include "controller/Tolvane.h"
#include "platform/TranslatedText.h"

#include "camlib/ops/tlOp2D.h"
#include "camlib/ops/tlOpContour.h"
#include "camlib/ops/tlOpDrilling.h"
#include "camlib/ops/tlOpFace.h"
#include "camlib/ops/tlOpFinish.h"
#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/ops/tlOpPencil.h"
#include "camlib/ops/tlOpPocket.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/ops/tlOpStockEdgePrep.h"
#include "camlib/ops/tlOpWaterline.h"
#include "camlib/setup/cam_setup.h"
#include "tl/core/json_value.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include <string>

namespace {

// Shared by FindNamedOp and the delete command, so an unknown id gets the same answer from all
// three commands.
constexpr const char* kNotFound = "Toolpath not found";

// The operation the "UUID" argument names, or the error to end with:
// `noId` without an id, "Toolpath not found" when no setup holds it.
Result FindNamedOp(CTolvaneDoc& doc, const json_value& args, const char* noId,
                   std::shared_ptr<CMachineOp>& op)
{
    // A missing id and an unknown one end in different errors. After an Ok result `op` is set, so
    // callers use it without a null check.
    const std::string uuid = OperationFlow::ReadOperationId(args);
    if (uuid.empty()) return Result::Error(noId);
    op = FindMachineOpByUuid(doc.GetJob(), uuid);
    return op ? Result::Ok() : Result::Error(kNotFound);
}

// A plain function for each class, so its address can stand in the constexpr table below. The
// dynamic_cast also accepts classes derived from Op.
template <class Op>
bool IsA(const CMachineOp& op)
{
    return dynamic_cast<const Op*>(&op) != nullptr;
}

// Each operation class and the command that creates and edits it. Every
// class derives straight from a common operation base, so at most one row
// matches.
struct EditCommand
{
    bool (*matches)(const CMachineOp&);
    const char* command;
};
// An operation class needs a row here to be editable from the list. The command name must equal
// the one the editing command was constructed with, since it is queued by that text.
constexpr EditCommand kEditCommands[] = {
    {IsA<tlOp2D>, "cutout_toolpath"},
    {IsA<tlOpDrilling>, "drill"},
    {IsA<tlOpFinish>, "finishing3d_toolpath"},
    {IsA<tlOpParallelFinish>, "parallel_finish_toolpath"},
    {IsA<tlOpPencil>, "pencil_finish_toolpath"},
    {IsA<tlOpPocket>, "toolpath_pocket"},
    {IsA<tlOpRough>, "roughing_toolpath"},
    {IsA<tlOpContour>, "toolpath_contour"},
    {IsA<tlOpWaterline>, "waterline_finish_toolpath"},
    {IsA<tlOpFace>, "facing_toolpath"},
    {IsA<tlOpStockEdgePrep>, "StockPrepToolpath"},
};

// Only forwards: it finds the operation, looks up the command for its class and queues that
// command with the same arguments, so the editor finds the operation again by the same id.
class CCMDEditToolpath : public CCAMCommand
{
public:
    CCMDEditToolpath() : CCAMCommand(kAvailableAlways, "EditToolpath", true) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override
    {
        std::shared_ptr<CMachineOp> op;
        if (Result found = FindNamedOp(*doc, args, "No toolpath ID to edit.", op); !found.IsOk())
            return found;
        // An operation that matches no row queues nothing, and the run still ends with Ok.
        for (const EditCommand& row : kEditCommands) {
            if (row.matches(*op)) {
                // Queued, not run: this command may nest, the editor may not.
                controller->QueueCommand(row.command, args);
                break;
            }
        }
        return Result::Ok();
    }
};

// With an id it deletes that one operation, without an id all of them. Either way the user is
// asked first, and answering no ends with Ok and changes nothing.
class CCMDDeleteToolpath : public CCAMCommand
{
public:
    CCMDDeleteToolpath() : CCAMCommand(kAvailableAlways, "DeleteToolpath", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override
    {
        const std::shared_ptr<CJob> job = doc->GetJob();
        const std::wstring confirm = tlGUI::Translate("Confirm");
        const std::string uuid = OperationFlow::ReadOperationId(args);
        if (uuid.empty()) {
            if (controller->AskYesNo(
                    tlGUI::Translate(
                        "Are you sure you want to delete all toolpaths?  This cannot be undone."),
                    confirm)) {
                // With no operations in any setup there is nothing to clear, and the document gets
                // no commit for a change that did not happen.
                if (HasOperations(*job)) {
                    job->ClearMachineOps();
                    doc->Commit(CTolvaneDoc::Stale::Nothing);
                }
            }
            return Result::Ok();
        }
        // Looked up before the question, which shows the operation's name; an unknown id therefore
        // ends with the error and no question.
        const std::shared_ptr<CMachineOp> op = FindMachineOpByUuid(job, uuid);
        if (!op) return Result::Error(kNotFound);
        const std::wstring question = tlGUI::FormatTranslated(
            "Are you sure you want to delete '{}'?  This cannot be undone.", {op->GetName()});
        // The order matters: the operation is removed only after a yes, and the commit follows
        // only when the job reports that it removed it. Nothing is marked stale, as the remaining
        // toolpaths do not depend on the deleted one.
        if (controller->AskYesNo(question, confirm) && job->RemoveMachineOp(op))
            doc->Commit(CTolvaneDoc::Stale::Nothing);
        return Result::Ok();
    }

private:
    // Looks through all setups, passing over null entries, and stops at the first one that holds
    // an operation.
    static bool HasOperations(const CJob& job)
    {
        for (const auto& setup : job.GetSetups())
            if (setup && setup->GetMachineOpCount() > 0) return true;
        return false;
    }
};

class CCMDRenameToolpath : public CCAMCommand
{
public:
    CCMDRenameToolpath() : CCAMCommand(kAvailableAlways, "rename_toolpath", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override
    {
        std::shared_ptr<CMachineOp> op;
        if (Result found = FindNamedOp(*doc, args, "No toolpath ID.", op); !found.IsOk()) return found;
        // A copy that serves both ways: it goes to the text box as the present name and comes back
        // as the text entered, while the operation keeps its own name until SetName.
        std::wstring name = op->GetName();
        if (controller->AskText(tlGUI::Translate("Enter new toolpath name"), name)) {
            // Confirming the box with the name unchanged makes no commit. A new name marks no
            // toolpath stale, because it has no effect on the cutting.
            if (name != op->GetName()) {
                op->SetName(name);
                doc->Commit(CTolvaneDoc::Stale::Nothing);
            }
        }
        return Result::Ok();
    }
};

const CCMDEditToolpath g_editToolpath;
const CCMDDeleteToolpath g_deleteToolpath;
const CCMDRenameToolpath g_renameToolpath;

} // namespace
