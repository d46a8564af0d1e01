#pragma once
/// Arc fitting: finds circular arcs in XY inside a polyline so that runs of
/// points can be written as arc moves. An acceptable arc is a run of at least
/// `minPoints` points on one horizontal level (z range at most `zTol`), on a
/// circle within `tol`, turning one way, long enough, with a radius in range
/// and a sweep large enough that a chord would not do.
///
/// Distances are XY distances in the polyline's length unit; z only enters
/// the flatness test. Angles of the settings are degrees, the sweep of a
/// result radians. A fitter holds settings only: `FitArc` is const and may be
/// called from several threads at once.

#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"

/// A circular arc found in a polyline.
struct FittedArc
{
    Point2d centre;
    /// XY of the polyline's points at firstIndex and lastIndex.
    Point2d start;
    Point2d end;
    double radius = 0.0;
    /// Radians, positive counter-clockwise; +-2 pi for a full circle.
    double sweep = 0.0;
    /// Root mean square of the radial deviations of the covered points.
    double rms = 0.0;
    int firstIndex = 0;
    int lastIndex = 0;
    bool ccw = false;
};

/// The limits of arc fitting that the drop-cutter core keeps as process-wide
/// calculation settings, relative to a caller's reference length. The
/// defaults are the settings' values at start.
struct ArcFitLimits
{
    /// Fewest points of an arc.
    int minPoints = 12;
    /// Shortest XY length of an arc, times the reference length.
    double minLengthFactor = 1.0;
    /// Smallest sweep, degrees.
    double minAngle = 15.0;
    /// Smallest and largest radius, times the reference length.
    double minRadiusFactor = 0.5;
    double maxRadiusFactor = 100.0;
};

class ArcFitter
{
public:
    /// tol: radial deviation, straightness and chord sag; zTol: largest z
    /// range of an arc's points; minPoints: points of the first fit (2 or
    /// fewer finds nothing); minRadius, maxRadius: accepted radii; minLength:
    /// shortest XY length (0 or less switches the test off); minAngle:
    /// smallest sweep in degrees.
    ArcFitter(double tol, double zTol, int minPoints, double minRadius, double maxRadius, double minLength,
              double minAngle);

    /// A fitter for the caller's tolerance and reference length `length`,
    /// with the limits scaled from `limits`.
    static ArcFitter FromLimits(double tol, double zTol, double length, const ArcFitLimits& limits = {});

    /// The first acceptable arc whose first point is at or after `start`:
    /// true with `arc` filled, false when there is none (then `arc` may be
    /// partly written and must not be used).
    bool FitArc(const CPolyline& poly, unsigned start, FittedArc& arc) const;

    /// One fit with zTol 1e-8 and maxRadius 1000 * minRadius.
    static bool FitArc(const CPolyline& poly, unsigned start, FittedArc& arc, double tol, int minPoints,
                       double minRadius, double minLength, double minAngle);

    double tol;
    int minPoints;
    double minRadius;
    double maxRadius;
    double minLength;
    double minAngle;
    double zTol;

private:
    bool FitCircleToRun(const CPolyline& p, int first, int last, Point& centre, double& radius) const;
    void RefineCentre(const CPolyline& p, int first, int last, double extent, Point& centre,
                      int levels) const;
    bool IsStraightRun(const CPolyline& p, int first, int last) const;
};
