#pragma once
/// Gradual entries into material: a ramp back and forth along the start of
/// the path about to be cut, and a helix circling down around its first
/// point. Both are plain polylines from a top height down to the path's first
/// point; the caller turns them into moves.
///
/// Lengths are in the unit of the points given; angles in degrees. Pure
/// computation on the caller's data: any thread, no shared state.

#include "tl/geometry/Polyline.h"

/// One ramp request and its result.
struct RampEntry
{
    /// Copies the path; angle 3, leg length 25, empty ramp.
    explicit RampEntry(const CPolyline& path);

    /// Descent angle against the horizontal, degrees.
    double angle = 3.0;
    /// Nominal length of one leg of the back-and-forth ramp on a closed path.
    double legLength = 25.0;
    /// The path cut after the entry; the ramp ends at its first point.
    CPolyline path;
    /// Result: from the top height down to the first point of `path`; empty
    /// when the caller must plunge.
    CPolyline ramp;
};

/// Fills `entry.ramp` with a descent from `topZ` that ends at the path's
/// first point at `bottomZ`: a zig-zag out and back along an open path, legs
/// back and forth along a closed one. An angle below 0.25 is raised to 0.25
/// (and kept in the record). The ramp is left empty, with true, for an angle
/// of 90 or more, for a path without plan-view length and for heights that
/// are not finite: the caller plunges. No point of the ramp lies below the
/// path point it follows. False, with an empty ramp, for a path of fewer than
/// 2 points.
bool MakeRampEntry(RampEntry& entry, double topZ, double bottomZ);

/// Clears `out` and fills it with a helix of the given diameter descending
/// from about `topZ` (at most one step's rise above it) at `angleDeg`
/// (raised to 0.25 when below) to `centre`, ending with a move in from the
/// circle to the centre. `counterClockwise` turns the descent counter-
/// clockwise seen from +Z. `out` stays empty when `topZ` is not above
/// `centre.z`, when the radius is 0.0375 or less (no usable angular step),
/// when the angle is 90 or more (a vertical helix is a plunge) or when an
/// input is not finite.
void AppendHelix(CPolyline& out, const Point& centre, double topZ, double diameter, double angleDeg,
                 bool counterClockwise);
