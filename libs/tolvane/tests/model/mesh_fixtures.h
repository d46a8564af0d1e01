#pragma once
// Small named meshes and outlines shared by the mesh-object tests, and a
// guard that restores the process-wide edge-finder settings.

#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Primitives.h"
#include "tolvane/model/PolygonEdge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace meshfix {

// A face whose stored normal follows its vertex order (outward when the
// corners run counter-clockwise seen from outside).
inline CFace2 Face(const Point& a, const Point& b, const Point& c)
{
    Point n = (a - c).Cross(b - c);
    n.Normalize();
    return CFace2(a, b, c, n);
}

inline void AddQuad(std::vector<CFace2>& out, const Point& p0, const Point& p1, const Point& p2,
                    const Point& p3)
{
    out.push_back(Face(p0, p1, p2));
    out.push_back(Face(p0, p2, p3));
}

// A closed block of two steps with outward normals, 20 triangles: 20 long
// in X, 10 deep in Y, 10 high over 0 <= x <= 10 and 5 high over
// 10 <= x <= 20. Its flat faces: the bottom (area 200) and the two step tops
// (area 100 each).
inline std::vector<CFace2> SteppedBlock()
{
    std::vector<CFace2> f;
    auto plusX = [&f](double x, double z0, double z1) {
        AddQuad(f, Point(x, 0, z0), Point(x, 10, z0), Point(x, 10, z1), Point(x, 0, z1));
    };
    auto frontAndBack = [&f](double x0, double x1, double z1) {
        AddQuad(f, Point(x0, 0, 0), Point(x1, 0, 0), Point(x1, 0, z1), Point(x0, 0, z1));
        AddQuad(f, Point(x0, 10, 0), Point(x0, 10, z1), Point(x1, 10, z1), Point(x1, 10, 0));
    };
    AddQuad(f, Point(0, 0, 0), Point(0, 10, 0), Point(20, 10, 0), Point(20, 0, 0));
    AddQuad(f, Point(0, 0, 10), Point(10, 0, 10), Point(10, 10, 10), Point(0, 10, 10));
    AddQuad(f, Point(10, 0, 5), Point(20, 0, 5), Point(20, 10, 5), Point(10, 10, 5));
    plusX(10, 5, 10);
    plusX(20, 0, 5);
    AddQuad(f, Point(0, 0, 0), Point(0, 0, 10), Point(0, 10, 10), Point(0, 10, 0));
    frontAndBack(0, 10, 10);
    frontAndBack(10, 20, 5);
    return f;
}

// Axis-aligned box from lo to hi with outward normals: 12 triangles, or 10
// when the top face is left out.
inline std::vector<CFace2> Cube(const Point& lo = Point(0, 0, 0), const Point& hi = Point(1, 1, 1),
                                bool withTop = true)
{
    auto c = [&](int i, int j, int k) { return Point(i ? hi.x : lo.x, j ? hi.y : lo.y, k ? hi.z : lo.z); };
    std::vector<CFace2> f;
    AddQuad(f, c(0, 0, 0), c(0, 1, 0), c(1, 1, 0), c(1, 0, 0));
    if (withTop) AddQuad(f, c(0, 0, 1), c(1, 0, 1), c(1, 1, 1), c(0, 1, 1));
    AddQuad(f, c(0, 0, 0), c(1, 0, 0), c(1, 0, 1), c(0, 0, 1));
    AddQuad(f, c(0, 1, 0), c(0, 1, 1), c(1, 1, 1), c(1, 1, 0));
    AddQuad(f, c(0, 0, 0), c(0, 0, 1), c(0, 1, 1), c(0, 1, 0));
    AddQuad(f, c(1, 0, 0), c(1, 1, 0), c(1, 1, 1), c(1, 0, 1));
    return f;
}

// A thick cylinder with a round through hole along Z: inner and outer
// radius, height from z = 0, `segments` facets around.
inline std::vector<CFace2> Ring(double inner, double outer, double height, int segments)
{
    const double step = 2.0 * 3.141592653589793 / segments;
    auto at = [&](double r, int i, double z) {
        return Point(r * std::cos(i * step), r * std::sin(i * step), z);
    };
    std::vector<CFace2> f;
    for (int i = 0; i < segments; ++i) {
        const int j = i + 1;
        AddQuad(f, at(inner, i, height), at(outer, i, height), at(outer, j, height), at(inner, j, height));
        AddQuad(f, at(inner, i, 0), at(inner, j, 0), at(outer, j, 0), at(outer, i, 0));
        AddQuad(f, at(outer, i, 0), at(outer, j, 0), at(outer, j, height), at(outer, i, height));
        AddQuad(f, at(inner, i, 0), at(inner, i, height), at(inner, j, height), at(inner, j, 0));
    }
    return f;
}

