#pragma once
// Inline contact kernels shared by the public ContactHeight functions and the
// bounding-volume search, so that the search's inner loop is inlined and both
// compute bit for bit the same heights. Each kernel is one non-degenerate part
// kind; the public functions map degenerate parts onto the simpler kernel.
//
// Besides the contacts each kernel gives the search ways to skip work that
// cannot change its answer: CannotBeat bounds everything in a box by the
// part's rise (the height of its lower surface above its bottom, growing with
// the distance from the axis: nothing no higher than `top` and at least d from
// the axis holds the bottom above top - rise(d)); the ball's and the bull
// nose's PlaneBound do the same for everything under a sloped plane;
// EdgeCannotBeat bounds one edge (the bull nose's Edge bounds itself before
// its search, given a floor) and TriangleCannotBeat one triangle with its
// edges and corners (the bull nose's TrianglesCannotBeat two at once), where
// that pays; MayTouch tells from a float copy of a
// triangle's normal whether its contact point can lie in it; and an edge
// given a `floor` skips what cannot end above it. Each allows for rounding,
// so that none discards a contact the formulas would report.

#include "camlib/dropcutter/ContactHeight.h"
#include "tl/geometry/Point.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace contact_kernel {

inline constexpr double kNoContact = -std::numeric_limits<double>::infinity();

inline double Padded(double x, double y, double r)
{
    if (r < 0.0) return r;
    return r + 0x1p-48 * (std::fabs(x) + std::fabs(y) + r);
}

// Two values taken together, for two triangles of a leaf, and four, for the
// four slots of a tree node. The operations below are the same IEEE
// operations, in the same order, as those on one double (Min and Max as
// std::min and std::max, NaN included), so a bound computed several at a
// time equals, bit for bit, the one computed alone, and the triangles or
// slots are bounded without a branch for each. Where the processor has
// 256-bit registers, one instruction takes all four. The functions on
// these values are templates, so that a file that never uses Double4 does
// not build them for it on a processor without those registers, where GCC
// warns that passing them would change with AVX.
using Double2 = double __attribute__((vector_size(2 * sizeof(double))));
using Double4 = double __attribute__((vector_size(4 * sizeof(double))));
template <class V>
concept Lanes = std::same_as<V, Double2> || std::same_as<V, Double4>;

inline double Min(double a, double b)
{
    return std::min(a, b);
}
template <Lanes V>
inline V Min(V a, V b)
{
    return b < a ? b : a;
}
inline double Max(double a, double b)
{
    return std::max(a, b);
}
template <Lanes V>
inline V Max(V a, V b)
{
    return a < b ? b : a;
}
inline double Abs(double v)
{
    return std::fabs(v);
}
template <Lanes V>
inline V Abs(V v)
{
    using Bits2 = std::uint64_t __attribute__((vector_size(sizeof(Double2))));
    using Bits4 = std::uint64_t __attribute__((vector_size(sizeof(Double4))));
    using Bits = std::conditional_t<std::same_as<V, Double2>, Bits2, Bits4>;
    return reinterpret_cast<V>(reinterpret_cast<Bits>(v) & ~(std::uint64_t{1} << 63));
}
inline double Sqrt(double v)
{
    return std::sqrt(v);
}
inline Double2 Sqrt(Double2 v)
{
#ifdef __SSE2__
    return __builtin_ia32_sqrtpd(v);
#else
    return Double2{std::sqrt(v[0]), std::sqrt(v[1])};
#endif
}
// Two halves, as the two-lane square root is the only one every x86-64
// build may name.
template <std::same_as<Double4> V>
inline V Sqrt(V v)
{
    const Double2 lo = Sqrt(Double2{v[0], v[1]}), hi = Sqrt(Double2{v[2], v[3]});
    return V{lo[0], lo[1], hi[0], hi[1]};
}
// `take` ? a : b, lane by lane.
inline double Select(bool take, double a, double b)
{
    return take ? a : b;
}
template <class Mask, Lanes V>
inline V Select(Mask take, V a, V b)
{
    return take ? a : b;
}

// How far a computed contact may exceed a bound on it through rounding.
inline double RoundingMargin(double z)
{
    return 1e-6 + 1e-9 * std::fabs(z);
}
template <Lanes V>
inline V RoundingMargin(V z)
{
    return 1e-6 + 1e-9 * Abs(z);
}

// Whether nothing whose highest point is `top` can give a contact above
// `result`. A contact is never above the highest point it touches but for
// rounding, which the margin covers: the search must never skip a contact
// it would have found from a lower start, or its answer would depend on
// where it started. `margin`, where given, is at least RoundingMargin(top).
inline bool NotAbove(double top, double result, double margin)
{
    return result >= top + margin;
}
inline bool NotAbove(double top, double result)
{
    return NotAbove(top, result, RoundingMargin(top));
}

// A vertex contact is never above the vertex (but for rounding): one no
// higher than `floor` is not computed when the caller only needs contacts
// above floor.
template <class Kernel>
double VertexAboveFloor(const Kernel& k, const Point& p, double x, double y, double floor)
{
    return NotAbove(p.z, floor) ? kNoContact : k.Vertex(p, x, y);
}

// The contacts of an edge's end points, when `ends`: an edge whose ends are
// tried as vertices of their own leaves them out.
template <class Kernel>
double EndContacts(const Kernel& k, const Point& p0, const Point& p1, double x, double y, double floor,
                   bool ends)
{
    if (!ends) return kNoContact;
    return std::max(VertexAboveFloor(k, p0, x, y, floor), VertexAboveFloor(k, p1, x, y, floor));
}

inline bool InTriangleXY(const Point& p0, const Point& p1, const Point& p2, double qx, double qy)
{
    const double c1 = (p1.x - p0.x) * (qy - p0.y) - (p1.y - p0.y) * (qx - p0.x);
    const double c2 = (p2.x - p1.x) * (qy - p1.y) - (p2.y - p1.y) * (qx - p1.x);
    const double c3 = (p0.x - p2.x) * (qy - p2.y) - (p0.y - p2.y) * (qx - p2.x);
    const bool neg = c1 < 0.0 || c2 < 0.0 || c3 < 0.0;
    const bool pos = c1 > 0.0 || c2 > 0.0 || c3 > 0.0;
    return !(neg && pos);
}

