#pragma once
/// The material-removal simulation: owns the simulated stock (a tiled height
/// grid) and the current cutter, removes material for a cutter placed at a
/// point or swept along a straight move, replays recorded toolpath actions in
/// batches, and turns the stock into display meshes or a height field.
///
/// Units: the job's (0 inch, 1 millimetre, set by `Setup`); positions are
/// tool-tip positions. Constants given in millimetres are divided by 25.4
/// for inch jobs.
///
/// Thread rules: one mutex guards the stock; every stock operation takes it
/// for its own run (never twice). The cutter, the replay state and the cutter
/// mesh belong to the one thread that drives the cuts; other threads may read
/// meshes, fields and counters between cuts.

#include "tl/cutsim/CutsimAction.h"
#include "tl/cutsim/SimCutter.h"
#include "tl/cutsim/cut_tool_pixel.h"
#include "tl/cutsim/pixel_tile.h"
#include "tl/cutsim/tri.h"
#include "tl/geometry/Point.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/// A copy of the simulated height field.
struct SimHeightField
{
    int32_t cellsX = 0;
    int32_t cellsY = 0;
    double cellSize = 0.0;
    Point2d origin;
    double bottomZ = 0.0;
    /// cellsX * cellsY heights, cell (x, y) at y * cellsX + x; a quiet NaN
    /// where the cell is masked or at or below the through-cut threshold.
    std::vector<float> heights;
    /// 0 for a cell never cut, k + 1 for a cell last lowered by operation k.
    std::vector<uint8_t> cutCodes;
};

class CutSimulation
{
public:
    CutSimulation() = default;
    CutSimulation(const CutSimulation&) = delete;
    CutSimulation& operator=(const CutSimulation&) = delete;

    // ---- The stock and its cuts ----

    /// Replaces the stock by an uncut grid of cellsX x cellsY cells at topZ
    /// with cell (0, 0) at `origin`, and disables cuts until the next
    /// SetCutter. Refuses (false, logged, the old stock kept) a grid without
    /// cells, a cell size that is not positive or a stock without height.
    /// Memory exhaustion throws, leaving no stock.
    bool CreateStock(int32_t cellsX, int32_t cellsY, double cellSize, double topZ, double bottomZ,
                     Point2d origin, double minCut);
    /// The cutter of the following cuts; enables them. Takes no lock.
    void SetCutter(const SimCutter& cutter);
    const SimCutter& GetCutter() const { return m_cutter; }
    /// The cutter standing at tip P (no taper); false without cutter or when
    /// no cell was lowered.
    bool CutPoint(const Point& tip, int32_t operationIndex);
    /// The cutter swept from S to E, and its taper cone when it has one.
    bool CutSegment(const Point& start, const Point& end, int32_t operationIndex);
    /// Applies one silhouette; false without stock or when nothing was lowered.
    bool Cut(const cut_tool_pixel& shape, int32_t operationIndex);
    bool Cut(const endmill& shape, int32_t operationIndex);
    bool Cut(const ballmill& shape, int32_t operationIndex);
    bool Cut(const endmill_segment& shape, int32_t operationIndex);
    bool Cut(const ballmill_segment& shape, int32_t operationIndex);
    bool Cut(const bullmill_segment& shape, int32_t operationIndex);
    bool Cut(const taper_segment& shape, int32_t operationIndex);
    /// Drops one cell to the stock bottom.
    void CutCell(int32_t x, int32_t y, int32_t operationIndex);
    /// End of the last point or segment cut attempted with a cutter set.
    Point GetLastPosition() const { return m_lastPosition; }
    /// True after construction and after any cut that lowered a cell;
    /// cleared when the tile meshes are handed out.
    bool HasChanged() const { return m_changed; }

    // ---- Meshes and fields (each false, output untouched, without stock) ----

