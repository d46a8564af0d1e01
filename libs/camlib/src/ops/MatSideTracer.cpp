/*
 * Joins loose points, each carrying a side flag, into ordered contours. Trace indexes the points
 * in a grid of square XY cells, then takes the first remaining point as a seed and grows a chain
 * from it in both directions until no point is left. Each step picks a neighbour within the
 * maximum XY distance, preferring one that keeps the material on the same side, is level and
 * continues straight ahead. Points leave the list and the grid together through Remove, so the
 * iterators held in the grid stay valid.
 */
#include "camlib/ops/MatSideTracer.h"

#include "tl/core/assert.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Compared with the z of a unit vector, so a larger value means within 10 degrees of vertical. A
// move of 1 across and 10 up has z = 0.995 and is steep.
const double kCosSteep = 0.984807753012208;   // cos 10 degrees
// A smaller unit z means within 1 degree of level: a rise of 0.01 over 1 passes.
const double kSinLevel = 0.01745240643728351; // sin 1 degree

struct Delta
{
    Point v;       // float differences widened
    double length; // 3-D, double sum of the squares
    Point unit;    // v normalised; zero when v is zero
    bool hasDirection;
};

Delta DeltaOf(const tl::cl_point& from, const tl::cl_point& to)
{
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float dz = to.z - from.z;
    Delta d;
    d.v = Point(dx, dy, dz);
    d.length = std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz);
    d.unit = d.v;
    d.hasDirection = d.unit.Normalize();
    return d;
}

double DistanceSquaredXY(const tl::cl_point& a, const tl::cl_point& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return double(dx) * dx + double(dy) * dy;
}

int SideOf(const tl::cl_point& p)
{
    return static_cast<int>(p.flags.kind);
}

std::uint64_t PackCell(std::int32_t ix, std::int32_t iy)
{
    // Going through uint32 keeps a negative iy from sign-extending over ix: (1, -1) packs to
    // 0x00000001FFFFFFFF.
    return (std::uint64_t(std::uint32_t(ix)) << 32) | std::uint64_t(std::uint32_t(iy));
}

} // namespace

MatSideTracer::MatSideTracer() = default;

Point MatSideTracer::SideVector(int side)
{
    switch (side) {
    case 1:
        return Point(1.0, 0.0, 0.0);
    case 3:
        return Point(0.0, 1.0, 0.0);
    case 4:
        return Point(0.0, -1.0, 0.0);
    default:
        return Point(-1.0, 0.0, 0.0);
    }
}

bool MatSideTracer::MaterialOnLeft(int side, Point direction)
{
    direction.Normalize();
    const Point s = SideVector(side);
    // The sign of the XY cross product tells on which side of the travel the side vector lies. For
    // side 3, travel along +x gives 1 (left) and along -x gives -1 (right); a parallel vector
    // gives 0 and counts as left.
    return direction.x * s.y - direction.y * s.x >= 0.0;
}

bool MatSideTracer::Trace(PointList& points, ContourList& contours, double maxDistance)
{
    m_points = &points;
    m_contours = &contours;
    m_radiusSquared = maxDistance * maxDistance;
    inRange_.clear();

    // Cells are slightly wider than the search distance, so rounding cannot push a point in range
    // beyond the neighbouring cells. A zero or non-finite distance gives size 0, which puts all
    // points in one cell.
    const double cell = std::abs(maxDistance) * (1.0 + 1e-6);
    m_cellSize = std::isfinite(cell) && cell > 0.0 ? cell : 0.0;
    BuildIndex();

    bool result = true;
    // TraceContour removes at least the seed, so the loop ends with the caller's list empty. An
    // isolated point still becomes a contour of one point but makes the result false.
    while (!points.empty()) {
        PointList contour;
        result = TraceContour(contour) && result;
        contours.push_back(std::move(contour));
    }
    m_cells.clear();
    inRange_.clear();
    return result;
}

bool MatSideTracer::GetContours(ContourList& out) const
{
    if (!m_contours) return false;
    out = *m_contours;
    return true;
}

