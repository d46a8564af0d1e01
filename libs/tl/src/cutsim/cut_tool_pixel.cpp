/*
 * Lowers a height sample to the underside of a milling tool that either stands still or sweeps
 * along a straight move. Each LowerPoint takes a point whose z is the present height, never raises
 * it, and returns whether the shape reached it. The free helpers handle one tool position; the
 * segment classes apply them at the ends of a move and then work out the swept surface in between.
 * The segment_tool_pixel constructor orders the ends so that m_a is the lower one, and the early
 * exits and slope formulas rely on that order.
 */
#include "tl/cutsim/cut_tool_pixel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

double distXY2(const Point& c, const Point& p)
{
    const double dx = p.x - c.x;
    const double dy = p.y - c.y;
    return dx * dx + dy * dy;
}

// d2 is the squared distance from the point to its foot on the line, and t runs from 0 at a to 1
// at b.
struct Projection
{
    double d2;
    double t;
    double L2;
};

// The returned t is always the unclamped parameter; `clamp` only moves the
// foot point used for the distance.
Projection projectXY(const Point& a, const Point& b, const Point& p, bool clamp)
{
    const double bx = b.x - a.x;
    const double by = b.y - a.y;
    const double L2 = bx * bx + by * by;
    // Without XY length there is no direction to project on, and dividing by L2 would give NaN.
    if (L2 == 0.0) return {distXY2(a, p), 0.0, 0.0};
    const double t = ((p.x - a.x) * bx + (p.y - a.y) * by) / L2;
    // For a=(0,0), b=(10,0), p=(12,3), t is 1.2. Clamped, the foot is b and d2 is 4+9=13;
    // unclamped, the foot is (12,0) and d2 is 9.
    const double tf = clamp ? std::clamp(t, 0.0, 1.0) : t;
    const double fx = a.x + tf * bx - p.x;
    const double fy = a.y + tf * by - p.y;
    return {fx * fx + fy * fy, t, L2};
}

// A point already at the disc's height counts as reached: the result is true although z stays the
// same. bullPoint returns false in that case.
bool flatDisc(const Point& c, double r, Point& p)
{
    if (c.z > p.z) return false;
    if (distXY2(c, p) > r * r) return false;
    p.z = c.z;
    return true;
}

bool ballPoint(const Point& c, double r, Point& p)
{
    if (c.z > p.z) return false;
    const double s = distXY2(c, p);
    if (s > r * r) return false;
    // c is the lowest point of the ball, so its centre sits at c.z + r. With r=5 and a point 3
    // away, the surface is 5-4=1 above c.z.
    const double z = c.z + r - std::sqrt(r * r - s);
    if (z > p.z) return false;
    p.z = z;
    return true;
}

bool bullPoint(const Point& c, double R, double rc, Point& p)
{
    if (c.z >= p.z) return false;
    const double s = distXY2(c, p);
    if (s > R * R) return false;
    const double f = R - rc;
    if (s <= f * f) {
        p.z = c.z;
        return true;
    }
    // Outside the flat radius f the rounded corner takes over. With R=5, rc=1 and rho=4.6, the
    // corner is 1-0.8=0.2 above c.z.
    const double rho = std::sqrt(s);
    const double z = c.z + rc - std::sqrt(rc * rc - (rho - f) * (rho - f));
    if (z >= p.z) return false;
    p.z = z;
    return true;
}

bool taperPoint(const Point& c, double r0, double r1, double h, Point& p)
{
    if (c.z > p.z) return false;
    const double s = distXY2(c, p);
    if (s > r1 * r1) return false;
    if (s < r0 * r0) {
        p.z = c.z;
        return true;
    }
    // The flank rises linearly from r0 to r1. With r0=1, r1=3, h=4 and a distance of 2, z is
    // c.z+2.
    const double z = c.z + h * (std::sqrt(s) - r0) / (r1 - r0);
    // Written as a negation so that a NaN height, which 0/0 yields when r0 equals r1, is refused
    // as well.
    if (!(p.z > z)) return false;
    p.z = z;
    return true;
}

void boxAround(const Point& c, double r, double& xmin, double& ymin, double& xmax, double& ymax)
{
    xmin = c.x - r;
    ymin = c.y - r;
    xmax = c.x + r;
    ymax = c.y + r;
}

} // namespace

bool endmill::LowerPoint(Point& p) const
{
    return flatDisc(m_c, m_r, p);
}

void endmill::GetBounds(double& xmin, double& ymin, double& xmax, double& ymax) const
{
    boxAround(m_c, m_r, xmin, ymin, xmax, ymax);
}

bool ballmill::LowerPoint(Point& p) const
{
    return ballPoint(m_c, m_r, p);
}

void ballmill::GetBounds(double& xmin, double& ymin, double& xmax, double& ymax) const
{
    boxAround(m_c, m_r, xmin, ymin, xmax, ymax);
}

