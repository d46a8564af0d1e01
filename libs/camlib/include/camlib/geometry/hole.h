#pragma once
/// Drill holes found in the part model: the `hole` record, the fit that
/// accepts a circular edge loop as a hole, and the merge of holes found more
/// than once (the top and bottom loops of one bore, or the same hole in two
/// mesh objects).
///
/// Lengths are in the model's unit (millimetres in a job), positions in the
/// model's frame, XY only for the centre. Plain values and free functions
/// without state: any thread, one list per thread.

#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"

#include <cstdint>
#include <vector>

struct hole
{
    /// Centre in XY.
    Point2d p;
    /// Bottom and top height; set by `FitHole`.
    double zmin = 0.0;
    double zmax = 0.0;
    /// Set by `FitHole`.
    double diameter = 0.0;
    /// The hole takes part in drilling.
    bool enabled = true;
    /// 0 not classified, 1 blind, 2 through, 3 countersink.
    std::int32_t type = 0;
    /// The edge loops that make up the hole.
    std::vector<CPolylinef> profiles;

    /// Widens the height range to hold the other hole's and appends its
    /// profiles; position, diameter, enabled flag and type stay.
    void Merge(const hole& other);
};

/// Accepts `loop` as a hole when it has at least `minPoints` points, its XY
/// box is square within 20 x `tolerance`, and its points lie at nearly one
/// XY distance from the box centre (largest minus smallest at most
/// `tolerance`, or under 2 % of their sum). Then `h` gets the centre, the
/// diameter (smallest plus largest distance), the z range of the loop and
/// the loop appended to its profiles; true. Otherwise false and `h` is left
/// as it was (also for non-finite points).
bool FitHole(hole& h, const CPolylinef& loop, double tolerance, int minPoints);

/// Merges every pair of holes whose centres lie at most `tolerance` apart
/// and whose diameters differ by at most `tolerance`: the later one is
/// merged into the earlier (`hole::Merge`) and erased. Always true.
bool MergeDuplicateHoles(std::vector<hole>& holes, double tolerance);
