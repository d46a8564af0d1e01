// "RetractHeight": how high above the stock the tool travels between cuts,
// typed in the display unit; the typed length is also remembered as the
// height new jobs start with.
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "dialogs/CdlgRetractHeight2.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"

#include "tl/core/dimension.h"

namespace {

class CCMDRetractHeight : public CCAMCommand
{
public:
    CCMDRetractHeight() : CCAMCommand(kAvailableAlways, "RetractHeight", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&) override
    {
        const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
        if (!geometry || geometry->IsEmpty()) return Result::Error("No file loaded");

        const std::shared_ptr<CJob> job = doc->GetJob();
        Dimension height = Dimension::FromMM(job->GetRetractHeight());
        height.ConvertTo(controller->IsDisplayMM());
        CdlgRetractHeight2 dialog(GetDialogParent(), CdlgRetractHeight2::ID_DIALOG,
                                  wxString(tlGUI::Translate("Set Retract Height")));
        const int code = dialog.Run(height);
        const Dimension entered = dialog.m_height;
        if (code != wxID_OK) return Result::Cancelled();

        job->SetRetractHeight(entered.Get(doc->GetUnits() == Dimension::MM));
        // Applied when a setup is written, so no toolpath goes stale.
        doc->Commit(CTolvaneDoc::Stale::Nothing);
        // Kept in the unit it was typed in, so the next job shows it as typed.
        GetPreferences()->SetDimension("RetractHeight", entered);
        RefreshShellView();
        return Result::Ok();
    }
};

const CCMDRetractHeight g_retractHeight;

} // namespace
