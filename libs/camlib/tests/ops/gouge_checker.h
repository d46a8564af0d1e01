#pragma once
// One measure of how far a cutter's body enters a part, for every test of a
// toolpath: it walks each recorded move in steps no longer than a given
// length and, at each sample, finds the deepest point of the part inside the
// cutter, measured to the cutter's surface (normal to it), in millimetres.
//
// Method, independent of the drop-cutter code: every cutter, and the same
// cutter grown by a stock to leave, is the set of points within a corner
// radius `corner` of a solid core: a vertical cylinder of radius `core`
// whose bottom face lies `lift` above the tip and that reaches up without
// end (the shank is taken as wide as the flutes). A flat end mill is its own
// core with no corner; a ball is a ray from the ball's centre (core 0) with
// the ball's radius as corner; a bull-nose is the cylinder inside its torus
// with the corner radius as corner. Growing any of them by s adds s to the
// corner and keeps the core. For each triangle near the sample:
//  - when the triangle misses the core, the penetration is the corner minus
//    the exact distance between triangle and core; that distance is the
//    smallest of the three edges' distances (each a convex function along
//    the edge, minimised by golden section to below 1e-9 of the edge) and
//    the distance from the core to the triangle's plane where its foot
//    falls inside the triangle (the plane's nearest core point is on the
//    bottom rim, in closed form);
//  - when the triangle cuts the core, the penetration is the corner plus how
//    deep the triangle reaches into the core, found by bisection on the
//    shrunk core (radius and bottom moved in by the same amount), whose test
//    against a triangle is exact: clip the triangle to the bottom's
//    half-space and measure the plan distance from the axis.
// The triangles are taken as the drop targets store them (vertices rounded
// to floats), so that a sample's figure is the truth the operation could
// have known.

#include "dropcutter/drop_fixtures.h"
#include "ops/setup_fixture.h"

#include "camlib/tools/CTool.h"
#include "tl/geometry/Point.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace gouge {

/// A cutter body as a core cylinder grown by a corner radius; millimetres,
/// heights above the tip.
struct CutterBody
{
    double core = 0.0;
    double lift = 0.0;
    double corner = 0.0;
};

/// The body of `tool`, grown by `stockToLeave` (which may be negative).
inline CutterBody BodyOf(const CTool& tool, double stockToLeave = 0.0)
{
    const double radius = tool.GetDiameterMM() / 2.0;
    const double corner = tool.IsBallMill() ? radius : tool.IsFlat() ? 0.0 : tool.GetCornerRadiusMM();
    return {radius - corner, corner, corner + stockToLeave};
}

/// Where the cutter comes deepest into the part along recorded motion.
struct Report
{
    /// The largest penetration found; -infinity when no sample came within
    /// the checker's reach of the part (the cutter clear everywhere).
    double worst = -std::numeric_limits<double>::infinity();
    /// The tip position of that sample and the index of its move.
    Point where;
    std::size_t move = 0;
    setup_fixture::Segment::Kind kind = setup_fixture::Segment::Feed;
    std::int64_t samples = 0;

    std::string Describe() const
    {
        return std::to_string(worst) + " mm in at " + std::to_string(where.x) + ", " +
               std::to_string(where.y) + ", " + std::to_string(where.z) + " (move " + std::to_string(move) +
               ", " +
               (kind == setup_fixture::Segment::Rapid    ? "rapid"
                : kind == setup_fixture::Segment::Plunge ? "plunge"
                                                         : "feed") +
               ")";
    }
};

