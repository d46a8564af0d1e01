#pragma once
/// Arc-fitted move emission: hands a finished toolpath polyline to a
/// `PathLinker`, written with XY arc moves wherever a run of its points lies
/// on a circle and with straight feeds elsewhere.
///
/// Lengths are in the polyline's unit (the setup's program frame). The arc
/// fitter's limits come from the process-wide calculation settings, scaled
/// by the caller's reference radius (the cutter's largest radius).
///
/// Thread rules: used by the one thread that calculates an operation, like
/// the path linker it feeds.

#include "tl/geometry/Polyline.h"

class PathLinker;

/// An operation's choice of arc fitting, carried to where its polylines are
/// handed to the path linker.
class ArcFitSettings
{
public:
    /// `tolerance`: the operation's tolerance (straight stretches are
    /// simplified with it times the simplify factor); `arcTolerance`: the
    /// fitter's radial tolerance, also the XY distance under which an arc's
    /// ends meet (a full circle); `zTolerance`: the largest height range of an
    /// arc's points; `referenceRadius`: the cutter's largest radius;
    /// `linker`: receives the paths, not owned, must not be null and must
    /// outlive these settings. Arc fitting starts enabled.
    ArcFitSettings(double tolerance, double arcTolerance, double zTolerance, double referenceRadius,
                   PathLinker* linker);

    void SetEnabled(bool enabled) { m_enabled = enabled; }

    /// Enabled: `AddArcFittedPath` with the stored values. Disabled: the
    /// polyline unchanged (`PathLinker::AddPolyline`; it must not be empty).
    void AppendMoves(const CPolyline& polyline) const;

private:
    double m_tolerance;
    double m_arcTolerance;
    double m_zTolerance;
    double m_referenceRadius;
    PathLinker* m_linker;
    bool m_enabled = true;
};

/// Splits `polyline` into stretches that an arc fits and stretches that stay
/// straight and adds them to `linker` as one path (from the polyline's first
/// to its last point): arcs as `CArcMoveXY` at the height of their first
/// point (a full circle as two half turns), straight stretches as one
/// simplified `CMultiLinearMove` each. Adds nothing for fewer than 2 points.
void AddArcFittedPath(const CPolyline& polyline, double tolerance, double arcTolerance, double zTolerance,
                      double referenceRadius, PathLinker& linker);
