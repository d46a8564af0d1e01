/*
 * Edits, measures and compares polylines held as vectors of points, in double (CPolyline) and
 * float (CPolylinef) form. Templates at the top serve both: start rotation, densifying, one-sided
 * maximum distance, and the search for repeated polylines, which sorts a list, finds candidates
 * through a grid of box corners and confirms them by a capped distance. Trimming and the fraction
 * methods measure in the XY plane. Orientation and winding treat the points as a ring with an
 * implied last edge, while lengths and distances follow only the stored segments.
 */
#include "tl/geometry/Polyline.h"

#include "tl/core/Exception.h"
#include "tl/core/assert.h"
#include "tl/core/numeric.h"
#include "tl/geometry/Polyline2d.h"
#include "tl/geometry/SegmentGrid.h"
#include "tl/geometry/Transform.h"
#include "tl/geometry/intersections.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <type_traits>
#include <utility>

namespace {

constexpr double kPi = 3.141592653589793;

Point2d XY(const Point& p)
{
    return Point2d(p.x, p.y);
}

Point2d XY(const Pointf& p)
{
    return Point2d(p.x, p.y);
}

// Rebuilds the vector so that points[n] comes first and the cyclic order stays: n = 1 turns A B C
// D into B C D A. n must lie in 0..size, as it serves directly as an iterator offset.
template <class P>
void RotateStart(std::vector<P>& points, int n)
{
    if (n == 0) return;
    std::vector<P> rotated;
    rotated.reserve(points.size());
    rotated.insert(rotated.end(), points.begin() + n, points.end());
    rotated.insert(rotated.end(), points.begin(), points.begin() + n);
    points = std::move(rotated);
}

// Splits segments into equal parts no longer than step and keeps the original points. With closed
// set, the segment from the last point back to the first is split too, without repeating the first
// point at the end.
template <class P>
void DensifyPoints(std::vector<P>& points, double step, bool closed)
{
    // The negated test also turns away a NaN step. The empty test protects points.back() below.
    if (!(step > 0.0) || points.empty()) return;
    const std::size_t n = points.size();
    std::vector<P> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!closed && i + 1 == n) break;
        const P& a = points[i];
        const P& b = points[(i + 1) % n];
        out.push_back(a);
        const double d = a.Distance(b);
        if (d > 0.0) {
            // Length 10 with step 3 gives k = ceil(3.33) = 4, hence three new points 2.5 apart. A
            // length at or below step gives k = 1 and adds nothing.
            const int k = static_cast<int>(std::ceil(d / step));
            for (int m = 1; m < k; ++m) {
                const double t = static_cast<double>(m) / k;
                out.push_back(a * (1.0 - t) + b * t);
            }
        }
    }
    // The last point of an open polyline is no segment's start, so it is
    // appended on its own rather than dropped.
    if (!closed) out.push_back(points.back());
    points = std::move(out);
}

/// One-sided distance from the points of `self` to `other`, with the
/// early exit of the capped forms.
template <class Poly, class DistFn>
double MaxDistance(const Poly& self, const Poly& other, double cap, DistFn dist)
{
    // No real distance is negative, so -1 tells the caller that one of the two had no points.
    if (self.Size() == 0 || other.Size() == 0) return -1.0;
    double result = -1.0;
    for (int i = 0; i < self.Size(); ++i) {
        const double d = dist(other, self[i]);
        // A returned cap means "cap or more", not an exact distance. A cap of 0 or less switches
        // this exit off and yields the full maximum.
        if (cap > 0.0 && d > cap) return cap;
        if (d > result) result = d;
    }
    return result;
}

