/*
 * Covers a region with parallel passes and lowers the cutter along them onto the part. Flat passes
 * are laid over the allowed area, sampled into points, dropped onto the geometry and refined;
 * points that are too steep or too high are then masked, and what remains is cut into runs that
 * are simplified and linked into m_moves. Calculate checks its input, chooses the pass directions
 * and owns the state around them, while CalculatePasses does the work for one direction and
 * appends its moves. The order of the steps matters, because masking relies on refined heights and
 * splitting relies on the masks.
 */
#include "camlib/ops/tlOpParallelFinish.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/ReportSeconds.h"
#include "camlib/dropcutter/clGeometry.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "camlib/paths/CMove.h"
#include "camlib/paths/COutput.h"
#include "camlib/paths/LinkMethod.h"
#include "camlib/paths/PathLinker.h"
#include "camlib/pocketing/ParallelPocket.h"
#include "camlib/tools/CTool.h"
#include "ops/CutStepover.h"
#include "tl/core/ArenaAllocator.h"
#include "tl/core/assert.h"
#include "tl/core/log.h"
#include "tl/core/numeric.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"
#include "tl/geometry/clipper_poly2.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace {

constexpr std::uint64_t kArenaBlockBytes = 16u * 1024u * 1024u;
// Any negative angle switches the test off in MaskSteep, but FromJson lets just this exact value
// through unclamped.
constexpr double kAngleTestOff = -1.0;

// A polyline of a region as one outer path of its own, simplified so that
// repeated points do not reach the polygon layer.
clipper_poly2 PreparedPath(const CPolylinef& polyline)
{
    CPolylinef copy = polyline;
    copy.Simplify(1e-8);
    return clipper_poly2(CPolyline(copy));
}

// Outlines with fewer than three points enclose no area and are left out. The last argument
// differs for outers and islands so that the pocketing can tell a boundary from a hole by its
// orientation.
void AppendBoundaries(ParallelPocketData& data, const std::vector<CPolyline>& outers,
                      const std::vector<CPolyline>& islands)
{
    for (const CPolyline& outer : outers)
        if (outer.Size() >= 3) AppendOriented(data.outlines, outer, false);
    for (const CPolyline& island : islands)
        if (island.Size() >= 3) AppendOriented(data.outlines, island, true);
}

// Adds up the straight distances between neighbouring points, height included: (0,0,0), (3,4,0),
// (3,4,2) gives 5 + 2 = 7. An empty run or a single point gives 0.
double Length3D(const tlOpParallelFinish::PointList& run)
{
    double length = 0.0;
    const tl::cl_point* previous = nullptr;
    for (const tl::cl_point* p : run) {
        if (previous) length += std::sqrt(Point(*p).DistanceSquared(Point(*previous)));
        previous = p;
    }
    return length;
}

} // namespace

tlOpParallelFinish::tlOpParallelFinish()
    : MachineOp3DCommon(CommonDefaults{Dimension(Dimension::INCH, 1.0), Dimension(Dimension::INCH, 1.0),
                                       Dimension(Dimension::INCH, 0.001), 5000, CTool::MakeDefault(),
                                       ToolRule::IgnoreEmpty}),
      m_stepover(Dimension::INCH, 0.1)
{}

tlOpParallelFinish::~tlOpParallelFinish() = default;

tlOpParallelFinish::tlOpParallelFinish(const tlOpParallelFinish& other) : MachineOp3DCommon(other)
{
    *this = other;
}

// Takes the finished moves and the box along with the settings. A new member must be added here by
// hand, and the copy constructor gets it from here too; Clone then drops the moves again.
tlOpParallelFinish& tlOpParallelFinish::operator=(const tlOpParallelFinish& other)
{
    if (this == &other) return *this;
    MachineOp3DCommon::operator=(other);
    m_stepover = other.m_stepover;
    m_direction = other.m_direction;
    m_maxAngle = other.m_maxAngle;
    m_limitSurfaceAngle = other.m_limitSurfaceAngle;
    m_dontMachineTop = other.m_dontMachineTop;
    m_moves = other.m_moves;
    m_box = other.m_box;
    return *this;
}

