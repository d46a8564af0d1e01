/*
 * Thins polylines with an iterative Douglas-Peucker scheme: ranges wait on a stack, points to drop
 * are flagged, and one compaction at the end removes them. SimplifyRun() does the work for
 * CPolyline, after a cheap pre-pass on long input and the removal of equal neighbours. Simplify()
 * runs it on the whole path and SimplifyInChunks() on separate pieces, both reporting through a
 * progress node that can also stop the work. CPolylinef has its own plain loop without progress.
 */
#include "tl/geometry/Polyline.h"

#include "tl/core/assert.h"
#include "tl/core/progress.h"
#include "tl/geometry/intersections.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The pre-pass runs above this count; exactly 100000 points still go straight to the main loop.
constexpr int kPrePassAbove = 100000;
// Longest index span pushed at the start, which limits how many points the first scans cover. The
// borders between these spans are range ends and so survive: 1200001 points start as 0-500000,
// 500000-1000000 and 1000000-1200000.
constexpr std::size_t kMaxInitialRange = 500000;

// Compacts in place and keeps the order. The write position never passes the read position, so no
// unread point is overwritten. gone needs an entry for each point.
template <class P>
std::size_t KeepUnflagged(std::vector<P>& points, const std::vector<char>& gone)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!gone[i]) points[kept++] = points[i];
    const std::size_t removed = points.size() - kept;
    points.resize(kept);
    return removed;
}

/// Cheap local thinning of very long polylines: a run of points that stay
/// within h of the segment from an anchor to its successor collapses to the
/// anchor and the run's last point. Returns the number of points removed; 0
/// with the points untouched when `flag` is set.
int PrePass(std::vector<Point>& points, double h, const tl::kill_flag_t& flag)
{
    const std::size_t n = points.size();
    if (n <= 2) return 0;
    const double h2 = h * h;
    std::vector<char> gone(n, 0);
    bool any = false;
    for (std::size_t i = 0; i + 3 < n; ++i) {
        if (flag.is_killed()) return 0;
        const Point& a = points[i];
        const Point& b = points[i + 1];
        const Point v = b - a;
        // The floor keeps an anchor equal to its successor from dividing by zero.
        const double vv = std::max(v.LengthSquared(), 1e-5);
        std::size_t j = i + 2;
        while (j < n) {
            const double t = std::clamp((points[j] - a).Dot(v) / vv, 0.0, 1.0);
            if (points[j].DistanceSquared(a + v * t) >= h2) break;
            ++j;
        }
        // The run's last point replaces the anchor's successor as the end of
        // the chord. Unless it lies near that successor, a run that doubles
        // back along the segment would lose the successor, the tip of the
        // spike, so the run is cut back to a point that does.
        while (j > i + 2 && points[j - 1].DistanceSquared(b) >= h2) --j;
        // Flags the points strictly between the anchor and the run's last point: with i = 0 and j
        // = 5, points 1 to 3 go while 0 and 4 stay.
        if (j > i + 2) {
            std::fill(gone.begin() + static_cast<std::ptrdiff_t>(i + 1),
                      gone.begin() + static_cast<std::ptrdiff_t>(j - 1), 1);
            any = true;
            // The loop's own increment then makes the point after the run the next anchor, so runs
            // do not overlap.
            i = j - 1;
        }
    }
    return any ? static_cast<int>(KeepUnflagged(points, gone)) : 0;
}

} // namespace

int CPolyline::Simplify(double tolerance)
{
    return Simplify(tolerance, tl::make_progress());
}

// The node must not be null. It is marked complete even after a stop, so a waiting parent is not
// left with an open step.
int CPolyline::Simplify(double tolerance, const std::shared_ptr<tl::progress>& node)
{
    TL_ASSERT(node);
    const int removed = SimplifyRun(tolerance, node);
    node->mark_complete();
    return removed;
}

