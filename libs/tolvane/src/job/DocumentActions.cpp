#include "tolvane/job/DocumentActions.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/Stock.h"
#include "camlib/tools/StoredTool.h"
#include "camlib/tools/ToolLibrary.h"
#include "tl/core/translate.h"
#include "tl/geometry/Transform.h"
#include "tolvane/job/EventWatcher.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/job/Undo.h"
#include "tolvane/model/CGeometry.h"
#include "tolvane/model/PolygonModel2.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace document_actions {

namespace {

using Rotation = bool (CGeometry::*)(const Point&, double);

void ScaleRegions(std::vector<CPolyline>& lines, double sx, double sy, double sz)
{
    for (CPolyline& line : lines) {
        for (int i = 0; i < line.Size(); ++i) {
            line[i].x *= sx;
            line[i].y *= sy;
            line[i].z *= sz;
        }
    }
}

/// Where the job sits on the part, as the job file keeps it: the stock,
/// every setup's program zero with the modes that place it, and the maximum
/// depth. Moving, scaling or turning the part refits all of it; its undo
/// puts back exactly this.
struct Placement
{
    std::shared_ptr<const CStock> stock;
    std::vector<CProgramZero> zeros;
    int modes[3] = {0, 0, 1};
    double maxDepth = 0.0;
};

Placement CapturePlacement(const CJob& job)
{
    Placement placement;
    placement.stock = job.GetStock();
    for (const std::shared_ptr<cam_setup>& setup : job.GetSetups())
        placement.zeros.push_back(setup->GetProgramZero());
    job.GetProgramZeroModes(placement.modes[0], placement.modes[1], placement.modes[2]);
    placement.maxDepth = job.GetMaxDepth();
    return placement;
}

void RestorePlacement(CJob& job, const Placement& placement)
{
    // The stock first: its broadcast lets the depth rule set the depth from
    // its height, which the stored depth then overrides.
    job.SetStock(placement.stock);
    if (!placement.zeros.empty()) job.SetProgramZero(placement.zeros.front().GetOrigin());
    job.SetProgramZeroModes(placement.modes[0], placement.modes[1], placement.modes[2]);
    const std::vector<std::shared_ptr<cam_setup>> setups = job.GetSetups();
    for (size_t i = 0; i < setups.size() && i < placement.zeros.size(); ++i)
        setups[i]->SetProgramZero(placement.zeros[i]);
    job.SetMaxDepth(placement.maxDepth);
}

/// The mesh part's objects as they were before an edit of the whole part,
/// each beside the object it copies. Turned, scaled or moved back, their
/// single-precision points come back only to rounding (and a turn rebuilds
/// the edge lists in another order), so the undo puts these copies back.
/// That is one copy of the mesh per entry, as an arrangement's entry holds
/// for the objects it moved; a relief keeps no copy and is edited back.
using ObjectsBefore =
    std::vector<std::pair<std::weak_ptr<tlPolygonObject>, std::shared_ptr<const tlPolygonObject>>>;

ObjectsBefore CaptureObjects(const CGeometry& geometry)
{
    ObjectsBefore saved;
    if (const auto* mesh = dynamic_cast<const CPolygonModel2*>(&geometry)) {
        saved.reserve(static_cast<std::size_t>(mesh->GetObjectCount()));
        for (const std::shared_ptr<tlPolygonObject>& object : mesh->GetObjects())
            saved.emplace_back(object, object->Clone());
    }
    return saved;
}

/// After the edit made backwards: each object the edit found takes its copy
/// back and stays the same object, so an older arrangement's entry still
/// finds it; objects added since (hole caps) keep the backward edit. Then
/// the geometry-changed broadcast, once the part is final.
void RestoreObjects(CGeometry& geometry, const ObjectsBefore& saved)
{
    if (auto* mesh = dynamic_cast<CPolygonModel2*>(&geometry); mesh && !saved.empty()) {
        const std::vector<std::shared_ptr<tlPolygonObject>>& list = mesh->GetObjectList();
        for (const auto& [weakObject, copy] : saved) {
            const std::shared_ptr<tlPolygonObject> object = weakObject.lock();
            if (object && std::find(list.begin(), list.end(), object) != list.end())
                object->RestoreFrom(*copy);
        }
        mesh->ObjectsChanged();
    }
    CEventWatcher::PostGeometryChanged();
}

/// A stock of the job's current kind filling the geometry's box.
std::shared_ptr<const CStock> StockFittedToGeometry(const CTolvaneDoc& doc)
{
    return doc.GetJob()->GetStock()->CreateFromBox(doc.GetGeometry()->GetBounds(CTransform(), true));
}

/// One turn of a sequence: the edit and its angle in degrees.
struct Turn
{
    Rotation rotate;
    double degrees;
};

/// Makes the turns in order, each on the part as the previous left it, and
/// fits the stock. One entry and one copy of the objects for them all.
std::shared_ptr<undo::tlUndo> Rotate(const std::shared_ptr<CTolvaneDoc>& doc, const Point& centre,
                                     std::vector<Turn> turns, const char* name)
{
    const Placement before = CapturePlacement(*doc->GetJob());
    ObjectsBefore objects = CaptureObjects(*doc->GetGeometry());
    bool turned = false;
    for (const Turn& turn : turns)
        turned = (doc->GetGeometry().get()->*turn.rotate)(centre, turn.degrees) || turned;
    if (turned) CEventWatcher::PostGeometryChanged();
    FitStockToGeometry(doc);
    const std::weak_ptr<CTolvaneDoc> weak = doc;
    return tlUndoFunction::Create(GetTranslatedText(name), [weak, centre, turns = std::move(turns), before,
                                                            objects = std::move(objects)] {
        const std::shared_ptr<CTolvaneDoc> d = weak.lock();
        if (!d) return false;
        for (auto turn = turns.rbegin(); turn != turns.rend(); ++turn)
            (d->GetGeometry().get()->*turn->rotate)(centre, -turn->degrees);
        RestoreObjects(*d->GetGeometry(), objects);
        RestorePlacement(*d->GetJob(), before);
        return true;
    });
}

} // namespace