std::shared_ptr<CMachineOp> tlOpParallelFinish::Create()
{
    return std::make_shared<tlOpParallelFinish>();
}

bool tlOpParallelFinish::Output(COutput* out, const std::shared_ptr<tl::progress>& progress)
{
    return OutputMoves(out, progress, m_moves, "Finish Pass", "Parallel Finish");
}

std::wstring tlOpParallelFinish::GetDefaultName() const
{
    return GetTranslatedText("Parallel Finish");
}

void tlOpParallelFinish::ClearResults()
{
    m_moves.clear();
}

std::shared_ptr<CMachineOp> tlOpParallelFinish::Clone() const
{
    auto copy = std::make_shared<tlOpParallelFinish>(*this);
    copy->ClearResults();
    return copy;
}

json_value tlOpParallelFinish::ToJson() const
{
    json_value value;
    value.set_object();
    WriteCommonJson(value, m_tool, EnabledForm::Bool, true);
    value["stepover"].set_double(m_stepover.GetMM());
    value["maxAngle"].set_double(m_maxAngle);
    value["dontMachineTop"].set_bool(m_dontMachineTop);
    value["limitSurfaceAngle"].set_bool(m_limitSurfaceAngle);
    const bool known = m_direction >= 0 && m_direction <= 2;
    value["direction"].set_uint(known ? static_cast<uint32_t>(m_direction) : 0u);
    return value;
}

bool tlOpParallelFinish::FromJson(const json_value& value)
{
    ReadCommonMembers(value, CommonForm{true, true, true});
    double number = 0.0;
    if (value.get("stepover").get_double(number, true)) SetStepover(Dimension::FromMM(number));
    // -1 is what a new operation writes for "no angle test"; clamped to 0 it
    // would come back as "mask every surface that is not flat".
    if (value.get("maxAngle").get_double(number, true))
        SetMaxAngle(number == kAngleTestOff ? number : Clamp(number, 0.0, 90.0));
    bool flag = false;
    if (value.get("dontMachineTop").get_bool(flag, true)) SetDontMachineTop(flag);
    if (value.get("limitSurfaceAngle").get_bool(flag, true)) SetLimitSurfaceAngle(flag);
    // The tool is assigned directly, not through SetTool, so that it does not replace the spindle
    // speed that may just have been read with the common members.
    m_tool = ReadStoredTool(value);
    int32_t direction = 0;
    if (!value.get("direction").get_int(direction, true) || direction < 0 || direction > 2) direction = 0;
    SetDirection(direction);
    return true;
}

Dimension tlOpParallelFinish::GetStepover() const
{
    return m_stepover;
}

void tlOpParallelFinish::SetStepover(Dimension stepover)
{
    StoreLength(m_stepover, stepover, LengthRule::Step());
    SetDirty();
}

double tlOpParallelFinish::GetMaxAngle() const
{
    return m_maxAngle;
}

void tlOpParallelFinish::SetMaxAngle(double degrees)
{
    m_maxAngle = degrees;
    SetDirty();
}

bool tlOpParallelFinish::GetLimitSurfaceAngle() const
{
    return m_limitSurfaceAngle;
}

void tlOpParallelFinish::SetLimitSurfaceAngle(bool limit)
{
    m_limitSurfaceAngle = limit;
    SetDirty();
}

int32_t tlOpParallelFinish::GetDirection() const
{
    return m_direction;
}

void tlOpParallelFinish::SetDirection(int32_t direction)
{
    m_direction = direction;
    SetDirty();
}

bool tlOpParallelFinish::GetDontMachineTop() const
{
    return m_dontMachineTop;
}

void tlOpParallelFinish::SetDontMachineTop(bool dontMachineTop)
{
    m_dontMachineTop = dontMachineTop;
    SetDirty();
}

