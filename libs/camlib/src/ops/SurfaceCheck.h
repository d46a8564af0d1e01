#pragma once
// Whether straight feeds between traced cutter locations stay out of the
// part, and the refinement of traced paths that keeps them out, shared by the
// operations that cut along traced contours.
//
// Millimetres, setup frame. A check holds a shared reference to the
// geometry, which must be finalized; its methods are const and may run on
// any thread that may drop against that geometry.

#include "camlib/dropcutter/clGeometry.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "tl/geometry/Polyline.h"

#include <memory>
#include <vector>

// Two cutter locations a net cell apart in XY may lie on either side of a
// wall's foot: one on the floor, the other where the crease along the wall's
// top edge comes down into the corner. A straight feed between them runs down
// inside the wall by up to a net cell. At samples no farther apart than the
// tolerance, the cutter shrunk by the tolerance all round must not touch the
// part. Measured across the surface rather than in height, so that brushing a
// vertical wall within the tolerance does not count.
class SurfaceCheck
{
public:
    /// `cutter` is the cutter the path was traced with; drops for refinement
    /// start at `floorZ`.
    SurfaceCheck(std::shared_ptr<tl::cl_geometry> geometry, const tl::drop_cutter& cutter, double tolerance,
                 double floorZ);

    /// True when the straight feed from `a` to `b` keeps out of the part.
    bool Clear(const Point& a, const Point& b) const;

    /// Appends to `out` the stretches of `path` between the segments that
    /// cut into the part. A traced path runs straight between points that
    /// rest on the part; where the part bends between them, the segment is
    /// refined at midpoints dropped again, and only what still cuts in at
    /// the smallest step (the tolerance over the step divisor) is left out.
    /// A lone point left between two such segments is no cut and is dropped.
    void AppendClearPieces(const CPolyline& path, std::vector<CPolyline>& out) const;

    /// The same for an outline: a closed `path` that stays whole is appended
    /// to `closedOut`; its pieces, or those of an open path, to `openOut`,
    /// a closed path's last piece carried on across its start.
    void AppendClearOutline(const CPolyline& path, bool closed, std::vector<CPolyline>& closedOut,
                            std::vector<CPolyline>& openOut) const;

private:
    bool Refine(const Point& a, const Point& b, CPolyline& out, int depth) const;

    std::shared_ptr<tl::cl_geometry> m_geometry;
    double m_spacing;
    double m_minStep;
    double m_floor;
    tl::drop_cutter m_cutter;
    tl::drop_cutter m_shrunk;
};
