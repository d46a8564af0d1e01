/*
 * MapToMesh chooses the grid to mesh, the given map or a ReducedMap of it, and runs one Builder
 * over it. The builder first fills a pyramid of block minima and maxima, which triangleError reads
 * to rate large triangles without visiting every pixel. It then lays out root triangles,
 * subdivides them evenly, and lets refine split the leaves it takes from a queue. These phases
 * share one growing array of tree nodes that refer to each other by index. Flipping has to follow
 * the last split, because it changes corners but not neighbour links; the emit steps then draw
 * from the leaves alone.
 */
#pragma once
/// The height-map mesher: turns a regular grid of heights into an adaptive,
/// crack-free triangle mesh for display. The grid is covered by a tree of
/// right triangles refined greedily, worst height error first, until every
/// leaf is within `maxError` or the triangle budget is spent; an optional
/// pass flips square diagonals where that fits better. Cells at or below the
/// floor count as absent: the surface leaves them out and vertical walls drop
/// from the surface to the floor around them and along the grid border.
///
/// A map type T offers SizeX(), SizeY() and GetHeight(x, y) (float or double)
/// for 0 <= x < SizeX, 0 <= y < SizeY. Pixel (x, y) lies at world position
/// origin + (x * cellSize, y * cellSize, height * zScale).
///
/// Thread rules: the map must not change while it is meshed; the pyramid and
/// the reduced map are filled on `tl::parallel_for`, each chunk writing its
/// own rows, so the mesh does not depend on the number of threads.
/// Failures: memory exhaustion passes to the caller, with the triangles
/// already appended left in the output.

#include "tl/core/ThreadPool.h"
#include "tl/core/log.h"
#include "tl/cutsim/tri.h"
#include "tl/geometry/Point.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>
#include <vector>

namespace maptomesh {

struct Options
{
    double cellSize = 1.0;
    // Multiplies the raw height before any comparison, so maxError and floor are measured in
    // scaled heights.
    double zScale = 1.0;
    double maxError = 0.02;
    /// Heights at or below this count as absent.
    double floor = 0.001;
    /// Refinement stops once the number of leaves reaches this.
    int32_t budget = 1000000;
    // Depth of the even subdivision, the roots counting as level 1: a square map at depth 10 has 2
    // roots split 9 times, 1024 leaves if the grid is fine enough. This phase does not look at the
    // budget.
    int32_t initialDepth = 10;
    bool flipEdges = true;
    Point origin{0.0, 0.0, 0.0};
    /// When positive and below W x H, the map is first reduced by block
    /// maxima; 0 never reduces.
    int32_t maxPixels = 0;
};

struct Stats
{
    // Leaves of the tree; a leaf with a corner at or below the floor is counted here but not in
    // surfaceTriangles.
    int32_t leaves = 0;
    int32_t surfaceTriangles = 0;
    int32_t skirtTriangles = 0;
    int32_t downsample = 1;
    // The largest error still queued when the budget stopped the refinement; stays 0 when the
    // queue ran empty.
    double remainingError = 0.0;
    bool budgetExhausted = false;
    double totalMs = 0.0;
    int32_t flips = 0;
    double pyramidMs = 0.0;
    double refineMs = 0.0;
    double flipMs = 0.0;
    double emitMs = 0.0;
};

namespace detail {

inline double MsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// One pyramid level: the lowest and highest clamped height of each square block of blockSize
// pixels. Blocks at the right and upper edge may cover fewer pixels.
struct Level
{
    int32_t blockSize = 4;
    int32_t w = 0;
    int32_t h = 0;
    std::vector<float> min;
    std::vector<float> max;
};

struct Pix
{
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Pix& o) const { return x == o.x && y == o.y; }
};

// A node of the triangle tree: A is the corner opposite the longest side, BC is that side, and a
// split cuts from A to the middle of BC. Links are indices into the builder's array, since
// pointers would dangle when it grows; -1 means no child or the grid border. Both children are set
// together, so testing one is enough.
struct BinTriangle
{
    int32_t child0 = -1;
    int32_t child1 = -1;
    int32_t neighbourAB = -1;
    int32_t neighbourAC = -1;
    int32_t base = -1;
    Pix A;
    Pix B;
    Pix C;
    bool flipped = false;
    bool IsLeaf() const { return child0 < 0; }
};

struct QueueEntry
{
    float error = 0.0f;
    int32_t triangle = -1;
    // std::priority_queue hands out its greatest element, so ordering by error brings the worst
    // triangle out first.
    bool operator<(const QueueEntry& o) const { return error < o.error; }
};

struct Plane
{
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double At(double x, double y) const { return a * x + b * y + c; }
};

// Twice the signed area of P, Q, S: positive when they run counter-clockwise with y pointing up, 0
// when they lie on one line. The products are formed in 64 bits because the sides of a large grid
// could overflow 32.
inline int64_t Orient(const Pix& P, const Pix& Q, const Pix& S)
{
    return static_cast<int64_t>(Q.x - P.x) * (S.y - P.y) - static_cast<int64_t>(Q.y - P.y) * (S.x - P.x);
}

/// A map reduced by block maxima: pixel (j, i) is the largest height of the
/// f x f block at (j * f, i * f).
struct ReducedMap
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> heights;