// The old moves are dropped before the input is checked, so a failed run leaves no earlier
// toolpath to be output. The operation stays dirty on every path that returns false.
bool tlOpParallelFinish::Calculate(const std::shared_ptr<tl::cl_geometry>& geometry,
                                   const std::shared_ptr<tl::cl_net>& net, tl::Bounds box,
                                   const MachineRegion::Polylines& region, Point zero,
                                   const std::shared_ptr<tl::progress>& progress)
{
    TL_ASSERT(progress);
    const auto start = std::chrono::steady_clock::now();
    SetDirty();
    m_moves.clear();
    m_box = box;
    if (!m_tool || !m_tool->IsValid()) {
        logError("Parallel Finish: the operation has no valid tool; no toolpath was calculated");
        progress->finish();
        return false;
    }
    if (!geometry) {
        logError("Parallel Finish: there is no part geometry to finish");
        progress->finish();
        return false;
    }

    // The additions go into geometry that the caller shares with other operations, so they must be
    // taken out again before this method returns. The size follows the tool: 0.6 mm for a diameter
    // of 6 mm.
    if (m_limitSurfaceAngle) {
        geometry->AddVerticalSurfaceObjects(0.1 * m_tool->GetDiameterMM(), tl::make_progress());
    }

    // Direction 0 runs the passes one way, 1 the other way, and any other value both ways, one
    // after the other into the same m_moves. The results of the calls are not looked at here: the
    // tool was checked above, and a cancel is picked up from the progress below.
    if (m_direction == 0) {
        CalculatePasses(geometry, net, box, region, zero, true, progress);
    } else if (m_direction == 1) {
        CalculatePasses(geometry, net, box, region, zero, false, progress);
    } else {
        progress->split(2);
        CalculatePasses(geometry, net, box, region, zero, true, progress->child(0));
        if (!progress->is_killed())
            CalculatePasses(geometry, net, box, region, zero, false, progress->child(1));
    }

    // Comes before the cancel check, so that a stopped run also leaves the shared geometry without
    // the temporary surfaces.
    geometry->ClearTemporaryObjects();
    ReportSeconds("Parallel Finish", start);
    if (progress->is_killed()) return false;
    ClearDirty();
    return true;
}