segment_tool_pixel::segment_tool_pixel(const Point& a, const Point& b, double reach)
    : m_a(a), m_b(b), m_reach(reach)
{
    // After the swap a move never descends from m_a to m_b, so m_slope is never negative and m_a.z
    // is the lowest height the tool's underside reaches.
    if (m_a.z > m_b.z) std::swap(m_a, m_b);
    m_level = m_a.z == m_b.z;
    m_vertical = m_a.x == m_b.x && m_a.y == m_b.y;
    m_lengthXY = std::sqrt(distXY2(m_a, m_b));
    // A move without XY length would divide by zero here. A zero-length move is both level and
    // vertical, which is why the LowerPoint methods test m_vertical first.
    m_slope = m_vertical ? 0.0 : (m_b.z - m_a.z) / m_lengthXY;
}

void segment_tool_pixel::GetBounds(double& xmin, double& ymin, double& xmax, double& ymax) const
{
    xmin = std::min(m_a.x, m_b.x) - m_reach;
    ymin = std::min(m_a.y, m_b.y) - m_reach;
    xmax = std::max(m_a.x, m_b.x) + m_reach;
    ymax = std::max(m_a.y, m_b.y) + m_reach;
}

endmill_segment::endmill_segment(const Point& a, const Point& b, double r)
    : segment_tool_pixel(a, b, r), m_r(r), m_r2(r * r)
{}

bool endmill_segment::LowerPoint(Point& p) const
{
    if (m_a.z > p.z) return false;
    // A plunge cuts deepest at its lower end, so that one disc stands for the whole move.
    if (m_vertical) return flatDisc(m_a, m_r, p);
    if (m_level) {
        if (projectXY(m_a, m_b, p, true).d2 > m_r2) return false;
        p.z = m_a.z;
        return true;
    }
    // Nothing of this move lies lower than the disc at its lower end.
    if (flatDisc(m_a, m_r, p)) return true;
    // This may already lower p.z to m_b.z; the sloped surface below must then beat that new
    // height, and result keeps the success if it doesn't.
    const bool result = flatDisc(m_b, m_r, p);
    const Projection pr = projectXY(m_a, m_b, p, false);
    if (pr.d2 > m_r2) return result;
    if (pr.t < 0.0 && distXY2(m_a, p) > m_r2) return result;
    if (pr.t > 1.0 && distXY2(m_b, p) > m_r2) return result;
    // The disc's height when its rim first reaches the point.
    const double e = pr.d2 < m_r2 ? std::sqrt(m_r2 - pr.d2) : 0.0;
    // e is half the disc's chord along the travel direction, so the centre is e short of the point
    // at first contact. For a move from (0,0,0) to (10,0,5) with r=3 and a point at x=8, the
    // centre is at x=5 and z is 4-1.5=2.5.
    const double z = m_a.z + pr.t * (m_b.z - m_a.z) - e * m_slope;
    if (z >= p.z) return result;
    p.z = z;
    return true;
}

ballmill_segment::ballmill_segment(const Point& a, const Point& b, double r)
    : segment_tool_pixel(a, b, r), m_r(r), m_r2(r * r)
{
    // The cosine of the climb angle: a run of 4 with a rise of 3 gives 0.8. The zero for a
    // vertical move is never used as a divisor, because LowerPoint returns before that.
    m_c = m_vertical ? 0.0 : m_lengthXY / m_a.Distance(m_b);
}

bool ballmill_segment::LowerPoint(Point& p) const
{
    if (m_a.z > p.z) return false;
    if (m_vertical) return ballPoint(m_a, m_r, p);
    if (m_level) {
        const Projection pr = projectXY(m_a, m_b, p, true);
        if (pr.d2 > m_r2) return false;
        const double z = m_a.z + m_r - std::sqrt(m_r2 - pr.d2);
        if (z > p.z) return false;
        p.z = z;
        return true;
    }
    // Both balls are evaluated into their own variables because each call may lower p; joining the
    // calls with || would skip the second after a hit.
    const bool atA = ballPoint(m_a, m_r, p);
    const bool atB = ballPoint(m_b, m_r, p);
    const bool result = atA || atB;
    const Projection pr = projectXY(m_a, m_b, p, false);
    if (pr.d2 > m_r2 || pr.t <= 0.0) return result;
    // The underside of the cylinder of radius r around the line of ball
    // centres, kept only where it belongs to the move between the two balls.
    const double e = std::sqrt(m_r2 - pr.d2);
    const double z = (m_a.z + m_r) + (m_b.z - m_a.z) * pr.t - e / m_c;
    // The cylinder touches each ball along a circle, and these limits are the heights of those
    // circles at this offset. With r=5, m_c=0.8 and a point on the line (e=5), the lower limit is
    // 5-4=1 above m_a.z. Beyond the limits the ball results stand.
    if (z < (m_a.z + m_r) - e * m_c || z > (m_b.z + m_r) - e * m_c) return result;
    if (z >= p.z) return result;
    p.z = z;
    return true;
}