class Checker
{
public:
    /// Checks `mesh` against `body`; penetrations below -`reach` (clear by
    /// more than `reach`) are not measured.
    Checker(const droptest::Mesh& mesh, CutterBody body, double reach = 0.1) : m_body(body), m_reach(reach)
    {
        m_tris.reserve(mesh.size());
        for (const droptest::Tri& t : mesh) {
            Tri tri{droptest::FloatRounded(t.a), droptest::FloatRounded(t.b), droptest::FloatRounded(t.c)};
            for (const Point& p : {tri.a, tri.b, tri.c}) {
                m_lo = Point(std::min(m_lo.x, p.x), std::min(m_lo.y, p.y), 0.0);
                m_hi = Point(std::max(m_hi.x, p.x), std::max(m_hi.y, p.y), 0.0);
            }
            m_tris.push_back(tri);
        }
        m_cell = std::max(1.0, (body.core + body.corner + reach) * 2.0);
        m_nx = std::max(1, static_cast<int>(std::ceil((m_hi.x - m_lo.x) / m_cell)) + 1);
        m_ny = std::max(1, static_cast<int>(std::ceil((m_hi.y - m_lo.y) / m_cell)) + 1);
        m_cells.assign(static_cast<std::size_t>(m_nx) * m_ny, {});
        for (std::size_t i = 0; i < m_tris.size(); ++i) {
            const Tri& t = m_tris[i];
            int x0, y0, x1, y1;
            CellRange(std::min({t.a.x, t.b.x, t.c.x}), std::min({t.a.y, t.b.y, t.c.y}),
                      std::max({t.a.x, t.b.x, t.c.x}), std::max({t.a.y, t.b.y, t.c.y}), x0, y0, x1, y1);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) m_cells[static_cast<std::size_t>(y) * m_nx + x].push_back(i);
        }
        m_stamp.assign(m_tris.size(), 0);
        for (const Tri& t : m_tris) {
            const Point c = (t.a + t.b + t.c) * (1.0 / 3.0);
            m_centres.push_back(c);
            m_radii.push_back(std::max({c.Distance(t.a), c.Distance(t.b), c.Distance(t.c)}));
        }
    }

    /// How far the body with its tip at `tip` enters the part (negative:
    /// clear by that much; -infinity: clear by more than the reach).
    double Penetration(const Point& tip) const
    {
        const double r = m_body.core + m_body.corner + m_reach;
        int x0, y0, x1, y1;
        CellRange(tip.x - r, tip.y - r, tip.x + r, tip.y + r, x0, y0, x1, y1);
        ++m_visit;
        double worst = -std::numeric_limits<double>::infinity();
        const double bottom = tip.z + m_body.lift - m_body.corner - m_reach;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (std::size_t i : m_cells[static_cast<std::size_t>(y) * m_nx + x]) {
                    if (m_stamp[i] == m_visit) continue;
                    m_stamp[i] = m_visit;
                    const Tri& t = m_tris[i];
                    if (std::max({t.a.z, t.b.z, t.c.z}) < bottom) continue;
                    if (std::min({t.a.x, t.b.x, t.c.x}) > tip.x + r ||
                        std::max({t.a.x, t.b.x, t.c.x}) < tip.x - r ||
                        std::min({t.a.y, t.b.y, t.c.y}) > tip.y + r ||
                        std::max({t.a.y, t.b.y, t.c.y}) < tip.y - r)
                        continue;
                    // A triangle whose bounding ball stays farther from the
                    // core than the corner reaches cannot beat the worst.
                    const double far =
                        CoreDistance(m_centres[i], tip.x, tip.y, m_body.core, tip.z + m_body.lift) -
                        m_radii[i];
                    if (far > 0.0 && m_body.corner - far <= std::max(worst, -m_reach)) continue;
                    const double p = TrianglePenetration(t, tip, std::max(worst, -m_reach));
                    if (p >= -m_reach) worst = std::max(worst, p);
                }
        return worst;
    }

    /// Walks every move (rapids only if `rapids`) in steps no longer than
    /// `step`, ends included.
    Report Walk(const std::vector<setup_fixture::Segment>& moves, double step, bool rapids = true) const
    {
        Report report;
        for (std::size_t k = 0; k < moves.size(); ++k) {
            const setup_fixture::Segment& s = moves[k];
            if (!rapids && s.kind == setup_fixture::Segment::Rapid) continue;
            const double len = s.a.Distance(s.b);
            const int n = std::max(1, static_cast<int>(std::ceil(len / step)));
            for (int i = 0; i <= n; ++i) {
                const Point tip = s.a + (s.b - s.a) * (static_cast<double>(i) / n);
                ++report.samples;
                const double p = Penetration(tip);
                if (p > report.worst) {
                    report.worst = p;
                    report.where = tip;
                    report.move = k;
                    report.kind = s.kind;
                }
            }
        }
        return report;
    }

