#include "commands/CCMDCapHoles.h"

#include "app/ControllerShell.h"
#include "app/Tolvane.h"
#include "commands/HolePreview.h"
#include "commands/extrusion.h"
#include "dialogs/dlgHoles.h"
#include "gui/TranslatedText.h"
#include "view/DrawPrimitives.h"
#include "view/Scene2.h"

#include "camlib/tools/Stock.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/HoleProbe.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include "tl/core/str.h"

#include <GL/glu.h>
#include <wx/app.h>
#include <wx/utils.h>

namespace {

constexpr int kDialogId = 10191;
constexpr int kCylinderSegments = 100;

CCMDCapHoles* g_instance = nullptr;
const CCMDCapHoles g_capHoles;

wxString Tr(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

void RefreshView()
{
    RefreshShellView();
}

} // namespace

std::shared_ptr<tlPolygonObject> MakeHoleCaps(const std::vector<hole>& holes)
{
    std::vector<CFace2> faces;
    PolygonTessellator* tessellator = GetTessellator();
    tessellator->SetWindingRule(GLU_TESS_WINDING_ODD);
    const Point up(0, 0, 1);
    for (const hole& h : holes) {
        if (!h.enabled) continue;
        for (const CPolylinef& profile : h.profiles) {
            tessellator->triangles.clear();
            tessellator->BeginPolygon();
            tessellator->AddContour(profile);
            tessellator->EndPolygon();
            for (const PolygonTessellator::Triangle& t : tessellator->triangles) {
                CFace2 face(t[0], t[1], t[2], up);
                face.FixOrder();
                face.CalcNormal();
                faces.push_back(face);
            }
        }
    }
    tessellator->triangles.clear();
    std::shared_ptr<tlPolygonObject> caps = MakeMeshObject(kCapObjectType, std::move(faces));
    caps->SetType(kCapObjectType);
    return caps;
}

CCMDCapHoles::CCMDCapHoles() : CCAMCommand(15, "capholes", false)
{
    g_instance = this;
}

CCMDCapHoles::~CCMDCapHoles()
{
    if (g_instance == this) g_instance = nullptr;
}

CCMDCapHoles* CCMDCapHoles::Instance()
{
    return g_instance;
}

void CCMDCapHoles::Stop()
{
    if (dialog) {
        dialog->SetReturnCode(wxID_CANCEL);
        dialog->Hide();
    }
}

Result CCMDCapHoles::Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&)
{
    const std::shared_ptr<CPolygonModel2> model =
        std::dynamic_pointer_cast<CPolygonModel2>(doc->GetGeometry());
    if (!model) return Result::Error("Cap Holes requires a polygon model");
    const double s = doc->GetUnits() == 1 ? 25.4 : 1.0;
    previewRise = doc->GetUnits() == 1 ? 20.0 : 1.0;

    dlgHoles holeDialog(GetShellWindow(), kDialogId, Tr("Hole Locations"), wxDefaultPosition,
                        wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxSTAY_ON_TOP | wxTAB_TRAVERSAL);
    holeDialog.diameterTolerance = 0.005;
    holeDialog.displayMM = controller->IsDisplayMM();
    Point modelMin;
    Point modelMax;
    model->GetMinMax(modelMin, modelMax);
    holeDialog.topZ = modelMax.z;
    holeDialog.bottomZ = modelMin.z;

    tl::Bounds box;
    if (const std::shared_ptr<const CStock> stock = doc->GetJob()->GetStock()) box = stock->GetBounds();
    box.Extend(modelMin);
    box.Extend(modelMax);
    bottomZ = box.GetMin().z;
    topZ = box.GetMax().z;

    // Finding and measuring read the model on a worker while the window
    // stays alive behind the busy window.
    bool found = false;
    RunWithBusyInfo(
        [&] {
            FindModelHoles(*model, holeDialog.holes, 0.005 * s);
            found = !holeDialog.holes.empty();
            if (found) MeasureHoles(*model, holeDialog.holes, HoleProbe::ForCapping(s));
        },
        toNarrow(tlGUI::Translate("Analyzing Geometry")));
    if (!found) {
        controller->Error(tlGUI::Translate("No holes were detected"));
        return Result::Ok();
    }

    dialog = &holeDialog;
    DrawPreview();
    RefreshView();
    const int code = RunHoleDialog(
        holeDialog, [this] { return IsStopping(); },
        [this] {
            DrawPreview();
            RefreshView();
        });
    RefreshView();
    dialog = nullptr;

    if (code == wxID_OK) {
        std::shared_ptr<tlPolygonObject> caps = MakeHoleCaps(holeDialog.holes);
        if (caps->GetTriangleCount() > 0) {
            model->AddObject(std::move(caps));
            doc->Commit(CTolvaneDoc::Stale::AllOperations);
        }
    }
    ClearPreview();
    RefreshView();
    return Result::Ok();
}

void CCMDCapHoles::DrawPreview()
{
    if (!dialog) return;
    ClearPreview();
    const HolePreview preview =
        MakeHolePreview(dialog->holes, dialog->selectedRow, topZ, bottomZ, previewRise, kCylinderSegments);
    scene2::registry& registry = scene2::registry::Get();
    previewHandles.push_back(registry.AddPolylines(preview.lines, scene2::color(1.0f, 1.0f, 1.0f, 1.0f)));
    if (!preview.selected.empty())
        previewHandles.push_back(registry.AddMesh(preview.selected, scene2::color(1.0f, 0.2f, 0.2f, 0.8f)));
    if (!preview.others.empty())
        previewHandles.push_back(registry.AddMesh(preview.others, scene2::color(0.9f, 0.9f, 0.9f, 0.35f)));
}

void CCMDCapHoles::ClearPreview()
{
    scene2::registry::Get().Remove(previewHandles);
}
