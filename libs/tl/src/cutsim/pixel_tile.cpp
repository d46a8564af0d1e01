/*
 * Keeps the stock as a grid of heights, lowers them with tool shapes and turns the result into
 * triangles tile by tile. Cut finds the cells under a shape's bounds, asks its LowerPoint for each
 * new height, and notes the cutting index and the removed height. Every change sets the dirty flag
 * of the cell's tile; RefreshTiles clears the flags and rebuilds just those meshes through
 * MeshTile. Large cuts run in parallel over separate row ranges, so only the dirty flags are
 * written by several threads.
 */
#include "tl/cutsim/pixel_tile.h"

#include "tl/core/Exception.h"
#include "tl/core/ThreadPool.h"
#include "tl/core/log.h"

#include <algorithm>
#include <cmath>

namespace {

// Rows per chunk of a parallel cut; fixed so that the per-chunk sums, and so
// the removed heights, do not depend on the number of threads.
constexpr int32_t kCutRowsPerChunk = 16;
// Boxes of fewer cells are cut on the calling thread.
constexpr int64_t kParallelCutCells = 1 << 17;

} // namespace

pixel_tile::pixel_tile(int32_t width, int32_t height, double cellSize, double top, double bottom,
                       Point2d origin, double zTolerance)
    : m_width(width), m_height(height), m_cellSize(cellSize), m_origin(origin), m_bottom(bottom),
      m_zTolerance(zTolerance)
{
    // The negated comparison also turns away a NaN cell size.
    if (width < 1 || height < 1 || !(cellSize > 0.0))
        throw tl::Exception("pixel_tile: the grid needs at least one cell");
    if (!m_heights.Init(origin.x, origin.y, width, height, cellSize, static_cast<pixel_t>(top)))
        throw tl::Exception("pixel_tile: cannot allocate the height grid");
    m_cutIndex.SetSize(width, height, 0);
    // Raw pointers to the first cell of each grid; the cutting and meshing loops index through
    // them, so neither grid may be reallocated afterwards.
    m_cells = m_heights.GetData(0, 0);
    m_codes = &m_cutIndex.GetData(0, 0);
    // Rounded up, so a partial tile at the right or lower end still gets its own slot.
    m_tilesAcross = static_cast<int32_t>(std::ceil(static_cast<double>(width) / kTileSize));
    m_tilesDown = static_cast<int32_t>(std::ceil(static_cast<double>(height) / kTileSize));
    const size_t tiles = static_cast<size_t>(m_tilesAcross) * static_cast<size_t>(m_tilesDown);
    m_meshes.resize(tiles);
    // Atomics can be neither copied nor moved, which rules out resize; a new vector of the right
    // size is moved in instead.
    m_dirty = std::vector<std::atomic<bool>>(tiles);
    // Everything starts dirty so that the first refresh builds a mesh for each tile.
    for (auto& flag : m_dirty) flag.store(true);
}

// Codes are stored as index + 1 with 0 for a cell no recorded cut has touched, so such a cell
// yields -1.
int32_t pixel_tile::GetCutIndex(int32_t x, int32_t y) const
{
    return m_cutIndex.GetValue(x, y) - 1;
}

// Must run after the cell has its new height, since the removed amount is h0 minus what is stored
// now. Indices outside 0 to 254 don't fit the one-byte code and are left out, so the cell keeps
// its earlier code.
void pixel_tile::Record(size_t index, int32_t k, double h0)
{
    if (k < 0 || k >= 255) return;
    m_codes[index] = static_cast<unsigned char>(k + 1);
    m_removed[k + 1] += std::max(0.0, h0 - static_cast<double>(m_cells[index]));
}

// Takes one cell straight down to the bottom, with no tool shape and no tolerance test.
// Coordinates off the grid are ignored.
void pixel_tile::CutCell(int32_t x, int32_t y, int32_t k)
{
    if (x < 0 || x >= m_width || y < 0 || y >= m_height) return;
    const size_t i = Index(x, y);
    const double h0 = m_cells[i];
    m_cells[i] = static_cast<pixel_t>(m_bottom);
    Record(i, k, h0);
    m_dirty[static_cast<size_t>(TileOfCell(x, y))].store(true);
}

