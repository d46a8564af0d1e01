#pragma once
/// The pocket tree: areas to machine as nodes that each hold an outer
/// boundary, the islands inside it, nested pockets and the polylines placed
/// into the pocket.
///
/// Two kinds of forest are built here. `BuildPocketTree` and `MergeTrees`
/// give flat forests (no children, no paths) of cleaned outlines with their
/// islands, for roughing levels. `InsertContours` gives a containment forest
/// of closed toolpath contours (no islands), into which other toolpaths are
/// dropped with `pocket_node::Insert` so that whatever lies inside a contour
/// can be cut before the contour.
///
/// Geometry is plan view: Z values of the polylines are carried along and
/// take no part in any test. Regions are `clipper_poly2` (1000 integer units
/// per model unit, truncated; areas in square scaled units).
///
/// Thread rules: everything runs on the calling thread; only the progress
/// tree is shared. A forest and its nodes belong to one thread at a time.
/// Progress pointers may be null (a private node is used then).

#include "tl/geometry/Polyline.h"
#include "tl/geometry/clipper_poly2.h"

#include <memory>
#include <vector>

namespace tl {
class progress;
}

namespace pocket_sort {

/// One pocket. Always created inside a `std::shared_ptr` (see `MakeNode`);
/// nodes are shared between forests, callers and parents' child lists.
struct pocket_node : public std::enable_shared_from_this<pocket_node>
{
    /// Outer boundary (closed in flat forests; the caller's contour in a
    /// containment forest).
    CPolyline outline;
    /// The outline as one outer path; islands are not subtracted from it.
    clipper_poly2 region;
    /// Closed island boundaries lying inside the outline.
    std::vector<CPolyline> islands;
    /// Polylines placed into this node by `Insert`.
    std::vector<CPolyline> paths;
    /// Pockets nested inside this one.
    std::vector<std::shared_ptr<pocket_node>> children;

    pocket_node() = default;
    /// A copy of the outline and its region; empty lists.
    explicit pocket_node(const CPolyline& outlineIn);
    /// As above, with a copy of the island list.
    pocket_node(const CPolyline& outlineIn, const std::vector<CPolyline>& islandsIn);

    /// Places `polyline` in the innermost node of this subtree that encloses
    /// all its points: the first child (in order) that encloses it takes it,
    /// otherwise this node when it encloses it. False when this node does not
    /// enclose it.
    bool Insert(const CPolyline& polyline);
    /// Places the contour, with its region, as a new node below the innermost
    /// node of this subtree whose region contains it; paths of that node that
    /// the new node encloses move down into it. False when this node's region
    /// does not contain `contourRegion`.
    bool InsertContour(const CPolyline& contour, clipper_poly2 contourRegion);
    /// True when `region` contains `other`.
    bool Contains(const clipper_poly2& other) const;
    /// True when every point of `polyline` has a non-zero winding number
    /// about `outline` (XY); true for a polyline without points.
    bool Encloses(const CPolyline& polyline) const;
    /// 1 for a leaf, else 1 + the largest depth of the children.
    int Depth() const;
};

using pocket_ptr = std::shared_ptr<pocket_node>;
/// A forest; its order is significant (earlier nodes win ties).
using pocket_forest = std::vector<pocket_ptr>;

/// A new node from an outline (and islands) in a shared pointer.
pocket_ptr MakeNode(const CPolyline& outline);
pocket_ptr MakeNode(const CPolyline& outline, const std::vector<CPolyline>& islands);

/// Builds a flat forest from free-area contours and islands (model units):
/// every polyline is reduced to its largest cleaned part, slivers of at most
/// 2 square scaled units are dropped (the counts are logged at level Info),
/// duplicates are removed, partly overlapping contours merged, islands that
/// cross a contour cut out of it, and every island that a pocket contains
/// is listed (united with the islands it overlaps) in that pocket. Leaves the
/// forest empty when there are no contours (progress untouched) or when the
/// progress tree is killed.
void BuildPocketTree(pocket_forest& forest, std::vector<CPolyline> contours, std::vector<CPolyline> islands,
                     std::shared_ptr<tl::progress> progress);

/// Intersects every pocket of `a` with every pocket of `b`, subtracting the
/// islands of both, into flat nodes whose holes become islands. Returns the
/// number of result nodes; 0 when the progress tree is killed (the result
/// then keeps the nodes made so far).
int MergeTrees(const pocket_forest& a, const pocket_forest& b, pocket_forest& result,
               std::shared_ptr<tl::progress> progress);

/// Builds a containment forest of the closed polylines in order. A contour
/// goes below the first top-level node whose region contains it; an existing
/// node is never moved under a later, larger contour, so callers that want
/// full nesting pass enclosing contours first.
void InsertContours(pocket_forest& forest, std::vector<CPolyline> polylines);

/// Cleans closed polylines in place: drops those without area, removes
/// duplicates and merges partly overlapping ones (nested ones stay apart),
/// leaving closed outer paths. Returns the number of removals and merges; 0
/// when the progress tree is killed (the list is then left as far as the pass
/// reached).
int CleanContours(std::vector<CPolyline>& polylines, std::shared_ptr<tl::progress> progress);

/// Cleans both lists, then cuts every island that crosses a contour out of
/// it and drops a contour equal to an island. Returns the number of changes.
int ResolveIslands(std::vector<CPolyline>& contours, std::vector<CPolyline>& islands,
                   std::shared_ptr<tl::progress> progress);

/// Gives every node the union of the islands its region contains (outer
/// paths only); an island contained by no node is dropped.
void AssignIslands(pocket_forest& forest, std::vector<CPolyline> islands,
                   std::shared_ptr<tl::progress> progress);

} // namespace pocket_sort
