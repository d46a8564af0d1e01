// "FitToWindow" fits the 3-D view to the part and the stock; "GeomProps"
// shows the part's size and triangle count; "removecaps" takes every cap
// object out of the mesh model in one step.
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "dialogs/CdlgGeomProp.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"
#include "tolvane/model/PolygonObject.h"

namespace {

// Objects of this type close holes of the loaded part.
constexpr int kCapObject = 5;

// Needs neither document nor geometry. Without a window shell it does nothing and still ends with
// Ok.
class CCMDFitToWindow : public CCAMCommand
{
public:
    CCMDFitToWindow() : CCAMCommand(kAvailableAlways, "FitToWindow", false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc*, const json_value&) override
    {
        if (ControllerShell* frame = GetWindowShell()) {
            frame->RefreshView();
            frame->FitNow();
            frame->RefreshView();
        }
        return Result::Ok();
    }
};

class CCMDGeometryProps : public CCAMCommand
{
public:
    CCMDGeometryProps() : CCAMCommand(kAvailableAlways, "GeomProps", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&) override
    {
        // The dialog gets only a raw pointer, so this shared pointer must outlive it; it keeps the
        // geometry alive while the modal dialog is open.
        const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
        if (!geometry) return Result::Error("No file loaded.");
        CdlgGeomProp dialog(GetDialogParent(), geometry.get(), controller->IsDisplayMM() ? 1 : 0);
        dialog.ShowModal();
        return Result::Ok();
    }
};

class CCMDRemoveCaps : public CCAMCommand
{
public:
    CCMDRemoveCaps() : CCAMCommand(15, "removecaps", false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc* doc, const json_value&) override
    {
        // The cast gives null both for no geometry and for geometry of another kind, so both end
        // in the same error as an empty model.
        const auto model = std::dynamic_pointer_cast<CPolygonModel2>(doc->GetGeometry());
        if (!model || model->IsEmpty()) return Result::Error("No file loaded.");
        bool removed = false;
        // The index moves on only when an object stays, because a removal brings the next object
        // to the same index. With types 5, 5, 1 the index stays at 0 for two removals and then
        // steps past the 1; stepping each time would miss the second cap.
        for (int i = 0; i < model->GetObjectCount();) {
            if (model->GetObject(i)->GetType() == kCapObject) {
                model->RemoveObject(i);
                removed = true;
            } else {
                ++i;
            }
        }
        // Removing caps changes the surface the toolpaths were calculated on, so all operations
        // become stale. A model without caps gets no commit.
        if (removed) doc->Commit(CTolvaneDoc::Stale::AllOperations);
        RefreshShellView();
        return Result::Ok();
    }
};

const CCMDFitToWindow g_fitToWindow;
const CCMDGeometryProps g_geometryProps;
const CCMDRemoveCaps g_removeCaps;

} // namespace