// The upward normal n of a triangle and its unit form u; false for a vertical
// or degenerate triangle.
struct Plane
{
    double nx, ny, nz;
    double ux, uy, uz;
};

inline bool TrianglePlane(const Point& p0, const Point& p1, const Point& p2, Plane& pl)
{
    double nx = (p1.y - p0.y) * (p2.z - p0.z) - (p1.z - p0.z) * (p2.y - p0.y);
    double ny = (p1.z - p0.z) * (p2.x - p0.x) - (p1.x - p0.x) * (p2.z - p0.z);
    double nz = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(len > 0.0) || std::fabs(nz) < 1e-12 * len) return false;
    if (nz < 0.0) {
        nx = -nx;
        ny = -ny;
        nz = -nz;
    }
    pl.nx = nx;
    pl.ny = ny;
    pl.nz = nz;
    pl.ux = nx / len;
    pl.uy = ny / len;
    pl.uz = nz / len;
    return true;
}

inline double Horizontal(const Plane& pl)
{
    return std::sqrt(pl.ux * pl.ux + pl.uy * pl.uy);
}

// An XY box with a slack that covers the rounding of a contact point that is
// predicted from a float copy of the triangle's normal.
struct SlackBox
{
    double xmin, ymin, xmax, ymax;
    double slack;

    bool Contains(double qx, double qy) const
    {
        return qx >= xmin - slack && qx <= xmax + slack && qy >= ymin - slack && qy <= ymax + slack;
    }
};

// Squared distance from (x, y, z) to the closed triangle a, b, c: the
// nearest point found by the Voronoi region of the triangle that holds the
// point's projection.
inline double TriangleDistance2(const Pointf& pa, const Pointf& pb, const Pointf& pc, double x, double y,
                                double z)
{
    const double ax = pa.x, ay = pa.y, az = pa.z;
    const double abx = pb.x - ax, aby = pb.y - ay, abz = static_cast<double>(pb.z) - az;
    const double acx = pc.x - ax, acy = pc.y - ay, acz = static_cast<double>(pc.z) - az;
    const double apx = x - ax, apy = y - ay, apz = z - az;
    auto at = [&](double v, double w) {
        const double qx = apx - v * abx - w * acx, qy = apy - v * aby - w * acy, qz = apz - v * abz - w * acz;
        return qx * qx + qy * qy + qz * qz;
    };
    const double d1 = abx * apx + aby * apy + abz * apz, d2 = acx * apx + acy * apy + acz * apz;
    if (d1 <= 0.0 && d2 <= 0.0) return at(0.0, 0.0);
    const double bpx = apx - abx, bpy = apy - aby, bpz = apz - abz;
    const double d3 = abx * bpx + aby * bpy + abz * bpz, d4 = acx * bpx + acy * bpy + acz * bpz;
    if (d3 >= 0.0 && d4 <= d3) return at(1.0, 0.0);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return at(d1 / (d1 - d3), 0.0);
    const double cpx = apx - acx, cpy = apy - acy, cpz = apz - acz;
    const double d5 = abx * cpx + aby * cpy + abz * cpz, d6 = acx * cpx + acy * cpy + acz * cpz;
    if (d6 >= 0.0 && d5 <= d6) return at(0.0, 1.0);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return at(0.0, d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return at(1.0 - w, w);
    }
    const double denom = 1.0 / (va + vb + vc);
    return at(vb * denom, vc * denom);
}

// Shared set-up of every edge contact: the edge's XY line against the axis.
struct EdgeLine
{
    double z0, dz;
    double A, B, C;
    double L; // sqrt(A), the length of the edge in XY
    double dperp, tmin;
    // Discriminant of the crossings of the reach circle itself: the pad only
    // decides that the edge is within reach. Candidates on the padded circle
    // would stand sqrt(2 R pad) to either side of a tangent edge's contact
    // and lift the part on a steep one. An edge beyond the reach but within
    // the pad gets zero, so that it touches at its nearest point.
    double D;
    double limit; // reach^2 plus the candidate tolerance

    double Dist2(double t) const
    {
        const double s = t - tmin;
        return A * s * s + dperp * dperp;
    }
    bool Counts(double t) const { return t >= 0.0 && t <= 1.0 && Dist2(t) <= limit; }
};

// False when the edge is vertical (or of zero length) or its line passes
// outside the padded reach; the contact is then that of the end points alone.
inline bool SetUpEdge(const Point& p0, const Point& p1, double x, double y, double reach, EdgeLine& e)
{
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double ex = p0.x - x, ey = p0.y - y;
    e.A = dx * dx + dy * dy;
    if (e.A == 0.0) return false;
    e.B = 2.0 * (dx * ex + dy * ey);
    e.C = ex * ex + ey * ey;
    const double rp = Padded(x, y, reach);
    e.L = std::sqrt(e.A);
    e.dperp = (dx * ey - dy * ex) / e.L;
    e.tmin = -e.B / (2.0 * e.A);
    if (e.dperp * e.dperp > rp * rp) return false;
    e.D = 4.0 * e.A * std::max(0.0, reach * reach - e.dperp * e.dperp);
    e.z0 = p0.z;
    e.dz = p1.z - p0.z;
    e.limit = reach * reach + 1e-9 * (e.A + std::fabs(e.B) + e.C + reach * reach + 1.0);
    return true;
}

struct FlatKernel
{
    double R;
    // A first guess of the contact tries one triangle (see the drop search):
    // where a plane is nearly level the point where the rim touches it jumps
    // about, so aiming again from it does not pay.
    static constexpr int kGuessRounds = 1;

    double Reach() const { return R; }
    // The flat part does not rise within its reach: only the highest point
    // bounds it, which the search tests anyway.
    bool CannotBeat(double, double, double, double) const { return false; }
    // The highest the part can stand on anything no higher than `top` and
    // d2 = d^2 from the axis: top - rise(d). Orders the search only.
    template <class T>
    T UpperBound(T top, T) const
    {
        return top;
    }
    // Nor does a node's plane bound it much better than its top, and its edge
    // contact is cheap: neither is worth a test.
    static constexpr bool kUsePlanes = false;
    static constexpr bool kPairedTriangleTests = false;
    bool TriangleCannotBeat(const Pointf&, const Pointf&, const Pointf&, float, float, double, double, double,
                            double) const
    {
        return false;
    }
    static constexpr bool kEdgeBoundTakesReach = false;
    bool EdgeCannotBeat(const Pointf&, const Pointf&, double, double, double, double) const { return false; }

