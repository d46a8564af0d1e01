#pragma once
/// Polygon tessellation and 2-D extrusion. `PolygonTessellator` is a thin
/// layer over the GLU polygon tessellator that cleans each contour, owns the
/// vertex memory GLU needs while a polygon is processed and collects
/// independent triangles. `ExtrudeLoops` turns closed loops into a solid mesh
/// object between two heights; `ExtrudeClosedCurves` turns the outlines of a
/// drawing into the triangles of a slab standing on Z = 0.
///
/// Thread rules: one process-wide tessellator without a lock; use it from the
/// user-interface thread only, one polygon at a time. The callbacks run
/// synchronously inside `EndPolygon`.
///
/// Calling order for one polygon: clear `triangles`; SetWindingRule (pass
/// GLU_TESS_WINDING_ODD unless you need another rule: the rule stays as the
/// last user left it); BeginPolygon; AddContour per loop; EndPolygon; read
/// `triangles`; clear `triangles`.

#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Primitives.h"
#include "tolvane/model/PolygonObject.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

class PolygonTessellator;

/// The process-wide tessellator, never null. The first call creates it and
/// the GLU tessellator behind it. User-interface thread only.
PolygonTessellator* GetTessellator();

class PolygonTessellator
{
public:
    using Triangle = PointTriangle;

    PolygonTessellator(const PolygonTessellator&) = delete;
    PolygonTessellator& operator=(const PolygonTessellator&) = delete;

    /// Sets the GLU winding rule (a GLU_TESS_WINDING_* value) for this and
    /// later polygons. Returns true.
    bool SetWindingRule(int rule);
    /// Starts a polygon. Vertex records left by a polygon that was never
    /// ended are freed here. Returns true.
    bool BeginPolygon();
    /// Adds a copy of `contour` (the caller's polyline is unchanged) as one
    /// contour of the current polygon, after removing duplicate and nearly
    /// collinear points (tolerance 1e-4) and a repeated closing point (within
    /// 1e-5). The loop may lie in any plane: triangles keep the vertices' 3-D
    /// coordinates. A contour with a coordinate that is not finite, or with
    /// fewer than three points left after cleaning, is left out; the result
    /// is then false.
    bool AddContour(CPolyline contour);
    bool AddContour(CPolylinef contour);
    /// Runs the tessellation, appending the polygon's triangles to
    /// `triangles` (vertex order not specified: orient each triangle
    /// yourself), then frees every vertex record of the polygon. Returns true;
    /// GLU errors are not reported, so a polygon that yields nothing simply
    /// adds no triangle.
    bool EndPolygon();
    /// Deletes the GLU tessellator and frees any vertex records; the next
    /// GetTessellator() makes a new one.
    void Release();

    /// Number of vertex records held for the current polygon (0 after
    /// EndPolygon). A diagnostic.
    std::size_t GetVertexRecordCount() const { return m_records.size(); }

    /// The triangles of every polygon ended since the last clear, in the
    /// order GLU delivered their vertices. Never cleared by the tessellator.
    std::vector<Triangle> triangles;

private:
    friend PolygonTessellator* GetTessellator();
    friend struct TessellatorCallbacks;

    struct VertexRecord
    {
        double coords[3];
        int32_t contourTag;
    };
    struct FreeRecord
    {
        void operator()(VertexRecord* record) const { std::free(record); }
    };
    using RecordPtr = std::unique_ptr<VertexRecord, FreeRecord>;

    PolygonTessellator() = default;
    bool AddCleanContour(const std::vector<Point>& points, int32_t tag);
    VertexRecord* NewRecord(double x, double y, double z, int32_t tag);
    void FreeRecords();

    std::vector<RecordPtr> m_records;
    int32_t m_edgeFlag = 0;
    int32_t m_primitiveType = -1;
    std::vector<Point> m_pending;
    int32_t m_contourCount = 0;
    int32_t m_contourCountF = 0;
};

/// A closed mesh object (type 0) between `bottomZ` and `topZ` from `loops`
/// (XY used, z replaced): caps from the tessellation of all loops together
/// under the odd winding rule, then two wall faces per loop edge. Loops of
/// fewer than three points make no walls. With topZ above bottomZ, outer
/// loops counter-clockwise and holes clockwise, every face points out of the
/// solid. Loops should not repeat their first point at the end. Uses the
/// process-wide tessellator: user-interface thread only.
std::shared_ptr<tlPolygonObject> ExtrudeLoops(const std::vector<CPolyline>& loops, float topZ, float bottomZ);

/// Appends to `faces` the triangles of a slab from Z = 0 to `thickness` (in
/// the curves' unit) over the closed `curves`, which should not repeat their
/// first point: for every triangle of the curves' filled area under the odd
/// winding rule (nested curves make holes) a bottom triangle at Z = 0 with
/// the normal (0, 0, 1), then a top triangle at `thickness` with the normal
/// (0, 0, -1), so both caps face into the slab; then two wall triangles per
/// curve segment whose normal points to the right of the curve's direction
/// (outward for counter-clockwise curves); a segment whose ends lie within
/// 1e-5 of each other makes no wall. Every triangle runs
/// counter-clockwise about its normal. Curves of fewer than three points
/// add nothing. Uses the process-wide tessellator: user-interface thread
/// only.
void ExtrudeClosedCurves(const std::vector<CPolyline>& curves, std::vector<CFace2>& faces, double thickness);
