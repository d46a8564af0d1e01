#pragma once
// Whether a simulated cut ever goes below the part: the tool motion (tip
// positions, the part's frame) is replayed with the real cutters into the
// cut simulation over the stock box, and every grid cell's final height is
// compared with the part's top surface at that cell.
//
// The part's top at a cell is the highest face straight above or at the
// cell's sample point, found by casting a vertical ray through the
// triangles. A toolpath may pass within its tolerance of the part sideways as
// well as downward, so a cell is measured against the lowest top within the
// tolerance of its sample point (the point and eight around it): a cell next
// to a vertical wall is not held to the wall's top. A cell no face lies over
// is not measured. Rapids cut like feeds wherever they meet the stock, as
// the simulation shows a rapid into the material. Millimetres throughout.

#include "dropcutter/drop_fixtures.h"
#include "ops/setup_fixture.h"

#include "camlib/cutsim/CutsimActionOutput.h"
#include "camlib/tools/CTool.h"
#include "tl/cutsim/CutSimulation.h"
#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace simcheck {

/// The highest face of a mesh above a plan point.
class PartTop
{
public:
    explicit PartTop(const droptest::Mesh& mesh) : m_tris(mesh)
    {
        for (const droptest::Tri& t : m_tris)
            for (const Point& p : {t.a, t.b, t.c}) {
                m_lo = Point(std::min(m_lo.x, p.x), std::min(m_lo.y, p.y), 0.0);
                m_hi = Point(std::max(m_hi.x, p.x), std::max(m_hi.y, p.y), 0.0);
            }
        m_nx = std::max(1, static_cast<int>(std::ceil((m_hi.x - m_lo.x) / kCell)));
        m_ny = std::max(1, static_cast<int>(std::ceil((m_hi.y - m_lo.y) / kCell)));
        m_cells.assign(static_cast<std::size_t>(m_nx) * m_ny, {});
        for (std::size_t i = 0; i < m_tris.size(); ++i) {
            const droptest::Tri& t = m_tris[i];
            const int x0 = Cell(std::min({t.a.x, t.b.x, t.c.x}) - m_lo.x, m_nx);
            const int x1 = Cell(std::max({t.a.x, t.b.x, t.c.x}) - m_lo.x, m_nx);
            const int y0 = Cell(std::min({t.a.y, t.b.y, t.c.y}) - m_lo.y, m_ny);
            const int y1 = Cell(std::max({t.a.y, t.b.y, t.c.y}) - m_lo.y, m_ny);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) m_cells[static_cast<std::size_t>(y) * m_nx + x].push_back(i);
        }
    }

    /// The highest face over (x, y), edges included; -infinity off the part.
    double At(double x, double y) const
    {
        double top = -std::numeric_limits<double>::infinity();
        if (x < m_lo.x || y < m_lo.y || x > m_hi.x || y > m_hi.y) return top;
        const std::vector<std::size_t>& cell =
            m_cells[static_cast<std::size_t>(Cell(y - m_lo.y, m_ny)) * m_nx + Cell(x - m_lo.x, m_nx)];
        for (std::size_t i : cell) {
            const droptest::Tri& t = m_tris[i];
            // Barycentric weights in plan; a vertical face has no area and
            // its top edge is met by the faces beside it.
            const double d = (t.b.y - t.c.y) * (t.a.x - t.c.x) + (t.c.x - t.b.x) * (t.a.y - t.c.y);
            if (std::fabs(d) < 1e-12) continue;
            const double u = ((t.b.y - t.c.y) * (x - t.c.x) + (t.c.x - t.b.x) * (y - t.c.y)) / d;
            const double v = ((t.c.y - t.a.y) * (x - t.c.x) + (t.a.x - t.c.x) * (y - t.c.y)) / d;
            const double w = 1.0 - u - v;
            constexpr double kEdge = -1e-9;
            if (u < kEdge || v < kEdge || w < kEdge) continue;
            top = std::max(top, u * t.a.z + v * t.b.z + w * t.c.z);
        }
        return top;
    }

    /// The lowest of `At` at (x, y) and at eight points `slack` around it.
    double LowestWithin(double x, double y, double slack) const
    {
        double low = At(x, y);
        for (int k = 0; k < 8; ++k) {
            const double a = k * 0.7853981633974483;
            low = std::min(low, At(x + slack * std::cos(a), y + slack * std::sin(a)));
        }
        return low;
    }

