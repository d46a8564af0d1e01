#pragma once
/// Zig-zag (raster) clearing of a plan-view area bounded by outer outlines and
/// islands.
///
/// Straight scan lines are laid across the area at a fixed stepover, running
/// alternately in opposite directions. Every crossing of a scan line with an
/// outline becomes a node shared by both, and the clearing paths are walks of
/// that graph: along a scan line to the next crossing, along the outline to
/// the next crossing, along that crossing's scan line, and so on, so that the
/// cutter stays down between neighbouring passes.
///
/// Outer outlines must run counter-clockwise and islands clockwise (seen from
/// +z); the Append functions orient them. Only x and y take part in the
/// tests; z is carried along and interpolated at crossings. Lengths are in
/// the caller's unit.
///
/// Thread rules: no shared state; one call works on its own data.

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

/// Input and output of one `ParallelPocket` run.
struct ParallelPocketData
{
    ParallelPocketData() = default;

    /// Empties both lists.
    void Clear();
    /// The number of result paths.
    int GetPathCount() const { return static_cast<int>(paths.size()); }
    /// Result path i, 0 <= i < GetPathCount() (not checked).
    const CPolyline& GetPath(int i) const { return paths[static_cast<std::size_t>(i)]; }

    /// Outer outlines counter-clockwise, islands clockwise.
    std::vector<CPolyline> outlines;
    /// The clearing paths, filled by `ParallelPocket`.
    std::vector<CPolyline> paths;
};

struct path_point;
/// One outline or one scan line of the crossing graph. A list (not a vector)
/// so that stored node positions survive insertion and re-sorting.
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
    /// The node at the same place in the other list; not owning, since every
    /// list lives until the run ends.
    path_point* partner = nullptr;
    /// Where this node sits in `owner`; valid across insertion and sorting.
    path_point_list::iterator self{};
    bool crossing = false;
    bool visited = false;
    bool onScanLine = false;
    /// Scan-line nodes: the line has an even number.
    bool forward = false;
};

/// A straight scan line parallel to X (alongX) or Y, with the crossing tests.
struct ScanLine
{
    bool alongX = true;
    /// Distance within which a point counts as on the line.
    double tolerance = 0.0;
    Point start;
    Point end;

    /// The coordinate of p across the lines: y for lines along X, else x.
    double Across(const Point& p) const { return alongX ? p.y : p.x; }
    /// Signed distance of p across the line.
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

/// Appends a copy of `polyline`, simplified at 1e-8 and turned clockwise
/// (islands).
void AppendClockwise(std::vector<CPolyline>& list, const CPolyline& polyline);
/// Appends a copy of `polyline`, simplified at 1e-8 and turned
/// counter-clockwise (outer outlines).
void AppendCounterClockwise(std::vector<CPolyline>& list, const CPolyline& polyline);
/// AppendClockwise when `clockwise` is set, else AppendCounterClockwise.
void AppendOriented(std::vector<CPolyline>& list, const CPolyline& polyline, bool clockwise);

/// Lays the scan lines across `box` (already grown by its margin) in pairs,
/// `stepover` apart, starting on the box edge: parallel to X running +X, -X,
/// +X ... from min y upward (alongX), or parallel to Y running -Y, +Y, ...
/// from min x rightward. Each line is a list of its two end nodes. No lines
/// for a `stepover` that is not a positive number.
std::vector<path_point_list> MakeScanLines(const tl::Bounds& box, double stepover, bool alongX);
/// Sets owner and self of every node and numbers the point nodes from 0.
void NumberPoints(path_point_list& list);
/// Inserts a node pair at every place where `outline` (cyclic) crosses
/// `line`. A vertex on the line where the outline passes through it gets one
/// node in the line, partnered with the vertex itself; so does the first
/// vertex of a run of vertices on the line (an edge along it) when the
/// outline leaves the run on the other side. A touching vertex or run gets
/// none. Returns the number of crossings. `line` must be the list behind
/// `scan`.
int InsertCrossings(path_point_list& outline, path_point_list& line, const ScanLine& scan);

/// Clears `data.paths` and fills it with the zig-zag paths over
/// `data.outlines`; with `appendOutlines` every outline follows as a closed
/// path. Scan lines are `stepover` apart (caller's unit), parallel to X when
/// `alongX`, else to Y. Returns the number of paths: 0 when every outline
/// with points runs clockwise, and 0 without work when `stepover` is not a
/// positive number or would need more than a million scan lines (an error
/// is logged). Reports no progress and cannot be cancelled.
unsigned ParallelPocket(ParallelPocketData& data, double stepover, bool alongX, bool appendOutlines);
