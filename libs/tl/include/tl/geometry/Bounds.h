#pragma once
/// The axis-aligned 3-D box of the system (extent of meshes, polylines, faces,
/// stock, regions). Starts empty and grows by points and other boxes.
///
/// One valid flag per axis; the box is valid only when all three are set,
/// and every test except `ExtendX`/`ExtendY`/`ExtendZ` uses that combined
/// test. Containment and overlap tests are inclusive and false when a box
/// involved is not valid. Corners are returned by value. Coordinates are in
/// the caller's unit and frame. A plain value: any thread, no locking.

#include "tl/geometry/Point.h"

namespace tl {

class Bounds
{
public:
    /// The empty box: flags clear, both corners (0, 0, 0).
    Bounds() = default;
    /// The box spanning both points, whatever their order.
    Bounds(const Point& a, const Point& b);

    /// Back to the empty box.
    void Reset();
    /// True when all three axis flags are set.
    bool IsValid() const { return m_validX && m_validY && m_validZ; }

    /// Copies of the corners; (0, 0, 0) for an empty box (no validity test).
    Point GetMin() const { return m_min; }
    Point GetMax() const { return m_max; }
    /// max - min, component-wise.
    Point GetSize() const { return m_max - m_min; }
    /// (max + min) / 2, component-wise.
    Point GetCenter() const { return (m_max + m_min) / 2.0; }
    /// Product of the three extents; 0 for an empty box.
    double Volume() const;

    /// Adds a point. An invalid box (any flag clear) first restarts at p,
    /// discarding ranges gathered by `ExtendX`/`ExtendY`/`ExtendZ`. Strict
    /// comparisons: a NaN coordinate never replaces a corner afterwards.
    void Extend(const Point& p);
    void Extend(double x, double y, double z) { Extend(Point(x, y, z)); }
    /// Adds another box's corners; an invalid box changes nothing.
    void ExtendBounds(const Bounds& b);
    Bounds& operator+=(const Bounds& b)
    {
        ExtendBounds(b);
        return *this;
    }
    Bounds& operator+=(const Point& p)
    {
        Extend(p);
        return *this;
    }
    /// Grows one axis only and sets only that axis's flag.
    void ExtendX(double v);
    void ExtendY(double v);
    void ExtendZ(double v);
    /// Overwrite one z corner; the flags are untouched.
    void SetMinZ(double z) { m_min.z = z; }
    void SetMaxZ(double z) { m_max.z = z; }
    /// Multiplies both corners by f (e.g. 25.4 for inch to mm); the corners
    /// are not reordered for a negative factor.
    void Scale(double f);
    /// When valid: grows by d on both sides in x and y; z unchanged.
    void InflateXY(double d);

    bool Contains(const Bounds& b) const;
    /// As `Contains` on x and y only.
    bool ContainsXY(const Bounds& b) const;
    bool Contains(const Point& p) const;
    /// p.z is ignored.
    bool ContainsXY(const Point& p) const;
    /// Plan-view overlap; touching boxes overlap.
    bool OverlapsXY(const Bounds& b) const;
    /// Corners within 1e-5 of each other (`Point::IsNear`) and the same
    /// validity.
    bool operator==(const Bounds& b) const;

    /// A new box spanning both; an invalid operand is ignored.
    Bounds Union(const Bounds& b) const;
    /// The plan-view intersection, z range 0 to 0 (a copy of this box when
    /// both agree exactly in x and y). An invalid operand is no restriction.
    /// Boxes that do not overlap give the box spanning the gap between them:
    /// test `OverlapsXY` first when emptiness matters.
    Bounds IntersectionXY(const Bounds& b) const;

private:
    Point m_min;
    Point m_max;
    bool m_validX = false;
    bool m_validY = false;
    bool m_validZ = false;
};

} // namespace tl
