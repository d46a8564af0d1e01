/*
 * Traces the concave bends of a part, where a larger cutter leaves material, and turns them into
 * toolpaths. Calculate gets traced contours from the geometry and the net, sorts them into pencil
 * paths and outlines, and drops the stretches that would cut into the part. Paths travel through
 * arcFit into the linker, which joins them and emits them into m_moves. Pencil paths come first,
 * then nested outlines from the inside out, then the open outlines that belong to no nest.
 */
#include "camlib/ops/tlOpPencil.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/clGeometry.h"
#include "camlib/dropcutter/clNet.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "camlib/ops/tlOp2D.h"
#include "camlib/paths/ArcFitSettings.h"
#include "camlib/paths/CMove.h"
#include "camlib/paths/LinkMethod.h"
#include "camlib/paths/PathLinker.h"
#include "camlib/pocketing/pocketsort.h"
#include "camlib/tools/CTool.h"
#include "ops/SurfaceCheck.h"
#include "tl/core/log.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <utility>

namespace {

// A link of the wrapped method, refused where it cuts into the part so that
// the next method decides.
class SurfaceCheckedLink : public link_method
{
public:
    SurfaceCheckedLink(std::shared_ptr<link_method> link, const SurfaceCheck& check)
        : m_link(std::move(link)), m_check(check)
    {}

    // Every segment of the proposed link is tested, and one that is not clear rejects the whole
    // link. The output is emptied first, so that the next method does not add to a half-used path.
    bool Link(const Point& from, const Point& to, CPolyline& out) const override
    {
        if (!m_link->Link(from, to, out)) return false;
        for (int i = 0; i + 1 < out.Size(); ++i) {
            if (m_check.Clear(out[i], out[i + 1])) continue;
            out.Clear();
            return false;
        }
        return true;
    }

private:
    std::shared_ptr<link_method> m_link;
    // Held by value, so the link does not depend on the lifetime of the check it was built from.
    SurfaceCheck m_check;
};

} // namespace

tlOpPencil::tlOpPencil()
    : MachineOp3DCommon(CommonDefaults{Dimension(Dimension::INCH, 5.0), Dimension(Dimension::INCH, 2.0),
                                       Dimension(Dimension::INCH, 0.001), 5000, CTool::MakeDefault(),
                                       ToolRule::IgnoreEmpty}),
      m_arcFitTolerance(Dimension::INCH, 0.001)
{}

std::shared_ptr<CMachineOp> tlOpPencil::Create()
{
    return std::make_shared<tlOpPencil>();
}

bool tlOpPencil::Output(COutput* out, const std::shared_ptr<tl::progress>& progress)
{
    return OutputMoves(out, progress, m_moves, "Pencil Toolpath", "Pencil Finish");
}

std::wstring tlOpPencil::GetDefaultName() const
{
    return GetTranslatedText("Pencil Finish");
}

// The calculated moves are copied as well, so the clone starts with the same toolpath as this
// operation.
std::shared_ptr<CMachineOp> tlOpPencil::Clone() const
{
    auto copy = std::make_shared<tlOpPencil>();
    copy->CopyCommonSettings(*this);
    copy->m_moves = m_moves;
    copy->m_arcFitTolerance = m_arcFitTolerance;
    copy->m_enableArcFit = m_enableArcFit;
    copy->m_fullRetractsOnly = m_fullRetractsOnly;
    copy->m_cutoutOnly = m_cutoutOnly;
    return copy;
}

json_value tlOpPencil::ToJson() const
{
    json_value value;
    value.set_object();
    WriteCommonJson(value, m_tool, EnabledForm::Bool, true);
    value["fullRetractsOnly"].set_bool(m_fullRetractsOnly);
    value["enableArcFit"].set_bool(m_enableArcFit);
    value["cutoutOnly"].set_bool(m_cutoutOnly);
    value["arcFitTolerance"].set_double(m_arcFitTolerance.GetMM());
    return value;
}

// A missing member makes the result false but does not end the reading: whatever is present is
// still applied. The caller can so tell an incomplete file from a full one and still have a usable
// operation.
bool tlOpPencil::FromJson(const json_value& value)
{
    bool ok = ReadCommonMembers(value, CommonForm{true, true, true});
    bool flag = false;
    const auto readFlag = [&](const char* key, void (tlOpPencil::*set)(bool)) {
        if (value.get(key).get_bool(flag, true))
            (this->*set)(flag);
        else
            ok = false;
    };
    // Assigned directly after the common members, so that the spindle speed read with them is not
    // touched by the tool.
    m_tool = ReadStoredTool(value);
    readFlag("fullRetractsOnly", &tlOpPencil::SetFullRetractsOnly);
    readFlag("enableArcFit", &tlOpPencil::SetEnableArcFit);
    readFlag("cutoutOnly", &tlOpPencil::SetCutoutOnly);
    double number = 0.0;
    if (value.get("arcFitTolerance").get_double(number, false))
        SetArcFitTolerance(Dimension::FromMM(number));
    else
        ok = false;
    SetDirty();
    return ok;
}