bool tlOpParallelFinish::CalculatePasses(const std::shared_ptr<tl::cl_geometry>& geometry,
                                         const std::shared_ptr<tl::cl_net>&, const tl::Bounds& box,
                                         const MachineRegion::Polylines& region, const Point& zero,
                                         bool alongX, const std::shared_ptr<tl::progress>& progress)
{
    if (!m_tool || !m_tool->IsValid()) return false;

    const double stepover = CutStepoverMM(m_stepover.GetMM(), *m_tool);
    const double tol = m_tolerance.GetMM();
    const double floorZ = box.GetMin().z;
    const double topZ = box.GetMax().z;
    const tl::drop_cutter cutter = m_tool->MakeDropCutter(Dimension::MM, 0.0);
    // Two spacings are in use: the first drop samples the passes at the scallop step, and refining
    // may go down to the much finer minStep, a fraction of the tolerance.
    const double spacing = cutter.ScallopStep(tol);
    const double minStep = tol / CalcSettings::GetStepDivisor();
    // The point lists below hold bare pointers to points made in this arena. It is declared before
    // them and lives until the method returns, so points may be masked or moved between lists
    // without being freed one by one. Nothing that outlives the call may keep such a pointer.
    ArenaAllocator arena(kArenaBlockBytes);

    progress->split(4);
    const auto regionNode = progress->named_child(0, GetTranslatedText("Calculating Region"));
    const auto projectNode = progress->named_child(1, GetTranslatedText("Projecting Toolpaths"));
    const auto refineNode = progress->named_child(2, GetTranslatedText("Refining Toolpaths"));
    const auto linkNode = progress->named_child(3, GetTranslatedText("Linking Toolpaths"));

    // The region of this operation is shifted by minus zero so that it lies in the same
    // coordinates as the region passed in before the two are intersected.
    MachineRegion::Polylines own = m_region;
    own.Translate(Point(-zero.x, -zero.y, -zero.z));
    std::vector<CPolyline> outers;
    std::vector<CPolyline> islands;
    IntersectRegions(region, own, outers, islands, regionNode);
    ParallelPocketData data;
    AppendBoundaries(data, outers, islands);
    ParallelPocket(data, stepover, alongX, false);

    std::vector<PointList> lists;
    for (int i = 0; i < data.GetPathCount(); ++i) {
        const CPolyline& path = data.GetPath(i);
        if (path.Size() < 2) continue;
        PointList& list = lists.emplace_back();
        list.push_back(NewClPoint(arena, tl::cl_point(path[0])));
        for (int j = 1; j < path.Size(); ++j) {
            const Point a = path[j - 1];
            const Point b = path[j];
            const double length = a.DistanceXY(b);
            if (length > spacing) {
                // Adds n points evenly between a and b so that every gap is shorter than the
                // spacing. With a length of 10 and a spacing of 3, n is 3 and the points lie at
                // 1/4, 1/2 and 3/4, 2.5 apart. The end point b is added once after the loop, and
                // the next segment starts from it without repeating it.
                const auto n = static_cast<std::int64_t>(length / spacing);
                for (std::int64_t k = 0; k < n; ++k) {
                    const double f = static_cast<double>(k + 1) / static_cast<double>(n + 1);
                    list.push_back(NewClPoint(arena, tl::cl_point(a + (b - a) * f)));
                }
            }
            list.push_back(NewClPoint(arena, tl::cl_point(b)));
        }
    }
    regionNode->finish();

    const int listCount = static_cast<int>(lists.size());
    projectNode->split(listCount);
    for (int i = 0; i < listCount && !progress->is_killed(); ++i) {
        const auto node = projectNode->child(i);
        node->set_steps(static_cast<int>(lists[static_cast<std::size_t>(i)].size()));
        geometry->DropPath(lists[static_cast<std::size_t>(i)], cutter, floorZ, node);
        // Keeps the pass within the box: where the part stands higher than the top, the cutter
        // runs level at topZ.
        ClampTop(lists[static_cast<std::size_t>(i)], topZ);
    }
    if (progress->is_killed()) return false;

    // Clamped points sit at topZ after a conversion to float, which can round to slightly below
    // it. Comparing against a limit lowered by the margin still catches them.
    const double topMasked = topZ - CalcSettings::GetTopMargin();
    refineNode->split(listCount);
    // Each pass is asked in turn, so that a cancel stops the refining
    // within one pass, not after all of them.
    for (int i = 0; i < listCount && !progress->is_killed(); ++i) {
        PointList& list = lists[static_cast<std::size_t>(i)];
        geometry->RefinePath(arena, list, minStep, cutter, floorZ, refineNode->child(i));
        // Refining drops new points, which can again lie above the top, so the clamp is repeated.
        // It has to come before the masks, which judge the heights that will be cut.
        ClampTop(list, topZ);
        if (m_dontMachineTop) MaskTop(list, topMasked);
        MaskSteep(list);
    }
    if (progress->is_killed()) return false;

    // A straight feed across a masked gap is only safe where the surface
    // under it nowhere rises above it: a gap can hide a steep wall.
    const BridgeTest canBridge = [&](const tl::cl_point& from, const tl::cl_point& to) {
        const Point a(from);
        const Point b(to);
        const double length = a.DistanceXY(b);
        // Probes lie at most minStep apart and leave out both ends, which are already on the pass.
        // A gap of 1 with a minStep of 0.25 gives n = 4 and probes at 1/4, 1/2 and 3/4. Ends at
        // the same place in XY give n = 0, and the gap may be bridged.
        const auto n = static_cast<std::int64_t>(std::ceil(length / minStep));
        for (std::int64_t k = 1; k < n; ++k) {
            const Point q = a + (b - a) * (static_cast<double>(k) / static_cast<double>(n));
            tl::cl_point probe(Point(q.x, q.y, floorZ));
            geometry->Drop(probe, cutter, false);
            // The surface height is capped at topZ because the passes are clamped there as well.
            // With a top of 3, a surface at 5, a line at 2.99 and a tolerance of 0.02, 3 is not
            // above 3.01, so the bridge is allowed.
            if (std::min(static_cast<double>(probe.z), topZ) > q.z + tol) return false;
        }
        return true;
    };
    std::vector<PointList> runs;
    for (PointList& list : lists) {
        // The bridge test drops the cutter along every gap of the pass.
        if (progress->is_killed()) return false;
        SplitRuns(list, runs, spacing, canBridge);
    }
    // The runs have taken over the pointers they need, and the points themselves stay in the
    // arena.
    lists.clear();

    const double simplifyTolerance = tol * CalcSettings::GetSimplifyFactor();
    MachiningContext context;
    context.SetTarget(geometry);
    // The context keeps the address of the caller's region, and the linkers get the address of the
    // context, so both must stay in place until Link and Emit are done.
    context.m_region = &region;
    context.m_point = zero;
    context.m_floorZ = floorZ;
    context.m_topZ = topZ;
    context.m_simplifyTolerance = simplifyTolerance;
    context.m_cutter = cutter;
    context.m_refineStep = tol;
    context.m_dropStep = spacing;
    const double d = stepover + 2e-8;
    PathLinker linker;
    // The reach is five stepovers on one axis and one on the other, swapped with the pass
    // direction: about 10 by 2 for a stepover of 2. The small addition keeps a neighbouring pass
    // exactly one stepover away within reach despite rounding. The clearance linker is added
    // second, for the gaps this one does not take.
    linker.AddLinker(ParallelPathLinker::Make(&context, alongX ? 5.0 * d : d, alongX ? d : 5.0 * d));
    linker.AddLinker(ClearanceLinker::Make(&context, stepover));

    // Each run reports three steps: after conversion, after simplifying and after it is handed to
    // the linker. The cap keeps a huge run count within the range of int.
    linkNode->set_steps(static_cast<int>(std::min<std::size_t>(3 * runs.size(), INT32_MAX)));
    for (PointList& run : runs) {
        CPolyline polyline;
        ClPointRangeToPolyline(run.begin(), run.end(), polyline);
        run.clear();
        linkNode->step();
        // A run joined across gaps can hold a million points, seconds of
        // thinning: it stops with the tree.
        polyline.Simplify(simplifyTolerance, linkNode->silent_child());
        linkNode->step();
        linker.AddPolyline(polyline);
        if (!linkNode->step()) return false;
    }
    linkNode->finish();
    if (progress->is_killed()) return false;
    linker.Link();
    linker.Emit(m_moves);
    return true;
}

