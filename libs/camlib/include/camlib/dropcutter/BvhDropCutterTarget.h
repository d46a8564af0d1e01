#pragma once
/// `cam::BvhDropCutterTarget`: a drop target that holds copies of a model's
/// vertices, edges and triangles in 2-D bounding-volume hierarchies (XY boxes
/// that also carry the highest z below them), so that a drop visits only
/// primitives within the cutter's reach that can still raise it. Each part
/// of the cutter first takes a guess from the triangles where it would touch
/// the surface near the axis and searches only above it.
///
/// The objects fall into two independent sets: set 0 holds the model's own
/// geometry, set 1 the objects of support struts. A drop searches set 0 and,
/// unless asked to leave supports out, set 1.
///
/// Storage: every coordinate comes from the float objects of the bucketed
/// target, so the trees keep floats (widened exactly to doubles for every
/// computation) and each set keeps its points once, in a list that the edges
/// and triangles refer to by index. The point list follows the vertex tree,
/// then the triangle tree, so neighbouring primitives' points lie close in
/// memory.
///
/// Units and frame: those of the objects (millimetres in a job).
///
/// Thread rules: built completely on the constructing thread, then immutable;
/// any number of threads may drop on it at once without locking.

#include "camlib/dropcutter/ContactHeight.h"
#include "camlib/dropcutter/DropCutterTarget.h"
#include "tl/geometry/Point.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace tl {
struct cl_objects;
struct cutter_profile;
} // namespace tl

/// Axis-aligned XY box; the empty box is (+inf, +inf, -inf, -inf).
struct BvhBox
{
    float xmin;
    float ymin;
    float xmax;
    float ymax;

    static BvhBox Empty();
    void Extend(const BvhBox& other);
    void Extend(const Pointf& p);
};

/// True when the XY distance from (x, y) to the box is at most r.
bool BoxWithinRadius(const BvhBox& box, double x, double y, double r);

/// One node of a tree: up to four children side by side, so that a drop
/// tests them together. A child is a node of its own or a leaf, a contiguous
/// range of entries. Nodes are stored in pre-order (a node, then the subtrees
/// of its children in slot order); node 0 is the root, which stands for the
/// whole tree only through its children.
///
/// Per child slot: its box, its top (the largest z of all entries below)
/// and a plane that no point below it lies above: z = `planeZ` + `slopeX`
/// (x - cx) + `slopeY` (y - cy), with (cx, cy) the centre of its box. On a
/// slope it bounds what the child can hold near a cutter far more tightly
/// than the top alone. An unused slot has an empty box, a top of minus
/// infinity and a count below zero. The values are those of floats (boxes
/// and tops of the float points, planes rounded to float as they are fitted)
/// kept as doubles, so that a drop reads two slots at once without widening
/// them; it costs about 7 bytes per triangle.
struct BvhNode
{
    static constexpr int kWidth = 4;

    double xmin[kWidth];
    double ymin[kWidth];
    double xmax[kWidth];
    double ymax[kWidth];
    double topZ[kWidth];
    double planeZ[kWidth];
    double slopeX[kWidth];
    double slopeY[kWidth];
    std::int32_t child[kWidth]; ///< a node's index, or a leaf's first entry
    std::int32_t count[kWidth]; ///< a leaf's entry count; 0 for a node, -1 unused

    bool IsLeaf(int k) const { return count[k] > 0; }
    bool IsNode(int k) const { return count[k] == 0; }
    BvhBox Box(int k) const
    {
        return {static_cast<float>(xmin[k]), static_cast<float>(ymin[k]), static_cast<float>(xmax[k]),
                static_cast<float>(ymax[k])};
    }
};

/// Terms of the child planes of one node that a drop would otherwise derive
/// from their slopes (gx, gy) again and again: with s = sqrt(1 + gx^2 + gy^2),
/// the horizontal part of the upward unit normal, negated, (gx / s, gy / s),
/// and s - 1.
struct BvhPlaneTilt
{
    double tx[BvhNode::kWidth];
    double ty[BvhNode::kWidth];
    double lift[BvhNode::kWidth];
};

