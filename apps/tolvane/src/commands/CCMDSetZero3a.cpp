// "SetProgramZero3a": places program zero on the stock of a three-axis or
// flip job, per axis on the stock box's minimum, middle or maximum or at a
// typed coordinate. Quick-flip jobs place their zeros themselves.
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "dialogs/CdlgProgramZero3A.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"

#include "camlib/tools/Stock.h"
#include "tl/geometry/Transform.h"

namespace {

class CCMDSetZero3a : public CCAMCommand
{
public:
    CCMDSetZero3a()
        : CCAMCommand(kAvailable3Axis | kAvailableFlip | kAvailableMesh | kAvailableRelief,
                      "SetProgramZero3a", false)
    {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&) override
    {
        const std::shared_ptr<CJob> job = doc->GetJob();
        if (job->GetJobType() == 2)
            return Result::Error("Program Zero cannot be changed for Quick Flip jobs.");
        const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
        if (!geometry || geometry->IsEmpty()) return Result::Error("No file loaded");
        const std::shared_ptr<const CStock> stock = job->GetStock();
        if (!stock) return Result::Error("The job has no stock.");

        const tl::Bounds box = stock->GetBounds(CTransform());
        CdlgProgramZero3A dialog(GetShellWindow(), 10088, wxString(tlGUI::Translate("Program Zero")),
                                 wxDefaultPosition, wxSize(400, 300),
                                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP | wxTAB_TRAVERSAL);
        dialog.SetPositions(box.GetMin(), box.GetMax(), doc->GetUnits(), controller->IsDisplayMM());
        // The dialog only reads the job, so Cancel leaves the zero point and
        // its choices exactly as they were.
        if (dialog.LoadFromJob(job) != wxID_OK) return Result::Cancelled();

        job->SetProgramZero(dialog.GetPosition());
        int x = 3, y = 3, z = 3;
        dialog.GetChoices(x, y, z);
        if (x != 3 || y != 3 || z != 3) job->SetProgramZeroModes(x, y, z);
        doc->Commit(CTolvaneDoc::Stale::AllOperations);
        RefreshShellView();
        return Result::Ok();
    }
};

const CCMDSetZero3a g_setZero3a;

} // namespace
