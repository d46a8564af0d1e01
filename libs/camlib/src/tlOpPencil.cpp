/*
 * Calculates a finishing toolpath that runs along the concave bends of a part. Calculate drops the
 * cutter over the surface to build a net, collects the bends found in it, traces them into
 * contours and sorts these into pencil paths, closed outlines and open outlines. The paths go
 * through ArcFitSettings into a PathLinker, which emits the moves into m_moves, and Output writes
 * those out. Changing a setting marks the operation dirty, and Calculate clears that mark as its
 * last act, so a run that stopped early still counts as not done.
 */
#include "camlib/tlOpPencil.h"

#include "camlib/ArcFitSettings.h"
#include "camlib/CMove.h"
#include "camlib/CTool.h"
#include "camlib/CalcSettings.h"
#include "camlib/LinkMethod.h"
#include "camlib/MachineOps/PathLinker.h"
#include "camlib/MatSideTracer.h"
#include "camlib/clGeometry.h"
#include "camlib/clNet.h"
#include "camlib/pocketsort.h"
#include "camlib/tlOp2D.h"
#include "tl/log.h"
#include "tl/progress.h"
#include "tl/translate.h"

#include <algorithm>
#include <cmath>
#include <list>

tlOpPencil::tlOpPencil()
    : m_feedRate(Dimension::INCH, 5.0), m_plungeRate(Dimension::INCH, 2.0),
      m_tolerance(Dimension::INCH, 0.001), m_tool(CTool::MakeDefault()),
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

// A null tool keeps the present one. A new tool also brings its own spindle speed, which replaces
// one set earlier with SetRPM, so set the speed after the tool.
void tlOpPencil::SetTool(std::shared_ptr<CTool> tool)
{
    if (tool) {
        m_tool = std::move(tool);
        m_rpm = m_tool->GetRPM();
    }
    SetDirty();
}

// The tool object is shared with the copy, not duplicated, so a change made to the tool itself
// shows in both operations. The moves are copied.
std::shared_ptr<CMachineOp> tlOpPencil::Clone() const
{
    auto copy = std::make_shared<tlOpPencil>();
    copy->m_feedRate = m_feedRate;
    copy->m_plungeRate = m_plungeRate;
    copy->m_tolerance = m_tolerance;
    copy->m_rpm = m_rpm;
    copy->m_tool = m_tool;
    copy->m_enabled = m_enabled;
    copy->m_moves = m_moves;
    copy->m_arcFitTolerance = m_arcFitTolerance;
    copy->m_enableArcFit = m_enableArcFit;
    copy->m_fullRetractsOnly = m_fullRetractsOnly;
    copy->m_cutoutOnly = m_cutoutOnly;
    return copy;
}

void tlOpPencil::SetTolerance(Dimension tolerance)
{
    m_tolerance = ClampTolerance(tolerance);
    SetDirty();
}

void tlOpPencil::SetCutoutOnly(bool cutoutOnly)
{
    m_cutoutOnly = cutoutOnly;
    SetDirty();
}

void tlOpPencil::SetEnableArcFit(bool enableArcFit)
{
    m_enableArcFit = enableArcFit;
    SetDirty();
}

void tlOpPencil::SetFullRetractsOnly(bool fullRetractsOnly)
{
    m_fullRetractsOnly = fullRetractsOnly;
    SetDirty();
}

void tlOpPencil::SetArcFitTolerance(Dimension tolerance)
{
    m_arcFitTolerance = tolerance;
    SetDirty();
}

// This region belongs to the operation and does not replace the one handed to Calculate; the
// filter on the bends receives both.
bool tlOpPencil::SetRegion(const MachineRegion::Polylines& region)
{
    m_region = region;
    SetDirty();
    return true;
}

