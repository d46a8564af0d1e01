// "toolpath_contour" and "toolpath_pocket": create or edit a 2-D contour or
// pocket operation on outlines picked in the 3-D view. The dialog is shown in
// steps: leaving it to pick polylines ends the run, and when picking ends the
// dialog comes back from a step posted to the event queue. Only OK or Cancel
// of the dialog ends the work on the operation.
#include "app/CAMCommand.h"
#include "app/MainFrame.h"
#include "app/Tolvane.h"
#include "commands/OperationCommand.h"
#include "commands/PolylinePicker.h"
#include "dialogs/ContourDialog.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/ops/OpRegistry.h"
#include "camlib/ops/tlOpContour.h"
#include "camlib/ops/tlOpPocket.h"
#include "tl/core/json_value.h"

#include <wx/app.h>

#include <memory>
#include <vector>

namespace {

class CCMDToolpathContour2 : public CCAMCommand
{
public:
    CCMDToolpathContour2() : CCAMCommand(kAvailable3Axis | kAvailableMesh, "toolpath_contour", false) {}
    /// Static destruction comes after the toolkit and the view's registry
    /// are gone, so what is left of unfinished work is let go, not deleted
    /// (Stop ends it while the program shuts down).
    ~CCMDToolpathContour2() override
    {
        (void)picker.release();
        (void)dialog.release();
    }

    Result RunPocket(CTolvane* controller, CTolvaneDoc* doc, const json_value& args)
    {
        return Start(controller, doc, args, true);
    }

    /// At shutdown the picker and the dialog go before the windows and the
    /// view's registry they live in.
    void Stop() override
    {
        if (dialog && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
        else
            Cleanup();
    }

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override
    {
        return Start(controller, doc, args, false);
    }

private:
    Result Start(CTolvane* runController, CTolvaneDoc* runDoc, const json_value& args, bool pocketEntry)
    {
        // A step posted after picking shows the dialog outside any run; a run
        // arriving meanwhile must not take the work from under it.
        if (dialog && dialog->IsModal()) return Result::Cancelled();
        // A run while an earlier one is still picking ends that work first.
        if (picker) Cleanup();

        editing = false;
        const std::string id = OperationFlow::ReadOperationId(args);
        if (id.empty()) {
            op = pocketEntry ? tlOpPocket::Create() : tlOpContour::Create();
            // Without stored settings the stored form gives a blank tool,
            // which cuts nothing; a new operation gets the default tool then.
            OperationFlow::StartNewOperation(op);
        } else {
            op = FindMachineOpByUuid(runDoc->GetJob(), id);
            editing = true;
        }
        controller = runController;
        doc = runDoc;
        Result result = Result::Ok();
        ShowDialog(result);
        return result;
    }

    void ShowDialog(Result& result)
    {
        if (!op) {
            Cleanup();
            result = Result::Error("Invalid machine operation.");
            return;
        }
        isPocket = dynamic_cast<tlOpPocket*>(op.get()) != nullptr;
        pickDistance = ContourRules::PickDistance(op->GetTool().get());
        if (!std::dynamic_pointer_cast<CPolygonModel2>(doc->GetGeometry())) {
            result = Result::Error("Contour toolpaths require a polygon geometry.");
            return;
        }
        contours.clear();
        CMachineOp2D* op2d = AsMachineOp2D(op.get());
        if (!op2d) {
            Cleanup();
            result = Result::Error("Machine operation is not a 2D op.");
            return;
        }
        contours = *op2d->GetContours();

        dialog = std::make_unique<ContourDialog>();
        dialog->SetContext(controller, doc);
        ContourRules::Fill(*op2d, *dialog);
        dialog->isPocket = isPocket;
        dialog->displayMM = controller->IsDisplayMM();
        DialogStep();
        result = Result::Ok();
    }

    void DialogStep()
    {
        CMachineOp2D* op2d = AsMachineOp2D(op.get());
        if (!op2d || !dialog) {
            Cleanup();
            return;
        }
        dialog->polylineCount = static_cast<int>(contours.size());
        const int code = dialog->Execute();
        if (code == wxID_OK) {
            ContourRules::Apply(*dialog, contours, *op2d);
            OperationFlow::StoreAndAdd(op, *doc->GetJob(), !editing);
            // The job marks itself changed only when an operation is added;
            // an edit would otherwise be lost on closing without a question.
            if (editing) doc->SetModified();
            // After picking, this step runs outside any command run, whose
            // end would otherwise bring the side panel up to date.
            controller->UpdateToolpathList();
            controller->UpdateSidePanel();
            Cleanup();
        } else if (code == wxID_CANCEL) {
            Cleanup();
        } else {
            EditPolylines();
        }
    }

    void EditPolylines()
    {
        if (picker) return;
        picker = std::make_unique<PolylinePicker>(
            GetMainFrame(), contours, [this](bool) { EditPolylinesDone(); }, pickDistance, doc);
    }

    void EditPolylinesDone()
    {
        // No picker: it is being deleted by Cleanup, which has ended the work.
        if (!picker) return;
        picker->TakeSelection(contours);
        picker.reset();
        const unsigned posted = work;
        auto step = [this, posted] {
            if (posted == work) DialogStep();
        };
        if (CMainFrame* frame = GetMainFrame())
            frame->CallAfter(step);
        else if (wxTheApp)
            wxTheApp->CallAfter(step);
    }

    void Cleanup()
    {
        ++work;
        // Detached before deleting: the picker reports from its destructor,
        // and that report must find no picker to take from or delete again.
        std::unique_ptr<PolylinePicker> leaving = std::move(picker);
        leaving.reset();
        dialog.reset();
        op.reset();
    }

    std::shared_ptr<CMachineOp> op;
    bool editing = false;
    std::unique_ptr<PolylinePicker> picker;
    std::unique_ptr<ContourDialog> dialog;
    std::vector<ContourRef> contours;
    CTolvane* controller = nullptr;
    CTolvaneDoc* doc = nullptr;
    double pickDistance = 3.0;
    bool isPocket = false;
    /// Counts the ends of work, so that a step posted for ended work does
    /// nothing.
    unsigned work = 0;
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