// Sorts the list by the low x of the boxes, then lets an earlier polyline clear a later one that
// repeats it: both box corners within the tolerance, and the later one's points all closer than
// the tolerance to the earlier one. The list stays in sorted order, even when nothing is removed.
template <class Poly>
void RemoveDuplicates(std::vector<Poly>& list, double tolerance, bool in3d)
{
    std::vector<std::pair<double, std::size_t>> keys;
    keys.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) keys.emplace_back(list[i].GetBounds().GetMin().x, i);
    // Stable, so polylines with the same low x keep their input order, and with it which of them
    // counts as the earlier one.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Poly> sorted;
    sorted.reserve(list.size());
    for (const auto& k : keys) sorted.push_back(std::move(list[k.second]));
    list = std::move(sorted);

    // Taken after the reordering, because boxes[i] and the cell arrays below share their index
    // with list[i].
    std::vector<tl::Bounds> boxes;
    boxes.reserve(list.size());
    for (const auto& p : list) boxes.push_back(p.GetBounds());

    const auto distance = [in3d](const Point& a, const Point& b) {
        return in3d ? a.Distance(b) : a.DistanceXY(b);
    };
    // The cap lies above the tolerance, so a capped result still fails the "< tolerance" test;
    // measuring can stop early without changing the outcome.
    const double cap = 1.5 * tolerance;
    const auto capped = [cap, in3d](const Poly& points, const Poly& other) {
        // Long outlines (an arc of many points drawn twice) are measured
        // through a grid of segments.
        if constexpr (std::is_same_v<Poly, CPolyline>)
            if (cap > 0.0) return MaxDistanceCappedIndexed(points, other, cap, in3d);
        return in3d ? points.MaxDistanceToCapped3D(other, cap) : points.MaxDistanceToCapped(other, cap);
    };
    // Nothing lies closer than a tolerance of 0 or less.
    if (!(tolerance > 0.0)) return;

    // A repeat's box corners lie within the tolerance of the original's, so
    // the candidates for each polyline are found in the grid cells about
    // both corners of its box instead of by a scan. Cells are four times the
    // tolerance wide: along each axis a repeat lies in the same cell, or in
    // the neighbour across an edge that lies within the tolerance.
    using Cell = std::array<std::int64_t, 4>;
    const double width = 4.0 * tolerance;
    // The cell of each corner coordinate and the side (-1, 0 for none, +1)
    // of the neighbour it may share repeats with; junk coordinates match
    // nothing.
    const auto cellOf = [width](const tl::Bounds& box, Cell& cell, Cell& side) {
        const Point lo = box.GetMin(), hi = box.GetMax();
        const double corners[4] = {lo.x, lo.y, hi.x, hi.y};
        for (std::size_t k = 0; k < 4; ++k) {
            const double at = corners[k] / width;
            const double c = std::floor(at);
            if (std::isnan(c)) return false;
            // Limited before the cast, since a double beyond the range of int64 has no defined
            // conversion. Infinite coordinates end up at plus or minus 1e15.
            cell[k] = static_cast<std::int64_t>(std::clamp(c, -1e15, 1e15));
            // A quarter of a cell is one tolerance. With tolerance 0.1 the width is 0.4, and
            // coordinate 0.85 gives at = 2.125, so cell 2 and side -1: a repeat at 0.76 would fall
            // in cell 1.
            side[k] = at - c <= 0.25 ? -1 : at - c >= 0.75 ? 1 : 0;
        }
        return true;
    };
    std::vector<Cell> cellIndex(list.size()), sideIndex(list.size());
    std::vector<char> indexed(list.size(), 0);
    // (cell, index) sorted: the members of a cell stand together in list
    // order.
    std::vector<std::pair<Cell, std::size_t>> cells;
    cells.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Polylines without points or with NaN corners get no entry, so they are neither originals
        // nor candidates.
        if (list[i].Size() == 0 || !cellOf(boxes[i], cellIndex[i], sideIndex[i])) continue;
        indexed[i] = 1;
        cells.emplace_back(cellIndex[i], i);
    }
    // Pairs order by cell first and index second, which the upper_bound lookup below relies on.
    std::sort(cells.begin(), cells.end());

    int removed = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A polyline cleared in an earlier pass is empty by now and must not clear others.
        if (list[i].Size() == 0 || !indexed[i]) continue;
        const Point minI = boxes[i].GetMin();
        const Point maxI = boxes[i].GetMax();
        // The first later polyline, in list order, that repeats this one.
        std::size_t first = list.size();
        // The bits of near choose which of the four corner coordinates step to their neighbour
        // cell: 5 (binary 0101) moves lo.x and hi.x. Combinations that would step along an axis
        // with side 0 are skipped, as they would revisit a cell.
        for (int near = 0; near < 16; ++near) {
            Cell cell = cellIndex[i];
            bool needed = true;
            for (std::size_t k = 0; k < 4; ++k) {
                if (((near >> k) & 1) == 0) continue;
                needed = needed && sideIndex[i][k] != 0;
                cell[k] += sideIndex[i][k];
            }
            if (!needed) continue;
            // Starts just past (cell, i), so j is greater than i, and stops at first, since only a
            // lower index could still replace it.
            for (auto it = std::upper_bound(cells.begin(), cells.end(), std::make_pair(cell, i));
                 it != cells.end() && it->first == cell && it->second < first; ++it) {
                const std::size_t j = it->second;
                if (list[j].Size() == 0) continue;
                // Cheap corner test ahead of the point-by-point measure; sharing a cell only means
                // that a repeat is possible.
                if (distance(minI, boxes[j].GetMin()) > tolerance ||
                    distance(maxI, boxes[j].GetMax()) > tolerance)
                    continue;
                if (capped(list[j], list[i]) < tolerance) {
                    first = j;
                    break;
                }
            }
        }
        if (first < list.size()) {
            // Being empty is the mark for removal. Erasing at this point would shift the indexes
            // that boxes and cells depend on.
            list[first].Clear();
            ++removed;
        }
    }
    // The erase goes by size, so polylines that came in empty leave the list too once a repeat has
    // been found.
    if (removed > 0)
        list.erase(std::remove_if(list.begin(), list.end(), [](const Poly& p) { return p.Size() == 0; }),
                   list.end());
}

} // namespace

