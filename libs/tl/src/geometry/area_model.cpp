/*
 * Holds a flat area as intervals on evenly spaced rows, and optionally on columns, and turns it
 * into closed outlines. Intervals are added in any order; Normalize then sorts and merges them and
 * stamps each with its scan line, which both Invert and the boundary walk rely on. GetLoops starts
 * a loop_tracer at an interval end not yet visited, lets it walk until it closes, and repeats
 * until no such end is left. The visited marks live in the model's own rows, and that is how one
 * walk tells the next where not to start.
 */
#include "tl/geometry/area_model.h"

#include "tl/core/assert.h"
#include "tl/core/log.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {

constexpr std::size_t kReservedIntervals = 100;

// Drops the old intervals along with the old line count; the reserve merely saves reallocations
// while lines fill up.
void Rebuild(std::vector<area_scanline>& scanlines, int count)
{
    TL_ASSERT(count >= 0);
    scanlines.assign(static_cast<std::size_t>(count), area_scanline{});
    for (area_scanline& s : scanlines) s.reserve(kReservedIntervals);
}

// Clamps the intervals to lo..hi, sorts them and merges neighbours in place: [2, 5], [7, 9], [0,
// 3] becomes [0, 5], [7, 9]. It also clears the visited marks and writes the line's index and
// coordinate, so a walk needs this to have run after the last change.
void NormalizeScanline(area_scanline& line, std::uint32_t index, double coord, double lo, double hi)
{
    for (area_interval& iv : line) {
        iv.start = std::max(iv.start, lo);
        iv.end = std::min(iv.end, hi);
    }
    std::sort(line.begin(), line.end());
    std::size_t i = 0;
    while (i < line.size()) {
        area_interval& iv = line[i];
        iv.startVisited = false;
        iv.endVisited = false;
        iv.scanlineIndex = index;
        iv.scanlineCoord = static_cast<float>(coord);
        if (i + 1 < line.size() && iv.Touches(line[i + 1], 0.0)) {
            // The index stays put after a merge, because the grown interval may now reach the
            // following one as well.
            iv.Merge(line[i + 1]);
            line.erase(line.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        } else {
            ++i;
        }
    }
}

// Replaces the intervals by the gaps between them. With lo 0 and hi 10, [2, 4], [6, 10] becomes
// [0, 2], [4, 6], and an empty line becomes [0, 10]. The input must be sorted and merged, since p
// simply takes the end of the last interval seen. The gaps carry no line index yet.
void InvertScanline(area_scanline& line, double lo, double hi)
{
    area_scanline gaps;
    gaps.reserve(line.size() + 2);
    double p = lo;
    for (const area_interval& iv : line) {
        const area_interval gap(p, iv.start);
        if (gap.Length() > 0.0) gaps.push_back(gap);
        p = iv.end;
    }
    if (hi > p) gaps.emplace_back(p, hi);
    line.swap(gaps);
}

// Walks the boundary of the area held by the rows: up along left ends, down
// along right ends, so an outer boundary comes out clockwise and a hole
// counter-clockwise. The column intervals add the vertices between two row
// ends.
class loop_tracer
{
public:
    // One end of one interval. The walk moves from end to end, and equality with the start
    // position is what closes it.
    struct Position
    {
        std::size_t row = 0;
        std::size_t index = 0;
        int side = 0; // 0 start end, 1 end end

        bool operator==(const Position&) const = default;
    };

    loop_tracer(std::vector<area_scanline>& rows, const std::vector<area_scanline>& columns, double xOrigin,
                double yOrigin, double step, Position start, std::size_t maxSteps)
        : m_rows(rows), m_columns(columns), m_xOrigin(xOrigin), m_yOrigin(yOrigin), m_step(step),
          m_current(start), m_start(start), m_maxSteps(maxSteps)
    {}

    /// Adds the next boundary point(s); false once the walk is back at its
    /// start, or when it has taken more steps than the area has interval ends
    /// (then `Failed` is true).
    bool Step(CPolyline& polyline);
    bool Failed() const { return m_failed; }

private:
    area_interval& At(const Position& p) { return m_rows[p.row][p.index]; }
    const area_interval* FindAbove(const area_interval& iv, Position& found) const;
    const area_interval* FindBelow(const area_interval& iv, Position& found) const;
    Point PointOf(const Position& p);
    void MarkVisited(const Position& p);
    void Refine(const Point& from, const Point& to, int edgeEnd, CPolyline& polyline) const;

    // Not const, because the walk marks interval ends as visited in the model's own rows.
    std::vector<area_scanline>& m_rows;
    const std::vector<area_scanline>& m_columns;
    double m_xOrigin;
    double m_yOrigin;
    double m_step;
    Position m_current;
    Position m_start;
    // Before the first move the current position equals the start, which would otherwise read as a
    // closed loop.
    bool m_firstStep = true;
    std::size_t m_steps = 0;
    std::size_t m_maxSteps;
    bool m_failed = false;
};

// Takes the leftmost touching interval of the next row and reports its start, where a walk up the
// left side goes on.
const area_interval* loop_tracer::FindAbove(const area_interval& iv, Position& found) const
{
    const std::size_t row = iv.scanlineIndex + std::size_t{1};
    if (row >= m_rows.size()) return nullptr;
    const area_scanline& line = m_rows[row];
    for (std::size_t k = 0; k < line.size(); ++k) {
        if (line[k].Touches(iv, 0.0)) {
            found = {row, k, 0};
            return &line[k];
        }
    }
    return nullptr;
}

// Mirror of FindAbove: searches from the right and reports the end of the rightmost touching
// interval, where a walk down the right side goes on.
const area_interval* loop_tracer::FindBelow(const area_interval& iv, Position& found) const
{
    if (iv.scanlineIndex == 0) return nullptr;
    const std::size_t row = iv.scanlineIndex - std::size_t{1};
    const area_scanline& line = m_rows[row];
    for (std::size_t k = line.size(); k-- > 0;) {
        if (line[k].Touches(iv, 0.0)) {
            found = {row, k, 1};
            return &line[k];
        }
    }
    return nullptr;
}

Point loop_tracer::PointOf(const Position& p)
{
    const area_interval& iv = At(p);
    // The height is computed from the row index in double, since the stored scan line coordinate
    // went through float.
    return {p.side == 0 ? iv.start : iv.end, m_yOrigin + iv.scanlineIndex * m_step, 0.0};
}

void loop_tracer::MarkVisited(const Position& p)
{
    area_interval& iv = At(p);
    (p.side == 0 ? iv.startVisited : iv.endVisited) = true;
}

// Adds vertices where columns cross the edge between two row ends, so a slanted or curved edge
// follows the column data too. The x positions are turned into column numbers and rounded inward:
// from 2.3 to 2.8 that gives 3 and 2, so no column lies between and nothing is added. edgeEnd
// picks which end of a column interval lies on this edge, 0 the lower and 1 the upper.
void loop_tracer::Refine(const Point& from, const Point& to, int edgeEnd, CPolyline& polyline) const
{
    double e = (from.x - m_xOrigin) / m_step;
    double f = (to.x - m_xOrigin) / m_step;
    if (f > e) {
        e = std::ceil(e);
        f = std::floor(f);
        if (e > f) return;
    } else {
        e = std::floor(e);
        f = std::ceil(f);
        if (f > e) return;
    }
    const long direction = e > f ? -1 : 1;
    long index = static_cast<long>(e);
    for (;;) {
        // A model without columns leaves here at once, and its edges stay straight.
        if (index < 0 || index >= static_cast<long>(m_columns.size())) return;
        for (const area_interval& iv : m_columns[static_cast<std::size_t>(index)]) {
            const double v = edgeEnd == 0 ? iv.start : iv.end;
            // A column may hold several intervals; the first whose chosen end is within one step
            // in height of both edge points is taken, and at most one vertex is added per column.
            if (std::fabs(v - from.y) <= m_step && std::fabs(v - to.y) <= m_step) {
                polyline.AddPoint(static_cast<double>(iv.scanlineCoord), v, 0.0);
                break;
            }
        }
        // With a single column, such as 2.3 to 3.4, the test below could not stop the loop,
        // because index would already have moved past f.
        if (e == f) return;
        index += direction;
        if (static_cast<double>(index) == f) return;
    }
}

// Makes one move along the boundary. With [0, 4] in row 0 and [1, 3] above it, the walk from the
// start of row 0 gives x = 0, 1, 3, 4, 0: up the left ends, across the top, down the right ends
// and back. The start point is therefore also the last point of the loop.
bool loop_tracer::Step(CPolyline& polyline)
{
    if (m_firstStep) {
        polyline.AddPoint(PointOf(m_current));
        MarkVisited(m_current);
    } else if (m_current == m_start) {
        return false;
    }
    m_firstStep = false;
    // A well-formed boundary visits each interval end at most once before it
    // closes; more steps than ends means the walk has entered a cycle that
    // does not lead back to its start.
    if (++m_steps > m_maxSteps) {
        m_failed = true;
        return false;
    }

    const area_interval& cur = At(m_current);
    Position abovePos, belowPos;
    const area_interval* above = FindAbove(cur, abovePos);
    const area_interval* below = FindBelow(cur, belowPos);
    const area_scanline& row = m_rows[m_current.row];
    const area_interval* prev = m_current.index > 0 ? &row[m_current.index - 1] : nullptr;
    const area_interval* next = m_current.index + 1 < row.size() ? &row[m_current.index + 1] : nullptr;

    Position to = m_current;
    int edgeEnd = 0;
    // On a left end, going up. With nothing above, the top edge leads to this interval's right
    // end. If the previous interval touches the same one above, the walk crosses the notch to its
    // right end. Otherwise it climbs to the start above; edgeEnd is 1 when that lies further
    // right, because the area is then beneath the edge.
    if (m_current.side == 0) {
        if (!above) {
            to.side = 1;
            edgeEnd = 1;
        } else if (prev && prev->Touches(*above, 0.0)) {
            to = {m_current.row, m_current.index - 1, 1};
            edgeEnd = 0;
        } else {
            to = abovePos;
            edgeEnd = above->start > cur.start ? 1 : 0;
        }
    } else {
        // The same choice upside down: the bottom edge, the notch to the next interval, or the end
        // below.
        if (!below) {
            to.side = 0;
            edgeEnd = 0;
        } else if (next && next->Touches(*below, 0.0)) {
            to = {m_current.row, m_current.index + 1, 0};
            edgeEnd = 1;
        } else {
            to = belowPos;
            edgeEnd = below->end > cur.end ? 1 : 0;
        }
    }

    m_current = to;
    MarkVisited(m_current);
    const Point p = PointOf(m_current);
    if (polyline.Size() > 0) {
        // A copy: refinement appends to the polyline the last point lives in.
        const Point last = polyline.Back();
        // A vertical edge crosses no column, so it needs no refinement.
        if (last.x != p.x) Refine(last, p, edgeEnd, polyline);
    }
    polyline.AddPoint(p);
    return true;
}

} // namespace

