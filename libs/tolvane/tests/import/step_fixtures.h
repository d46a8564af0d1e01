#pragma once
// STEP files written by OpenCASCADE for the tests and benchmarks: a box with
// a vertical through bore, placed by a rotation and a translation; two
// placed instances of it as an assembly; its outer shell alone; a plate
// with a grid of bores. Lengths in millimetres. Each writer answers false
// when OpenCASCADE could not build or write the part.

#include "tl/geometry/Point.h"

#include <cmath>
#include <numbers>
#include <string>

namespace step_fixtures {

// A rotation by `degrees` about `axis` through the origin, then a move by
// `offset`.
struct Placement
{
    Point axis{0, 0, 1};
    double degrees = 0;
    Point offset{0, 0, 0};

    Point Apply(const Point& p) const { return Rotate(p, degrees) + offset; }
    Point Unapply(const Point& p) const { return Rotate(p - offset, -degrees); }

private:
    Point Rotate(const Point& p, double angle) const
    {
        const double a = angle * std::numbers::pi / 180;
        const Point k = axis * (1 / std::sqrt(axis.Dot(axis)));
        return p * std::cos(a) + k.Cross(p) * std::sin(a) + k * (k.Dot(p) * (1 - std::cos(a)));
    }
};

// A box from the origin to (sx, sy, sz) with a bore of `radius` along z
// through (cx, cy).
struct BoredBox
{
    double sx = 40;
    double sy = 30;
    double sz = 10;
    double cx = 20;
    double cy = 15;
    double radius = 5;

    double Volume() const { return sx * sy * sz - std::numbers::pi * radius * radius * sz; }
};

bool WriteBoredBox(const std::string& path, const BoredBox& box, const Placement& where);
// One solid placed twice, written as an assembly of two instances.
bool WriteAssembly(const std::string& path, const BoredBox& box, const Placement& first,
                   const Placement& second);
// The bored box's faces as a shell alone, not made into a solid.
bool WriteShellOnly(const std::string& path, const BoredBox& box);
// A plate of rows x cols cells of `pitch`, `thickness` thick, with a square
// through hole of side `side` in the middle of every cell. Square holes keep
// the plate's faces quick to mesh at a fine deflection while each hole still
// adds four faces. Answers the plate's face count, 0 when it could not be
// written.
int WritePlateWithSquareHoles(const std::string& path, int rows, int cols, double pitch, double thickness,
                              double side);

} // namespace step_fixtures
