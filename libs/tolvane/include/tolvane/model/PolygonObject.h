#pragma once
/// One mesh object of the polygon-mesh model: single-precision triangles with
/// normals, the feature edges as polylines, a type value that also carries
/// the hover and selection state, a name, cached bounds, a change count and a
/// pending placement.
///
/// Coordinates are in the model's length unit (millimetres in a job) and the
/// model's frame; the placement is not applied unless a function says so.
/// Objects are held through `std::shared_ptr`: the model's object list owns
/// them, the 3-D view and the commands share them. An object carries no lock
/// and is changed by one thread at a time.
///
/// Type values: 0 ordinary, 1 hovered, 2 selected, 3 hovered and selected,
/// 4 support solid, 5 cap. Bit 0 is the hover bit and bit 1 the selection
/// bit; only the values 0 to 3 take part in hover and selection.

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Primitives.h"
#include "tolvane/model/ObjectTransform.h"
#include "tolvane/model/PolygonEdge.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTransform;
class json_value;
class tlIndexedPolygonObject;
namespace tl {
class FileWriter3d;
}

class tlPolygonObject
{
public:
    enum : int
    {
        TYPE_NORMAL = 0,
        TYPE_HOVERED = 1,
        TYPE_SELECTED = 2,
        TYPE_HOVERED_SELECTED = 3,
        TYPE_SUPPORT = 4,
        TYPE_CAP = 5,
    };

    /// An empty object: empty edge list, no triangles or outlines, change
    /// count 0, empty name, bounds not computed, identity placement.
    explicit tlPolygonObject(int type);
    /// As above with the triangles (copied from an lvalue, taken over from an
    /// rvalue); the bounds are computed.
    tlPolygonObject(int type, std::vector<CFace2> triangles);
    /// As above with both outline lists too (copied or taken over alike); the
    /// edge list holds one new edge per closed loop, then one per open chain
    /// (no chain joining).
    tlPolygonObject(int type, std::vector<CFace2> triangles, std::vector<CPolylinef> openChains,
                    std::vector<CPolylinef> closedLoops);
    /// Deep copy: a new edge list with copies of the edges (same ids), and
    /// every other field, change count included.
    tlPolygonObject(const tlPolygonObject& other);
    tlPolygonObject& operator=(const tlPolygonObject&) = delete;
    virtual ~tlPolygonObject();

    /// A new shared deep copy.
    std::shared_ptr<tlPolygonObject> Clone() const;
    /// Takes back every field of `saved` (a copy made before an edit) while
    /// staying the same object, so whoever holds it sees the old contents;
    /// the edge list is copied. The change count moves on instead of back: a
    /// cache keyed on it sees a change.
    void RestoreFrom(const tlPolygonObject& saved);
    /// Clones with one change applied; this object is unchanged.
    std::shared_ptr<tlPolygonObject> CloneScaled(double sx, double sy, double sz) const;
    std::shared_ptr<tlPolygonObject> CloneRotatedX(double degrees) const;
    std::shared_ptr<tlPolygonObject> CloneRotatedY(double degrees) const;
    std::shared_ptr<tlPolygonObject> CloneRotatedZ(double degrees) const;
    std::shared_ptr<tlPolygonObject> CloneTranslated(double dx, double dy, double dz) const;

    int GetType() const { return type; }
    void SetType(int t) { type = t; }
    /// Type 4 when true, 0 when false, whatever it was.
    void SetSupport(bool support) { type = support ? TYPE_SUPPORT : TYPE_NORMAL; }
    bool IsSupport() const { return type == TYPE_SUPPORT; }
    /// Set or clear the hover bit of types 0 to 3; other types are left.
    void SetHovered(bool hovered);
    bool IsHovered() const { return type == TYPE_HOVERED || type == TYPE_HOVERED_SELECTED; }
    /// Set or clear the selection bit of types 0 to 3; other types are left.
    void SetSelected(bool selected);
    bool IsSelected() const { return type == TYPE_SELECTED || type == TYPE_HOVERED_SELECTED; }
    std::wstring GetName() const { return name; }
    void SetName(const std::wstring& n) { name = n; }

    /// Number of changes since construction (copies take their source's).
    int GetChangeCount() const { return changeCount; }

    int GetTriangleCount() const { return static_cast<int>(triangles.size()); }
    bool IsEmpty() const { return triangles.empty(); }
    /// Triangle i; i in 0 to GetTriangleCount() - 1 (not checked).
    CFace2& GetTriangle(int i) { return triangles[static_cast<std::size_t>(i)]; }
    const CFace2& GetTriangle(int i) const { return triangles[static_cast<std::size_t>(i)]; }
    void GetTriangleVertices(int i, Pointf& a, Pointf& b, Pointf& c) const;
    Pointf GetNormal(int i) const { return triangles[static_cast<std::size_t>(i)].Normal(); }
    /// A copy of the triangle list.
    std::vector<CFace2> GetTriangles() const { return triangles; }

