#pragma once
/// The three coordinate value types of the system: `Point` (three doubles, the
/// working type of all geometry), `Pointf` (three floats, the storage type of
/// meshes and float polylines) and `Point2d` (two doubles, plan-view work).
///
/// Plain structures with public coordinates: copied by value, no allocation,
/// no virtual calls. Coordinates carry whatever length unit the caller uses;
/// angles are radians unless the name ends in `Deg`. Two points are "near"
/// when their Euclidean distance is at most 1e-5 (`IsNear`) and "differ" when
/// it is above 1e-5 (`Differs`); `operator==` compares exactly. Any value,
/// infinities and NaN included, may be held; nothing checks for them.
///
/// Thread rules: values only; a value shared between threads needs the
/// caller's own synchronisation.
///
/// `MakeUnit` of a zero-length point throws a `const char*` message (not an
/// exception object), e.g. "ERROR: Point::MakeUnit(), Point=<0,0,0>". Callers
/// that cannot rule out a zero vector use `Normalize`.

#include <cmath>
#include <iosfwd>

struct Pointf;
struct Point2d;

/// The nearness tolerance shared by the three point types.
constexpr double TL_POINT_NEAR = 1e-5;

struct Point
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    Point() = default;
    Point(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    /// Widens each coordinate exactly.
    Point(const Pointf& p);

    /// (p.x, p.y, 0).
    static Point FromXY(const Point2d& p);

    Point operator+(const Point& b) const { return {x + b.x, y + b.y, z + b.z}; }
    Point operator-(const Point& b) const { return {x - b.x, y - b.y, z - b.z}; }
    Point operator*(double s) const { return {x * s, y * s, z * s}; }
    Point operator/(double s) const { return {x / s, y / s, z / s}; }
    Point& operator+=(const Point& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    Point& operator-=(const Point& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    Point& operator*=(double s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Point& operator/=(double s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    double Dot(const Point& b) const { return x * b.x + y * b.y + z * b.z; }
    Point Cross(const Point& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
    /// z component of the cross product of the two XY projections.
    double CrossZ(const Point& b) const { return x * b.y - y * b.x; }

    double LengthSquared() const { return x * x + y * y + z * z; }
    double Length() const { return std::sqrt(LengthSquared()); }
    double DistanceSquared(const Point& b) const
    {
        const double dx = b.x - x, dy = b.y - y, dz = b.z - z;
        return dx * dx + dy * dy + dz * dz;
    }
    double Distance(const Point& b) const { return std::sqrt(DistanceSquared(b)); }
    /// Squared distance of the XY projections; z ignored.
    double DistanceSquaredXY(const Point& b) const
    {
        const double dx = b.x - x, dy = b.y - y;
        return dx * dx + dy * dy;
    }
    /// Distance of the XY projections; z ignored.
    double DistanceXY(const Point& b) const { return std::sqrt(DistanceSquaredXY(b)); }

    /// Exact comparison of all three coordinates, no tolerance.
    bool operator==(const Point& b) const { return x == b.x && y == b.y && z == b.z; }
    /// At most 1e-5 apart; false when the distance is NaN.
    bool IsNear(const Point& b) const { return Distance(b) <= TL_POINT_NEAR; }
    /// More than 1e-5 apart; false when the distance is NaN. Deliberately not
    /// the negation of `operator==`.
    bool Differs(const Point& b) const { return Distance(b) > TL_POINT_NEAR; }
    /// Same as `Differs`.
    bool operator!=(const Point& b) const { return Differs(b); }

    /// 1 gives y, 2 gives z, every other value gives x.
    double Coord(int axis) const { return axis == 1 ? y : (axis == 2 ? z : x); }

    /// Scales to unit length and returns true; returns false and leaves the
    /// point unchanged when its length is exactly 0.
    bool Normalize();
    /// Scales to unit length and returns true; throws the `const char*`
    /// "ERROR: Point::MakeUnit(), Point=<0,0,0>" for a zero length, leaving
    /// the point unchanged.
    bool MakeUnit();

    /// Right-handed rotations in place about the coordinate axes (radians).
    void RotateX(double a);
    void RotateY(double a);
    void RotateZ(double a);
    /// Rotated copies; the point itself is unchanged.
    Point RotatedX(double a) const;
    Point RotatedY(double a) const;
    Point RotatedZ(double a) const;
    /// The same in degrees (a = d * pi / 180).
    void RotateXDeg(double d);
    void RotateYDeg(double d);
    void RotateZDeg(double d);

    /// 3-D distance from p to the segment from this point A to b. The
    /// parameter t = ((p - A).(b - A)) / |b - A|^2 is clamped to [0, 1]; the
    /// foot on the segment and the clamped t are written when asked for.
    /// A segment of zero length is not guarded: t, foot and result are NaN,
    /// which a running minimum never takes.
    double DistanceToSegment(const Point& b, const Point& p, Point* foot = nullptr,
                             double* t = nullptr) const;

    /// The point of the line through this point p0 and p1 that comes closest
    /// to the Z axis in XY, with its parameter t (point = p0 + t (p1 - p0));
    /// false for a zero or vertical direction (within 1e-8), outputs then
    /// unwritten.
    bool ClosestPointToZAxis(const Point& p1, Point& point, double& t) const;
};

struct Pointf
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Pointf() = default;
    Pointf(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    /// Rounds each coordinate to the nearest float.
    explicit Pointf(const Point& p)
        : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)), z(static_cast<float>(p.z))
    {}

    Pointf operator+(const Pointf& b) const { return {x + b.x, y + b.y, z + b.z}; }
    Pointf operator-(const Pointf& b) const { return {x - b.x, y - b.y, z - b.z}; }
    /// The scalar is rounded to float first; the products are float.
    Pointf operator*(double s) const
    {
        const float f = static_cast<float>(s);
        return {x * f, y * f, z * f};
    }
    Pointf operator/(double s) const
    {
        const float f = static_cast<float>(s);
        return {x / f, y / f, z / f};
    }
    Pointf& operator+=(const Pointf& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    Pointf& operator*=(double s)
    {
        const float f = static_cast<float>(s);
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }

    /// Computed entirely in float.
    float Dot(const Pointf& b) const { return x * b.x + y * b.y + z * b.z; }
    Pointf Cross(const Pointf& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }

    /// Float sum of the float squares, widened.
    double LengthSquared() const { return static_cast<double>(x * x + y * y + z * z); }
    double Length() const { return std::sqrt(LengthSquared()); }
    /// Float differences and squares, summed in double (x, then y, then z).
    double DistanceSquared(const Pointf& b) const
    {
        const float dx = b.x - x, dy = b.y - y, dz = b.z - z;
        return static_cast<double>(dx * dx) + static_cast<double>(dy * dy) + static_cast<double>(dz * dz);
    }
    double Distance(const Pointf& b) const { return std::sqrt(DistanceSquared(b)); }
    double DistanceSquaredXY(const Pointf& b) const
    {
        const float dx = b.x - x, dy = b.y - y;
        return static_cast<double>(dx * dx) + static_cast<double>(dy * dy);
    }
    double DistanceXY(const Pointf& b) const { return std::sqrt(DistanceSquaredXY(b)); }

    bool operator==(const Pointf& b) const { return x == b.x && y == b.y && z == b.z; }
    bool IsNear(const Pointf& b) const { return Distance(b) <= TL_POINT_NEAR; }
    bool Differs(const Pointf& b) const { return Distance(b) > TL_POINT_NEAR; }

    /// As for `Point`, in float. `MakeUnit` throws the `const char*`
    /// "ERROR: Pointf::MakeUnit(), Point=<0,0,0>".
    bool Normalize();
    bool MakeUnit();

    /// sin and cos are taken in double and rounded to float; products and
    /// sums are float.
    void RotateX(double a);
    void RotateY(double a);
    void RotateZ(double a);
    void RotateXDeg(double d);
    void RotateYDeg(double d);
    void RotateZDeg(double d);

    /// As `Point::ClosestPointToZAxis`, computed in float; the results are
    /// widened to double.
    bool ClosestPointToZAxis(const Pointf& p1, Point& point, double& t) const;
};

struct Point2d
{
    double x = 0.0;
    double y = 0.0;

    Point2d() = default;
    Point2d(double x_, double y_) : x(x_), y(y_) {}
    /// Element 0 is x, element 1 is y.
    explicit Point2d(const double (&v)[2]) : x(v[0]), y(v[1]) {}
    /// x and y copied, z dropped.
    explicit Point2d(const Point& p) : x(p.x), y(p.y) {}

    Point2d operator+(const Point2d& b) const { return {x + b.x, y + b.y}; }
    Point2d operator-(const Point2d& b) const { return {x - b.x, y - b.y}; }
    Point2d operator*(double s) const { return {x * s, y * s}; }
    Point2d operator/(double s) const { return {x / s, y / s}; }
    Point2d& operator+=(const Point2d& b)
    {
        x += b.x;
        y += b.y;
        return *this;
    }
    Point2d& operator-=(const Point2d& b)
    {
        x -= b.x;
        y -= b.y;
        return *this;
    }
    Point2d& operator*=(double s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    Point2d& operator/=(double s)
    {
        x /= s;
        y /= s;
        return *this;
    }

    double Dot(const Point2d& b) const { return x * b.x + y * b.y; }
    /// x * b.y - y * b.x.
    double Cross(const Point2d& b) const { return x * b.y - y * b.x; }
    double LengthSquared() const { return x * x + y * y; }
    double Length() const { return std::sqrt(LengthSquared()); }
    double DistanceSquared(const Point2d& b) const
    {
        const double dx = b.x - x, dy = b.y - y;
        return dx * dx + dy * dy;
    }
    double Distance(const Point2d& b) const { return std::sqrt(DistanceSquared(b)); }
    /// Plan-view distance to a 3-D point; its z is ignored.
    double Distance(const Point& p) const { return Distance(Point2d(p.x, p.y)); }
    double Distance(double px, double py) const { return Distance(Point2d(px, py)); }

    bool operator==(const Point2d& b) const { return x == b.x && y == b.y; }
    bool IsNear(const Point2d& b) const { return Distance(b) <= TL_POINT_NEAR; }
    bool Differs(const Point2d& b) const { return Distance(b) > TL_POINT_NEAR; }

    /// As for `Point`. `MakeUnit` throws the `const char*`
    /// "ERROR: Point2d::MakeUnit(), Point=<0,0>".
    bool Normalize();
    bool MakeUnit();

    /// Counter-clockwise rotation about the origin, in place.
    void Rotate(double a);
    void RotateDeg(double d);

    /// 2-D distance from p to the segment from this point A to b, as
    /// `Point::DistanceToSegment`; the divisor is the square of the computed
    /// length |b - A|. Not guarded against a zero-length segment (NaN).
    double DistanceToSegment(const Point2d& b, const Point2d& p, Point2d* foot = nullptr,
                             double* t = nullptr) const;
};

inline Point::Point(const Pointf& p) : x(p.x), y(p.y), z(p.z) {}

inline Point Point::FromXY(const Point2d& p)
{
    return {p.x, p.y, 0.0};
}

/// Text form "<x,y,z>" (or "<x,y>") with three decimals and '.' as the decimal
/// separator whatever the locale. The stream's precision is left at 3 and its
/// format flags are kept.
std::ostream& operator<<(std::ostream& os, const Point& p);
std::ostream& operator<<(std::ostream& os, const Pointf& p);
std::ostream& operator<<(std::ostream& os, const Point2d& p);