std::int32_t MatSideTracer::CellOf(float v) const
{
    if (m_cellSize <= 0.0 || !std::isfinite(v)) return 0;
    const double c = std::floor(double(v) / m_cellSize);
    const double lo = std::numeric_limits<std::int32_t>::min();
    const double hi = std::numeric_limits<std::int32_t>::max();
    // Clamped before the cast, because converting a double outside the int32 range is undefined.
    return static_cast<std::int32_t>(std::clamp(c, lo, hi));
}

void MatSideTracer::BuildIndex()
{
    m_cells.clear();
    std::uint64_t seq = 0;
    for (auto it = m_points->begin(); it != m_points->end(); ++it)
        m_cells[PackCell(CellOf(it->x), CellOf(it->y))].push_back(Entry{it, seq++});
}

void MatSideTracer::Remove(PointList::iterator it)
{
    // The cell is found from the point's own coordinates, so these must not change while the point
    // is indexed.
    auto cell = m_cells.find(PackCell(CellOf(it->x), CellOf(it->y)));
    TL_ASSERT(cell != m_cells.end());
    std::vector<Entry>& entries = cell->second;
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.it == it; });
    TL_ASSERT(found != entries.end());
    *found = entries.back();
    // Filling the gap with the last entry is cheap but disturbs the order within the cell;
    // CollectInRange restores it by sorting on seq.
    entries.pop_back();
    // Erased last, since the lookup above still reads the point through the iterator.
    m_points->erase(it);
}

bool MatSideTracer::CollectInRange(const tl::cl_point& centre)
{
    inRange_.clear();
    const std::int32_t cx = CellOf(centre.x);
    const std::int32_t cy = CellOf(centre.y);
    const auto visit = [&](std::int32_t ix, std::int32_t iy) {
        const auto cell = m_cells.find(PackCell(ix, iy));
        if (cell == m_cells.end()) return;
        for (const Entry& e : cell->second)
            if (DistanceSquaredXY(*e.it, centre) <= m_radiusSquared) inRange_.push_back(e);
    };
    if (m_cellSize <= 0.0) {
        visit(0, 0);
    } else {
        // Clamped cell indices may coincide at the ends of the range; visit
        // each distinct cell once.
        const std::int32_t xs[3] = {cx, cx > std::numeric_limits<std::int32_t>::min() ? cx - 1 : cx,
                                    cx < std::numeric_limits<std::int32_t>::max() ? cx + 1 : cx};
        const std::int32_t ys[3] = {cy, cy > std::numeric_limits<std::int32_t>::min() ? cy - 1 : cy,
                                    cy < std::numeric_limits<std::int32_t>::max() ? cy + 1 : cy};
        for (int i = 0; i < 3; ++i) {
            if (i > 0 && xs[i] == xs[0]) continue;
            for (int j = 0; j < 3; ++j) {
                if (j > 0 && ys[j] == ys[0]) continue;
                visit(xs[i], ys[j]);
            }
        }
    }
    // The list order decides ties later on, as a walk of the list would.
    std::sort(inRange_.begin(), inRange_.end(), [](const Entry& a, const Entry& b) { return a.seq < b.seq; });
    return !inRange_.empty();
}

bool MatSideTracer::TraceContour(PointList& contour)
{
    tl::cl_point current = m_points->front();
    // Copied because Remove destroys the list element; the second half of the trace starts again
    // from here.
    const tl::cl_point start = current;
    contour.push_back(current);
    Remove(m_points->begin());

    if (!CollectInRange(current)) return false;

    // The first link has no direction to follow, so the nearest point in 3-D is taken; on a tie
    // the earlier one in the list wins.
    const auto nearest =
        std::min_element(inRange_.begin(), inRange_.end(), [&](const Entry& a, const Entry& b) {
            return DeltaOf(current, *a.it).length < DeltaOf(current, *b.it).length;
        });
    Point direction = DeltaOf(current, *nearest->it).unit;
    const tl::cl_point first = *nearest->it;
    contour.push_back(first);
    Remove(nearest->it);
    current = first;
    bool side = MaterialOnLeft(SideOf(current), direction);

    while (Step(current, direction, side, contour)) {}

    auto second = std::next(contour.begin());
    // Points from the second point back through the seed, the way the other half must grow.
    // Reversing the contour puts the seed at the end, so Step can go on appending.
    direction = DeltaOf(*second, contour.front()).unit;
    contour.reverse();
    side = MaterialOnLeft(SideOf(start), direction);

    current = start;
    while (Step(current, direction, side, contour)) {}
    return true;
}