void area_interval::Merge(const area_interval& other)
{
    start = std::min(start, other.start);
    end = std::max(end, other.end);
}

// Sets up rows alone; the columns and the y range keep what they held.
void area_model::Init(double xMin, double xMax, int rows, double step, double yOrigin)
{
    m_xMin = xMin;
    m_xMax = xMax;
    m_step = step;
    m_yOrigin = yOrigin;
    Rebuild(m_rows, rows);
}

// The range runs from the first scan line to the last, so 5 columns of step 2 from 0 reach to 8,
// not 10.
bool area_model::InitGrid(double xOrigin, double yOrigin, int columns, int rows, double step)
{
    m_xOrigin = xOrigin;
    m_yOrigin = yOrigin;
    m_step = step;
    m_xMin = xOrigin;
    m_xMax = xOrigin + (columns - 1) * step;
    m_yMin = yOrigin;
    m_yMax = yOrigin + (rows - 1) * step;
    Rebuild(m_rows, rows);
    Rebuild(m_columns, columns);
    return true;
}

// Clamps to the x range and appends; order and overlaps are left to Normalize.
void area_model::AddRowInterval(int row, double a, double b)
{
    TL_ASSERT(row >= 0 && static_cast<std::size_t>(row) < m_rows.size());
    m_rows[static_cast<std::size_t>(row)].emplace_back(std::max(a, m_xMin), std::min(b, m_xMax));
}

