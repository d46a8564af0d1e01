/*
 * Builds a closed-looking triangle model of a cutter from fans, bands and a sphere, with the tip
 * at z=0 and the axis along Z. MakeCutterMesh picks the pieces by tool kind and taper, and a
 * cutter_mesh collects them in one shared list. The pieces are simply appended and may overlap
 * inside the tool. They share one segment count and the same angle stepping, so rims of equal
 * radius and height meet point for point.
 */
#include "tl/cutsim/cutter_mesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kPi = 3.141592653589793;

Point Ring(double r, double angle, double z)
{
    return {r * std::cos(angle), r * std::sin(angle), z};
}

} // namespace

cutter_mesh::cutter_mesh(int32_t n) : triangles(std::make_shared<tri_list>()), segments(n) {}

void cutter_mesh::AddFan(double apexZ, double rimZ, double radius, bool facingDown)
{
    const double step = 2.0 * kPi / segments;
    const Point A(0.0, 0.0, apexZ);
    double angle = 0.0;
    for (int32_t i = 0; i < segments; ++i) {
        const Point P0 = Ring(radius, angle, rimZ);
        // The running angle is carried over, so the end of one triangle and the start of the next
        // come from the same value and leave no gap.
        angle += step;
        const Point P1 = Ring(radius, angle, rimZ);
        if (facingDown)
            triangles->emplace_back(A, P1, P0);
        else
            triangles->emplace_back(A, P0, P1);
    }
}

void cutter_mesh::AddDisc(double z, double radius, bool facingDown)
{
    AddFan(z, z, radius, facingDown);
}

void cutter_mesh::AddBand(double z1, double radius1, double z2, double radius2)
{
    // The vertex order below faces outward only when the first ring is the lower one, so the radii
    // have to be swapped along with the heights.
    if (z1 > z2) {
        std::swap(z1, z2);
        std::swap(radius1, radius2);
    }
    const double step = 2.0 * kPi / segments;
    double angle = 0.0;
    for (int32_t i = 0; i < segments; ++i) {
        const Point L0 = Ring(radius1, angle, z1), U0 = Ring(radius2, angle, z2);
        angle += step;
        const Point L1 = Ring(radius1, angle, z1), U1 = Ring(radius2, angle, z2);
        triangles->emplace_back(L0, L1, U0);
        triangles->emplace_back(L1, U1, U0);
    }
}

// Stacks rings from the pole at z=0 up to z=2R, with as many rings as there are segments around.
// The first is a fan because its lower radius is zero. With 4 segments this gives 4 + 3*8 = 28
// triangles.
void cutter_mesh::AddSphere(double R)
{
    const double step = kPi / segments;
    double phi0 = 0.0;
    for (int32_t i = 0; i < segments; ++i) {
        const double phi1 = phi0 + step;
        const double z0 = R - R * std::cos(phi0), r0 = R * std::sin(phi0);
        const double z1 = R - R * std::cos(phi1), r1 = R * std::sin(phi1);
        if (i == 0)
            AddFan(0.0, z1, r1, true);
        else
            AddBand(z0, r0, z1, r1);
        phi0 = phi1;
    }
}

shared_tri_list MakeCutterMesh(const SimCutter& c, int32_t segments)
{
    cutter_mesh m(segments);
    // The caller gets an empty list here, not a null pointer.
    if (segments <= 0) return m.triangles;
    const double H = std::max(c.length, 45.0);
    auto cylinder = [&] {
        m.AddDisc(0.0, c.radius, true);
        m.AddDisc(H, c.radius, false);
        m.AddBand(0.0, c.radius, H, c.radius);
    };
    auto cone = [&] {
        m.AddDisc(0.0, c.taperStartRadius, true);
        m.AddDisc(c.taperHeight, c.taperTopRadius, false);
        m.AddBand(0.0, c.taperStartRadius, c.taperHeight, c.taperTopRadius);
    };
    // No disc is added at the lower end, since the shank starts on top of another piece.
    auto shank = [&](double from, double radius) {
        m.AddBand(from, radius, H, radius);
        m.AddDisc(H, radius, false);
    };
    const bool tapered = c.taperAngle > 0.0;
    // A taper top radius of 5 gives a shank of 3.175, while a radius of 2 is kept as it is.
    const double flatShank = c.taperTopRadius > 3.1 ? 3.175 : c.taperTopRadius;
    if (c.kind == 0) {
        if (tapered) {
            cone();
            shank(c.taperHeight, flatShank);
        } else
            cylinder();
    } else if (c.kind == 2) {
        // The flank starts at taperStartHeight, where it leaves the ball, so its top is the sum of
        // both heights.
        if (tapered) {
            const double top = c.taperStartHeight + c.taperHeight;
            m.AddDisc(top, c.taperTopRadius, false);
            m.AddBand(c.taperStartHeight, c.taperStartRadius, top, c.taperTopRadius);
            shank(top, flatShank);
        }
        m.AddSphere(c.radius);
        m.AddDisc(H, c.radius, false);
        m.AddBand(c.radius, c.radius, H, c.radius);
    } else if (c.kind == 3) {
        if (tapered) {
            cone();
            shank(c.taperHeight, std::min(3.1, c.taperTopRadius));
        }
        cylinder();
    } else
        cylinder();
    return m.triangles;
}
