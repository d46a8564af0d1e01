/*
 * Finishes steep walls by following the part at constant heights. Calculate builds a drop-cutter
 * net over the surface, lists the levels, slices them in parallel and hands the contours to
 * LinkLevels, after which m_moves is what Output writes. Slicing a level filters the crossings by
 * region, traces them into contours, closes and orients these and drops their shallow stretches.
 * The slicing threads share the net and a context that exists only while Calculate runs, and each
 * writes only to its own level. Every early exit leaves the operation dirty and without results.
 */
#include "camlib/ops/tlOpWaterline.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/clGeometry.h"
#include "camlib/dropcutter/clNet.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "camlib/ops/MatSideTracer.h"
#include "camlib/paths/CMove.h"
#include "camlib/tools/CTool.h"
#include "tl/core/ThreadPool.h"
#include "tl/core/assert.h"
#include "tl/core/log.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kMinAngleMax = 90.0;
constexpr int32_t kAdaptiveStepMax = 3;
// Contours with more steep points than this share are kept whole.
constexpr double kWholeContourRatio = 0.75;
// Masked runs shorter than this many tool radii stay in the path.
constexpr double kGapFillRadii = 3.0;
// A level list longer than this comes from a box no real part has.
constexpr double kMaxLevels = 10000000.0;

// Shared by all operations and read by the slicing threads, hence atomic. No other data is
// published through it, so relaxed ordering is enough.
std::atomic<double> g_probeFactor{5.0};

Point Position(const tl::cl_point& p)
{
    return Point(p);
}

bool SamePosition(const tl::cl_point& a, const tl::cl_point& b)
{
    // The comparison is exact on purpose: a closed contour ends in a copy of its first point, as
    // CloseNearlyClosed makes it, while a small remaining gap still counts as open.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Crossings of a level that lie where the operation may cut.
class WaterlineSliceFilter
{
public:
    // The regions are held by reference and must outlive the filter; SliceLevel keeps it as a
    // local for that reason.
    WaterlineSliceFilter(const MachineRegion::Polylines& setupRegion,
                         const MachineRegion::Polylines& opRegion, const Point& zero, double top)
        : m_setupRegion(setupRegion), m_opRegion(opRegion), m_zero(zero), m_top(top)
    {}

    // The two regions use different origins. The setup's region is tested at the crossing itself,
    // the operation's own at the crossing plus zero: a crossing at x 10 with a zero of x 100 is
    // looked up at 110. An own region without outer contours sets no limit, whereas the setup's
    // region is tested in every case.
    bool Rejects(const tl::cl_point& c) const
    {
        const Point p = Position(c);
        if (!m_setupRegion.Inside(p)) return true;
        if (p.z > m_top) return true;
        return m_opRegion.HasOuters() && !m_opRegion.Inside(p + m_zero);
    }

private:
    const MachineRegion::Polylines& m_setupRegion;
    const MachineRegion::Polylines& m_opRegion;
    Point m_zero;
    double m_top;
};

} // namespace

bool tlOpWaterline::stack_t::IsClosed() const
{
    return path.Size() > 2 && !path.Front().Differs(path.Back());
}

tlOpWaterline::tlOpWaterline()
    : MachineOp3DCommon(CommonDefaults{Dimension(Dimension::INCH, 1.0), Dimension(Dimension::INCH, 1.0),
                                       Dimension(Dimension::INCH, 0.001), 5000, CTool::MakeDefault(),
                                       ToolRule::IgnoreEmpty}),
      m_stepdown(Dimension::INCH, 0.1), m_arcFitTolerance(Dimension::INCH, 0.0005)
{}

// Copying goes through the assignment operator, so there is one list of members to maintain. A new
// setting has to be added there, or copies and clones silently lose it.
tlOpWaterline::tlOpWaterline(const tlOpWaterline& other) : MachineOp3DCommon(other)
{
    *this = other;
}