    double Vertex(const Point& p, double x, double y) const
    {
        const double dx = p.x - x, dy = p.y - y;
        const double d2 = dx * dx + dy * dy;
        const double rp = Padded(x, y, R);
        if (d2 > rp * rp) return kNoContact;
        return p.z;
    }

    double Edge(const Point& p0, const Point& p1, double x, double y, double floor = kNoContact,
                bool ends = true) const
    {
        double best = EndContacts(*this, p0, p1, x, y, floor, ends);
        EdgeLine e;
        if (!SetUpEdge(p0, p1, x, y, R, e)) return best;
        const double sd = std::sqrt(e.D);
        const double ts[2] = {(-e.B - sd) / (2.0 * e.A), (-e.B + sd) / (2.0 * e.A)};
        for (double t : ts)
            if (e.Counts(t)) best = std::max(best, e.z0 + e.dz * t);
        return best;
    }

    // Whether the contact point of a triangle with unit normal (ux, uy, .)
    // can lie in its box: the rim point on the uphill side.
    bool MayTouch(float ux, float uy, const SlackBox& box, double x, double y) const
    {
        const double w = std::sqrt(static_cast<double>(ux) * ux + static_cast<double>(uy) * uy);
        if (w < 1e-30) return true; // level, or too near level to tell the direction
        return box.Contains(x - R * ux / w, y - R * uy / w);
    }
    // Where the part touches a plane with that unit normal: (x, y) for a
    // level one. Only a guess for the search to start from.
    void Aim(double ux, double uy, double x, double y, double& qx, double& qy) const
    {
        const double w = std::sqrt(ux * ux + uy * uy);
        const double s = w < 1e-30 ? 0.0 : R / w;
        qx = x - s * ux;
        qy = y - s * uy;
    }

    double Triangle(const Point& p0, const Point& p1, const Point& p2, double x, double y) const
    {
        Plane pl;
        if (!TrianglePlane(p0, p1, p2, pl)) return kNoContact;
        const double w = std::sqrt(pl.nx * pl.nx + pl.ny * pl.ny);
        double qx = x, qy = y;
        if (w > 0.0) {
            qx = x - R * pl.nx / w;
            qy = y - R * pl.ny / w;
        }
        if (!InTriangleXY(p0, p1, p2, qx, qy)) return kNoContact;
        return p0.z - (pl.nx * (qx - p0.x) + pl.ny * (qy - p0.y)) / pl.nz;
    }
};

struct SphereKernel
{
    double R;
    double halfInverseR = 0.5 / R;
    // A first guess of the contact tries one triangle (see the drop search);
    // aiming again from it costs more than it saves.
    static constexpr int kGuessRounds = 1;

    double Reach() const { return R; }
    static constexpr bool kUsePlanes = true;
    // Its PlaneBound already keeps to the box.
    static constexpr bool kLeafPlaneBound = false;

    // The ball resting on the whole plane stands at f(p*) = pa + R (s - 1),
    // touching it at p*; within reach the contact height over the plane is
    // 1/R-strongly concave in the touching point, so a point d from p*
    // gives at most f(p*) - d^2 / 2R.
    // With s = sqrt(1 + gx^2 + gy^2) for the plane's slopes gx, gy, the
    // caller passes (tx, ty) = (gx, gy) / s and lift = s - 1.
    // The box is (xmin, ymin) to (xmax, ymax).
    template <class T>
    T PlaneBound(T pa, T tx, T ty, T lift, T xmin, T ymin, T xmax, T ymax, double x, double y) const
    {
        const T px = x + R * tx, py = y + R * ty;
        const T cx = Min(Max(px, xmin), xmax);
        const T cy = Min(Max(py, ymin), ymax);
        const T d2 = (px - cx) * (px - cx) + (py - cy) * (py - cy);
        return pa + R * lift - d2 * halfInverseR;
    }

    // Below the ball's centre an edge lifts the ball above `result` only
    // where it enters the ball standing at `result`.
    // The same for a whole triangle with its edges and corners: below the
    // centre it lifts the ball above `result` only where it enters the ball
    // standing at `result`, so the distance from the centre to the closed
    // triangle decides. A degenerate triangle gives NaN, which decides
    // nothing.
    static constexpr bool kPairedTriangleTests = false;
    bool TriangleCannotBeat(const Pointf& a, const Pointf& b, const Pointf& c, float, float, double top,
                            double x, double y, double result) const
    {
        const double cz = result + R;
        const double m = RoundingMargin(cz);
        if (!(top + m < cz)) return false;
        const double rr = R + m;
        return TriangleDistance2(a, b, c, x, y, cz) >= rr * rr;
    }
    static constexpr bool kEdgeBoundTakesReach = false;
    bool EdgeCannotBeat(const Pointf& a, const Pointf& b, double top, double x, double y, double result) const
    {
        const double cz = result + R;
        const double m = RoundingMargin(cz);
        if (!(top + m < cz)) return false;
        const double ax = a.x - x, ay = a.y - y, az = a.z - cz;
        const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
        const double dz = static_cast<double>(b.z) - a.z;
        const double dd = dx * dx + dy * dy + dz * dz;
        double t = dd > 0.0 ? -(ax * dx + ay * dy + az * dz) / dd : 0.0;
        t = std::min(std::max(t, 0.0), 1.0);
        const double qx = ax + t * dx, qy = ay + t * dy, qz = az + t * dz;
        const double rr = R + m;
        return qx * qx + qy * qy + qz * qz >= rr * rr;
    }
    // top - rise(d) + margin <= result, without a square root; `margin` is at
    // least RoundingMargin(top), here and for the other parts.
    bool CannotBeat(double top, double d2, double result, double margin) const
    {
        const double s = result - top + R - margin;
        return s >= 0.0 && s * s >= R * R - d2;
    }
    template <class T>
    T UpperBound(T top, T d2) const
    {
        return top - R + Sqrt(Max(T{}, R * R - d2));
    }

    double Vertex(const Point& p, double x, double y) const
    {
        const double dx = p.x - x, dy = p.y - y;
        const double d2 = dx * dx + dy * dy;
        const double rp = Padded(x, y, R);
        if (d2 > rp * rp) return kNoContact;
        return p.z - R + std::sqrt(std::max(0.0, R * R - d2));
    }