    /// Recomputes the cached bounds from every vertex; returns the triangle
    /// count.
    int ComputeBounds();
    /// The cached bounds, computed first when not valid (empty for an object
    /// without triangles).
    tl::Bounds GetBounds() const;
    /// The box of every vertex mapped through the inverse of `t`
    /// (`CTransform::ApplyInverseF`); nothing is cached.
    tl::Bounds GetBounds(const CTransform& t) const;

    /// Intersects the infinite line through a and b with every triangle. With
    /// t the distance of a hit from a in units of |b - a| (negative beyond a,
    /// away from b), `first` gets the hit of smallest t and `last` that of
    /// largest t. False, outputs untouched, when nothing is hit.
    bool IntersectLine(const Point& a, const Point& b, Point& first, Point& last) const;

    /// Empties the triangles, resets the bounds and drops the edge list (the
    /// outline lists stay); returns the new change count.
    int Clear();
    /// Appends the other object's triangles and outlines; drops the edge list
    /// and recomputes the bounds.
    void Append(const tlPolygonObject& other);
    /// Erases invalid triangles, makes every vertex order agree with its
    /// normal (erasing triangles where that fails) and recomputes every
    /// normal. Rebuilds the edges when anything was erased. False only for an
    /// object without triangles.
    bool CheckModel();

    /// Maps the object through `t` (forward) or its inverse after
    /// `CheckModel`; the edges are rebuilt from the mapped outlines (new ids).
    /// An object without triangles is left unchanged and gives false.
    bool Transform(const CTransform& t, bool forward);
    /// Multiplies every coordinate by the factor of its axis; the stored
    /// normals are left for the next `CheckModel`; the edges keep their ids.
    void Scale(double sx, double sy, double sz);
    /// Rotations in degrees about the axes through the origin, clockwise seen
    /// from the positive end of the axis: RotateZ(90) takes (1, 0, 0) to
    /// (0, -1, 0). False, unchanged, for an object without triangles.
    bool RotateX(double degrees);
    bool RotateY(double degrees);
    bool RotateZ(double degrees);
    /// False, unchanged, for an object without triangles.
    bool Translate(double dx, double dy, double dz);

    ObjectTransform GetTransform() const { return placement; }
    void SetTransform(const ObjectTransform& t) { placement = t; }
    /// The box of every vertex placed by the placement matrix (about the
    /// cached bounds); the object is not changed.
    tl::Bounds GetTransformedBounds() const;
    /// Bakes the placement into the triangles, outlines and edges (ids kept),
    /// recomputes the normals from the vertex order and resets the placement.
    void ApplyTransform();

    /// The shared edge list; when the object has none, a new empty list that
    /// the object does not keep. Never null.
    PolygonEdgeListPtr GetEdgeList() const;
    void SetEdgeList(PolygonEdgeListPtr list) { edges = std::move(list); }
    /// Appends the points of every edge, in list order.
    void GetEdges(std::vector<CPolylinef>& list) const;
    std::vector<CPolylinef> GetClosedLoops() const { return closedLoops; }
    std::vector<CPolylinef> GetOpenChains() const { return openChains; }
    /// Rebuilds the edge list from the outline lists (joining the open
    /// chains) when `force` is true or the object has no edge list.
    void BuildEdges(bool force);

    /// A new welded, indexed copy of the triangles for the calculation; its
    /// flag is set when the type is not 0.
    std::shared_ptr<tlIndexedPolygonObject> ToIndexed() const;
    /// Hands every triangle to the open writer (vertices, then the normal).
    void WriteTriangles(tl::FileWriter3d& writer) const;
    /// Calls `f` for each triangle in order until it returns false.
    void ForEachTriangle(const std::function<bool(const CFace2&)>& f) const;
    /// Calls `f` with each triangle's vertices placed by the placement matrix
    /// and the normal recomputed from them.
    void ForEachPlacedTriangle(
        const std::function<void(const Pointf&, const Pointf&, const Pointf&, const Pointf&)>& f) const;
    /// Rough memory estimate in bytes.
    std::uint32_t GetMemorySize() const;

    /// Two-way JSON step of the object, {"name", "bounds", "type",
    /// "triangles", "edges"}: `direction` 1 reads `node`, any other value
    /// writes it. A read is true only when every member reads; a false read
    /// leaves the object exactly as it was (wrong kinds, non-numbers,
    /// non-finite coordinates, short arrays). After a good read of fewer
    /// triangles than the triangle limit, the outlines are found again and
    /// the edges rebuilt (new ids); larger objects keep the edges read.
    bool Serialize(int direction, json_value& node);

private:
    void RefreshBounds() const;

    PolygonEdgeListPtr edges;
    std::vector<CFace2> triangles;
    std::vector<CPolylinef> closedLoops;
    std::vector<CPolylinef> openChains;
    int changeCount = 0;
    int type = TYPE_NORMAL;
    std::wstring name;
    mutable tl::Bounds bounds;
    ObjectTransform placement;
};

using tlPolygonObjectPtr = std::shared_ptr<tlPolygonObject>;
