// "setmaxdepth": the job's maximum cutting depth, edited in its dialog. The
// same object keeps the depth on the stock's height for the whole run: every
// stock the job announces sets it again, so the depth follows the stock until
// the user sets another value, and the next stock change sets it back.
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "dialogs/dlgSetMaxDepth3.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/MaxDepthWatcher.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"

#include "camlib/tools/Stock.h"

namespace {

class CCMDSetMaxDepth : public CCAMCommand, public MaxDepthWatcher
{
public:
    CCMDSetMaxDepth() : CCAMCommand(kAvailableAlways, "setmaxdepth", false) {}

    void OnStockChanged(std::shared_ptr<const CStock> stock) override
    {
        // The rule applies to the program's document; the controller is not
        // made from inside a broadcast.
        CTolvane* controller = CTolvane::GetExisting();
        if (!controller) return;
        Bind(controller->GetDoc()->weak_from_this());
        MaxDepthWatcher::OnStockChanged(std::move(stock));
    }

protected:
    Result Run(CTolvane*, CTolvaneDoc* doc, const json_value&) override
    {
        const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
        if (!geometry || geometry->IsEmpty()) return Result::Error("No file loaded.");
        const std::shared_ptr<CJob> job = doc->GetJob();
        const std::shared_ptr<const CStock> stock = job ? job->GetStock() : nullptr;
        if (!stock) return Result::Error("The job has no stock.");

        const int isMM = GetDisplayMM(*GetPreferences()) ? 1 : 0;
        dlgSetMaxDepth3 dialog(GetDialogParent());
        if (dialog.Run(isMM, stock->GetBounds(CTransform()), job->GetMaxDepth()) == wxID_OK) {
            job->SetMaxDepth(dialog.GetDepthMM());
            doc->Commit(CTolvaneDoc::Stale::AllOperations);
        }
        job->InvalidateAll();
        RefreshShellView();
        return Result::Ok();
    }
};

const CCMDSetMaxDepth g_setMaxDepth;

} // namespace
