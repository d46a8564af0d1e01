#pragma once
// Shared fixtures of the drop-cutter tests: seeded random meshes and three
// analytic shapes (sphere, cone, sharp-edged box), random cutters of every
// kind, the object store a mesh turns into, a brute-force drop over every
// object, and a gouge measure that is independent of the contact math.

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/cl_object.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "camlib/geometry/DropTargetBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace droptest {

/// Sets the process-wide bounding-volume switch for one scope, so that a drop
/// target made inside it uses that drop mode; the old setting comes back at
/// the end of the scope, also when a test fails.
class ScopedUseBvh
{
public:
    explicit ScopedUseBvh(bool useBvh) : m_saved(CalcSettings::GetUseBvh())
    {
        CalcSettings::SetUseBvh(useBvh);
    }
    ~ScopedUseBvh() { CalcSettings::SetUseBvh(m_saved); }
    ScopedUseBvh(const ScopedUseBvh&) = delete;
    ScopedUseBvh& operator=(const ScopedUseBvh&) = delete;

private:
    bool m_saved;
};

/// The two drop modes, for tests that must give the same results in both.
struct DropMode
{
    std::string name;
    bool useBvh;
};

inline const std::vector<DropMode> kDropModes = {{"grid", false}, {"hierarchy", true}};

constexpr double kPi = 3.141592653589793;

struct Tri
{
    Point a, b, c;
};
using Mesh = std::vector<Tri>;

/// `q` rounded to floats, as the objects store it. The round trip goes
/// through memory: GCC 12's block vectorizer at -O2 has been seen to drop a
/// double-float-double round trip kept in registers.
inline Point FloatRounded(const Point& q)
{
    volatile float v[3] = {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)};
    return Point(v[0], v[1], v[2]);
}

// ---- meshes ---------------------------------------------------------------------

/// A soup of `count` unconnected triangles over [0, extent]^2 with z in
/// [0, extent / 2]: mostly general, with some exactly horizontal, some
/// vertical, some very steep and some tiny ones mixed in.
inline Mesh RandomSoup(std::uint32_t seed, int count, double extent = 20.0)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(0.0, extent), height(0.0, extent / 2.0), unit(-1.0, 1.0),
        size(0.2, extent / 4.0), pick(0.0, 1.0);
    Mesh mesh;
    mesh.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Point c(pos(rng), pos(rng), height(rng));
        const double s = pick(rng) < 0.1 ? 0.01 : size(rng);
        Tri t{c + Point(unit(rng), unit(rng), unit(rng)) * s, c + Point(unit(rng), unit(rng), unit(rng)) * s,
              c + Point(unit(rng), unit(rng), unit(rng)) * s};
        const double kind = pick(rng);
        if (kind < 0.1) {
            t.b.z = t.c.z = t.a.z;
        } else if (kind < 0.18) {
            t.c.x = t.a.x + (t.b.x - t.a.x) * 0.3;
            t.c.y = t.a.y + (t.b.y - t.a.y) * 0.3;
        } else if (kind < 0.26) {
            t.b.z = t.a.z + s * 8.0;
        }
        mesh.push_back(t);
    }
    return mesh;
}

/// A connected terrain of nx by ny cells of size `cell` from the origin:
/// smooth waves plus seeded noise, with a few sharp steps.
inline Mesh RandomTerrain(std::uint32_t seed, int nx, int ny, double cell = 1.0)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-0.3, 0.3), pick(0.0, 1.0);
    std::vector<double> z(static_cast<std::size_t>((nx + 1) * (ny + 1)));
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            double h = 2.0 * std::sin(i * cell * 0.4) * std::cos(j * cell * 0.3) + noise(rng);
            if (pick(rng) < 0.05) h += 3.0;
            z[static_cast<std::size_t>(j * (nx + 1) + i)] = h;
        }
    auto at = [&](int i, int j) {
        return Point(i * cell, j * cell, z[static_cast<std::size_t>(j * (nx + 1) + i)]);
    };
    Mesh mesh;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            mesh.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            mesh.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return mesh;
}

/// A closed UV sphere.
inline Mesh SphereMesh(const Point& centre, double radius, int rings, int segments)
{
    auto at = [&](int ring, int seg) {
        const double polar = kPi * ring / rings, az = 2.0 * kPi * seg / segments;
        return centre +
               Point(std::sin(polar) * std::cos(az), std::sin(polar) * std::sin(az), std::cos(polar)) *
                   radius;
    };
    Mesh mesh;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const Point a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
            if (r > 0) mesh.push_back({a, b, d});
            if (r < rings - 1) mesh.push_back({b, c, d});
        }
    return mesh;
}

