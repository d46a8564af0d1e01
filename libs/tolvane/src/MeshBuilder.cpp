/*
 * Welds loose triangles into an indexed mesh, derives edge outlines from it and fits holes to the
 * outlines of a finished object. MakeMeshObject and FindEdgeOutlines both weld through a
 * VertexHash and pass its points with the indices to RunEdgeFinder. The edge settings can switch
 * that search off, and the outlines then stay empty.
 */
#include "tolvane/MeshBuilder.h"

#include "tl/PolygonEdgeFinder.h"
#include "tl/VertexHash.h"
#include "tolvane/PolygonEdge.h"

namespace {

constexpr double kWeldTolerance = 0.0025;

// Welds the corners of every triangle and removes, in place and in order,
// the triangles that collapse or have a corner that cannot be welded
// (non-finite, or outside the grid's integer range); appends one index
// triangle per triangle kept.
void WeldTriangles(VertexHash& hash, std::vector<CFace2>& triangles, std::vector<IndexTriangle>& indexed)
{
    indexed.reserve(triangles.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const CFace2& f = triangles[i];
        const int i0 = hash.FindOrAdd(Point(f[0]));
        const int i1 = hash.FindOrAdd(Point(f[1]));
        const int i2 = hash.FindOrAdd(Point(f[2]));
        if (i0 == i1 || i1 == i2 || i0 == i2) continue;
        if (!hash.IsWelded(i0) || !hash.IsWelded(i1) || !hash.IsWelded(i2)) continue;
        indexed.emplace_back(i0, i1, i2);
        // Since kept is at most i, the copy overwrites a slot that has already been read; with
        // triangle 0 dropped, triangle 1 moves to slot 0.
        if (kept != i) triangles[kept] = f;
        ++kept;
    }
    triangles.resize(kept);
}

} // namespace

// The caller's vector shrinks to the triangles kept, the same ones the object is built from.
std::shared_ptr<tlPolygonObject> MakeMeshObject(int type, std::vector<CFace2>& triangles)
{
    VertexHash hash(kWeldTolerance, 50000);
    std::vector<IndexTriangle> indexed;
    WeldTriangles(hash, triangles, indexed);

    std::vector<CPolylinef> openChains;
    std::vector<CPolylinef> closedLoops;
    RunEdgeFinder(hash.points, indexed, openChains, closedLoops);
    return std::make_shared<tlPolygonObject>(type, triangles, openChains, closedLoops);
}

void FindEdgeOutlines(std::vector<CFace2> triangles, std::vector<CPolylinef>& openChains,
                      std::vector<CPolylinef>& closedLoops)
{
    // Cleared here because RunEdgeFinder returns before its own clearing when the search is off or
    // the mesh is over the limit.
    openChains.clear();
    closedLoops.clear();
    VertexHash hash(kWeldTolerance, 5000);
    std::vector<IndexTriangle> indexed;
    WeldTriangles(hash, triangles, indexed);
    RunEdgeFinder(hash.points, indexed, openChains, closedLoops);
}

bool RunEdgeFinder(const std::vector<Point>& vertices, const std::vector<IndexTriangle>& triangles,
                   std::vector<CPolylinef>& openChains, std::vector<CPolylinef>& closedLoops)
{
    if (!GetFindPolygonEdges() || triangles.size() > GetPolygonEdgeTriangleLimit()) return false;
    openChains.clear();
    closedLoops.clear();
    // FindPolygonEdges takes the closed loops first, the reverse of this function's own order.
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
    // Runs even for a null object, so holes already in the list are still merged.
    MergeDuplicateHoles(holes, tolerance);
}