// Excludes points where the surface or the path is steeper than the angle; it does nothing for an
// empty path or an angle that is negative, NaN, or 90 and above. At 60 degrees a point falls out
// when GetHeight is under cos 60 = 0.5, or when the step leading to it rises 2 over 1, since 2 /
// 2.236 = 0.894 exceeds sin 60 = 0.866. Marked points and points with no height are excluded as
// well.
void tlOpParallelFinish::MaskSteep(PointList& path) const
{
    if (!m_limitSurfaceAngle || !(m_maxAngle >= 0.0 && m_maxAngle < 90.0) || path.empty()) return;
    const double angle = m_maxAngle * std::numbers::pi / 180.0;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    bool first = true;
    Point previous;
    for (tl::cl_point* p : path) {
        const Point here(*p);
        if (p->IsMarked() || p->IsHeightUnset() || p->GetHeight() < c) {
            p->SetExcluded(true);
        } else if (!first) {
            Point direction = here - previous;
            // Two points at the same place have no direction, so Normalize fails and the slope
            // test is skipped for them.
            if (direction.Normalize() && std::abs(direction.z) > s) p->SetExcluded(true);
        }
        previous = here;
        first = false;
    }
    // The loop judges a point by the step that leads to it, which the first point does not have.
    // It is judged by the step to the second point instead; for two equal points the quotient is
    // NaN, the comparison is false and the point stays.
    if (path.size() >= 2) {
        const Point a(*path.front());
        const Point b(**std::next(path.begin()));
        const double h = a.DistanceXY(b);
        const double dz = std::abs(b.z - a.z);
        if (h / std::sqrt(h * h + dz * dz) < c) path.front()->SetExcluded(true);
    }
}