    int32_t SizeX() const { return width; }
    int32_t SizeY() const { return height; }
    float GetHeight(int32_t x, int32_t y) const
    {
        return heights[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }

    template <typename T>
    static ReducedMap fromMap(const T& map, int32_t f)
    {
        ReducedMap r;
        const int32_t W = map.SizeX();
        const int32_t H = map.SizeY();
        // Rounds up so that the last pixels are kept: 10 columns with f = 4 give 3 blocks, the
        // last holding columns 8 and 9.
        r.width = (W + f - 1) / f;
        r.height = (H + f - 1) / f;
        r.heights.assign(static_cast<size_t>(r.width) * static_cast<size_t>(r.height), 0.0f);
        tl::parallel_for(
            r.height,
            [&](int32_t begin, int32_t end) {
                for (int32_t i = begin; i < end; ++i)
                    for (int32_t j = 0; j < r.width; ++j) {
                        float m = -std::numeric_limits<float>::max();
                        for (int32_t y = i * f; y < std::min(i * f + f, H); ++y)
                            for (int32_t x = j * f; x < std::min(j * f + f, W); ++x)
                                m = std::max(m, static_cast<float>(map.GetHeight(x, y)));
                        r.heights[static_cast<size_t>(i) * static_cast<size_t>(r.width) +
                                  static_cast<size_t>(j)] = m;
                    }
            },
            0);
        return r;
    }
};

template <typename T>
class Builder
{
public:
    Builder(const T& map, const Options& options)
        : m_map(map), m_opt(options), m_W(map.SizeX()), m_H(map.SizeY())
    {}

    Stats build(std::vector<tri>& out)
    {
        // A single row or column spans no area, and initGrid would divide by zero; such a map adds
        // no triangles and leaves the counters at their defaults.
        if (m_W <= 1 || m_H <= 1) return m_stats;
        const auto t0 = std::chrono::steady_clock::now();
        buildPyramid();
        const double t1 = MsSince(t0);
        initGrid();
        subdivideAll(m_opt.initialDepth);
        refine();
        const double t2 = MsSince(t0);
        if (m_opt.flipEdges) flipDiagonals();
        const double t3 = MsSince(t0);
        emitSurface(out);
        emitSkirts(out);
        const double t4 = MsSince(t0);
        m_stats.leaves = m_leafCount;
        m_stats.pyramidMs = t1;
        m_stats.refineMs = t2 - t1;
        m_stats.flipMs = t3 - t2;
        m_stats.emitMs = t4 - t3;
        return m_stats;
    }

private:
    double Hr(int32_t x, int32_t y) const
    {
        return static_cast<double>(m_map.GetHeight(x, y)) * m_opt.zScale;
    }
    // Reads absent cells as lying exactly on the floor, so the depth of a hole below the floor
    // adds nothing to the error. The emit steps use Hr instead, because they must tell absent
    // cells from present ones.
    double Hc(int32_t x, int32_t y) const { return std::max(Hr(x, y), m_opt.floor); }

