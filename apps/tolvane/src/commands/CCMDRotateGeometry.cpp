// "RotateGeometry": turns the mesh part about the centre of the stock box by
// the side picked or the angles typed in the side-to-machine dialog, fits
// the stock to the turned part and records the whole change as one undo
// entry "Rotate".
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "dialogs/dlgRotateGeometry.h"
#include "platform/TranslatedText.h"
#include "relief/ReliefModel.h"

#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/job/Undo.h"
#include "tolvane/model/CGeometry.h"

#include "camlib/tools/Stock.h"

#include <memory>
#include <vector>

namespace {

class CCMDRotateGeometry : public CCAMCommand
{
public:
    CCMDRotateGeometry() : CCAMCommand(15, "RotateGeometry", false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc* doc, const json_value&) override
    {
        const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
        if (!geometry || geometry->IsEmpty()) return Result::Error("No file loaded.");
        if (std::dynamic_pointer_cast<tlReliefModel>(geometry))
            return Result::Error("A relief cannot be rotated.");
        const std::shared_ptr<const CStock> stock = doc->GetJob()->GetStock();
        if (!stock) return Result::Error("The job has no stock to fit to the part.");

        dlgRotateGeometry dialog(GetDialogParent(), dlgRotateGeometry::ID_DIALOG,
                                 wxString(tlGUI::Translate("Rotate Geometry")), wxDefaultPosition,
                                 wxSize(400, 300),
                                 wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
        if (dialog.ShowModal() != wxID_OK) return Result::Cancelled();
        const double x = dialog.m_angleX;
        const double y = dialog.m_angleY;
        const double z = dialog.m_angleZ;

        const tl::Bounds box = stock->GetBounds();
        const Point centre = (box.GetMin() + box.GetMax()) / 2;
        const std::shared_ptr<CTolvaneDoc> shared = doc->shared_from_this();
        // One entry for the three turns: it holds one copy of the part.
        std::vector<std::shared_ptr<undo::tlUndo>> entries;
        auto keep = [&entries](std::shared_ptr<undo::tlUndo> entry) {
            if (entry) entries.push_back(std::move(entry));
        };
        keep(document_actions::RotateGeometry(shared, centre, Point(x, y, z)));
        if (!entries.empty()) {
            keep(document_actions::FitStockToGeometry(shared));
            doc->Commit(CTolvaneDoc::Stale::AllOperations,
                        tlUndoVec::Create(tlGUI::Translate("Rotate"), std::move(entries)));
        }

        ControllerShell* frame = GetWindowShell();
        if (frame) frame->UpdateUndoMenu();
        doc->GetJob()->InvalidateAll();
        if (frame) frame->RefreshView();
        return Result::Ok();
    }
};

const CCMDRotateGeometry g_rotateGeometry;

} // namespace