    /// Re-meshes the changed tiles and fills `out` with one shared list per
    /// tile; cells no more than |throughCutMargin| above the bottom count as
    /// cut through. On failure the list is emptied.
    bool MeshStockTiles(std::vector<shared_tri_list>& out, double throughCutMargin);
    /// The whole stock through the height-map mesher: cells within
    /// |floorOffset| of the bottom leave holes closed by walls. On failure
    /// the output is emptied.
    bool BuildMesh(std::vector<tri>& out, double floorOffset, double maxError, int32_t budget);
    /// As BuildMesh, with the drop-stock mask of `maskMode` cut out as well.
    bool BuildMaskedMesh(std::vector<tri>& out, double floorOffset, double maxError, int32_t budget,
                         int32_t maskMode);
    bool GetHeightField(SimHeightField& out, double floorOffset, int32_t maskMode);
    /// Entry k: the volume removed by operation k; empty without stock.
    std::vector<double> GetRemovedVolumes() const;
    double MemoryMB() const;
    int32_t GetCellsX() const;
    int32_t GetCellsY() const;
    /// 0.001 without stock.
    double GetCellSize() const;
    double GetTopZ() const { return m_topZ; }
    double GetBottomZ() const { return m_bottomZ; }

    // ---- Replay of recorded actions ----

    /// Takes over the actions (the argument is left empty) and resets the replay.
    void SetActions(std::vector<CutsimAction>&& actions);
    void ClearActions();
    /// Back to the first move; the stock keeps its cuts.
    void ResetProgress();
    /// Sizes a grid of at most `cellBudget` square cells, no finer than about
    /// 0.0245 mm where the budget allows, over the stock box and creates the
    /// stock. Refuses (false, with LastError set) a box without width, depth
    /// or height, or a budget below one cell.
    bool Setup(const Point& min, const Point& max, int32_t units, int32_t cellBudget);
    /// The reason of the last refusal of Setup or CreateStock.
    const std::string& LastError() const { return m_lastError; }
    /// Replays up to n moves (100 for n <= 0); true when this call reached
    /// the end of the last action.
    bool Step(int32_t n);
    bool IsDone() const { return m_movesDone >= m_totalMoves; }
    /// Moves done over total moves; 0 without moves.
    double GetProgress() const;
    uint32_t GetTotalMoves() const { return m_totalMoves; }
    /// BuildMesh with the through-cut margin of 0.025 mm.
    bool BuildStockMesh(std::vector<tri>& out, double tolerance, int32_t maxTriangles);
    bool GetStockTileMeshes(std::vector<shared_tri_list>& out);
    bool BuildMaskedStockMesh(std::vector<tri>& out, int32_t maskMode, double tolerance,
                              int32_t maxTriangles);
    bool GetStockHeightField(SimHeightField& out, int32_t maskMode);
    /// The removed volumes of operations 0 up to the highest operation index
    /// of the actions.
    void GetRemovedVolumesPerOperation(std::vector<double>& out) const;
    /// The display mesh of the current cutter (100 segments), rebuilt only
    /// when the cutter changed.
    shared_tri_list GetCutterMesh();

private:
    double Mm(double mm) const { return m_units == 1 ? mm : mm / 25.4; }
    template <typename Shape>
    bool CutLocked(const Shape& shape, int32_t k);
    bool Refuse(std::string message);

    // The stock.
    bool m_changed = true;
    std::unique_ptr<pixel_tile> m_stock;
    mutable std::mutex m_mutex;
    double m_topZ = 0.0;
    double m_bottomZ = 0.0;
    bool m_noCutter = true;
    SimCutter m_cutter;
    Point m_lastPosition{0.0, 0.0, 0.0};
    // The replay.
    int32_t m_units = 1;
    std::vector<CutsimAction> m_actions;
    uint32_t m_actionIndex = 0;
    uint32_t m_moveIndex = 0;
    uint32_t m_totalMoves = 0;
    uint32_t m_movesDone = 0;
    Pointf m_lastMove{0.0f, 0.0f, 0.0f};
    bool m_hasLastMove = false;
    SimCutter m_cachedCutter;
    shared_tri_list m_cutterMesh;
    std::string m_lastError;
};
