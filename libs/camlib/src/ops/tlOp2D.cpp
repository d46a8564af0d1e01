/*
 * Cuts a part free along its outline, in depth levels. Calculate traces the concave bends of a
 * cutter-location net into chains, turns them into directed paths, keeps those running along the
 * outline and has SurfaceCheck remove stretches that would cut into the part. Closed paths then
 * form a forest of nested pockets, cut from the inside out, and open paths that fit no pocket
 * follow. Each contour becomes a set of level passes, ramped or plunged, handed to the path linker
 * shared through CutState, which emits into m_moves. The dirty mark is cleared only when Calculate
 * succeeds.
 */
#include "camlib/ops/tlOp2D.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/clGeometry.h"
#include "camlib/dropcutter/clNet.h"
#include "camlib/ops/MatSideTracer.h"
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

namespace {

constexpr double kPi = 3.141592653589793;

const char* const kLabel = "2D Cutout";

/// Walks the points of a contour for ramped entries: round and round a
/// closed contour, back and forth along an open one.
class ContourWalker
{
public:
    explicit ContourWalker(const CPolyline& path)
        : m_count(path.Size()), m_closed(path.Size() >= 3 && path.Front().IsNear(path.Back()))
    {}

    bool IsClosed() const { return m_closed; }

    // Advances first and then returns the index, so the first call gives 1. A closed contour of
    // four points yields 1, 2, 3, 0, 1; an open one of three yields 1, 2, 1, 0, 1. The path needs
    // at least two points, or the turn at the end would give index -1.
    int Next()
    {
        if (m_closed) {
            m_index = (m_index + 1) % m_count;
        } else if (!m_backward) {
            if (m_index == m_count - 1) {
                m_backward = true;
                m_index = m_count - 2;
            } else {
                ++m_index;
            }
        } else {
            if (m_index == 0) {
                m_backward = false;
                m_index = 1;
            } else {
                --m_index;
            }
        }
        return m_index;
    }

private:
    int m_count;
    bool m_closed;
    int m_index = 0;
    bool m_backward = false;
};

/// The number of depth passes from `top` down to `bottom` with steps of at
/// most `stepdown`; 0 when there is no depth to cut.
int LevelCount(double top, double bottom, double stepdown)
{
    const double depth = top - bottom;
    // Written as a negated comparison so that a NaN depth also counts as nothing to cut.
    if (!(depth > 0.0)) return 0;
    if (!(stepdown > 0.0) || !std::isfinite(stepdown)) return 1;
    // Rounding up keeps the step within the limit: a depth of 10 with a stepdown of 3 gives 4
    // passes of 2.5.
    return std::max(1, static_cast<int>(std::ceil(depth / stepdown)));
}

} // namespace

// ---- traced path processing ---------------------------------------------------------------

std::shared_ptr<processed_points> ProcessTracedPath(const std::list<tl::cl_point>& chain,
                                                    const tl::drop_cutter& cutter,
                                                    const std::shared_ptr<tl::cl_geometry>& geometry,
                                                    double floorZ, double tolerance, double referenceLength,
                                                    double joinDistance)
{
    auto record = std::make_shared<processed_points>();
    CPolyline& path = record->path;
    ClPointListToPolyline(chain, path);
    // Ends closer than the join distance are taken as one loop whose last gap was not traced, and
    // the first point is repeated to close it. A chain of five points or fewer stays as it is,
    // however near its ends lie.
    if (path.Size() > 5 && path.Front().Distance(path.Back()) < joinDistance &&
        path.Front().Differs(path.Back())) {
        const Point first = path.Front();
        path.push_back(first);
        record->closed = true;
    }
    path.Simplify(tolerance * CalcSettings::GetSimplifyFactor());
    // A path that is too short for the cutter yields null, so callers must test the result before
    // using it.
    if (path.Length() < referenceLength * CalcSettings::GetMinPathFactor()) return nullptr;

    // Each segment is probed a quarter radius to either side, 1.5 for a radius of 6. The two drops
    // tell which side stands higher and whether the part is there at all.
    const double probe = 0.25 * cutter.GetRadius();
    int probed = 0;
    int missed = 0;
    int rightVotes = 0;
    int leftVotes = 0;
    for (int i = 0; i + 1 < path.Size(); ++i) {
        Point d = path[i + 1] - path[i];
        d.z = 0.0;
        // A segment without extent in XY has no sides; it is left out of the count, so it does not
        // weigh on the outline test below.
        if (!d.Normalize()) continue;
        ++probed;
        // The cross product with the Z axis points to the right of travel: direction (1, 0, 0)
        // gives (0, -1, 0).
        Point n = d.Cross(Point(0.0, 0.0, 1.0));
        n.Normalize();
        n = n * probe;
        const Point& p = path[i];
        tl::cl_point right(Point(p.x + n.x, p.y + n.y, floorZ));
        tl::cl_point left(Point(p.x - n.x, p.y - n.y, floorZ));
        const bool hitRight = geometry->Drop(right, cutter, true);
        const bool hitLeft = geometry->Drop(left, cutter, true);
        if (!hitRight || !hitLeft) ++missed;
        // A side that misses the part counts as lying at the floor, so the side that does meet
        // something higher gets the vote.
        const double hr = hitRight ? double(right.z) : floorZ;
        const double hl = hitLeft ? double(left.z) : floorZ;
        if (hr > hl)
            ++rightVotes;
        else if (hl > hr)
            ++leftVotes;
    }
    // Afterwards the higher side lies to the right of travel by majority of the votes; a tie keeps
    // the traced direction. Calculate relies on this when it chooses between climb and the
    // opposite direction.
    if (leftVotes > rightVotes) path.Reverse();
    // The path is an outline when more than three quarters of the probed segments miss the part on
    // at least one side: of 20 segments, 16 are enough and 15 are not. With no segment probed the
    // answer is false.
    record->outline = missed > 0.75 * probed;
    return record;
}