    // Fills level 0 from blocks of 4 x 4 pixels, then builds each further level from 2 x 2 blocks
    // of the one below. The heights are clamped by Hc, as in fitPlane, so that triangleError
    // compares like with like.
    void buildPyramid()
    {
        Level l0;
        l0.blockSize = 4;
        l0.w = (m_W + 3) / 4;
        l0.h = (m_H + 3) / 4;
        l0.min.assign(static_cast<size_t>(l0.w) * static_cast<size_t>(l0.h), 0.0f);
        l0.max.assign(l0.min.size(), 0.0f);
        tl::parallel_for(
            l0.h,
            [&](int32_t begin, int32_t end) {
                for (int32_t by = begin; by < end; ++by)
                    for (int32_t bx = 0; bx < l0.w; ++bx) {
                        float mn = std::numeric_limits<float>::max();
                        float mx = -mn;
                        for (int32_t y = 4 * by; y < std::min(4 * by + 4, m_H); ++y)
                            for (int32_t x = 4 * bx; x < std::min(4 * bx + 4, m_W); ++x) {
                                const float h = static_cast<float>(Hc(x, y));
                                mn = std::min(mn, h);
                                mx = std::max(mx, h);
                            }
                        const size_t i =
                            static_cast<size_t>(by) * static_cast<size_t>(l0.w) + static_cast<size_t>(bx);
                        l0.min[i] = mn;
                        l0.max[i] = mx;
                    }
            },
            0);
        m_levels.push_back(std::move(l0));
        // Halves until both sides are at most 2 blocks: 1000 x 1000 pixels give 250, 125, 63, 32,
        // 16, 8, 4 and 2 blocks per side, the last level with blocks of 512 pixels.
        while (m_levels.back().w > 2 || m_levels.back().h > 2) {
            // This reference points into m_levels, so the new level may be pushed only after the
            // last read through it.
            const Level& lo = m_levels.back();
            Level up;
            up.blockSize = lo.blockSize * 2;
            up.w = (lo.w + 1) / 2;
            up.h = (lo.h + 1) / 2;
            up.min.assign(static_cast<size_t>(up.w) * static_cast<size_t>(up.h),
                          std::numeric_limits<float>::max());
            up.max.assign(up.min.size(), -std::numeric_limits<float>::max());
            for (int32_t by = 0; by < up.h; ++by)
                for (int32_t bx = 0; bx < up.w; ++bx) {
                    const size_t i =
                        static_cast<size_t>(by) * static_cast<size_t>(up.w) + static_cast<size_t>(bx);
                    for (int32_t j = 0; j < 2; ++j)
                        for (int32_t k = 0; k < 2; ++k) {
                            const int32_t sx = 2 * bx + k, sy = 2 * by + j;
                            // With an odd number of blocks below, the last block has no second
                            // child in that direction.
                            if (sx >= lo.w || sy >= lo.h) continue;
                            const size_t s =
                                static_cast<size_t>(sy) * static_cast<size_t>(lo.w) + static_cast<size_t>(sx);
                            up.min[i] = std::min(up.min[i], lo.min[s]);
                            up.max[i] = std::max(up.max[i], lo.max[s]);
                        }
                }
            m_levels.push_back(std::move(up));
        }
    }

    // Appends a node and returns its index. The array may move, so references into m_tris must not
    // be used across this call.
    int32_t Add(const BinTriangle& t)
    {
        m_tris.push_back(t);
        return static_cast<int32_t>(m_tris.size()) - 1;
    }

    // Covers the grid with nearly square cells of two root triangles each and links them across
    // their shared sides. A 301 x 101 map gives 3 x 1 squares with corners at x = 0, 100, 200 and
    // 300, hence 6 roots.
    void initGrid()
    {
        // A binary forest holds fewer than twice as many nodes as leaves, so room for two nodes
        // per budgeted leaf avoids most regrowth; the lower bound of 16 covers a zero or negative
        // budget.
        m_tris.reserve(2 * static_cast<size_t>(std::max(16, m_opt.budget)) + 16);
        const double w1 = m_W - 1, h1 = m_H - 1;
        m_nx = std::max(1, static_cast<int32_t>(std::lround(w1 / h1)));
        m_ny = std::max(1, static_cast<int32_t>(std::lround(h1 / w1)));
        // Adjoining squares compute their common corner from the same index and so round it alike;
        // otherwise gaps would open between them.
        auto X = [&](int32_t j) { return static_cast<int32_t>(std::lround(j * w1 / m_nx)); };
        auto Y = [&](int32_t i) { return static_cast<int32_t>(std::lround(i * h1 / m_ny)); };
        std::vector<int32_t> prevRow(static_cast<size_t>(m_nx), -1);
        for (int32_t i = 0; i < m_ny; ++i) {
            int32_t left = -1;
            for (int32_t j = 0; j < m_nx; ++j) {
                const int32_t x0 = X(j), x1 = X(j + 1), y0 = Y(i), y1 = Y(i + 1);
                BinTriangle a, b;
                a.A = {x0, y0};
                a.B = {x1, y0};
                a.C = {x0, y1};
                b.A = {x1, y1};
                b.B = {x0, y1};
                b.C = {x1, y0};
                const int32_t t0 = Add(a);
                const int32_t t1 = Add(b);
                // The two triangles of a square share its diagonal as their longest side, which
                // makes them each other's base.
                m_tris[t0].base = t1;
                m_tris[t1].base = t0;
                if (j > 0) {
                    m_tris[t0].neighbourAC = left;
                    m_tris[left].neighbourAC = t0;
                }
                if (i > 0) {
                    const int32_t below = prevRow[static_cast<size_t>(j)];
                    m_tris[t0].neighbourAB = below;
                    m_tris[below].neighbourAB = t0;
                }
                // The second triangle owns the right and upper sides of the square, so it is the
                // one that the next square and the next row link to.
                left = t1;
                prevRow[static_cast<size_t>(j)] = t1;
                m_initial.push_back(t0);
                m_initial.push_back(t1);
            }
        }
        m_leafCount = 2 * m_nx * m_ny;
    }