void tlOpParallelFinish::MaskTop(PointList& path, double h)
{
    for (tl::cl_point* p : path)
        if (p->z >= h) p->SetExcluded(true);
}

void tlOpParallelFinish::ClampTop(PointList& path, double h)
{
    for (tl::cl_point* p : path)
        if (p->z > h) p->z = static_cast<float>(h);
}

// Collects the stretches of points that are not excluded, moving pointers and leaving path itself
// unchanged. Results are added to runs, so its last entry may come from an earlier pass.
void tlOpParallelFinish::SplitRuns(PointList& path, std::vector<PointList>& runs, double spacing,
                                   const BridgeTest& canBridge)
{
    auto it = path.begin();
    while (it != path.end()) {
        bool skipped = false;
        for (; it != path.end() && (*it)->IsExcluded(); ++it) skipped = true;
        PointList run;
        for (; it != path.end() && !(*it)->IsExcluded(); ++it) run.push_back(*it);
        if (run.empty()) break;
        // Runs too short to be worth a cut are dropped. With a spacing of 1, three points over a
        // length of 1.8 go, and three points over 2.5 stay. The negated comparison also drops a
        // length that is NaN.
        if (run.size() < 3 || !(Length3D(run) > 2.0 * spacing)) continue;
        // A run is joined to the last one kept when masked points came before it, it has more than
        // three points, it starts less than one spacing away in XY and the bridge test agrees.
        // With a spacing of 1, a gap of 0.8 can be joined and one of 1.2 starts a new run.
        const bool join = skipped && run.size() > 3 && !runs.empty() &&
                          Point(*runs.back().back()).DistanceXY(Point(*run.front())) < spacing &&
                          (!canBridge || canBridge(*runs.back().back(), *run.front()));
        if (join)
            runs.back().splice(runs.back().end(), run);
        else
            runs.push_back(std::move(run));
    }
}

// Builds the area to machine as the union of the setup outers, narrowed by the operation's outers,
// minus the inner outlines of both. A setup square of 100 with an operation square of 40 inside it
// and an inner square of 10 inside that gives one outer of 40 and one island of 10. Without setup
// outers the area is empty.
void IntersectRegions(const MachineRegion::Polylines& setupRegion, const MachineRegion::Polylines& opRegion,
                      std::vector<CPolyline>& outers, std::vector<CPolyline>& islands,
                      const std::shared_ptr<tl::progress>& progress)
{
    const std::size_t total =
        setupRegion.outer.size() + setupRegion.inner.size() + opRegion.outer.size() + opRegion.inner.size();
    progress->set_steps(static_cast<int>(std::min<std::size_t>(total, INT32_MAX)));

    clipper_poly2 narrowing;
    for (const CPolylinef& polyline : opRegion.outer) {
        narrowing = narrowing.Union(PreparedPath(polyline));
        progress->step();
    }
    clipper_poly2 area;
    for (const CPolylinef& polyline : setupRegion.outer) {
        area = area.Union(PreparedPath(polyline));
        progress->step();
    }
    // No operation outers means no narrowing. The test looks at the input list and not at the
    // union, so outlines that enclose nothing give an empty area and do not lift the limit.
    if (!opRegion.outer.empty()) area = area.Intersection(narrowing);
    for (const auto* inner : {&setupRegion.inner, &opRegion.inner})
        for (const CPolylinef& polyline : *inner) {
            area = area.Difference(PreparedPath(polyline));
            progress->step();
        }

    for (int i = 0; i < area.Size(); ++i) {
        CPolyline polyline;
        bool hole = false;
        if (!area.GetPolyline(i, polyline, hole)) continue;
        (hole ? islands : outers).push_back(std::move(polyline));
    }
    progress->mark_complete();
}
