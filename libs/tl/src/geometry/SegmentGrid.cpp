#include "tl/geometry/SegmentGrid.h"

#include "tl/geometry/intersections.h"

#include <algorithm>
#include <cmath>

namespace {

// Cells per axis at most, so that a cell's number fits in 64 bits.
constexpr double kMaxCells = 1e6;
constexpr int64_t kColumns = static_cast<int64_t>(kMaxCells) + 16;

// Point-by-segment comparisons above which a grid pays for its building.
constexpr double kGridAbove = 4096.0;

bool isFinite(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

SegmentGrid::SegmentGrid(const CPolyline& polyline, double reach) : m_polyline(polyline), m_reach(reach)
{
    const int n = polyline.Size();
    if (n == 0 || !(reach > 0.0) || !std::isfinite(reach)) return;
    double length = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!isFinite(polyline[i])) return;
        if (i > 0) length += polyline[i - 1].DistanceXY(polyline[i]);
    }
    const tl::Bounds box = polyline.GetBounds();
    const Point size = box.GetSize();
    // Cells about as long as a segment on average and never narrower than
    // the reach: each segment then lands in a few cells, and the disk of the
    // reach about a point touches at most four.
    m_cell = std::max({reach, n > 1 ? 2.0 * length / (n - 1) : reach, std::max(size.x, size.y) / kMaxCells});
    if (!std::isfinite(m_cell)) return;
    m_originX = box.GetMin().x;
    m_originY = box.GetMin().y;
    m_indexed = true;

    std::vector<std::pair<int64_t, int>> entries;
    entries.reserve(3 * static_cast<size_t>(n));
    auto add = [&](double x0, double y0, double x1, double y1, int segment) {
        for (int64_t row = Row(std::min(y0, y1)); row <= Row(std::max(y0, y1)); ++row)
            for (int64_t column = Column(std::min(x0, x1)); column <= Column(std::max(x0, x1)); ++column)
                entries.emplace_back(row * kColumns + column, segment);
    };
    add(polyline[0].x, polyline[0].y, polyline[0].x, polyline[0].y, -1);
    for (int i = 0; i + 1 < n; ++i) {
        const Point& a = polyline[i];
        const Point& b = polyline[i + 1];
        // A long segment is entered piece by piece, so that it fills the
        // cells along it rather than its whole box.
        const int pieces = std::max(1, static_cast<int>(std::ceil(a.DistanceXY(b) / m_cell)));
        for (int k = 0; k < pieces; ++k) {
            const double t0 = static_cast<double>(k) / pieces;
            const double t1 = static_cast<double>(k + 1) / pieces;
            add(a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0, a.x + (b.x - a.x) * t1,
                a.y + (b.y - a.y) * t1, i);
        }
    }
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    m_segments.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i == 0 || entries[i].first != entries[i - 1].first) {
            m_keys.push_back(entries[i].first);
            m_starts.push_back(static_cast<int>(i));
        }
        m_segments.push_back(entries[i].second);
    }
    m_starts.push_back(static_cast<int>(entries.size()));
}

// Points far outside the box clamp to cells that hold nothing; near points
// and the polyline's own cells keep their numbers.
int64_t SegmentGrid::Column(double x) const
{
    return static_cast<int64_t>(std::clamp(std::floor((x - m_originX) / m_cell), -3.0, kMaxCells + 3.0));
}

int64_t SegmentGrid::Row(double y) const
{
    return static_cast<int64_t>(std::clamp(std::floor((y - m_originY) / m_cell), -3.0, kMaxCells + 3.0));
}

double SegmentGrid::Measure(const Point& p, int segment, bool in3d) const
{
    if (segment < 0) return in3d ? p.Distance(m_polyline[0]) : p.DistanceXY(m_polyline[0]);
    const Point& a = m_polyline[segment];
    const Point& b = m_polyline[segment + 1];
    return in3d ? PointSegmentDistance(a, b, p)
                : PointSegmentDistance2d(Point2d(a.x, a.y), Point2d(b.x, b.y), Point2d(p.x, p.y));
}

double SegmentGrid::Distance(const Point& p, bool in3d) const
{
    const int n = m_polyline.Size();
    if (n == 0) return -1.0;
    if (!m_indexed || !isFinite(p)) {
        double best = Measure(p, -1, in3d);
        for (int i = 0; i + 1 < n; ++i) best = std::min(best, Measure(p, i, in3d));
        return best;
    }
    // The cells that the disk of the reach about p touches: one to four,
    // since cells are no narrower than the reach.
    double best = 2.0 * m_reach + 1.0;
    for (int64_t r = Row(p.y - m_reach); r <= Row(p.y + m_reach); ++r) {
        for (int64_t c = Column(p.x - m_reach); c <= Column(p.x + m_reach); ++c) {
            const int64_t key = r * kColumns + c;
            const auto cell = std::lower_bound(m_keys.begin(), m_keys.end(), key);
            if (cell == m_keys.end() || *cell != key) continue;
            const size_t index = static_cast<size_t>(cell - m_keys.begin());
            for (int k = m_starts[index]; k < m_starts[index + 1]; ++k)
                best = std::min(best, Measure(p, m_segments[k], in3d));
        }
    }
    return best;
}

double SegmentGrid::MaxDistanceCapped(const CPolyline& points, bool in3d) const
{
    if (points.Size() == 0 || m_polyline.Size() == 0) return -1.0;
    double result = -1.0;
    for (int i = 0; i < points.Size(); ++i) {
        const double d = Distance(points[i], in3d);
        if (d > m_reach) return m_reach;
        if (d > result) result = d;
    }
    return result;
}

double MaxDistanceCappedIndexed(const CPolyline& points, const CPolyline& polyline, double cap, bool in3d)
{
    if (static_cast<double>(points.Size()) * polyline.Size() <= kGridAbove)
        return in3d ? points.MaxDistanceToCapped3D(polyline, cap) : points.MaxDistanceToCapped(polyline, cap);
    return SegmentGrid(polyline, cap).MaxDistanceCapped(points, in3d);
}
