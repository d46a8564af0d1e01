/*
 * Holds a triangle mesh with its open and closed outline chains, plus data derived from them: an
 * edge list, a cached box and a counter that geometry edits raise. Rotating and moving go through
 * Transform, which lets CheckModel drop faces without a usable vertex order, maps faces and
 * chains, then rebuilds edges and box; Scale and ApplyTransform change the edge list in place
 * instead. The placement is kept apart from the stored vertices until ApplyTransform bakes it in.
 * Serialize stores triangles and edges but no chains, so reading derives the chains again from the
 * triangles of smaller meshes.
 */
#include "tolvane/model/PolygonObject.h"

#include "tl/core/json_archive.h"
#include "tl/core/json_value.h"
#include "tl/geometry/Transform.h"
#include "tl/geometry/intersections.h"
#include "tl/mesh/FileWriter3d.h"
#include "tl/mesh/IndexedPolygonObject.h"
#include "tolvane/model/MeshBuilder.h"

#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kRead = 1;
constexpr double kPi = 3.141592653589793;

bool IsFinite(const Pointf& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool IsFinite(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool IsFinite(const CFace2& f)
{
    return IsFinite(f[0]) && IsFinite(f[1]) && IsFinite(f[2]) && IsFinite(f.Normal());
}

// The point enters with w = 1 so that the matrix's translation acts on it. The resulting w is
// dropped without a divide, so the matrix has to be affine.
Pointf Place(const glm::mat4& m, const Pointf& p)
{
    const glm::vec4 q = m * glm::vec4(p.x, p.y, p.z, 1.0f);
    return {q.x, q.y, q.z};
}

void PlacePoints(const glm::mat4& m, CPolylinef& points)
{
    for (int i = 0; i < points.Size(); ++i) points[i] = Place(m, points[i]);
}

// Normal of placed vertices, computed in float as the view does.
Pointf PlacedNormal(const Pointf& q0, const Pointf& q1, const Pointf& q2)
{
    // The sign follows the vertex order: (0,0,0), (1,0,0), (0,1,0) give the factors (-1,1,0) and
    // (-1,0,0), whose cross product is (0,0,1). Swapping two vertices would turn it to -z.
    Pointf n = (q2 - q1).Cross(q0 - q1);
    n.Normalize();
    return n;
}

} // namespace

tlPolygonObject::tlPolygonObject(int type_) : edges(MakeEdgeList()), type(type_) {}

tlPolygonObject::tlPolygonObject(int type_, std::vector<CFace2> triangles_)
    : edges(MakeEdgeList()), triangles(std::move(triangles_)), type(type_)
{
    ComputeBounds();
}

// Takes the outlines as given: each becomes one edge, loops before chains as in BuildEdges, but
// without joining chains that share ends. A later forced BuildEdges does join them.
tlPolygonObject::tlPolygonObject(int type_, std::vector<CFace2> triangles_,
                                 std::vector<CPolylinef> openChains_, std::vector<CPolylinef> closedLoops_)
    : edges(MakeEdgeList()), triangles(std::move(triangles_)), closedLoops(std::move(closedLoops_)),
      openChains(std::move(openChains_)), type(type_)
{
    edges->reserve(closedLoops.size() + openChains.size());
    for (const CPolylinef& loop : closedLoops) edges->emplace_back(loop);
    for (const CPolylinef& chain : openChains) edges->emplace_back(chain);
    ComputeBounds();
}

// The edge list sits behind a shared pointer, so it is copied by content; sharing it would let
// Scale or ApplyTransform on the copy move the original's edges too.
tlPolygonObject::tlPolygonObject(const tlPolygonObject& other)
    : edges(other.edges ? std::make_shared<PolygonEdgeList>(*other.edges) : MakeEdgeList()),
      triangles(other.triangles), closedLoops(other.closedLoops), openChains(other.openChains),
      changeCount(other.changeCount), type(other.type), name(other.name), bounds(other.bounds),
      placement(other.placement)
{}

tlPolygonObject::~tlPolygonObject() = default;

std::shared_ptr<tlPolygonObject> tlPolygonObject::Clone() const
{
    return std::make_shared<tlPolygonObject>(*this);
}

void tlPolygonObject::RestoreFrom(const tlPolygonObject& saved)
{
    if (&saved == this) return;
    edges = saved.edges ? std::make_shared<PolygonEdgeList>(*saved.edges) : nullptr;
    triangles = saved.triangles;
    closedLoops = saved.closedLoops;
    openChains = saved.openChains;
    // The counter must not go back to a value already seen, or a restored object could look
    // unchanged. With 7 here and 4 in the saved state it becomes 8.
    changeCount = std::max(changeCount, saved.changeCount) + 1;
    type = saved.type;
    name = saved.name;
    bounds = saved.bounds;
    placement = saved.placement;
}

std::shared_ptr<tlPolygonObject> tlPolygonObject::CloneScaled(double sx, double sy, double sz) const
{
    auto copy = Clone();
    copy->Scale(sx, sy, sz);
    return copy;
}

// Works on a deep copy, so this object stays as it is. An empty object yields an unrotated copy,
// since the false that RotateX then returns is not passed on.
std::shared_ptr<tlPolygonObject> tlPolygonObject::CloneRotatedX(double degrees) const
{
    auto copy = Clone();
    copy->RotateX(degrees);
    return copy;
}

std::shared_ptr<tlPolygonObject> tlPolygonObject::CloneRotatedY(double degrees) const
{
    auto copy = Clone();
    copy->RotateY(degrees);
    return copy;
}

std::shared_ptr<tlPolygonObject> tlPolygonObject::CloneRotatedZ(double degrees) const
{
    auto copy = Clone();
    copy->RotateZ(degrees);
    return copy;
}

std::shared_ptr<tlPolygonObject> tlPolygonObject::CloneTranslated(double dx, double dy, double dz) const
{
    auto copy = Clone();
    copy->Translate(dx, dy, dz);
    return copy;
}

void tlPolygonObject::SetHovered(bool hovered)
{
    // Hovered and selected are bits within this range of types, so setting one keeps the other.
    // Types outside the range are no such combination and stay untouched.
    if (type < TYPE_NORMAL || type > TYPE_HOVERED_SELECTED) return;
    type = hovered ? (type | TYPE_HOVERED) : (type & ~TYPE_HOVERED);
}

void tlPolygonObject::SetSelected(bool selected)
{
    if (type < TYPE_NORMAL || type > TYPE_HOVERED_SELECTED) return;
    type = selected ? (type | TYPE_SELECTED) : (type & ~TYPE_SELECTED);
}

void tlPolygonObject::GetTriangleVertices(int i, Pointf& a, Pointf& b, Pointf& c) const
{
    triangles[static_cast<std::size_t>(i)].GetVertices(a, b, c);
}

// Writes the cached box although the method is const, which lets GetBounds fill it on demand.
// Without triangles the box stays reset.
void tlPolygonObject::RefreshBounds() const
{
    bounds.Reset();
    if (triangles.empty()) return;
    // The same strict comparisons as `tl::Bounds::Extend`, vertex by vertex,
    // so the box (NaN and signed-zero cases included) is the one that
    // extending by every vertex gives; done in float because every vertex is
    // float, which makes a million-triangle box cheap.
    Pointf lo = triangles.front()[0];
    Pointf hi = lo;
    Pointf v[3];
    for (const CFace2& f : triangles) {
        f.GetVertices(v[0], v[1], v[2]);
        for (const Pointf& p : v) {
            if (p.x > hi.x) hi.x = p.x;
            if (p.y > hi.y) hi.y = p.y;
            if (p.z > hi.z) hi.z = p.z;
            if (lo.x > p.x) lo.x = p.x;
            if (lo.y > p.y) lo.y = p.y;
            if (lo.z > p.z) lo.z = p.z;
        }
    }
    bounds.Extend(Point(lo));
    bounds.Extend(Point(hi));
}

int tlPolygonObject::ComputeBounds()
{
    RefreshBounds();
    return GetTriangleCount();
}

tl::Bounds tlPolygonObject::GetBounds() const
{
    // Only an invalid box is recomputed here, so code that moves vertices has to call
    // ComputeBounds itself or callers keep getting the old box.
    if (!bounds.IsValid()) RefreshBounds();
    return bounds;
}

// Measures in the frame of `t` by mapping each vertex back through it. Mapping the corners of the
// cached box instead could give a box that is too large once `t` rotates.
tl::Bounds tlPolygonObject::GetBounds(const CTransform& t) const
{
    tl::Bounds box;
    for (const CFace2& f : triangles)
        for (int k = 0; k < 3; ++k) box.Extend(Point(t.ApplyInverseF(f[k])));
    return box;
}

// Orders the hits by their signed position along the direction from `a` to `b`, in units of their
// distance, so the two points must differ. `first` and `last` are left unset when nothing is hit.
bool tlPolygonObject::IntersectLine(const Point& a, const Point& b, Point& first, Point& last) const
{
    const double length = a.Distance(b);
    bool any = false;
    double tMin = 0.0;
    double tMax = 0.0;
    for (const CFace2& f : triangles) {
        Point hit;
        if (!IntersectLineTriangle(Point(f[0]), Point(f[1]), Point(f[2]), a, b, hit)) continue;
        const double d1 = hit.Distance(a);
        const double d2 = hit.Distance(b);
        double t = d1 / length;
        // Distances carry no sign, so a hit behind `a` is recognised by being farther from `b`
        // than `a` is. With a at 0 and b at 1, a hit at -2 has d1 = 2 and d2 = 3 and gets t = -2,
        // while one at 3 has d2 = 2 and keeps t = 3.
        if (d2 > length && d2 > d1) t = -t;
        if (!any) {
            first = last = hit;
            tMin = tMax = t;
            any = true;
        } else if (t < tMin) {
            first = hit;
            tMin = t;
        } else if (t > tMax) {
            last = hit;
            tMax = t;
        }
    }
    return any;
}

int tlPolygonObject::Clear()
{
    triangles.clear();
    bounds.Reset();
    edges = nullptr;
    return ++changeCount;
}

void tlPolygonObject::Append(const tlPolygonObject& other)
{
    // Copies first, so that appending an object to itself is safe.
    const std::vector<CFace2> moreTriangles = other.triangles;
    const std::vector<CPolylinef> moreChains = other.openChains;
    const std::vector<CPolylinef> moreLoops = other.closedLoops;
    triangles.insert(triangles.end(), moreTriangles.begin(), moreTriangles.end());
    openChains.insert(openChains.end(), moreChains.begin(), moreChains.end());
    closedLoops.insert(closedLoops.end(), moreLoops.begin(), moreLoops.end());
    // The old list lacks the new outlines. Null marks it as missing, so that even an unforced
    // BuildEdges makes it again; until then GetEdges adds nothing.
    edges = nullptr;
    ++changeCount;
    ComputeBounds();
}

// Returns false only if there were no triangles to begin with; it is still true when the loop
// drops the last of them.
bool tlPolygonObject::CheckModel()
{
    if (triangles.empty()) return false;
    // Faces are compacted in place: `kept` never passes `i`, so a write cannot overwrite a face
    // that is still to be read.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        CFace2 f = triangles[i];
        if (!f.IsValid()) continue;
        if (!f.CheckOrder()) {
            // Repair goes from mild to strong: first the order is fixed against the stored normal,
            // then against a freshly computed one, and a face that fails both is dropped.
            f.FixOrder();
            if (!f.CheckOrder()) {
                f.CalcNormal();
                f.FixOrder();
                if (!f.CheckOrder()) continue;
            }
        }
        f.CalcNormal();
        // The float order test and the double normal can disagree on slivers;
        // such a face would break the order invariant that Transform relies on.
        if (!f.CheckOrder()) continue;
        triangles[kept++] = f;
    }
    const bool erased = kept != triangles.size();
    triangles.resize(kept);
    if (erased) {
        ++changeCount;
        BuildEdges(true);
    } else {
        BuildEdges(false);
    }
    return true;
}