template <typename Shape>
bool pixel_tile::CutShape(const Shape& shape, int32_t k)
{
    double xmin, ymin, xmax, ymax;
    shape.GetBounds(xmin, ymin, xmax, ymax);
    int32_t c0, r0, c1, r1;
    m_heights.WorldToCell(xmin, ymin, c0, r0);
    m_heights.WorldToCell(xmax, ymax, c1, r1);
    // A box lying wholly off the grid is squeezed onto its border cells; LowerPoint then decides
    // whether those are reached.
    c0 = std::min(std::max(c0, 0), m_width - 1);
    c1 = std::min(std::max(c1, 0), m_width - 1);
    r0 = std::min(std::max(r0, 0), m_height - 1);
    r1 = std::min(std::max(r1, 0), m_height - 1);
    if (c1 < c0 || r1 < r0) return false;

    const double zmin = shape.GetMinZ();
    const bool record = k >= 0 && k < 255;
    const unsigned char code = record ? static_cast<unsigned char>(k + 1) : 0;
    const int32_t rows = r1 - r0 + 1;
    // Rounded up: 40 rows make 3 chunks of 16, 16 and 8 rows. Each chunk has its own slot in
    // removed and lowered, so the threads need no lock for them.
    const int32_t chunks = (rows + kCutRowsPerChunk - 1) / kCutRowsPerChunk;
    std::vector<double> removed(static_cast<size_t>(chunks), 0.0);
    std::vector<char> lowered(static_cast<size_t>(chunks), 0);

    auto body = [&](int32_t chunkBegin, int32_t chunkEnd) {
        for (int32_t chunk = chunkBegin; chunk < chunkEnd; ++chunk) {
            const int32_t yBegin = r0 + chunk * kCutRowsPerChunk;
            const int32_t yEnd = std::min(r1 + 1, yBegin + kCutRowsPerChunk);
            double sum = 0.0;
            bool any = false;
            int32_t lastTile = -1;
            for (int32_t y = yBegin; y < yEnd; ++y) {
                const double Y = m_origin.y + y * m_cellSize;
                pixel_t* row = m_cells + Index(0, y);
                // X restarts from c0 in each row and then grows by addition, so its rounding is
                // the same whichever thread handles the row.
                double X = m_origin.x + c0 * m_cellSize;
                for (int32_t x = c0; x <= c1; ++x, X += m_cellSize) {
                    const double h0 = row[x];
                    // A cheap way out before the costlier LowerPoint: a cell already at or below
                    // the shape's lowest height can't be lowered. It relies on GetMinZ never
                    // exceeding a height that LowerPoint produces.
                    if (zmin >= h0) continue;
                    Point p(X, Y, h0);
                    if (!shape.LowerPoint(p)) continue;
                    const double h1 = std::max(p.z, m_bottom);
                    // Changes no larger than the tolerance are dropped. With a cell at 0 and a
                    // tolerance of 0.01, a cut to -0.005 leaves the height, the code and the dirty
                    // flag alone.
                    if (h1 >= h0 - m_zTolerance) continue;
                    row[x] = static_cast<pixel_t>(h1);
                    any = true;
                    if (record) {
                        m_codes[Index(x, y)] = code;
                        // Reads the stored height back instead of using h1, so the sum matches
                        // what the grid holds after conversion to pixel_t.
                        sum += std::max(0.0, h0 - static_cast<double>(row[x]));
                    }
                    const int32_t t = TileOfCell(x, y);
                    // Neighbouring cells mostly share a tile, so remembering the last one avoids
                    // an atomic store per cell.
                    if (t != lastTile) {
                        m_dirty[static_cast<size_t>(t)].store(true);
                        lastTile = t;
                    }
                }
            }
            removed[static_cast<size_t>(chunk)] = sum;
            lowered[static_cast<size_t>(chunk)] = any ? 1 : 0;
        }
    };
    // Widened before multiplying so that a large box can't overflow 32 bits.
    const int64_t cells = static_cast<int64_t>(rows) * (c1 - c0 + 1);
    if (cells >= kParallelCutCells && chunks > 1)
        tl::parallel_for(chunks, body, 1);
    else
        body(0, chunks);

    bool result = false;
    // The chunk sums are added in chunk order on the calling thread. Floating-point addition
    // depends on order, so this keeps the totals repeatable.
    for (int32_t chunk = 0; chunk < chunks; ++chunk) {
        if (record) m_removed[k + 1] += removed[static_cast<size_t>(chunk)];
        result = result || lowered[static_cast<size_t>(chunk)] != 0;
    }
    return result;
}

