#pragma once
/// Offset pocket clearing: every pocket is inset once by a first offset and
/// then again and again by the stepover until nothing is left; the rings are
/// linked from the centre outwards into few continuous paths, and the paths
/// are ordered to keep the moves between them short.
///
/// Plan view only, in the unit of the contours given. Polygon work runs on
/// the Clipper library at 1000 integer units per model unit (coordinates
/// truncated toward zero). Outer library paths are counter-clockwise, holes
/// clockwise (Y up).
///
/// Thread rules: a job runs on the calling thread; only its progress node may
/// be read and killed from another thread meanwhile.

#include "clipper.hpp"
#include "tl/core/progress.h"
#include "tl/geometry/Polyline2d.h"

#include <memory>
#include <vector>

/// The settings of an offset clearing job (model units).
struct OffsetPocketSettings
{
    /// Inset of the first ring from the pocket boundary.
    double firstOffset = 3.0;
    /// Inset of every further ring from the one before; must be positive.
    double stepover = 6.0;
    /// Approximation tolerance; round corners stay within tolerance / 6.
    double tolerance = 0.002;
    /// True: rings along the outside run clockwise and rings along islands
    /// counter-clockwise (seen from above); false: the reverse.
    bool clockwiseOuters = false;
};

/// One concentric offset clearing job: configure, run once, read `paths`.
class OffsetPocket : public OffsetPocketSettings
{
public:
    /// Copies the contours; settings at their defaults, a new progress root,
    /// empty result.
    explicit OffsetPocket(const std::vector<CPolyline2d>& contours);

    /// Clears every pocket of `contours` (even-odd over all of them, after
    /// duplicates are removed and partly overlapping outlines merged) and
    /// appends one ordered list of polylines per pocket group to `paths`.
    /// True when finished; false, with `paths` unchanged, when the progress
    /// tree was killed, a setting is unusable (stepover not above 0, or a
    /// setting that is not finite) or a pocket needs too many rings (see
    /// OffsetRings). Sets `done` on every return.
    bool Run();

    /// Progress and cancellation; callers may replace it by their own node
    /// (a null pointer is replaced by a new root when the job runs).
    std::shared_ptr<tl::progress> progress;
    /// Pocket outlines and islands in any order and orientation.
    std::vector<CPolyline2d> contours;
    /// Result: one list per pocket group, each an ordered sequence of paths.
    std::vector<std::vector<CPolyline2d>> paths;
    /// False while running, true once `Run` has returned.
    bool done = false;
};

/// One region of one offset level. Rings live only during one `OffsetRings`
/// call.
struct ring_node
{
    ring_node() = default;
    explicit ring_node(const ClipperLib::Path& path);
    explicit ring_node(const ClipperLib::Paths& paths);

    /// Cleans the path (1.415 scaled units) and, when more than 2 points
    /// remain, keeps it: a positively oriented path becomes the clockwise
    /// outer boundary, any other a new hole chain holding the counter-
    /// clockwise hole boundary.
    void AddPath(const ClipperLib::Path& path);
    /// Links the rings below this one into chains running from the centre
    /// out to this ring (`x` the largest link distance) and appends the rings
    /// that keep chains of their own to `out`.
    void Link(std::vector<std::shared_ptr<ring_node>>& out, double x);

    /// The outer path followed by the hole paths, each cleaned.
    ClipperLib::Paths paths;
    /// The outer boundary; after linking, the chain that ends with it.
    std::vector<CPolyline2d> outers;
    /// One chain per hole; each starts as that hole's boundary alone.
    std::vector<std::vector<CPolyline2d>> holes;
    /// 0 for the pocket group itself, one more per offset.
    int level = -1;
    std::vector<std::shared_ptr<ring_node>> children;
};

/// Offsets one group's paths (outer path positive, holes negative, scaled
/// units) inward ring by ring and appends the linked paths to `out`; each
/// polyline of a chain is reversed first when `reverse` is set. Nothing is
/// appended for a stepover that is not above 0. A stepover below one unit of
/// the polygon layer (0.001) is taken as that unit, and the insetting stops
/// where an inset removes nothing. False, appending nothing, when `cancel`
/// (may be null) is killed, or when the pocket would need more than 5000
/// nested rings (an error is logged).
bool OffsetRings(const ClipperLib::Paths& group, double firstOffset, double stepover, double tolerance,
                 bool reverse, std::vector<CPolyline2d>& out, const tl::progress* cancel = nullptr);

/// Puts `chain` in front of the single closed ring of `target`, restarting
/// the ring at the point nearest to the chain's end. False, with both
/// unchanged, unless `target` holds exactly one polyline, the chain is not
/// empty and its end lies closer than `x` to the ring.
bool LinkChain(std::vector<CPolyline2d>& target, const std::vector<CPolyline2d>& chain, double x);

/// Restarts a closed polyline (last point equal to the first) at the vertex
/// where it runs straightest; others are left unchanged.
void StartAtFlattestVertex(CPolyline2d& polyline);