/// A vertex: index of its point in the set's point list, and the largest
/// |normal z| of the merged source objects.
struct BvhVertex
{
    std::uint32_t point;
    float normalZ;
};

/// An edge; p0 is the lexicographically smaller end (x, then y, then z).
struct BvhEdge
{
    std::uint32_t p0;
    std::uint32_t p1;
    float topZ;
    float normalZ;
};

/// A triangle with its points in the order the source object stores them.
/// `ux`, `uy`: the XY part of its upward unit normal (from the points, in
/// doubles, rounded to float), which predicts where a part can touch it; NaN
/// for a vertical or degenerate triangle, which no part touches.
///
/// A mesh's edges are shared by two triangles; each is kept by exactly one of
/// them (the first in the tree's order), so that a drop walks one tree for
/// both and tries each edge once. `owns` tells which: bit k (k = 0, 1, 2) the
/// edge from corner k to corner k + 1 (mod 3); bit 3 + k that this edge's
/// lexicographically smaller end is corner k + 1; bit 6 + k that an end of
/// this edge is no vertex of the set, so that the edge's contact includes
/// its ends (the vertices are tried on their own).
///
/// The same holds for the set's vertices: each one that is a corner of a
/// triangle is kept by the first such triangle in the tree's order, bit
/// 9 + k telling that corner k is one of them. Bit 12 + k tells that the
/// edge from corner k is an edge of the set, whichever triangle keeps it.
/// Bits 16 + 4k to 19 + 4k hold Neighbour(k): where another triangle of the
/// same leaf has the side from corner k as a side too, its place in the leaf
/// (0 the leaf's first entry), else kNoNeighbour.
struct BvhTriangle
{
    std::uint32_t p0;
    std::uint32_t p1;
    std::uint32_t p2;
    float topZ;
    float normalZ;
    float ux;
    float uy;
    std::uint32_t owns = 0;
    BvhBox box; ///< of its points in XY

    static constexpr std::uint32_t kEdge = 1u, kEdgeReversed = 1u << 3, kEdgeWithEnds = 1u << 6,
                                   kCorner = 1u << 9, kSide = 1u << 12;
    static constexpr int kNeighbourShift = 16;
    static constexpr std::uint32_t kNoNeighbour = 15;

    std::uint32_t Neighbour(int k) const { return (owns >> (kNeighbourShift + 4 * k)) & kNoNeighbour; }
};

/// The XY box and the highest z of a primitive, its points taken from `points`.
BvhBox PrimitiveBox(const BvhVertex& v, const Pointf* points);
BvhBox PrimitiveBox(const BvhEdge& e, const Pointf* points);
BvhBox PrimitiveBox(const BvhTriangle& t, const Pointf* points);
float PrimitiveTopZ(const BvhVertex& v, const Pointf* points);
inline float PrimitiveTopZ(const BvhEdge& e, const Pointf*)
{
    return e.topZ;
}
inline float PrimitiveTopZ(const BvhTriangle& t, const Pointf*)
{
    return t.topZ;
}

/// A 2-D bounding-volume hierarchy over one kind of primitive. It is split as
/// a binary tree (at the median of the longer side of the box, down to leaves
/// of at most `leafSize` entries) whose every other level, counted from the
/// leaves, is then folded away, so that a node holds up to four children. Every leaf owns a
/// contiguous range of entries, ordered by their highest z, highest first;
/// the leaves follow each other in pre-order.
template <class Primitive>
class Bvh2d
{
public:
    Bvh2d() = default;
    /// Takes over `primitives` and builds the tree; their points are read
    /// from `points`. `leafSize` is clamped into [1, 2147483647].
    Bvh2d(std::vector<Primitive> primitives, const std::vector<Pointf>& points, std::int64_t leafSize);