// Returns true for a point to be thrown away, as remove_if expects. A missing region does not
// restrict anything, nor does an own region without outer contours; the own region is tested with
// the point shifted by zero.
bool SliceFilter::operator()(const tl::cl_point& p) const
{
    const Point q(p);
    if (setupRegion && !setupRegion->Inside(q)) return true;
    if (q.z > top) return true;
    return ownRegion && ownRegion->HasOuters() && !ownRegion->Inside(q + zero);
}

bool TraceConcaveBends(const std::shared_ptr<tl::cl_geometry>& geometry,
                       const std::shared_ptr<tl::cl_net>& net, const tl::Bounds& box,
                       const tl::drop_cutter& cutter, double netStep, double tolerance,
                       const SliceFilter& filter, double joinDistance,
                       const std::shared_ptr<tl::progress>& node,
                       const std::shared_ptr<tl::progress>& netProgress,
                       std::vector<std::list<tl::cl_point>>& contours)
{
    const bool built = net->Build(geometry, box, netStep, tolerance / CalcSettings::GetStepDivisor(), cutter,
                                  box.GetMin().z, tolerance, netProgress);
    node->mark_complete();
    if (!built || node->is_killed()) return false;

    std::list<tl::cl_point> bends;
    net->FindConcaveBends(bends, CalcSettings::GetBendAngle());
    // Filtering comes before tracing, so a rejected point can never become part of a chain.
    bends.remove_if(filter);

    MatSideTracer tracer;
    tracer.Trace(bends, contours, joinDistance);
    return !node->is_killed();
}

void SetUpTracedPathContext(MachiningContext& context, const std::shared_ptr<tl::cl_geometry>& geometry,
                            const MachineRegion::Polylines& region, Point zero, const tl::Bounds& box,
                            const tl::drop_cutter& cutter, double tolerance, double dropStep)
{
    context.SetTarget(geometry);
    // The context keeps the address of the region, so the caller's region must outlive it.
    context.m_region = &region;
    context.m_point = zero;
    context.m_floorZ = box.GetMin().z;
    context.m_topZ = box.GetMax().z;
    context.m_simplifyTolerance = tolerance * CalcSettings::GetSimplifyFactor();
    context.m_cutter = cutter;
    context.m_refineStep = tolerance;
    context.m_dropStep = dropStep;
}

// ---- the operation -----------------------------------------------------------------------

/// What the cutting routines of one calculation share.
struct tlOp2D::CutState
{
    // Not owned; it points to the linker that lives on the stack of Calculate.
    PathLinker* linker = nullptr;
    double top = 0.0;
    double bottom = 0.0;
    double stepdown = 0.0;
    double feedRate = 0.0;
    double plungeRate = 0.0;
    double rampRate = 0.0;
};

