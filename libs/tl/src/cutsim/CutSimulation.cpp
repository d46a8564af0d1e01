/*
 * Simulates material removal on a height grid: it sizes the grid from a stock box, plays tool
 * moves into it and returns the result as meshes, a height field or removed volumes. The usual
 * order is SetActions, Setup, then Step until the moves are used up. Step selects the cutter for
 * each action and passes moves to CutSegment, which picks the shape that lowers the grid. m_mutex
 * covers the stock and is not recursive, so code holding it must not call another locking method.
 * Actions, cutter and progress counters are changed outside it and need one caller at a time.
 */
#include "tl/cutsim/CutSimulation.h"

#include "tl/core/log.h"
#include "tl/cutsim/cutter_mesh.h"
#include "tl/cutsim/dropstock.h"
#include "tl/cutsim/maptomesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// Records and logs the reason and returns false, so that a failing check can return its result
// directly.
bool CutSimulation::Refuse(std::string message)
{
    m_lastError = std::move(message);
    logError(m_lastError);
    return false;
}

bool CutSimulation::CreateStock(int32_t cellsX, int32_t cellsY, double cellSize, double topZ, double bottomZ,
                                Point2d origin, double minCut)
{
    // Written as !(cellSize > 0.0) so that NaN is refused too. All checks come before the reset,
    // so a refused call leaves the previous stock in place.
    if (cellsX < 1 || cellsY < 1 || !(cellSize > 0.0) || !std::isfinite(cellSize))
        return Refuse(fmt::format("Cut simulation: a stock grid of {} by {} cells of size {} cannot be made.",
                                  cellsX, cellsY, cellSize));
    if (!(topZ > bottomZ) || !std::isfinite(topZ) || !std::isfinite(bottomZ))
        return Refuse(
            fmt::format("Cut simulation: the stock has no height (top {}, bottom {}).", topZ, bottomZ));
    std::lock_guard<std::mutex> lock(m_mutex);
    // Frees the old grid before the new one is allocated, so both need not fit in memory together.
    m_stock.reset();
    m_stock = std::make_unique<pixel_tile>(cellsX, cellsY, cellSize, topZ, bottomZ, origin, minCut);
    m_topZ = topZ;
    m_bottomZ = bottomZ;
    // A new stock needs a fresh SetCutter; until then CutPoint and CutSegment return false.
    m_noCutter = true;
    return true;
}

void CutSimulation::SetCutter(const SimCutter& cutter)
{
    m_cutter = cutter;
    m_noCutter = false;
}

// Every shape overload of Cut ends here. The result tells whether the grid was lowered, and only
// then is m_changed set; without a stock it is false.
template <typename Shape>
bool CutSimulation::CutLocked(const Shape& shape, int32_t k)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_stock) return false;
    const bool lowered = m_stock->Cut(shape, k);
    if (lowered) m_changed = true;
    return lowered;
}

bool CutSimulation::Cut(const cut_tool_pixel& s, int32_t k)
{
    return CutLocked(s, k);
}
bool CutSimulation::Cut(const endmill& s, int32_t k)
{
    return CutLocked(s, k);
}
bool CutSimulation::Cut(const ballmill& s, int32_t k)
{
    return CutLocked(s, k);
}
bool CutSimulation::Cut(const endmill_segment& s, int32_t k)
{
    return CutLocked(s, k);
}
bool CutSimulation::Cut(const ballmill_segment& s, int32_t k)
{
    return CutLocked(s, k);
}
bool CutSimulation::Cut(const bullmill_segment& s, int32_t k)
{
    return CutLocked(s, k);
}
bool CutSimulation::Cut(const taper_segment& s, int32_t k)
{
    return CutLocked(s, k);
}

bool CutSimulation::CutPoint(const Point& P, int32_t k)
{
    if (m_noCutter) return false;
    m_lastPosition = P;
    if (m_cutter.kind == 2) return Cut(ballmill(P, m_cutter.radius), k);
    // A point cut with this kind is a segment whose two ends coincide.
    if (m_cutter.kind == 3) return Cut(bullmill_segment(P, P, m_cutter.radius, m_cutter.cornerRadius), k);
    return Cut(endmill(P, m_cutter.radius), k);
}