    /// The highest contact of `part` (its axis through (x, y)) with a
    /// primitive of this tree that lies strictly above `height`, branch and
    /// bound: raises `height` to it and returns that primitive, or returns
    /// null and leaves `height` alone. The primitives' points are read from
    /// `points`; the part's own reach limits the search. In a triangle tree a
    /// triangle stands for its face and the edges and vertices it owns. Reads
    /// every point once for the rounding margin, which a drop on a set takes
    /// from the set instead. Any thread.
    template <class Part>
    const Primitive* FindHighest(double x, double y, const Part& part, const std::vector<Pointf>& points,
                                 double& height) const;

    std::int32_t LeafSize() const { return m_leafSize; }
    const std::vector<Primitive>& Entries() const { return m_entries; }
    const std::vector<BvhNode>& Nodes() const { return m_nodes; }
    /// One per node, in the same order.
    const std::vector<BvhPlaneTilt>& Tilts() const { return m_tilts; }
    std::vector<Primitive>& MutableEntries() { return m_entries; }

private:
    struct BuildItem;
    struct SplitNode;
    std::int32_t Build(std::vector<BuildItem>& items, std::int32_t a, std::int32_t b,
                       std::vector<SplitNode>& split);
    void FitPlanes(std::vector<SplitNode>& split, const std::vector<Pointf>& points) const;
    std::int32_t Fold(const std::vector<SplitNode>& split, std::int32_t index);

    std::int32_t m_leafSize = 24;
    std::vector<Primitive> m_entries;
    std::vector<BvhNode> m_nodes;
    std::vector<BvhPlaneTilt> m_tilts;
};

/// How far rounding may lift a contact above the highest point it touches,
/// for every point of `points`: the margin of the largest |z|.
double HeightMargin(const std::vector<Pointf>& points);

/// Square cells over an XY box, each naming a triangle of a triangle tree
/// that lies over the cell's centre, by its leaf (node * BvhNode::kWidth +
/// slot) and its place among the leaf's entries, or kNoLeaf; row by row, x
/// fastest. Read-only after building: any thread.
struct BvhLeafGrid
{
    static constexpr std::uint32_t kNoLeaf = 0xffffffffu;
    /// A cell holds leaf << kPlaceBits | place; the tree's leaves hold at
    /// most 1 << kPlaceBits entries.
    static constexpr int kPlaceBits = 3;
    static std::uint32_t Leaf(std::uint32_t cell) { return cell >> kPlaceBits; }
    static std::uint32_t Place(std::uint32_t cell) { return cell & ((1u << kPlaceBits) - 1); }

    double x0 = 0.0, y0 = 0.0; ///< the box's lower corner
    double perCell = 0.0;      ///< cells per unit length
    std::int32_t nx = 0, ny = 0;
    std::vector<std::uint32_t> cells;

    /// The entry of the cell that holds (x, y), or kNoLeaf outside the grid.
    std::uint32_t At(double x, double y) const
    {
        const double fx = (x - x0) * perCell, fy = (y - y0) * perCell;
        if (!(fx >= 0.0 && fx < nx && fy >= 0.0 && fy < ny)) return kNoLeaf;
        return cells[static_cast<std::size_t>(static_cast<std::int32_t>(fy)) * nx +
                     static_cast<std::int32_t>(fx)];
    }
};

/// The three trees of one set, and the set's points: the triangles with the
/// edges and vertices they own (see `BvhTriangle`) in the triangle tree, in
/// the edge tree only the edges that are no side of a triangle of the set,
/// and in the vertex tree only the vertices that are no corner of one.
struct BvhTreeSet
{
    BvhTreeSet() = default;
    /// Builds the trees of set `setIndex` (0: the objects without the support
    /// flag, 1: those with it; temporary objects never enter).
    BvhTreeSet(const tl::cl_objects& objects, int setIndex);

    Point PointAt(std::uint32_t i) const { return Point(points[i]); }