tlOp2D::tlOp2D()
    : MachineOp3DCommon(CommonDefaults{Dimension(Dimension::INCH, 5.0), Dimension(Dimension::INCH, 2.0),
                                       Dimension(Dimension::INCH, 0.001), 0, CTool::MakeFacingDefault3Flute(),
                                       ToolRule::DefaultForInvalid}),
      m_rampRate(Dimension::INCH, 2.0), m_stepdown(Dimension::INCH, 0.1),
      m_arcFitTolerance(Dimension::INCH, 0.001)
{
    // The common defaults above pass 0 as the speed, so it is taken from the default tool once the
    // base class has stored that tool.
    m_rpm = m_tool->GetRPM();
}

std::shared_ptr<CMachineOp> tlOp2D::Create()
{
    return std::make_shared<tlOp2D>();
}

bool tlOp2D::Output(COutput* out, const std::shared_ptr<tl::progress>& progress)
{
    return OutputMoves(out, progress, m_moves, kLabel, kLabel);
}

std::wstring tlOp2D::GetDefaultName() const
{
    return GetTranslatedText(kLabel);
}

void tlOp2D::ClearResults()
{
    m_moves.clear();
    SetDirty();
}

std::shared_ptr<CTool> tlOp2D::GetTool()
{
    // The replacement is stored, not just returned. Calculate reads m_tool directly instead of
    // calling this, so it can still report an invalid tool.
    if (!m_tool || !m_tool->IsValid()) m_tool = CTool::MakeDefault();
    return m_tool;
}

std::shared_ptr<CMachineOp> tlOp2D::Clone() const
{
    auto copy = std::make_shared<tlOp2D>();
    copy->CopyCommonSettings(*this);
    copy->m_rampRate = m_rampRate;
    copy->m_stepdown = m_stepdown;
    copy->m_rampAngle = m_rampAngle;
    copy->m_rampEntry = m_rampEntry;
    copy->m_climb = m_climb;
    copy->m_moves = m_moves;
    return copy;
}

void tlOp2D::SetStepdown(Dimension stepdown)
{
    if (StoreLength(m_stepdown, stepdown, kStepdownRule)) SetDirty();
}

void tlOp2D::SetRampAngle(double degrees)
{
    if (std::isnan(degrees)) return;
    // The range keeps the tangent in CutContourRamped finite and above zero. NaN has to be turned
    // away beforehand, since clamp would let it through; an infinite angle ends up at a limit.
    m_rampAngle = std::clamp(degrees, 1.0, 89.0);
    SetDirty();
}

json_value tlOp2D::ToJson() const
{
    json_value value;
    value.set_object();
    WriteCommonJson(value, m_tool, EnabledForm::Bool, true);
    value["displayMM"].set_bool(true);
    value["ramprate"].set_double(m_rampRate.GetMM());
    value["stepdown"].set_double(m_stepdown.GetMM());
    value["rampAngle"].set_double(m_rampAngle);
    value["rampEntry"].set_bool(m_rampEntry);
    value["climb"].set_bool(m_climb);
    value["fullRetractsOnly"].set_bool(m_fullRetractsOnly);
    value["enableArcFit"].set_bool(m_enableArcFit);
    value["arcFitTolerance"].set_double(m_arcFitTolerance.GetMM());
    return value;
}

// A member that is missing or unreadable makes the result false but does not stop the reading: its
// setting stays as it was and the remaining members are still applied.
bool tlOp2D::FromJson(const json_value& value)
{
    bool ok = ReadCommonMembers(value, CommonForm{true, true, true});
    bool flag = false;
    double number = 0.0;
    const auto readFlag = [&](const char* key, void (tlOp2D::*set)(bool)) {
        if (value.get(key).get_bool(flag, true))
            (this->*set)(flag);
        else
            ok = false;
    };
    const auto readLength = [&](const char* key, bool convert, void (tlOp2D::*set)(Dimension)) {
        if (value.get(key).get_double(number, convert))
            (this->*set)(Dimension::FromMM(number));
        else
            ok = false;
    };

    readLength("ramprate", true, &tlOp2D::SetRampRate);
    readLength("stepdown", true, &tlOp2D::SetStepdown);
    if (value.get("rampAngle").get_double(number, true))
        SetRampAngle(number);
    else
        ok = false;
    readFlag("rampEntry", &tlOp2D::SetRampEntry);
    readFlag("climb", &tlOp2D::SetClimb);
    m_tool = ReadStoredTool(value);
    SetDirty();
    readFlag("fullRetractsOnly", &tlOp2D::SetFullRetractsOnly);
    readFlag("enableArcFit", &tlOp2D::SetEnableArcFit);
    readLength("arcFitTolerance", false, &tlOp2D::SetArcFitTolerance);
    return ok;
}