// A closed circle of `points` distinct points (the first repeated at the
// end) about (cx, cy) at height z.
inline CPolylinef Circle(double radius, double z, int points, double cx = 0.0, double cy = 0.0)
{
    CPolylinef c;
    const double step = 2.0 * 3.141592653589793 / points;
    for (int i = 0; i <= points; ++i) {
        const int k = i % points;
        c.push_back(Pointf(Point(cx + radius * std::cos(k * step), cy + radius * std::sin(k * step), z)));
    }
    return c;
}

// The bored and bossed blocks below have this many facets around, a
// multiple of 8 so that the square's corners lie on the rays.
inline constexpr int kHoleSegments = 48;

// The point where the ray at `angle` from the centre leaves the square of
// half width `half`.
inline Point OnSquare(double half, double angle, double z)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = half / std::max(std::fabs(c), std::fabs(s));
    return Point(t * c, t * s, z);
}

inline Point OnCircle(double r, double angle, double z)
{
    return Point(r * std::cos(angle), r * std::sin(angle), z);
}

inline double HoleAngle(int i)
{
    return 2.0 * 3.141592653589793 * (i % kHoleSegments) / kHoleSegments;
}

// One facet's share, between the angles a and b, of a square plate's top
// ring at `height` around a circle of `radius`, and of its outer wall.
inline void AddPlateSector(std::vector<CFace2>& f, double half, double height, double radius, double a,
                           double b)
{
    AddQuad(f, OnCircle(radius, a, height), OnSquare(half, a, height), OnSquare(half, b, height),
            OnCircle(radius, b, height));
    AddQuad(f, OnSquare(half, a, 0), OnSquare(half, b, 0), OnSquare(half, b, height),
            OnSquare(half, a, height));
}

// A square block from -half to half in X and Y, 0 to `height` in Z, with a
// round bore of `radius` about the Z axis reaching `depth` down from the top
// (through when depth >= height). Outward normals; no T-junctions.
inline std::vector<CFace2> BoredBlock(double half, double height, double radius, double depth)
{
    const bool through = depth >= height;
    const double floorZ = height - depth;
    std::vector<CFace2> f;
    for (int i = 0; i < kHoleSegments; ++i) {
        const double a = HoleAngle(i);
        const double b = HoleAngle(i + 1);
        AddPlateSector(f, half, height, radius, a, b);
        // bore wall, facing the axis
        AddQuad(f, OnCircle(radius, a, floorZ), OnCircle(radius, a, height), OnCircle(radius, b, height),
                OnCircle(radius, b, floorZ));
        if (through) {
            AddQuad(f, OnCircle(radius, a, 0), OnCircle(radius, b, 0), OnSquare(half, b, 0),
                    OnSquare(half, a, 0));
        } else {
            f.push_back(Face(Point(0, 0, 0), OnSquare(half, b, 0), OnSquare(half, a, 0)));
            f.push_back(Face(Point(0, 0, floorZ), OnCircle(radius, a, floorZ), OnCircle(radius, b, floorZ)));
        }
    }
    return f;
}

// A square plate 0 to `height` with a round boss of `radius` standing
// `bossHeight` on its top, about the Z axis.
inline std::vector<CFace2> BossPlate(double half, double height, double radius, double bossHeight)
{
    const double topZ = height + bossHeight;
    std::vector<CFace2> f;
    for (int i = 0; i < kHoleSegments; ++i) {
        const double a = HoleAngle(i);
        const double b = HoleAngle(i + 1);
        AddPlateSector(f, half, height, radius, a, b);
        AddQuad(f, OnCircle(radius, a, height), OnCircle(radius, b, height), OnCircle(radius, b, topZ),
                OnCircle(radius, a, topZ));
        f.push_back(Face(Point(0, 0, topZ), OnCircle(radius, a, topZ), OnCircle(radius, b, topZ)));
        f.push_back(Face(Point(0, 0, 0), OnSquare(half, b, 0), OnSquare(half, a, 0)));
    }
    return f;
}

// `faces` moved by `offset`.
inline std::vector<CFace2> Shifted(std::vector<CFace2> faces, const Point& offset)
{
    for (CFace2& face : faces)
        for (int k = 0; k < 3; ++k) {
            face[k].x += static_cast<float>(offset.x);
            face[k].y += static_cast<float>(offset.y);
            face[k].z += static_cast<float>(offset.z);
        }
    return faces;
}

// Restores the three edge-finder settings when a test changed them.
class EdgeSettingsGuard
{
public:
    EdgeSettingsGuard()
        : m_angle(GetPolygonEdgeAngle()), m_on(GetFindPolygonEdges()), m_limit(GetPolygonEdgeTriangleLimit())
    {}
    ~EdgeSettingsGuard()
    {
        SetPolygonEdgeAngle(m_angle);
        SetFindPolygonEdges(m_on);
        SetPolygonEdgeTriangleLimit(m_limit);
    }
    EdgeSettingsGuard(const EdgeSettingsGuard&) = delete;
    EdgeSettingsGuard& operator=(const EdgeSettingsGuard&) = delete;

private:
    double m_angle;
    bool m_on;
    std::uint32_t m_limit;
};

} // namespace meshfix
