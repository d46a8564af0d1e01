/*
 * Holds a part as a list of triangle meshes and derives its bounds, outline and drop target from
 * them. Flagged objects take part in the drop target, where their flag travels with each element,
 * but are left out of the outline. GetOutline rasterizes the triangles into a height grid and
 * traces the edge of the covered area. BuildDropTarget passes vertices, edges and triangles of
 * each object to a builder and then finalizes it, reporting progress per object.
 */
#include "camlib/geometry/polygon_geometry.h"

#include "tl/core/archive.h"
#include "tl/core/assert.h"
#include "tl/geometry/Transform.h"
#include "tl/grid/OutlineTrace.h"
#include "tl/grid/TriangleRaster.h"
#include "tl/grid/ZData.h"
#include "tl/mesh/IndexedPolygonObject.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The outline grid has this many cells along the longer side of the part.
constexpr double kOutlineCells = 8000.0;
// Margin around the part so that its silhouette never touches the grid edge.
constexpr double kOutlineMargin = 0.2;

int ClampToInt(uint64_t value)
{
    // Capping keeps large counts positive: 3000000000 becomes 2147483647 instead of a negative
    // int.
    return static_cast<int>(std::min<uint64_t>(value, INT_MAX));
}

// Adds one object's vertices, edges and facets to the target. The target is taken by reference so
// that resetting it on a cancel also empties the caller's pointer, after which further objects are
// skipped.
void AddObjectToDropTarget(const tlIndexedPolygonObject& object,
                           std::shared_ptr<cam::DropTargetBuilder>& target, double minFeature,
                           const std::shared_ptr<tl::progress>& node)
{
    if (!target || node->is_killed()) return;
    const bool flag = object.IsFlagged();
    const uint32_t triangleCount = object.GetTriangleCount();
    // Vertices and triangles each advance the progress by one; edges are not counted, so adding
    // steps for them would need a larger total here.
    node->set_steps(ClampToInt(uint64_t{triangleCount} + object.GetVertexCount()));

    std::vector<VertexFrame> frames;
    object.GetVertexFrames(frames);
    for (const VertexFrame& frame : frames) {
        target->AddPoint(Point(frame.position), Point(frame.normal), flag, false);
        node->step();
    }

    std::vector<IndexedEdge> edges;
    object.GetEdgeAdjacency(edges);
    for (const IndexedEdge& edge : edges) {
        const Point a(edge.start);
        const Point b(edge.end);
        // Edges are measured by their length in space, unlike triangles, which are measured in
        // plan. Vertices have no size test.
        if (a.Distance(b) < minFeature) continue;
        target->AddLine(a, b, Point(edge.normal), flag, false);
    }

    for (uint32_t i = 0; i < triangleCount; ++i) {
        const CFace2 face = object.GetTriangle(static_cast<int>(i));
        const Point p0(face[0]);
        const Point p1(face[1]);
        const Point p2(face[2]);
        const double width = std::max({p0.x, p1.x, p2.x}) - std::min({p0.x, p1.x, p2.x});
        const double depth = std::max({p0.y, p1.y, p2.y}) - std::min({p0.y, p1.y, p2.y});
        // The larger plan extent decides: with minFeature = 0.1, a triangle 0.05 by 0.2 is kept
        // and one 0.05 by 0.05 is dropped, however tall it is.
        if (std::max(width, depth) >= minFeature) target->AddFacet(p0, p1, p2, flag);
        if (!node->step()) {
            target.reset();
            break;
        }
    }
    node->finish();
}

} // namespace

polygon_geometry::polygon_geometry(const polygon_geometry& other) : CAMGeometry(other)
{
    objects.reserve(other.objects.size());
    // Copying the pointers alone would share the meshes, and Transform on one geometry would then
    // move the other.
    for (const auto& object : other.objects) objects.push_back(object->Clone());
}

polygon_geometry::~polygon_geometry() = default;

void polygon_geometry::AddObject(std::shared_ptr<tlIndexedPolygonObject> object)
{
    // The mesh is shared with the caller, so a later Transform of this geometry shows through the
    // caller's pointer too; AddObjectCopy avoids that.
    objects.push_back(std::move(object));
}

void polygon_geometry::AddObjectCopy(const std::shared_ptr<tlIndexedPolygonObject>& object)
{
    objects.push_back(object->Clone());
}

std::shared_ptr<tlIndexedPolygonObject> polygon_geometry::GetObject(int i) const
{
    TL_ASSERT(i >= 0 && i < GetObjectCount());
    return objects[static_cast<std::size_t>(i)];
}

void polygon_geometry::RemoveObject(int i)
{
    TL_ASSERT(i >= 0 && i < GetObjectCount());
    // Objects behind i move down by one, so indices held by callers become stale.
    objects.erase(objects.begin() + i);
}

unsigned polygon_geometry::GetTriangleCount() const
{
    unsigned count = 0;
    for (const auto& object : objects) count += object->GetTriangleCount();
    return count;
}

bool polygon_geometry::Write(tl::archive_out& ar) const
{
    ar << static_cast<uint32_t>(objects.size());
    for (const auto& object : objects) object->Write(ar);
    ar.write_crc();
    return ar.good();
}

