// "QuickFlip": turns the job into a quick-flip job when it is not one yet,
// asks for the block and the set-up offsets, places both setups' stocks and
// program zeros, and keeps one facing and one reference-edge pass in the
// top setup. Running it again edits the set-up from what the job holds.
#include "commands/QuickFlipLayout.h"
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "dialogs/dlgFlipOp2.h"
#include "dialogs/dlgFlipStock.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/ops/tlOpFace.h"
#include "camlib/ops/tlOpStockEdgePrep.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/MachineDefinition.h"
#include "camlib/tools/Stock.h"

#include <optional>

namespace {

// The job machines the geometry's area with this margin, not the whole block.
constexpr double kQuickFlipMarginMM = 5.0;

// The first operation of class `Op` in the setup's list; empty when none is.
template <class Op>
std::shared_ptr<Op> FirstOp(const cam_setup& setup)
{
    for (const std::shared_ptr<CMachineOp>& op : setup.GetMachineOps())
        if (auto typed = std::dynamic_pointer_cast<Op>(op)) return typed;
    return {};
}

// The setup's first operation of class `Op`, or a new one appended to it.
template <class Op>
std::shared_ptr<Op> FirstOrNewOp(cam_setup& setup)
{
    if (auto op = FirstOp<Op>(setup)) return op;
    auto op = std::static_pointer_cast<Op>(Op::Create());
    setup.AddMachineOp(op);
    return op;
}

class CCMDQuickFlip : public CCAMCommand
{
public:
    CCMDQuickFlip() : CCAMCommand(15, "QuickFlip", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&) override
    {
        const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
        if (!geometry || geometry->IsEmpty()) return Result::Error("No file loaded.");
        if (!std::dynamic_pointer_cast<CPolygonModel2>(geometry))
            return Result::Error("Only polygon models are supported.");
        const bool displayMM = controller->IsDisplayMM();

        const std::shared_ptr<CJob> job = doc->GetJob();
        const bool existing = job->GetJobType() == 2;
        if (!existing) {
            if (!controller->AskYesNo(
                    tlGUI::Translate("All existing toolpaths and setup will be deleted.  Continue?"),
                    tlGUI::Translate("Warning")))
                return Result::Cancelled();
            job->MakeQuickFlipSetups();
            // Changed already, whether the dialogs below end in OK or not.
            doc->Commit(CTolvaneDoc::Stale::AllOperations);
        }
        const std::vector<std::shared_ptr<cam_setup>> setups = job->GetSetups();
        if (setups.size() != 2) return Result::Error("Quick Flip job requires two setups");
        cam_setup& top = *setups[0];
        cam_setup& bottom = *setups[1];

        const tl::Bounds part = geometry->GetBounds(true);
        dlgFlipStock stockDialog(GetDialogParent());
        stockDialog.geometrySize = part.GetSize();
        stockDialog.stockSize = top.GetStock()->GetBounds().GetSize();
        stockDialog.displayMM = displayMM;
        if (!stockDialog.Run()) return Result::Cancelled();
        const Point stockSize = stockDialog.stockSize;

        const std::shared_ptr<tlOpFace> oldFace = existing ? FirstOp<tlOpFace>(top) : nullptr;
        const std::shared_ptr<tlOpStockEdgePrep> oldEdge =
            existing ? FirstOp<tlOpStockEdgePrep>(top) : nullptr;
        std::optional<double> oldEdgeDepth;
        if (oldEdge) oldEdgeDepth = oldEdge->GetSettings().maxDepth;
        const FlipOpValues start = QuickFlipStartOffsets(
            part, stockSize, existing ? bottom.GetStock() : nullptr, oldEdgeDepth, displayMM);

        dlgFlipOp2 opDialog(GetDialogParent());
        opDialog.bottomOffset = start.bottomOffset;
        opDialog.facingDepth = start.facingDepth;
        opDialog.edgeDistance = start.edgeDistance;
        opDialog.edgeDepth = start.edgeDepth;
        opDialog.faceEnabled = !existing || oldFace;
        opDialog.edgeEnabled = !existing || oldEdge;
        if (oldFace) opDialog.facingTool = oldFace->GetTool();
        if (oldEdge) opDialog.edgeTool = oldEdge->GetTool();
        opDialog.displayMM = displayMM;
        if (!opDialog.Run()) return Result::Cancelled();

        FlipOpValues offsets;
        offsets.bottomOffset = opDialog.bottomOffset;
        offsets.facingDepth = opDialog.facingDepth;
        offsets.edgeDistance = opDialog.edgeDistance;
        offsets.edgeDepth = opDialog.edgeDepth;
        const QuickFlipLayout layout = MakeQuickFlipLayout(part, stockSize, offsets);
        // Straight to the setups: a stock-changed broadcast would give both
        // setups the same depth.
        top.SetStock(layout.top);
        bottom.SetStock(layout.bottom);
        top.SetProgramZero(layout.topZero);
        bottom.SetProgramZero(layout.bottomZero);
        top.SetMaxDepth(layout.topDepth);
        bottom.SetMaxDepth(layout.bottomDepth);

        const MachineDefinition machine = controller->GetMachineStore().GetCurrentMachine();
        const Material material = doc->GetMaterial();
        const std::shared_ptr<tlOpFace> face = FirstOrNewOp<tlOpFace>(top);
        face->SetTool(opDialog.facingTool);
        face->SetMaxDepth(offsets.facingDepth);
        face->ApplyFeedsAndSpeeds(machine, material);
        face->SetEnabled(opDialog.faceEnabled);

        const std::shared_ptr<tlOpStockEdgePrep> edge = FirstOrNewOp<tlOpStockEdgePrep>(top);
        edge->SetMaxDepth(offsets.edgeDepth);
        edge->SetTool(opDialog.edgeTool);
        const Point removed =
            (layout.top->GetBounds().GetSize() - layout.bottom->GetBounds().GetSize()) / 2.0;
        edge->SetMargins(removed.x, removed.y);
        edge->ApplyFeedsAndSpeeds(machine, material);
        edge->SetEnabled(opDialog.edgeEnabled);

        job->SetWholeStock(false);
        job->SetMargin(kQuickFlipMarginMM);
        doc->Commit(CTolvaneDoc::Stale::AllOperations);
        RefreshShellView();
        return Result::Ok();
    }
};

const CCMDQuickFlip g_quickFlip;

} // namespace