    // `floor`: the caller only needs the contact when it is above floor.
    double Edge(const Point& p0, const Point& p1, double x, double y, double floor = kNoContact,
                bool ends = true) const
    {
        double best = EndContacts(*this, p0, p1, x, y, floor, ends);
        EdgeLine e;
        if (!SetUpEdge(p0, p1, x, y, R, e)) return best;
        const double sd = std::sqrt(e.D);
        const double m = e.A + e.dz * e.dz;
        const double ss = std::sqrt(16.0 * m * e.dz * e.dz * e.D);
        const double ts[5] = {(-e.B - sd) / (2.0 * e.A), (-e.B + sd) / (2.0 * e.A), e.tmin,
                              (-4.0 * e.B * m - ss) / (8.0 * e.A * m),
                              (-4.0 * e.B * m + ss) / (8.0 * e.A * m)};
        for (double t : ts) {
            if (!e.Counts(t)) continue;
            const double v = e.z0 + e.dz * t - R + std::sqrt(std::max(0.0, R * R - e.Dist2(t)));
            best = std::max(best, v);
        }
        return best;
    }

    bool MayTouch(float ux, float uy, const SlackBox& box, double x, double y) const
    {
        return box.Contains(x - R * ux, y - R * uy);
    }
    void Aim(double ux, double uy, double x, double y, double& qx, double& qy) const
    {
        qx = x - R * ux;
        qy = y - R * uy;
    }

    double Triangle(const Point& p0, const Point& p1, const Point& p2, double x, double y) const
    {
        Plane pl;
        if (!TrianglePlane(p0, p1, p2, pl)) return kNoContact;
        if (!InTriangleXY(p0, p1, p2, x - R * pl.ux, y - R * pl.uy)) return kNoContact;
        return (R + pl.ux * p0.x + pl.uy * p0.y + pl.uz * p0.z - pl.ux * x - pl.uy * y) / pl.uz - R;
    }
};

// Bull nose with 0 < r < R.
struct TorusKernel
{
    double R, r, Rc;

    TorusKernel(double major, double minor) : R(major), r(minor), Rc(major - minor) {}
    // A first guess of the contact tries up to two triangles, aiming again
    // from the first.
    static constexpr int kGuessRounds = 2;

