#pragma once
/// Geometry of DXF entities: the records kept for circles, arcs and ellipses
/// when curves are not segmented, and the curve helpers the entity readers
/// of `DxfReader` use (bulge arcs, the arbitrary-axis frame, B-spline
/// evaluation).
///
/// Coordinates are in the drawing's own units; angles in the records are
/// degrees as in the file, parameters of the helpers radians. All functions
/// are pure and may be called from any thread.

#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"

#include <vector>

/// A circle kept as a record.
struct DxfCircle
{
    Point center;
    double radius = 0.0;
};

/// An arc kept as a record; angles in degrees, counter-clockwise from start
/// to end about the extrusion direction.
struct DxfArc
{
    Point center;
    Point extrusion;
    double radius = 0.0;
    double startAngle = 0.0;
    double endAngle = 0.0;
};

/// An ellipse kept as a record; the major axis end point is relative to the
/// center, the parameters are radians.
struct DxfEllipse
{
    Point center;
    double ratio = 0.0;
    double majorX = 0.0;
    double majorY = 0.0;
    double startParameter = 0.0;
    double endParameter = 0.0;
};

/// The value by which the polyline reader marks a coordinate or bulge that
/// the file did not give.
constexpr double kDxfNotGiven = 123456.0;

/// The most points one segmented curve (arc, bulge arc, spline) receives. A
/// tiny tolerance against a huge radius would otherwise ask for billions.
constexpr int kDxfMaxCurvePoints = 1000000;

/// The highest spline degree the reader evaluates; higher degrees are
/// refused as malformed.
constexpr int kDxfMaxSplineDegree = 30;

/// Appends to `polyline` the interior points of the arc from `p1` to `p2`
/// whose included angle is 4 atan(bulge) (positive: counter-clockwise), at
/// equal angle steps so that the chord error stays within `tolerance`; every
/// point takes p1's z. The caller appends p2 itself. Nothing is added for a
/// zero or nearly zero bulge, for a radius above 10000, or when the two
/// points coincide in XY or are not finite.
void AddBulgeArc(const Point& p1, const Point& p2, double bulge, CPolyline& polyline, double tolerance);

/// The x and y axes of the entity coordinate system of the extrusion
/// direction `normal` (not normalised first), each of unit length.
void ArbitraryAxis(const Point& normal, Point& xAxis, Point& yAxis);

/// The Cox-de Boor basis values of degree `degree` at parameter `t` over
/// `knots`: one value per knot, 0 where no basis function is defined.
std::vector<double> SplineBasis(double t, int degree, const std::vector<double>& knots);

/// The rational B-spline point at `t`: the weighted mean of the control
/// points (x, y) with the basis values of `SplineBasis` times the weights.
/// Only control points that have a basis value and a weight take part. Where
/// every contribution is zero the point is undefined and comes back as NaN.
Point2d EvaluateSpline(double t, int degree, const std::vector<double>& knots,
                       const std::vector<double>& weights, const std::vector<double>& x,
                       const std::vector<double>& y);
