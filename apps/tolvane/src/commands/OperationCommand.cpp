/*
 * These are the steps of an operation run that do not depend on the operation's class, called by
 * the command templates before and after their dialogs. Before the dialog they refuse a document
 * without a part, read the id and prepare a new operation; after OK they set the tolerance, store
 * the defaults and fill the job. They keep no state of their own, so the templates decide the
 * order.
 */
#include "commands/OperationCommand.h"

#include "controller/ControllerShell.h"

#include "gui/EntryHelpers.h"

#include "tolvane/model/CGeometry.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/ToolLibrary.h"
#include "tl/core/dimension.h"
#include "tl/core/json_value.h"

namespace OperationFlow {

std::optional<Result> RefuseWithoutPart(const CTolvaneDoc& doc, const char* message)
{
    const std::shared_ptr<CGeometry> geometry = doc.GetGeometry();
    if (!geometry || geometry->IsEmpty()) return Result::Error(message);
    return std::nullopt;
}

std::string ReadOperationId(const json_value& args)
{
    std::string id;
    args.get("UUID").get_string(id);
    return id;
}

wxWindow* DialogParent()
{
    return GetDialogParent();
}

Result NotFound(const OperationMessages& messages)
{
    return messages.notFound ? Result::Error(messages.notFound) : Result::Cancelled();
}

bool StartNewOperation(const std::shared_ptr<CMachineOp>& op, const ToolLibrary& library)
{
    // Loaded first, because the enabled flag and the tool check below must act on the loaded
    // settings.
    LoadOpDefaults(op);
    op->SetEnabled(true);
    std::shared_ptr<CTool> tool = op->GetTool();
    if (!tool || !tool->IsValid()) {
        tool = CTool::MakeDefault();
        op->SetTool(tool);
    }
    // The machine knows a tool by its number alone: the number names the
    // library's cutter, whatever the built-in or remembered tool was.
    const std::shared_ptr<CTool> held = library.GetTool(library.IndexOfNumber(*tool));
    // Nothing to swap when the library has no tool of this number or the operation already holds
    // the library's own object.
    if (!held || held == tool) return false;
    op->SetTool(held);
    // The library's object is taken even for an equal cutter, but then the answer is false, since
    // the cutting data still fit.
    return !held->IsSameCutter(*tool);
}

void TakePickedToolData(CMachineOp& op, CTolvane& controller, const CTolvaneDoc& doc)
{
    ToolPickRules::TakeTool(op, op.GetTool(), controller.GetMachineStore().GetCurrentMachine(),
                            doc.GetMaterial());
}

FeedsAndSpeeds Calculate(CTolvane& controller, const CTolvaneDoc& doc, FeedsAndSpeedsCalculator calculator,
                         std::shared_ptr<CTool> tool)
{
    return calculator(controller.GetMachineStore().GetCurrentMachine(), doc.GetMaterial(), std::move(tool),
                      false);
}

void ApplyJobTolerance(CMachineOp& op, const CJob& job)
{
    op.SetTolerance(Dimension::Millimetres(job.GetTolerance()));
}

void StoreAndAdd(const std::shared_ptr<CMachineOp>& op, CJob& job, bool addToJob)
{
    // The defaults are stored even when addToJob is false, as in an edit of an operation the job
    // already holds.
    SaveOpDefaults(op);
    if (addToJob) job.AddMachineOp(op);
}

} // namespace OperationFlow
