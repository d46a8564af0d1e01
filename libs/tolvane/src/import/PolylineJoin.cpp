#include "tolvane/import/PolylineJoin.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <unordered_map>
#include <utility>

namespace {

// The open pieces by the grid cells of their end points, so that the pieces
// whose ends meet a given point are found among its neighbours instead of
// among all pieces. Cells are twice the tolerance wide: along each axis a
// point closer than the tolerance lies in the same cell or in the neighbour
// across the nearer edge.
class EndIndex
{
public:
    EndIndex(const std::vector<CPolyline>& pieces, double tolerance)
        : m_pieces(pieces), m_cell(2.0 * std::fabs(tolerance))
    {
        // Without a usable width every end shares one cell, which is the
        // plain scan over all pieces.
        if (!std::isfinite(m_cell) || m_cell <= 0.0) m_cell = 0.0;
        m_cells.reserve(2 * pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) Add(i);
    }

    void Add(size_t i)
    {
        const CPolyline& p = m_pieces[i];
        if (p.Size() == 0) return;
        m_cells[Key(p.Front())].insert(i);
        m_cells[Key(p.Back())].insert(i);
    }

    void Remove(size_t i)
    {
        const CPolyline& p = m_pieces[i];
        if (p.Size() == 0) return;
        for (const Point& end : {p.Front(), p.Back()}) {
            const auto cell = m_cells.find(Key(end));
            if (cell != m_cells.end()) cell->second.erase(i);
        }
    }

    /// The lowest index from `from` on, other than `self`, of a piece with
    /// an end for which `near` (its first or last point) holds, in the
    /// cells about `a` and `b`; the size of the list when there is none.
    template <typename Near>
    size_t First(const Point& a, const Point& b, size_t self, size_t from, Near near) const
    {
        size_t best = m_pieces.size();
        for (const Point& p : {a, b}) {
            const auto [kx, ky] = Key(p);
            const int64_t sx = Side(p.x), sy = Side(p.y);
            for (const int64_t x : {kx, kx + sx}) {
                for (const int64_t y : {ky, ky + sy}) {
                    if ((x != kx && sx == 0) || (y != ky && sy == 0)) continue;
                    const auto cell = m_cells.find({x, y});
                    if (cell == m_cells.end()) continue;
                    auto it = cell->second.lower_bound(from);
                    for (; it != cell->second.end() && *it < best; ++it) {
                        if (*it == self) continue;
                        if (near(m_pieces[*it])) {
                            best = *it;
                            break;
                        }
                    }
                }
            }
        }
        return best;
    }

private:
    using CellKey = std::pair<int64_t, int64_t>;

    struct CellHash
    {
        size_t operator()(const CellKey& k) const
        {
            uint64_t h = (static_cast<uint64_t>(k.first) + 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
            h = (h ^ static_cast<uint64_t>(k.second) ^ (h >> 29)) * 0x94D049BB133111EBull;
            return static_cast<size_t>(h ^ (h >> 32));
        }
    };

    int64_t Coordinate(double v) const
    {
        if (m_cell <= 0.0) return 0;
        // Far points share the outermost cells, which keeps near points in
        // adjacent cells; NaN is near nothing, so any cell serves.
        constexpr double kOuter = 4.0e18;
        const double c = std::floor(v / m_cell);
        if (!(c > -kOuter)) return std::isnan(c) ? 0 : static_cast<int64_t>(-kOuter);
        if (!(c < kOuter)) return static_cast<int64_t>(kOuter);
        return static_cast<int64_t>(c);
    }

    // -1 or +1 towards the nearer edge of the coordinate's cell; 0 without
    // cells.
    int64_t Side(double v) const
    {
        if (m_cell <= 0.0) return 0;
        const double at = v / m_cell;
        return at - std::floor(at) < 0.5 ? -1 : 1;
    }

    CellKey Key(const Point& p) const { return {Coordinate(p.x), Coordinate(p.y)}; }