bool tlPolygonObject::Transform(const CTransform& t, bool forward)
{
    if (triangles.empty()) return false;
    // Has to come before the mapping, because a face's own Transform relies on a valid vertex
    // order.
    CheckModel();
    for (CFace2& f : triangles) f.Transform(t, forward);
    auto map = [&](std::vector<CPolylinef>& lines) {
        for (CPolylinef& line : lines)
            for (int i = 0; i < line.Size(); ++i)
                line[i] = forward ? t.ApplyF(line[i]) : t.ApplyInverseF(line[i]);
    };
    // The edge list is not mapped itself; BuildEdges below makes it anew from these chains, so
    // they must be moved first.
    map(openChains);
    map(closedLoops);
    ++changeCount;
    BuildEdges(true);
    ComputeBounds();
    return true;
}

void tlPolygonObject::Scale(double sx, double sy, double sz)
{
    const float fx = static_cast<float>(sx);
    const float fy = static_cast<float>(sy);
    const float fz = static_cast<float>(sz);
    for (CFace2& f : triangles) {
        for (int k = 0; k < 3; ++k) {
            f[k].x *= fx;
            f[k].y *= fy;
            f[k].z *= fz;
        }
    }
    // Scaled in place, so a list handed out earlier by GetEdgeList changes along with the object.
    // BuildEdges, in contrast, installs a new list and leaves the old one to its holders.
    if (edges)
        for (PolygonEdge& e : *edges) e.Scale(sx, sy, sz);
    for (CPolylinef& c : openChains) c.Scale(sx, sy, sz);
    for (CPolylinef& c : closedLoops) c.Scale(sx, sy, sz);
    ++changeCount;
    ComputeBounds();
}

