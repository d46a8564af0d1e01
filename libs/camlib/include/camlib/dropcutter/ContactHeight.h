#pragma once
/// Contact heights of simple cutter parts against single primitives: how high
/// a part stands when it is lowered along the vertical axis through (x, y)
/// until it rests on a vertex, an edge or a triangle. The bounding-volume
/// drop target takes a cutter apart into these parts.
///
/// Lengths are in the caller's unit (millimetres in the calculation); all
/// points are in the model frame. Every function is pure, allocates nothing
/// and may run on any thread. Minus infinity stands for "no contact".

#include "tl/geometry/Point.h"

/// A flat-bottomed cylinder (`flat`) or a sphere whose lowest point is the
/// part's bottom.
struct CylinderPart
{
    double radius = 0.0;
    bool flat = true;
    /// Height of the part's bottom above the cutter tip.
    double zOffset = 0.0;
};

/// A bull nose: a torus tube of radius `minorRadius` around a flat bottom,
/// `majorRadius` measured from the axis to the outer edge.
struct TorusPart
{
    double majorRadius = 0.0;
    double minorRadius = 0.0;
    double zOffset = 0.0;
};

/// A frustum: flat bottom disc of `bottomRadius`, side rising to `topRadius`
/// at `height` above the bottom.
struct ConePart
{
    double bottomRadius = 0.0;
    double topRadius = 0.0;
    double height = 0.0;
    double zOffset = 0.0;
};

/// The radius within which each part can touch anything.
inline double Reach(const CylinderPart& part)
{
    return part.radius;
}
inline double Reach(const TorusPart& part)
{
    return part.majorRadius;
}
inline double Reach(const ConePart& part)
{
    return part.topRadius;
}

/// r grown by 2^-48 * (|x| + |y| + r), so that a primitive exactly at the
/// reach still counts despite rounding; a negative r is returned unchanged.
double PaddedRadius(double x, double y, double r);

/// Whether (qx, qy) lies in the XY projection of the triangle. Points on an
/// edge and every point of a degenerate triangle count as inside.
bool PointInTriangleXY(const Point& p0, const Point& p1, const Point& p2, double qx, double qy);

/// The z of the part's bottom when the part, lowered along the vertical axis
/// through (x, y), rests on the vertex `p`; minus infinity when out of reach.
double ContactHeight(const CylinderPart& part, const Point& p, double x, double y);
double ContactHeight(const TorusPart& part, const Point& p, double x, double y);
double ContactHeight(const ConePart& part, const Point& p, double x, double y);

/// The same for the edge from p0 to p1 (its end points included).
double ContactHeight(const CylinderPart& part, const Point& p0, const Point& p1, double x, double y);
double ContactHeight(const TorusPart& part, const Point& p0, const Point& p1, double x, double y);
double ContactHeight(const ConePart& part, const Point& p0, const Point& p1, double x, double y);

/// The same for the interior of the triangle p0, p1, p2: a contact on its
/// boundary, or with a vertical or degenerate triangle, gives minus infinity
/// (the edges and vertices are primitives of their own).
double ContactHeight(const CylinderPart& part, const Point& p0, const Point& p1, const Point& p2, double x,
                     double y);
double ContactHeight(const TorusPart& part, const Point& p0, const Point& p1, const Point& p2, double x,
                     double y);
double ContactHeight(const ConePart& part, const Point& p0, const Point& p1, const Point& p2, double x,
                     double y);
