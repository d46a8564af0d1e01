/*
 * Adds dropped midpoints to an already dropped path where the profile of height over XY length
 * bends or is steep. The list version of RefinePath halves the end segments, cuts the path into
 * stretches, refines these in parallel by overlapping point triples, and then treats the triples
 * at the stretch boundaries serially. The vector version rebuilds the path segment by segment
 * through the recursive RefineSegment, using distance tolerances instead of turn angles. In both,
 * the minimum step and a depth limit end the recursion.
 */
#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/DropCutterTarget.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "tl/core/ArenaAllocator.h"
#include "tl/core/ThreadPool.h"
#include "tl/core/progress.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

namespace cam {

namespace {

constexpr int kEndHalvings = 3;
// Number of points per stretch, and so the unit of parallel work and of the cancel check between
// stretches.
constexpr std::size_t kStretchLength = 100;
// Each level halves a segment, so in RefineSegment 14 levels come down to 1/16384 of the original
// length.
constexpr int kMaxDepth = 14;
// Corresponds to a turn of about 0.00014 radians, or 0.008 degrees; anything sharper counts as a
// bend.
constexpr double kStraightCos = 0.99999999;

double LengthXY(const tl::cl_point& a, const tl::cl_point& b)
{
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Cosine of the angle between the profile directions (XY length, rise) of
// a-b and b-c.
double TurnCosine(const tl::cl_point& a, const tl::cl_point& b, const tl::cl_point& c)
{
    // Only XY lengths enter, so a corner in plan view is no turn here. A rise of 1 over length 1
    // followed by a level piece of length 1 gives 1 / 1.414 = 0.707. Two identical points give
    // 0/0, and the NaN then fails the comparisons in RefineTriple.
    const double l1 = LengthXY(a, b);
    const double l2 = LengthXY(b, c);
    const double dz1 = static_cast<double>(b.z) - a.z;
    const double dz2 = static_cast<double>(c.z) - b.z;
    return (l1 * l2 + dz1 * dz2) / (std::sqrt(l1 * l1 + dz1 * dz1) * std::sqrt(l2 * l2 + dz2 * dz2));
}

double Slope(const tl::cl_point& a, const tl::cl_point& b, double length)
{
    // With no XY length the slope is taken as 1.0, whatever the height difference.
    return length > 0.0 ? std::abs(static_cast<double>(a.z) - b.z) / length : 1.0;
}

// 3-D distance from p to the segment a-b; the squared length is at least
// 1e-5 so that a zero-length segment does not divide by zero.
double DistanceToSegment(const Point& p, const Point& a, const Point& b)
{
    const Point ab = b - a;
    const double lengthSq = std::max(ab.Dot(ab), 1e-5);
    // Clamping makes a point beyond either end measure its distance to that end rather than to the
    // extended line.
    const double t = std::clamp((p - a).Dot(ab) / lengthSq, 0.0, 1.0);
    return p.Distance(a + ab * t);
}

int Sign(double v)
{
    return (v > 0.0) - (v < 0.0);
}

// A new point at the XY midpoint of a and b, started at zStart and dropped.
tl::cl_point DropMidpoint(const DropCutterTarget& target, const tl::cl_point& a, const tl::cl_point& b,
                          const tl::drop_cutter& cutter, double zStart)
{
    tl::cl_point m(
        Point((static_cast<double>(a.x) + b.x) * 0.5, (static_cast<double>(a.y) + b.y) * 0.5, zStart));
    target.Drop(m, cutter, false);
    return m;
}

} // namespace

// Read-only settings shared by all tasks of one RefinePath call. It holds references and a raw
// progress pointer that may be null, so it must not outlive that call.
struct DropCutterTarget::RefineContext
{
    ArenaAllocator& arena;
    const tl::drop_cutter& cutter;
    double minStep;
    double zStart;
    double slopeLimit;
    const tl::progress* progress;
};

struct DropCutterTarget::SegmentContext
{
    const tl::drop_cutter& cutter;
    double minStep;
    double zStart;
    double splitTol;
    double flatTol;
    double slopeLimit;
};

// Inserts the midpoint whatever the profile looks like; only the minimum step can refuse it. a and
// b must be neighbours, since the new point goes directly before b.
bool DropCutterTarget::SplitSegment(const RefineContext& ctx, PointList& path, PointList::iterator a,
                                    PointList::iterator b) const
{
    const double length = LengthXY(**a, **b);
    if (length * length <= ctx.minStep * ctx.minStep) return false;
    path.insert(b, NewClPoint(ctx.arena, DropMidpoint(*this, **a, **b, ctx.cutter, ctx.zStart)));
    return true;
}

// Looks for a bend hidden between two samples that seem to lie on a straight line. Once one is
// found, the new point forms a triple with a and b that is refined one level deeper.
bool DropCutterTarget::RefineStraightHalf(const RefineContext& ctx, PointList& path, PointList::iterator a,
                                          PointList::iterator b, int depth) const
{
    if (LengthXY(**a, **b) <= ctx.minStep) return false;
    const tl::cl_point m = DropMidpoint(*this, **a, **b, ctx.cutter, ctx.zStart);
    const double chord = 0.5 * (static_cast<double>((*a)->z) + (*b)->z);
    // With end heights 2 and 4 the chord is at 3; for a minimum step of 0.1, a midpoint at 3.05 is
    // dropped and one at 3.2 is inserted.
    if (std::abs(static_cast<double>(m.z) - chord) <= ctx.minStep) return false;
    const auto mIt = path.insert(b, NewClPoint(ctx.arena, m));
    if (depth < kMaxDepth) RefineTriple(ctx, path, a, mIt, b, depth + 1, false);
    return true;
}

// a, b and c must be consecutive list items. Insertions leave these iterators valid, so both
// halves can be refined in turn. firstHalfSeen tells that a-b was already tested as the second
// half of the preceding triple, and it matters only in the straight case.
bool DropCutterTarget::RefineTriple(const RefineContext& ctx, PointList& path, PointList::iterator a,
                                    PointList::iterator b, PointList::iterator c, int depth,
                                    bool firstHalfSeen) const
{
    const double l1 = LengthXY(**a, **b);
    const double l2 = LengthXY(**b, **c);
    if (l1 <= ctx.minStep && l2 <= ctx.minStep) return false;
    const double s1 = Slope(**a, **b, l1);
    const double s2 = Slope(**b, **c, l2);
    // Both slopes must also be under the limit, because a straight but steep run still has to be
    // divided by the code below.
    if (std::abs(TurnCosine(**a, **b, **c)) > cosSteepAngle_ && s1 < ctx.slopeLimit && s2 < ctx.slopeLimit) {
        // Three samples in a straight line say nothing of what lies between
        // them: a bend of the profile inside a half shows at its midpoint,
        // where the chord may pass at most the minimum step off the profile
        // (a single bend lies at most twice as far off as the midpoint).
        const bool first = !firstHalfSeen && RefineStraightHalf(ctx, path, a, b, depth);
        const bool second = RefineStraightHalf(ctx, path, b, c, depth);
        return first || second;
    }

    // Each half keeps its midpoint only where the profile bends there or the
    // half is steep; the recursion is bounded so that a zero step cannot run
    // away.
    if (l1 > ctx.minStep) {
        const tl::cl_point m = DropMidpoint(*this, **a, **b, ctx.cutter, ctx.zStart);
        // For a half of length 1 with both ends at height 0, a midpoint at 0.001 gives a cosine of
        // about 0.999992, which is below kStraightCos, so the point stays.
        if (std::abs(TurnCosine(**a, m, **b)) < kStraightCos || s1 > ctx.slopeLimit) {
            const auto mIt = path.insert(b, NewClPoint(ctx.arena, m));
            if (depth < kMaxDepth && LengthXY(m, **b) > ctx.minStep)
                RefineTriple(ctx, path, a, mIt, b, depth + 1, false);
        }
    }
    if (l2 > ctx.minStep) {
        const tl::cl_point m = DropMidpoint(*this, **b, **c, ctx.cutter, ctx.zStart);
        if (std::abs(TurnCosine(**b, m, **c)) < kStraightCos || s2 > ctx.slopeLimit) {
            const auto mIt = path.insert(c, NewClPoint(ctx.arena, m));
            if (depth < kMaxDepth && LengthXY(m, **c) > ctx.minStep)
                RefineTriple(ctx, path, b, mIt, c, depth + 1, false);
        }
    }
    return true;
}

// Slides a window of three points over one stretch and counts the windows handled in triples for
// the progress steps. A stretch of 100 points has 98 of them; one with fewer than three has none.
bool DropCutterTarget::RefineRange(const RefineContext& ctx, PointList& stretch, std::int64_t& triples) const
{
    bool result = false;
    if (stretch.size() < 3) return result;
    for (auto b = std::next(stretch.begin()); b != stretch.end();) {
        // Taken before refining, so points inserted between b and c are not visited again as
        // centres; the recursion has dealt with them. std::prev(b) does pick up the newest point
        // before b.
        const auto c = std::next(b);
        if (c == stretch.end()) break;
        if (ctx.progress && ctx.progress->is_killed()) break;
        // The call stands left of the || on purpose: the other way round, it would be skipped as
        // soon as result became true.
        result = RefineTriple(ctx, stretch, std::prev(b), b, c, 0, b != std::next(stretch.begin())) || result;
        ++triples;
        b = c;
    }
    return result;
}

// cutter is a copy owned by this call, which the context refers to. Paths with fewer than four
// points are left unchanged and reported as complete.
bool DropCutterTarget::RefinePath(ArenaAllocator& arena, PointList& path, double minStep,
                                  tl::drop_cutter cutter, double zStart,
                                  const std::shared_ptr<tl::progress>& progress) const
{
    if (path.size() < 4) {
        if (progress) progress->set_value(1.0);
        return true;
    }
    const RefineContext ctx{arena, cutter, minStep, zStart, CalcSettings::GetSlopeLimit(), progress.get()};

    // Each round halves the segment touching the first point again: with length 8 and a small
    // minimum step, points appear at 4, 2 and 1. The next loop does the same at the last point.
    for (int i = 0; i < kEndHalvings; ++i) SplitSegment(ctx, path, path.begin(), std::next(path.begin()));
    for (int i = 0; i < kEndHalvings; ++i)
        SplitSegment(ctx, path, std::prev(path.end(), 2), std::prev(path.end()));

    std::vector<PointList::iterator> boundaries;
    {
        // Counting starts at the second point. A path of 250 points gets boundaries at counts 0,
        // 100, 200 and at its last point, hence three stretches of 100, 100 and 48 points. The
        // first and last points stay in path.
        std::size_t index = 0;
        for (auto it = std::next(path.begin()); it != path.end(); ++it, ++index)
            if (index % kStretchLength == 0) boundaries.push_back(it);
        if (boundaries.back() != std::prev(path.end())) boundaries.push_back(std::prev(path.end()));
    }
    if (progress)
        progress->set_steps(
            static_cast<int>(std::min<std::size_t>(path.size() + boundaries.size(), INT_MAX)));

    // Each stretch is moved into a list of its own while it is refined, so
    // that parallel insertions never touch shared list bookkeeping; splicing
    // keeps every iterator valid.
    const std::size_t stretchCount = boundaries.size() - 1;
    std::vector<PointList> stretches(stretchCount);
    for (std::size_t k = 0; k < stretchCount; ++k)
        stretches[k].splice(stretches[k].end(), path, boundaries[k], boundaries[k + 1]);
    tl::parallel_for(
        static_cast<std::int32_t>(stretchCount),
        [&](std::int32_t begin, std::int32_t end) {
            for (std::int32_t k = begin; k < end; ++k) {
                // Once per stretch: a cancelled refinement leaves the rest
                // of the path as it was, and the caller sees the killed tree.
                if (progress && progress->is_killed()) return;
                std::int64_t triples = 0;
                RefineRange(ctx, stretches[static_cast<std::size_t>(k)], triples);
                if (progress) progress->step(static_cast<int>(triples));
            }
        },
        -1);
    for (std::size_t k = 0; k < stretchCount; ++k) path.splice(boundaries[k + 1], stretches[k]);

    // The segment leading into a boundary joins two lists and was in no stretch, so its first half
    // is not marked as seen. This runs serially because it inserts straight into path. The last
    // boundary has no successor and ends the loop.
    for (const auto boundary : boundaries) {
        if (progress && !progress->step()) break;
        const auto next = std::next(boundary);
        if (next == path.end()) break;
        RefineTriple(ctx, path, std::prev(boundary), boundary, next, 0, false);
    }
    if (progress) progress->finish();
    return true;
}

// Continues from the last point in output, which must not be empty, and leaves end as the new last
// point on every route. That lets calls follow one another without passing the start. Returns the
// deepest level reached.
int DropCutterTarget::RefineSegment(const SegmentContext& ctx, std::vector<tl::cl_point>& output,
                                    const tl::cl_point& end, int depth) const
{
    // A copy, since the push_back calls below may reallocate output and leave a reference
    // dangling.
    const tl::cl_point start = output.back();
    if (depth >= kMaxDepth) {
        output.push_back(end);
        return depth;
    }
    const double length = LengthXY(start, end);
    if (length <= ctx.minStep) {
        output.push_back(end);
        return depth;
    }
    const tl::cl_point m = DropMidpoint(*this, start, end, ctx.cutter, ctx.zStart);
    const double half = std::max(length / 2.0, 1e-8);
    // True when the midpoint is a peak or a valley, and also when just one of the halves is level.
    const bool extremum = Sign(static_cast<double>(start.z) - m.z) != Sign(static_cast<double>(m.z) - end.z);
    const double t1 = std::abs(static_cast<double>(start.z) - m.z) / half;
    const double t2 = std::abs(static_cast<double>(end.z) - m.z) / half;
    const double deviation = DistanceToSegment(Point(m), Point(start), Point(end));
    // Comes before the slope and extremum tests, so a midpoint this close to the chord is dropped
    // even on a steep segment or at a peak.
    if (ctx.flatTol > deviation) {
        output.push_back(end);
        return depth;
    }
    if ((t1 > ctx.slopeLimit || t2 > ctx.slopeLimit || deviation > std::max(ctx.splitTol, 1e-8)) &&
        length / 2.0 > ctx.minStep) {
        // The order matters: the first call leaves m at the back of output, where the second call
        // takes its start.
        const int r1 = RefineSegment(ctx, output, m, depth + 1);
        const int r2 = RefineSegment(ctx, output, end, depth + 1);
        return std::max({depth, r1, r2});
    }
    // Reached when no further division is needed or the halves are too short. With splitTol 0.01
    // and flatTol 0.001, a deviation of 0.005 keeps m only at an extremum, while 0.02 keeps it in
    // any case.
    if (extremum || !(ctx.splitTol > deviation)) output.push_back(m);
    output.push_back(end);
    return depth;
}

// Input points are carried over as they are, not dropped again; only midpoints are new.
bool DropCutterTarget::RefinePath(std::vector<tl::cl_point>& points, double minStep, tl::drop_cutter cutter,
                                  double zStart, double splitTol, double flatTol,
                                  const std::shared_ptr<tl::progress>& progress) const
{
    if (progress) progress->set_steps(static_cast<int>(std::min<std::size_t>(points.size(), INT_MAX)));
    const SegmentContext ctx{cutter, minStep, zStart, splitTol, flatTol, CalcSettings::GetSlopeLimit()};
    std::vector<tl::cl_point> output;
    output.reserve(points.size());
    // The first point is stored directly because RefineSegment needs a start in output.
    for (const tl::cl_point& point : points) {
        if (output.empty())
            output.push_back(point);
        else
            RefineSegment(ctx, output, point, 0);
        if (progress && !progress->step()) break;
    }
    if (progress) progress->mark_complete();
    points = std::move(output);
    return true;
}

} // namespace cam
