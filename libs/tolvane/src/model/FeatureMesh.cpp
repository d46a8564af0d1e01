/*
 * Welds loose triangles into a mesh with shared vertices and groups nearly horizontal faces that
 * touch at a vertex into regions. FromModel and FromTriangles fill the face and vertex lists
 * through AddTriangles, where the index given by the hash links a face to its vertices.
 * FindFlatRegions then walks the faces and lets GrowFlatRegion flood outward from their corners,
 * which appends to the region list and writes the region's number into its faces.
 */
#include "tolvane/model/FeatureMesh.h"

#include "tolvane/model/PolygonModel2.h"

#include "tl/mesh/VertexHash.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr double kWeldTolerance = 0.001;
constexpr int kWeldBuckets = 500;

double TriangleArea(const CFace2& face)
{
    const Point a(face[0]);
    const Point b(face[1]);
    const Point c(face[2]);
    return 0.5 * (b - a).Cross(c - a).Length();
}

} // namespace

double FlatFaceCosTolerance()
{
    // The angle is converted with pi to five decimals, as the tolerance has
    // always been; the difference is far below what welding can resolve.
    return std::cos(0.01 * 3.14159 / 180.0);
}

FeatureMesh FeatureMesh::FromModel(const CPolygonModel2& model)
{
    FeatureMesh mesh;
    VertexHash hash(kWeldTolerance, kWeldBuckets);
    // One hash serves all objects, so corners of different objects that weld together share a
    // vertex and a flat region can run from one object into the next.
    for (const auto& object : model.GetObjects())
        if (object) mesh.AddTriangles(object->GetTriangles(), hash);
    return mesh;
}

FeatureMesh FeatureMesh::FromTriangles(const std::vector<CFace2>& triangles)
{
    FeatureMesh mesh;
    VertexHash hash(kWeldTolerance, kWeldBuckets);
    mesh.AddTriangles(triangles, hash);
    return mesh;
}

void FeatureMesh::AddTriangles(const std::vector<CFace2>& triangles, VertexHash& hash)
{
    faces.reserve(faces.size() + triangles.size());
    for (const CFace2& triangle : triangles) {
        FeatureFace face;
        for (int k = 0; k < 3; ++k) face.corners[static_cast<size_t>(k)] = hash.FindOrAdd(Point(triangle[k]));
        face.normal = Point(triangle.Normal());
        face.area = TriangleArea(triangle);
        const auto index = static_cast<int32_t>(faces.size());
        faces.push_back(face);
        // The hash hands out indices into its own point list, so the vertex list must reach the
        // same length before a corner is used as an index below.
        if (vertices.size() < hash.points.size()) vertices.resize(hash.points.size());
        for (const int32_t corner : face.corners)
            vertices[static_cast<size_t>(corner)].faces.push_back(index);
    }
}

void FeatureMesh::ClearVisited()
{
    for (FeatureFace& face : faces) face.visited = 0;
    for (FeatureVertex& vertex : vertices) vertex.visited = 0;
}

// The absolute value lets faces that point down count as well as those that point up. With the
// tolerance of 0.01 degrees the limit is about 0.999999985. The face index is not checked.
bool FeatureMesh::IsFlat(int32_t face, double cosTolerance) const
{
    return std::fabs(faces[static_cast<size_t>(face)].normal.z) >= cosTolerance;
}

// Collects the flat faces reachable from a vertex, so two faces that meet in a single point
// already belong together. It returns false for a seed out of range or a total area below minArea;
// the faces then keep the region value they had.
bool FeatureMesh::GrowFlatRegion(int32_t seed, double cosTolerance, double minArea)
{
    if (seed < 0 || static_cast<size_t>(seed) >= vertices.size()) return false;
    // Every growth starts with nothing visited. Only the flags this growth
    // sets are cleared afterwards: clearing the whole mesh before each of
    // the many small growths of a finely meshed part would cost the square
    // of its size.
    std::vector<int32_t> stack{seed};
    std::vector<int32_t> expanded;
    std::vector<int32_t> collected;
    while (!stack.empty()) {
        const int32_t v = stack.back();
        stack.pop_back();
        FeatureVertex& vertex = vertices[static_cast<size_t>(v)];
        // A vertex is marked when popped, not when pushed, so it can lie on the stack several
        // times; the repeats end here.
        if (vertex.visited) continue;
        vertex.visited = 1;
        expanded.push_back(v);
        for (const int32_t f : vertex.faces) {
            FeatureFace& face = faces[static_cast<size_t>(f)];
            if (face.visited || !IsFlat(f, cosTolerance)) continue;
            face.visited = 1;
            collected.push_back(f);
            for (const int32_t corner : face.corners)
                if (!vertices[static_cast<size_t>(corner)].visited) stack.push_back(corner);
        }
    }

    for (const int32_t v : expanded) vertices[static_cast<size_t>(v)].visited = 0;
    for (const int32_t f : collected) faces[static_cast<size_t>(f)].visited = 0;

    double total = 0.0;
    for (const int32_t f : collected) total += faces[static_cast<size_t>(f)].area;
    if (total < minArea) return false;

    const auto number = static_cast<int32_t>(regions.size());
    for (const int32_t f : collected) faces[static_cast<size_t>(f)].region = number;
    FeatureRegion region;
    region.faces = std::move(collected);
    region.tag = 0;
    region.area = total;
    regions.push_back(std::move(region));
    return true;
}

int FeatureMesh::FindFlatRegions(double cosTolerance, double minArea)
{
    const size_t before = regions.size();
    for (size_t f = 0; f < faces.size(); ++f) {
        const auto index = static_cast<int32_t>(f);
        if (faces[f].region != -1 || !IsFlat(index, cosTolerance)) continue;
        for (const int32_t corner : faces[f].corners) {
            // A successful growth has numbered this face too, since it is flat and touches the
            // seed corner, so its other corners need no growth.
            if (faces[f].region != -1) break;
            GrowFlatRegion(corner, cosTolerance, minArea);
        }
    }
    return static_cast<int>(regions.size() - before);
}