// ---------------------------------------------------------------------------
// CPolyline
// ---------------------------------------------------------------------------

CPolyline::CPolyline(const CPolylinef& other)
{
    m_points.reserve(static_cast<std::size_t>(other.Size()));
    for (int i = 0; i < other.Size(); ++i) m_points.emplace_back(other[i]);
}

CPolyline::CPolyline(const CPolyline2d& other)
{
    m_points.reserve(static_cast<std::size_t>(other.Size()));
    for (const auto& p : other.GetPoints()) m_points.push_back(Point::FromXY(p));
}

void CPolyline::Reserve(int count)
{
    // A negative count would turn into a huge size_t, so only positive counts reach the vector.
    if (count > 0) m_points.reserve(static_cast<std::size_t>(count));
}

CPolyline& CPolyline::Add(const Point& p)
{
    m_points.push_back(p);
    return *this;
}

CPolyline& CPolyline::Add(double x, double y, double z)
{
    m_points.emplace_back(x, y, z);
    return *this;
}

CPolyline& CPolyline::operator+=(const Point& p)
{
    m_points.push_back(p);
    return *this;
}

// Clamps the index instead of failing: below 0 inserts at the front, at or beyond the size
// appends.
void CPolyline::Insert(int index, const Point& p)
{
    if (index < 0) index = 0;
    if (index >= Size())
        m_points.push_back(p);
    else
        m_points.insert(m_points.begin() + index, p);
}

// An index of -1 or lower inserts at the front; the last index or anything beyond it appends.
void CPolyline::InsertAfter(int index, const Point& p)
{
    // Saturate so that INT_MAX appends instead of overflowing.
    Insert(index < Size() ? index + 1 : Size(), p);
}

void CPolyline::Append(const CPolyline& other)
{
    m_points.insert(m_points.end(), other.m_points.begin(), other.m_points.end());
}

bool CPolyline::PopBack()
{
    if (m_points.empty()) return false;
    m_points.pop_back();
    return true;
}

// Keeps the first n points, and n must be below the size: of five points, Trim(3) keeps indexes 0
// to 2, while Trim(5) throws.
void CPolyline::Trim(int n)
{
    if (n >= Size()) throw tl::Exception("CPolyline::Trim(), index >= size");
    TL_ASSERT(n >= 0);
    m_points.resize(static_cast<std::size_t>(n));
}

void CPolyline::Reverse()
{
    std::reverse(m_points.begin(), m_points.end());
}

void CPolyline::SetStartIndex(int n)
{
    RotateStart(m_points, n);
}

// Repeats the first point at the end unless the two are exactly equal. IsClosed asks IsNear
// instead and also needs at least three points.
void CPolyline::Close()
{
    if (m_points.size() < 2 || m_points.front() == m_points.back()) return;
    const Point first = m_points.front();
    m_points.push_back(first);
}

bool CPolyline::IsClosed() const
{
    return m_points.size() >= 3 && m_points.front().IsNear(m_points.back());
}

void CPolyline::Translate(const Point& offset)
{
    for (auto& p : m_points) p += offset;
}

void CPolyline::Translate(double x, double y)
{
    Translate(Point(x, y, 0.0));
}

void CPolyline::Translate(double x, double y, double z)
{
    Translate(Point(x, y, z));
}

CPolyline& CPolyline::Scale(double f)
{
    for (auto& p : m_points) p *= f;
    return *this;
}