// Each overload instantiates CutShape for its own parameter type; this one takes shapes known only
// through the base class.
bool pixel_tile::Cut(const cut_tool_pixel& shape, int32_t k)
{
    return CutShape(shape, k);
}
bool pixel_tile::Cut(const endmill& shape, int32_t k)
{
    return CutShape(shape, k);
}
bool pixel_tile::Cut(const ballmill& shape, int32_t k)
{
    return CutShape(shape, k);
}
bool pixel_tile::Cut(const endmill_segment& shape, int32_t k)
{
    return CutShape(shape, k);
}
bool pixel_tile::Cut(const ballmill_segment& shape, int32_t k)
{
    return CutShape(shape, k);
}
bool pixel_tile::Cut(const bullmill_segment& shape, int32_t k)
{
    return CutShape(shape, k);
}
bool pixel_tile::Cut(const taper_segment& shape, int32_t k)
{
    return CutShape(shape, k);
}

// Element i belongs to cutting index i, since slot 0 of m_removed is skipped. The slots hold
// summed heights, so the cell area is applied here: a sum of 8 with cells of 0.5 gives 2.
std::vector<double> pixel_tile::GetRemovedVolumes() const
{
    std::vector<double> volumes;
    volumes.reserve(255);
    for (int k = 1; k < 256; ++k) volumes.push_back(m_removed[k] * m_cellSize * m_cellSize);
    return volumes;
}

// Counts 5 bytes per cell and leaves the meshes out; a grid of 1000 by 1000 cells gives about
// 4.77.
double pixel_tile::MemoryMB() const
{
    const int64_t bytes = static_cast<int64_t>(m_width) * 5 * static_cast<int64_t>(m_height);
    return static_cast<double>(bytes) / 1048576.0;
}

int32_t pixel_tile::TileOfCell(int32_t x, int32_t y) const
{
    const int32_t tx = std::min(std::max(x / kTileSize, 0), m_tilesAcross - 1);
    const int32_t ty = std::min(std::max(y / kTileSize, 0), m_tilesDown - 1);
    return ty * m_tilesAcross + tx;
}

