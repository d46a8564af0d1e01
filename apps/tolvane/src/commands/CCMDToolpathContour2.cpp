// "toolpath_contour" and "toolpath_pocket": create or edit a 2-D contour or
// pocket operation on outlines picked in the 3-D view. The dialog is shown in
// steps: leaving it to pick polylines starts the picker, and when picking
// ends the dialog comes back. The run lasts until OK or Cancel of the dialog,
// so no other command changes the document while outlines are picked.
#include "commands/InteractiveCommand.h"
#include "commands/OperationCommand.h"
#include "commands/PolylinePicker.h"
#include "controller/Tolvane.h"
#include "dialogs/ContourDialog.h"
#include "dialogs/ToolPickRules.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/ops/OpRegistry.h"
#include "camlib/ops/tlOpContour.h"
#include "camlib/ops/tlOpPocket.h"
#include "tl/core/json_value.h"

#include <memory>
#include <vector>

namespace {

// What Select Tool in the contour dialog gives a contour or pocket.
void TakePickedTool(CMachineOp& op, const std::shared_ptr<CTool>& tool, const MachineDefinition& machine,
                    const Material& material)
{
    CMachineOp2D* op2d = AsMachineOp2D(&op);
    if (!op2d) return;
    ContourValues values;
    ContourRules::Fill(*op2d, values);
    values.tool = tool;
    ContourRules::TakeSelectedToolValues(ContourDialog::kPickedToolCalculator(machine, material, tool, false),
                                         values);
    // A copy: the operation's own list is replaced from it.
    const std::vector<ContourRef> contours = *op2d->GetContours();
    ContourRules::Apply(values, contours, *op2d);
}

const bool g_contourPickRules = [] {
    ToolPickRules::Register(typeid(tlOpContour), &TakePickedTool);
    ToolPickRules::Register(typeid(tlOpPocket), &TakePickedTool);
    return true;
}();

class CCMDToolpathContour2 : public CInteractiveCommand
{
public:
    CCMDToolpathContour2() : CInteractiveCommand(kAvailable3Axis | kAvailableMesh, "toolpath_contour") {}

    Result RunPocket(CTolvane* controller, CTolvaneDoc* doc, const json_value& args)
    {
        return Start(controller, doc, args, true);
    }

    /// Ends the dialog or the picking as cancelled (the program shuts down);
    /// the run then lets both go before the windows they live in.
    void Stop() override
    {
        stopped = true;
        if (dialog && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
        CInteractiveCommand::Stop();
    }

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override
    {
        return Start(controller, doc, args, false);
    }

private:
    Result Start(CTolvane* controller, CTolvaneDoc* doc, const json_value& args, bool pocketEntry)
    {
        // Both entries share this object; a nested run must not take the
        // work from under the one in progress.
        if (dialog) return Result::Cancelled();
        stopped = false;
        bool editing = false;
        std::shared_ptr<CMachineOp> op;
        const std::string id = OperationFlow::ReadOperationId(args);
        if (id.empty()) {
            op = pocketEntry ? tlOpPocket::Create() : tlOpContour::Create();
            // Without stored settings the stored form gives a blank tool,
            // which cuts nothing; a new operation gets the default tool then.
            if (OperationFlow::StartNewOperation(op, *doc->GetToolLibrary()))
                OperationFlow::TakePickedToolData(*op, *controller, *doc);
        } else {
            op = FindMachineOpByUuid(doc->GetJob(), id);
            editing = true;
        }
        if (!op) return Result::Error("Invalid machine operation.");
        const bool isPocket = dynamic_cast<tlOpPocket*>(op.get()) != nullptr;
        const double pickDistance = ContourRules::PickDistance(op->GetTool().get());
        if (!std::dynamic_pointer_cast<CPolygonModel2>(doc->GetGeometry()))
            return Result::Error("Contour toolpaths require a polygon geometry.");
        CMachineOp2D* op2d = AsMachineOp2D(op.get());
        if (!op2d) return Result::Error("Machine operation is not a 2D op.");
        std::vector<ContourRef> contours = *op2d->GetContours();
        // A new operation starts from the last one's stored settings, whose
        // outlines may be of another part or of this one before it changed:
        // only outlines this part has are offered and cut.
        if (!editing) PolylinePicker::KeepModelOutlines(contours, *doc);

        dialog = std::make_unique<ContourDialog>();
        dialog->SetContext(controller, doc);
        ContourRules::Fill(*op2d, *dialog);
        dialog->isPocket = isPocket;
        dialog->displayMM = controller->IsDisplayMM();
        for (;;) {
            dialog->polylineCount = static_cast<int>(contours.size());
            const int code = stopped ? wxID_CANCEL : dialog->Execute();
            if (code == wxID_OK) {
                ContourRules::Apply(*dialog, contours, *op2d);
                OperationFlow::StoreAndAdd(op, *doc->GetJob(), !editing);
                doc->Commit(CTolvaneDoc::Stale::Nothing);
                break;
            }
            if (code == wxID_CANCEL || stopped) break;
            PickPolylines(doc, contours, pickDistance);
        }
        dialog.reset();
        return Result::Ok();
    }

    /// The picking is this command's interaction, and the picker lives only
    /// inside this call: the selection comes back into `contours` whether
    /// the picking ended with OK or Cancel.
    void PickPolylines(CTolvaneDoc* doc, std::vector<ContourRef>& contours, double pickDistance)
    {
        StartInteraction(false);
        {
            PolylinePicker picker(
                *this, contours, [this](bool) { EndInteraction(); }, pickDistance, doc);
            RunInteraction();
            picker.TakeSelection(contours);
        }
        EndInteraction();
    }

    std::unique_ptr<ContourDialog> dialog;
    bool stopped = false;
};

CCMDToolpathContour2 g_toolpathContour;

class CCMDToolpathPocket2 : public CCAMCommand
{
public:
    CCMDToolpathPocket2() : CCAMCommand(kAvailable3Axis | kAvailableMesh, "toolpath_pocket", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override
    {
        return g_toolpathContour.RunPocket(controller, doc, args);
    }
};

const CCMDToolpathPocket2 g_toolpathPocket;

} // namespace
