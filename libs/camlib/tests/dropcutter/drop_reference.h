#pragma once
// Meshes, cutters and a brute-force reference drop for the drop target tests.
//
// The reference drop tries the cutter against every triangle (interior),
// every edge and every vertex of a mesh, with objects built exactly as the
// targets build them, and keeps the highest contact in double precision.

#include "camlib/dropcutter/cl_object.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "tl/geometry/Point.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace tl::test::reference {

struct Tri
{
    Point a;
    Point b;
    Point c;
};

using Mesh = std::vector<Tri>;

struct NamedCutter
{
    std::string name;
    tl::drop_cutter cutter;
};

// One cutter of every kind with fixed sizes: flat, ball, bull nose, each
// tapered, a pointed cone, a shank wider than the flutes and a stock offset.
inline std::vector<NamedCutter> CutterKinds()
{
    return {
        {"flat", tl::drop_cutter(3, 3, 0, 10, 3, 0)},
        {"ball", tl::drop_cutter(3, 3, 3, 10, 3, 0)},
        {"bull nose", tl::drop_cutter(3, 3, 1, 10, 3, 0)},
        {"tapered flat", tl::drop_cutter(4, 2, 0, 6, 4, 0)},
        {"tapered ball", tl::drop_cutter(4, 1.5, 1.5, 8, 4, 0)},
        {"tapered bull nose", tl::drop_cutter(4, 2, 0.5, 8, 4, 0)},
        {"pointed cone", tl::drop_cutter(3, 0, 0, 3, 3, 0)},
        {"flat with wide shank", tl::drop_cutter(1.5, 1.5, 0, 2, 3, 0)},
        {"ball with wide shank", tl::drop_cutter(1.5, 1.5, 1.5, 2.5, 2.5, 0)},
        {"ball grown by an offset", tl::drop_cutter(3.5, 3.5, 3.5, 10.5, 3.5, 0.5)},
        {"bull nose grown by an offset", tl::drop_cutter(2.25, 2.25, 0.75, 8.25, 3.25, 0.25)},
    };
}

// Random cutters of every kind (seeded): sizes vary, shapes stay valid.
inline std::vector<NamedCutter> RandomCutters(unsigned seed)
{
    std::mt19937 rng(seed);
    auto u = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    std::vector<NamedCutter> cutters;
    for (int i = 0; i < 2; ++i) {
        const double tip = u(0.5, 4);
        const double flute = u(2, 12);
        const double offset = i == 0 ? 0.0 : u(0.05, 0.5);
        const double taperTop = tip + u(0.5, 3);
        const std::string suffix = i == 0 ? "" : " with offset";
        cutters.push_back({"random flat" + suffix, tl::drop_cutter(tip, tip, 0, flute, tip, offset)});
        cutters.push_back({"random ball" + suffix, tl::drop_cutter(tip, tip, tip, flute, tip, offset)});
        cutters.push_back(
            {"random bull nose" + suffix, tl::drop_cutter(tip, tip, u(0.1, 0.9) * tip, flute, tip, offset)});
        cutters.push_back(
            {"random tapered flat" + suffix, tl::drop_cutter(taperTop, tip, 0, flute, taperTop, offset)});
        cutters.push_back(
            {"random tapered ball" + suffix, tl::drop_cutter(taperTop, tip, tip, flute, taperTop, offset)});
        cutters.push_back({"random tapered bull nose" + suffix,
                           tl::drop_cutter(taperTop, tip, u(0.1, 0.9) * tip, flute, taperTop, offset)});
        cutters.push_back({"random shank" + suffix,
                           tl::drop_cutter(tip, tip, u(0, 1) * tip, flute, tip + u(0.5, 3), offset)});
    }
    return cutters;
}