    const std::vector<CPolyline>& m_pieces;
    double m_cell;
    std::unordered_map<CellKey, std::set<size_t>, CellHash> m_cells;
};

} // namespace

void JoinPolylines(std::vector<CPolyline>& open, std::vector<CPolyline>& closed, double tolerance)
{
    RemoveDuplicatePolylines(closed, tolerance);
    RemoveDuplicatePolylines(open, tolerance);

    const double limit = tolerance * tolerance;
    auto near = [limit](const Point& a, const Point& b) { return a.DistanceSquaredXY(b) < limit; };
    EndIndex index(open, tolerance);

    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t i = 0; i < open.size(); ++i) {
            CPolyline& a = open[i];
            if (a.Size() == 0) continue;
            if (a.Front().IsNear(a.Back())) {
                index.Remove(i);
                closed.push_back(a);
                a.Clear();
                changed = true;
                continue;
            }
            if (a.Size() > 2 && near(a.Front(), a.Back())) {
                index.Remove(i);
                a.Close();
                closed.push_back(a);
                a.Clear();
                changed = true;
                continue;
            }
            // The pieces are tried in index order against A's current ends,
            // as a scan over the whole list would.
            for (size_t from = 0;;) {
                const size_t j = index.First(a.Front(), a.Back(), i, from, [&](const CPolyline& b) {
                    return near(a.Back(), b.Front()) || near(a.Back(), b.Back()) ||
                           near(a.Front(), b.Front()) || near(a.Front(), b.Back());
                });
                if (j >= open.size()) break;
                from = j + 1;
                CPolyline& b = open[j];
                const bool endToStart = near(a.Back(), b.Front());
                const bool endToEnd = !endToStart && near(a.Back(), b.Back());
                const bool startToStart = !endToStart && !endToEnd && near(a.Front(), b.Front());
                const bool startToEnd = !endToStart && !endToEnd && !startToStart;
                index.Remove(i);
                index.Remove(j);
                if (startToStart || startToEnd) a.Reverse();
                if (endToEnd || startToEnd) b.Reverse();
                a.Append(b);
                b.Clear();
                index.Add(i);
                changed = true;
            }
        }
    }

    std::vector<CPolyline> remaining;
    remaining.reserve(open.size());
    for (CPolyline& p : open)
        if (p.Size() > 0) remaining.push_back(std::move(p));
    open = std::move(remaining);

    RemoveDuplicatePolylines(closed, tolerance);
    RemoveDuplicatePolylines(open, tolerance);
    for (CPolyline& p : closed) p.Simplify(tolerance / 5.0);
    for (CPolyline& p : open) p.Simplify(tolerance / 5.0);
}

double MeanDistanceXY(const CPolyline& polyline, const Point& center)
{
    if (polyline.Size() == 0) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < polyline.Size(); ++i) sum += polyline[i].DistanceXY(center);
    return sum / polyline.Size();
}

double MeanDeviationXY(const CPolyline& polyline, const Point& center)
{
    if (polyline.Size() == 0) return 0.0;
    const double mean = MeanDistanceXY(polyline, center);
    double sum = 0.0;
    for (int i = 0; i < polyline.Size(); ++i) sum += std::fabs(polyline[i].DistanceXY(center) - mean);
    return sum / polyline.Size();
}

bool FitCircle(const CPolyline& polyline, double tolerance, Point2d& center, double& radius)
{
    if (polyline.Size() < 6) return false;
    const tl::Bounds box = polyline.GetBounds();
    const Point c0 = box.GetCenter();
    const Point size = box.GetSize();
    const double step = tolerance / 4.0;
    if (std::fabs(size.x - size.y) > 10.0 * step) return false;

    double best = std::numeric_limits<double>::infinity();
    Point bestCenter = c0;
    for (int i = -10; i < 10; ++i) {
        for (int j = -10; j < 10; ++j) {
            const Point c(c0.x + step * j, c0.y + step * i, 0.0);
            const double deviation = MeanDeviationXY(polyline, c);
            if (deviation < best) {
                best = deviation;
                bestCenter = c;
            }
        }
    }
    if (!(best <= tolerance)) return false;
    center = Point2d(bestCenter.x, bestCenter.y);
    radius = MeanDistanceXY(polyline, bestCenter);
    return true;
}