bool tlOpPencil::Calculate(const std::shared_ptr<tl::cl_geometry>& geometry,
                           const std::shared_ptr<tl::cl_net>& net, tl::Bounds box,
                           const MachineRegion::Polylines& region, Point zero,
                           const std::shared_ptr<tl::progress>& progress)
{
    SetDirty();
    // A tool read from a file that lacked it is a blank tool of diameter 0;
    // cutting with it would silently give a toolpath for no cutter at all.
    if (!m_tool || !m_tool->IsValid()) {
        logError("Pencil Finish: the operation has no valid tool; select a tool and calculate again");
        return false;
    }
    ClearResults();
    if (!geometry || !net) {
        logError("Pencil Finish: there is no part geometry to finish");
        return false;
    }
    // Derived from the tolerance at each calculation, so a value set or loaded earlier lasts only
    // until this point.
    m_arcFitTolerance = m_tolerance * CalcSettings::GetDepthFactor();

    // Resetting the node clears its killed mark: a run cancelled before it
    // started must not come back as a success.
    if (progress && progress->is_killed()) return false;
    // The caller may pass no progress at all; a private node then stands in, so the code below
    // need not test for null.
    const std::shared_ptr<tl::progress> node = progress ? progress : tl::make_progress();
    node->reset();
    const auto netProgress = node->add_child(GetTranslatedText("Offsetting Surface"));

    const double tol = m_tolerance.GetMM();
    const double arcTol = m_arcFitTolerance.GetMM();
    const tl::drop_cutter cutter = m_tool->MakeDropCutter(1, 0.0);
    const double referenceLength = cutter.MaxRadius();
    // A square of side step has a diagonal of exactly one scallop step. The trace distance is that
    // diagonal plus a tenth, so points at opposite corners are still connected: a scallop step of
    // 1 gives a step of 0.707 and a trace distance of 1.1.
    const double step = cutter.ScallopStep(tol) / std::sqrt(2.0);
    const double traceDistance = step * std::sqrt(2.0) * 1.1 + 1e-8;
    const double top = box.GetMax().z;
    const double bottom = box.GetMin().z;

    std::vector<std::list<tl::cl_point>> contours;
    if (!TraceConcaveBends(geometry, net, box, cutter, step, tol, SliceFilter{&region, &m_region, zero, top},
                           traceDistance, node, netProgress, contours))
        return false;

    MachiningContext context;
    SetUpTracedPathContext(context, geometry, region, zero, box, cutter, tol, step);

    // Declared after the context and before arcFit on purpose: the clearance linker holds the
    // address of the context, and arcFit that of the linker, so each is destroyed before what it
    // points to.
    PathLinker linker;
    const SurfaceCheck surfaceCheck(geometry, cutter, tol, bottom);
    // The direct link is tried first and bridges at most about one scallop step, checked against
    // the surface. With full retracts only, it is the sole method added here.
    linker.AddLinker(
        std::make_shared<SurfaceCheckedLink>(DirectLinker::Make(step * std::sqrt(2.0), -1.0), surfaceCheck));
    if (!m_fullRetractsOnly)
        linker.AddLinker(ClearanceLinker::Make(&context, CalcSettings::GetLinkClearance().GetMM()));
    ArcFitSettings arcFit(tol, arcTol, 1e-8, referenceLength, &linker);
    arcFit.SetEnabled(false);

    std::vector<CPolyline> pencil;
    std::vector<CPolyline> closedOutlines;
    std::vector<CPolyline> openOutlines;
    // A contour that gives no record is skipped. Cutout only leaves out the pencil paths but keeps
    // the outlines, and both kinds pass through the surface check before they are stored.
    for (const auto& contour : contours) {
        const auto record =
            ProcessTracedPath(contour, cutter, geometry, bottom, tol, referenceLength, traceDistance);
        if (!record) continue;
        if (!record->outline) {
            if (!m_cutoutOnly) surfaceCheck.AppendClearPieces(record->path, pencil);
        } else {
            surfaceCheck.AppendClearOutline(record->path, record->closed, closedOutlines, openOutlines);
        }
    }
    if (node->is_killed()) return false;

    for (const CPolyline& p : pencil) arcFit.AppendMoves(p);
    // The pencil paths are emitted and the linker is emptied before the outlines are added, which
    // keeps the groups apart and in order and stops a path from being emitted twice.
    linker.Emit(m_moves);
    linker.Reset();

    pocket_sort::pocket_forest forest;
    pocket_sort::InsertContours(forest, closedOutlines);
    std::vector<CPolyline> loose;
    for (const CPolyline& p : openOutlines) {
        // The search ends at the first tree that accepts the outline, so it is cut once at most.
        // Outlines that no tree takes are kept for the end.
        const bool placed = std::any_of(forest.begin(), forest.end(),
                                        [&](const pocket_sort::pocket_ptr& n) { return n->Insert(p); });
        if (!placed) loose.push_back(p);
    }
    for (const auto& n : forest) EmitPocketNode(*n, arcFit, linker);

    for (const CPolyline& p : loose) arcFit.AppendMoves(p);
    linker.Link();
    linker.Emit(m_moves);
    linker.Reset();

    ClearDirty();
    return true;
}

// Works through a nest from the inside out: all children first, then the open paths placed in this
// node, then its own outline. For an outline A around B around C the order is C, B, A. Each group
// is emitted and the linker reset before the next is added, so paths are not linked across groups
// and the order holds.
void tlOpPencil::EmitPocketNode(const pocket_sort::pocket_node& node, const ArcFitSettings& arcFit,
                                PathLinker& linker)
{
    for (const auto& child : node.children) EmitPocketNode(*child, arcFit, linker);
    linker.Emit(m_moves);
    linker.Reset();
    for (const CPolyline& p : node.paths) arcFit.AppendMoves(p);
    linker.Emit(m_moves);
    linker.Reset();
    arcFit.AppendMoves(node.outline);
    linker.Emit(m_moves);
    linker.Reset();
}
