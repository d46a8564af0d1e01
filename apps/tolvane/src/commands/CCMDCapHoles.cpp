/*
 * Finds the round holes of a polygon model, lets the user choose among them in a list, and closes
 * the enabled ones with flat triangles. `Run` drives the shared hole flow through its two stages,
 * finding and listing, and passes the remaining holes to `MakeHoleCaps`. Its result joins the
 * model as one object.
 */
#include "commands/CCMDCapHoles.h"

#include "commands/extrusion.h"
#include "controller/Tolvane.h"
#include "view/Scene2.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/HoleProbe.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include <GL/glu.h>
#include <wx/defs.h>

namespace {

CCMDCapHoles* g_instance = nullptr;
const CCMDCapHoles g_capHoles;

HolePreviewStyle CapPreviewStyle(bool millimetreJob)
{
    HolePreviewStyle style;
    style.rise = millimetreJob ? 20.0 : 1.0;
    style.segments = 100;
    style.others = scene2::color(0.9f, 0.9f, 0.9f, 0.35f);
    style.selected = scene2::color(1.0f, 0.2f, 0.2f, 0.8f);
    return style;
}

} // namespace

std::shared_ptr<tlPolygonObject> MakeHoleCaps(const std::vector<hole>& holes)
{
    std::vector<CFace2> faces;
    PolygonTessellator* tessellator = GetTessellator();
    // The tessellator is shared by the whole process, so the winding rule is set on each call
    // instead of being taken for granted.
    tessellator->SetWindingRule(GLU_TESS_WINDING_ODD);
    const Point up(0, 0, 1);
    for (const hole& h : holes) {
        if (!h.enabled) continue;
        for (const CPolylinef& profile : h.profiles) {
            // Emptied for each profile, otherwise the triangles of the previous one would be added
            // again. As every profile is a polygon of its own, overlapping profiles do not cancel
            // each other under the odd rule.
            tessellator->triangles.clear();
            tessellator->BeginPolygon();
            tessellator->AddContour(profile);
            tessellator->EndPolygon();
            for (const PolygonTessellator::Triangle& t : tessellator->triangles) {
                CFace2 face(t[0], t[1], t[2], up);
                // The vertex order is settled against `up` first, because the normal is then
                // calculated from the vertices.
                face.FixOrder();
                face.CalcNormal();
                faces.push_back(face);
            }
        }
    }
    // Leaves no triangles behind for the next user of the shared tessellator.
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
    holeFlow.Stop();
}

Result CCMDCapHoles::Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&)
{
    const std::shared_ptr<CPolygonModel2> model =
        std::dynamic_pointer_cast<CPolygonModel2>(doc->GetGeometry());
    if (!model) return Result::Error("Cap Holes requires a polygon model");
    const bool millimetreJob = doc->GetUnits() == 1;
    // Scales inch lengths to the document's unit: 0.005 becomes 0.127 in a millimetre job.
    const double s = millimetreJob ? 25.4 : 1.0;
    if (holeFlow.Find(*model, *doc->GetJob(), {0.005 * s, HoleProbe::ForCapping(s)}, *controller) ==
        HoleFlow::Found::None)
        return Result::Ok();
    if (holeFlow.ShowList(controller->IsDisplayMM(), CapPreviewStyle(millimetreJob),
                          [this] { return IsStopping(); }) == wxID_OK) {
        std::shared_ptr<tlPolygonObject> caps = MakeHoleCaps(holeFlow.GetHoles());
        // With every hole disabled there are no triangles, and neither the model nor the
        // operations are touched.
        if (caps->GetTriangleCount() > 0) {
            model->AddObject(std::move(caps));
            doc->Commit(CTolvaneDoc::Stale::AllOperations);
        }
    }
    return Result::Ok();
}
