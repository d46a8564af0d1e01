#pragma once
/// The create-or-edit flow every operation command runs, written once.
///
/// A run: refuse without a part; read the "UUID" argument; with none, make a
/// new operation from its kind's last-used settings (enabled, a valid tool,
/// feeds and speeds calculated for the current machine and material), cutting
/// with the library's tool of its tool number when the library holds one;
/// with one, find that operation in the job (of the kind's class only); show
/// the dialog; on OK give the operation the job tolerance, apply the dialog's
/// values, store them as the kind's last-used settings and hand the operation
/// to the job. Cancel leaves an edited operation as it was. Nothing is
/// calculated and no undo entry is recorded.
///
/// The steps are free functions so that commands whose dialog takes a whole
/// settings record (rather than a layout filled field by field) reuse them;
/// `OperationCommand<Kind>` strings them together for the layout dialogs.
///
/// A kind (`Kind`) supplies:
///  - `Op`, the operation class; `Dialog`, the dialog, which derives from
///    `OperationDialog` and from the kind's value struct;
///  - `kName` (the command name) and `kMessages` (`OperationMessages`);
///  - `Values`, the kind's value struct;
///  - `kCalculator`, the feeds-and-speeds rule of a new operation;
///  - `TakeNewOperationValues(calculated, material, op)`: the kind's values
///    of a new operation beyond the rates;
///  - `Prepare(op)`: what every confirmed run does before `Apply` (may be
///    empty);
///  - `Fill(op, values)` and `Apply(values, op)`, in the kind's order;
///  - `TakeSelectedToolValues(calculated, values)`: what the dialog takes
///    after Select Tool, with `Dialog::kPickedToolCalculator`'s proposal.
/// Its `ToolPickRules` rule is registered when the command is made.
///
/// `RecordOperationCommand<Kind>` strings the same steps together for the
/// code-built dialogs that take and give back the operation's whole
/// settings record; its kind supplies `Op` (with `GetSettings`,
/// `SetSettings` and `ApplyFeedsAndSpeedsForTool`; its settings derive from
/// `StockPassSettings`), `Dialog` (with `displayMM`, `settings` and `Run`),
/// `kName`, `kMessages` and `kCaption` (untranslated). An edited operation
/// stays where the job holds it and is not handed to the job again; the
/// document is marked changed instead.
///
/// Thread rules: user-interface thread (the controller runs commands there).

#include "controller/CAMCommand.h"
#include "controller/Result.h"
#include "controller/Tolvane.h"
#include "dialogs/OperationDialog.h"
#include "dialogs/StockPassDialogRules.h"
#include "dialogs/ToolPickRules.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include "camlib/tools/FeedsAndSpeeds.h"

#include <memory>
#include <optional>
#include <string>

class CMachineOp;
class ToolLibrary;
class json_value;
class wxWindow;

/// The texts a kind ends a run with.
struct OperationMessages
{
    /// The error when no part is loaded.
    const char* noFile;
    /// The error when the id names no operation of the kind; null ends such
    /// a run silently as cancelled.
    const char* notFound;
};

namespace OperationFlow {

/// An error result with `message` when the document has no geometry or an
/// empty one; nothing otherwise.
std::optional<Result> RefuseWithoutPart(const CTolvaneDoc& doc, const char* message);
/// The "UUID" argument as a string; empty (create mode) when absent, not a
/// string or empty.
std::string ReadOperationId(const json_value& args);
/// The end of a run whose id names no operation of the kind.
Result NotFound(const OperationMessages& messages);
/// A new operation's start: the kind's last-used settings and a fresh id,
/// enabled, and the default tool when the stored one is missing or invalid.
/// When `library` holds a tool of that tool's number, the operation cuts
/// with the library's object instead (the machinist loads the library's
/// cutter, and an edit of it reaches the operation). True when that tool is
/// another cutter than the one the operation had: its cutting data are then
/// still the other cutter's, for the caller to take (`TakePickedToolData`).
bool StartNewOperation(const std::shared_ptr<CMachineOp>& op, const ToolLibrary& library);
/// Gives `op` the cutting data Select Tool gives for its own tool, for the
/// controller's current machine and the document's material.
void TakePickedToolData(CMachineOp& op, CTolvane& controller, const CTolvaneDoc& doc);
/// `calculator` for the controller's current machine, the document's
/// material and `tool`, not forced.
FeedsAndSpeeds Calculate(CTolvane& controller, const CTolvaneDoc& doc, FeedsAndSpeedsCalculator calculator,
                         std::shared_ptr<CTool> tool);
/// Gives `op` the job tolerance (marking it for recalculation). A run gives
/// it after OK only: a cancelled edit leaves the operation as it was.
void ApplyJobTolerance(CMachineOp& op, const CJob& job);
/// After OK: stores the operation's settings as its kind's last-used ones
/// and, when `addToJob`, hands it to the job (a new one is appended to the
/// first setup and copied into further ones; one the job holds stays put).
void StoreAndAdd(const std::shared_ptr<CMachineOp>& op, CJob& job, bool addToJob);

/// The parent of a code-built operation dialog (`GetDialogParent`).
wxWindow* DialogParent();

/// The operation a run works on, or the result the run ends with.
template <class Op>
struct Opened
{
    std::shared_ptr<Op> op;
    bool created = false;
    std::optional<Result> end;
};

/// The flow up to the dialog: the no-part check, and create or find. A new
/// operation gets `onNew(op)` after `StartNewOperation`, then, when it took
/// the library's other cutter, the data Select Tool gives for that cutter.
/// The found operation is not changed.
template <class Op, class NewStep>
Opened<Op> Open(CTolvane& controller, CTolvaneDoc& doc, const json_value& args,
                const OperationMessages& messages, NewStep&& onNew)
{
    Opened<Op> opened;
    if ((opened.end = RefuseWithoutPart(doc, messages.noFile))) return opened;
    const std::shared_ptr<CJob> job = doc.GetJob();
    const std::string id = ReadOperationId(args);
    if (id.empty()) {
        opened.op = std::make_shared<Op>();
        opened.created = true;
        const bool otherCutter = StartNewOperation(opened.op, *doc.GetToolLibrary());
        onNew(*opened.op);
        if (otherCutter) TakePickedToolData(*opened.op, controller, doc);
    } else {
        opened.op = std::dynamic_pointer_cast<Op>(FindMachineOpByUuid(job, id));
        if (!opened.op) {
            opened.end = NotFound(messages);
            return opened;
        }
    }
    return opened;
}

} // namespace OperationFlow