void ScaleDocument(const std::shared_ptr<CTolvaneDoc>& doc, double sx, double sy, double sz)
{
    doc->GetGeometry()->ScaleAndNotify(sx, sy, sz);
    const std::shared_ptr<CJob> job = doc->GetJob();
    job->SetStock(job->GetStock()->ScaleAboutCenter(sx, sy, sz));
    ScaleRegions(job->GetMachineBoundary(), sx, sy, sz);
    ScaleRegions(job->GetMachineExclusion(), sx, sy, sz);
}

std::shared_ptr<undo::tlUndo> ScaleGeometry(const std::shared_ptr<CTolvaneDoc>& doc, double sx, double sy,
                                            double sz)
{
    const Placement before = CapturePlacement(*doc->GetJob());
    const std::vector<CPolyline> boundary = doc->GetJob()->GetMachineBoundary();
    const std::vector<CPolyline> exclusion = doc->GetJob()->GetMachineExclusion();
    ObjectsBefore objects = CaptureObjects(*doc->GetGeometry());
    ScaleDocument(doc, sx, sy, sz);
    FitStockToGeometry(doc);
    doc->GetJob()->SetProgramZeroModes(0, 0, 1);
    const std::weak_ptr<CTolvaneDoc> weak = doc;
    return tlUndoFunction::Create(
        GetTranslatedText("Scale Geometry"),
        [weak, sx, sy, sz, before, boundary, exclusion, objects = std::move(objects)] {
            const std::shared_ptr<CTolvaneDoc> d = weak.lock();
            if (!d) return false;
            d->GetGeometry()->Scale(1.0 / sx, 1.0 / sy, 1.0 / sz);
            RestoreObjects(*d->GetGeometry(), objects);
            // Scaled back, a region's points could drift from what was drawn.
            d->GetJob()->GetMachineBoundary() = boundary;
            d->GetJob()->GetMachineExclusion() = exclusion;
            RestorePlacement(*d->GetJob(), before);
            return true;
        });
}

