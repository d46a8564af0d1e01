/*
 * Out-of-line operations of the double, float and planar point types: scaling to unit length,
 * rotation, distance to a segment and text output. The rotations work in radians; the Deg forms
 * convert through degrees() and hand on to them, and the Rotated forms turn a copy and leave the
 * object as it was. Normalize reports a zero vector by its return value, while MakeUnit throws for
 * it.
 */
#include "tl/geometry/Point.h"

#include <fmt/format.h>

#include <ostream>

namespace {

constexpr double kPi = 3.141592653589793;

// Takes an angle in degrees and returns radians: 90 gives kPi / 2.
double degrees(double d)
{
    return d * kPi / 180.0;
}

} // namespace

bool Point::Normalize()
{
    const double len = Length();
    // A zero vector has no direction and would divide to NaN, so it is left unchanged and reported
    // as false.
    if (len == 0.0) return false;
    x /= len;
    y /= len;
    z /= len;
    return true;
}

bool Point::MakeUnit()
{
    const double len = Length();
    // Throws a string literal, so a handler for const char* is needed; one for std::exception does
    // not catch it. The coordinates are still unchanged here.
    if (len == 0.0) throw "ERROR: Point::MakeUnit(), Point=<0,0,0>";
    x /= len;
    y /= len;
    z /= len;
    return true;
}

void Point::RotateX(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    // Both results are computed before either is stored, since each formula reads the old y and z.
    // A quarter turn takes (0,1,0) to (0,0,1).
    const double ny = y * c - z * s;
    const double nz = y * s + z * c;
    y = ny;
    z = nz;
}

void Point::RotateY(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    // The signs differ from the other two axes because a positive turn here runs from z to x: a
    // quarter turn takes (0,0,1) to (1,0,0).
    const double nx = x * c + z * s;
    const double nz = -x * s + z * c;
    x = nx;
    z = nz;
}

void Point::RotateZ(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    const double nx = x * c - y * s;
    const double ny = x * s + y * c;
    x = nx;
    y = ny;
}

Point Point::RotatedX(double a) const
{
    Point r = *this;
    r.RotateX(a);
    return r;
}

Point Point::RotatedY(double a) const
{
    Point r = *this;
    r.RotateY(a);
    return r;
}

Point Point::RotatedZ(double a) const
{
    Point r = *this;
    r.RotateZ(a);
    return r;
}

void Point::RotateXDeg(double d)
{
    RotateX(degrees(d));
}

void Point::RotateYDeg(double d)
{
    RotateY(degrees(d));
}

void Point::RotateZDeg(double d)
{
    RotateZ(degrees(d));
}

// Distance from p to the segment that runs from this point to b, which must differ from it because
// u divides by the squared length. From (0,0,0) to (10,0,0) with p (4,3,0), u = 40 / 100 = 0.4,
// the foot is (4,0,0) and the distance 3. foot and t may be null.
double Point::DistanceToSegment(const Point& b, const Point& p, Point* foot, double* t) const
{
    const Point v = b - *this;
    double u = (p - *this).Dot(v) / v.LengthSquared();
    Point f;
    double dist;
    if (u < 0.0) {
        f = *this;
        dist = p.Distance(*this);
        // Clamped after the branch is chosen, so that *t stays in 0..1 and agrees with the foot.
        u = 0.0;
    } else if (u > 1.0) {
        f = b;
        dist = p.Distance(b);
        u = 1.0;
    } else {
        f = *this + v * u;
        dist = p.Distance(f);
    }
    if (foot) *foot = f;
    if (t) *t = u;
    return dist;
}

bool Pointf::Normalize()
{
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len == 0.0f) return false;
    x /= len;
    y /= len;
    z /= len;
    return true;
}

bool Pointf::MakeUnit()
{
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len == 0.0f) throw "ERROR: Pointf::MakeUnit(), Point=<0,0,0>";
    x /= len;
    y /= len;
    z /= len;
    return true;
}

void Pointf::RotateX(double a)
{
    // Sine and cosine are taken in double and narrowed once; the products below are then formed
    // from floats.
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    const float ny = y * c - z * s;
    const float nz = y * s + z * c;
    y = ny;
    z = nz;
}

void Pointf::RotateY(double a)
{
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    const float nx = x * c + z * s;
    const float nz = -x * s + z * c;
    x = nx;
    z = nz;
}

void Pointf::RotateZ(double a)
{
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    const float nx = x * c - y * s;
    const float ny = x * s + y * c;
    x = nx;
    y = ny;
}

void Pointf::RotateXDeg(double d)
{
    RotateX(degrees(d));
}

void Pointf::RotateYDeg(double d)
{
    RotateY(degrees(d));
}

void Pointf::RotateZDeg(double d)
{
    RotateZ(degrees(d));
}

bool Point2d::Normalize()
{
    const double len = Length();
    if (len == 0.0) return false;
    x /= len;
    y /= len;
    return true;
}

bool Point2d::MakeUnit()
{
    const double len = Length();
    if (len == 0.0) throw "ERROR: Point2d::MakeUnit(), Point=<0,0>";
    x /= len;
    y /= len;
    return true;
}

void Point2d::Rotate(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    const double nx = x * c - y * s;
    const double ny = x * s + y * c;
    x = nx;
    y = ny;
}

void Point2d::RotateDeg(double d)
{
    Rotate(degrees(d));
}

// Planar counterpart of Point::DistanceToSegment. From (0,0) to (10,0) with p (13,4), u = 130 /
// 100 = 1.3, so the foot is b, *t is 1 and the distance 5.
double Point2d::DistanceToSegment(const Point2d& b, const Point2d& p, Point2d* foot, double* t) const
{
    const Point2d v = b - *this;
    const double len = v.Length();
    double u = (p - *this).Dot(v) / (len * len);
    Point2d f;
    double dist;
    if (u < 0.0) {
        f = *this;
        dist = p.Distance(*this);
        u = 0.0;
    } else if (u > 1.0) {
        f = b;
        dist = p.Distance(b);
        u = 1.0;
    } else {
        f = *this + v * u;
        dist = p.Distance(f);
    }
    if (foot) *foot = f;
    if (t) *t = u;
    return dist;
}

// The coordinates are formatted by fmt, never by the stream's locale, so a
// comma locale set by the GUI toolkit cannot leak into the text form.
std::ostream& operator<<(std::ostream& os, const Point& p)
{
    // Has no effect on the text below, whose digits the format string fixes, but stays set on the
    // stream for later floating-point output.
    os.precision(3);
    return os << fmt::format("<{:.3f},{:.3f},{:.3f}>", p.x, p.y, p.z);
}

std::ostream& operator<<(std::ostream& os, const Pointf& p)
{
    os.precision(3);
    return os << fmt::format("<{:.3f},{:.3f},{:.3f}>", p.x, p.y, p.z);
}

std::ostream& operator<<(std::ostream& os, const Point2d& p)
{
    os.precision(3);
    return os << fmt::format("<{:.3f},{:.3f}>", p.x, p.y);
}