    // Rounds halves up, so 3 and 4 give 4. The result does not depend on the order of B and C, so
    // the two triangles sharing this side get the same new corner and no crack appears.
    static Pix Mid(const Pix& B, const Pix& C)
    {
        return {static_cast<int32_t>(std::floor(0.5 + (B.x + C.x) / 2.0)),
                static_cast<int32_t>(std::floor(0.5 + (B.y + C.y) / 2.0))};
    }

    // Refuses a triangle whose middle falls on one of its own corners, whose longest side spans no
    // more than one pixel each way, or whose area is zero. For example B = (1, 0) and C = (0, 1)
    // has no pixel in between. Both subdivide and evaluate ask this before passing a triangle on
    // to split.
    bool canSplit(int32_t i) const
    {
        const BinTriangle& t = m_tris[static_cast<size_t>(i)];
        const Pix m = Mid(t.B, t.C);
        if (m == t.B || m == t.C || m == t.A) return false;
        if (std::abs(t.C.x - t.B.x) <= 1 && std::abs(t.C.y - t.B.y) <= 1) return false;
        return static_cast<int64_t>(t.B.x - t.A.x) * (t.C.y - t.A.y) !=
               static_cast<int64_t>(t.B.y - t.A.y) * (t.C.x - t.A.x);
    }

    // Makes neighbour n point to `to` where it pointed to `from`. A neighbour one level finer
    // meets the triangle with its longest side, one of equal level with either leg, so all three
    // links are tried; the flag only chooses which leg comes first.
    void Relink(int32_t n, int32_t from, int32_t to, bool baseFirstAB)
    {
        if (n < 0) return;
        BinTriangle& o = m_tris[static_cast<size_t>(n)];
        if (o.base == from)
            o.base = to;
        else if (baseFirstAB ? o.neighbourAB == from : o.neighbourAC == from)
            (baseFirstAB ? o.neighbourAB : o.neighbourAC) = to;
        else if (baseFirstAB ? o.neighbourAC == from : o.neighbourAB == from)
            (baseFirstAB ? o.neighbourAC : o.neighbourAB) = to;
    }

    // Cuts one triangle into two and links the halves to each other and to the outer neighbours.
    // Each half has a leg of the parent as its longest side, so it takes over that leg's neighbour
    // as base. The legs along the cut parent's longest side stay unlinked until split joins them.
    void bisect(int32_t i)
    {
        // Copied, not referenced, because the Add calls below can move the array.
        const BinTriangle t = m_tris[static_cast<size_t>(i)];
        const Pix m = Mid(t.B, t.C);
        BinTriangle a, b;
        a.A = m;
        a.B = t.A;
        a.C = t.B;
        b.A = m;
        b.B = t.C;
        b.C = t.A;
        const int32_t c0 = Add(a);
        const int32_t c1 = Add(b);
        m_tris[static_cast<size_t>(i)].child0 = c0;
        m_tris[static_cast<size_t>(i)].child1 = c1;
        ++m_leafCount;
        m_tris[static_cast<size_t>(c0)].neighbourAB = c1;
        m_tris[static_cast<size_t>(c1)].neighbourAC = c0;
        m_tris[static_cast<size_t>(c0)].base = t.neighbourAB;
        Relink(t.neighbourAB, i, c0, true);
        m_tris[static_cast<size_t>(c1)].base = t.neighbourAC;
        Relink(t.neighbourAC, i, c1, false);
    }

