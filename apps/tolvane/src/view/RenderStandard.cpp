/*
 * Builds what the 3-D view shows of a document and draws one frame of it. Render passes the
 * geometry, or null while it is hidden, and the job to two update functions that turn them into
 * registry objects, then draws the overlay scene and after it the registry. PassState keeps the
 * registry handles of the last build in three lists, so the next build can remove exactly its own
 * objects. Model and envelope objects stay until the geometry object or its change count differs;
 * job objects are replaced on each update. Both updates look up the GL buffer functions first, so
 * a context must be current.
 */
#include "view/RenderStandard.h"

#include "relief/ReliefModel.h"
#include "view/DrawPrimitives.h"
#include "view/GLFunctions.h"
#include "view/Scene.h"
#include "view/Scene2.h"
#include "view/ViewServices.h"

#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"
#include "tolvane/model/PolygonModel2.h"
#include "tolvane/model/PolygonObject.h"
#include "tolvane/model/PolygonSupport.h"

#include <utility>

namespace {

// The pass's caches; touched only on the painting thread.
struct PassState
{
    std::vector<int> modelHandles;
    std::vector<int> envelopeHandles;
    std::vector<int> jobHandles;
    // A weak pointer rather than the raw address: a new model allocated
    // where a freed one lived must not pass for the old one.
    std::weak_ptr<CGeometry> lastGeometry;
    // True only after a build from a non-null geometry; an update with null clears it along with
    // the handles.
    bool builtForGeometry = false;
    // Change count of the geometry at the last build, -1 when nothing was built.
    int lastChangeCount = -1;
    tlGL::BufferFunctions gl;
};

PassState& Pass()
{
    // Allocated once and never deleted, so no destructor of these caches runs at program exit.
    static PassState* state = new PassState();
    return *state;
}

// Two pointers count as the same geometry when neither orders before the other by owner. This
// compares control blocks, not addresses, and works on an expired weak pointer without locking it.
// The stored weak pointer keeps its control block allocated, so a later geometry cannot get the
// same one.
bool SameGeometry(const std::weak_ptr<CGeometry>& a, const std::shared_ptr<CGeometry>& b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

} // namespace

// Sets the flag whatever the pointer is, whereas SetAttached derives the flag from it.
void CRenderController::Attach(tlGL::RenderState* context)
{
    m_attached = true;
    SetContext(context);
}

void CRenderController::Detach()
{
    m_attached = false;
    SetContext(nullptr);
}

void CRenderController::SetAttached(tlGL::RenderState* context)
{
    m_attached = context != nullptr;
    SetContext(context);
}

std::shared_ptr<CRenderStandard> CRenderStandard::Create()
{
    return std::shared_ptr<CRenderStandard>(new CRenderStandard());
}

void CRenderStandard::Render(bool interacting, CTolvaneDoc* doc)
{
    if (!m_context || !doc) return;
    const bool hiding = view::IsGeometryHidden();
    const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
    // Hiding the part passes null, which removes its objects and forgets the build; showing it
    // again therefore builds everything anew, even if the geometry did not change.
    UpdateModelDisplay(!hiding ? geometry : nullptr, m_context);
    if (const std::shared_ptr<CJob> job = doc->GetJob()) UpdateJobDisplay(job, m_context, interacting);
    tl::scene::Get().Draw(m_context);
    scene2::registry::Get().Draw(m_context);
}

tl::Bounds CRenderStandard::GetBounds(bool, CTolvaneDoc*)
{
    tl::Bounds box;
    box.ExtendBounds(tl::scene::Get().GetBounds());
    box.ExtendBounds(scene2::registry::Get().GetBounds());
    return box;
}

bool EnsureBufferFunctions()
{
    PassState& pass = Pass();
    // A failed lookup leaves the table incomplete, so the next call tries again; once all entries
    // are found the call costs only the check.
    if (!pass.gl.AllFound()) tlGL::LoadBufferFunctions(pass.gl);
    return pass.gl.AllFound();
}

void UpdateModelDisplay(std::shared_ptr<CGeometry> geometry, tlGL::RenderState*)
{
    if (!EnsureBufferFunctions()) return;
    PassState& pass = Pass();
    // The usual case for a frame: same object, same count, so the registered meshes and their
    // uploaded buffers are kept. Any code that alters the geometry must raise its change count, or
    // the view goes on showing the old shape.
    if (geometry && pass.builtForGeometry && SameGeometry(pass.lastGeometry, geometry) &&
        geometry->GetChangeCount().GetCount() == pass.lastChangeCount)
        return;

    scene2::registry& registry = scene2::registry::Get();
    // Remove also empties the vectors, so the push_back calls below start a fresh list.
    registry.Remove(pass.modelHandles);
    registry.Remove(pass.envelopeHandles);
    pass.lastGeometry = geometry;
    pass.builtForGeometry = geometry != nullptr;
    pass.lastChangeCount = geometry ? geometry->GetChangeCount().GetCount() : -1;
    if (!geometry) return;

    if (const auto* model = dynamic_cast<const CPolygonModel2*>(geometry.get())) {
        for (int i = 0; i < model->GetObjectCount(); ++i) {
            const std::shared_ptr<tlPolygonObject> obj = model->GetObject(i);
            const int meshHandle = registry.AddMesh(obj->GetTriangles(), scene2::gold);
            pass.modelHandles.push_back(meshHandle);
            std::vector<CPolylinef> edges;
            obj->GetEdges(edges);
            if (!edges.empty()) {
                // The edges are pushed last, so back() below names them, while the faces are
                // reached through meshHandle.
                pass.modelHandles.push_back(registry.AddPolylines(edges, scene2::dark_gray_alt));
                // The placement is the identity except while objects are
                // being arranged; faces and edges move together then.
                const glm::mat4 m = obj->GetTransform().GetMatrix(obj->GetBounds());
                registry.SetTransform(pass.modelHandles.back(), m);
                registry.SetTransform(meshHandle, m);
            }
        }
        for (int i = 0; i < model->GetSupportCount(); ++i)
            pass.modelHandles.push_back(registry.AddMesh(model->GetSupport(i).GetTriangles(), scene2::red));
    }
    if (const auto* relief = dynamic_cast<const tlReliefModel*>(geometry.get())) {
        std::vector<CFace2> triangles;
        TriangulateRelief(*relief, triangles);
        pass.modelHandles.push_back(registry.AddMesh(triangles, scene2::gold));
    }

    const tl::Bounds b = geometry->GetBounds(false);
    if (!b.IsValid()) return;
    // Centre of the part in x and y, at its lowest z. For bounds (0, 0, -5) to (100, 50, 0) this
    // gives (50, 25, -5); with a travel of 200 by 100, half is (100, 50, 0) and the area runs from
    // (-50, -25) to (150, 75) at z = -5.
    Point c = (b.GetMax() + b.GetMin()) * 0.5;
    c.z = b.GetMin().z;
    double travelX = 0.0, travelY = 0.0;
    view::GetMachineTravel(travelX, travelY);
    const Point half(travelX * 0.5, travelY * 0.5, 0.0);
    std::vector<CFace2> tris;
    AddQuadXY(c - half, c + half, tris);
    // The alpha of 0.35 makes this mesh transparent, so the registry draws it after the opaque
    // objects and blends it over them.
    pass.envelopeHandles.push_back(registry.AddMesh(tris, scene2::color(0.29f, 0.29f, 0.29f, 0.35f)));
    // The area lies in the plane of the part's lowest point, where a
    // relief's floor is: the floor covers it.
    registry.SetPushedBack(pass.envelopeHandles.back(), true);
    std::vector<CPolylinef> outline;
    AddRectangleOutline(c - half, c + half, outline);
    pass.envelopeHandles.push_back(registry.AddPolylines(outline, scene2::dark_gray));
}

void UpdateJobDisplay(std::shared_ptr<CJob> job, tlGL::RenderState*, bool interacting)
{
    if (!EnsureBufferFunctions() || !job) return;
    PassState& pass = Pass();
    scene2::registry& registry = scene2::registry::Get();
    // The job has no change check like the model's: its objects are dropped and built again on
    // each call, so handles from an earlier call are no longer valid.
    registry.Remove(pass.jobHandles);

    for (const std::shared_ptr<cam_setup>& setup : job->GetSetups())
        if (setup) AddProgramZeroMarker(registry, *job, *setup, interacting, pass.jobHandles);

    const std::shared_ptr<const CStock> stock = job->GetStock();
    // Without stock there is no top height to place the lines on, so only the program zero markers
    // are shown.
    if (!stock) return;
    const tl::Bounds stockBox = stock->GetBounds();
    const double top = stockBox.GetMax().z;

    std::vector<CPolylinef> lines;
    for (const CPolyline& boundary : std::as_const(*job).GetMachineBoundary()) {
        // Height and closure are changed on a copy; the job's own boundary stays as it is.
        CPolyline copy = boundary;
        copy.SetZ(top);
        copy.Close();
        lines.emplace_back(copy);
    }
    // An empty list still gets a handle, but such an object has no vertices to upload and draws
    // nothing.
    pass.jobHandles.push_back(registry.AddPolylines(lines, scene2::magenta));

    lines.clear();
    for (const CPolyline& region : std::as_const(*job).GetMachineExclusion()) {
        CPolylinef copy(region);
        copy.SetZ(top);
        AddHatchFill(copy, GetDefaultClearanceMM(job), lines);
    }
    pass.jobHandles.push_back(registry.AddPolylines(lines, scene2::red));

    lines.clear();
    AddBoxEdges(stockBox.GetMin(), stockBox.GetMax(), lines);
    pass.jobHandles.push_back(registry.AddPolylines(lines, scene2::dark_gray));
}

tl::Bounds GetDisplayBounds(std::shared_ptr<CJob>)
{
    return scene2::registry::Get().GetBounds();
}

void TriangulateRelief(int width, int height, const std::function<Point(int x, int y)>& gridPoint,
                       std::vector<CFace2>& triangles)
{
    if (width < 2 || height < 2) return;
    // Reserves for width times height cells, slightly more than the (width - 1) * (height - 1)
    // that exist: a 3 by 3 grid reserves 18 and adds 8. The factors are widened before
    // multiplying, so a large grid does not overflow int.
    triangles.reserve(triangles.size() +
                      2 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y + 1 < height; ++y)
        for (int x = 0; x + 1 < width; ++x) {
            const Point p00 = gridPoint(x, y), p10 = gridPoint(x + 1, y);
            const Point p11 = gridPoint(x + 1, y + 1), p01 = gridPoint(x, y + 1);
            // Both cross products point the same way. On a flat unit cell the first is (1,0,0) x
            // (0,1,0) and the second (-1,0,0) x (0,-1,0), and both give (0,0,1). The length is
            // twice the triangle's area.
            triangles.emplace_back(p00, p10, p01, (p10 - p00).Cross(p01 - p00));
            triangles.emplace_back(p11, p01, p10, (p01 - p11).Cross(p10 - p11));
        }
}

void TriangulateRelief(const tlReliefModel& relief, std::vector<CFace2>& triangles)
{
    // The relief changes only on this thread (smoothing hands its grids over
    // here), so the grid read here is the one the points come from.
    const std::shared_ptr<ReliefGrid> grid = relief.GetGrid();
    if (!grid) return;
    // The lambda borrows the relief by reference, which is enough because it is called only during
    // this call.
    TriangulateRelief(
        grid->GetWidth(), grid->GetHeight(), [&relief](int x, int y) { return relief.GetGridPoint(x, y); },
        triangles);
}

const std::vector<int>& GetModelHandles()
{
    // A reference to the live list, so its contents change with the next model update.
    return Pass().modelHandles;
}

const std::vector<int>& GetEnvelopeHandles()
{
    return Pass().envelopeHandles;
}

const std::vector<int>& GetJobHandles()
{
    return Pass().jobHandles;
}
