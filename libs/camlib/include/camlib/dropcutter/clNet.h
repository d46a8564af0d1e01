#pragma once
/// `tl::cl_net`: the cutter-location surface of one cutter sampled over a
/// rectangular region as a grid of rows (constant y, run towards +x) and
/// columns (constant x, run towards +y). Every grid node is dropped once, by
/// its row, and copied into its column; each list is then refined so that it
/// follows the surface between the nodes. A built net is read by the slicing
/// and area queries of the machining operations.
///
/// Units and frame: the drop target's (millimetres in a job). Row i lies at
/// y = grid min y + i * step, column j at x = grid min x + j * step.
///
/// Thread rules: `Build` runs its row and column passes on a thread pool of
/// its own and returns when both are done; the net itself is not locked, so
/// no other thread may build or read the same net while `Build` runs. The
/// queries only read the net: any number of them may run at once afterwards.
/// Held through a shared pointer by the setup calculation and its operations.

#include "camlib/dropcutter/cl_point.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "tl/geometry/Bounds.h"

#include <list>
#include <memory>
#include <vector>

class iarea_model;

namespace cam {
class DropCutterTarget;
} // namespace cam

namespace tl {

class progress;

class cl_net
{
public:
    using point_list = std::vector<cl_point>;

    /// An empty net whose lists will be refined with `flatTolerance` (a
    /// midpoint that close to its chord is not kept).
    explicit cl_net(double flatTolerance);
    ~cl_net();
    cl_net(const cl_net&) = delete;
    cl_net& operator=(const cl_net&) = delete;

    /// Drops and refines the net of `cutter` on `target` over `bounds`, with
    /// grid spacing `step` in x and y, refinement down to `minStep`, every
    /// point starting at `floorZ` before its drop, and `tolerance` as the
    /// refinement's split tolerance. The net keeps `target` alive until the
    /// next build.
    ///
    /// Reuses the net unchanged (and only marks `progress` complete) when the
    /// last build ran to its end uncancelled, the target is the same object,
    /// the bounds are equal within 1e-5, step, cutter and floor are exactly
    /// equal and `tolerance` is no finer than the last build's. Otherwise
    /// rebuilds from scratch, logs a summary at level Info and prints the
    /// memory use and build time to standard output.
    ///
    /// Returns false when `progress` was killed by the end of the row pass,
    /// and when the request is refused: a step that is not a positive finite
    /// number, a bounds corner that is not finite, or a grid too large to
    /// count (an error is logged and the net is left empty). A kill during
    /// the column pass still returns true; the caller sees the killed tree.
    /// `target` must not be null; `progress` may be empty.
    bool Build(std::shared_ptr<cam::DropCutterTarget> target, tl::Bounds bounds, double step, double minStep,
               tl::drop_cutter cutter, double floorZ, double tolerance,
               std::shared_ptr<tl::progress> progress);

    /// The row lists, ordered by increasing y; each ordered by increasing x.
    const std::vector<point_list>& GetRows() const { return rows_; }
    /// The column lists, ordered by increasing x; each ordered by increasing y.
    const std::vector<point_list>& GetColumns() const { return columns_; }
    /// The requested bounds grown to the grid: max x = min x + step * columns,
    /// max y = min y + step * rows. Empty before the first build.
    const tl::Bounds& GetGridBounds() const { return gridBounds_; }

    // ---- queries -------------------------------------------------------------
    // Each walks every row list, then every column list, in order; results
    // are appended in that walk order. A point counts as below a level z when
    // z is greater than its z; a point exactly at the level is at or above.

    /// Clears `out` and appends one crossing record for every pair of
    /// consecutive points of a list that lie on different sides of `z`: a new
    /// point at the crossing (interpolated x and y, z = `z`), kind 1 rising /
    /// 2 falling along a row, 3 / 4 along a column, and as `height` the
    /// smallest of the crossed segment's normal z (in the list's vertical
    /// plane) and the two points' heights. True.
    bool SliceAtZ(std::list<cl_point>& out, double z) const;
    /// As `SliceAtZ`, with every crossing then made safe for the cutter the
    /// net was built for: a straight segment of a list only approximates the
    /// surface between its points, so where the cutter at the interpolated
    /// point would reach into the target below `z`, the crossing moves along
    /// its list towards the segment's lower point, by bisection with drops,
    /// to the last position found clear once the bracket is no longer than
    /// `accuracy` (XY, > 0). A segment no longer than `accuracy` is taken as
    /// it is. Drops the target once per crossing, more only where one moves;
    /// safe for concurrent calls, as the target's drops are. True.
    bool SliceAtZClear(std::list<cl_point>& out, double z, double accuracy) const;
    /// Clears `out` and appends, for every concave bend (the list turns
    /// upward, as at the bottom of a valley) sharper than `angle` degrees
    /// whose two neighbours are not both marked, a copy of the point at the
    /// bend with its kind set: 2 along a row (4 along a column) when the
    /// segment after the bend rises more steeply than the one before falls,
    /// else 1 (3). True.
    bool FindConcaveBends(std::list<cl_point>& out, double angle) const;
    /// Initialises `model` to the net's grid (grid min corner, column count,
    /// row count, step), then adds for every row and column each stretch
    /// lying at or above `z`, in order; a stretch still open at the end of a
    /// list runs to the grid's max x (rows) or max y (columns). True.
    bool VisitCrossings(iarea_model& model, double z) const;
    /// The lowest and highest z of the points whose XY lies in `region`
    /// (inclusive; an invalid region holds nothing), leaving out marked points
    /// when `skipMarked` is set. False, with `zmin` and `zmax` untouched, when
    /// no point qualifies.
    bool GetZRange(double& zmin, double& zmax, bool skipMarked, tl::Bounds region) const;

private:
    void RefineRows(int begin, int end, std::shared_ptr<tl::progress> progress, bool* ok);
    void RefineColumns(int begin, int end, std::shared_ptr<tl::progress> progress);
    int MemoryUse() const;
    void Reset();

    void SliceList(std::list<cl_point>& out, const point_list& list, double z, bool row,
                   double accuracy) const;
    Point ClearCrossing(const Point& at, const Point& lower, double z, double accuracy) const;
    void FindBends(std::list<cl_point>& out, const point_list& list, double cosLimit, bool row) const;
    static bool IsConcaveBend(const Point& d1, const Point& d2);
    void VisitList(iarea_model& model, const std::vector<point_list>& lists, double z, bool row) const;

    std::vector<point_list> rows_;
    std::vector<point_list> columns_;
    double flatTolerance_ = 0.0;
    std::shared_ptr<cam::DropCutterTarget> target_;
    tl::Bounds requestedBounds_;
    tl::Bounds gridBounds_;
    double step_ = 1.0;
    double minStep_ = 0.0;
    tl::drop_cutter cutter_;
    double floorZ_ = 0.0;
    double tolerance_ = 0.0001;
    /// The lists were filled by a build that ran to its end uncancelled; only
    /// such a net may be reused.
    bool m_complete = false;
};

} // namespace tl