tlOpWaterline& tlOpWaterline::operator=(const tlOpWaterline& other)
{
    if (this == &other) return *this;
    MachineOp3DCommon::operator=(other);
    m_depthFirst = other.m_depthFirst;
    m_stepdown = other.m_stepdown;
    m_minAngle = other.m_minAngle;
    m_fullRetractsOnly = other.m_fullRetractsOnly;
    m_adaptiveStep = other.m_adaptiveStep;
    m_enableArcFit = other.m_enableArcFit;
    m_arcFitTolerance = other.m_arcFitTolerance;
    m_helixAngle = other.m_helixAngle;
    m_bounds = other.m_bounds;
    // Results stay behind. Each level holds a raw pointer to the operation that built it, and the
    // context lives on the stack of the other operation's Calculate, so neither may be carried
    // over.
    m_levels.clear();
    m_moves.clear();
    m_net.reset();
    m_context = nullptr;
    return *this;
}

tlOpWaterline::~tlOpWaterline() = default;

std::shared_ptr<CMachineOp> tlOpWaterline::Create()
{
    return std::make_shared<tlOpWaterline>();
}

bool tlOpWaterline::Output(COutput* out, const std::shared_ptr<tl::progress>& progress)
{
    return OutputMoves(out, progress, m_moves, "Waterline Pass", "Waterline Finish");
}

std::wstring tlOpWaterline::GetDefaultName() const
{
    return GetTranslatedText("Waterline Finishing");
}

void tlOpWaterline::ClearResults()
{
    m_moves.clear();
    m_levels.clear();
    m_context = nullptr;
    m_net.reset();
    SetDirty();
}

std::shared_ptr<CMachineOp> tlOpWaterline::Clone() const
{
    auto copy = std::make_shared<tlOpWaterline>(*this);
    // The copy has no moves already; this call also marks it dirty, so it is calculated before it
    // is used.
    copy->ClearResults();
    return copy;
}

void tlOpWaterline::SetStepdown(Dimension stepdown)
{
    StoreLength(m_stepdown, stepdown, LengthRule::AtLeast(kMinStepdownMM));
    SetDirty();
}

void tlOpWaterline::SetMinAngle(double degrees)
{
    // A NaN would pass through clamp unchanged and is ignored instead. Infinities are clamped like
    // other numbers, to 0 or 90.
    if (!std::isnan(degrees)) m_minAngle = std::clamp(degrees, 0.0, kMinAngleMax);
    SetDirty();
}

void tlOpWaterline::SetFullRetractsOnly(bool fullRetractsOnly)
{
    m_fullRetractsOnly = fullRetractsOnly;
    SetDirty();
}

void tlOpWaterline::SetDepthFirst(bool depthFirst)
{
    m_depthFirst = depthFirst;
    SetDirty();
}

void tlOpWaterline::SetHelixAngle(double degrees)
{
    m_helixAngle = degrees;
    SetDirty();
}

void tlOpWaterline::SetAdaptiveStep(int32_t step)
{
    m_adaptiveStep = std::clamp(step, 0, kAdaptiveStepMax);
    SetDirty();
}

void tlOpWaterline::SetEnableArcFit(bool enable)
{
    m_enableArcFit = enable;
    SetDirty();
}

void tlOpWaterline::SetArcFitTolerance(Dimension tolerance)
{
    m_arcFitTolerance = tolerance;
    SetDirty();
}

double tlOpWaterline::GetProbeFactor()
{
    return g_probeFactor.load(std::memory_order_relaxed);
}

void tlOpWaterline::SetProbeFactor(double factor)
{
    g_probeFactor.store(factor, std::memory_order_relaxed);
}

json_value tlOpWaterline::ToJson() const
{
    json_value value;
    value.set_object();
    WriteCommonJson(value, m_tool, EnabledForm::Bool, true);
    value["stepdown"].set_double(m_stepdown.GetMM());
    value["minAngle"].set_double(m_minAngle);
    value["fullRetractsOnly"].set_bool(m_fullRetractsOnly);
    value["adaptiveStep"].set_uint(static_cast<uint32_t>(m_adaptiveStep));
    value["enableArcFit"].set_bool(m_enableArcFit);
    value["arcFitTolerance"].set_double(m_arcFitTolerance.GetMM());
    value["depthFirst"].set_bool(m_depthFirst);
    value["helixAngle"].set_double(m_helixAngle);
    return value;
}

