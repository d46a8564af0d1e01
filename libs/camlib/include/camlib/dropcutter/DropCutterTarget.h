#pragma once
/// `cam::DropCutterTarget`: the surface a cutter is dropped onto. A concrete
/// target implements the drop of one cutter-location point; everything that
/// works on whole paths (parallel path drops, line and segment sampling,
/// adaptive refinement) is built here on top of that one operation.
///
/// Units and frame: the calculation's frame and unit (millimetres in a job);
/// a "length" below is an XY length unless stated otherwise.
///
/// Thread rules: a target is built on one thread and then shared read-only;
/// `Drop` must be safe for concurrent calls on different points. The path
/// operations run parallel work on a temporary thread pool, each task writing
/// only its own points; the caller must not touch the path while they run.

#include "tl/geometry/Point.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class ArenaAllocator;
class CPolyline;

namespace tl {
class cl_point;
class drop_cutter;
class progress;
} // namespace tl

namespace cam {

class DropCutterTarget
{
public:
    /// A path of cutter-location points held by pointer; the points live in
    /// an `ArenaAllocator` (or on the heap) owned by the caller.
    using PointList = std::list<tl::cl_point*>;

    /// Takes the steep angle of the calculation settings (degrees) once.
    DropCutterTarget();
    virtual ~DropCutterTarget();
    DropCutterTarget(const DropCutterTarget&) = delete;
    DropCutterTarget& operator=(const DropCutterTarget&) = delete;

    /// Raises `point`'s z to the highest contact of `cutter` (axis at the
    /// point's XY) with the target, starting from the point's current z. On a
    /// contact also stores the contact kind, the height code of the contact
    /// normal and the marked flag, and returns true; otherwise leaves the
    /// point unchanged and returns false. `skipSupports` leaves the objects of
    /// support struts out. Safe for concurrent calls on different points.
    virtual bool Drop(tl::cl_point& point, const tl::drop_cutter& cutter, bool skipSupports) const = 0;

    /// Sets every point's z to `z` and drops it, in parallel chunks of 1000
    /// points. Advances `progress` (set up by the caller) by one step per
    /// point, once per chunk; a chunk that starts after the tree was killed
    /// does nothing, so its points keep their old z. Always true: callers
    /// learn of a cancel from the tree. `progress` may be empty.
    bool DropPath(PointList& path, const tl::drop_cutter& cutter, double z,
                  const std::shared_ptr<tl::progress>& progress) const;

    /// Densifies `polyline` so that no segment is longer than about `step`,
    /// drops every vertex from height `z` and replaces `polyline` by the
    /// result (x and y rounded to floats). A `step` that is not positive adds
    /// no points. Sets the steps of `progress` to the vertex count; chunks of
    /// 1000 vertices that start after a cancel are left undropped. True.
    bool DropPolyline(CPolyline& polyline, const tl::drop_cutter& cutter, double z, double step,
                      const std::shared_ptr<tl::progress>& progress) const;

    /// Appends the dropped samples of the straight line `start`-`end` (XY) to
    /// `path`: n = ceil(1 + length / step) and n + 1 samples evenly spaced,
    /// both ends included, each started at `z` and allocated in `arena`. A
    /// `step` that is not positive gives the two ends only. Calling thread.
    void DropLine(ArenaAllocator& arena, PointList& path, const Point& start, const Point& end, double step,
                  const tl::drop_cutter& cutter, double z) const;

    /// Appends to `points` the dropped samples start + i * step along the XY
    /// direction to `end`, for i = 0 .. (int)(1 + length / step) - 1, each
    /// started at `z`; the end itself is reached only when the length is a
    /// whole multiple of `step`. A `step` that is not positive gives the start
    /// only. Calling thread.
    void DropSegment(std::vector<tl::cl_point>& points, const Point& start, const Point& end, double step,
                     const tl::drop_cutter& cutter, double z) const;

    /// Refines a dropped path in place: inserts dropped midpoints (started at
    /// `zStart`, allocated in `arena`) where the profile bends or is steep,
    /// until segments are no longer than `minStep`. Paths of fewer than 4
    /// points are left alone. Runs stretches of 100 points in parallel;
    /// `progress` may be empty, and a killed tree leaves the path partly
    /// refined. Always true.
    bool RefinePath(ArenaAllocator& arena, PointList& path, double minStep, tl::drop_cutter cutter,
                    double zStart, const std::shared_ptr<tl::progress>& progress) const;

    /// Refines a row of dropped points on the calling thread, replacing
    /// `points` by the result: each segment is split at its dropped midpoint
    /// (started at `zStart`) while it is longer than `minStep` and steep, or
    /// its midpoint lies more than `splitTol` off the chord; a midpoint
    /// within `flatTol` of the chord is dropped. At most 14 levels deep.
    /// `progress` may be empty; a killed tree stops the refinement and leaves
    /// `points` holding the refined part only. Always true.
    bool RefinePath(std::vector<tl::cl_point>& points, double minStep, tl::drop_cutter cutter, double zStart,
                    double splitTol, double flatTol, const std::shared_ptr<tl::progress>& progress) const;

    /// The steep angle in radians and its cosine, fixed at construction.
    double GetSteepAngle() const { return steepAngle_; }
    double GetCosSteepAngle() const { return cosSteepAngle_; }

private:
    struct RefineContext;
    struct SegmentContext;

    bool DropPath(CPolyline& path, const tl::drop_cutter& cutter, double z,
                  const std::shared_ptr<tl::progress>& progress) const;

    bool SplitSegment(const RefineContext& ctx, PointList& path, PointList::iterator a,
                      PointList::iterator b) const;
    bool RefineTriple(const RefineContext& ctx, PointList& path, PointList::iterator a, PointList::iterator b,
                      PointList::iterator c, int depth, bool firstHalfSeen) const;
    bool RefineStraightHalf(const RefineContext& ctx, PointList& path, PointList::iterator a,
                            PointList::iterator b, int depth) const;
    bool RefineRange(const RefineContext& ctx, PointList& path, std::int64_t& steps) const;
    int RefineSegment(const SegmentContext& ctx, std::vector<tl::cl_point>& output, const tl::cl_point& end,
                      int depth) const;

    double steepAngle_ = 0.0;
    double cosSteepAngle_ = 1.0;
};

} // namespace cam