std::shared_ptr<undo::tlUndo> TranslateGeometry(const std::shared_ptr<CTolvaneDoc>& doc, const Point& offset)
{
    const std::shared_ptr<CJob> job = doc->GetJob();
    const Placement before = CapturePlacement(*job);
    ObjectsBefore objects = CaptureObjects(*doc->GetGeometry());
    doc->GetGeometry()->TranslateAndNotify(offset);
    job->SetStock(job->GetStock()->Translate(offset));
    job->SetProgramZeroModes(0, 0, 1);
    const std::weak_ptr<CTolvaneDoc> weak = doc;
    return tlUndoFunction::Create(GetTranslatedText("Translate Geometry"),
                                  [weak, offset, before, objects = std::move(objects)] {
                                      const std::shared_ptr<CTolvaneDoc> d = weak.lock();
                                      if (!d) return false;
                                      d->GetGeometry()->Translate(Point(0, 0, 0) - offset);
                                      RestoreObjects(*d->GetGeometry(), objects);
                                      RestorePlacement(*d->GetJob(), before);
                                      return true;
                                  });
}

std::shared_ptr<undo::tlUndo> RotateGeometryX(const std::shared_ptr<CTolvaneDoc>& doc, const Point& centre,
                                              double degrees)
{
    return Rotate(doc, centre, {{&CGeometry::RotateX, degrees}}, "Rotate X Geometry");
}

std::shared_ptr<undo::tlUndo> RotateGeometryY(const std::shared_ptr<CTolvaneDoc>& doc, const Point& centre,
                                              double degrees)
{
    return Rotate(doc, centre, {{&CGeometry::RotateY, degrees}}, "Rotate Y Geometry");
}

std::shared_ptr<undo::tlUndo> RotateGeometryZ(const std::shared_ptr<CTolvaneDoc>& doc, const Point& centre,
                                              double degrees)
{
    return Rotate(doc, centre, {{&CGeometry::RotateZ, degrees}}, "Rotate Z Geometry");
}

std::shared_ptr<undo::tlUndo> RotateGeometry(const std::shared_ptr<CTolvaneDoc>& doc, const Point& centre,
                                             const Point& degrees)
{
    std::vector<Turn> turns;
    if (degrees.z != 0.0) turns.push_back({&CGeometry::RotateZ, degrees.z});
    if (degrees.x != 0.0) turns.push_back({&CGeometry::RotateX, degrees.x});
    if (degrees.y != 0.0) turns.push_back({&CGeometry::RotateY, degrees.y});
    if (turns.empty()) return nullptr;
    return Rotate(doc, centre, std::move(turns), "Rotate Geometry");
}

std::shared_ptr<undo::tlUndo> SetStock(const std::shared_ptr<CTolvaneDoc>& doc,
                                       std::shared_ptr<const CStock> stock)
{
    const std::shared_ptr<const CStock> before = doc->GetJob()->GetStock();
    doc->GetJob()->SetStock(std::move(stock));
    const std::weak_ptr<CTolvaneDoc> weak = doc;
    return tlUndoFunction::Create(GetTranslatedText("SetStock"), [weak, before] {
        const std::shared_ptr<CTolvaneDoc> d = weak.lock();
        if (!d) return false;
        d->GetJob()->SetStock(before);
        return true;
    });
}

std::shared_ptr<undo::tlUndo> FitStockToGeometry(const std::shared_ptr<CTolvaneDoc>& doc)
{
    return SetStock(doc, StockFittedToGeometry(*doc));
}

std::shared_ptr<undo::tlUndo> ResetStockToGeometry(const std::shared_ptr<CTolvaneDoc>& doc)
{
    const std::shared_ptr<const CStock> stock = StockFittedToGeometry(*doc);
    std::shared_ptr<undo::tlUndo> entry = SetStock(doc, stock);
    const std::shared_ptr<CJob> job = doc->GetJob();
    job->SetProgramZeroModes(0, 0, 1);
    job->SetMaxDepth(stock->GetBounds().GetSize().z);
    return entry;
}