bool tlOpWaterline::FromJson(const json_value& value)
{
    // A required value that cannot be read turns the result false, but reading goes on, so the
    // remaining settings are still taken. The depthFirst and helixAngle keys are optional and do
    // not affect the result.
    bool ok = ReadCommonMembers(value, CommonForm{true, false, true});
    double number = 0.0;
    auto readLength = [&](const char* key, bool convert, auto setter) {
        if (value.get(key).get_double(number, convert))
            setter(number);
        else
            ok = false;
    };
    readLength("stepdown", true, [this](double mm) { SetStepdown(Dimension::FromMM(mm)); });

    // Without a stored tool this leaves a blank one, which Calculate refuses
    // rather than cutting with a cutter of no size.
    m_tool = ReadStoredTool(value);

    readLength("minAngle", true, [this](double degrees) { SetMinAngle(degrees); });

    bool flag = false;
    if (value.get("fullRetractsOnly").get_bool(flag, false))
        SetFullRetractsOnly(flag);
    else
        ok = false;

    uint32_t adaptive = 0;
    if (value.get("adaptiveStep").get_uint(adaptive, true))
        SetAdaptiveStep(static_cast<int32_t>(std::min<uint32_t>(adaptive, kAdaptiveStepMax)));
    else
        ok = false;

    if (value.get("enableArcFit").get_bool(flag, false))
        SetEnableArcFit(flag);
    else
        ok = false;
    readLength("arcFitTolerance", false, [this](double mm) { SetArcFitTolerance(Dimension::FromMM(mm)); });

    if (value.get("depthFirst").get_bool(flag, false)) SetDepthFirst(flag);
    if (value.get("helixAngle").get_double(number, false)) SetHelixAngle(number);
    SetDirty();
    return ok;
}

// Heights run downwards from one step below zMax, and only whole steps count. From 10 to 0 in
// steps of 3 the levels are 7, 4 and 1, with the last millimetre left without a level. The list is
// empty when the box is inverted or shallower than one step, when an input is not finite, or when
// there would be too many levels.
std::vector<double> tlOpWaterline::LevelHeights(double zMin, double zMax, double step)
{
    std::vector<double> heights;
    if (!std::isfinite(zMin) || !std::isfinite(zMax) || !std::isfinite(step) || step <= 0.0) return heights;
    const double count = std::trunc((zMax - zMin) / step);
    if (!(count > 0.0) || count > kMaxLevels) return heights;
    const int n = static_cast<int>(count);
    heights.reserve(static_cast<std::size_t>(n));
    double z = zMax;
    for (int i = 0; i < n; ++i) {
        z -= step;
        heights.push_back(z);
    }
    return heights;
}

// Needs m_bounds to be set. The progress nodes are all added here, on the calling thread, so that
// the parallel slicing finds its own node ready in each level.
void tlOpWaterline::BuildLevels(const std::shared_ptr<tl::progress>& progress)
{
    m_levels.clear();
    const std::vector<double> heights =
        LevelHeights(m_bounds.GetMin().z, m_bounds.GetMax().z, m_stepdown.GetMM());
    m_levels.reserve(heights.size());
    for (double z : heights) {
        level_t level;
        level.op = this;
        level.z = z;
        level.progress = progress->add_child();
        m_levels.push_back(std::move(level));
    }
}

void tlOpWaterline::CloseNearlyClosed(std::list<tl::cl_point>& contour, double d)
{
    if (contour.size() <= 2) return;
    const double gap = Position(contour.front()).Distance(Position(contour.back()));
    // A gap of exactly zero is already closed, and another copy of the first point would add a
    // segment without length.
    if (gap > 0.0 && gap < d) contour.push_back(contour.front());
}

