/*
 * Measures and edits a 2D path held as the vertex list m_points. The free functions at the top
 * solve one segment at a time, and most queries walk consecutive vertex pairs and keep the best
 * segment. Area, orientation and winding number count the edge from the last point back to the
 * first, while length, distance and nearest point treat the path as open unless the first point is
 * stored again at the end. Edits change the list in place, so an index obtained before an
 * insertion, reversal, rotation of the start or simplification may name another point afterwards.
 */
#include "tl/geometry/Polyline2d.h"

#include "tl/core/Exception.h"
#include "tl/core/assert.h"
#include "tl/core/numeric.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/intersections.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Projects p onto the line through a and b, clamps the parameter to the segment and returns the
// squared distance, which callers can compare without a root. The floor of 1e-5 on the squared
// length keeps coincident ends from dividing by zero; t is then 0 and the result is a.
double ClosestPointOnSegment2d(const Point2d& a, const Point2d& b, const Point2d& p, Point2d& closest)
{
    const Point2d d = b - a;
    double t = (p - a).Dot(d) / std::max(d.Dot(d), 1e-5);
    if (t < 0.0) t = 0.0;
    if (t > 1.0) t = 1.0;
    closest = a + d * t;
    return p.DistanceSquared(closest);
}

// With clamp set, a foot beyond either end is moved to that end and the distance measured again,
// and t comes back clamped too. Without it, t may lie outside 0 to 1. The closest pointer may be
// null.
double PointLineDistance2d(const Point2d& a, const Point2d& b, const Point2d& p, Point2d* closest, double& t,
                           bool clamp)
{
    double distance = 0.0;
    Point2d q;
    PointLineDistance2d(a, b, p, distance, &q, &t);
    if (clamp && (t < 0.0 || t > 1.0)) {
        t = std::clamp(t, 0.0, 1.0);
        q = a + (b - a) * t;
        distance = p.Distance(q);
    }
    if (closest) *closest = q;
    return distance;
}

// The foot of the perpendicular must fall within the segment, so closeness to an end is not
// enough: for (0,0) to (10,0) and p = (10.5,0), t is 1.05 and the answer is false even with
// tolerance 1.
bool PointNearSegment2d(const Point2d& a, const Point2d& b, const Point2d& p, double tolerance)
{
    if (a.IsNear(b)) return false;
    const Point2d d = b - a;
    const double t = (p - a).Dot(d) / d.Dot(d);
    const Point2d q = a + d * t;
    return t >= 0.0 && t <= 1.0 && p.Distance(q) < tolerance;
}