private:
    static constexpr double kCell = 2.0;
    int Cell(double offset, int n) const
    {
        return std::clamp(static_cast<int>(std::floor(offset / kCell)), 0, n - 1);
    }

    droptest::Mesh m_tris;
    Point m_lo{1e300, 1e300, 0.0}, m_hi{-1e300, -1e300, 0.0};
    int m_nx = 1, m_ny = 1;
    std::vector<std::vector<std::size_t>> m_cells;
};

/// One tool and the motion it makes.
struct ToolRun
{
    std::shared_ptr<CTool> tool;
    std::vector<setup_fixture::Segment> motion;
};

/// How deep the simulated cut went below what it had to leave.
struct Report
{
    /// The largest depth of a cell below the part's top plus `leave`, less
    /// the tolerance; -infinity when no cell was measured. Above 0: the cut
    /// went below the part.
    double worst = -std::numeric_limits<double>::infinity();
    /// That cell's sample point at its simulated height.
    Point where;
    /// The cells measured (a face above them), and of those the cells cut.
    std::int64_t measured = 0;
    std::int64_t cut = 0;
    /// Why the simulation could not run; empty when it ran.
    std::string error;

    std::string Describe() const
    {
        if (!error.empty()) return error;
        return std::to_string(worst) + " mm below at " + std::to_string(where.x) + ", " +
               std::to_string(where.y) + ", " + std::to_string(where.z) + " (" + std::to_string(measured) +
               " cells measured, " + std::to_string(cut) + " cut)";
    }
};

/// Replays `runs` in order over the stock box `stock` (a grid of at most
/// `cellBudget` cells) and measures every cell against `part`: a cell may not
/// end lower than the part's top plus `leave` less `tolerance`.
inline Report CutBelowPart(const droptest::Mesh& part, const tl::Bounds& stock,
                           const std::vector<ToolRun>& runs, double leave, double tolerance,
                           int cellBudget = 250000)
{
    Report report;
    CutsimActionOutput out(stock.GetMin(), stock.GetMax(), 1);
    out.SetFeedrate(1000.0);
    for (std::size_t k = 0; k < runs.size(); ++k) {
        out.SetOperation(static_cast<int32_t>(k));
        out.SetTool(runs[k].tool);
        if (!runs[k].motion.empty()) out.Rapid(runs[k].motion.front().a);
        for (const setup_fixture::Segment& s : runs[k].motion) {
            if (s.kind == setup_fixture::Segment::Rapid)
                out.Rapid(s.b);
            else
                out.Feed(s.b);
        }
    }
    std::vector<CutsimAction> actions;
    out.TakeActions(actions);
    CutSimulation sim;
    sim.SetActions(std::move(actions));
    if (!sim.Setup(stock.GetMin(), stock.GetMax(), 1, cellBudget)) {
        report.error = sim.LastError();
        return report;
    }
    while (!sim.Step(10000)) {}
    SimHeightField field;
    if (!sim.GetHeightField(field, 0.0, 0)) {
        report.error = "no height field";
        return report;
    }
    const PartTop top(part);
    for (int y = 0; y < field.cellsY; ++y)
        for (int x = 0; x < field.cellsX; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * field.cellsX + x;
            const double px = field.origin.x + x * field.cellSize;
            const double py = field.origin.y + y * field.cellSize;
            const double partZ = top.LowestWithin(px, py, tolerance);
            if (!std::isfinite(partZ)) continue;
            ++report.measured;
            const double h = std::isnan(field.heights[i]) ? field.bottomZ : field.heights[i];
            if (field.cutCodes[i] != 0) ++report.cut;
            const double depth = partZ + leave - tolerance - h;
            if (depth > report.worst) {
                report.worst = depth;
                report.where = Point(px, py, h);
            }
        }
    return report;
}

} // namespace simcheck