// Each failing return comes before the first contour is cut, so on false m_moves is empty and the
// operation stays dirty. Success with no moves is possible and gives a warning.
bool tlOp2D::Calculate(const std::shared_ptr<tl::cl_geometry>& geometry,
                       const std::shared_ptr<tl::cl_net>& net, tl::Bounds box,
                       const MachineRegion::Polylines& region, Point zero,
                       const std::shared_ptr<tl::progress>& progress)
{
    SetDirty();
    m_moves.clear();
    // A tool read from a file that lacked it is a blank tool of diameter 0;
    // cutting with it would silently give a toolpath for no cutter at all.
    if (!m_tool || !m_tool->IsValid()) {
        logError("2D Cutout: the operation has no valid tool; select a tool and calculate again");
        return false;
    }
    if (!geometry || !net) {
        logError("2D Cutout: there is no part geometry to cut out");
        return false;
    }
    m_arcFitTolerance = m_tolerance * CalcSettings::GetDepthFactor();

    // Resetting the node clears its killed mark: a run cancelled before it
    // started must not come back as a success.
    if (progress && progress->is_killed()) return false;
    // A caller without progress gets a node of its own, so the steps below can use it unchecked.
    const std::shared_ptr<tl::progress> node = progress ? progress : tl::make_progress();
    node->reset();
    const auto netProgress = node->add_child(GetTranslatedText("Cutout Toolpath"));

    const double tol = m_tolerance.GetMM();
    const tl::drop_cutter cutter = m_tool->MakeDropCutter(1, 0.0);
    const double referenceLength = cutter.MaxRadius();
    // Dividing by the root of two makes the diagonal of a net cell, not its side, equal to the
    // scallop step. The lower bound is twice the smallest step that the net is built with.
    const double netStep =
        std::max(cutter.ScallopStep(tol) / std::sqrt(2.0), 2.0 * tol / CalcSettings::GetStepDivisor());
    // One cell diagonal plus a tenth, so that bends in neighbouring cells still join: a net step
    // of 1 gives about 1.56.
    const double joinDistance = netStep * std::sqrt(2.0) * 1.1 + 1e-8;

    const double top = box.GetMax().z;
    const double bottom = box.GetMin().z;

    std::vector<std::list<tl::cl_point>> chains;
    if (!TraceConcaveBends(geometry, net, box, cutter, netStep, tol,
                           SliceFilter{&region, &m_region, zero, top}, joinDistance, node, netProgress,
                           chains))
        return false;

    MachiningContext context;
    SetUpTracedPathContext(context, geometry, region, zero, box, cutter, tol, netStep);

    PathLinker linker;
    linker.AddLinker(DirectLinker::Make(netStep * std::sqrt(2.0), -1.0));
    if (!m_fullRetractsOnly)
        linker.AddLinker(ClearanceLinker::Make(&context, CalcSettings::GetLinkClearance().GetMM()));

    // The traced points rest on the part, but the outline may bend between
    // them: each path keeps only the stretches that stay clear of the part
    // between its points, refined where they come too close.
    const SurfaceCheck surfaceCheck(geometry, cutter, tol, bottom);
    std::vector<CPolyline> closed;
    std::vector<CPolyline> open;
    for (const auto& chain : chains) {
        const auto record =
            ProcessTracedPath(chain, cutter, geometry, bottom, tol, referenceLength, joinDistance);
        if (!record || !record->outline) continue;
        surfaceCheck.AppendClearOutline(record->path, record->closed, closed, open);
    }
    if (node->is_killed()) return false;
    // ProcessTracedPath leaves the higher side on the right, which is the climb direction;
    // otherwise all paths are turned round. This has to happen before they are handed to the
    // forest.
    if (!m_climb) {
        for (CPolyline& p : closed) p.Reverse();
        for (CPolyline& p : open) p.Reverse();
    }

    pocket_sort::pocket_forest forest;
    pocket_sort::InsertContours(forest, closed);
    std::vector<CPolyline> loose;
    for (const CPolyline& p : open) {
        // The search stops at the first tree that accepts the path, so it is not placed and cut
        // twice.
        const bool placed = std::any_of(forest.begin(), forest.end(),
                                        [&](const pocket_sort::pocket_ptr& n) { return n->Insert(p); });
        if (!placed) loose.push_back(p);
    }

    CutState state;
    state.linker = &linker;
    state.top = top;
    state.bottom = bottom;
    state.stepdown = m_stepdown.GetMM();
    state.feedRate = m_feedRate.GetMM();
    state.plungeRate = m_plungeRate.GetMM();
    state.rampRate = m_rampRate.GetMM();
    for (const auto& n : forest) CutPocketNode(state, *n);
    for (const CPolyline& p : loose) CutContour(state, p);
    linker.Link();
    linker.Emit(m_moves);
    linker.Reset();
    if (closed.empty() && open.empty())
        logWarn(
            "2D Cutout: the region leaves the cutter no room beside the part; the operation has no moves");

    ClearDirty();
    return true;
}