void tlOpWaterline::RotateToCornerStart(std::list<tl::cl_point>& contour)
{
    // Only a closed contour can start anywhere; turning an open one would join its two ends with a
    // cut.
    if (contour.empty() || !SamePosition(contour.front(), contour.back())) return;
    tl::Bounds box;
    for (const tl::cl_point& p : contour) box.Extend(Position(p));
    const Point corner = box.GetMin();
    auto best = contour.begin();
    double bestDistance = std::numeric_limits<double>::infinity();
    for (auto it = contour.begin(); it != contour.end(); ++it) {
        const double d = Position(*it).DistanceSquaredXY(corner);
        // The strict comparison keeps the first of equally near points. The closing point equals
        // the first one and so can never be chosen, which is what lets pop_back below leave best
        // valid.
        if (d < bestDistance) {
            bestDistance = d;
            best = it;
        }
    }
    if (best == contour.begin()) return;
    // The closing duplicate goes first, then the points before best move to the end, then the loop
    // is closed again. With C nearest, A B C D A becomes A B C D, then C D A B, then C D A B C.
    contour.pop_back();
    contour.splice(contour.end(), contour, contour.begin(), best);
    contour.push_back(contour.front());
}

// Makes the contour run with the higher surface on its right. At each inner point the cutter is
// dropped a short way to both sides, and the side where it rests higher gets a vote; the contour
// is reversed if the left wins. A majority is used because single probes can mislead at corners or
// small features. Fewer than three points cast no votes and leave the order alone.
void tlOpWaterline::OrientContour(std::list<tl::cl_point>& contour, const cam::DropCutterTarget& target,
                                  const tl::drop_cutter& cutter, double probe)
{
    int right = 0;
    int left = 0;
    auto it = contour.begin();
    for (std::size_t i = 2; i < contour.size(); ++i) {
        const Point p = Position(*it);
        const Point q = Position(*std::next(it));
        const Point r = Position(*std::next(it, 2));
        ++it;
        Point a = q - p;
        Point b = r - q;
        // Repeated points have no direction, and a path that doubles straight back has no mean
        // direction, so such points cast no vote.
        if (!a.Normalize() || !b.Normalize()) continue;
        Point t = a + b;
        if (!t.Normalize()) continue;
        // This is the direction of travel turned clockwise as seen from above: heading along +y,
        // the offset points to +x, the right-hand side.
        const Point side(t.y * probe, -t.x * probe, 0.0);
        tl::cl_point rightPoint(q + side);
        tl::cl_point leftPoint(q - side);
        target.Drop(rightPoint, cutter, false);
        target.Drop(leftPoint, cutter, false);
        // A tie counts for the left, so on flat ground, where both drops are equal, the votes lean
        // towards reversing.
        if (rightPoint.z > leftPoint.z)
            ++right;
        else
            ++left;
    }
    if (right < left) contour.reverse();
}

void tlOpWaterline::SplitMasked(std::list<tl::cl_point>& contour, double radius, double minAngle,
                                std::vector<CPolyline>& out)
{
    if (contour.size() < 3) return;
    // A larger minimum angle gives a smaller limit and so masks more points. At 0 degrees the
    // limit is 1, at 60 degrees it is 0.5, and only points whose GetHeight lies below it count as
    // steep.
    const double c = std::cos(minAngle * std::numbers::pi / 180.0);
    std::size_t steep = 0;
    for (tl::cl_point& p : contour) {
        const bool isSteep = p.GetHeight() < c;
        p.SetExcluded(!isSteep);
        if (isSteep) ++steep;
    }

    // Short masked runs are put back, since dropping them would break the path for a small gap.
    // With a radius of 3 mm a run under 9 mm is kept. A single masked point has a length of 0 and
    // is therefore kept with any real cutter. Runs are measured in XY, and one that crosses the
    // start of a closed contour counts as two.
    const double minRun = kGapFillRadii * radius;
    for (auto it = contour.begin(); it != contour.end();) {
        if (!it->IsExcluded()) {
            ++it;
            continue;
        }
        auto runEnd = std::next(it);
        double length = 0.0;
        std::size_t count = 1;
        for (auto prev = it; runEnd != contour.end() && runEnd->IsExcluded(); prev = runEnd, ++runEnd) {
            length += Position(*prev).DistanceXY(Position(*runEnd));
            ++count;
        }
        if (length < minRun) {
            for (auto m = it; m != runEnd; ++m) m->SetExcluded(false);
            steep += count;
        }
        it = runEnd;
    }

    // Points put back above count as steep here. With 80 of 100 the contour stays in one piece,
    // masked points included; with exactly 75 it is split.
    const bool whole = static_cast<double>(steep) / static_cast<double>(contour.size()) > kWholeContourRatio;
    while (!contour.empty()) {
        if (!whole)
            while (!contour.empty() && contour.front().IsExcluded()) contour.pop_front();
        // When the contour ends in masked points, the loop above empties it and this polyline
        // stays empty. SliceLevel skips such paths.
        CPolyline polyline;
        while (!contour.empty() && (whole || !contour.front().IsExcluded())) {
            polyline.push_back(Position(contour.front()));
            contour.pop_front();
        }
        out.push_back(std::move(polyline));
    }
}