// Twice the signed area of triangle a, b, p: positive when p lies left of the direction a to b,
// zero on the line. For a = (0,0), b = (1,0), p = (0,1) it is 1.
double IsLeft2d(const Point2d& a, const Point2d& b, const Point2d& p)
{
    return (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
}

CPolyline2d::CPolyline2d(const CPolyline& other)
{
    m_points.reserve(static_cast<std::size_t>(other.Size()));
    for (int i = 0; i < other.Size(); ++i) m_points.emplace_back(other[i].x, other[i].y);
}

void CPolyline2d::Reserve(int count)
{
    if (count > 0) m_points.reserve(static_cast<std::size_t>(count));
}

CPolyline2d& CPolyline2d::Add(double x, double y)
{
    m_points.emplace_back(x, y);
    return *this;
}

CPolyline2d& CPolyline2d::Add(const Point2d& p)
{
    m_points.push_back(p);
    return *this;
}

CPolyline2d& CPolyline2d::AddZeroPoints(int n)
{
    if (n > 0) m_points.resize(m_points.size() + static_cast<std::size_t>(n));
    return *this;
}

CPolyline2d& CPolyline2d::Append(const CPolyline2d& other)
{
    AppendAt(other);
    return *this;
}

// Returns the index the first appended point receives, which is the size before the insertion.
// When other is empty, no point exists at that index yet.
int CPolyline2d::AppendAt(const CPolyline2d& other)
{
    const int first = Size();
    m_points.insert(m_points.end(), other.m_points.begin(), other.m_points.end());
    return first;
}

void CPolyline2d::Reverse()
{
    std::reverse(m_points.begin(), m_points.end());
}

// The ends are compared exactly, so an end that merely lies close to the start still gets a
// closing point, and a second call adds nothing.
void CPolyline2d::Close()
{
    if (m_points.size() < 2 || m_points.front() == m_points.back()) return;
    const Point2d first = m_points.front();
    m_points.push_back(first);
}

// Rotates the list so that point n comes first: 0,1,2,3 with n = 1 becomes 1,2,3,0. The caller
// must keep n between 0 and Size(), because it is used directly as an iterator offset.
void CPolyline2d::SetStartIndex(int n)
{
    if (n == 0) return;
    std::vector<Point2d> rotated;
    rotated.reserve(m_points.size());
    rotated.insert(rotated.end(), m_points.begin() + n, m_points.end());
    rotated.insert(rotated.end(), m_points.begin(), m_points.begin() + n);
    m_points = std::move(rotated);
}

// Keeps the first n points. n must be below the current size, so asking for the full length throws
// as well.
void CPolyline2d::Trim(int n)
{
    if (n >= Size()) throw tl::Exception("CPolyline2d::Trim(), index >= size");
    TL_ASSERT(n >= 0);
    m_points.resize(static_cast<std::size_t>(n));
}

void CPolyline2d::Translate(const Point2d& d)
{
    for (auto& p : m_points) p += d;
}

void CPolyline2d::Translate(double dx, double dy)
{
    Translate(Point2d(dx, dy));
}

// A positive angle turns counterclockwise when y points up: (1,0) turned by 90 degrees about the
// origin becomes (0,1).
void CPolyline2d::Rotate(double angleDeg, double cx, double cy)
{
    const double r = angleDeg * 3.141592653589793 / 180.0;
    const double s = std::sin(r);
    const double c = std::cos(r);
    for (auto& p : m_points) {
        const double dx = p.x - cx;
        const double dy = p.y - cy;
        p = Point2d(dx * c - dy * s + cx, dx * s + dy * c + cy);
    }
}

double CPolyline2d::Length() const
{
    double length = 0.0;
    for (std::size_t i = 1; i < m_points.size(); ++i) length += m_points[i - 1].Distance(m_points[i]);
    return length;
}

// Sums signed trapezoids between the edges and the y axis. Starting prev at the last point brings
// in the closing edge; if the closing point is stored, that edge has zero height and adds nothing.
// The unit square sums to -2 when counterclockwise, giving area 1.
double CPolyline2d::Area() const
{
    if (m_points.empty()) return 0.0;
    double sum = 0.0;
    Point2d prev = m_points.back();
    for (const auto& p : m_points) {
        sum += (prev.x + p.x) * (prev.y - p.y);
        prev = p;
    }
    return std::fabs(sum / 2.0);
}

tl::Bounds CPolyline2d::GetBounds() const
{
    tl::Bounds box;
    for (const auto& p : m_points) box.Extend(p.x, p.y, 0.0);
    return box;
}

Bounds2d CPolyline2d::GetBounds2d() const
{
    Bounds2d box;
    for (const auto& p : m_points) box.Extend(p);
    return box;
}

// Uses the same trapezoid sum as Area() with its sign flipped, so counterclockwise gives 1 and
// clockwise gives -1. Fewer than three points, or a sum of exactly zero, gives 0.
int CPolyline2d::GetOrientation() const
{
    const std::size_t n = m_points.size();
    if (n < 3) return 0;
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point2d& a = m_points[i];
        const Point2d& b = m_points[(i + 1) % n];
        s -= (a.x + b.x) * (a.y - b.y);
    }
    return s > 0.0 ? 1 : (s < 0.0 ? -1 : 0);
}

// A path with orientation 0 is reversed too and yields false, so the result tells whether the
// wanted direction really holds.
bool CPolyline2d::MakeCCW()
{
    if (GetOrientation() != 1) Reverse();
    return GetOrientation() == 1;
}

bool CPolyline2d::MakeCW()
{
    if (GetOrientation() != -1) Reverse();
    return GetOrientation() == -1;
}

// Ties in y go to the larger x, and exact duplicates keep the earlier index. An empty path gives
// -1.
int CPolyline2d::LowestPointIndex() const
{
    if (m_points.empty()) return -1;
    int best = 0;
    for (int i = 1; i < Size(); ++i) {
        const Point2d& p = m_points[static_cast<std::size_t>(i)];
        const Point2d& b = m_points[static_cast<std::size_t>(best)];
        if (p.y < b.y || (p.y == b.y && p.x > b.x)) best = i;
    }
    return best;
}