// A height field over [0, size]^2 with n x n cells and random heights in
// [0, zMax], two triangles per cell.
inline Mesh RandomHeightField(unsigned seed, int n, double size, double zMax)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> height(0.0, zMax);
    std::vector<double> z(static_cast<std::size_t>((n + 1) * (n + 1)));
    for (double& v : z) v = height(rng);
    const double h = size / n;
    auto at = [&](int i, int j) { return Point(i * h, j * h, z[static_cast<std::size_t>(j * (n + 1) + i)]); };
    Mesh mesh;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            mesh.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            mesh.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return mesh;
}

// Loose random triangles in [0, size]^2 x [0, zMax]: some flat, some steep,
// some exactly vertical, some sharing corners with earlier ones.
inline Mesh RandomSoup(unsigned seed, int count, double size, double zMax)
{
    std::mt19937 rng(seed);
    auto u = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    Mesh mesh;
    for (int i = 0; i < count; ++i) {
        const Point a(u(0, size), u(0, size), u(0, zMax));
        const double reach = u(0.5, size / 3);
        Point b(a.x + u(-reach, reach), a.y + u(-reach, reach), u(0, zMax));
        Point c(a.x + u(-reach, reach), a.y + u(-reach, reach), u(0, zMax));
        switch (i % 5) {
        case 0: // vertical: c straight above a point of a-b
            c = a + (b - a) * u(-0.5, 1.5);
            c.z = u(0, zMax);
            break;
        case 1: // horizontal
            b.z = a.z;
            c.z = a.z;
            break;
        case 2: // shares a corner and an edge with the previous triangle
            if (!mesh.empty()) {
                b = mesh.back().a;
                c = mesh.back().c;
            }
            break;
        default:
            break;
        }
        mesh.push_back({a, b, c});
    }
    return mesh;
}

// A closed UV sphere.
inline Mesh Sphere(const Point& centre, double radius, int slices, int stacks)
{
    const double pi = 3.141592653589793;
    auto at = [&](int i, int j) {
        const double theta = 2 * pi * i / slices;
        const double phi = pi * j / stacks - pi / 2;
        return centre +
               Point(std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi)) *
                   radius;
    };
    Mesh mesh;
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            const Point p00 = at(i, j), p10 = at(i + 1, j), p01 = at(i, j + 1), p11 = at(i + 1, j + 1);
            if (j > 0) mesh.push_back({p00, p10, p11});
            if (j < stacks - 1) mesh.push_back({p00, p11, p01});
        }
    return mesh;
}

// A cone standing on its base disc, apex up.
inline Mesh Cone(const Point& baseCentre, double radius, double height, int slices)
{
    const double pi = 3.141592653589793;
    const Point apex = baseCentre + Point(0, 0, height);
    Mesh mesh;
    for (int i = 0; i < slices; ++i) {
        const double t0 = 2 * pi * i / slices;
        const double t1 = 2 * pi * (i + 1) / slices;
        const Point a = baseCentre + Point(std::cos(t0), std::sin(t0), 0) * radius;
        const Point b = baseCentre + Point(std::cos(t1), std::sin(t1), 0) * radius;
        mesh.push_back({a, b, apex});
        mesh.push_back({b, a, baseCentre});
    }
    return mesh;
}

// An axis-aligned box with sharp edges, two triangles per face.
inline Mesh Box(const Point& lo, const Point& hi)
{
    const Point c[8] = {Point(lo.x, lo.y, lo.z), Point(hi.x, lo.y, lo.z), Point(hi.x, hi.y, lo.z),
                        Point(lo.x, hi.y, lo.z), Point(lo.x, lo.y, hi.z), Point(hi.x, lo.y, hi.z),
                        Point(hi.x, hi.y, hi.z), Point(lo.x, hi.y, hi.z)};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    Mesh mesh;
    for (const auto& f : faces) {
        mesh.push_back({c[f[0]], c[f[1]], c[f[2]]});
        mesh.push_back({c[f[0]], c[f[2]], c[f[3]]});
    }
    return mesh;
}