namespace cutsim_detail {

// Finds by bisection the distance u along the travel direction at which the rounded corner is as
// steep as the move, for a point at sideways offset d; w is the corner's height there. The
// steepness k grows from zero at lo, where the corner begins, without bound towards hi, the outer
// rim, so the root is bracketed. d must be less than f + rc. With f=4, rc=1, d=0 and m=0.5, the
// first u is 4.5, k is about 0.577, and hi moves down to 4.5.
void bullContactOffset(double m, double f, double rc, double d, double tol, double& u, double& w)
{
    double lo = f > d ? std::sqrt(std::max(0.0, f * f - d * d)) : 0.0;
    double hi = std::sqrt((f + rc) * (f + rc) - d * d);
    u = (lo + hi) / 2.0;
    double rho = 0.0;
    for (int i = 0; i < 25; ++i) {
        rho = std::sqrt(u * u + d * d);
        const double k =
            std::fabs(u * (f - rho) / std::sqrt(rc * rc * rho * rho - rho * rho * (rho - f) * (rho - f)));
        // The tolerance is relative to m, so a level move with m=0 never stops early and runs all
        // 25 halvings, which drive u towards lo.
        if (m * tol > std::fabs(k - m)) break;
        if (k > m)
            hi = u;
        else
            lo = u;
        u = (lo + hi) / 2.0;
    }
    w = rc - std::sqrt(rc * rc - (rho - f) * (rho - f));
}

} // namespace cutsim_detail

bullmill_segment::bullmill_segment(const Point& a, const Point& b, double R, double rc)
    : segment_tool_pixel(a, b, R), m_R(R), m_rc(rc), m_f(R - rc)
{}

bool bullmill_segment::LowerPoint(Point& p) const
{
    if (m_a.z >= p.z) return false;
    bool result = bullPoint(m_a, m_R, m_rc, p);
    if (m_vertical) return result;
    // The call stands before || so that it runs even when the first end has already lowered p.
    result = bullPoint(m_b, m_R, m_rc, p) || result;
    const Projection pr = projectXY(m_a, m_b, p, false);
    if (pr.d2 >= m_R * m_R || pr.t <= 0.0) return result;
    const double d = std::sqrt(pr.d2);
    double u = 0.0, w = 0.0;
    cutsim_detail::bullContactOffset(m_slope, m_f, m_rc, d, 0.005, u, w);
    // The overshoot past m_b is compared with u in squared form. The height limits below can't
    // reject such a point on a level move, because there z, z0 and m_b.z + w are all equal.
    if (pr.t > 1.0 && pr.L2 * (pr.t - 1.0) * (pr.t - 1.0) > u * u) return result;
    const double z0 = m_a.z + w;
    const double z = z0 + pr.t * (m_b.z - m_a.z) - u * m_slope;
    // Within these limits the tool centre at contact lies between the two ends of the move.
    if (z < z0 || z > m_b.z + w) return result;
    if (p.z > z) {
        p.z = z;
        return true;
    }
    return result;
}

taper_segment::taper_segment(const Point& a, const Point& b, double r0, double r1, double zoff, double h)
    : segment_tool_pixel(a + Point(0, 0, zoff), b + Point(0, 0, zoff), r1), m_r0(r0), m_r1(r1), m_h(h)
{}

bool taper_segment::LowerPoint(Point& p) const
{
    if (m_a.z >= p.z) return false;
    bool result = taperPoint(m_a, m_r0, m_r1, m_h, p);
    if (m_vertical) return result;
    result = taperPoint(m_b, m_r0, m_r1, m_h, p) || result;
    const Projection pc = projectXY(m_a, m_b, p, true);
    if (pc.d2 > m_r1 * m_r1) return result;
    const double dc = std::sqrt(pc.d2);
    if (m_level) {
        if (dc > m_r1) return result;
        if (dc < m_r0) {
            p.z = m_a.z;
            return true;
        }
        const double z = m_a.z + m_h * (dc - m_r0) / (m_r1 - m_r0);
        if (p.z > z) {
            p.z = z;
            return true;
        }
        return result;
    }
    if (dc < m_r0) return result;
    const double L = m_lengthXY;
    // Height of the full cone from its apex to r1; a move at least as steep
    // as the flank is covered by the end cones alone.
    const double e = m_r1 * m_h / (m_r1 - m_r0);
    if (m_slope >= e / m_r1) return result;
    const Projection pr = projectXY(m_a, m_b, p, false);
    if (pr.d2 < m_r0 * m_r0) return result;
    if (pr.d2 >= m_r1 * m_r1) return result;
    const double rho = std::sqrt(pr.d2);
    // The move's slope as a fraction of the flank's slope; the return above keeps it below 1, so
    // the root in q stays real. With a flank slope of 2, a move slope of 1 and rho=1.5, q is about
    // 1.73 and u about 0.87.
    const double m = m_slope * m_r1 / e;
    const double q = rho / std::sqrt(1.0 - m * m);
    const double u = std::sqrt(q * q - rho * rho);
    const double hw = m_h * (std::sqrt(rho * rho + u * u) - m_r0) / (m_r1 - m_r0);
    const double s = pc.t * L;
    // The tool centre at contact is s - u along the move and has to lie on it; otherwise only the
    // end cones count.
    if (!(u < s && u + L >= s)) return result;
    const double k = (s - u) / L;
    const double z = (m_a.z + hw) + k * ((m_b.z + hw) - (m_a.z + hw));
    if (p.z > z) {
        p.z = z;
        return true;
    }
    return result;
}