bool CutSimulation::CutSegment(const Point& S, const Point& E, int32_t k)
{
    if (m_noCutter) return false;
    // Recorded before the cut, so the position moves on even if nothing is lowered.
    m_lastPosition = E;
    bool lowered = false;
    if (m_cutter.kind == 2)
        lowered = Cut(ballmill_segment(S, E, m_cutter.radius), k);
    else if (m_cutter.kind == 3)
        lowered = Cut(bullmill_segment(S, E, m_cutter.radius, m_cutter.cornerRadius), k);
    else
        lowered = Cut(endmill_segment(S, E, m_cutter.radius), k);
    if (m_cutter.taperAngle != 0.0) {
        const taper_segment cone(S, E, m_cutter.taperStartRadius, m_cutter.taperTopRadius,
                                 m_cutter.taperStartHeight, m_cutter.taperHeight);
        // Cut stands left of || on purpose: the other way round, a tip that had already lowered
        // the stock would skip the cone.
        lowered = Cut(cone, k) || lowered;
    }
    return lowered;
}

void CutSimulation::CutCell(int32_t x, int32_t y, int32_t k)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stock) m_stock->CutCell(x, y, k);
}

bool CutSimulation::MeshStockTiles(std::vector<shared_tri_list>& out, double throughCutMargin)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_stock) return false;
    try {
        m_stock->GetDirtyTiles(out, throughCutMargin);
    } catch (...) {
        // A failure leaves no partial list behind, and m_changed keeps its state because it is
        // cleared only after success.
        out.clear();
        return false;
    }
    m_changed = false;
    return true;
}

namespace {

maptomesh::Options StockMeshOptions(const pixel_tile& stock, double floorOffset, double maxError,
                                    int32_t budget)
{
    maptomesh::Options o;
    o.cellSize = stock.GetCellSize();
    o.maxError = maxError;
    // The floor lies above the stock bottom by the size of the offset; its sign does not matter.
    o.floor = stock.GetBottom() + std::fabs(floorOffset);
    o.budget = budget;
    o.origin = stock.GetOrigin();
    return o;
}

} // namespace

bool CutSimulation::BuildMesh(std::vector<tri>& out, double floorOffset, double maxError, int32_t budget)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_stock) return false;
    try {
        out.clear();
        maptomesh::MapToMesh(out, *m_stock, StockMeshOptions(*m_stock, floorOffset, maxError, budget));
    } catch (...) {
        // Exceptions, running out of memory included, end here as an empty mesh and a false
        // result.
        out.clear();
        return false;
    }
    return true;
}

bool CutSimulation::BuildMaskedMesh(std::vector<tri>& out, double floorOffset, double maxError,
                                    int32_t budget, int32_t maskMode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_stock) return false;
    try {
        out.clear();
        const maptomesh::Options o = StockMeshOptions(*m_stock, floorOffset, maxError, budget);
        // Uses the same floor as the mesh options, so mask and mesh agree on the height that
        // counts as bottom.
        const std::vector<uint8_t> mask =
            dropstock::ComputeMask(*m_stock, maskMode, o.floor, m_topZ, m_stock->GetZTolerance());
        const dropstock::MaskedMap<pixel_tile> masked(*m_stock, mask, m_stock->GetBottom() - 1.0);
        maptomesh::MapToMesh(out, masked, o);
    } catch (...) {
        out.clear();
        return false;
    }
    return true;
}

// Fills row-major arrays: in a grid 10 cells wide, cell x 2, y 1 is at index 12. Without a stock,
// out is left untouched.
bool CutSimulation::GetHeightField(SimHeightField& out, double floorOffset, int32_t maskMode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_stock) return false;
    const double threshold = m_stock->GetBottom() + std::fabs(floorOffset);
    const std::vector<uint8_t> mask =
        dropstock::ComputeMask(*m_stock, maskMode, threshold, m_topZ, m_stock->GetZTolerance());
    out.cellsX = m_stock->SizeX();
    out.cellsY = m_stock->SizeY();
    out.cellSize = m_stock->GetCellSize();
    out.origin = m_stock->GetOrigin2d();
    out.bottomZ = m_bottomZ;
    const size_t n = static_cast<size_t>(out.cellsX) * static_cast<size_t>(out.cellsY);
    out.heights.resize(n);
    out.cutCodes.resize(n);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int32_t y = 0; y < out.cellsY; ++y)
        for (int32_t x = 0; x < out.cellsX; ++x) {
            const size_t i =
                static_cast<size_t>(y) * static_cast<size_t>(out.cellsX) + static_cast<size_t>(x);
            const float h = m_stock->GetHeight(x, y);
            // The conditional binds more loosely than ||, so NaN marks masked cells as well as
            // those at or below the threshold.
            out.heights[i] = mask[i] || h <= threshold ? nan : h;
            // Shifted by one so that an index of -1 is stored as 0 and index 0 as 1; the byte
            // holds indexes up to 254.
            out.cutCodes[i] = static_cast<uint8_t>(m_stock->GetCutIndex(x, y) + 1);
        }
    return true;
}