bool tlPolygonObject::RotateX(double degrees)
{
    CTransform t;
    // The angle is passed in radians: 90 degrees becomes 90 * kPi / 180 = 1.5708.
    t.SetRotation(Point(1.0, 0.0, 0.0), degrees * kPi / 180.0);
    if (!Transform(t, true)) return false;
    // Transform has already raised the counter, so one rotation adds at least two. Compare it for
    // change, not to count edits.
    ++changeCount;
    return true;
}

bool tlPolygonObject::RotateY(double degrees)
{
    CTransform t;
    t.SetRotation(Point(0.0, 1.0, 0.0), degrees * kPi / 180.0);
    if (!Transform(t, true)) return false;
    ++changeCount;
    return true;
}

bool tlPolygonObject::RotateZ(double degrees)
{
    CTransform t;
    t.SetRotation(Point(0.0, 0.0, 1.0), degrees * kPi / 180.0);
    if (!Transform(t, true)) return false;
    ++changeCount;
    return true;
}

// Even a plain shift takes the full path through Transform, so it may drop bad faces and it
// rebuilds the edge list.
bool tlPolygonObject::Translate(double dx, double dy, double dz)
{
    CTransform t;
    t.SetOrigin(Point(dx, dy, dz));
    if (!Transform(t, true)) return false;
    ++changeCount;
    return true;
}