// Counts upward edges with p strictly to their left as +1 and downward edges with p strictly to
// their right as -1. The result is 0 outside, and for a simple ring 1 or -1 inside depending on
// its direction.
int CPolyline2d::WindingNumber(const Point2d& p) const
{
    const std::size_t n = m_points.size();
    if (n < 3) return 0;
    int wn = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point2d& a = m_points[i];
        const Point2d& b = m_points[(i + 1) % n];
        const double left = IsLeft2d(a, b, p);
        // An edge includes its lower end and excludes its upper one. A vertex level with p is
        // therefore not counted twice where two edges meet, and horizontal edges drop out.
        if (a.y <= p.y) {
            if (p.y < b.y && left > 0.0) ++wn;
        } else if (b.y <= p.y && left < 0.0) {
            --wn;
        }
    }
    return wn;
}

int CPolyline2d::NearestIndex(const Point2d& p) const
{
    TL_ASSERT(Size() > 0);
    int best = 0;
    double bestDist = p.Distance(m_points[0]);
    for (int i = 1; i < Size(); ++i) {
        const double d = p.Distance(m_points[static_cast<std::size_t>(i)]);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

int CPolyline2d::NearestIndex(double x, double y) const
{
    return NearestIndex(Point2d(x, y));
}

// The result is the index of the segment's end vertex, so segment 1 runs from point 0 to point 1.
// It stays 0 when no segment is strictly nearer than point 0, and also for an empty path. With
// closed set, the value n stands for the edge back to point 0.
int CPolyline2d::NearestSegmentIndex(const Point2d& p, bool closed) const
{
    const int n = Size();
    if (n == 0) return 0;
    double best = p.Distance(m_points[0]);
    int result = 0;
    const int last = closed ? n : n - 1;
    for (int i = 1; i <= last; ++i) {
        const Point2d& a = m_points[static_cast<std::size_t>(i - 1)];
        const Point2d& b = m_points[static_cast<std::size_t>(i % n)];
        const double d = a.DistanceToSegment(b, p);
        if (best > d) {
            best = d;
            result = i;
        }
    }
    return result;
}

Point2d CPolyline2d::NearestPoint(const Point2d& p) const
{
    if (m_points.empty()) return Point2d();
    if (m_points.size() == 1) return m_points[0];
    Point2d best;
    double bestDist2 = 0.0;
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        Point2d q;
        const double d2 = ClosestPointOnSegment2d(m_points[i - 1], m_points[i], p, q);
        if (i == 1 || d2 < bestDist2) {
            bestDist2 = d2;
            best = q;
        }
    }
    return best;
}

// Compares squared distances and takes one root at the end. The value -1 marks an empty path.
double CPolyline2d::Distance(const Point2d& p) const
{
    if (m_points.empty()) return -1.0;
    if (m_points.size() == 1) return p.Distance(m_points[0]);
    double best2 = PointSegmentDistanceSquared2d(m_points[0], m_points[1], p);
    for (std::size_t i = 2; i < m_points.size(); ++i)
        best2 = std::min(best2, PointSegmentDistanceSquared2d(m_points[i - 1], m_points[i], p));
    return std::sqrt(best2);
}

// Measures from the vertices of this path to the other path, so it is not symmetric: (0,0)-(1,0)
// against (0,0)-(10,0) gives 0, the reverse gives 9. If either path is empty the result is -1.
double CPolyline2d::MaxDistanceTo(const CPolyline2d& other) const
{
    if (m_points.empty() || other.m_points.empty()) return -1.0;
    double result = -1.0;
    for (const auto& p : m_points) result = std::max(result, other.Distance(p));
    return result;
}

bool CPolyline2d::IsNear(const Point2d& p, double tolerance) const
{
    // This pass also covers a path of one point, which has no segment, and accepts a distance
    // equal to the tolerance; the segment pass below is strict.
    for (const auto& q : m_points)
        if (p.Distance(q) <= tolerance) return true;
    const double tol2 = tolerance * tolerance;
    for (std::size_t i = 1; i < m_points.size(); ++i)
        if (PointSegmentDistanceSquared2d(m_points[i - 1], m_points[i], p) < tol2) return true;
    return false;
}

Point2d CPolyline2d::PointAtFraction(double f) const
{
    if (m_points.empty()) return Point2d();
    f = Clamp(f, 0.0, 1.0);
    if (f == 0.0) return m_points.front();
    if (f == 1.0) return m_points.back();
    const double target = Length() * f;
    double walked = 0.0;
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        const Point2d& a = m_points[i - 1];
        const Point2d& b = m_points[i];
        const double c = a.Distance(b);
        // The strict comparison skips zero-length segments, so c is above zero when it divides.
        if (c > target - walked) return a + (b - a) * ((target - walked) / c);
        walked += c;
    }
    // Reached only when rounding leaves the target at the very end, when the
    // polyline has no length, or for a NaN fraction: the end is on the path.
    return m_points.back();
}