void tlOpPencil::ClearRegion()
{
    m_region.Clear();
    SetDirty();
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

// A field that is missing or unreadable makes the answer false but does not stop the reading.
// Fields read up to then and after it stay applied, so false does not mean that the operation is
// unchanged.
bool tlOpPencil::FromJson(const json_value& value)
{
    bool ok = true;
    bool flag = false;
    double number = 0.0;
    // Goes through a member pointer so that the setter runs, and touches nothing when the key
    // cannot be read.
    const auto readFlag = [&](const char* key, void (tlOpPencil::*set)(bool)) {
        if (value.get(key).get_bool(flag, true))
            (this->*set)(flag);
        else
            ok = false;
    };

    readFlag("enabled", &tlOpPencil::SetEnabled);
    if (value.get("tolerance").get_double(number, true))
        SetTolerance(Dimension::FromMM(number));
    else
        ok = false;
    if (value.get("plungerate").get_double(number, true))
        SetPlungeRateMM(number);
    else
        ok = false;
    if (value.get("feedrate").get_double(number, true))
        SetFeedRateMM(number);
    else
        ok = false;
    uint32_t rpm = 0;
    if (value.get("rpm").get_uint(rpm, true))
        SetRPM(static_cast<int32_t>(rpm));
    else
        ok = false;
    ReadUuid(value);
    ReadDescription(value);
    auto tool = std::make_shared<CTool>();
    tool->FromJson(value.get("tool"));
    // Assigned directly and not through SetTool, which would overwrite the spindle speed read
    // above with that of the tool.
    m_tool = tool;
    readFlag("fullRetractsOnly", &tlOpPencil::SetFullRetractsOnly);
    readFlag("enableArcFit", &tlOpPencil::SetEnableArcFit);
    readFlag("cutoutOnly", &tlOpPencil::SetCutoutOnly);
    if (value.get("arcFitTolerance").get_double(number, false))
        SetArcFitTolerance(Dimension::FromMM(number));
    else
        ok = false;
    // The tool was replaced without a setter, so the mark is set here whatever the setters did.
    SetDirty();
    return ok;
}

bool tlOpPencil::Calculate(const std::shared_ptr<tl::cl_geometry>& geometry,
                           const std::shared_ptr<tl::cl_net>& net, tl::Bounds box,
                           const MachineRegion::Polylines& region, Point zero,
                           const std::shared_ptr<tl::progress>& progress)
{
    // Set first, so that each early return below leaves the operation waiting for another run.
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
    // A square with this side has the scallop step as its diagonal: a scallop step of 0.2 gives a
    // side of about 0.1414.
    const double step = cutter.ScallopStep(tol) / std::sqrt(2.0);
    // The diagonal plus a tenth, so that diagonal neighbours are still joined in spite of
    // rounding: with a scallop step of 0.2 the reach is 0.22.
    const double traceDistance = step * std::sqrt(2.0) * 1.1 + 1e-8;
    const double top = box.GetMax().z;
    const double bottom = box.GetMin().z;

    const bool built = net->Build(geometry, box, step, tol / CalcSettings::GetStepDivisor(), cutter, bottom,
                                  tol, netProgress);
    // Progress covers the surface net alone; the tracing and linking below run with the node
    // already complete, and just the killed mark is still watched.
    node->mark_complete();
    if (!built || node->is_killed()) return false;

    std::list<tl::cl_point> bends;
    net->FindConcaveBends(bends, CalcSettings::GetBendAngle());
    // Removes the points the filter picks out, before tracing, so that they cannot become part of
    // a contour.
    bends.remove_if(SliceFilter{&region, &m_region, zero, top});

    std::vector<std::list<tl::cl_point>> contours;
    MatSideTracer tracer;
    tracer.Trace(bends, contours, traceDistance);
    if (node->is_killed()) return false;

    // The clearance linker keeps to this context by address, so it is declared before the linker
    // and outlives it.
    MachiningContext context;
    context.SetTarget(geometry);
    context.m_region = &region;
    context.m_point = zero;
    context.m_floorZ = bottom;
    context.m_topZ = top;
    context.m_simplifyTolerance = tol * CalcSettings::GetSimplifyFactor();
    context.m_cutter = cutter;
    context.m_refineStep = tol;
    context.m_dropStep = step;

    PathLinker linker;
    linker.AddLinker(DirectLinker::Make(step * std::sqrt(2.0), -1.0));
    if (!m_fullRetractsOnly)
        linker.AddLinker(ClearanceLinker::Make(&context, CalcSettings::GetLinkClearance().GetMM()));
    ArcFitSettings arcFit(tol, arcTol, 1e-8, referenceLength, &linker);
    arcFit.SetEnabled(false);

    std::vector<CPolyline> pencil;
    std::vector<CPolyline> closedOutlines;
    std::vector<CPolyline> openOutlines;
    for (const auto& contour : contours) {
        // A contour can yield no record and is then dropped. The others are sorted by two flags:
        // not an outline, closed outline, open outline.
        const auto record =
            ProcessTracedPath(contour, cutter, geometry, bottom, tol, referenceLength, traceDistance);
        if (!record) continue;
        if (!record->outline)
            pencil.push_back(record->path);
        else if (record->closed)
            closedOutlines.push_back(record->path);
        else
            openOutlines.push_back(record->path);
    }
    // A cutout run keeps the outlines and drops the pencil paths, after the sorting has told them
    // apart.
    if (m_cutoutOnly) pencil.clear();
    if (node->is_killed()) return false;

    // Pencil paths are emitted first, so the outlines are cut after the creases are finished.
    for (const CPolyline& p : pencil) arcFit.AppendMoves(p);
    linker.Emit(m_moves);
    linker.Reset();

    pocket_sort::pocket_forest forest;
    pocket_sort::InsertContours(forest, closedOutlines);
    std::vector<CPolyline> loose;
    for (const CPolyline& p : openOutlines) {
        // any_of stops at the first tree that accepts the path, so a path is inserted once. One
        // that no tree accepts is kept for the end.
        const bool placed = std::any_of(forest.begin(), forest.end(),
                                        [&](const pocket_sort::pocket_ptr& n) { return n->Insert(p); });
        if (!placed) loose.push_back(p);
    }
    for (const auto& n : forest) EmitPocketNode(*n, arcFit, linker);

    for (const CPolyline& p : loose) arcFit.AppendMoves(p);
    linker.Link();
    linker.Emit(m_moves);
    linker.Reset();

    // Reached only when no check above ended the run, which is what makes the dirty mark
    // trustworthy.
    ClearDirty();
    return true;
}

// Works from the inside out: child nodes, then the paths stored in this node, then its own
// outline. If A encloses B and B encloses C, the order is C, B, A, so a contour is cut after the
// work inside it.
void tlOpPencil::EmitPocketNode(const pocket_sort::pocket_node& node, const ArcFitSettings& arcFit,
                                PathLinker& linker)
{
    for (const auto& child : node.children) EmitPocketNode(*child, arcFit, linker);
    // The linker is emptied between the groups, so that the moves of one group are stored before
    // the next is added and the order above holds in m_moves.
    linker.Emit(m_moves);
    linker.Reset();
    for (const CPolyline& p : node.paths) arcFit.AppendMoves(p);
    linker.Emit(m_moves);
    linker.Reset();
    arcFit.AppendMoves(node.outline);
    linker.Emit(m_moves);
    linker.Reset();
}