bool polygon_geometry::Read(tl::archive_in& ar)
{
    uint32_t count = 0;
    ar >> count;
    if (!ar.good()) return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<tlIndexedPolygonObject> object = tlIndexedPolygonObject::ReadNew(ar);
        if (!object) return false;
        // Objects are appended to those already present, and the ones read before a failure stay
        // in the list. Callers should start from an empty geometry and discard it when false is
        // returned.
        objects.push_back(std::move(object));
    }
    if (!ar.check_crc()) return false;
    return ar.good();
}

std::shared_ptr<CAMGeometry> polygon_geometry::Clone() const
{
    return std::make_shared<polygon_geometry>(*this);
}

void polygon_geometry::Transform(const CTransform& t, bool forward)
{
    for (const auto& object : objects) object->Transform(t, forward);
}

bool polygon_geometry::WriteExtra(tl::archive_out& ar) const
{
    return ar.good();
}

bool polygon_geometry::ReadExtra(tl::archive_in& ar)
{
    return ar.good();
}

tl::Bounds polygon_geometry::GetBounds(bool skipFlagged) const
{
    const CTransform identity;
    tl::Bounds bounds;
    // Without a contributing object the bounds stay as constructed, which is why GetOutline checks
    // IsValid before using them.
    for (const auto& object : objects) {
        if (skipFlagged && object->IsFlagged()) continue;
        bounds.ExtendBounds(object->GetBounds(identity));
    }
    return bounds;
}

// Returns the silhouette seen from above. The height argument is ignored, so each level gets the
// same outline.
std::vector<CPolyline2d> polygon_geometry::GetOutline(double) const
{
    tl::Bounds bounds = GetBounds(true);
    if (!bounds.IsValid()) return {};
    bounds.InflateXY(kOutlineMargin);
    const Point min = bounds.GetMin();
    const Point size = bounds.GetSize();
    // The longer side sets the cell size: an inflated size of 1000 by 500 gives cells of 0.125 and
    // a grid of 8000 by 4000.
    double cellSize = std::max(size.x, size.y) / kOutlineCells;
    // Written as a negated comparison so that NaN is caught as well as zero, before the divisions
    // below.
    if (!(cellSize > 0.0)) cellSize = 1.0;
    const int nx = tl::detail::ZDataToCellIndex(std::trunc(size.x / cellSize));
    const int ny = tl::detail::ZDataToCellIndex(std::trunc(size.y / cellSize));

    dimensioned_data_map<float> map;
    if (!map.Init(min.x, min.y, nx, ny, cellSize, static_cast<float>(min.z - 1.0))) return {};

    TriangleRasterizer rasterizer(&map);
    for (const auto& object : objects) {
        // The same objects are skipped as in the bounds above, so everything drawn fits within the
        // grid.
        if (object->IsFlagged()) continue;
        const int triangleCount = ClampToInt(object->GetTriangleCount());
        for (int i = 0; i < triangleCount; ++i) {
            const CFace2 face = object->GetTriangle(i);
            rasterizer.DrawTriangle(Point(face[0]), Point(face[1]), Point(face[2]));
        }
    }

    // The level lies halfway between the value given to Init, min.z - 1, and the lowest point of
    // the part. For min.z = 0 that is -0.5 between -1 and 0, so even the lowest triangle counts as
    // covered.
    MapOutlineTracer tracer(&map, min.z - 0.5);
    tracer.Trace();
    std::vector<CPolyline2d> outlines = std::move(tracer.outlines);
    for (CPolyline2d& outline : outlines) outline.Simplify(1e-8);
    return outlines;
}

std::shared_ptr<cam::DropTargetBuilder>
polygon_geometry::BuildDropTarget(const cam::DropTargetFactory& factory, double maxToolSize,
                                  double minFeature, double tolerance, std::shared_ptr<tl::progress> progress)
{
    if (!progress) progress = tl::make_progress();
    progress->reset();
    const std::shared_ptr<tl::progress> objectsNode = progress->add_child();
    // Each object gets its own share of this node, and the loop below picks it by the object's
    // index.
    objectsNode->split(GetObjectCount());
    const std::shared_ptr<tl::progress> finalizeNode = progress->add_child();

    cam::DropTargetSpec spec;
    spec.bounds = GetBounds(false);
    spec.count = ClampToInt(GetTriangleCount());
    spec.lineTolerance = tolerance;
    spec.cellHint = maxToolSize;
    spec.isPolygonModel = true;
    // The factory may return null; the objects are then skipped, Finalize is not called and null
    // is returned.
    std::shared_ptr<cam::DropTargetBuilder> target = factory(spec);

    for (int i = 0; i < GetObjectCount(); ++i) {
        AddObjectToDropTarget(*objects[static_cast<std::size_t>(i)], target, minFeature,
                              objectsNode->child(i));
        if (progress->is_killed()) {
            // The progress is finished on this path too, so that a cancelled build does not leave
            // it open.
            progress->finish();
            return nullptr;
        }
    }
    if (target) target->Finalize(finalizeNode);
    progress->finish();
    return target;
}

json_value polygon_geometry::ToJson() const
{
    return CAMGeometryJson("polygon", GetBounds(false));
}
