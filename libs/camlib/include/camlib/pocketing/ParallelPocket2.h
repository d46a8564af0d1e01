#pragma once
/// Zig-zag clearing over a crossing graph with inclined passes, as used by
/// the facing pocket job.
///
/// The same graph and walk as `ParallelPocket` (camlib/ParallelPocket.h),
/// with three differences: the outlines are turned so that the passes run
/// at any angle, the passes are centred across the area instead of starting
/// on its edge, and the walk steps a progress node. Outer outlines must run
/// counter-clockwise and islands clockwise (seen from +z). Only x and y take
/// part in the tests; z is carried along. Lengths are in the caller's unit,
/// angles in degrees.
///
/// Thread rules: one call works on its own data on the calling thread; the
/// progress node may be polled by another thread meanwhile.

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace tl {
class progress;
}

namespace cam {

/// Input and output of one `ParallelPocket2` run.
struct ParallelPocket2Data
{
    /// The number of result paths.
    int GetPathCount() const { return static_cast<int>(paths.size()); }
    /// Result path i, 0 <= i < GetPathCount() (not checked).
    const CPolyline& GetPath(int i) const { return paths[static_cast<std::size_t>(i)]; }

    /// Outer outlines counter-clockwise, islands clockwise.
    std::vector<CPolyline> outlines;
    /// The clearing paths, filled by `ParallelPocket2`.
    std::vector<CPolyline> paths;
};

struct path_point;
/// One outline or one scan line of the crossing graph; a list so that stored
/// node positions survive insertion and re-sorting.
using path_point_list = std::list<std::shared_ptr<path_point>>;

/// One node of the crossing graph: an outline point, a scan line end, or a
/// crossing of the two.
struct path_point
{
    Point position;
    /// Running number of a point node in its list; a crossing keeps the
    /// number of the point that starts its segment.
    std::int32_t index = 0;
    /// Order within one segment: 0 for point nodes, the parameter along the
    /// outline segment or along the whole scan line for crossings.
    double param = 0.0;
    /// The list holding this node.
    path_point_list* owner = nullptr;
    /// The node at the same place in the other list; not owning.
    path_point* partner = nullptr;
    /// Where this node sits in `owner`; valid across insertion and sorting.
    path_point_list::iterator self{};
    bool crossing = false;
    bool visited = false;
    bool onScanLine = false;
    /// Scan-line nodes: the line has an even number.
    bool forward = false;
};

/// A scan line parallel to X with the crossing tests.
struct ScanLine
{
    /// Distance within which a point counts as on the line.
    double tolerance = 0.0;
    Point start;
    Point end;

    /// The coordinate of p across the lines (y).
    double Across(const Point& p) const { return p.y; }
    /// Signed distance of p across the line (p.y - start.y).
    double Distance(const Point& p) const { return Across(p) - Across(start); }
    bool IsOn(const Point& p) const;
    /// Neither point on the line and the two strictly on opposite sides.
    bool Crosses(const Point& a, const Point& b) const;
    /// Parameter of p along the line: 0 at start, 1 at end.
    double Param(const Point& p) const;
    /// Where the segment a-b crosses the line: t along the segment, s along
    /// the line and the point q (z interpolated). False when it does not
    /// cross.
    bool Intersect(const Point& a, const Point& b, double& t, double& s, Point& q) const;
};

/// Appends a copy of `polyline` simplified at 1e-8 and turned clockwise
/// (islands), unless 2 points or fewer remain.
void AppendClockwise(std::vector<CPolyline>& list, const CPolyline& polyline);
/// Appends a copy of `polyline` simplified at 1e-8 and turned
/// counter-clockwise (outer outlines), unless 2 points or fewer remain.
void AppendCounterClockwise(std::vector<CPolyline>& list, const CPolyline& polyline);

/// Lays scan lines parallel to X across `box` (already grown by its margin)
/// in pairs, `stepover` apart, centred in y: the remainder of the height
/// over whole stepovers is split evenly above and below. Even lines run +X,
/// odd lines -X. Each line is a list of its two end nodes. No lines for a
/// `stepover` that is not a positive number.
std::vector<path_point_list> MakeScanLines(const tl::Bounds& box, double stepover);
/// Sets owner and self of every node and numbers the point nodes from 0.
void NumberPoints(path_point_list& list);
/// Inserts a node pair at every place where `outline` (cyclic) crosses
/// `line`; a run of vertices on the line that passes through it gets one
/// node in the line, partnered with its first vertex. Returns the number of
/// crossings. `line` must be the list behind `scan`.
int InsertCrossings(path_point_list& outline, path_point_list& line, const ScanLine& scan);

/// Clears `data.paths` and fills it with zig-zag paths over `data.outlines`,
/// passes `stepover` apart in the direction (cos a, -sin a) for the angle a
/// in degrees (0: along X, 90: along Y). The points of the paths are in the
/// frame of the outlines. `progress` (required) is split in two: the first
/// part is stepped once per chunk of crossing tests while the graph is
/// built, the second once per path and per node walked; it is marked
/// complete at the end. A kill seen while the graph is built stops the run
/// with no paths. The work grows with the number of passes and outline
/// points, not with their product. Logs the time taken at level Info.
/// Returns the number of paths: 0 when every outline with points runs
/// clockwise or the run was killed, and 0 without work when `stepover` is
/// not a positive number. Call on a worker thread.
unsigned ParallelPocket2(ParallelPocket2Data& data, double stepover, double angle,
                         const std::shared_ptr<tl::progress>& progress);

} // namespace cam