    double Reach() const { return R; }
    static constexpr bool kUsePlanes = true;
    // The part resting on the whole plane, pa its height under the axis: the
    // tube's centre stands r / uz above it, the flat's rim lifts it by Rc
    // times the slope. Nothing under the plane lifts the part higher, as it
    // is convex.
    template <class T>
    T PlaneBound(T pa, T tx, T ty, T lift, T, T, T, T, double, double) const
    {
        return pa + r * lift + Rc * Sqrt(tx * tx + ty * ty) * (1.0 + lift);
    }
    // The same, with only what lies within the box (xmin, ymin)-(xmax,
    // ymax) under the plane: beside a hilltop the part touches the whole
    // plane far outside a small box. Over the plane, a point at distance d
    // from the axis in direction u lifts the part to pa + d G.u - Rise(d),
    // G the plane's gradient. Within the box d lies between the box's
    // nearest and farthest points, and G.u is at most SlopeInto (the box
    // is convex, its extreme directions at corners). Taken apart, each at
    // its best, the two give the bound (WithinDistances). Much tighter than
    // the whole plane beside the rim, where the rise bends sharply. (tx, ty)
    // are the plane's slopes over sqrt(1 + slope^2) = 1 + lift. It costs
    // about as much as the other bounds together, so the search takes it
    // where it spares a leaf's primitives only.
    static constexpr bool kLeafPlaneBound = true;
    template <class T>
    T BoxPlaneBound(T pa, T tx, T ty, T lift, T xmin, T ymin, T xmax, T ymax, double x, double y) const
    {
        const T zero{};
        const T gx = tx * (1.0 + lift), gy = ty * (1.0 + lift);
        const T x0 = xmin - x, x1 = xmax - x, y0 = ymin - y, y1 = ymax - y;
        const T cx[4] = {x0, x1, x0, x1}, cy[4] = {y0, y0, y1, y1};
        const T d[4] = {Sqrt(x0 * x0 + y0 * y0), Sqrt(x1 * x1 + y0 * y0), Sqrt(x0 * x0 + y1 * y1),
                        Sqrt(x1 * x1 + y1 * y1)};
        const T ex = Max(zero, Max(x0, -x1)), ey = Max(zero, Max(y0, -y1));
        return pa + WithinDistances(SlopeInto(gx, gy, cx, cy, d), Sqrt(ex * ex + ey * ey),
                                    Max(Max(d[0], d[1]), Max(d[2], d[3])));
    }
    // The most a plane of gradient (gx, gy) rises per unit of distance from
    // the axis in a direction into a convex polygon, the polygon's corners
    // (cx, cy) from the axis at distances d: |G| times the cosine of the
    // least angle between G and such a direction. That is |G| where the
    // line along G crosses the polygon on the side G points to (or may: a
    // crossing on the other side with a corner ahead also counts), else the
    // best of the corners', among which are the extreme directions.
    template <class T, int N>
    static T SlopeInto(T gx, T gy, const T (&cx)[N], const T (&cy)[N], const T (&d)[N])
    {
        // A corner at the axis makes the line cross the polygon.
        constexpr double tiny = std::numeric_limits<double>::min();
        T ahead = gx * cx[0] + gy * cy[0], side = gx * cy[0] - gy * cx[0];
        T leftmost = side, rightmost = side, along = ahead / Max(d[0], T{} + tiny);
        for (int i = 1; i < N; ++i) {
            const T dot = gx * cx[i] + gy * cy[i], cross = gx * cy[i] - gy * cx[i];
            ahead = Max(ahead, dot);
            leftmost = Min(leftmost, cross);
            rightmost = Max(rightmost, cross);
            along = Max(along, dot / Max(d[i], T{} + tiny));
        }
        return Select((leftmost <= 0.0) & (rightmost >= 0.0) & (ahead > 0.0), Sqrt(gx * gx + gy * gy), along);
    }
    // The largest k d - Rise(d) for d between `nearest` and `farthest`.
    // Beyond the reach every point lifts the part by r: as at the reach.
    template <class T>
    T WithinDistances(T k, T nearest, T farthest) const
    {
        const T zero{};
        nearest = Min(nearest, zero + R);
        farthest = Min(farthest, zero + R);
        const T best = Rc + r * k / Sqrt(1.0 + k * k);
        const T d = Select(k > 0.0, Max(Min(best, farthest), nearest), nearest);
        const T h = Max(zero, d - Rc);
        return k * d - (r - Sqrt(Max(zero, r * r - h * h)));
    }
    double Rise(double d) const
    {
        if (d <= Rc) return 0.0;
        const double h = d - Rc;
        return r - std::sqrt(std::max(0.0, r * r - h * h));
    }
    // Where the rise's slope along d reaches k (k >= 0), that is where
    // d * k - Rise(d) is largest.
    double BestRadius(double k) const { return Rc + r * k / std::sqrt(1.0 + k * k); }
    // Two tests that bound the face, edges and corners at once, for two
    // triangles at a time (lane by lane; the corners a, b, c of each): the
    // lanes that cannot beat `result` are true. First the part is convex,
    // so on any plane that no point of the triangle lies above, it stands at
    // least as high as on the triangle, and of that plane only what lies
    // over the triangle counts (PlaneWithinCorners). The plane taken has the
    // stored float normal (ux, uy) and passes through the highest corner in
    // its direction, which needs no square root of the exact normal. Steep
    // planes are left to the other test, since the formula's rounding grows
    // as 1 / uz^2; a NaN normal decides nothing. Beside the top of a hill
    // that plane passes above the part; then the second test looks for a
    // plane between the two: below the height of the tube's centre, the
    // part standing at `result` is every point within r of its flat disc
    // (radius Rc, at result + r), a convex body. A plane that keeps all three
    // corners at least r (plus a margin) from the disc keeps the whole
    // triangle out of it, and the triangle then lifts the part no higher than
    // result less that margin. The plane tried is the one normal to the
    // shortest line from the disc to the nearest corner, through that line's
    // point at r from the disc. A triangle reaching the height of the tube's
    // centre decides nothing there. Both tests are taken in full for both
    // lanes: which triangles they turn away follows no pattern a branch
    // could learn.
    static constexpr bool kPairedTriangleTests = true;
    using Corners2 = const Pointf* const (&)[2];
    auto TrianglesCannotBeat(Corners2 pa, Corners2 pb, Corners2 pc, Double2 ux, Double2 uy, Double2 top,
                             double x, double y, double result) const
    {
        auto lanes = [](Corners2 p, float Pointf::*v) { return Double2{p[0]->*v, p[1]->*v}; };
        const Double2 ax = lanes(pa, &Pointf::x) - x, ay = lanes(pa, &Pointf::y) - y;
        const Double2 bx = lanes(pb, &Pointf::x) - x, by = lanes(pb, &Pointf::y) - y;
        const Double2 cx = lanes(pc, &Pointf::x) - x, cy = lanes(pc, &Pointf::y) - y;
        const Double2 az0 = lanes(pa, &Pointf::z), bz0 = lanes(pb, &Pointf::z), cz0 = lanes(pc, &Pointf::z);

        const Double2 zero{};
        const Double2 da = Sqrt(ax * ax + ay * ay), db = Sqrt(bx * bx + by * by),
                      dc = Sqrt(cx * cx + cy * cy);
        const Double2 o2 = ux * ux + uy * uy;
        const auto level = o2 <= 1.0 - 0.05 * 0.05;
        const Double2 uz = Sqrt(Max(zero, 1.0 - o2));
        // Relative to the axis: the same plane, so the same test.
        const Double2 w = Max(Max(ux * ax + uy * ay + uz * az0, ux * bx + uy * by + uz * bz0),
                              ux * cx + uy * cy + uz * cz0);
        const Double2 h = PlaneWithinCorners(w / uz, ux, uy, uz, ax, ay, bx, by, cx, cy, da, db, dc);
        const auto underPlane = level & (h + RoundingMargin(h) <= result);

        const double zc = result + r;
        // Twice the rounding margin: the triangle's contacts come out at
        // least one margin below result, and the other covers this test's
        // own rounding.
        const Double2 m = 2.0 * RoundingMargin(top);
        const Double2 az = az0 - zc, bz = bz0 - zc, cz = cz0 - zc;
        // Squared distances from the disc.
        const Double2 ha = Max(zero, da - Rc), hb = Max(zero, db - Rc), hc = Max(zero, dc - Rc);
        const Double2 ga = ha * ha + az * az, gb = hb * hb + bz * bz, gc = hc * hc + cz * cz;
        // The nearest corner n.
        const auto bNearer = gb < ga;
        Double2 nx = Select(bNearer, bx, ax), ny = Select(bNearer, by, ay), nz = Select(bNearer, bz, az);
        Double2 dn = Select(bNearer, db, da), gn = Select(bNearer, gb, ga);
        const auto cNearer = gc < gn;
        nx = Select(cNearer, cx, nx);
        ny = Select(cNearer, cy, ny);
        nz = Select(cNearer, cz, nz);
        dn = Select(cNearer, dc, dn);
        gn = Select(cNearer, gc, gn);
        const Double2 rm = r + m;
        // e, the line from the disc to corner n, has length sqrt(gn); every
        // corner p needs e . (p - n) >= rm |e| - |e|^2.
        const Double2 s = Select(dn > Rc, 1.0 - Rc / dn, zero);
        const Double2 ex = nx * s, ey = ny * s;
        const Double2 need = rm * Sqrt(gn) - gn + ex * nx + ey * ny + nz * nz;
        const Double2 least =
            Min(Min(ex * ax + ey * ay + nz * az, ex * bx + ey * by + nz * bz), ex * cx + ey * cy + nz * cz);
        const auto apart = (top + m < zc) & (gn >= rm * rm) & (least >= need);
        return underPlane | apart;
    }
    // The part resting on the plane with upward unit normal (ux, uy, uz),
    // pa high over the axis, where it lies within the triangle whose
    // corners are (ax, ay), (bx, by), (cx, cy) from the axis, at distances
    // da, db, dc: as BoxPlaneBound, with the triangle's own directions from
    // the axis and its farthest corner, and its box's nearest point. The
    // plane's gradient is -(ux, uy) / uz.
    Double2 PlaneWithinCorners(Double2 pa, Double2 ux, Double2 uy, Double2 uz, Double2 ax, Double2 ay,
                               Double2 bx, Double2 by, Double2 cx, Double2 cy, Double2 da, Double2 db,
                               Double2 dc) const
    {
        const Double2 zero{};
        const Double2 x[3] = {ax, bx, cx}, y[3] = {ay, by, cy}, d[3] = {da, db, dc};
        const Double2 k = SlopeInto(-ux, -uy, x, y, d) / uz;
        const Double2 ex = Max(zero, Max(Min(Min(ax, bx), cx), -Max(Max(ax, bx), cx)));
        const Double2 ey = Max(zero, Max(Min(Min(ay, by), cy), -Max(Max(ay, by), cy)));
        return pa + WithinDistances(k, Sqrt(ex * ex + ey * ey), Max(Max(da, db), dc));
    }
    // The part resting on the whole plane through p0.
    double PlaneContact(const Plane& pl, const Point& p0, double x, double y) const
    {
        return (r + pl.ux * p0.x + pl.uy * p0.y + pl.uz * p0.z - pl.ux * x - pl.uy * y +
                Rc * Horizontal(pl)) /
                   pl.uz -
               r;
    }
    // Edge, given a floor, bounds the edge before its search and rules out
    // an edge out of reach by itself, and most that its box's distance
    // would: tests of the box first would add branches that follow no
    // pattern and spare little.
    static constexpr bool kEdgeBoundTakesReach = true;
    bool EdgeCannotBeat(const Pointf&, const Pointf&, double, double, double, double) const { return false; }
    bool CannotBeat(double top, double d2, double result, double margin) const
    {
        if (d2 <= Rc * Rc) return false; // under the flat: no rise
        const double s = result - top + r - margin;
        if (!(s >= 0.0)) return false; // decided before paying for the root
        const double h = std::sqrt(d2) - Rc;
        return s * s >= r * r - h * h;
    }
    template <class T>
    T UpperBound(T top, T d2) const
    {
        const T h = Sqrt(d2) - Rc;
        return Select(d2 <= Rc * Rc, top, top - r + Sqrt(Max(T{}, r * r - h * h)));
    }