/// A closed cone standing on its base disk (apex up).
inline Mesh ConeMesh(const Point& baseCentre, double radius, double height, int segments)
{
    const Point apex = baseCentre + Point(0.0, 0.0, height);
    auto rim = [&](int s) {
        const double az = 2.0 * kPi * s / segments;
        return baseCentre + Point(std::cos(az), std::sin(az), 0.0) * radius;
    };
    Mesh mesh;
    for (int s = 0; s < segments; ++s) {
        mesh.push_back({rim(s), rim(s + 1), apex});
        mesh.push_back({rim(s + 1), rim(s), baseCentre});
    }
    return mesh;
}

/// An axis-aligned box of twelve triangles: sharp edges, vertical walls.
inline Mesh BoxMesh(const Point& lo, const Point& hi)
{
    const Point c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                        {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    Mesh mesh;
    for (const auto& q : quads) {
        mesh.push_back({c[q[0]], c[q[1]], c[q[2]]});
        mesh.push_back({c[q[0]], c[q[2]], c[q[3]]});
    }
    return mesh;
}

// ---- cutters ----------------------------------------------------------------------

enum class CutterKind
{
    Flat,
    Ball,
    BullNose,
    TaperedFlat,
    TaperedBall,
    TaperedBullNose,
    VBit,
};

inline std::vector<CutterKind> AllCutterKinds()
{
    return {CutterKind::Flat,        CutterKind::Ball,        CutterKind::BullNose,
            CutterKind::TaperedFlat, CutterKind::TaperedBall, CutterKind::TaperedBullNose,
            CutterKind::VBit};
}

inline std::string CutterKindName(CutterKind kind)
{
    switch (kind) {
    case CutterKind::Flat:
        return "flat";
    case CutterKind::Ball:
        return "ball";
    case CutterKind::BullNose:
        return "bull nose";
    case CutterKind::TaperedFlat:
        return "tapered flat";
    case CutterKind::TaperedBall:
        return "tapered ball";
    case CutterKind::TaperedBullNose:
        return "tapered bull nose";
    case CutterKind::VBit:
        return "v-bit";
    }
    return "?";
}

/// A cutter of the given kind with random sizes (tip radius 0.5 to 4, flute
/// length 2 to 8 tip radii, tapers of 3 to 30 degrees, a V-bit of 15 to 60
/// degrees half angle); half of them get a shank wider than the flutes and
/// half a stock offset.
inline tl::drop_cutter RandomCutter(std::mt19937& rng, CutterKind kind)
{
    std::uniform_real_distribution<double> tip(0.5, 4.0), fluteFactor(2.0, 8.0), taper(3.0, 30.0),
        vAngle(15.0, 60.0), cornerFactor(0.15, 0.85), shankFactor(1.2, 2.0), offset(0.05, 0.5),
        pick(0.0, 1.0);
    double b = tip(rng);
    const double L = b * fluteFactor(rng);
    double c = 0.0;
    double R = b;
    switch (kind) {
    case CutterKind::Flat:
        break;
    case CutterKind::Ball:
        c = b;
        break;
    case CutterKind::BullNose:
        c = b * cornerFactor(rng);
        break;
    case CutterKind::TaperedFlat:
        R = b + L * std::tan(taper(rng) * kPi / 180.0);
        break;
    case CutterKind::TaperedBall:
        c = b;
        R = b + L * std::tan(taper(rng) * kPi / 180.0);
        break;
    case CutterKind::TaperedBullNose:
        c = b * cornerFactor(rng);
        R = b + L * std::tan(taper(rng) * kPi / 180.0);
        break;
    case CutterKind::VBit:
        b = 0.0;
        R = L * std::tan(vAngle(rng) * kPi / 180.0);
        break;
    }
    const double S = pick(rng) < 0.5 ? R : R * shankFactor(rng);
    const double o = pick(rng) < 0.5 ? 0.0 : offset(rng);
    return tl::drop_cutter(R, b, c, L, S, o);
}

/// Height of the cutter's lower surface above its (grown) tip at XY distance
/// r from the axis, from the profile alone; +infinity beyond its reach.
inline double LowerSurfaceHeight(const tl::cutter_profile& p, double r)
{
    if (r <= p.flatRadius_) return 0.0;
    if (r <= p.coneTangentRadius_) {
        const double e = r - p.flatRadius_;
        return p.cornerRadius_ - std::sqrt(std::max(0.0, p.cornerRadius_ * p.cornerRadius_ - e * e));
    }
    if (p.tapered_ && r <= p.radius_)
        return p.cornerHeight_ +
               p.coneHeight_ * (r - p.coneTangentRadius_) / (p.radius_ - p.coneTangentRadius_);
    if (p.shankRadius_ > p.radius_ && r <= p.shankRadius_) return p.fluteLength_;
    return std::numeric_limits<double>::infinity();
}

// ---- objects and drops ---------------------------------------------------------------

/// The objects a mesh turns into, the way the bucketed target's AddTriangle
/// makes them: a non-vertical face with its three edges, a vertical face as
/// its two edges from the highest corner, and always its three corners;
/// vertical edges are left out (their end points stand for them).
inline tl::cl_objects MakeObjects(const Mesh& mesh, double lineTolerance = 0.0, bool support = false)
{
    tl::cl_objects objects;
    auto addLine = [&](const Point& a, const Point& b, const Point& n) {
        if (a == b) return;
        tl::cl_line line(a, b, n, lineTolerance);
        line.SetSupport(support);
        if (!line.IsVertical()) objects.lines.push_back(line);
    };
    for (const Tri& t : mesh) {
        tl::cl_triangle tri(t.a, t.b, t.c);
        tri.SetSupport(support);
        const Point n(tri.normal_);
        if (!tri.IsVertical()) {
            objects.triangles.push_back(tri);
            addLine(t.a, t.b, n);
            addLine(t.b, t.c, n);
            addLine(t.c, t.a, n);
        } else {
            addLine(Point(tri.v2_), Point(tri.v1_), n);
            addLine(Point(tri.v2_), Point(tri.v0_), n);
        }
        for (const Point& p : {t.a, t.b, t.c}) {
            objects.points.emplace_back(p, n);
            objects.points.back().SetSupport(support);
        }
    }
    return objects;
}

/// Feeds every face of `mesh` to a drop target under construction.
inline void AddMesh(cam::DropTargetBuilder& builder, const Mesh& mesh, bool support = false)
{
    for (const Tri& t : mesh) builder.AddTriangle(t.a, t.b, t.c, support);
}

/// Box of a mesh.
inline tl::Bounds MeshBounds(const Mesh& mesh)
{
    tl::Bounds b;
    for (const Tri& t : mesh) {
        b.Extend(t.a);
        b.Extend(t.b);
        b.Extend(t.c);
    }
    return b;
}

struct BruteDrop
{
    double z = 0.0; ///< the tip height in double, never below the start
    int kind = 0;   ///< kind of the last object that raised the tip, 0 for none
    bool hit = false;
};

/// Drops the cutter at (x, y) from zStart on every vertex, every edge and
/// every facet of `objects`, in that order; `skipSupports` leaves support
/// objects out.
inline BruteDrop BruteForceDrop(const tl::cl_objects& objects, const tl::drop_cutter& cutter, double x,
                                double y, double zStart, bool skipSupports = false)
{
    Point p(x, y, zStart);
    Pointf n;
    BruteDrop r;
    auto visit = [&](const tl::cl_object& o) {
        if (skipSupports && o.IsSupport()) return;
        if (const int k = cutter.DropOnObject(p, o, &n)) {
            r.kind = k;
            r.hit = true;
        }
    };
    for (const auto& o : objects.points) visit(o);
    for (const auto& o : objects.lines) visit(o);
    for (const auto& o : objects.triangles) visit(o);
    r.z = p.z;
    return r;
}

/// How far the mesh reaches into the cutter whose real tip stands at
/// (x, y, tipZ): the largest amount by which a sample of the mesh lies above
/// the cutter's lower surface (negative, or -infinity when no sample is within
/// reach). The samples are every corner, points along every edge and a
/// barycentric grid of n per side inside every face. Uses only the profile.
inline double MaxPenetration(const Mesh& mesh, const tl::drop_cutter& cutter, double x, double y, double tipZ,
                             int n = 16)
{
    tl::cutter_profile prof;
    cutter.GetProfile(prof);
    const double grownTip = tipZ - prof.offset_;
    const double reach = cutter.MaxRadius();
    double worst = -std::numeric_limits<double>::infinity();
    auto sample = [&](const Point& s) {
        const double dx = s.x - x, dy = s.y - y;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (r > reach) return;
        worst = std::max(worst, s.z - (grownTip + LowerSurfaceHeight(prof, r)));
    };
    for (const Tri& face : mesh) {
        // The objects hold their corners as floats; so must the samples.
        const Tri t{FloatRounded(face.a), FloatRounded(face.b), FloatRounded(face.c)};
        const double minX = std::min({t.a.x, t.b.x, t.c.x}), maxX = std::max({t.a.x, t.b.x, t.c.x});
        const double minY = std::min({t.a.y, t.b.y, t.c.y}), maxY = std::max({t.a.y, t.b.y, t.c.y});
        if (minX > x + reach || maxX < x - reach || minY > y + reach || maxY < y - reach) continue;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; i + j <= n; ++j) {
                const double u = double(i) / n, v = double(j) / n;
                sample(t.a + (t.b - t.a) * u + (t.c - t.a) * v);
            }
    }
    return worst;
}

} // namespace droptest