// Turns the points about (cx, cy), counterclockwise for positive angles, by shifting the centre to
// the origin and back; z is kept. Both offsets are read before p.x is overwritten.
void CPolyline::RotateZ(double angleDeg, double cx, double cy)
{
    const double a = kPi * angleDeg / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    for (auto& p : m_points) {
        const double dx = p.x - cx;
        const double dy = p.y - cy;
        p.x = dx * c - dy * s + cx;
        p.y = dx * s + dy * c + cy;
    }
}

void CPolyline::SetZ(double z)
{
    for (auto& p : m_points) p.z = z;
}

void CPolyline::RaiseZ(double z)
{
    for (auto& p : m_points)
        if (p.z < z) p.z = z;
}

// Sums the stored segments, so a ring that does not repeat its first point lacks its closing edge.
// Fewer than two points give 0.
double CPolyline::Length() const
{
    double length = 0.0;
    for (std::size_t i = 1; i < m_points.size(); ++i) length += m_points[i - 1].Distance(m_points[i]);
    return length;
}

double CPolyline::LengthXY() const
{
    double length = 0.0;
    for (std::size_t i = 1; i < m_points.size(); ++i) length += m_points[i - 1].DistanceXY(m_points[i]);
    return length;
}

tl::Bounds CPolyline::GetBounds() const
{
    tl::Bounds box;
    for (const auto& p : m_points) box.Extend(p);
    return box;
}

// Sign of twice the enclosed XY area: 1 counterclockwise, -1 clockwise, 0 for no area or fewer
// than three points. In the square (0,0), (1,0), (1,1), (0,1) only the edge up x = 1 contributes,
// (1 + 1) * 1 = 2, hence 1. A repeated closing point adds an edge of zero height and changes
// nothing.
int CPolyline::GetOrientation() const
{
    const std::size_t n = m_points.size();
    if (n < 3) return 0;
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = m_points[i];
        const Point& b = m_points[(i + 1) % n];
        s += (a.x + b.x) * (b.y - a.y);
    }
    return s > 0.0 ? 1 : (s < 0.0 ? -1 : 0);
}

// Reverses on orientation 0 as well and then checks again. False therefore means that no area is
// enclosed, and the points are left reversed.
bool CPolyline::MakeCCW()
{
    if (GetOrientation() <= 0) Reverse();
    return GetOrientation() > 0;
}

bool CPolyline::MakeCW()
{
    if (GetOrientation() >= 0) Reverse();
    return GetOrientation() < 0;
}

// Adds 1 for an upward edge with p on its left and subtracts 1 for a downward edge with p on its
// right; nonzero means p is encircled. In the unit square with p (0.5,0.5), the edge up x = 1 has
// left = 0.5 and counts, while the edge down x = 0 also has left = 0.5 and does not, giving 1.
int CPolyline::WindingNumber(const Point& p) const
{
    const std::size_t n = m_points.size();
    if (n < 3) return 0;
    int wn = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = m_points[i];
        const Point& b = m_points[(i + 1) % n];
        const double left = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        // The lower end is inclusive and the upper one exclusive, so a vertex exactly at p.y is
        // not counted twice by the two edges that share it, and horizontal edges drop out.
        if (a.y <= p.y) {
            if (b.y > p.y && left > 0.0) ++wn;
        } else if (b.y <= p.y && left < 0.0) {
            --wn;
        }
    }
    return wn;
}

// Goes by the number of points, not the reserved capacity: 10 points give 24 + 240 = 264.
std::uint32_t CPolyline::MemorySize() const
{
    return static_cast<std::uint32_t>(24 + 24 * m_points.size());
}

// Returns -1 when empty. Starting from the first vertex gives a single point its distance although
// it has no segment.
double CPolyline::DistanceXY(const Point& p) const
{
    if (m_points.empty()) return -1.0;
    const Point2d q = XY(p);
    double best = p.DistanceXY(m_points[0]);
    for (std::size_t i = 1; i < m_points.size(); ++i)
        best = std::min(best, PointSegmentDistance2d(XY(m_points[i - 1]), XY(m_points[i]), q));
    return best;
}

double CPolyline::Distance(const Point& p) const
{
    if (m_points.empty()) return -1.0;
    double best = p.Distance(m_points[0]);
    for (std::size_t i = 1; i < m_points.size(); ++i)
        best = std::min(best, PointSegmentDistance(m_points[i - 1], m_points[i], p));
    return best;
}

// Compares vertices only, not the segments between them, and needs at least one. The strict
// comparison keeps the lowest index on a tie.
int CPolyline::NearestIndex(const Point& p) const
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