tl::Bounds tlPolygonObject::GetTransformedBounds() const
{
    const glm::mat4 m = placement.GetMatrix(GetBounds());
    tl::Bounds box;
    for (const CFace2& f : triangles)
        for (int k = 0; k < 3; ++k) box.Extend(Point(Place(m, f[k])));
    return box;
}

void tlPolygonObject::ApplyTransform()
{
    // The matrix depends on both the placement and the unplaced box, so it must be taken before
    // the placement is reset and before any vertex moves. The reset then keeps the baked-in
    // placement from being applied a second time.
    const glm::mat4 m = placement.GetMatrix(GetBounds());
    placement = ObjectTransform();
    ++changeCount;
    for (CFace2& f : triangles) {
        for (int k = 0; k < 3; ++k) f[k] = Place(m, f[k]);
        // Uses the same float steps as ForEachPlacedTriangle, so baking in the placement gives the
        // vertices and normals that method reported before.
        f.Normal() = PlacedNormal(f[0], f[1], f[2]);
    }
    for (CPolylinef& c : closedLoops) PlacePoints(m, c);
    for (CPolylinef& c : openChains) PlacePoints(m, c);
    if (edges)
        for (PolygonEdge& e : *edges) PlacePoints(m, e);
    ComputeBounds();
}

PolygonEdgeListPtr tlPolygonObject::GetEdgeList() const
{
    return edges ? edges : MakeEdgeList();
}

void tlPolygonObject::GetEdges(std::vector<CPolylinef>& list) const
{
    if (!edges) return;
    list.reserve(list.size() + edges->size());
    // Appends to what the caller already has, and keeps only the polyline part of each edge.
    for (const PolygonEdge& e : *edges) list.push_back(static_cast<const CPolylinef&>(e));
}

void tlPolygonObject::BuildEdges(bool force)
{
    if (!force && edges) return;
    std::vector<CPolylinef> chains;
    std::vector<CPolylinef> steep;
    // Sorts chains by their extent in z: one running from 5.000 to 5.008 counts as flat, one from
    // 5.00 to 5.02 as steep.
    for (const CPolylinef& c : openChains) {
        const tl::Bounds box = c.GetBounds();
        if (box.GetMax().z - box.GetMin().z <= 0.01)
            chains.push_back(c);
        else
            steep.push_back(c);
    }
    std::vector<CPolylinef> newLoops;
    // Flat chains are joined among themselves first, so that a steep chain cannot take an end that
    // has a flat partner. What remains open gets a second pass together with the steep ones.
    JoinChains(chains, newLoops);
    chains.insert(chains.end(), steep.begin(), steep.end());
    JoinChains(chains, newLoops);

    // The joined result goes only into the edge list. `openChains` and `closedLoops` keep their
    // unjoined form, from which the next rebuild starts again.
    auto list = MakeEdgeList();
    list->reserve(closedLoops.size() + newLoops.size() + chains.size());
    for (const CPolylinef& c : closedLoops) list->emplace_back(c);
    for (const CPolylinef& c : newLoops) list->emplace_back(c);
    for (const CPolylinef& c : chains) list->emplace_back(c);
    edges = std::move(list);
}