void area_model::AddColumnInterval(int column, double a, double b)
{
    TL_ASSERT(column >= 0 && static_cast<std::size_t>(column) < m_columns.size());
    m_columns[static_cast<std::size_t>(column)].emplace_back(std::max(a, m_yMin), std::min(b, m_yMax));
}

void area_model::Normalize()
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        NormalizeScanline(m_rows[i], static_cast<std::uint32_t>(i), m_yOrigin + i * m_step, m_xMin, m_xMax);
    for (std::size_t j = 0; j < m_columns.size(); ++j)
        NormalizeScanline(m_columns[j], static_cast<std::uint32_t>(j), m_xOrigin + j * m_step, m_yMin,
                          m_yMax);
}

// The first Normalize gives InvertScanline the sorted, merged intervals it needs; the second
// stamps the new gaps with their line index and coordinate.
void area_model::Invert()
{
    Normalize();
    for (area_scanline& row : m_rows) InvertScanline(row, m_xMin, m_xMax);
    for (area_scanline& column : m_columns) InvertScanline(column, m_yMin, m_yMax);
    Normalize();
}

// Collects the outlines by direction, outer boundaries clockwise and holes counter-clockwise.
// Normalize clears the visited marks, so a repeated call starts afresh. The result is false if a
// walk failed to close; the loops that did close are still delivered.
bool area_model::GetLoops(std::vector<CPolyline>& ccwLoops, std::vector<CPolyline>& cwLoops)
{
    Normalize();
    std::size_t ends = 0;
    for (const area_scanline& row : m_rows) ends += 2 * row.size();

    bool ok = true;
    for (;;) {
        loop_tracer::Position start;
        bool found = false;
        for (std::size_t r = 0; r < m_rows.size() && !found; ++r) {
            for (std::size_t k = 0; k < m_rows[r].size(); ++k) {
                const area_interval& iv = m_rows[r][k];
                if (iv.startVisited && iv.endVisited) continue;
                // Starts from the end that is still unvisited. The tracer marks it on its first
                // step, so each round uses up at least one end and the search finishes even when a
                // walk fails.
                start = {r, k, iv.startVisited ? 1 : 0};
                found = true;
                break;
            }
        }
        if (!found) return ok;

        CPolyline loop;
        loop_tracer tracer(m_rows, m_columns, m_xOrigin, m_yOrigin, m_step, start, ends);
        while (tracer.Step(loop)) {}
        if (tracer.Failed()) {
            logWarn(fmt::format(
                "area_model::GetLoops(): boundary walk from row {} did not close; loop dropped", start.row));
            ok = false;
            continue;
        }
        if (loop.Size() == 0) continue;
        if (loop.GetOrientation() < 1)
            cwLoops.push_back(std::move(loop));
        else
            ccwLoops.push_back(std::move(loop));
    }
}
