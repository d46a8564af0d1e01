#pragma once
/// `ReliefTriangulator`: replaces a relief's full grid by an irregular
/// triangle mesh whose corners are some of the relief's grid points.
/// Starting from the four corners it inserts, one at a time, the grid point
/// where the mesh's height differs most from the relief's, until no grid
/// point differs by more than a threshold (or the insertions exceed a
/// quarter of the grid points), then forces the relief's outline into the
/// mesh. The mesh's height at each grid point is kept in an approximation
/// grid, rasterised from the triangles each insertion changed.
///
/// Units and frame: the relief's (millimetres, world coordinates).
/// Ownership: keeps a copy of the relief's heights; the relief may go.
/// Thread rules: one thread at a time.

#include "tl/geometry/HalfEdgeMesh.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Primitives.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPolylinef;
class tlReliefModel;

class ReliefTriangulator
{
public:
    /// Takes the grid size, cell sizes, bounds and heights of `relief`,
    /// which must have at least 2 x 2 grid points.
    explicit ReliefTriangulator(const tlReliefModel& relief);
    ~ReliefTriangulator();
    ReliefTriangulator(const ReliefTriangulator&) = delete;
    ReliefTriangulator& operator=(const ReliefTriangulator&) = delete;

    /// Builds a new mesh for `threshold` (> 0). `poll(i)` is asked before
    /// every insertion round i (0, 1, …); false interrupts the build, which
    /// still forces the outline in. True when the build ran to its end.
    bool Build(double threshold, const std::function<bool(int round)>& poll);

    /// True once a mesh was built.
    bool HasMesh() const { return m_mesh != nullptr; }
    /// The largest height difference above the threshold found by the
    /// last scan of the last build; 0 when none was.
    double GetLargestError() const { return m_largestError; }
    /// The relief's highest minus its lowest height.
    double GetHeightRange() const { return m_max.z - m_min.z; }
    /// Points inserted by the last build, the four corners included.
    int GetInsertedCount() const { return m_inserted; }

    /// Every mesh edge that touches no outer vertex, as a two-point line
    /// (each edge once per direction).
    std::vector<CPolylinef> GetWireframe() const;
    /// The mesh's triangles without those touching an outer vertex,
    /// counter-clockwise seen from above.
    std::vector<PointTriangle> GetTriangles() const;
    /// Drops the mesh.
    void Clear();

    /// The mesh's height at grid point (column, row) as last rasterised
    /// (0 where no triangle reached); tl::Exception outside the grid.
    float GetApproximation(int column, int row) const;

private:
    struct Pixel
    {
        float z = 0.0f;
        bool used = false;
    };

    void Rasterise(const PointTriangle& triangle);
    void FillSpan(int row, float xl, float zl, float xr, float zr);
    Pixel& At(int column, int row);
    const Pixel& At(int column, int row) const;
    Point GridPoint(int column, int row) const;
    bool Insert(int column, int row, std::vector<PointTriangle>& changed);

    int m_width;
    int m_height;
    double m_dx;
    double m_dy;
    Point m_min;
    Point m_max;
    std::vector<double> m_heights;
    std::vector<Pixel> m_pixels;
    std::unique_ptr<HalfEdgeMesh> m_mesh;
    double m_largestError = 0.0;
    int m_inserted = 0;
};

/// Writes `triangles` as a binary STL or DXF file chosen by the path's
/// extension, each with the unit normal of its counter-clockwise winding.
enum class TriangleFileResult
{
    Written,
    /// Neither "stl" nor "dxf" (any case); nothing written.
    BadExtension,
    /// The file could not be created.
    CannotOpen,
    /// Written only in part (disk full, a write error).
    WriteFailed,
};
TriangleFileResult WriteTriangleFile(const std::wstring& path, const std::vector<PointTriangle>& triangles);