private:
    struct Tri
    {
        Point a, b, c;
    };

    void CellRange(double xa, double ya, double xb, double yb, int& x0, int& y0, int& x1, int& y1) const
    {
        auto clampCell = [](double v, int n) {
            return std::clamp(static_cast<int>(std::floor(v)), 0, n - 1);
        };
        x0 = clampCell((xa - m_lo.x) / m_cell, m_nx);
        x1 = clampCell((xb - m_lo.x) / m_cell, m_nx);
        y0 = clampCell((ya - m_lo.y) / m_cell, m_ny);
        y1 = clampCell((yb - m_lo.y) / m_cell, m_ny);
    }

    // Distance from p to the core of radius `core` with its bottom at
    // height `zb` on the vertical axis through (cx, cy).
    static double CoreDistance(const Point& p, double cx, double cy, double core, double zb)
    {
        // Plain square roots: millimetre figures cannot overflow, and this is
        // the innermost call of every walk.
        const double dx = p.x - cx, dy = p.y - cy;
        const double out = std::max(0.0, std::sqrt(dx * dx + dy * dy) - core);
        const double below = std::max(0.0, zb - p.z);
        return std::sqrt(out * out + below * below);
    }

    // Whether the triangle meets the core (radius `core`, bottom `zb`).
    static bool MeetsCore(const Tri& t, double cx, double cy, double core, double zb)
    {
        // The triangle clipped to z >= zb, in plan.
        std::array<Point, 4> poly;
        int n = 0;
        const std::array<Point, 3> v = {t.a, t.b, t.c};
        for (int i = 0; i < 3; ++i) {
            const Point& p = v[i];
            const Point& q = v[(i + 1) % 3];
            const bool pin = p.z >= zb, qin = q.z >= zb;
            if (pin) poly[n++] = p;
            if (pin != qin) poly[n++] = p + (q - p) * ((zb - p.z) / (q.z - p.z));
        }
        if (n == 0) return false;
        // Inside the plan polygon (either winding), or within `core` of it.
        bool pos = false, neg = false;
        double nearest = std::numeric_limits<double>::infinity();
        for (int i = 0; i < n; ++i) {
            const Point& p = poly[i];
            const Point& q = poly[(i + 1) % n];
            const double ex = q.x - p.x, ey = q.y - p.y;
            const double cross = ex * (cy - p.y) - ey * (cx - p.x);
            pos = pos || cross > 0.0;
            neg = neg || cross < 0.0;
            const double len2 = ex * ex + ey * ey;
            const double u =
                len2 > 0.0 ? std::clamp(((cx - p.x) * ex + (cy - p.y) * ey) / len2, 0.0, 1.0) : 0.0;
            nearest = std::min(nearest, std::hypot(p.x + ex * u - cx, p.y + ey * u - cy));
        }
        // All crosses zero: a polygon flat in plan (a vertical face) with the
        // axis on its line, which only the distance decides.
        return (n >= 3 && (pos || neg) && !(pos && neg)) || nearest <= core;
    }

    // The smallest distance from the segment p-q to the core: convex along
    // the segment, so golden section finds it. The distance changes by no
    // more than the segment's length per unit of the parameter, so once the
    // bracket shows that the least is not below `stopAbove`, the search
    // stops with a value of the distance that is not below it either.
    static double EdgeDistance(const Point& p, const Point& q, double cx, double cy, double core, double zb,
                               double stopAbove)
    {
        auto f = [&](double t) { return CoreDistance(p + (q - p) * t, cx, cy, core, zb); };
        const double length = p.Distance(q);
        constexpr double kG = 0.6180339887498949;
        double lo = 0.0, hi = 1.0;
        double x1 = hi - kG * (hi - lo), x2 = lo + kG * (hi - lo);
        double f1 = f(x1), f2 = f(x2);
        for (int i = 0; i < 48; ++i) {
            if (std::min(f1, f2) - length * (hi - lo) >= stopAbove) return std::min(f1, f2);
            if (f1 <= f2) {
                hi = x2;
                x2 = x1;
                f2 = f1;
                x1 = hi - kG * (hi - lo);
                f1 = f(x1);
            } else {
                lo = x1;
                x1 = x2;
                f1 = f2;
                x2 = lo + kG * (hi - lo);
                f2 = f(x2);
            }
        }
        return std::min({f(0.0), f(1.0), f1, f2});
    }

    // The distance from the triangle's plane to the core where its foot
    // lies inside the triangle; +infinity when it does not, or when the
    // plane cuts the core.
    static double InteriorDistance(const Tri& t, double cx, double cy, double core, double zb)
    {
        Point n = (t.b - t.a).Cross(t.c - t.a);
        const double area2 = std::sqrt(n.Dot(n));
        if (area2 <= 1e-18) return std::numeric_limits<double>::infinity();
        n = n * (1.0 / area2);
        const Point c(cx, cy, zb);
        if (n.Dot(c - t.a) < 0.0) n = n * -1.0;
        if (n.z < 0.0) return std::numeric_limits<double>::infinity();
        const double nxy = std::hypot(n.x, n.y);
        const Point q = nxy > 0.0 ? c - Point(n.x / nxy, n.y / nxy, 0.0) * core : c;
        const double s = n.Dot(q - t.a);
        if (s <= 0.0) return std::numeric_limits<double>::infinity();
        const Point foot = q - n * s;
        // Barycentric test in 3-D through the sub-triangle normals.
        const double w0 = (t.b - foot).Cross(t.c - foot).Dot(n);
        const double w1 = (t.c - foot).Cross(t.a - foot).Dot(n);
        const double w2 = (t.a - foot).Cross(t.b - foot).Dot(n);
        const bool inside = (w0 >= 0.0 && w1 >= 0.0 && w2 >= 0.0) || (w0 <= 0.0 && w1 <= 0.0 && w2 <= 0.0);
        return inside ? s : std::numeric_limits<double>::infinity();
    }

    // How far the triangle enters the body at `tip`; exact wherever that is
    // more than `beat`, never more than the truth elsewhere.
    double TrianglePenetration(const Tri& t, const Point& tip, double beat) const
    {
        const double cx = tip.x, cy = tip.y, zb = tip.z + m_body.lift;
        if (MeetsCore(t, cx, cy, m_body.core, zb)) {
            // Depth into the core: the largest d at which the core shrunk by
            // d (radius and bottom) still meets the triangle.
            double lo = 0.0, hi = m_body.core > 0.0 ? m_body.core : 0.0;
            for (int i = 0; i < 60 && hi - lo > 1e-13; ++i) {
                const double mid = 0.5 * (lo + hi);
                if (MeetsCore(t, cx, cy, m_body.core - mid, zb + mid))
                    lo = mid;
                else
                    hi = mid;
            }
            return m_body.corner + lo;
        }
        // The distance is the least of the interior's and the edges'. An edge
        // that cannot come nearer than the least found so far, or near
        // enough to beat `beat`, is not searched to the end: not at all when
        // its midpoint lies farther than half its length beyond that.
        double d = InteriorDistance(t, cx, cy, m_body.core, zb);
        const double enough = m_body.corner - beat;
        const std::array<std::array<const Point*, 2>, 3> edges = {{{&t.a, &t.b}, {&t.b, &t.c}, {&t.c, &t.a}}};
        for (const auto& e : edges) {
            const Point& p = *e[0];
            const Point& q = *e[1];
            const double stop = std::min(d, enough);
            const double lower = CoreDistance((p + q) * 0.5, cx, cy, m_body.core, zb) - 0.5 * p.Distance(q);
            if (lower >= stop) continue;
            d = std::min(d, EdgeDistance(p, q, cx, cy, m_body.core, zb, stop));
        }
        return m_body.corner - d;
    }

    CutterBody m_body;
    double m_reach;
    std::vector<Tri> m_tris;
    std::vector<Point> m_centres;
    std::vector<double> m_radii;
    Point m_lo{1e300, 1e300, 0.0}, m_hi{-1e300, -1e300, 0.0};
    double m_cell = 1.0;
    int m_nx = 1, m_ny = 1;
    std::vector<std::vector<std::size_t>> m_cells;
    mutable std::vector<std::uint32_t> m_stamp;
    mutable std::uint32_t m_visit = 0;
};

} // namespace gouge
