/*
 * Carries the holes of a polygon model through to drilling operations in one pass. The hole flow
 * finds them and lets the user pick, and the picked holes become a vector of drill groups. That
 * vector is then the shared working state: stored settings are loaded into it, tool numbers are
 * assigned, the dialog edits it in place, and operations are made from it. The order matters,
 * since each stage relies on what the one before it put into the groups. The job gains operations
 * only after the last dialog returns OK.
 */
#include "commands/CCMDDrill.h"

#include "commands/DrillPlan.h"
#include "commands/OperationCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "dialogs/dlgSelectDrills.h"
#include "platform/TranslatedText.h"

#include "camlib/tools/GuiPlatform.h"
#include "camlib/tools/ToolLibrary.h"
#include "tl/core/json_value.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/HoleProbe.h"
#include "tolvane/model/PolygonModel2.h"

#include <string>

namespace {

constexpr int kDrillDialogId = 10195;
// The edge-loop fit's tolerance: 0.005 inch.
constexpr double kHoleFitTolerance = 0.127;

CCMDDrill* g_instance = nullptr;
const CCMDDrill g_drill;

wxString Tr(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

// Only the look is decided here; the command hands it to the hole flow together with the unit
// setting and a stop test.
HolePreviewStyle DrillPreviewStyle()
{
    HolePreviewStyle style;
    style.rise = 20.0;
    style.segments = 120;
    style.others = scene2::color(0.49f, 0.49f, 0.49f, 1.0f);
    style.selected = scene2::color(0.49f, 0.25f, 0.25f, 1.0f);
    return style;
}

} // namespace

CCMDDrill::CCMDDrill() : CCAMCommand(kAvailable3Axis | kAvailableMesh, "drill", false)
{
    g_instance = this;
}

CCMDDrill::~CCMDDrill()
{
    if (g_instance == this) g_instance = nullptr;
}

CCMDDrill* CCMDDrill::Instance()
{
    return g_instance;
}

// Passes the stop on to the hole flow, whose list may be open at that moment.
void CCMDDrill::Stop()
{
    holeFlow.Stop();
}

Result CCMDDrill::Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args)
{
    const std::shared_ptr<CJob> job = doc->GetJob();
    // An operation id in the arguments is a request to edit. It is refused before any geometry is
    // examined, and the result of the lookup is dropped.
    if (const std::string uuid = OperationFlow::ReadOperationId(args); !uuid.empty()) {
        (void)FindMachineOpByUuid(job, uuid);
        return Result::Error("Drill edit not supported");
    }
    const std::shared_ptr<CPolygonModel2> model =
        std::dynamic_pointer_cast<CPolygonModel2>(doc->GetGeometry());
    // The cast also yields null for geometry of another class, so such a model gets the same error
    // as a missing one.
    if (!model) return Result::Error("No valid geometry.");
    if (job->GetSetupCount() == 0) return Result::Error("Job has no setups");

    const HoleFlow::Found found =
        holeFlow.Find(*model, *job, {kHoleFitTolerance, HoleProbe::ForDrilling()}, GuiPlatform::Get());
    // A model without matching holes is not an error: the command ends with Ok and leaves the job
    // alone.
    if (found == HoleFlow::Found::None) return Result::Ok();
    // Unmeasured loops have no depth a drill could be sent to.
    if (found == HoleFlow::Found::Unmeasured) return Result::Error("No valid geometry.");
    if (holeFlow.ShowList(controller->IsDisplayMM(), DrillPreviewStyle(), [this] { return IsStopping(); }) !=
        wxID_OK)
        return Result::Cancelled();

    // Plans from the holes as they stand after the list was confirmed, so this must not move above
    // ShowList.
    std::vector<DrillGroup> groups = PlanDrillGroups(holeFlow.GetHoles());
    Preferences* prefs = CTolvane::GetPreferences();
    prefs->SetDirty();
    json_value& drills = (*prefs)["drills"];
    // Stored settings go in before the numbering below, which therefore works on the groups as
    // they will be shown.
    LoadDrillSettings(drills, groups);
    // Every drill is a cutter of its own: a number the job's other cutters
    // or another drill already carry would have the program refused, and
    // one the library gives another cutter would have a machine whose tool
    // table follows the library load that cutter for the drill.
    const std::vector<ToolUse> cutters = JobCutters(*job);
    const ToolLibrary* library = doc->GetToolLibrary();
    NumberDrillGroups(groups, cutters, library, doc->GetUnits());

    dlgSelectDrills drillDialog(GetDialogParent(), kDrillDialogId, Tr("Select Drills"), wxDefaultPosition,
                                wxSize(400, 300), wxDEFAULT_DIALOG_STYLE | wxTAB_TRAVERSAL);
    drillDialog.metric = controller->IsDisplayMM();
    // The dialog receives pointers to these locals, so they must outlive it. What the user edits
    // is in `groups` when ShowModal returns.
    drillDialog.groups = &groups;
    drillDialog.cutters = &cutters;
    drillDialog.library = library;
    drillDialog.units = doc->GetUnits();
    if (drillDialog.ShowModal() != wxID_OK) return Result::Cancelled();

    // Reached only after OK, so settings changed in a cancelled dialog are not written back.
    StoreDrillSettings((*prefs)["drills"], groups);
    AddDrillOperations(*job, groups, doc->GetUnits());
    // Adding operations leaves the existing ones valid, so nothing is marked stale, and no undo
    // entry is passed.
    doc->Commit(CTolvaneDoc::Stale::Nothing);
    return Result::Ok();
}