int CPolyline::SimplifyRun(double tolerance, const std::shared_ptr<tl::progress>& node)
{
    const int n = Size();
    if (n <= 2) return 0;
    node->set_steps(n);

    int prePassRemoved = 0;
    if (n > kPrePassAbove) {
        const auto flag = node->kill_flag();
        // Half the tolerance goes to the pre-pass, since the main loop measures the surviving
        // points against the full tolerance afterwards.
        prePassRemoved = PrePass(m_points, tolerance / 2.0, *flag);
        if (node->is_killed()) return prePassRemoved;
    }

    // Only equal neighbours merge, so the matching ends of a ring with other points between them
    // both stay. If all points are equal, m is 1 and the range 0 to 0 is skipped below.
    m_points.erase(std::unique(m_points.begin(), m_points.end()), m_points.end());
    const std::size_t m = m_points.size();

    std::vector<char> gone(m, 0);
    std::vector<std::pair<std::size_t, std::size_t>> work;
    if (m <= kMaxInitialRange) {
        work.emplace_back(0, m - 1);
    } else {
        for (std::size_t s = 0; s < m - 1;) {
            const std::size_t e = std::min(s + kMaxInitialRange, m - 1);
            work.emplace_back(s, e);
            s = e;
        }
    }

    std::size_t done = 0;
    while (!work.empty()) {
        if (node->is_killed()) return 0;
        // Taking the newest range first does not affect the result: ranges share at most an end
        // point, and ends are never flagged by either side.
        const auto [a, b] = work.back();
        work.pop_back();
        if (b - a <= 1) continue;
        const Point A = m_points[a];
        const Point B = m_points[b];
        if (node->is_killed()) return 0;
        // Ends that meet make the range a loop: measure from the shared end.
        const bool loop = A.IsNear(B);
        // Starting at the tolerance means a point must lie strictly farther away to cause a split.
        // A split of 0 means none was found, because interior indices begin at 1.
        double worst = tolerance;
        std::size_t split = 0;
        for (std::size_t i = a + 1; i < b; ++i) {
            double t;
            const double d =
                loop ? m_points[i].Distance(A) : ClosestPointOnLine(A, B, m_points[i], nullptr, t, true);
            if (d > worst) {
                worst = d;
                split = i;
            }
        }
        if (split != 0) {
            if (split - a > 1) work.emplace_back(a, split);
            if (b - split > 1) work.emplace_back(split, b);
        } else {
            std::fill(gone.begin() + static_cast<std::ptrdiff_t>(a + 1),
                      gone.begin() + static_cast<std::ptrdiff_t>(b), 1);
            // Neighbouring pairs without interior points are not counted, so the fraction can
            // remain below 1 until finish() is called.
            done += b - a;
            node->set_value(std::min(1.0, static_cast<double>(done) / static_cast<double>(m)));
        }
    }

    const std::size_t removed = KeepUnflagged(m_points, gone);
    node->finish();
    return prePassRemoved + static_cast<int>(removed);
}

// Simplifies consecutive pieces on their own and joins the results; a chunkLength of zero or less
// makes one piece. With 10 points and length 4 the pieces are 0-3, 4-7 and 8-9. Both ends of a
// piece survive, so shorter pieces remove less.
int CPolyline::SimplifyInChunks(double tolerance, const std::shared_ptr<tl::progress>& node, int chunkLength)
{
    TL_ASSERT(node);
    const int n = Size();
    long long c = chunkLength > 0 ? chunkLength : n;
    // An empty polyline with no chunk length would otherwise divide 0 by 0.
    if (c <= 0) c = 1;
    long long k = static_cast<long long>(std::ceil(static_cast<double>(n) / static_cast<double>(c)));
    // Guards against the floating-point division rounding down and leaving the tail without a
    // piece.
    if (k * c < n) ++k;
    node->split(static_cast<int>(k));

    std::vector<Point> result;
    result.reserve(m_points.size());
    for (long long i = 0; i < k && !node->is_killed(); ++i) {
        const long long s = c * i;
        const long long e = std::min(c * (i + 1), static_cast<long long>(n));
        if (s >= n) break;
        CPolyline chunk;
        chunk.m_points.assign(m_points.begin() + s, m_points.begin() + e);
        const auto child = node->child(static_cast<int>(i));
        chunk.SimplifyRun(tolerance, child);
        result.insert(result.end(), chunk.m_points.begin(), chunk.m_points.end());
        child->mark_complete();
    }
    // The results replace the points only if the node was not stopped. After a stop the polyline
    // is unchanged and the returned difference is 0.
    if (!node->is_killed()) m_points = std::move(result);
    node->mark_complete();
    return n - Size();
}

// Same range splitting as the CPolyline version, but equal neighbours are not merged first and the
// run cannot be stopped. Fewer than three points are left alone.
int CPolylinef::Simplify(double tolerance)
{
    const std::size_t n = m_points.size();
    if (n < 3) return 0;
    std::vector<char> gone(n, 0);
    std::vector<std::pair<std::size_t, std::size_t>> work{{0, n - 1}};
    int removed = 0;
    while (!work.empty()) {
        const auto [a, b] = work.back();
        work.pop_back();
        if (b - a <= 1) continue;
        // The ends are converted to Point once per range, so the segment distance is computed in
        // that type.
        const Point A(m_points[a]);
        const Point B(m_points[b]);
        const bool loop = A.IsNear(B);
        double worst = tolerance;
        std::size_t split = 0;
        for (std::size_t i = a + 1; i < b; ++i) {
            const double d =
                loop ? m_points[i].Distance(m_points[a]) : A.DistanceToSegment(B, Point(m_points[i]));
            if (d > worst) {
                worst = d;
                split = i;
            }
        }
        if (split != 0) {
            work.emplace_back(a, split);
            work.emplace_back(split, b);
        } else {
            std::fill(gone.begin() + static_cast<std::ptrdiff_t>(a + 1),
                      gone.begin() + static_cast<std::ptrdiff_t>(b), 1);
            // Finished ranges have disjoint interiors, so this sum equals the number of flagged
            // points.
            removed += static_cast<int>(b - a - 1);
        }
    }
    KeepUnflagged(m_points, gone);
    return removed;
}