std::shared_ptr<undo::tlUndo> UndoRemoveRegion(const std::shared_ptr<CTolvaneDoc>& doc)
{
    const std::shared_ptr<CJob> job = doc->GetJob();
    // Shared by the action, which swaps its contents on every run.
    auto saved = std::make_shared<std::pair<std::vector<CPolyline>, std::vector<CPolyline>>>(
        job->GetMachineBoundary(), job->GetMachineExclusion());
    const std::weak_ptr<CTolvaneDoc> weak = doc;
    return tlUndoFunction::Create(GetTranslatedText("Undo Remove Region"), [weak, saved] {
        const std::shared_ptr<CTolvaneDoc> d = weak.lock();
        if (!d || !d->GetJob()) return false;
        CJob& current = *d->GetJob();
        std::swap(saved->first, current.GetMachineBoundary());
        std::swap(saved->second, current.GetMachineExclusion());
        current.InvalidateAll();
        return true;
    });
}

bool PrepareJobForGeometry(const std::shared_ptr<CTolvaneDoc>& doc, const Dimension& retract)
{
    if (!doc) return false;
    const std::shared_ptr<CJob> job = doc->GetJob();
    job->ClearMachineOps();
    job->ClearRegions();
    const std::shared_ptr<const CStock> stock =
        job->GetStock()->CreateFromBox(doc->GetGeometry()->GetBounds(true));
    job->SetStock(stock);
    job->SetProgramZeroModes(0, 0, 1);
    job->SetMaxDepth(stock->GetBounds().GetSize().z);
    job->SetRetractHeight(retract.Get(doc->GetUnits() == Dimension::MM));
    doc->ClearUndo();
    return true;
}

int CommitToolEdit(CTolvaneDoc& doc, const std::shared_ptr<CTool>& tool, const CTool& before,
                   const ToolRetake& retake)
{
    const std::shared_ptr<CJob> job = doc.GetJob();
    if (!tool || !job) return 0;
    // A job read from a file holds copies of the library's tools, no longer
    // the library's objects: a copy that is the tool as it was before the
    // edit, in every stored field (id included), is that same tool. The file
    // rounds an inch tool's numbers, so they are compared within that.
    // Another entry of the library (a copy of the tool, say) stays as it is.
    ToolLibrary* library = doc.GetToolLibrary();
    const auto isBefore = [&](const std::shared_ptr<CTool>& held) {
        return held->IsDrill() == before.IsDrill() && library->IndexOfObject(held) < 0 &&
               IsSameStoredTool(*held, before);
    };
    // Select Tool's data follow from the cutter, and from the tool's own data
    // where automatic parameters are off; a new number or description must
    // not replace what the user typed into the operation.
    const bool dataChanged = !tool->IsSameCutter(before) ||
                             tool->GetAutomaticParameters() != before.GetAutomaticParameters() ||
                             (!tool->GetAutomaticParameters() && !HasSameCuttingData(*tool, before));
    // All are found before any copy changes: operations may share one copy
    // (a flip job's bottom setup holds clones of the top setup's operations).
    std::vector<std::pair<std::shared_ptr<CMachineOp>, std::shared_ptr<CTool>>> users;
    for (const auto& setup : job->GetSetups()) {
        for (const auto& op : setup->GetMachineOps()) {
            std::shared_ptr<CTool> held = op->GetToolConst();
            if (held && (held == tool || isBefore(held))) users.emplace_back(op, std::move(held));
        }
    }
    for (const auto& [op, held] : users) {
        // In place, as an edit of the library's object reaches the operations
        // holding it.
        if (held != tool) *held = *tool;
        if (retake && dataChanged) retake(*op, held);
        op->SetDirty();
    }
    if (!users.empty()) doc.Commit(CTolvaneDoc::Stale::Nothing);
    return static_cast<int>(users.size());
}

void SetGeometry(const std::shared_ptr<CTolvaneDoc>& doc, std::shared_ptr<CGeometry> geometry)
{
    doc->SetGeometry(std::move(geometry));
}

} // namespace document_actions