std::vector<double> CutSimulation::GetRemovedVolumes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stock ? m_stock->GetRemovedVolumes() : std::vector<double>();
}

double CutSimulation::MemoryMB() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stock ? m_stock->MemoryMB() : 0.0;
}

int32_t CutSimulation::GetCellsX() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stock ? m_stock->SizeX() : 0;
}

int32_t CutSimulation::GetCellsY() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stock ? m_stock->SizeY() : 0;
}

double CutSimulation::GetCellSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The value without a stock is not zero, so dividing by it stays finite.
    return m_stock ? m_stock->GetCellSize() : 0.001;
}

void CutSimulation::SetActions(std::vector<CutsimAction>&& actions)
{
    // Passing the object's own list would clear it before the swap, so that case only recounts.
    // Otherwise the caller's vector is left empty.
    if (&actions != &m_actions) {
        m_actions.clear();
        m_actions.swap(actions);
    }
    m_totalMoves = 0;
    for (const CutsimAction& a : m_actions) m_totalMoves += static_cast<uint32_t>(a.moves.size());
    ResetProgress();
}

void CutSimulation::ClearActions()
{
    m_actions.clear();
    m_totalMoves = 0;
    ResetProgress();
}

// Rewinds playback only; cuts already made stay in the stock until Setup creates a new one.
void CutSimulation::ResetProgress()
{
    m_actionIndex = 0;
    m_moveIndex = 0;
    m_movesDone = 0;
    m_hasLastMove = false;
    m_cutterMesh.reset();
}

bool CutSimulation::Setup(const Point& min, const Point& max, int32_t units, int32_t cellBudget)
{
    // Happens before the checks, so even a refused Setup rewinds the playback.
    ResetProgress();
    m_units = units;
    const double dx = max.x - min.x;
    const double dy = max.y - min.y;
    const double dz = max.z - min.z;
    if (cellBudget < 1)
        return Refuse(fmt::format("Cut simulation: a budget of {} cells holds no grid.", cellBudget));
    if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dz) || !(dx > 0.0) || !(dy > 0.0))
        return Refuse(
            fmt::format("Cut simulation: the stock box of {} by {} has no area to simulate.", dx, dy));
    if (!(dz > 0.0)) return Refuse("Cut simulation: the stock box is flat (it has no height).");

    // A first grid is laid along the longer side, then scaled to use up the budget. A box of 100
    // by 50 with 10000 cells starts with cell 1 and 100 by 50; s is 2, its root 1.414, which gives
    // 141 by 70 cells of about 0.707, or 9870 in all.
    const int32_t n = static_cast<int32_t>(std::sqrt(static_cast<double>(cellBudget)));
    double cell = std::max(dx, dy) / n;
    // A box narrower than one cell still gets one row or column.
    int64_t nx = std::max<int64_t>(1, static_cast<int64_t>(std::floor(dx / cell)));
    int64_t ny = std::max<int64_t>(1, static_cast<int64_t>(std::floor(dy / cell)));
    double s = static_cast<double>(cellBudget) / static_cast<double>(nx * ny);
    if (s > 0.0) {
        s = std::sqrt(s);
        nx = static_cast<int64_t>(static_cast<double>(nx) * s);
        ny = static_cast<int64_t>(static_cast<double>(ny) * s);
        cell /= s;
    }
    // The grid covers at most the box, and the rounding of the square root
    // may not leave a cell more than the budget.
    nx = std::max<int64_t>(1, std::min(nx, static_cast<int64_t>(std::floor(dx / cell)) + 1));
    ny = std::max<int64_t>(1, std::min(ny, static_cast<int64_t>(std::floor(dy / cell)) + 1));
    // Shortens the longer side first. The budget is at least 1, so a product above it means that
    // side is at least 2 and neither count falls below 1.
    while (nx * ny > cellBudget) {
        if (nx >= ny)
            --nx;
        else
            --ny;
    }
    const double limit = Mm(0.0245);
    // Coarsens a very fine grid at most three times, which makes cells up to 8 times larger. An
    // odd count loses its last row or column: 141 by 70 becomes 70 by 35. Requiring 2 on both
    // sides keeps the halved counts at 1 or more.
    for (int i = 0; i < 3 && !(cell > limit) && nx >= 2 && ny >= 2; ++i) {
        nx /= 2;
        ny /= 2;
        cell *= 2.0;
    }
    return CreateStock(static_cast<int32_t>(nx), static_cast<int32_t>(ny), cell, max.z, min.z,
                       Point2d{min.x, min.y}, Mm(0.005));
}

