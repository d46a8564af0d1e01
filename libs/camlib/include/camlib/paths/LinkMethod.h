#pragma once
/// Link methods: whether the tool may go from the end of one cutting path to
/// the start of the next while staying down (feeding) instead of retracting,
/// crossing at the retract height and plunging again, and if so along which
/// polyline. The path linker asks its methods in turn and takes the first
/// yes.
///
/// Kinds: `NoLinker` never links; `DirectLinker` links close points with a
/// straight move (it does not look at the surface); `ParallelPathLinker`
/// follows the dropped surface between neighbouring passes of a raster;
/// `ClearanceLinker` lifts to a small clearance above the higher end,
/// crosses at that height wherever the dropped surface stays below it, and
/// comes down.
///
/// Units and frame: the calculation's (the frame and unit of the drop
/// target and of the paths).
///
/// Thread rules: link methods keep no state between calls. `Link` is called
/// by the one thread that calculates an operation; it only reads the
/// context, the region and the drop target. The refinement inside a
/// parallel link may use the thread pool.

#include "camlib/dropcutter/drop_cutter.h"
#include "tl/geometry/Point.h"

#include <memory>

class CPolyline;

namespace cam {
class DropCutterTarget;
} // namespace cam

namespace MachineRegion {
class Polylines;
} // namespace MachineRegion

/// What the surface-following link methods read; built by the operation
/// once per calculation and kept alive, unchanged, while its path linker
/// runs.
struct LinkContext
{
    /// The part's drop target; a link method refuses while it is empty.
    std::shared_ptr<cam::DropCutterTarget> m_target;
    /// The region links must stay inside; not owned. A link method refuses
    /// while it is null.
    const MachineRegion::Polylines* m_region = nullptr;
    /// Kept here by some operations for their own use; not read by the links.
    Point m_point;
    /// Kept here by some operations for their own use; not read by the links.
    double m_length = 0.01;
    /// Lowest z of the operation's working box: samples start here before
    /// they are dropped.
    double m_floorZ = 0.0;
    /// Highest z of that box: no link point lies above it.
    double m_topZ = 0.0;
    /// Tolerance with which a link polyline is simplified.
    double m_simplifyTolerance = 0.0;
    /// The cutter of the operation's tool.
    tl::drop_cutter m_cutter;
    /// Smallest spacing down to which a parallel link is refined.
    double m_refineStep = 0.0;
    /// Spacing of the samples dropped along a link line.
    double m_dropStep = 0.0;
};

class link_method
{
public:
    virtual ~link_method() = default;

    /// `from` is the end of a chain, `to` the start of the next path. True:
    /// `out` (empty on entry) has been given the link polyline, from its first
    /// point to its last. False: the method refuses and `out` is empty.
    virtual bool Link(const Point& from, const Point& to, CPolyline& out) const = 0;
};

/// Never links.
class NoLinker : public link_method
{
public:
    static std::shared_ptr<link_method> Make();
    bool Link(const Point& from, const Point& to, CPolyline& out) const override;
};

/// A straight move between two points at most `maxDistance` apart in XY
/// and, when `maxDeltaZ` is greater than 0, at most `maxDeltaZ` apart in
/// height. The surface between them is not checked.
class DirectLinker : public link_method
{
public:
    DirectLinker(double maxDistance, double maxDeltaZ);
    static std::shared_ptr<link_method> Make(double maxDistance, double maxDeltaZ);
    /// The two-point polyline (from, to).
    bool Link(const Point& from, const Point& to, CPolyline& out) const override;

private:
    double m_maxDistance;
    double m_maxDeltaZ;
};

/// Follows the surface between points at most `maxDeltaX` apart in X and
/// `maxDeltaY` apart in Y (each axis on its own): the line is dropped at the
/// context's drop step, refined, raised to the lower end's height where the
/// surface is lower and held at the top height where it is higher. Refuses
/// when a point leaves the region. `context` is not owned and must outlive
/// the method.
class ParallelPathLinker : public link_method
{
public:
    ParallelPathLinker(const LinkContext* context, double maxDeltaX, double maxDeltaY);
    static std::shared_ptr<link_method> Make(const LinkContext* context, double maxDeltaX, double maxDeltaY);
    bool Link(const Point& from, const Point& to, CPolyline& out) const override;

private:
    const LinkContext* m_context;
    double m_maxDeltaX;
    double m_maxDeltaY;
};

/// Up from `from` to the higher end plus `clearance`, across at that height
/// and down to `to`. Refuses when that height is above the context's top
/// height, or a dropped sample of the line is above it, rests on nothing or
/// only on support struts, or leaves the region. `context` is not owned and
/// must outlive the method.
class ClearanceLinker : public link_method
{
public:
    ClearanceLinker(const LinkContext* context, double clearance);
    static std::shared_ptr<link_method> Make(const LinkContext* context, double clearance);
    bool Link(const Point& from, const Point& to, CPolyline& out) const override;

private:
    const LinkContext* m_context;
    double m_clearance;
};