void tlOpWaterline::SplitBySlope(std::list<tl::cl_point>& contour, double radius,
                                 std::vector<CPolyline>& out) const
{
    if (contour.size() < 3) return;
    // The order matters. Orienting and turning need the whole contour, and SplitMasked empties it.
    // Reversing a closed list leaves it closed, so the corner start can still be found afterwards.
    OrientContour(contour, *m_context->m_target, m_context->m_cutter, GetProbeFactor() * m_context->m_length);
    RotateToCornerStart(contour);
    SplitMasked(contour, radius, m_minAngle, out);
}

// Runs on several threads at once, one level each. It only reads the net, the context and the
// settings and writes to its own level, so no lock is needed. A cancelled run may leave a level
// with some or no profiles; Calculate checks the mark afterwards and discards everything.
void tlOpWaterline::SliceLevel(level_t& level) const
{
    const std::shared_ptr<tl::progress>& progress = level.progress;
    if (progress->is_killed()) return;
    const tl::drop_cutter& cutter = m_context->m_cutter;
    const double d = cutter.ScallopStep(m_context->m_length) / kSqrt2 * kSqrt2 + 1e-8;
    const double radius = cutter.MaxRadius();
    const double top = m_bounds.GetMax().z;

    // A crossing interpolated on the net can lie inside the surface where
    // the net's straight segment cuts a bend the refinement did not see;
    // each is placed clear of the part, no farther out than the net's
    // smallest step.
    std::list<tl::cl_point> crossings;
    m_net->SliceAtZClear(crossings, level.z, m_context->m_length / CalcSettings::GetStepDivisor());
    progress->set_steps(4);

    const WaterlineSliceFilter filter(*m_context->m_region, m_region, m_context->m_point, top);
    crossings.remove_if([&filter](const tl::cl_point& c) { return filter.Rejects(c); });
    if (!progress->step()) return;

    std::vector<std::list<tl::cl_point>> contours;
    MatSideTracer tracer;
    // The tracer is given slightly more than the distance used to close contours below, with d
    // being the cutter's scallop step for the tolerance.
    tracer.Trace(crossings, contours, 1.1 * d);
    if (!progress->step()) return;

    for (auto& contour : contours) CloseNearlyClosed(contour, d);
    progress->step();

    for (auto& contour : contours) {
        if (progress->is_killed()) return;
        std::vector<CPolyline> paths;
        SplitBySlope(contour, radius, paths);
        for (CPolyline& path : paths) {
            if (path.Size() == 0) continue;
            auto profile = std::make_shared<profile_t>();
            profile->path = std::move(path);
            level.profiles.push_back(std::move(profile));
        }
    }
    progress->step();
    progress->finish();
}

bool tlOpWaterline::Fail()
{
    // Also lets go of the net and the context, so a run that stops halfway holds on to nothing and
    // stays dirty.
    ClearResults();
    return false;
}

