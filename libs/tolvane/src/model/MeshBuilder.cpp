#include "tolvane/model/MeshBuilder.h"

#include "tl/mesh/PolygonEdgeFinder.h"
#include "tl/mesh/VertexHash.h"
#include "tolvane/model/PolygonEdge.h"

#include <algorithm>
#include <utility>

namespace {

constexpr double kWeldTolerance = 0.0025;

// A closed mesh has about half as many vertices as triangles; open parts and
// patches have more. Reserving a little above that spares the hash most of
// its regrowth; a larger mesh only grows once more.
std::size_t EstimatedVertexCount(std::size_t triangleCount)
{
    return triangleCount / 2 + triangleCount / 8 + 16;
}

// Welds the corners of every triangle and removes, in place and in order,
// the triangles that collapse or have a corner that cannot be welded
// (non-finite, or outside the grid's integer range); appends one index
// triangle per triangle kept when `indexed` is given.
void WeldTriangles(VertexHash& hash, std::vector<CFace2>& triangles, std::vector<IndexTriangle>* indexed)
{
    if (indexed) indexed->reserve(triangles.size());
    constexpr std::size_t kChunk = 32;
    Point corners[3 * kChunk];
    int ids[3 * kChunk];
    Pointf a, b, c;
    std::size_t kept = 0;
    for (std::size_t first = 0; first < triangles.size(); first += kChunk) {
        const std::size_t count = std::min(kChunk, triangles.size() - first);
        for (std::size_t t = 0; t < count; ++t) {
            triangles[first + t].GetVertices(a, b, c);
            corners[3 * t] = Point(a);
            corners[3 * t + 1] = Point(b);
            corners[3 * t + 2] = Point(c);
        }
        hash.FindOrAddMany(corners, 3 * count, ids);
        for (std::size_t t = 0; t < count; ++t) {
            const int i0 = ids[3 * t], i1 = ids[3 * t + 1], i2 = ids[3 * t + 2];
            if (i0 == i1 || i1 == i2 || i0 == i2) continue;
            if (hash.unwelded > 0 && (!hash.IsWelded(i0) || !hash.IsWelded(i1) || !hash.IsWelded(i2)))
                continue;
            if (indexed) indexed->emplace_back(i0, i1, i2);
            if (kept != first + t) triangles[kept] = triangles[first + t];
            ++kept;
        }
    }
    triangles.resize(kept);
}

std::shared_ptr<tlPolygonObject> BuildMeshObject(int type, std::vector<CFace2>& triangles, bool takeTriangles)
{
    std::vector<CPolylinef> openChains;
    std::vector<CPolylinef> closedLoops;
    {
        // The index triangles serve only the edge finder; with it switched
        // off they are not built at all. The hash's index and keys are
        // released before the finder runs, which lowers the peak memory of a
        // large load.
        const bool findEdges = GetFindPolygonEdges();
        std::vector<IndexTriangle> indexed;
        std::vector<Point> vertices;
        {
            VertexHash hash(kWeldTolerance, 50000);
            hash.Reserve(EstimatedVertexCount(triangles.size()));
            WeldTriangles(hash, triangles, findEdges ? &indexed : nullptr);
            vertices = std::move(hash.points);
        }
        if (findEdges) RunEdgeFinder(vertices, indexed, openChains, closedLoops);
    }
    if (takeTriangles)
        return std::make_shared<tlPolygonObject>(type, std::move(triangles), std::move(openChains),
                                                 std::move(closedLoops));
    return std::make_shared<tlPolygonObject>(type, triangles, std::move(openChains), std::move(closedLoops));
}

} // namespace

std::shared_ptr<tlPolygonObject> MakeMeshObject(int type, std::vector<CFace2>& triangles)
{
    return BuildMeshObject(type, triangles, false);
}

std::shared_ptr<tlPolygonObject> MakeMeshObject(int type, std::vector<CFace2>&& triangles)
{
    return BuildMeshObject(type, triangles, true);
}

void FindEdgeOutlines(std::vector<CFace2> triangles, std::vector<CPolylinef>& openChains,
                      std::vector<CPolylinef>& closedLoops)
{
    openChains.clear();
    closedLoops.clear();
    if (!GetFindPolygonEdges()) return;
    VertexHash hash(kWeldTolerance, 5000);
    hash.Reserve(EstimatedVertexCount(triangles.size()));
    std::vector<IndexTriangle> indexed;
    WeldTriangles(hash, triangles, &indexed);
    RunEdgeFinder(hash.points, indexed, openChains, closedLoops);
}

bool RunEdgeFinder(const std::vector<Point>& vertices, const std::vector<IndexTriangle>& triangles,
                   std::vector<CPolylinef>& openChains, std::vector<CPolylinef>& closedLoops)
{
    if (!GetFindPolygonEdges() || triangles.size() > GetPolygonEdgeTriangleLimit()) return false;
    openChains.clear();
    closedLoops.clear();
    FindPolygonEdges(vertices, triangles, closedLoops, openChains, GetPolygonEdgeAngle());
    return true;
}

void FindHoles(std::shared_ptr<tlPolygonObject> object, std::vector<hole>& holes, double /*unused*/,
               double tolerance)
{
    if (object) {
        const PolygonEdgeListPtr edges = object->GetEdgeList();
        for (const PolygonEdge& edge : *edges) {
            hole h;
            if (FitHole(h, edge, tolerance, 10)) holes.push_back(std::move(h));
        }
    }
    MergeDuplicateHoles(holes, tolerance);
}