    // Splits t together with the triangle across its longest side, so that the new middle corner
    // belongs to both and no T-junction remains. A triangle on the grid border has no partner and
    // is cut alone.
    void split(int32_t t)
    {
        int32_t b = m_tris[static_cast<size_t>(t)].base;
        if (b < 0) {
            bisect(t);
            return;
        }
        // A partner whose own base is not t is coarser and touches t with a leg. Splitting it
        // first leaves one of its halves facing t, and bisect relinks t to that half, so the base
        // must be read again.
        if (m_tris[static_cast<size_t>(b)].base != t) split(b);
        b = m_tris[static_cast<size_t>(t)].base;
        bisect(t);
        bisect(b);
        const BinTriangle& Tt = m_tris[static_cast<size_t>(t)];
        const BinTriangle& Bt = m_tris[static_cast<size_t>(b)];
        const int32_t t0 = Tt.child0, t1 = Tt.child1, b0 = Bt.child0, b1 = Bt.child1;
        // The two triangles run along the shared side in opposite directions, so the first half of
        // one meets the second half of the other.
        m_tris[static_cast<size_t>(t0)].neighbourAC = b1;
        m_tris[static_cast<size_t>(t1)].neighbourAB = b0;
        m_tris[static_cast<size_t>(b0)].neighbourAC = t1;
        m_tris[static_cast<size_t>(b1)].neighbourAB = t0;
    }

    void subdivide(int32_t t, int32_t d)
    {
        --d;
        if (d <= 0) return;
        // The split of a neighbour may already have divided this triangle; then only its children
        // need visiting.
        if (m_tris[static_cast<size_t>(t)].IsLeaf()) {
            if (!canSplit(t)) return;
            split(t);
        }
        const int32_t c0 = m_tris[static_cast<size_t>(t)].child0;
        const int32_t c1 = m_tris[static_cast<size_t>(t)].child1;
        subdivide(c0, d);
        subdivide(c1, d);
    }

    // Takes one level off for each halving of the number of squares, so an elongated map starts
    // with about as many leaves as a square one: 8 squares at depth 10 go down to depth 7, and 16
    // roots split 6 times again make 1024.
    void subdivideAll(int32_t d)
    {
        int32_t c = m_nx * m_ny;
        while (c > 1 && d > 1) {
            c /= 2;
            --d;
        }
        for (int32_t t : m_initial) subdivide(t, d);
    }

    // Solves z = a*x + b*y + c through the three corners with Cramer's rule, using clamped
    // heights.
    Plane fitPlane(const Pix& p0, const Pix& p1, const Pix& p2) const
    {
        const double z0 = Hc(p0.x, p0.y), z1 = Hc(p1.x, p1.y), z2 = Hc(p2.x, p2.y);
        const double det = static_cast<double>(p1.x - p0.x) * (p2.y - p0.y) -
                           static_cast<double>(p1.y - p0.y) * (p2.x - p0.x);
        Plane pl;
        // The corners are whole pixels, so a determinant other than 0 is at least 1 in size; this
        // catches only corners on one line, which get the zero plane.
        if (std::fabs(det) < 1e-12) return pl;
        pl.a = ((z1 - z0) * (p2.y - p0.y) - (z2 - z0) * (p1.y - p0.y)) / det;
        pl.b = ((p1.x - p0.x) * (z2 - z0) - (p2.x - p0.x) * (z1 - z0)) / det;
        pl.c = z0 - pl.a * p0.x - pl.b * p0.y;
        return pl;
    }

    // Largest height difference over all pixels in the triangle, row by row: the sides that cross
    // a row give its first and last x. For corners (0, 0), (4, 0) and (0, 4), row 1 runs from x =
    // 0 to 3.
    double exactError(const Pix* P, const Plane& pl, int32_t y0, int32_t y1) const
    {
        double error = 0.0;
        for (int32_t y = y0; y <= y1; ++y) {
            double xmin = std::numeric_limits<double>::max();
            double xmax = -xmin;
            for (int i = 0; i < 3; ++i) {
                const Pix& a = P[i];
                const Pix& b = P[(i + 1) % 3];
                if ((a.y > y && b.y > y) || (a.y < y && b.y < y)) continue;
                if (a.y != b.y) {
                    const double x = a.x + static_cast<double>(y - a.y) / (b.y - a.y) * (b.x - a.x);
                    xmin = std::min(xmin, x);
                    xmax = std::max(xmax, x);
                } else {
                    xmin = std::min({xmin, static_cast<double>(a.x), static_cast<double>(b.x)});
                    xmax = std::max({xmax, static_cast<double>(a.x), static_cast<double>(b.x)});
                }
            }
            if (xmin > xmax) continue;
            // The small tolerance keeps pixels lying exactly on a side that the division put
            // slightly inside or outside.
            const int32_t xa = static_cast<int32_t>(std::ceil(xmin - 1e-9));
            const int32_t xb = static_cast<int32_t>(std::floor(xmax + 1e-9));
            for (int32_t x = xa; x <= xb; ++x) error = std::max(error, std::fabs(Hc(x, y) - pl.At(x, y)));
        }
        return error;
    }