    double Vertex(const Point& p, double x, double y) const { return VertexAt(p.x, p.y, p.z, x, y); }

    double VertexAt(double px, double py, double pz, double x, double y) const
    {
        const double dx = px - x, dy = py - y;
        const double d2 = dx * dx + dy * dy;
        const double rp = Padded(x, y, Rc + r);
        if (d2 > rp * rp) return kNoContact;
        const double h = std::max(0.0, std::sqrt(d2) - Rc);
        const double v = pz - r + std::sqrt(std::max(0.0, r * r - h * h));
        return std::min(pz, v);
    }

    // `floor` as for the sphere; here it also ends the search of every
    // bracket whose points cannot lift the part above it, and before any
    // search, an edge whose bound cannot.
    double Edge(const Point& p0, const Point& p1, double x, double y, double floor = kNoContact,
                bool ends = true) const
    {
        double best = EndContacts(*this, p0, p1, x, y, floor, ends);
        EdgeLine e;
        if (!SetUpEdge(p0, p1, x, y, R, e)) return best;
        const double dx = p1.x - p0.x, dy = p1.y - p0.y;
        const double zmax = std::max(p0.z, p1.z);
        auto g = [&](double t) {
            return VertexAt(p0.x + dx * t, p0.y + dy * t, std::min(zmax, e.z0 + e.dz * t), x, y);
        };
        const double sd = std::sqrt(e.D);
        const double tlo = std::max(0.0, (-e.B - sd) / (2.0 * e.A));
        const double thi = std::min(1.0, (-e.B + sd) / (2.0 * e.A));
        if (tlo >= thi) {
            best = std::max(best, g(std::clamp(tlo, 0.0, 1.0)));
            return std::max(best, g(std::clamp(thi, 0.0, 1.0)));
        }
        // Within reach the contact height along the edge, g(t), is concave
        // (the rise is convex and never decreasing in the distance, the
        // distance convex along the edge), so it stays under its tangents and
        // is largest where its slope turns from rising to falling. With the
        // distance from the axis replaced by the smaller distance along the
        // edge from its nearest point (or the nearest distance, where larger),
        // the largest value has a closed form, at t: that bounds g, and so
        // does the tangent at t reaching to the far end of the reach. An edge
        // whose bounds cannot beat `floor` ends there. Otherwise the search
        // starts from t, which is the answer for an edge through the axis and
        // close to it elsewhere, on the side its slope points to. Where the
        // edge crosses the reach, the slope is infinite; an end of the edge at
        // 0 or 1 is its vertex's contact, which the ends or the vertex tree
        // answer for.
        const double L = e.L;
        const double dperp = std::fabs(e.dperp);
        const double s = std::max(dperp, BestRadius(std::fabs(e.dz) / L)) / L;
        const double t = std::clamp(e.dz >= 0.0 ? e.tmin + s : e.tmin - s, tlo, thi);
        double bound = e.z0 + e.dz * t - Rise(std::min(std::max(dperp, L * std::fabs(t - e.tmin)), R));
        constexpr double inf = std::numeric_limits<double>::infinity();
        double a = tlo, b = thi;
        double ga = kNoContact, sa = inf, gb = kNoContact, sb = -inf;
        double newton = std::numeric_limits<double>::quiet_NaN();
        double gt, st, bend;
        const bool inside = t > tlo && t < thi && Slope(e, t, gt, st, &bend);
        if (inside) {
            // The tangent's own rounding, as in BracketMax.
            bound = std::min(bound, gt + std::max(st * (tlo - t), st * (thi - t)) +
                                        1e-12 * (1.0 + std::fabs(gt)) + 1e-14 * (thi - tlo) * std::fabs(st));
        }
        if (bound + RoundingMargin(zmax) <= floor) return best;
        if (inside) {
            best = std::max(best, gt);
            if (bend < 0.0) newton = t - st / bend;
            if (st > 0.0) {
                a = t;
                ga = gt;
                sa = st;
            } else {
                b = t;
                gb = gt;
                sb = st;
            }
        }
        // The bracket's ends at 0 or 1 that are in reach; where the edge
        // crosses the reach the part's rim stands upright there.
        if (a == 0.0 && !Slope(e, a, ga, sa)) {
            ga = kNoContact;
            sa = inf;
        }
        if (b == 1.0 && !Slope(e, b, gb, sb)) {
            gb = kNoContact;
            sb = -inf;
        }
        return std::max(best, BracketMax(e, a, ga, sa, b, gb, sb, std::max(floor, best), newton));
    }

