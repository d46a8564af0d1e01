#include "commands/CCMDDrill.h"

#include "app/ControllerShell.h"
#include "app/Preferences.h"
#include "app/Tolvane.h"
#include "commands/DrillPlan.h"
#include "commands/HolePreview.h"
#include "commands/OperationCommand.h"
#include "dialogs/dlgHoles.h"
#include "dialogs/dlgSelectDrills.h"
#include "gui/TranslatedText.h"
#include "view/Scene.h"

#include "camlib/tools/GuiPlatform.h"
#include "camlib/tools/Stock.h"
#include "tl/core/json_value.h"
#include "tl/core/str.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/HoleProbe.h"
#include "tolvane/model/PolygonModel2.h"

#include <string>

namespace {

constexpr int kHoleDialogId = 10191;
constexpr int kDrillDialogId = 10195;
constexpr int kCylinderSegments = 120;
constexpr double kPreviewRise = 20.0;
constexpr double kDiameterTolerance = 0.005;
// The edge-loop fit's tolerance: 0.005 inch.
constexpr double kHoleFitTolerance = 0.127;

CCMDDrill* g_instance = nullptr;
const CCMDDrill g_drill;

wxString Tr(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

void RefreshView()
{
    RefreshShellView();
}

} // namespace

CCMDDrill::CCMDDrill() : CCAMCommand(kAvailable3Axis | kAvailableMesh, "drill", false)
{
    g_instance = this;
}

CCMDDrill::~CCMDDrill()
{
    previewObjects.clear();
    if (g_instance == this) g_instance = nullptr;
}

CCMDDrill* CCMDDrill::Instance()
{
    return g_instance;
}

void CCMDDrill::Stop()
{
    if (holeDialog) {
        holeDialog->SetReturnCode(wxID_CANCEL);
        holeDialog->Hide();
    }
}

Result CCMDDrill::Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args)
{
    const std::shared_ptr<CJob> job = doc->GetJob();
    if (const std::string uuid = OperationFlow::ReadOperationId(args); !uuid.empty()) {
        (void)FindMachineOpByUuid(job, uuid);
        return Result::Error("Drill edit not supported");
    }
    const std::shared_ptr<CPolygonModel2> model =
        std::dynamic_pointer_cast<CPolygonModel2>(doc->GetGeometry());
    if (!model) return Result::Error("No valid geometry.");
    if (job->GetSetupCount() == 0) return Result::Error("Job has no setups");
    previewRise = kPreviewRise;

    dlgHoles holes(GetShellWindow(), kHoleDialogId, Tr("Hole Locations"), wxDefaultPosition, wxSize(400, 300),
                   wxCAPTION | wxSYSTEM_MENU | wxSTAY_ON_TOP | wxTAB_TRAVERSAL);
    holes.displayMM = controller->IsDisplayMM();
    holes.diameterTolerance = kDiameterTolerance;

    Point modelMin;
    Point modelMax;
    model->GetMinMax(modelMin, modelMax);
    tl::Bounds box;
    if (const std::shared_ptr<const CStock> stock = job->GetStock()) box = stock->GetBounds();
    box.Extend(modelMin);
    box.Extend(modelMax);
    previewTopZ = box.GetMax().z;
    previewBottomZ = box.GetMin().z;
    holes.topZ = modelMax.z;
    holes.bottomZ = modelMin.z;

    // Finding and measuring read the model on a worker while the window
    // stays alive behind the busy window.
    bool found = false;
    bool measured = false;
    RunWithBusyInfo(
        [&] {
            FindModelHoles(*model, holes.holes, kHoleFitTolerance);
            found = !holes.holes.empty();
            if (found) measured = MeasureHoles(*model, holes.holes, HoleProbe::ForDrilling());
        },
        toNarrow(tlGUI::Translate("Analyzing Geometry")));
    if (!found) {
        GuiPlatform::Get().Error(tlGUI::Translate("No holes were detected"));
        return Result::Ok();
    }
    // Unmeasured loops have no depth a drill could be sent to.
    if (!measured) return Result::Error("No valid geometry.");

    holeDialog = &holes;
    UpdatePreview();
    RefreshView();
    const int holesCode = RunHoleDialog(
        holes, [this] { return IsStopping(); },
        [this] {
            UpdatePreview();
            RefreshView();
        });
    previewObjects.clear();
    RefreshView();
    holeDialog = nullptr;
    if (holesCode != wxID_OK) return Result::Cancelled();

    std::vector<DrillGroup> groups = PlanDrillGroups(holes.holes);
    Preferences* prefs = CTolvane::GetPreferences();
    prefs->SetDirty();
    json_value& drills = (*prefs)["drills"];
    LoadDrillSettings(drills, groups);

    dlgSelectDrills drillDialog(GetShellWindow(), kDrillDialogId, Tr("Select Drills"), wxDefaultPosition,
                                wxSize(400, 300), wxDEFAULT_DIALOG_STYLE | wxTAB_TRAVERSAL);
    drillDialog.metric = controller->IsDisplayMM();
    drillDialog.groups = &groups;
    if (drillDialog.ShowModal() != wxID_OK) return Result::Cancelled();

    StoreDrillSettings((*prefs)["drills"], groups);
    AddDrillOperations(*job, groups, doc->GetUnits());
    doc->Commit(CTolvaneDoc::Stale::Nothing);
    return Result::Ok();
}

void CCMDDrill::UpdatePreview()
{
    if (!holeDialog) return;
    previewObjects.clear();
    const HolePreview preview = MakeHolePreview(holeDialog->holes, holeDialog->selectedHole, previewTopZ,
                                                previewBottomZ, previewRise, kCylinderSegments);
    tl::scene& scene = tl::scene::Get();
    previewObjects.push_back(scene.AddPolylines(preview.lines, scene2::color(1.0f, 1.0f, 1.0f, 1.0f)));
    previewObjects.push_back(scene.AddTriangles(preview.others, scene2::color(0.49f, 0.49f, 0.49f, 1.0f)));
    previewObjects.push_back(scene.AddTriangles(preview.selected, scene2::color(0.49f, 0.25f, 0.25f, 1.0f)));
}