std::shared_ptr<tlIndexedPolygonObject> tlPolygonObject::ToIndexed() const
{
    return MakeIndexedPolygonObject(triangles, type != TYPE_NORMAL);
}

void tlPolygonObject::WriteTriangles(tl::FileWriter3d& writer) const
{
    // Hands over the stored vertices without the placement; ForEachPlacedTriangle is the variant
    // that applies it.
    for (const CFace2& f : triangles)
        writer.AddTriangle(Point(f[0]), Point(f[1]), Point(f[2]), Point(f.Normal()));
}

void tlPolygonObject::ForEachTriangle(const std::function<bool(const CFace2&)>& f) const
{
    for (const CFace2& t : triangles)
        if (!f(t)) return;
}

void tlPolygonObject::ForEachPlacedTriangle(
    const std::function<void(const Pointf&, const Pointf&, const Pointf&, const Pointf&)>& f) const
{
    const glm::mat4 m = placement.GetMatrix(GetBounds());
    for (const CFace2& t : triangles) {
        const Pointf q0 = Place(m, t[0]);
        const Pointf q1 = Place(m, t[1]);
        const Pointf q2 = Place(m, t[2]);
        f(q0, q1, q2, PlacedNormal(q0, q1, q2));
    }
}

std::uint32_t tlPolygonObject::GetMemorySize() const
{
    // An estimate from fixed amounts per item: 12 triangles and one edge of 5 points give 256 +
    // 576 + 24 + 60 = 916.
    std::uint32_t size = 256 + 48 * static_cast<std::uint32_t>(triangles.size());
    if (edges)
        for (const PolygonEdge& e : *edges) size += 24 + 12 * static_cast<std::uint32_t>(e.Size());
    return size;
}

bool tlPolygonObject::Serialize(int direction, json_value& node)
{
    if (direction != kRead) {
        node.set_object();
        tl::Bounds box = GetBounds();
        node["name"].serialize(direction, name);
        node["bounds"].serialize(direction, box);
        node["type"].serialize(direction, type);
        json_value& list = node["triangles"];
        list.serialize_array(direction);
        for (CFace2& f : triangles) {
            auto item = std::make_unique<json_value>();
            item->serialize(direction, f);
            list.push_back(std::move(item));
        }
        // Stands in for a missing edge list, so that the "edges" entry, which reading asks for, is
        // written anyway.
        PolygonEdgeList none;
        SerializeEdgeList(direction, node["edges"], edges ? *edges : none);
        return true;
    }

    // Everything is read into locals and committed only when all of it read,
    // so a damaged job file never leaves a half-read object behind.
    if (!node.is_object()) return false;
    std::wstring readName;
    tl::Bounds readBounds;
    int32_t readType = 0;
    std::vector<CFace2> readTriangles;
    PolygonEdgeList readEdges;

    bool ok = node["name"].serialize(direction, readName);
    // The call stands before `&& ok`, so the remaining fields are still read after a failure; only
    // the triangle loop stops early.
    ok = node["bounds"].serialize(direction, readBounds) && ok;
    ok = ok && IsFinite(readBounds.GetMin()) && IsFinite(readBounds.GetMax());
    ok = node["type"].serialize(direction, readType) && ok;

    json_value& list = node["triangles"];
    if (!list.is_array()) ok = false;
    const int count = list.is_array() ? list.size() : 0;
    readTriangles.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count && ok; ++i) {
        CFace2 f;
        try {
            // A malformed face may throw instead of returning false. Both end as a failed read,
            // before any member has been changed.
            ok = list.item(i).serialize(direction, f) && IsFinite(f);
        } catch (const json_archive_error&) {
            ok = false;
        }
        if (ok) readTriangles.push_back(f);
    }
    ok = SerializeEdgeList(direction, node["edges"], readEdges) && ok;
    if (!ok) return false;

    name = std::move(readName);
    bounds = readBounds;
    type = readType;
    triangles = std::move(readTriangles);
    edges = std::make_shared<PolygonEdgeList>(std::move(readEdges));
    openChains.clear();
    closedLoops.clear();
    // Below the limit the outlines are derived from the triangles and the edges just read are
    // replaced. From the limit on, that search is skipped and the edges from the node stay in use.
    if (triangles.size() < GetPolygonEdgeTriangleLimit()) {
        FindEdgeOutlines(triangles, openChains, closedLoops);
        BuildEdges(true);
    }
    return true;
}
