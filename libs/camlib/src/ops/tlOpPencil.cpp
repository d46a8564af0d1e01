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
#include "tl/core/log.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <utility>

namespace {

// Two cutter locations a net cell apart in XY may lie on either side of a
// wall's foot: one on the floor, the other where the crease along the wall's
// top edge comes down into the corner. A straight feed between them runs down
// inside the wall by up to a net cell. The tracer joins such points when one
// is the only one in reach, and the direct link joins path ends whatever
// their heights, so both are checked: at samples no farther apart than the
// tolerance, the cutter shrunk by the tolerance all round must not touch the
// part. Measured across the surface rather than in height, so that brushing a
// vertical wall within the tolerance does not count.
class SurfaceCheck
{
public:
    SurfaceCheck(std::shared_ptr<tl::cl_geometry> geometry, const tl::drop_cutter& cutter, double tolerance,
                 double floorZ)
        : m_geometry(std::move(geometry)), m_spacing(tolerance),
          m_minStep(tolerance / CalcSettings::GetStepDivisor()), m_floor(floorZ), m_cutter(cutter)
    {
        tl::cutter_profile c;
        cutter.GetProfile(c);
        const double d = std::min(tolerance, 0.5 * c.radius_);
        const double tip = std::max(c.flatRadius_ + c.cornerRadius_ - d, 0.0);
        m_shrunk = tl::drop_cutter(c.radius_ - d, tip, std::max(c.cornerRadius_ - d, 0.0), c.fluteLength_,
                                   c.shankRadius_ - d, c.offset_ - d);
    }

    bool Clear(const Point& a, const Point& b) const
    {
        const int n = std::max(1, static_cast<int>(std::ceil(a.Distance(b) / m_spacing)));
        for (int i = 0; i <= n; ++i) {
            tl::cl_point sample(a + (b - a) * (double(i) / n));
            if (m_geometry->Drop(sample, m_shrunk, true)) return false;
        }
        return true;
    }

    // The stretches of `path` between the segments that cut into the part.
    // The simplified path runs straight between points that rest in the
    // crease; where the crease bends between them, the segment is refined at
    // midpoints dropped again, and only what still cuts in at the smallest
    // step is left out. A lone point left between two such segments is no
    // cut and is dropped.
    void AppendClearPieces(const CPolyline& path, std::vector<CPolyline>& out) const
    {
        CPolyline piece;
        for (int i = 0; i < path.Size(); ++i) {
            piece.AddPoint(path[i]);
            if (i + 1 < path.Size()) {
                CPolyline refined;
                if (Refine(path[i], path[i + 1], refined, 0)) {
                    for (int k = 0; k + 1 < refined.Size(); ++k) piece.AddPoint(refined[k]);
                    continue;
                }
            }
            if (piece.Size() > 1) out.push_back(piece);
            piece.Clear();
        }
    }

private:
    // Appends the points after `a` up to and including `b` of a clear way
    // from a to b: the segment itself, or its halves at the dropped
    // midpoint, recursively; false when no such way is found.
    bool Refine(const Point& a, const Point& b, CPolyline& out, int depth) const
    {
        if (Clear(a, b)) {
            out.AddPoint(b);
            return true;
        }
        constexpr int kMaxDepth = 14;
        if (depth >= kMaxDepth || a.DistanceXY(b) <= m_minStep) return false;
        tl::cl_point m(Point(0.5 * (a.x + b.x), 0.5 * (a.y + b.y), m_floor));
        m_geometry->Drop(m, m_cutter, true);
        const Point mid(m);
        return Refine(a, mid, out, depth + 1) && Refine(mid, b, out, depth + 1);
    }

    std::shared_ptr<tl::cl_geometry> m_geometry;
    double m_spacing;
    double m_minStep;
    double m_floor;
    tl::drop_cutter m_cutter;
    tl::drop_cutter m_shrunk;
};

// A link of the wrapped method, refused where it cuts into the part so that
// the next method decides.
class SurfaceCheckedLink : public link_method
{
public:
    SurfaceCheckedLink(std::shared_ptr<link_method> link, const SurfaceCheck& check)
        : m_link(std::move(link)), m_check(check)
    {}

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
    m_arcFitTolerance = m_tolerance * CalcSettings::GetDepthFactor();

    // Resetting the node clears its killed mark: a run cancelled before it
    // started must not come back as a success.
    if (progress && progress->is_killed()) return false;
    const std::shared_ptr<tl::progress> node = progress ? progress : tl::make_progress();
    node->reset();
    const auto netProgress = node->add_child(GetTranslatedText("Offsetting Surface"));

    const double tol = m_tolerance.GetMM();
    const double arcTol = m_arcFitTolerance.GetMM();
    const tl::drop_cutter cutter = m_tool->MakeDropCutter(1, 0.0);
    const double referenceLength = cutter.MaxRadius();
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

    PathLinker linker;
    const SurfaceCheck surfaceCheck(geometry, cutter, tol, bottom);
    linker.AddLinker(
        std::make_shared<SurfaceCheckedLink>(DirectLinker::Make(step * std::sqrt(2.0), -1.0), surfaceCheck));
    if (!m_fullRetractsOnly)
        linker.AddLinker(ClearanceLinker::Make(&context, CalcSettings::GetLinkClearance().GetMM()));
    ArcFitSettings arcFit(tol, arcTol, 1e-8, referenceLength, &linker);
    arcFit.SetEnabled(false);

    std::vector<CPolyline> pencil;
    std::vector<CPolyline> closedOutlines;
    std::vector<CPolyline> openOutlines;
    for (const auto& contour : contours) {
        const auto record =
            ProcessTracedPath(contour, cutter, geometry, bottom, tol, referenceLength, traceDistance);
        if (!record) continue;
        if (!record->outline) {
            if (!m_cutoutOnly) surfaceCheck.AppendClearPieces(record->path, pencil);
        } else if (record->closed) {
            closedOutlines.push_back(record->path);
        } else {
            openOutlines.push_back(record->path);
        }
    }
    if (node->is_killed()) return false;

    for (const CPolyline& p : pencil) arcFit.AppendMoves(p);
    linker.Emit(m_moves);
    linker.Reset();

    pocket_sort::pocket_forest forest;
    pocket_sort::InsertContours(forest, closedOutlines);
    std::vector<CPolyline> loose;
    for (const CPolyline& p : openOutlines) {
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