// Returns where the nearest point lies as a fraction of the total length, the inverse of
// PointAtFraction(). On (0,0), (4,0), (4,6) with p = (5,3), the foot is (4,3) at 4 + 3 of 10, so
// 0.7. An empty path returns -1 and leaves both outputs unwritten.
double CPolyline2d::ClosestPoint(const Point2d& p, Point2d& closest, double& distance) const
{
    if (m_points.empty()) return -1.0;
    if (m_points.size() == 1) {
        distance = p.Distance(m_points[0]);
        closest = m_points[0];
        return 0.0;
    }
    double best = p.Distance(m_points[0]);
    Point2d foot = m_points[0];
    double along = 0.0;
    double walked = 0.0;
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        const Point2d& a = m_points[i - 1];
        const Point2d& b = m_points[i];
        Point2d c;
        const double d = a.DistanceToSegment(b, p, &c);
        if (d < best) {
            best = d;
            foot = c;
            along = walked + c.Distance(a);
        }
        walked += b.Distance(a);
    }
    distance = best;
    closest = foot;
    return walked > 0.0 ? along / walked : 0.0;
}

// Returns the index of the vertex at that position, reusing a segment end that lies within
// tolerance instead of inserting beside it. After an insertion, the points from that index on have
// moved up by one.
int CPolyline2d::InsertAtFraction(double f, double tolerance)
{
    if (Size() < 2 || f < 0.0 || f > 1.0) return -1;
    const double target = f * Length();
    double walked = 0.0;
    for (int j = 1; j < Size(); ++j) {
        const Point2d a = m_points[static_cast<std::size_t>(j - 1)];
        const Point2d b = m_points[static_cast<std::size_t>(j)];
        const double e = a.Distance(b);
        if (!(target > walked + e)) {
            double t = (target - walked) / e;
            // A zero-length segment makes 0/0, which is NaN; the negated test catches it and picks
            // the segment's end.
            if (!(t <= 1.0)) t = 1.0;
            if (t < 0.0) t = 0.0;
            const Point2d g = a + (b - a) * t;
            if (g.Distance(a) < tolerance) return j - 1;
            if (g.Distance(b) < tolerance) return j;
            m_points.insert(m_points.begin() + j, g);
            return j;
        }
        walked += e;
    }
    return -1;
}