    // Where the tangents of a concave function at a and b (values ga, gb,
    // slopes sa > 0 > sb, either possibly infinite) meet: no value between a
    // and b is above `bound`, reached at `t`.
    static void TangentsMeet(double a, double ga, double sa, double b, double gb, double sb, double& t,
                             double& bound)
    {
        if (std::isinf(sa) && std::isinf(sb)) {
            t = a;
            bound = std::numeric_limits<double>::infinity();
        } else if (std::isinf(sa)) {
            t = a;
            bound = gb + sb * (a - b);
        } else if (std::isinf(sb)) {
            t = b;
            bound = ga + sa * (b - a);
        } else {
            t = a + (gb - ga + sb * (a - b)) / (sa - sb);
            bound = ga + sa * (t - a);
        }
    }

    // The largest contact height g(t) on the bracket [a, b], whose ends the
    // caller has tried (values ga, gb, slopes sa > 0 > sb), when it is above
    // `floor`.
    // The brackets between the edge's candidate parameters each lie wholly
    // under the flat (d <= Rc) or wholly under the tube, and on either the
    // contact height along the edge, g(t) = z(t) - rise(d(t)), is concave: z
    // is linear and the rise convex in t. So g stays below the tangents at
    // the bracket's ends, and its largest value is where its slope changes
    // sign. Each step takes Newton's point from the last point tried where
    // it falls inside the bracket (under the tube g is smooth, so that
    // converges fast); otherwise regula falsi on the slope (with the
    // Illinois halving, and a plain halving every third step or where a
    // slope is infinite). Every point tried narrows the bracket, so the
    // search cannot stall. It stops once the end tangents meet within a
    // rounding margin of the best value found or of `floor`. The slope is
    // unavailable only out of reach, which a point between two points in
    // reach is not but for rounding.
    double BracketMax(const EdgeLine& e, double a, double ga, double sa, double b, double gb, double sb,
                      double floor, double newton) const
    {
        auto finite = [](double v) { return std::isinf(v) ? 0.0 : std::fabs(v); };
        double best = kNoContact;
        int lastMoved = 0; // +1 when a moved last, -1 when b did
        bool twice = false;
        for (int k = 0; k < 200; ++k) {
            if (sa <= 0.0 || sb >= 0.0) return best; // largest at an end, already tried
            double tm, bound;
            TangentsMeet(a, ga, sa, b, gb, sb, tm, bound);
            // Covers the rounding of the values and of the tangents.
            const double margin =
                1e-12 * (1.0 + finite(ga) + finite(gb)) + 1e-14 * (b - a) * (finite(sa) + finite(sb));
            if (bound <= std::max({best, ga, gb, floor}) + margin || !(b - a > 1e-15)) return best;
            double t = 0.5 * (a + b);
            if (newton > a && newton < b) {
                t = newton;
            } else if (k % 3 != 2 && !std::isinf(sa) && !std::isinf(sb)) {
                const double wa = twice && lastMoved < 0 ? 0.5 : 1.0, wb = twice && lastMoved > 0 ? 0.5 : 1.0;
                const double u = a + (b - a) * (wa * sa) / (wa * sa - wb * sb);
                if (u > a && u < b) t = u;
            }
            double gt, st, bend;
            if (!Slope(e, t, gt, st, &bend)) return best;
            best = std::max(best, gt);
            newton = bend < 0.0 ? t - st / bend : std::numeric_limits<double>::quiet_NaN();
            const int moved = st > 0.0 ? 1 : -1;
            if (moved > 0) {
                a = t;
                ga = gt;
                sa = st;
            } else {
                b = t;
                gb = gt;
                sb = st;
            }
            twice = moved == lastMoved;
            lastMoved = moved;
        }
        return best;
    }

    // The contact height along the edge at t and its slope in t (infinite at
    // the rim of the tube), and where asked its second derivative `bend`
    // (NaN at the rim); false when t is out of reach.
    bool Slope(const EdgeLine& e, double t, double& g, double& slope, double* bend = nullptr) const
    {
        const double d2 = e.Dist2(t);
        const double d = std::sqrt(d2);
        if (d > R * (1.0 + 1e-12)) return false;
        const double h = d - Rc;
        if (h <= 0.0) {
            g = e.z0 + e.dz * t;
            slope = e.dz;
            if (bend) *bend = 0.0;
            return true;
        }
        const double s = std::sqrt(std::max(0.0, r * r - h * h));
        g = e.z0 + e.dz * t - r + s;
        const double dd = e.A * (t - e.tmin) / d; // d'(t)
        if (s == 0.0) {
            slope =
                dd > 0.0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            if (dd == 0.0) slope = e.dz;
            if (bend) *bend = std::numeric_limits<double>::quiet_NaN();
            return true;
        }
        slope = e.dz - h * dd / s;
        if (bend) *bend = -(dd * dd * r * r / (s * s * s) + h * (e.A - dd * dd) / (d * s));
        return true;
    }

    bool MayTouch(float ux, float uy, const SlackBox& box, double x, double y) const
    {
        const double o = std::sqrt(static_cast<double>(ux) * ux + static_cast<double>(uy) * uy);
        if (o < 1e-30) return true;
        const double s = Rc / o + r;
        return box.Contains(x - s * ux, y - s * uy);
    }
    void Aim(double ux, double uy, double x, double y, double& qx, double& qy) const
    {
        const double o = std::sqrt(ux * ux + uy * uy);
        const double s = o < 1e-30 ? 0.0 : Rc / o + r;
        qx = x - s * ux;
        qy = y - s * uy;
    }

    double Triangle(const Point& p0, const Point& p1, const Point& p2, double x, double y) const
    {
        Plane pl;
        if (!TrianglePlane(p0, p1, p2, pl)) return kNoContact;
        const double o = Horizontal(pl);
        double ax = 0.0, ay = 0.0;
        if (o > 0.0) {
            ax = -pl.ux / o;
            ay = -pl.uy / o;
        }
        const double qx = x + Rc * ax - r * pl.ux, qy = y + Rc * ay - r * pl.uy;
        if (!InTriangleXY(p0, p1, p2, qx, qy)) return kNoContact;
        return PlaneContact(pl, p0, x, y);
    }
};