    // Separating-axis test of a triangle against a rectangle: first the bounding boxes, then the
    // normal of each triangle side. Shapes that merely touch count as overlapping, so no block
    // holding a border pixel is skipped.
    static bool Overlaps(const Pix* P, double rx0, double ry0, double rx1, double ry1)
    {
        const double tx0 = std::min({P[0].x, P[1].x, P[2].x}), tx1 = std::max({P[0].x, P[1].x, P[2].x});
        const double ty0 = std::min({P[0].y, P[1].y, P[2].y}), ty1 = std::max({P[0].y, P[1].y, P[2].y});
        if (tx1 < rx0 || tx0 > rx1 || ty1 < ry0 || ty0 > ry1) return false;
        const double cx[4] = {rx0, rx1, rx1, rx0};
        const double cy[4] = {ry0, ry0, ry1, ry1};
        for (int i = 0; i < 3; ++i) {
            const Pix& a = P[i];
            const Pix& b = P[(i + 1) % 3];
            const double nx = -static_cast<double>(b.y - a.y), ny = static_cast<double>(b.x - a.x);
            double t0 = std::numeric_limits<double>::max(), t1 = -t0, r0 = t0, r1 = -t0;
            for (int k = 0; k < 3; ++k) {
                const double v = nx * P[k].x + ny * P[k].y;
                t0 = std::min(t0, v);
                t1 = std::max(t1, v);
            }
            for (int k = 0; k < 4; ++k) {
                const double v = nx * cx[k] + ny * cy[k];
                r0 = std::min(r0, v);
                r1 = std::max(r1, v);
            }
            if (t1 < r0 || r1 < t0) return false;
        }
        return true;
    }

    // Height error of the plane through a, b and c: exact up to an extent of 16 pixels, otherwise
    // an upper bound from the pyramid. The bound may exceed the true error, since a block can hold
    // pixels outside the triangle and pairs its highest pixel with the lowest point of the plane.
    // On a perfect slope of 0.1 per pixel along x, a 4-pixel block still reports 0.3.
    double triangleError(const Pix& a, const Pix& b, const Pix& c, Plane* planeOut = nullptr) const
    {
        const Plane pl = fitPlane(a, b, c);
        if (planeOut) *planeOut = pl;
        const Pix P[3] = {a, b, c};
        const int32_t x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
        const int32_t y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
        const int32_t extent = std::max(x1 - x0, y1 - y0);
        if (extent <= 16) return exactError(P, pl, y0, y1);
        size_t L = 0;
        for (size_t i = 0; i < m_levels.size(); ++i)
            if (4 * m_levels[i].blockSize <= extent) L = i;
        const Level& lv = m_levels[L];
        const int32_t s = lv.blockSize;
        double error = 0.0;
        for (int32_t by = y0 / s; by <= std::min(y1 / s, lv.h - 1); ++by)
            for (int32_t bx = x0 / s; bx <= std::min(x1 / s, lv.w - 1); ++bx) {
                const double rx0 = bx * s, rx1 = std::min(bx * s + s - 1, m_W - 1);
                const double ry0 = by * s, ry1 = std::min(by * s + s - 1, m_H - 1);
                if (!Overlaps(P, rx0, ry0, rx1, ry1)) continue;
                // A plane takes its extremes over a rectangle at the corners, so four samples
                // bound it for the whole block.
                const double v[4] = {pl.At(rx0, ry0), pl.At(rx1, ry0), pl.At(rx0, ry1), pl.At(rx1, ry1)};
                const double pmin = std::min({v[0], v[1], v[2], v[3]});
                const double pmax = std::max({v[0], v[1], v[2], v[3]});
                const size_t i =
                    static_cast<size_t>(by) * static_cast<size_t>(lv.w) + static_cast<size_t>(bx);
                error = std::max({error, lv.max[i] - pmin, pmax - lv.min[i]});
            }
        return error;
    }

    // Queues a leaf that is too far off and can still be split. A leaf too small to split is
    // dropped whatever its error, so it never shows up in remainingError.
    void evaluate(int32_t i)
    {
        const BinTriangle& t = m_tris[static_cast<size_t>(i)];
        if (!t.IsLeaf() || !canSplit(i)) return;
        const double e = triangleError(t.A, t.B, t.C);
        if (e > m_opt.maxError) m_queue.push({static_cast<float>(e), i});
    }