// Cuts the children first, then this node's own paths and islands, and its outline last, so what
// lies inside is finished before the contour around it. Emitting and resetting the shared linker
// between these stages fixes their order in m_moves.
void tlOp2D::CutPocketNode(CutState& state, const pocket_sort::pocket_node& node)
{
    for (const auto& child : node.children) CutPocketNode(state, *child);
    state.linker->Emit(m_moves);
    state.linker->Reset();
    for (const CPolyline& p : node.paths) CutContour(state, p);
    for (const CPolyline& p : node.islands) CutContour(state, p);
    state.linker->Emit(m_moves);
    state.linker->Reset();
    CutContour(state, node.outline);
    state.linker->Emit(m_moves);
    state.linker->Reset();
}

void tlOp2D::CutContour(CutState& state, const CPolyline& path)
{
    if (path.Size() < 2) return;
    if (m_rampEntry) {
        CutContourRamped(state, path);
        return;
    }
    // Without depth to cut there is no level; the plunge of the path's entry
    // alone would drop the tool to the contour's height.
    const int levels = LevelCount(state.top, state.bottom, state.stepdown);
    if (levels == 0) return;
    const bool closed = path.Front().IsNear(path.Back());
    // Negative, since the bottom lies below the top: from 0 to -10 in four levels it is -2.5, and
    // the passes lie at -2.5, -5, -7.5 and -10.
    const double dz = (state.bottom - state.top) / levels;

    std::vector<std::shared_ptr<CMove>> moves;
    for (int i = 0; i < levels; ++i) {
        // The last level takes the bottom itself, so that rounding in the multiplication cannot
        // leave it slightly off.
        const double z = i == levels - 1 ? state.bottom : state.top + dz * (i + 1);
        CPolyline pass = path;
        pass.RaiseZ(z);
        // A closed contour ends where it began, so its later levels plunge on from there without a
        // retract. An open one is retracted after each pass and brought back to its start.
        if (i == 0 || !closed) moves.push_back(CXYRapidMove::Make(Pointf(pass.Front())));
        if (!closed && i > 0) {
            // The approach ends above the pass's first point: where the
            // contour starts high up under an overhang, a feed down to the
            // level would cut into the part before climbing back.
            const double h =
                std::max(std::min(state.top + dz * (i - 1) - 0.2 * dz, state.top), pass.Front().z);
            const Point start = path.Front();
            moves.push_back(CSetFeedrate::Make(state.feedRate));
            moves.push_back(CMultiLinearMove::Make(Pointf(Point(start.x, start.y, h))));
        }
        moves.push_back(CSetFeedrate::Make(state.plungeRate));
        moves.push_back(CPlungeMove::Make(pass.Front().z));
        moves.push_back(CSetFeedrate::Make(state.feedRate));
        moves.push_back(CMultiLinearMove::MakeFromPolyline(pass));
        if (!closed) moves.push_back(CRetractMove::Make());
    }
    moves.push_back(CRetractMove::Make());
    // The path is entered from the top of the box: entering at the contour's
    // own height (its foot, at the bottom) would plunge straight to full
    // depth before the first level.
    const Point start = path.Front();
    state.linker->AddPath(moves, Point(start.x, start.y, state.top), path.Back());
}

