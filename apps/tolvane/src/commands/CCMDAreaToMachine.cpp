// "SetAreaToMachine": machine the part's outline only, or the whole stock
// block (which leaves no distance around the geometry).
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "gui/ShortChoiceDialog.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

namespace {

// Asks with a two-entry list and stores the answer as the job's whole-stock flag. The order of the
// entries is the encoding: index 0 is geometry only, index 1 whole stock, and both the
// preselection and the stored value rely on it.
class CCMDAreaToMachine : public CCAMCommand
{
public:
    CCMDAreaToMachine() : CCAMCommand(kAvailableAlways, "SetAreaToMachine", false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc* doc, const json_value&) override
    {
        const std::shared_ptr<CJob> job = doc->GetJob();
        wxArrayString choices;
        choices.Add(wxString(tlGUI::Translate("Machine Geometry Only")));
        choices.Add(wxString(tlGUI::Translate("Machine Whole Stock")));
        ShortChoiceDialog dialog(GetDialogParent(), wxString(tlGUI::Translate("Select the area to machine.")),
                                 wxString(tlGUI::Translate("Area to Machine")), choices);
        dialog.SetSelection(job->GetWholeStock() ? 1 : 0);
        // Cancelling gives -1, which leaves the job and its operations untouched.
        const int chosen = dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
        if (chosen >= 0) {
            // OK on the entry already selected still commits, so every operation goes stale then
            // too.
            job->SetWholeStock(chosen == 1);
            doc->Commit(CTolvaneDoc::Stale::AllOperations);
        }
        return Result::Ok();
    }
};

const CCMDAreaToMachine g_areaToMachine;

} // namespace