// Douglas-Peucker with an explicit stack: the farthest interior point splits a range when it
// exceeds the tolerance, otherwise the whole interior is flagged. For (0,0), (5,1), (10,0) a
// tolerance of 0.5 keeps the middle point and 2 removes it.
int CPolyline2d::Simplify(double tolerance)
{
    int removed = 0;
    const std::size_t n = m_points.size();
    if (n > 2) {
        std::vector<char> gone(n, 0);
        std::vector<std::pair<std::size_t, std::size_t>> work{{0, n - 1}};
        while (!work.empty()) {
            const auto [first, last] = work.back();
            work.pop_back();
            if (last - first < 2) continue;
            const Point2d& a = m_points[first];
            const Point2d& b = m_points[last];
            // Ends that nearly meet give no usable chord direction, so distances are taken from
            // the shared end.
            const bool loop = a.IsNear(b);
            double worst = tolerance;
            // Interior indices start at 1 or higher, which leaves 0 free to mean that no point
            // exceeded the tolerance.
            std::size_t split = 0;
            for (std::size_t i = first + 1; i < last; ++i) {
                double t;
                const double d =
                    loop ? m_points[i].Distance(a) : PointLineDistance2d(a, b, m_points[i], nullptr, t, true);
                if (d > tolerance && d > worst) {
                    worst = d;
                    split = i;
                }
            }
            if (split != 0) {
                work.emplace_back(first, split);
                work.emplace_back(split, last);
            } else {
                std::fill(gone.begin() + static_cast<std::ptrdiff_t>(first + 1),
                          gone.begin() + static_cast<std::ptrdiff_t>(last), 1);
                removed += static_cast<int>(last - first - 1);
            }
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (!gone[i]) m_points[kept++] = m_points[i];
        m_points.resize(kept);
    }
    // Two remaining points closer than the tolerance collapse to the first. This also applies to
    // input that had two points from the start.
    if (m_points.size() == 2 && m_points[0].Distance(m_points[1]) < tolerance) {
        m_points.pop_back();
        ++removed;
    }
    return removed;
}

// Splits an edge into equal parts no longer than maxLength: length 10 with a limit of 4 gives k =
// 3 and two new points. With closed set the edge back to the start is split too, without repeating
// the first point. A limit that is zero, negative or NaN changes nothing.
void CPolyline2d::Densify(double maxLength, bool closed)
{
    if (!(maxLength > 0.0) || m_points.empty()) return;
    const std::size_t n = m_points.size();
    std::vector<Point2d> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!closed && i + 1 == n) break;
        const Point2d& a = m_points[i];
        const Point2d& b = m_points[(i + 1) % n];
        out.push_back(a);
        const double d = a.Distance(b);
        if (d > 0.0) {
            const int k = static_cast<int>(std::ceil(d / maxLength));
            for (int m = 1; m < k; ++m) {
                const double t = static_cast<double>(m) / k;
                out.push_back(a * (1.0 - t) + b * t);
            }
        }
    }
    if (!closed) out.push_back(m_points.back());
    m_points = std::move(out);
}

// Pulls interior points towards the chord of their neighbours while the ends stay fixed. A blend
// of 1 leaves a point alone and 0 puts it on the chord. Passes stop early once the total movement
// falls below minMove / 10000.
bool CPolyline2d::Smooth(double minMove, double maxDeviation, double blend, int iterations)
{
    const std::size_t n = m_points.size();
    if (n < 3) return true;
    const std::vector<Point2d> start = m_points;
    std::vector<double> ratio(n, 0.0);
    std::vector<Point2d> candidate(n);
    for (int iter = 0; iter < iterations; ++iter) {
        candidate.front() = m_points.front();
        candidate.back() = m_points.back();
        for (std::size_t j = 1; j + 1 < n; ++j) {
            const Point2d& p = m_points[j];
            const Point2d& a = m_points[j - 1];
            const Point2d& b = m_points[j + 1];
            const double d1 = p.Distance(a);
            const double d2 = p.Distance(b);
            const double m = (d1 + d2) / 2.0;
            // The target o divides the chord in proportion to the distances to both neighbours, so
            // uneven spacing is preserved. For a = (0,0), p = (5,2), b = (10,0) and blend 0.5, o
            // is (5,0), moved is (5,1) and ratio is 0.1.
            const Point2d o = (b * (d1 / m) + a * (d2 / m)) / 2.0;
            const Point2d moved = o + (p - o) * blend;
            candidate[j] = p.Distance(moved) < minMove ? p : moved;
            ratio[j] = moved.Distance(p) / a.Distance(b);
        }
        double moved = 0.0;
        for (std::size_t k = 1; k + 1 < n; ++k) {
            // A point moves when its ratio is strictly above both neighbours' ratios, so adjacent
            // points do not move in the same pass. The deviation is measured from the starting
            // position, which bounds the drift over all passes.
            if (ratio[k] > ratio[k - 1] && ratio[k] > ratio[k + 1] &&
                candidate[k].Distance(start[k]) < maxDeviation) {
                moved += candidate[k].Distance(m_points[k]);
                m_points[k] = candidate[k];
            }
        }
        if (moved < minMove / 10000.0) break;
    }
    return true;
}
