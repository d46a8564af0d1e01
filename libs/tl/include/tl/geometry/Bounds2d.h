#pragma once
/// Axis-aligned plan-view box of `Point2d` values, the 2-D counterpart of
/// `tl::Bounds` with a single valid flag.
///
/// An empty box has the flag clear and both corners at (0, 0); it grows by
/// `Extend`. While valid, the minimum is at most the maximum on both axes,
/// except after `Scale` by a negative factor, which does not reorder the
/// corners. Coordinates carry the caller's length unit. A plain value type:
/// one thread at a time, concurrent reads are safe.

#include "tl/geometry/Point.h"

class Bounds2d
{
public:
    /// The empty box.
    Bounds2d() = default;
    /// The empty box extended by `a`, then by `b`: the corners are ordered
    /// whatever the order of the points.
    Bounds2d(const Point2d& a, const Point2d& b);

    /// Back to the empty box (flag clear, corners at the origin).
    void Reset();
    /// On an empty box both corners become `p` and the box turns valid; then
    /// each coordinate of the corners is widened to take in `p`.
    void Extend(const Point2d& p);
    void Extend(double x, double y);
    /// Extends by the corners of `other` when it is valid; an empty `other`
    /// changes nothing.
    void ExtendBounds(const Bounds2d& other);
    Bounds2d& operator+=(const Point2d& p);
    Bounds2d& operator+=(const Bounds2d& other);

    /// The corners by value (the origin for an empty box).
    Point2d GetMin() const { return m_min; }
    Point2d GetMax() const { return m_max; }
    /// Maximum minus minimum.
    Point2d GetSize() const;
    /// (Maximum + minimum) / 2.
    Point2d GetCenter() const;
    /// max.x - min.x, max.y - min.y and their product; 0 for an empty box.
    double Width() const;
    double Height() const;
    double Area() const;
    bool IsValid() const { return m_valid; }

    /// Multiplies both coordinates of both corners by `factor`, valid or not;
    /// a negative factor leaves the corners swapped.
    void Scale(double factor);
    /// On a valid box moves the minimum down and the maximum up by `d` on x
    /// and y; an empty box stays empty.
    void Inflate(double d);

    /// Both valid and `other` lies inside this box, borders included.
    bool Contains(const Bounds2d& other) const;
    /// Valid and `p` lies inside, borders included.
    bool Contains(const Point2d& p) const;
    /// Both valid and the boxes overlap on x and y; touching boxes overlap.
    bool Overlaps(const Bounds2d& other) const;
    /// The common part of the two boxes. An empty operand restricts nothing
    /// (the result is the other box). Emptiness is not reported: for boxes
    /// apart on an axis the result spans the gap there, so callers that care
    /// test `Overlaps` first.
    Bounds2d Intersection(const Bounds2d& other) const;
    /// The box spanning both; an empty operand is ignored.
    Bounds2d Union(const Bounds2d& other) const;
    /// Corresponding corners at most 1e-5 apart and equal valid flags.
    bool operator==(const Bounds2d& other) const;

private:
    Point2d m_min;
    Point2d m_max;
    bool m_valid = false;
};