    std::vector<Pointf> points;
    Bvh2d<BvhVertex> vertices;
    Bvh2d<BvhEdge> edges;
    Bvh2d<BvhTriangle> triangles;
    /// Three per entry of `triangles`, in the same order: the largest |normal
    /// z| of the edge objects merged into the edge from corner k to corner
    /// k + 1 when the triangle owns it, else NaN.
    std::vector<float> sideNormalZ;
    /// One per point: the largest |normal z| of the vertex objects merged
    /// into it, NaN for a point that is no vertex of the set.
    std::vector<float> vertexNormalZ;
    /// `HeightMargin(points)`.
    double heightMargin = HeightMargin({});
    /// A coarse grid over the triangle tree's root box, for the first guess
    /// of a drop.
    BvhLeafGrid leafGrid;
};

/// The running best of one drop.
struct DropContact
{
    double z;              ///< z of the cutter tip, before the offset is added
    float normalZ;         ///< |normal z| of the touched primitive
    std::int32_t kind;     ///< 0 none, 1 vertex, 2 edge, 3 triangle
    std::uint8_t setIndex; ///< 0 the model, 1 the support struts
};

/// Drops the parts of the cutter `profile` (tip, cone, shank) on the vertex,
/// edge and triangle trees of `set`, axis through (x, y): every strictly
/// higher contact replaces `best` (its z less the part's z offset, the
/// primitive's normal z, the contact kind, `setIndex`). Any thread.
void DropOnTreeSet(const BvhTreeSet& set, int setIndex, const tl::cutter_profile& profile, double x, double y,
                   DropContact& best);
/// The same, built for any processor of the architecture. DropOnTreeSet
/// runs a build for AVX where the processor has it, with the same results
/// bit for bit.
void DropOnTreeSetPortable(const BvhTreeSet& set, int setIndex, const tl::cutter_profile& profile, double x,
                           double y, DropContact& best);

namespace cam {

class BvhDropCutterTarget : public DropCutterTarget
{
public:
    /// Copies the vertices, edges and triangles of `objects` into the trees
    /// (set 0, then set 1). Keeps no reference into `objects`: the caller may
    /// release it afterwards. Calling thread; no progress, no cancellation.
    explicit BvhDropCutterTarget(const tl::cl_objects& objects);
    ~BvhDropCutterTarget() override;

    /// Raises `point` to the highest contact of `cutter` with set 0 and,
    /// unless `skipSupports`, set 1. On a contact writes z (plus the cutter's
    /// offset), the contact kind, the height code and the mark (set when the
    /// final contact is a support strut) and returns true; otherwise leaves
    /// the point untouched. Among equally high contacts the first found is
    /// reported: set 0 before set 1, the cutter's parts from the tip up, and
    /// for each part the vertices that are no corner of a triangle, the edges
    /// that are no side of one, then the triangles with the edges and
    /// vertices they own, of which each triangle tries its face, then its
    /// edges, then its corners; within a tree the children of a node in the
    /// order of the highest contact they can give (the bound from their top,
    /// the part's rise at their distance and, for a ball or a bull nose,
    /// their plane; of equal ones the earlier slot first), and a leaf's
    /// triangles highest first (equal ones in an order fixed by the build).
    /// The first guess of each part's contact only saves work. The choice
    /// depends on nothing but the point and the target, so it is the same on
    /// any number of threads. Any thread; allocates nothing.
    bool Drop(tl::cl_point& point, const tl::drop_cutter& cutter, bool skipSupports) const override;

    /// Estimated size in bytes: entries and nodes (with their plane terms) of
    /// the six trees, the points and the edge and vertex normals of both sets
    /// and the block that holds the two sets.
    std::int64_t MemoryUse() const;

    /// The target holds no temporary objects: these report an internal
    /// invariant failure and return false. Nothing calls them.
    bool AddTemporaryObjects();
    bool ClearTemporaryObjects();

    /// Set 0 (the model) or set 1 (support struts), for inspection.
    const BvhTreeSet& GetSet(int setIndex) const { return (*m_sets)[setIndex == 1 ? 1 : 0]; }

private:
    std::unique_ptr<std::array<BvhTreeSet, 2>> m_sets;
};

} // namespace cam