bool MatSideTracer::Step(tl::cl_point& current, Point& direction, bool& side, PointList& contour)
{
    direction.Normalize();
    if (!CollectInRange(current)) return false;

    const auto take = [&](PointList::iterator it, const Point& unit) {
        const tl::cl_point chosen = *it;
        contour.push_back(chosen);
        side = MaterialOnLeft(SideOf(chosen), unit);
        current = chosen;
        Remove(it);
    };

    // A lone candidate is taken without the steepness and side tests.
    if (inRange_.size() == 1) {
        take(inRange_.front().it, DeltaOf(current, *inRange_.front().it).unit);
        return true;
    }

    struct Option
    {
        Entry entry;
        Delta delta;
        double cosine;
    };
    std::vector<Option> options;
    options.reserve(inRange_.size());
    for (const Entry& e : inRange_) {
        const Delta d = DeltaOf(current, *e.it);
        // Near-vertical links are skipped, but their points stay in the list for later steps or
        // contours.
        if (std::abs(d.unit.z) > kCosSteep) continue;
        options.push_back(Option{e, d, 0.0});
    }
    if (options.empty()) return false;

    inRange_.clear();
    std::vector<Option> setAside;
    std::size_t agreeing = 0;
    for (const Option& o : options)
        if (MaterialOnLeft(SideOf(*o.entry.it), o.delta.unit) == side) ++agreeing;
    // Candidates are split only when they disagree among themselves. If none keeps the current
    // side, all stay eligible and the chain may change side.
    if (agreeing > 0 && agreeing < options.size()) {
        std::vector<Option> taking;
        for (const Option& o : options) {
            if (MaterialOnLeft(SideOf(*o.entry.it), o.delta.unit) == side)
                taking.push_back(o);
            else
                setAside.push_back(o);
        }
        options.swap(taking);
    }
    for (const Option& o : options) inRange_.push_back(o.entry);
    TL_ASSERT_MSG(!inRange_.empty(), "!inRange_.empty()");

    for (Option& o : options) {
        const float vx = static_cast<float>(o.delta.v.x);
        const float vy = static_cast<float>(o.delta.v.y);
        const float vz = static_cast<float>(o.delta.v.z);
        const float sq = vx * vx + vy * vy + vz * vz;
        // A candidate on the current point has no direction; it goes last.
        o.cosine = sq > 0.0f ? direction.Dot(o.delta.v) / std::sqrt(double(sq)) : -2.0;
    }
    // The straightest continuation comes first; the stable sort leaves ties in list order.
    std::stable_sort(options.begin(), options.end(),
                     [](const Option& a, const Option& b) { return a.cosine > b.cosine; });

    const Option* choice = &options.front();
    // The straightest level candidate wins even over a straighter sloping one; without a level one
    // the front of the list stands. A zero vector has z = 0 and would pass as level, hence the
    // hasDirection test.
    for (const Option& o : options)
        if (o.delta.hasDirection && std::abs(o.delta.unit.z) < kSinLevel) {
            choice = &o;
            break;
        }

    const double h = choice->delta.length;
    const Point g = choice->delta.unit;
    const PointList::iterator chosen = choice->entry.it;
    // Points nearer than the chosen one and not behind it are dropped, so they do not seed
    // contours of their own. With the choice 2 away, a point 1 away at 60 degrees has dot 0.5 and
    // goes; one at 120 degrees has -0.5 and stays. A point on the current position has dot 0 and
    // goes too.
    const auto passedOver = [&](const Option& o) {
        return o.entry.it != chosen && o.delta.length < h && o.delta.unit.Dot(g) >= 0.0;
    };
    for (const Option& o : options)
        if (passedOver(o)) Remove(o.entry.it);
    for (const Option& o : setAside)
        if (passedOver(o)) Remove(o.entry.it);

    take(chosen, g);
    return true;
}