// Gives a half-open cell range, widened by one cell on each side and cut off at the grid's edge so
// that neighbouring meshes overlap. With a tile size of 64, tile column 1 would get x0=63 and
// x1=129.
bool pixel_tile::GetTileBounds(int32_t t, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const
{
    if (t < 0 || t >= m_tilesAcross * m_tilesDown) return false;
    const int32_t tx = t % m_tilesAcross;
    const int32_t ty = t / m_tilesAcross;
    x0 = std::max(0, tx * kTileSize - 1);
    x1 = std::min(m_width, (tx + 1) * kTileSize + 1);
    y0 = std::max(0, ty * kTileSize - 1);
    y1 = std::min(m_height, (ty + 1) * kTileSize + 1);
    return true;
}

// Hands out the meshes of all tiles, not just the rebuilt ones, with the position in out equal to
// the tile number.
void pixel_tile::GetDirtyTiles(std::vector<shared_tri_list>& out, double throughCutMargin)
{
    RefreshTiles(std::fabs(throughCutMargin));
    out.clear();
    out.insert(out.end(), m_meshes.begin(), m_meshes.end());
}

int32_t pixel_tile::RefreshTiles(double throughCutMargin)
{
    std::vector<int32_t> dirty;
    // Reading and clearing are one step, so a tile enters the list once. Clean tiles keep their
    // mesh, and a different margin reaches a tile only when it is next dirty.
    for (size_t t = 0; t < m_dirty.size(); ++t)
        if (m_dirty[t].exchange(false)) dirty.push_back(static_cast<int32_t>(t));
    // Each chunk meshes its own tiles into fresh lists and stores only their
    // own slots; lists handed out before are left as they were.
    tl::parallel_for(
        static_cast<int32_t>(dirty.size()),
        [&](int32_t begin, int32_t end) {
            for (int32_t i = begin; i < end; ++i) {
                const int32_t t = dirty[static_cast<size_t>(i)];
                int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                GetTileBounds(t, x0, y0, x1, y1);
                auto mesh = std::make_shared<tri_list>();
                MeshTile(*mesh, throughCutMargin, x0, y0, x1, y1);
                m_meshes[static_cast<size_t>(t)] = std::move(mesh);
            }
        },
        1);
    const int32_t count = static_cast<int32_t>(dirty.size());
    logInfo("Cutsim {} tiles dirty of {}.", count, m_tilesAcross * m_tilesDown);
    return count;
}

void pixel_tile::MeshTile(tri_list& out, double throughCutMargin, int32_t x0, int32_t y0, int32_t x1,
                          int32_t y1) const
{
    const int32_t cols = x1 - x0;
    const int32_t strips = y1 - y0 - 1;
    // One strip of triangles needs two rows and two columns of samples.
    if (cols < 2 || strips < 1) return;
    const float through = static_cast<float>(m_bottom + std::fabs(throughCutMargin));
    const float floorValue = static_cast<float>(m_bottom - 1.0);
    const double tol = m_zTolerance;
    const double bottom = m_bottom;
    // Cells within the margin of the bottom are treated as holes by placing them a full unit below
    // it, so that above rejects them clearly. With a bottom of -10 and a margin of 0.05, a height
    // of -9.97 reads as -11.
    auto H = [&](int32_t x, int32_t y) -> float {
        const float h = m_cells[Index(x, y)];
        return h > through ? h : floorValue;
    };
    auto above = [&](const Point& p) { return p.z > bottom; };

    // Breakpoints: a flat run of cells along X becomes one segment.
    std::vector<std::vector<int32_t>> breaks(static_cast<size_t>(strips));
    for (int32_t i = 0; i < strips; ++i) {
        const int32_t y = y0 + i;
        std::vector<int32_t>& b = breaks[static_cast<size_t>(i)];
        b.push_back(x0);
        int32_t j = x0;
        // A run is compared with the height at its start, not with the previous cell, so a gentle
        // slope can't drift along unnoticed. Both rows of the strip must stay within the
        // tolerance. A fully flat strip ends with two breakpoints, an uneven one has a breakpoint
        // at each column.
        while (j < x1 - 1) {
            const float h = H(j, y);
            ++j;
            const bool flat = std::fabs(h - H(j, y)) < tol && std::fabs(h - H(j, y + 1)) < tol &&
                              std::fabs(h - H(j - 1, y + 1)) < tol;
            if (flat && h > bottom)
                while (j < x1 - 1 && std::fabs(h - H(j + 1, y)) < tol && std::fabs(h - H(j + 1, y + 1)) < tol)
                    ++j;
            b.push_back(j);
        }
    }
    // A sample point is needed where the strip below or above breaks, so
    // neighbouring strips share their vertices.
    std::vector<unsigned char> needed(static_cast<size_t>(strips + 1) * static_cast<size_t>(cols), 0);
    auto flag = [&](int32_t row, int32_t m) -> unsigned char& {
        return needed[static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(m - x0)];
    };
    for (int32_t i = 0; i < strips; ++i)
        for (int32_t b : breaks[static_cast<size_t>(i)]) {
            // Row i + 1 is the upper line of this strip and the lower line of the next, so the
            // flag reaches both.
            flag(i, b) = 1;
            flag(i + 1, b) = 1;
        }

    std::vector<std::pair<Point, Point>> walls;
    auto border = [&](const Point& a, const Point& b) {
        if (above(a) && above(b)) walls.emplace_back(a, b);
    };
    // Decides what becomes of a triangle that touches a hole. With all three corners above the
    // bottom it is kept; with two, it is dropped and the edge between them becomes the top of a
    // wall; with fewer, nothing remains.
    auto emit = [&](const Point& p, const Point& q, const Point& r) {
        const bool ap = above(p), aq = above(q), ar = above(r);
        const int n = (ap ? 1 : 0) + (aq ? 1 : 0) + (ar ? 1 : 0);
        if (n == 3)
            out.emplace_back(p, q, r);
        else if (n == 2) {
            if (ap && aq)
                walls.emplace_back(p, q);
            else if (aq && ar)
                walls.emplace_back(q, r);
            else
                walls.emplace_back(r, p);
        }
    };
    std::vector<Point> L, U;
    for (int32_t i = 0; i < strips; ++i) {
        const int32_t y = y0 + i;
        const double Y0 = m_origin.y + y * m_cellSize;
        const double Y1 = Y0 + m_cellSize;
        const std::vector<int32_t>& b = breaks[static_cast<size_t>(i)];
        for (size_t s = 0; s + 1 < b.size(); ++s) {
            const int32_t a = b[s];
            const int32_t e = b[s + 1];
            L.clear();
            U.clear();
            for (int32_t m = a; m <= e; ++m) {
                const double X = m_origin.x + m * m_cellSize;
                if (m == a || m == e || flag(i, m)) L.emplace_back(X, Y0, H(m, y));
                if (m == a || m == e || flag(i + 1, m)) U.emplace_back(X, Y1, H(m, y + 1));
            }
            // The border walls compare with grid columns and rows, not with the tile's range, so
            // tiles inside the grid get none where they meet.
            if (a == 0) border(L.front(), U.front());
            if (L.size() == 2 && U.size() == 2) {
                // Split along the diagonal whose ends differ less in height.
                const double d1 = std::fabs(U.front().z - L.back().z);
                const double d2 = std::fabs(U.back().z - L.front().z);
                if (d1 > d2) {
                    emit(U.back(), L.back(), L.front());
                    emit(U.front(), U.back(), L.front());
                } else {
                    emit(U.front(), L.back(), L.front());
                    emit(U.front(), U.back(), L.back());
                }
            } else {
                size_t l = 0, u = 0;
                while (!(l + 1 >= L.size() && u + 1 >= U.size())) {
                    // Walks both lines from left to right and advances the one whose next point
                    // comes first, the lower one on a tie. With L at 0 and 10 and U at 0, 4, 7 and
                    // 10, the steps are U, U, L, U: one triangle per step, four in all.
                    const bool stepL = u + 1 >= U.size() || (l + 1 < L.size() && U[u + 1].x >= L[l + 1].x);
                    if (stepL) {
                        emit(U[u], L[l + 1], L[l]);
                        ++l;
                    } else {
                        emit(U[u], U[u + 1], L[l]);
                        ++u;
                    }
                }
            }
            if (y == 0)
                for (size_t k = 0; k + 1 < L.size(); ++k) border(L[k + 1], L[k]);
            if (y + 2 == m_height)
                for (size_t k = 0; k + 1 < U.size(); ++k) border(U[k], U[k + 1]);
            if (e == m_width - 1) border(U.back(), L.back());
        }
    }
    // Walls are collected during the sweep and written last, each as two triangles reaching down
    // to the bottom.
    for (const auto& [A, B] : walls) {
        const Point Ab(A.x, A.y, bottom);
        const Point Bb(B.x, B.y, bottom);
        out.emplace_back(A, B, Bb);
        out.emplace_back(A, Bb, Ab);
    }
}