    void refine()
    {
        for (int32_t i = 0; i < static_cast<int32_t>(m_tris.size()); ++i) evaluate(i);
        while (!m_queue.empty()) {
            // Checked before each split only; one split adds at least one leaf and may force a
            // chain of neighbours, so the final count can pass the budget slightly.
            if (m_leafCount >= m_opt.budget) {
                m_stats.budgetExhausted = true;
                m_stats.remainingError = m_queue.top().error;
                return;
            }
            const QueueEntry top = m_queue.top();
            m_queue.pop();
            // A split forced by a neighbour may have divided this triangle after it was queued,
            // which makes the entry stale.
            if (!m_tris[static_cast<size_t>(top.triangle)].IsLeaf()) continue;
            const int32_t n = static_cast<int32_t>(m_tris.size());
            split(top.triangle);
            // Nodes are only ever appended, so everything from n on was created by this split,
            // forced neighbours included.
            for (int32_t i = n; i < static_cast<int32_t>(m_tris.size()); ++i) evaluate(i);
        }
    }

    // Cosine of the angle between the normals (-a, -b, 1) of two planes; 1 means parallel.
    static double Cos(const Plane& p, const Plane& q)
    {
        return (p.a * q.a + p.b * q.b + 1.0) /
               (std::sqrt(p.a * p.a + p.b * p.b + 1.0) * std::sqrt(q.a * q.a + q.b * q.b + 1.0));
    }

    // Swaps the diagonal of two leaves that share their longest side when the other diagonal
    // lowers the worse of the two errors. On equal errors it prefers the diagonal whose two planes
    // bend less. The neighbour links keep their old values, so no split may run afterwards.
    void flipDiagonals()
    {
        for (size_t i = 0; i < m_tris.size(); ++i) {
            BinTriangle& t = m_tris[i];
            // Handles each pair once, from its lower index.
            if (!t.IsLeaf() || t.flipped || t.base < 0 || static_cast<size_t>(t.base) < i) continue;
            BinTriangle& r = m_tris[static_cast<size_t>(t.base)];
            if (!r.IsLeaf() || r.flipped || r.base != static_cast<int32_t>(i)) continue;
            if (!(t.B == r.C && t.C == r.B)) continue;
            // Both diagonals must have the same midpoint, so the four corners form a
            // parallelogram; rounded midpoints can produce pairs where this fails.
            if (t.A.x + r.A.x != t.B.x + t.C.x || t.A.y + r.A.y != t.B.y + t.C.y) continue;
            Plane Pt, Pr, P1, P2;
            const double cur = std::max(triangleError(t.A, t.B, t.C, &Pt), triangleError(r.A, r.B, r.C, &Pr));
            if (cur <= m_opt.maxError) continue;
            const double alt = std::max(triangleError(t.B, t.A, r.A, &P1), triangleError(t.C, t.A, r.A, &P2));
            const bool flip =
                alt < cur - 1e-9 || (std::fabs(alt - cur) <= 1e-9 && Cos(P1, P2) > Cos(Pt, Pr) + 1e-9);
            if (!flip) continue;
            const int64_t sign = Orient(t.C, t.B, t.A);
            // Saved before the first place call overwrites t, since the second triangle still
            // needs these corners.
            const Pix oldB = t.B, oldC = t.C, tA = t.A, rA = r.A;
            auto place = [&](BinTriangle& x, const Pix& apex) {
                x.A = apex;
                x.B = tA;
                x.C = rA;
                // Restores the turning direction the pair had before, because emitSurface relies
                // on the corner order for the facing.
                if ((Orient(x.C, x.B, x.A) > 0) != (sign > 0)) std::swap(x.B, x.C);
                x.flipped = true;
            };
            place(t, oldB);
            place(r, oldC);
            ++m_stats.flips;
        }
    }

    Point toWorld(const Pix& p) const
    {
        return {m_opt.origin.x + p.x * m_opt.cellSize, m_opt.origin.y + p.y * m_opt.cellSize,
                m_opt.origin.z + Hr(p.x, p.y)};
    }

    void emitSurface(std::vector<tri>& out)
    {
        for (const BinTriangle& t : m_tris) {
            if (!t.IsLeaf() || Orient(t.C, t.B, t.A) == 0) continue;
            // One corner at or below the floor is enough to drop the whole triangle; emitSkirts
            // then closes the edge that remains standing.
            if (!(Hr(t.A.x, t.A.y) > m_opt.floor && Hr(t.B.x, t.B.y) > m_opt.floor &&
                  Hr(t.C.x, t.C.y) > m_opt.floor))
                continue;
            // The order C, B, A runs clockwise seen from above with y pointing up, as the tree
            // stores A, B, C counter-clockwise.
            out.emplace_back(toWorld(t.C), toWorld(t.B), toWorld(t.A));
            ++m_stats.surfaceTriangles;
        }
    }

