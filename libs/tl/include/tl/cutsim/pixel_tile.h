#pragma once
/// The simulated stock of the cut simulation: a regular grid of heights over
/// the stock's rectangle in XY, lowered by cutter silhouettes. Beside the
/// heights it keeps per cell the operation that cut it last, per operation the
/// sum of the heights removed, and square tiles of 250 x 250 cells, each with
/// a dirty flag and a triangle mesh of its own.
///
/// Frame and units: the simulation's job units. The sample point of cell
/// (x, y) is origin + (x * cellSize, y * cellSize); no half-cell offset.
///
/// Ownership: `CutSimulation` owns the grid. Tile meshes are shared lists that
/// the grid replaces when it re-meshes a tile and never changes once handed out.
///
/// Thread rules: the grid takes no lock; its owner serialises every call. A
/// cut over a large box and the tile refresh spread their own work over
/// `tl::parallel_for`, each chunk writing only its own rows or tiles, with
/// results independent of the number of threads.

#include "tl/cutsim/cut_tool_pixel.h"
#include "tl/cutsim/tri.h"
#include "tl/geometry/Point.h"
#include "tl/grid/ZData.h"

#include <atomic>
#include <cstdint>
#include <vector>

using pixel_t = float;

class pixel_tile
{
public:
    static constexpr int32_t kTileSize = 250;

    /// width x height cells at `top`, none cut, every tile dirty and without
    /// a mesh. Throws tl::Exception "pixel_tile: the grid needs at least one
    /// cell" for a width or height below 1 or a cell size that is not
    /// positive, and tl::Exception when the cells cannot be allocated.
    pixel_tile(int32_t width, int32_t height, double cellSize, double top, double bottom, Point2d origin,
               double zTolerance);
    pixel_tile(const pixel_tile&) = delete;
    pixel_tile& operator=(const pixel_tile&) = delete;

    int32_t SizeX() const { return m_width; }
    int32_t SizeY() const { return m_height; }
    double GetCellSize() const { return m_cellSize; }
    /// (origin X, origin Y, 0).
    Point GetOrigin() const { return {m_origin.x, m_origin.y, 0.0}; }
    Point2d GetOrigin2d() const { return m_origin; }
    /// The stock's underside: no cut goes below it.
    double GetBottom() const { return m_bottom; }
    /// A lowering of no more than this is ignored.
    double GetZTolerance() const { return m_zTolerance; }

    /// Height of cell (x, y), which must lie inside the grid.
    pixel_t GetHeight(int32_t x, int32_t y) const { return m_cells[Index(x, y)]; }
    /// The index of the operation that cut the cell last, -1 when none did.
    /// Throws tl::Exception with the grid's range messages outside the grid.
    int32_t GetCutIndex(int32_t x, int32_t y) const;

    /// Drops cell (x, y) to the bottom and records the lowering by operation
    /// k (recorded only for 0 <= k < 255); outside the grid nothing happens.
    void CutCell(int32_t x, int32_t y, int32_t k);

    /// Lowers every cell the silhouette reaches more than the Z tolerance
    /// below its height (never below the bottom), recording operation k.
    /// True when at least one cell was lowered.
    bool Cut(const cut_tool_pixel& shape, int32_t k);
    bool Cut(const endmill& shape, int32_t k);
    bool Cut(const ballmill& shape, int32_t k);
    bool Cut(const endmill_segment& shape, int32_t k);
    bool Cut(const ballmill_segment& shape, int32_t k);
    bool Cut(const bullmill_segment& shape, int32_t k);
    bool Cut(const taper_segment& shape, int32_t k);

    /// Entry k: the volume removed by operation k (255 entries).
    std::vector<double> GetRemovedVolumes() const;
    /// Cells x 5 bytes in units of 2^20 bytes.
    double MemoryMB() const;

    int32_t TilesAcross() const { return m_tilesAcross; }
    int32_t TilesDown() const { return m_tilesDown; }
    int32_t TileOfCell(int32_t x, int32_t y) const;
    /// The sample columns x0 .. x1-1 and rows y0 .. y1-1 that tile t's mesh
    /// uses (its own cells, one more on the low side and the first of the
    /// next tile on the high side, clamped). False, outputs untouched, for a
    /// tile index outside the table.
    bool GetTileBounds(int32_t t, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const;
    bool IsTileDirty(int32_t t) const { return m_dirty[static_cast<size_t>(t)].load(); }
    /// Tile t's current mesh; empty before the first refresh.
    shared_tri_list GetTileMesh(int32_t t) const { return m_meshes[static_cast<size_t>(t)]; }

    /// Re-meshes the dirty tiles (`RefreshTiles` with |margin|), then replaces
    /// the content of `out` with every tile's mesh in tile order. Cells no more
    /// than |margin| above the bottom count as cut through.
    void GetDirtyTiles(std::vector<shared_tri_list>& out, double throughCutMargin);
    /// Re-meshes every tile whose dirty flag is set, clearing the flag, and
    /// logs "Cutsim {} tiles dirty of {}."; returns the number re-meshed.
    int32_t RefreshTiles(double throughCutMargin);
    /// Appends the mesh of sample columns x0 .. x1-1 and rows y0 .. y1-1:
    /// the top surface with flat runs merged along X, cut-through cells left
    /// open, and walls down to the bottom around holes and on the stock sides.
    void MeshTile(tri_list& out, double throughCutMargin, int32_t x0, int32_t y0, int32_t x1,
                  int32_t y1) const;

private:
    size_t Index(int32_t x, int32_t y) const
    {
        return static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_width);
    }
    template <typename Shape>
    bool CutShape(const Shape& shape, int32_t k);
    void Record(size_t index, int32_t k, double h0);

    int32_t m_width;
    int32_t m_height;
    double m_cellSize;
    Point2d m_origin;
    double m_bottom;
    double m_zTolerance;
    dimensioned_data_map<pixel_t> m_heights;
    CZData<unsigned char> m_cutIndex;
    double m_removed[256] = {};
    int32_t m_tilesAcross = 0;
    int32_t m_tilesDown = 0;
    std::vector<std::atomic<bool>> m_dirty;
    std::vector<shared_tri_list> m_meshes;
    // Row-major views of the two grids (their storage never moves).
    pixel_t* m_cells = nullptr;
    unsigned char* m_codes = nullptr;
};
