#pragma once
/// `tlIndexedPolygonObject`: the compact, welded form of one mesh object that
/// the machining calculation reads: float vertices, 32-bit index triples and
/// one double normal per triangle, plus a flag.
///
/// Every index lies below the vertex count and the three indices of a
/// triangle differ; vertices used by no triangle may exist. The normals are
/// the ones the triangles came with and are never recomputed here.
/// Coordinates are in the model's unit and frame.
///
/// Thread rules: no locks. An object shared for reading must not be changed;
/// `Transform` and the other edits run on a copy one thread holds.
///
/// Archive record (little-endian, through the archive's running CRC-32):
/// flag (u32 0/1), vertex count (u32), x y z floats per vertex, triangle
/// count (u32), per triangle a b c (u32) and normal x y z (doubles), CRC.

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Primitives.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CTransform;

namespace tl {
class archive_in;
class archive_out;
class FileWriter3d;
} // namespace tl

/// A vertex with the normal of its adjacent triangle of largest |z|.
struct VertexFrame
{
    Pointf position;
    Pointf normal;
};

/// One distinct mesh edge with the normal of its adjacent triangle of largest |z|.
struct IndexedEdge
{
    Pointf start;
    Pointf end;
    Pointf normal;
};

class tlIndexedPolygonObject
{
public:
    /// Flag false, no vertices, no triangles, no arrays.
    tlIndexedPolygonObject() = default;
    virtual ~tlIndexedPolygonObject();

    /// Writes the archive record; the triangles and the CRC follow only when
    /// the archive is still good after the vertices. Returns the archive's
    /// good state at the end.
    bool Write(tl::archive_out& ar) const;
    /// Replaces this object by the record read from `ar`. False, leaving the
    /// object cleared, for a short, corrupt or inconsistent record (counts
    /// beyond the data, an index at or above the vertex count, a CRC
    /// mismatch). Consumes exactly one record, so records can follow each
    /// other in one archive. Never allocates much beyond the data present.
    bool Read(tl::archive_in& ar);
    /// A new object read from `ar`, or empty when `Read` failed or the
    /// archive is not good.
    static std::unique_ptr<tlIndexedPolygonObject> ReadNew(tl::archive_in& ar);
    /// Deep copy.
    std::shared_ptr<tlIndexedPolygonObject> Clone() const;

    /// Maps every vertex through `t` (forward) or its inverse, in double,
    /// rounded back to float. Normals are not changed. Returns the vertex count.
    uint32_t Transform(const CTransform& t, bool forward);
    /// The box of every triangle corner mapped with `t.ApplyInverseF`;
    /// vertices used by no triangle do not count; empty without triangles.
    tl::Bounds GetBounds(const CTransform& t) const;

    uint32_t GetTriangleCount() const { return triangleCount; }
    uint32_t GetVertexCount() const { return vertexCount; }
    bool IsFlagged() const { return flag; }
    /// Corners P[a], P[b], P[c] of triangle i and its normal narrowed to
    /// float; i must be below the triangle count (asserted).
    CFace2 GetTriangle(int i) const;
    /// Replaces `frames` with one frame per vertex in index order; the
    /// normal is (1, 0, 0) for a vertex whose triangles all have normal z = 0.
    void GetVertexFrames(std::vector<VertexFrame>& frames) const;
    /// Replaces `edges` with one record per distinct edge, ordered by the
    /// smaller vertex index, then the larger; `start` is the smaller's vertex.
    void GetEdgeAdjacency(std::vector<IndexedEdge>& edges) const;

    /// Multiplies x, y and z of every vertex; returns the vertex count.
    uint32_t Scale(float sx, float sy, float sz);
    /// Rotations by `degrees` about the X, Y or Z axis through the origin, in
    /// the sense of `CTransform::SetRotation`; return the vertex count.
    uint32_t RotateX(double degrees);
    uint32_t RotateY(double degrees);
    uint32_t RotateZ(double degrees);
    /// Adds (dx, dy, dz) to every vertex; returns the vertex count.
    uint32_t Translate(double dx, double dy, double dz);
    /// The untransformed bounds of the triangles; false (outputs unwritten)
    /// when there are none.
    bool GetExtents(double& minX, double& minY, double& minZ, double& maxX, double& maxY, double& maxZ) const;
    /// Copies vertex i; false when i is negative or not below the vertex count.
    bool GetVertex(int i, Pointf& out) const;
    /// True when the object holds no index array (default, cleared, failed read).
    bool IsEmpty() const { return !m_hasArrays; }
    /// 12 bytes per vertex, 36 per triangle, plus 48.
    size_t GetMemorySize() const;
    /// Hands every triangle in order to an open writer (corners and normal
    /// widened to double); the writer's results are ignored. Returns the
    /// triangle count.
    uint32_t WriteTriangles(tl::FileWriter3d& writer) const;
    /// The hits of the unbounded line through a and b with the triangles that
    /// lie first and last along it from a towards b. False, outputs
    /// unwritten, when no triangle is hit.
    bool IntersectLine(const Point& a, const Point& b, Point& first, Point& last) const;
    /// Frees the arrays; both counts 0.
    void Clear();

private:
    friend std::unique_ptr<tlIndexedPolygonObject> MakeIndexedPolygonObject(const std::vector<CFace2>&, bool);

    bool flag = false;
    uint32_t vertexCount = 0;
    std::vector<float> vertices;
    uint32_t triangleCount = 0;
    std::vector<uint32_t> indices;
    std::vector<double> normals;
    bool m_hasArrays = false;
};

/// Welds `triangles` with a `VertexHash` of 0.0001 (rounded to float) into a
/// new object carrying `flag`. A face whose corners do not weld to three
/// different vertices is dropped (its corners stay as vertices), and so is a
/// face with a corner the hash cannot weld (NaN, infinite or beyond the grid's
/// 32-bit range, about 214748 units), which the calculation cannot use; such
/// corners are not kept as vertices either. The caller
/// owns the result (it converts to a shared pointer).
std::unique_ptr<tlIndexedPolygonObject> MakeIndexedPolygonObject(const std::vector<CFace2>& triangles,
                                                                 bool flag);