int CPolyline::NearestIndexXY(const Point& p) const
{
    TL_ASSERT(Size() > 0);
    int best = 0;
    double bestDist = p.DistanceXY(m_points[0]);
    for (int i = 1; i < Size(); ++i) {
        const double d = p.DistanceXY(m_points[static_cast<std::size_t>(i)]);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

// One-sided: a short polyline lying on a longer one yields 0, while the reverse call yields how
// far the longer one strays from it. The cap of 0 turns the early exit off.
double CPolyline::MaxDistanceTo(const CPolyline& other) const
{
    return MaxDistanceToCapped(other, 0.0);
}

double CPolyline::MaxDistanceToCapped(const CPolyline& other, double cap) const
{
    return MaxDistance(*this, other, cap, [](const CPolyline& o, const Point& p) { return o.DistanceXY(p); });
}

double CPolyline::MaxDistanceToCapped3D(const CPolyline& other, double cap) const
{
    return MaxDistance(*this, other, cap, [](const CPolyline& o, const Point& p) { return o.Distance(p); });
}

// Cuts at an XY length and interpolates z at the cut. For (0,0), (4,0), (4,3) and length 5, the
// first segment uses up 4, then 5 < 4 + 3 places the end a third of the way up, at (4,1). A length
// at or beyond the total keeps all points.
void CPolyline::TrimToLength(double length)
{
    if (m_points.empty()) return;
    std::vector<Point> out;
    out.push_back(m_points[0]);
    double cum = 0.0;
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        const Point& a = m_points[i - 1];
        const Point& b = m_points[i];
        const double d = a.DistanceXY(b);
        if (length < cum + d) {
            out.push_back(a + (b - a) * ((length - cum) / d));
            break;
        }
        cum += d;
        out.push_back(b);
    }
    m_points = std::move(out);
}

namespace {

struct WalkHit
{
    Point point;
    int segment;
};

/// The point at `fraction` of the XY length (z = 0) and the index of the
/// segment's end point; nothing when no segment holds the target.
std::optional<WalkHit> WalkToFraction(const CPolyline& poly, double fraction)
{
    const double target = poly.LengthXY() * fraction;
    double cum = 0.0;
    for (int i = 1; i < poly.Size(); ++i) {
        const Point a(poly[i - 1].x, poly[i - 1].y, 0.0);
        const Point b(poly[i].x, poly[i].y, 0.0);
        const double d = a.DistanceXY(b);
        // With a remainder of 0 or more, a segment without XY length fails this test and is passed
        // over instead of being divided by. A total of 7 and fraction 0.5 give target 3.5, which a
        // first segment of length 4 holds at 0.875.
        if (d > target - cum) return WalkHit{a + (b - a) * ((target - cum) / d), i};
        cum += d;
    }
    return std::nullopt;
}

} // namespace

// Fractions outside 0..1 count as the ends. The ends return the stored point with its z, whereas a
// point found by the walk has z = 0.
Point CPolyline::PointAtFraction(double f) const
{
    if (m_points.empty()) return Point();
    f = Clamp(f, 0.0, 1.0);
    if (f == 0.0) return m_points.front();
    if (f == 1.0) return m_points.back();
    if (const auto hit = WalkToFraction(*this, f)) return hit->point;
    // No segment held the target: rounding left it at the very end, the
    // polyline has no XY length, or f is NaN. The end point lies on the path.
    return m_points.back();
}

// Adds a point and returns its index. At or beyond an end that end point is doubled; otherwise the
// new point goes before the end of the segment holding it. Returns -1 and changes nothing when
// there are no points or the walk finds no segment, as with zero XY length or a NaN fraction.
int CPolyline::InsertPointAtFraction(double f)
{
    if (m_points.empty()) return -1;
    if (f <= 0.0) {
        const Point first = m_points.front();
        m_points.insert(m_points.begin(), first);
        return 0;
    }
    if (f >= 1.0) {
        const Point last = m_points.back();
        m_points.push_back(last);
        return Size() - 1;
    }
    const auto hit = WalkToFraction(*this, f);
    if (!hit) return -1;
    m_points.insert(m_points.begin() + hit->segment, hit->point);
    return hit->segment;
}

// Returns the position of the nearest XY foot as a fraction of the XY length. For (0,0), (4,0),
// (4,3) and p (5,1.5) the foot is (4,1.5) at distance 1, and the result is (4 + 1.5) / 7, about
// 0.79. Without points it returns -1 and leaves closest and distance as they were.
double CPolyline::ClosestPointFraction(const Point& p, Point& closest, double& distance) const
{
    if (m_points.empty()) return -1.0;
    if (m_points.size() == 1) {
        distance = p.DistanceXY(m_points[0]);
        closest = m_points[0];
        return 1.0;
    }
    const Point2d q = XY(p);
    double best = q.Distance(XY(m_points[0]));
    double along = 0.0;
    Point2d foot = XY(m_points[0]);
    double cum = 0.0;
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        const Point2d a = XY(m_points[i - 1]);
        const Point2d b = XY(m_points[i]);
        // Equal points would make DistanceToSegment divide by a zero length, and they add nothing
        // to cum anyway.
        if (a == b) continue;
        Point2d c;
        const double d = a.DistanceToSegment(b, q, &c);
        if (d < best) {
            best = d;
            along = cum + c.Distance(a);
            foot = c;
        }
        cum += b.Distance(a);
    }
    distance = best;
    closest = Point(foot.x, foot.y, 0.0);
    // Points that all share one XY position leave no length to divide by, so the fraction is 0.
    return cum > 0.0 ? along / cum : 0.0;
}

