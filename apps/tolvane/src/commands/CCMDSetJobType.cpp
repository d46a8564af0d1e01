/*
 * Chooses a job layout from the kind of geometry and rebuilds the job to match. Run settles
 * reliefs and 2-D models without asking, refuses geometry without triangles, and shows the dialog
 * for the rest. Both layouts share RebuildJob, which differs only in the CJob method it is handed.
 * Quick flip is merely queued as another command, so the job is still unchanged when Run returns.
 */
#include "commands/CCMDSetJobType.h"

#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "dialogs/SelectJobDialog.h"
#include "relief/ReliefModel.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"

namespace {

// The job of `doc` rebuilt by `makeSetups` around a stock that fills the
// geometry's box.
bool RebuildJob(CTolvaneDoc* doc, void (CJob::*makeSetups)())
{
    const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
    if (!geometry) return false;
    const std::shared_ptr<CJob> job = doc->GetJob();
    const tl::Bounds box = geometry->GetBounds(true);
    std::shared_ptr<const CStock> stock = job->GetStock();
    // An existing stock makes its own replacement from the box; only a job without one gets a
    // rectangular stock.
    stock = stock ? stock->CreateFromBox(box) : std::make_shared<CRectStock>(box);
    (job.get()->*makeSetups)();
    // Program zero comes from the new stock's own box, not the geometry's. A stock spanning 10 to
    // 60, 5 to 45 and 0 to 25 puts it at (10, 5, 25).
    const tl::Bounds placed = stock->GetBounds();
    job->SetProgramZero(Point(placed.GetMin().x, placed.GetMin().y, placed.GetMax().z));
    job->SetStock(stock);
    job->SetProgramZeroModes(0, 0, 1);
    // Measured in the first setup's frame, so the setups and program zero must already be in
    // place.
    const CTransform frame = job->GetSetup(0)->GetProgramZero().GetTransform();
    job->SetMaxDepth(stock->GetBounds(frame).GetSize().z);
    doc->Commit(CTolvaneDoc::Stale::AllOperations);
    return true;
}

} // namespace

CCMDSetJobType::CCMDSetJobType() : CCAMCommand(15, "SetJobType", false) {}

bool CCMDSetJobType::MakeThreeAxisJob(CTolvaneDoc* doc)
{
    return RebuildJob(doc, &CJob::MakeThreeAxisSetups);
}

bool CCMDSetJobType::MakeFlipJob(CTolvaneDoc* doc)
{
    return RebuildJob(doc, &CJob::MakeFlipSetups);
}

void CCMDSetJobType::RefreshAfterChange()
{
    ControllerShell* frame = GetWindowShell();
    if (!frame) return;
    if (wxWindow* window = frame->GetWindow()) window->Refresh(true);
    frame->BuildMenus();
    frame->RefreshView();
}

Result CCMDSetJobType::Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&)
{
    const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
    if (!geometry || geometry->IsEmpty()) return Result::Error("No file loaded.");
    // Tested before the polygon cast below, which would otherwise decide whether a relief is
    // refused.
    if (std::dynamic_pointer_cast<tlReliefModel>(geometry)) {
        MakeThreeAxisJob(doc);
        RefreshAfterChange();
        return Result::Ok();
    }
    const auto model = std::dynamic_pointer_cast<CPolygonModel2>(geometry);
    // The cast gives null for any other kind of geometry, which ends in the same error as a model
    // without triangles.
    if (!model || model->GetTriangleCount() == 0) {
        RefreshAfterChange();
        return Result::Error("Polygon Geometry is empty.");
    }
    if (model->Is2D()) {
        MakeThreeAxisJob(doc);
    } else {
        // The button pressed is the answer; how the dialog ended tells
        // nothing more.
        SelectJobDialog dialog(GetDialogParent());
        dialog.ShowModal();
        switch (dialog.GetChoice()) {
        case JobTypeChoice::ThreeAxis:
            MakeThreeAxisJob(doc);
            break;
        case JobTypeChoice::Flip:
            MakeFlipJob(doc);
            break;
        case JobTypeChoice::QuickFlip:
            (controller ? controller : GetController())->QueueCommand("QuickFlip");
            break;
        case JobTypeChoice::None:
            break;
        }
    }
    RefreshAfterChange();
    return Result::Ok();
}

namespace {

const CCMDSetJobType g_setJobType;

} // namespace