// Plays up to n moves and returns true only from the call that reaches the end. With 250 moves,
// Step(100) returns false, false, true, and then false again because nothing is left.
bool CutSimulation::Step(int32_t n)
{
    if (m_movesDone >= m_totalMoves) return false;
    if (n <= 0) n = 100;
    const double top = GetTopZ();
    // m_moveIndex is reset when the action advances, not when the loop starts, so a later call
    // resumes in the middle of an action.
    for (; m_actionIndex < m_actions.size(); ++m_actionIndex, m_moveIndex = 0) {
        const CutsimAction& action = m_actions[m_actionIndex];
        for (; m_moveIndex < action.moves.size(); ++m_moveIndex) {
            // Tested before the move is counted, so the move that finds the allowance used up is
            // left for the next call.
            if (--n < 0) return false;
            const CutsimMove& move = action.moves[m_moveIndex];
            const bool rapid = !(move.feed > 0.0f);
            ++m_movesDone;
            // Set before the cut, so the move that leads from the previous action into this one is
            // already cut with the new cutter.
            if (m_moveIndex == 0) SetCutter(action.cutter);
            // The very first move has no start point; it only sets the position.
            if (m_hasLastMove) {
                // A rapid is skipped when both ends are above the stock, since the straight path
                // between them is too. One that dips to the top or lower is cut like a feed move.
                const bool above = rapid && static_cast<double>(m_lastMove.z) > top &&
                                   static_cast<double>(move.position.z) > top;
                if (!above) CutSegment(Point(m_lastMove), Point(move.position), action.operationIndex);
            }
            m_lastMove = move.position;
            m_hasLastMove = true;
        }
    }
    return true;
}

double CutSimulation::GetProgress() const
{
    if (m_totalMoves == 0) return 0.0;
    return static_cast<double>(m_movesDone) / static_cast<double>(m_totalMoves);
}

bool CutSimulation::BuildStockMesh(std::vector<tri>& out, double tolerance, int32_t maxTriangles)
{
    // BuildMaskedStockMesh and GetStockHeightField pass the same offset, so all three work with
    // one floor height.
    return BuildMesh(out, Mm(0.025), tolerance, maxTriangles);
}

bool CutSimulation::GetStockTileMeshes(std::vector<shared_tri_list>& out)
{
    return MeshStockTiles(out, Mm(0.025));
}

bool CutSimulation::BuildMaskedStockMesh(std::vector<tri>& out, int32_t maskMode, double tolerance,
                                         int32_t maxTriangles)
{
    return BuildMaskedMesh(out, Mm(0.025), tolerance, maxTriangles, maskMode);
}

bool CutSimulation::GetStockHeightField(SimHeightField& out, int32_t maskMode)
{
    return GetHeightField(out, Mm(0.025), maskMode);
}

void CutSimulation::GetRemovedVolumesPerOperation(std::vector<double>& out) const
{
    out = GetRemovedVolumes();
    int32_t k = 0;
    for (const CutsimAction& a : m_actions) k = std::max(k, a.operationIndex);
    // Keeps the entries up to the highest operation index in use: an index of 2 keeps three. A
    // shorter list is not padded, and k starts at 0, so without actions one entry may remain.
    if (out.size() > static_cast<size_t>(k) + 1) out.erase(out.begin() + k + 1, out.end());
}

shared_tri_list CutSimulation::GetCutterMesh()
{
    // The null test is needed besides the comparison, because ResetProgress drops the mesh but
    // leaves m_cachedCutter as it was.
    if (!m_cutterMesh || m_cutter != m_cachedCutter) {
        m_cachedCutter = m_cutter;
        m_cutterMesh = MakeCutterMesh(m_cutter, 100);
    }
    return m_cutterMesh;
}