void CPolyline::Densify(double step, bool closed)
{
    DensifyPoints(m_points, step, closed);
}

// Pulls interior points towards the chord between their neighbours, round by round; the end points
// and all z values stay. A round first works out candidates and ratios from the current positions
// and only then moves points, so the order of the points does not influence the result.
bool CPolyline::Smooth(double minMove, double maxDrift, double blend, int iterations)
{
    const std::size_t n = m_points.size();
    if (n < 3) return true;
    const std::vector<Point> start = m_points;
    std::vector<double> ratio(n, 0.0);
    std::vector<Point> candidate(n);
    for (int iter = 0; iter < iterations; ++iter) {
        candidate.front() = m_points.front();
        candidate.back() = m_points.back();
        for (std::size_t j = 1; j + 1 < n; ++j) {
            const Point& pj = m_points[j];
            const Point a(m_points[j - 1].x, m_points[j - 1].y, 0.0);
            const Point c(m_points[j + 1].x, m_points[j + 1].y, 0.0);
            const Point q(pj.x, pj.y, 0.0);
            const double dA = q.Distance(a);
            const double dC = q.Distance(c);
            const double h = (dA + dC) / 2.0;
            // After the halving the weights add up to 1: dA = 1 and dC = 3 give h = 2 and t = 0.25
            // c + 0.75 a, so t divides the chord in proportion to the two sides.
            const Point t = (c * (dA / h) + a * (dC / h)) / 2.0;
            // A blend of 1 leaves the point where it is, 0 drops it onto the chord.
            Point s = t + (pj - t) * blend;
            s.z = pj.z;
            candidate[j] = pj.Distance(s) < minMove ? pj : s;
            // Measured on s rather than on the candidate, so a point held back by minMove still
            // competes with its neighbours below.
            ratio[j] = s.Distance(pj) / c.Distance(a);
        }
        double moved = 0.0;
        for (std::size_t k = 1; k + 1 < n; ++k) {
            // Only a strict peak of the ratio moves, so two neighbours never move in the same
            // round. The ends keep ratio 0. Drift is measured from the position at entry, which
            // limits the total over all rounds rather than a single step.
            if (ratio[k] > ratio[k - 1] && ratio[k] > ratio[k + 1] &&
                start[k].DistanceXY(candidate[k]) < maxDrift) {
                moved += candidate[k].Distance(m_points[k]);
                m_points[k] = candidate[k];
            }
        }
        // Ends the work once a round hardly moves anything in total. With minMove 0 this cannot
        // hold, and all iterations run.
        if (moved < minMove / 10000.0) break;
    }
    return true;
}

// ---------------------------------------------------------------------------
// CPolylinef
// ---------------------------------------------------------------------------

CPolylinef::CPolylinef(const Pointf& a, const Pointf& b) : m_points{a, b} {}

CPolylinef::CPolylinef(const Pointf& a, const Pointf& b, const Pointf& c) : m_points{a, b, c} {}

CPolylinef::CPolylinef(const Pointf& a, const Pointf& b, const Pointf& c, const Pointf& d)
    : m_points{a, b, c, d}
{}

CPolylinef::CPolylinef(const Pointf& a, const Pointf& b, const Pointf& c, const Pointf& d, const Pointf& e)
    : m_points{a, b, c, d, e}
{}

