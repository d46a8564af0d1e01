#include "tolvane/job/DocumentActions.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"
#include "tl/core/translate.h"
#include "tl/geometry/Transform.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/job/Undo.h"
#include "tolvane/model/CGeometry.h"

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

/// A stock of the job's current kind filling the geometry's box.
std::shared_ptr<const CStock> StockFittedToGeometry(const CTolvaneDoc& doc)
{
    return doc.GetJob()->GetStock()->CreateFromBox(doc.GetGeometry()->GetBounds(CTransform(), true));
}

std::shared_ptr<undo::tlUndo> Rotate(const std::shared_ptr<CTolvaneDoc>& doc, const Point& centre,
                                     double degrees, Rotation rotate, const char* name)
{
    const std::shared_ptr<const CStock> before = doc->GetJob()->GetStock();
    (doc->GetGeometry().get()->*rotate)(centre, degrees);
    FitStockToGeometry(doc);
    const std::weak_ptr<CTolvaneDoc> weak = doc;
    return tlUndoFunction::Create(GetTranslatedText(name), [weak, centre, degrees, rotate, before] {
        const std::shared_ptr<CTolvaneDoc> d = weak.lock();
        if (!d) return false;
        (d->GetGeometry().get()->*rotate)(centre, -degrees);
        d->GetJob()->SetStock(before);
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
    ScaleDocument(doc, sx, sy, sz);
    const std::shared_ptr<undo::tlUndo> fit = FitStockToGeometry(doc);
    doc->GetJob()->SetProgramZeroModes(0, 0, 1);
    const std::weak_ptr<CTolvaneDoc> weak = doc;
    return tlUndoFunction::Create(GetTranslatedText("Scale Geometry"), [weak, sx, sy, sz, fit] {
        const std::shared_ptr<CTolvaneDoc> d = weak.lock();
        if (!d) return false;
        fit->Undo();
        ScaleDocument(d, 1.0 / sx, 1.0 / sy, 1.0 / sz);
        return true;
    });
}

std::shared_ptr<undo::tlUndo> TranslateGeometry(const std::shared_ptr<CTolvaneDoc>& doc, const Point& offset)
{
    doc->GetGeometry()->TranslateAndNotify(offset);
    const std::shared_ptr<CJob> job = doc->GetJob();
    job->SetStock(job->GetStock()->Translate(offset));
    job->SetProgramZeroModes(0, 0, 1);
    const std::weak_ptr<CTolvaneDoc> weak = doc;
    return tlUndoFunction::Create(GetTranslatedText("Translate Geometry"), [weak, offset] {
        const std::shared_ptr<CTolvaneDoc> d = weak.lock();
        if (!d) return false;
        const Point back = Point(0, 0, 0) - offset;
        d->GetGeometry()->TranslateAndNotify(back);
        d->GetJob()->SetStock(d->GetJob()->GetStock()->Translate(back));
        return true;
    });
}

std::shared_ptr<undo::tlUndo> RotateGeometryX(const std::shared_ptr<CTolvaneDoc>& doc, const Point& centre,
                                              double degrees)
{
    return Rotate(doc, centre, degrees, &CGeometry::RotateXAndNotify, "Rotate X Geometry");
}

std::shared_ptr<undo::tlUndo> RotateGeometryY(const std::shared_ptr<CTolvaneDoc>& doc, const Point& centre,
                                              double degrees)
{
    return Rotate(doc, centre, degrees, &CGeometry::RotateYAndNotify, "Rotate Y Geometry");
}

std::shared_ptr<undo::tlUndo> RotateGeometryZ(const std::shared_ptr<CTolvaneDoc>& doc, const Point& centre,
                                              double degrees)
{
    return Rotate(doc, centre, degrees, &CGeometry::RotateZAndNotify, "Rotate Z Geometry");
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

int CommitToolEdit(CTolvaneDoc& doc, const std::shared_ptr<CTool>& tool)
{
    const std::shared_ptr<CJob> job = doc.GetJob();
    if (!tool || !job) return 0;
    int marked = 0;
    for (const auto& setup : job->GetSetups()) {
        for (const auto& op : setup->GetMachineOps()) {
            if (op->GetToolConst() != tool) continue;
            op->SetDirty();
            ++marked;
        }
    }
    if (marked > 0) doc.Commit(CTolvaneDoc::Stale::Nothing);
    return marked;
}

void SetGeometry(const std::shared_ptr<CTolvaneDoc>& doc, std::shared_ptr<CGeometry> geometry)
{
    doc->SetGeometry(std::move(geometry));
}

} // namespace document_actions