    void emitWall(std::vector<tri>& out, const Point& P, const Point& Q)
    {
        const Point Pf(P.x, P.y, m_opt.floor), Qf(Q.x, Q.y, m_opt.floor);
        out.emplace_back(P, Q, Qf);
        out.emplace_back(P, Qf, Pf);
        m_stats.skirtTriangles += 2;
    }

    bool OnBorder(const Pix& p) const { return p.x <= 0 || p.x >= m_W - 1 || p.y <= 0 || p.y >= m_H - 1; }

    void emitSkirts(std::vector<tri>& out)
    {
        for (const BinTriangle& t : m_tris) {
            if (!t.IsLeaf()) continue;
            const Point A = toWorld(t.A), B = toWorld(t.B), C = toWorld(t.C);
            const bool la = Hr(t.A.x, t.A.y) <= m_opt.floor, lb = Hr(t.B.x, t.B.y) <= m_opt.floor,
                       lc = Hr(t.C.x, t.C.y) <= m_opt.floor;
            // Bits 1, 2 and 4 stand for A, B and C at or below the floor. With exactly one of them
            // set, the opposite side has both ends above the floor and gets the wall: 1 means A is
            // low, so B to C is closed.
            const int low = (la ? 1 : 0) + (lb ? 2 : 0) + (lc ? 4 : 0);
            if (low == 1) emitWall(out, B, C);
            if (low == 2) emitWall(out, C, A);
            if (low == 4) emitWall(out, A, B);
            // The same bits for corners that stand above the floor on the grid border: 3 is side
            // AB, 6 is BC and 5 is CA. A triangle that touches the border with a single corner
            // gets no wall.
            const int rim = (!la && OnBorder(t.A) ? 1 : 0) + (!lb && OnBorder(t.B) ? 2 : 0) +
                            (!lc && OnBorder(t.C) ? 4 : 0);
            if (rim == 3) emitWall(out, A, B);
            if (rim == 6) emitWall(out, B, C);
            if (rim == 5) emitWall(out, C, A);
        }
    }

    // Borrowed: the map must outlive the builder.
    const T& m_map;
    Options m_opt;
    int32_t m_W;
    int32_t m_H;
    std::vector<Level> m_levels;
    // Holds inner nodes as well as leaves, children after their parents; nodes are never removed,
    // so an index stays valid.
    std::vector<BinTriangle> m_tris;
    std::vector<int32_t> m_initial;
    int32_t m_nx = 1;
    int32_t m_ny = 1;
    // Kept up to date by bisect, since the size of m_tris also counts the inner nodes.
    int32_t m_leafCount = 0;
    std::priority_queue<QueueEntry> m_queue;
    Stats m_stats;
};

} // namespace detail

/// Appends the mesh of `map` to `out` and logs one line at level Info.
template <typename T>
Stats MapToMesh(std::vector<tri>& out, const T& map, const Options& options)
{
    const auto start = std::chrono::steady_clock::now();
    const int32_t W = map.SizeX(), H = map.SizeY();
    int32_t f = 1;
    const double pixels = static_cast<double>(W) * static_cast<double>(H);
    if (options.maxPixels > 0 && options.maxPixels < pixels)
        f = static_cast<int32_t>(std::ceil(std::sqrt(pixels / options.maxPixels)));
    Stats stats;
    if (f < 2) {
        detail::Builder<T> builder(map, options);
        stats = builder.build(out);
    } else {
        // Taking the maximum keeps high material visible, but a groove narrower than a block can
        // disappear.
        const detail::ReducedMap reduced = detail::ReducedMap::fromMap(map, f);
        Options o2 = options;
        // Moves the origin to the centre of the first block: with f = 4 it covers pixels 0 to 3,
        // whose centre lies 1.5 cells in.
        const double s = (f - 1) * 0.5 * options.cellSize;
        o2.cellSize = options.cellSize * f;
        o2.origin = options.origin + Point(s, s, 0.0);
        detail::Builder<detail::ReducedMap> builder(reduced, o2);
        stats = builder.build(out);
        stats.downsample = f;
    }
    stats.totalMs = detail::MsSince(start);
    logInfo(
        "MapToMesh: {}x{} px (downsample {}), {} leaves, {} surface + {} skirt triangles, remaining error "
        "{:.4f}{}, {} flips, {:.0f} ms (pyramid {:.0f}, refine {:.0f}, flip {:.0f}, emit {:.0f})",
        W, H, stats.downsample, stats.leaves, stats.surfaceTriangles, stats.skirtTriangles,
        stats.remainingError, stats.budgetExhausted ? " (budget exhausted)" : "", stats.flips, stats.totalMs,
        stats.pyramidMs, stats.refineMs, stats.flipMs, stats.emitMs);
    return stats;
}

} // namespace maptomesh