bool tlOpWaterline::Calculate(const std::shared_ptr<tl::cl_geometry>& geometry,
                              const std::shared_ptr<tl::cl_net>& net, tl::Bounds box,
                              const MachineRegion::Polylines& region, Point zero,
                              const std::shared_ptr<tl::progress>& progress)
{
    TL_ASSERT(progress);
    SetDirty();
    m_arcFitTolerance = m_tolerance * CalcSettings::GetDepthFactor();
    ClearResults();
    // Resetting the node clears its killed mark; a run asked for on a tree
    // that is already cancelled must not go ahead as if it were not.
    if (progress->is_killed()) return false;
    progress->reset();
    progress->set_name(GetTranslatedText("Waterline Toolpath"));
    const auto surfaceNode = progress->add_child(GetTranslatedText("Offsetting Surface"));
    const auto linkNode = progress->add_child(GetTranslatedText("Linking by Depth"));
    const auto reorderNode = progress->add_child(GetTranslatedText("Reordering Toolpath"));
    m_adaptiveStep = 0;

    if (!m_tool || !m_tool->IsValid()) {
        logError("Waterline Finishing: the operation has no usable tool.");
        return false;
    }
    if (!geometry || !net) {
        logError("Waterline Finishing: there is no part geometry to machine.");
        return false;
    }

    m_net = net;
    m_bounds = box;
    const double tolerance = m_tolerance.GetMM();
    MachiningContext context;
    // The context lives on this stack frame only; no path out of here may
    // leave the operation pointing at it.
    struct ContextGuard
    {
        // Held by reference so that the destructor resets the member itself. The guard is declared
        // after the context and is thus destroyed before it, which leaves no moment with a
        // dangling pointer.
        const MachiningContext*& pointer;
        ~ContextGuard() { pointer = nullptr; }
    } guard{m_context};
    context.SetTarget(geometry);
    context.m_region = &region;
    context.m_point = zero;
    context.m_length = tolerance;
    context.m_floorZ = box.GetMin().z;
    context.m_topZ = box.GetMax().z;
    context.m_simplifyTolerance = tolerance * CalcSettings::GetSimplifyFactor();
    // The second argument is where roughing passes its stock to leave; 0.0 makes this pass cut to
    // the surface.
    context.m_cutter = m_tool->MakeDropCutter(Dimension::MM, 0.0);
    context.m_refineStep = tolerance;
    // A square cell with this side has a diagonal of one scallop step. The lower bound stops a
    // small cutter from asking for a needlessly fine net: at a tolerance of 0.0254 the step is at
    // least 0.0508.
    context.m_dropStep = std::max(context.m_cutter.ScallopStep(tolerance) / kSqrt2, 2.0 * tolerance);
    m_context = &context;

    // The heights depend only on the box and the stepdown, so the levels can be listed before the
    // net exists.
    BuildLevels(progress);

    // The passes are traced from the net and then simplified: the net's
    // profile keeps to half the tolerance, so that the two together stay
    // within it.
    if (!m_net->Build(geometry, box, context.m_dropStep, tolerance / CalcSettings::GetStepDivisor(),
                      context.m_cutter, box.GetMin().z, 0.5 * tolerance, surfaceNode))
        return Fail();

    // Slicing needs the finished net, and linking needs every level, so this has to sit between
    // the two.
    tl::parallel_for(
        static_cast<std::int32_t>(m_levels.size()),
        [this](std::int32_t begin, std::int32_t end) {
            for (std::int32_t i = begin; i < end; ++i) SliceLevel(m_levels[static_cast<std::size_t>(i)]);
        },
        -1);

    if (!LinkLevels(0.5 * m_tool->GetDiameterMM(), linkNode, reorderNode)) return Fail();
    if (progress->is_killed()) return Fail();

    m_context = nullptr;
    // From here on only m_moves is kept. The levels and the net served this run alone and may be
    // large.
    m_levels.clear();
    m_net.reset();
    progress->finish();
    ClearDirty();
    return true;
}