// p rounded to floats, as the targets store it. Through volatile floats:
// g++ 12 at -O2 folds a narrowing followed by a widening of two neighbouring
// coordinates away (the SLP vectorizer), which would keep the double value.
inline Point FloatPoint(const Point& p)
{
    const volatile float x = static_cast<float>(p.x);
    const volatile float y = static_cast<float>(p.y);
    const volatile float z = static_cast<float>(p.z);
    return Point(x, y, z);
}

struct ReferenceDrop
{
    bool hit = false;
    double z = 0.0;
};

// The highest contact of `cutter` at (x, y) from the start height z0 with
// every facet, edge and vertex of `mesh`; x and y are taken as floats, as a
// cutter-location point holds them.
inline ReferenceDrop BruteForceDrop(const Mesh& mesh, const tl::drop_cutter& cutter, double x, double y,
                                    double z0, double lineTolerance)
{
    Point p = FloatPoint(Point(x, y, z0));
    ReferenceDrop result;
    for (const Tri& t : mesh) {
        const tl::cl_triangle facet(t.a, t.b, t.c);
        const Point n(facet.normal_.x, facet.normal_.y, facet.normal_.z);
        result.hit = cutter.DropOnFacet(p, facet) || result.hit;
        const Point corners[3] = {t.a, t.b, t.c};
        for (int i = 0; i < 3; ++i) {
            const Point& e0 = corners[i];
            const Point& e1 = corners[(i + 1) % 3];
            if (e0 == e1) continue;
            const tl::cl_line edge(e0, e1, n, lineTolerance);
            if (!edge.IsVertical()) result.hit = cutter.DropOnEdge(p, edge) || result.hit;
            result.hit = cutter.DropOnVertex(p, FloatPoint(e0)) || result.hit;
        }
    }
    result.z = p.z;
    return result;
}

// Whether any surface sample of `mesh` lies above the cutter standing with its
// tip at (x, y, tipZ) by more than `tolerance`: the cutter would cut into it.
inline bool Gouges(const Mesh& mesh, const tl::drop_cutter& cutter, double x, double y, double tipZ,
                   double tolerance)
{
    tl::cutter_profile c;
    cutter.GetProfile(c);
    // Height of the grown cutter's surface above its tip at radius r; the
    // grown tip stands offset below the reported tip.
    auto surface = [&](double r, double& h) {
        if (r <= c.flatRadius_) {
            h = 0;
        } else if (r <= c.coneTangentRadius_) {
            const double d = r - c.flatRadius_;
            h = c.cornerRadius_ - std::sqrt(std::max(0.0, c.cornerRadius_ * c.cornerRadius_ - d * d));
        } else if (r < c.radius_ && c.tapered_) {
            h = c.cornerHeight_ +
                c.coneHeight_ * (r - c.coneTangentRadius_) / (c.radius_ - c.coneTangentRadius_);
        } else if (r <= c.shankRadius_ && c.shankRadius_ > c.radius_) {
            h = c.fluteLength_;
        } else {
            return false;
        }
        return true;
    };
    const int n = 12;
    const double reach = cutter.MaxRadius();
    for (const Tri& t : mesh) {
        if (std::min({t.a.x, t.b.x, t.c.x}) > x + reach || std::max({t.a.x, t.b.x, t.c.x}) < x - reach ||
            std::min({t.a.y, t.b.y, t.c.y}) > y + reach || std::max({t.a.y, t.b.y, t.c.y}) < y - reach)
            continue;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; i + j <= n; ++j) {
                const Point s =
                    FloatPoint(t.a + (t.b - t.a) * (double(i) / n) + (t.c - t.a) * (double(j) / n));
                double h = 0;
                if (!surface(std::hypot(s.x - x, s.y - y), h)) continue;
                if (s.z > tipZ - c.offset_ + h + tolerance) return true;
            }
    }
    return false;
}

} // namespace tl::test::reference
