// "definestock2": the stock block around the part, set in the stock dialog,
// checked against the current machine's travels and given to every setup as
// one undo step. Quick-flip jobs hand over to "QuickFlip".
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "dialogs/StockDialog.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/tools/MachineDefinition.h"
#include "camlib/tools/Stock.h"

#include <wx/busyinfo.h>
#include <wx/msgdlg.h>

namespace {

// The dialog is repeated until the box is accepted or the user cancels. Both exits leave the loop
// by `break` and not by returning, because the work after it has to run either way.
class CCMDDefineStock2 : public CCAMCommand
{
public:
    CCMDDefineStock2() : CCAMCommand(kAvailableAlways, "definestock2", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&) override
    {
        const std::shared_ptr<CJob> job = doc->GetJob();
        // Tested before geometry or stock is looked at; the other command is queued, and this one
        // ends at once.
        if (job->GetJobType() == 2) {
            controller->QueueCommand("QuickFlip");
            return Result::Ok();
        }
        const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
        if (!geometry) return Result::Error("No valid geometry.");
        if (geometry->IsEmpty()) return Result::Error("No file loaded.");

        const tl::Bounds part = geometry->GetBounds(true);
        const std::shared_ptr<const CStock> stock = job->GetStock();
        const tl::Bounds current = stock->GetBounds();

        StockDialog dialog;
        for (;;) {
            // Runs anew in each round from the boxes read before the loop, so after a No the
            // values start from the document's stock again and not from the refused box.
            dialog.values = StockRules::FromBoxes(part, current);
            dialog.values.fixed = false;
            dialog.displayMM = GetDisplayMM(*GetPreferences());
            if (!dialog.Run()) break;
            const tl::Bounds box = dialog.values.StockBox(part);
            // The question about the machine is asked only when the box does not fit. Yes applies
            // the box regardless, and No goes back to the dialog.
            bool apply = controller->GetMachineStore().GetCurrentMachine().FitsTravel(box, 1);
            if (!apply) {
                const int answer = wxMessageBox(
                    wxString(tlGUI::Translate("The stock is larger than your machine.  Continue?")),
                    wxString(tlGUI::Translate("Warning")), wxYES_NO, GetDialogParent());
                if (answer == wxNO) continue;
                apply = true;
            }
            if (apply) {
                const std::shared_ptr<CTolvaneDoc> shared = doc->shared_from_this();
                // SetStock hands back the undo entry; if that is empty, nothing is committed and
                // the operations are not marked stale.
                if (auto undo = document_actions::SetStock(shared, stock->CreateFromBox(box)))
                    doc->Commit(CTolvaneDoc::Stale::AllOperations, undo);
            }
            break;
        }

        // Struts are rebuilt against the stock as it now stands, after OK
        // and after Cancel alike.
        if (auto model = std::dynamic_pointer_cast<CPolygonModel2>(geometry);
            model && model->GetSupportCount() > 0) {
            const auto busy = ShowBusyInfo(wxString(tlGUI::Translate("Rebuilding Geometry Supports")));
            // Reads the stock from the document again, because `stock` above was fetched before
            // the change and would give the old bounds.
            model->RebuildSupports(doc->GetJob()->GetStock()->GetBounds());
        }
        RefreshShellView();
        return Result::Ok();
    }
};

const CCMDDefineStock2 g_defineStock2;

} // namespace