/// An operation command whose dialog is built from a layout; see the file
/// comment for what `Kind` supplies.
template <class Kind>
class OperationCommand : public CCAMCommand
{
public:
    OperationCommand() : CCAMCommand(kAvailableAlways, Kind::kName, false)
    {
        ToolPickRules::Register(typeid(typename Kind::Op), &TakePickedTool);
    }

    /// What Select Tool in the kind's dialog gives: the operation's values
    /// as the dialog shows them, with `tool` and its calculated data.
    static void TakePickedTool(CMachineOp& machineOp, const std::shared_ptr<CTool>& tool,
                               const MachineDefinition& machine, const Material& material)
    {
        auto& op = static_cast<typename Kind::Op&>(machineOp);
        typename Kind::Values values;
        Kind::Fill(op, values);
        values.tool = tool;
        Kind::TakeSelectedToolValues(Kind::Dialog::kPickedToolCalculator(machine, material, tool, false),
                                     values);
        Kind::Apply(values, op);
    }

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override
    {
        using Op = typename Kind::Op;
        OperationFlow::Opened<Op> opened =
            OperationFlow::Open<Op>(*controller, *doc, args, Kind::kMessages, [&](Op& op) {
                const FeedsAndSpeeds calculated =
                    OperationFlow::Calculate(*controller, *doc, Kind::kCalculator, op.GetTool());
                OperationRules::TakeCalculatedRates(calculated, op);
                Kind::TakeNewOperationValues(calculated, doc->GetMaterial(), op);
            });
        if (opened.end) return *opened.end;
        Op& op = *opened.op;

        typename Kind::Dialog dialog;
        dialog.SetContext(controller, doc);
        Kind::Fill(op, dialog);
        dialog.displayMM = controller->IsDisplayMM();
        if (!dialog.Execute()) return Result::Cancelled();

        OperationFlow::ApplyJobTolerance(op, *doc->GetJob());
        Kind::Prepare(op);
        Kind::Apply(dialog, op);
        OperationFlow::StoreAndAdd(opened.op, *doc->GetJob(), true);
        return Result::Ok();
    }
};

/// An operation command whose code-built dialog edits the operation's whole
/// settings record; see the file comment for what `Kind` supplies.
template <class Kind>
class RecordOperationCommand : public CCAMCommand
{
public:
    RecordOperationCommand() : CCAMCommand(kAvailableAlways, Kind::kName, false)
    {
        ToolPickRules::Register(typeid(typename Kind::Op), &TakePickedTool);
    }

    /// What Select Tool in the kind's dialog gives (`TakeStockPassTool`).
    static void TakePickedTool(CMachineOp& machineOp, const std::shared_ptr<CTool>& tool,
                               const MachineDefinition& machine, const Material& material)
    {
        auto& op = static_cast<typename Kind::Op&>(machineOp);
        auto settings = op.GetSettings();
        TakeStockPassTool(settings, tool, machine, material);
        op.SetSettings(settings);
    }

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override
    {
        using Op = typename Kind::Op;
        OperationFlow::Opened<Op> opened =
            OperationFlow::Open<Op>(*controller, *doc, args, Kind::kMessages, [&](Op& op) {
                op.ApplyFeedsAndSpeedsForTool(controller->GetMachineStore().GetCurrentMachine(),
                                              doc->GetMaterial(), op.GetTool());
            });
        if (opened.end) return *opened.end;

        typename Kind::Dialog dialog(OperationFlow::DialogParent(), 11000, wxGetTranslation(Kind::kCaption));
        dialog.displayMM = controller->IsDisplayMM();
        dialog.settings = opened.op->GetSettings();
        if (!dialog.Run()) return Result::Cancelled();

        opened.op->SetSettings(dialog.settings);
        OperationFlow::ApplyJobTolerance(*opened.op, *doc->GetJob());
        OperationFlow::StoreAndAdd(opened.op, *doc->GetJob(), opened.created);
        // The operation marked itself stale through its settings.
        doc->Commit(CTolvaneDoc::Stale::Nothing);
        return Result::Ok();
    }
};