void tlOp2D::CutContourRamped(CutState& state, const CPolyline& path)
{
    if (path.Size() < 2) return;
    const double top = state.top;
    // The depth comes from the contour's own lowest point here, whereas CutContour goes down to
    // the bottom of the box.
    const double bottom = path.GetBounds().GetMin().z;
    // A contour at the very top of the box has nothing to cut: skipped, not
    // linked from the origin.
    const int levels = LevelCount(top, bottom, state.stepdown);
    if (levels == 0) return;
    const double angle = std::max(m_rampAngle, 1.0);
    const double dz = (bottom - top) / levels;
    // A step of 2.5 at 5 degrees needs a ramp about 28.6 long; slope is then the drop per unit of
    // XY travel, about 0.087.
    const double rampLength = std::abs(dz) / std::tan(angle * kPi / 180.0);
    const double slope = std::abs(dz) / rampLength;
    // Enough steps to walk the whole ramp length along the contour, however
    // short the contour is.
    const double length = path.LengthXY();
    // With that ramp and a contour 10 long, this gives 3 + 1 = 4 laps, or 48 steps for 12 points.
    // The cap keeps the conversion to an integer in range, and a contour without XY length gets no
    // ramp steps.
    const double laps = length > 0.0 ? std::min(std::ceil(rampLength / length) + 1.0, 1e6) : 0.0;
    const long long stepLimit = static_cast<long long>(laps) * path.Size();

    ContourWalker walker(path);
    std::vector<std::shared_ptr<CMove>> moves;
    moves.push_back(CXYRapidMove::Make(Pointf(path.Front())));
    moves.push_back(CPlungeMove::Make(top));

    // Where the tool was left by the last pass. The walker also keeps its position between levels,
    // so the next ramp sets out from this point without a retract.
    Point standing = path.Front();
    for (int i = 0; i < levels; ++i) {
        const double startZ = top + dz * i;
        const double z = i == levels - 1 ? bottom : top + dz * (i + 1);
        Point previous = standing;
        previous.z = startZ;
        double previousRamp = startZ;
        double travelled = 0.0;
        CPolyline ramp;
        for (long long n = 0; n < stepLimit; ++n) {
            Point q = path[walker.Next()];
            travelled += std::sqrt(previous.DistanceSquaredXY(q));
            // The ramp line falls with the distance travelled and flattens out at the level. Where
            // the contour lies above the line, the tool follows the contour instead.
            const double rampZ = std::max(startZ - slope * travelled, z);
            if (q.z < rampZ) {
                // The tool was riding on the contour above the ramp line and now drops back to the
                // line, which can be steeper than the ramp angle. The ramp gathered so far is
                // therefore emitted first, and the descent is made at the plunge rate.
                if (previous.z > previousRamp) {
                    moves.push_back(CSetFeedrate::Make(state.rampRate));
                    moves.push_back(CMultiLinearMove::MakeFromPolyline(ramp));
                    ramp.Clear();
                    moves.push_back(CSetFeedrate::Make(state.plungeRate));
                    moves.push_back(CMultiLinearMove::Make(Pointf(Point(q.x, q.y, rampZ))));
                }
                q.z = rampZ;
            }
            // The ramp is done once a point reaches the level. If the contour stays higher
            // throughout, the step limit ends the loop instead.
            if (z >= q.z) {
                q.z = z;
                ramp.push_back(q);
                break;
            }
            ramp.push_back(q);
            previous = q;
            previousRamp = rampZ;
        }

        CPolyline pass;
        const auto take = [&](int index) {
            Point q = path[index];
            // Points below the level are raised to it, and higher ones keep their height, so the
            // pass does not go beneath the contour.
            q.z = std::max(q.z, z);
            pass.push_back(q);
        };
        if (walker.IsClosed()) {
            // Exactly as many steps as there are points bring the walker back to where the ramp
            // ended, so the sloped floor left by the ramp is cut level too.
            for (int k = 0; k < path.Size(); ++k) take(walker.Next());
        } else {
            bool first = false;
            bool last = false;
            // The walk goes on until both ends have been visited, which covers the whole contour
            // from wherever the ramp stopped: with five points and a ramp ending at 2 on the way
            // out, it takes 3, 4, 3, 2, 1, 0.
            while (!first || !last) {
                const int index = walker.Next();
                first = first || index == 0;
                last = last || index == path.Size() - 1;
                take(index);
            }
        }
        if (ramp.Size() > 0) {
            moves.push_back(CSetFeedrate::Make(state.rampRate));
            moves.push_back(CMultiLinearMove::MakeFromPolyline(ramp));
        }
        moves.push_back(CSetFeedrate::Make(state.feedRate));
        moves.push_back(CMultiLinearMove::MakeFromPolyline(pass));
        standing = pass.Back();
    }
    moves.push_back(CRetractMove::Make());
    // An open contour can finish at either end depending on the number of levels, so the exit is
    // the point actually reached, not the path's last point.
    state.linker->AddPath(moves, Point(path.Front().x, path.Front().y, top), standing);
}
