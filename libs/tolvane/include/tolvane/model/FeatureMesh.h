#pragma once
/// Flat horizontal areas of a polygon-mesh model. The triangles of every
/// mesh object are welded into a mesh with shared vertices (grid 0.001 in
/// the model's unit); every connected group of faces whose normals lie
/// within 0.01 degree of the Z axis (up or down) and whose areas add up to
/// at least a minimum becomes a numbered region. Faces join a region through
/// any shared vertex, not only a shared edge.
///
/// Lengths and areas are in the model's coordinate unit (millimetres in the
/// document). The mesh is a working record of one recognition: it copies
/// what it needs and keeps no reference to the model. One thread per mesh.

#include "tl/geometry/Point.h"
#include "tl/geometry/Primitives.h"

#include <array>
#include <cstdint>
#include <vector>

class CPolygonModel2;

/// cos(0.01 degree): the least |n . Z| of a flat face.
double FlatFaceCosTolerance();

/// The least total area of a stored region (model unit squared).
constexpr double kFlatRegionMinArea = 0.1;

struct FeatureFace
{
    /// Indices of corners 0, 1, 2 in the vertex list.
    std::array<int32_t, 3> corners{{0, 0, 0}};
    /// The triangle's stored normal.
    Point normal;
    /// 1 once taken into the region being grown.
    int32_t visited = 0;
    /// Index of the region holding the face; -1 while none does.
    int32_t region = -1;
    double area = 0.0;
};

struct FeatureVertex
{
    /// The faces that use the vertex, in face order.
    std::vector<int32_t> faces;
    /// 1 once expanded in the growth under way.
    int32_t visited = 0;
};

struct FeatureRegion
{
    /// The region's faces in the order the growth took them.
    std::vector<int32_t> faces;
    /// -1 when constructed, 0 once stored.
    int32_t tag = -1;
    /// Sum of the faces' areas.
    double area = 0.0;
};

class FeatureMesh
{
public:
    std::vector<FeatureFace> faces;
    std::vector<FeatureVertex> vertices;
    std::vector<FeatureRegion> regions;

    /// Welds the triangles of every mesh object of `model` (all kinds, in
    /// order, as stored without their placement). No regions yet.
    static FeatureMesh FromModel(const CPolygonModel2& model);
    /// The same over a plain list of triangles.
    static FeatureMesh FromTriangles(const std::vector<CFace2>& triangles);

    /// Clears the visited flag of every face and vertex.
    void ClearVisited();
    /// True when |normal . Z| of face `face` is at least `cosTolerance`.
    bool IsFlat(int32_t face, double cosTolerance) const;
    /// Grows one region from vertex `seed` through the flat faces reachable
    /// over shared vertices and stores it when its area reaches `minArea`;
    /// true when a region was stored. Faces already in a region are taken
    /// again (seed only from faces without one). Expects nothing visited
    /// and leaves nothing visited. A seed outside the vertex list grows
    /// nothing.
    bool GrowFlatRegion(int32_t seed, double cosTolerance, double minArea);
    /// Seeds a growth from the corners of every flat face without a region,
    /// in face order; returns the number of regions stored.
    int FindFlatRegions(double cosTolerance, double minArea);

private:
    void AddTriangles(const std::vector<CFace2>& triangles, class VertexHash& hash);
};