CPolylinef::CPolylinef(const CPolyline& other)
{
    m_points.reserve(static_cast<std::size_t>(other.Size()));
    for (int i = 0; i < other.Size(); ++i) m_points.emplace_back(other[i]);
}

CPolylinef::CPolylinef(const CPolyline2d& other)
{
    m_points.reserve(static_cast<std::size_t>(other.Size()));
    for (const auto& p : other.GetPoints())
        m_points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y), 0.0f);
}

void CPolylinef::Reserve(int count)
{
    if (count > 0) m_points.reserve(static_cast<std::size_t>(count));
}

CPolylinef& CPolylinef::operator+=(const Pointf& p)
{
    m_points.push_back(p);
    return *this;
}

CPolylinef& CPolylinef::operator+=(const CPolylinef& other)
{
    Append(other);
    return *this;
}

void CPolylinef::Append(const CPolylinef& other)
{
    m_points.insert(m_points.end(), other.m_points.begin(), other.m_points.end());
}

void CPolylinef::PopBack()
{
    if (!m_points.empty()) m_points.pop_back();
}

// Shifts the remaining points down by one, so its cost grows with the size, unlike PopBack.
void CPolylinef::PopFront()
{
    if (!m_points.empty()) m_points.erase(m_points.begin());
}

void CPolylinef::Trim(int n)
{
    if (n >= Size()) throw tl::Exception("CPolylinef::Trim(), index >= size");
    TL_ASSERT(n >= 0);
    m_points.resize(static_cast<std::size_t>(n));
}

void CPolylinef::Reverse()
{
    std::reverse(m_points.begin(), m_points.end());
}

void CPolylinef::Close()
{
    if (m_points.size() < 2 || m_points.front() == m_points.back()) return;
    const Pointf first = m_points.front();
    m_points.push_back(first);
}

void CPolylinef::Translate(const Pointf& offset)
{
    for (auto& p : m_points) p += offset;
}

void CPolylinef::Translate(double x, double y)
{
    Translate(x, y, 0.0);
}

void CPolylinef::Translate(double x, double y, double z)
{
    Translate(Pointf(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
}

CPolylinef& CPolylinef::Scale(double f)
{
    for (auto& p : m_points) p *= f;
    return *this;
}

void CPolylinef::Scale(double sx, double sy, double sz)
{
    const float fx = static_cast<float>(sx);
    const float fy = static_cast<float>(sy);
    const float fz = static_cast<float>(sz);
    for (auto& p : m_points) {
        p.x *= fx;
        p.y *= fy;
        p.z *= fz;
    }
}

// Turns about the z axis through the origin; unlike the CPolyline form it takes no centre. The
// angle is converted from degrees to radians for the transform.
void CPolylinef::RotateZ(double angleDeg)
{
    CTransform rotation;
    rotation.SetRotation(Point(0.0, 0.0, 1.0), kPi * angleDeg / 180.0);
    for (auto& p : m_points) p = rotation.ApplyF(p);
}

void CPolylinef::SetZ(double z)
{
    const float fz = static_cast<float>(z);
    for (auto& p : m_points) p.z = fz;
}

void CPolylinef::RaiseZ(float z)
{
    for (auto& p : m_points)
        if (p.z < z) p.z = z;
}

tl::Bounds CPolylinef::GetBounds() const
{
    tl::Bounds box;
    for (const auto& p : m_points) box.Extend(Point(p));
    return box;
}

// Judges the turn at a single corner, the lowest point and the rightmost among equals, rather than
// summing the area as CPolyline does. In the square (0,0), (1,0), (1,1), (0,1) that is (1,0), with
// neighbours (0,0) and (1,1); c comes to 1, so the result is 1 for counterclockwise.
int CPolylinef::GetOrientation() const
{
    const std::size_t n = m_points.size();
    if (n < 3) return 0;
    std::size_t low = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const Pointf& p = m_points[i];
        const Pointf& l = m_points[low];
        if (p.y < l.y || (p.y == l.y && p.x > l.x)) low = i;
    }
    std::size_t prev = (low + n - 1) % n;
    std::size_t next = (low + 1) % n;
    // When the ring repeats its first point, one neighbour of an end corner would be that same
    // point and c would collapse to about 0. Stepping to n - 2 and 1 picks the real neighbours.
    if ((low == 0 || low == n - 1) && m_points.front().IsNear(m_points.back())) {
        low = 0;
        prev = n - 2;
        next = 1;
    }
    const Pointf& P = m_points[prev];
    const Pointf& L = m_points[low];
    const Pointf& N = m_points[next];
    const float c = P.x * L.y - P.y * L.x + P.y * N.x - P.x * N.y + L.x * N.y - N.x * L.y;
    return c > 0.0f ? 1 : (c < 0.0f ? -1 : 0);
}

// As in CPolyline, orientation 0 also reverses the points, and false is returned when the chosen
// corner shows no turn.
bool CPolylinef::MakeCCW()
{
    if (GetOrientation() <= 0) Reverse();
    return GetOrientation() > 0;
}

bool CPolylinef::MakeCW()
{
    if (GetOrientation() >= 0) Reverse();
    return GetOrientation() < 0;
}

int CPolylinef::WindingNumber(const Pointf& p) const
{
    const std::size_t n = m_points.size();
    if (n < 3) return 0;
    int wn = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Pointf& a = m_points[i];
        const Pointf& b = m_points[(i + 1) % n];
        const float left = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (a.y <= p.y) {
            if (b.y > p.y && left > 0.0f) ++wn;
        } else if (b.y <= p.y && left < 0.0f) {
            --wn;
        }
    }
    return wn;
}