// Frustum with 0 <= r0 < r1 and H > 0.
struct ConeKernel
{
    double r0, r1, H, k;

    ConeKernel(double bottom, double top, double height)
        : r0(bottom), r1(top), H(height), k(height / (top - bottom))
    {}
    // No first guess of the contact: which rim touches a plane depends on
    // its slope, so there is no one point to aim at.
    static constexpr int kGuessRounds = 0;

    double Reach() const { return r1; }
    // Neither a node's plane nor a bound per edge skips enough of the
    // frustum's work to pay for its own cost.
    static constexpr bool kUsePlanes = false;
    static constexpr bool kPairedTriangleTests = false;
    bool TriangleCannotBeat(const Pointf&, const Pointf&, const Pointf&, float, float, double, double, double,
                            double) const
    {
        return false;
    }
    static constexpr bool kEdgeBoundTakesReach = false;
    bool EdgeCannotBeat(const Pointf&, const Pointf&, double, double, double, double) const { return false; }
    bool CannotBeat(double top, double d2, double result, double margin) const
    {
        const double need = (top - result + margin) / k; // rise needed, over k
        if (need <= 0.0) return true;
        const double d = r0 + need;
        return d2 >= d * d;
    }
    template <class T>
    T UpperBound(T top, T d2) const
    {
        return Select(d2 <= r0 * r0, top, top - k * (Sqrt(d2) - r0));
    }

    double Vertex(const Point& p, double x, double y) const
    {
        const double dx = p.x - x, dy = p.y - y;
        const double d2 = dx * dx + dy * dy;
        const double rp = Padded(x, y, r1);
        if (d2 > rp * rp) return kNoContact;
        const double d = std::sqrt(d2);
        if (d <= r0) return p.z;
        return p.z - (d - r0) * H / (r1 - r0);
    }

    double Edge(const Point& p0, const Point& p1, double x, double y, double floor = kNoContact,
                bool ends = true) const
    {
        double best = EndContacts(*this, p0, p1, x, y, floor, ends);
        EdgeLine e;
        if (!SetUpEdge(p0, p1, x, y, r1, e)) return best;
        auto value = [&](double t) {
            if (!e.Counts(t)) return;
            const double s = std::sqrt(e.Dist2(t)) - r0;
            const double zt = e.z0 + e.dz * t;
            best = std::max(best, s > 0.0 ? zt - k * s : zt);
        };
        const double sd = std::sqrt(e.D);
        value((-e.B - sd) / (2.0 * e.A));
        value((-e.B + sd) / (2.0 * e.A));
        if (r0 > 0.0) {
            const double D0 = 4.0 * e.A * (r0 * r0 - e.dperp * e.dperp);
            if (D0 >= 0.0) {
                const double s0 = std::sqrt(D0);
                value((-e.B - s0) / (2.0 * e.A));
                value((-e.B + s0) / (2.0 * e.A));
            }
        }
        value(e.tmin);
        const double t0 = e.dz * e.dz - k * k * e.A;
        const double a = 4.0 * e.A * t0, b = 4.0 * e.B * t0;
        const double c = 4.0 * e.dz * e.dz * e.C - k * k * e.B * e.B;
        if (a != 0.0) {
            const double disc = b * b - 4.0 * a * c;
            if (disc >= 0.0) {
                const double sq = std::sqrt(disc);
                value((-b - sq) / (2.0 * a));
                value((-b + sq) / (2.0 * a));
            }
        } else if (b != 0.0) {
            value(-c / b);
        }
        return best;
    }

    bool MayTouch(float ux, float uy, const SlackBox& box, double x, double y) const
    {
        const double o = std::sqrt(static_cast<double>(ux) * ux + static_cast<double>(uy) * uy);
        if (o < 1e-30) return true;
        // Which rim touches depends on the plane's slope against the side's,
        // which a float normal cannot settle for steep planes: either may.
        return box.Contains(x - r0 * ux / o, y - r0 * uy / o) ||
               box.Contains(x - r1 * ux / o, y - r1 * uy / o);
    }
    // The bottom rim's point, which gentle planes touch.
    void Aim(double ux, double uy, double x, double y, double& qx, double& qy) const
    {
        const double o = std::sqrt(ux * ux + uy * uy);
        const double s = o < 1e-30 ? 0.0 : r0 / o;
        qx = x - s * ux;
        qy = y - s * uy;
    }

    double Triangle(const Point& p0, const Point& p1, const Point& p2, double x, double y) const
    {
        Plane pl;
        if (!TrianglePlane(p0, p1, p2, pl)) return kNoContact;
        const double o = Horizontal(pl);
        double rc = r0, hc = 0.0;
        if (!(o / pl.uz <= k)) {
            rc = r1;
            hc = H;
        }
        double qx = x, qy = y;
        if (o > 0.0) {
            qx = x - rc * pl.ux / o;
            qy = y - rc * pl.uy / o;
        }
        if (!InTriangleXY(p0, p1, p2, qx, qy)) return kNoContact;
        return p0.z - (pl.ux * (qx - p0.x) + pl.uy * (qy - p0.y)) / pl.uz - hc;
    }
};

// Maps every part, degenerate ones included, onto the kernel that answers for
// it and calls `f` with that kernel; a part that can touch nothing gives
// minus infinity without calling it.
template <class F>
double WithKernel(const CylinderPart& part, F&& f)
{
    if (part.radius < 0.0) return kNoContact;
    if (part.flat) return f(FlatKernel{part.radius});
    return f(SphereKernel{part.radius});
}

template <class F>
double WithKernel(const ConePart& part, F&& f)
{
    const double r0 = std::max(0.0, part.bottomRadius);
    if (r0 >= part.topRadius) return f(FlatKernel{r0});
    if (part.height <= 0.0) return f(FlatKernel{part.topRadius});
    return f(ConeKernel(r0, part.topRadius, part.height));
}

template <class F>
double WithKernel(const TorusPart& part, F&& f)
{
    if (part.majorRadius < 0.0) return kNoContact;
    if (part.minorRadius <= 0.0) return f(FlatKernel{part.majorRadius});
    if (part.minorRadius >= part.majorRadius) return f(SphereKernel{part.majorRadius});
    return f(TorusKernel(part.majorRadius, part.minorRadius));
}

} // namespace contact_kernel