// Uses 12 per point against 24 in CPolyline: 10 points give 24 + 120 = 144.
std::uint32_t CPolylinef::MemorySize() const
{
    return static_cast<std::uint32_t>(24 + 12 * m_points.size());
}

double CPolylinef::DistanceXY(const Pointf& p) const
{
    if (m_points.empty()) return -1.0;
    const Point2d q = XY(p);
    double best = p.DistanceXY(m_points[0]);
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        const Point2d a = XY(m_points[i - 1]);
        const Point2d b = XY(m_points[i]);
        // Skipped because a zero-length segment would give a NaN projection; its position is
        // already covered by the first vertex or a neighbouring segment.
        if (a == b) continue;
        const double d = a.DistanceToSegment(b, q);
        if (d < best) best = d;
    }
    return best;
}

// Projects p on the stored segments in 3D and takes the nearest foot; -1 when there are no points.
double CPolylinef::Distance(const Pointf& p) const
{
    if (m_points.empty()) return -1.0;
    double best = p.Distance(m_points[0]);
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        const Pointf& a = m_points[i - 1];
        const Pointf v = m_points[i] - a;
        const Pointf w = p - a;
        // The lower bound on the divisor keeps two equal points from dividing by zero: the dot
        // product is then 0 too, t is 0 and the foot is a. Clamping to 0..1 holds the foot between
        // the segment's ends.
        const double t = std::clamp(
            static_cast<double>(w.Dot(v)) / std::max(static_cast<double>(v.Dot(v)), 1e-5), 0.0, 1.0);
        const Pointf foot = a + v * t;
        best = std::min(best, (p - foot).Length());
    }
    return best;
}

double CPolylinef::MaxDistanceTo(const CPolylinef& other) const
{
    return MaxDistanceToCapped(other, 0.0);
}

double CPolylinef::MaxDistanceToCapped(const CPolylinef& other, double cap) const
{
    return MaxDistance(*this, other, cap,
                       [](const CPolylinef& o, const Pointf& p) { return o.DistanceXY(p); });
}

double CPolylinef::MaxDistanceToCapped3D(const CPolylinef& other, double cap) const
{
    return MaxDistance(*this, other, cap, [](const CPolylinef& o, const Pointf& p) { return o.Distance(p); });
}

void CPolylinef::Densify(double step, bool closed)
{
    DensifyPoints(m_points, step, closed);
}

// ---------------------------------------------------------------------------
// Lists of polylines
// ---------------------------------------------------------------------------

void RemoveDuplicatePolylines(std::vector<CPolyline>& polylines, double tolerance)
{
    // False leaves z out of the corner and point distances, so copies of one outline at different
    // heights count as repeats.
    RemoveDuplicates(polylines, tolerance, false);
}

void RemoveDuplicatePolylines(std::vector<CPolylinef>& polylines, double tolerance)
{
    RemoveDuplicates(polylines, tolerance, false);
}

// Compares z as well, so equal outlines stacked further apart than the tolerance are both kept.
// The grid cells still use only x and y; the corner and point distances bring in the height.
void RemoveDuplicatePolylines3D(std::vector<CPolylinef>& polylines, double tolerance)
{
    RemoveDuplicates(polylines, tolerance, true);
}
