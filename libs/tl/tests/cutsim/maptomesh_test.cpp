// The height-map mesher over small analytic maps: coverage, walls, budget,
// reduction and the error bound, each checked against the map itself.

#include "tl/cutsim/maptomesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Checks the mesher against small maps whose heights come from a formula, so the right area, wall
// size and error are known beforehand. MakeMap fills a VecMap, which offers the size and height
// calls that MapToMesh reads, and the tests then examine the triangles with IsWall, the two area
// functions and Interpolate. Surface and walls arrive in one list, so IsWall has to separate them
// before areas are added or heights compared.
struct VecMap
{
    int32_t w = 0;
    int32_t h = 0;
    std::vector<double> z;
    int32_t SizeX() const { return w; }
    int32_t SizeY() const { return h; }
    // Heights are stored row by row. The cast comes before the multiplication so that the index is
    // worked out in size_t. There is no range check, so callers must stay inside the map.
    double GetHeight(int32_t x, int32_t y) const { return z[static_cast<size_t>(y) * w + x]; }
};

VecMap MakeMap(int32_t w, int32_t h, const std::function<double(int, int)>& f)
{
    VecMap m{w, h, {}};
    // y has to be the outer loop, because push_back must fill the rows in the order GetHeight
    // reads them.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m.z.push_back(f(x, y));
    return m;
}

bool IsWall(const tri& t)
{
    const Point n = (Point(t.p1) - Point(t.p0)).Cross(Point(t.p2) - Point(t.p0));
    // A wall's normal has no z part. The limit scales with the normal's length, so the size of the
    // triangle does not matter. A triangle without area has a normal of length 0, which fails the
    // strict comparison and is counted as a wall by the second test.
    return std::fabs(n.z) < 1e-9 * n.Length() || n.Length() == 0.0;
}

// Area of the triangle's shadow on the XY plane, whichever way it winds. Shadows of a surface
// without gaps or overlaps add up to the area of the map, even when the surface slopes.
double AreaXY(const tri& t)
{
    return std::fabs((Point(t.p1) - Point(t.p0)).CrossZ(Point(t.p2) - Point(t.p0))) / 2;
}
// True area in space, needed for walls because their shadow on the plane has no area.
double Area(const tri& t)
{
    return (Point(t.p1) - Point(t.p0)).Cross(Point(t.p2) - Point(t.p0)).Length() / 2;
}

TEST(MapToMesh, FlatMapsBecomeABlockWithWallsAllRound)
{
    struct Case
    {
        std::string name;
        int32_t w, h;
        int32_t leaves; // -1: not checked
    };
    // A 3 x 3 map has 2 x 2 squares between its samples, and two triangles in each make the 8
    // leaves.
    const std::vector<Case> cases = {{"3 x 3", 3, 3, 8}, {"50 x 40", 50, 40, -1}, {"101 x 51", 101, 51, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VecMap map = MakeMap(c.w, c.h, [](int, int) { return 3.0; });
        maptomesh::Options o;
        o.cellSize = 0.5;
        o.floor = 1.0;
        std::vector<tri> out;
        const maptomesh::Stats s = maptomesh::MapToMesh(out, map, o);
        if (c.leaves >= 0) {
            EXPECT_EQ(s.leaves, c.leaves);
        }
        EXPECT_EQ(s.remainingError, 0.0);
        EXPECT_FALSE(s.budgetExhausted);
        EXPECT_EQ(s.surfaceTriangles, s.leaves);
        EXPECT_EQ(static_cast<int32_t>(out.size()), s.surfaceTriangles + s.skirtTriangles);
        double top = 0.0, walls = 0.0;
        // Surface triangles add their shadow and walls their true area, each to its own sum.
        for (const tri& t : out) (IsWall(t) ? walls : top) += IsWall(t) ? Area(t) : AreaXY(t);
        // Samples lie on the corners of the squares, so the block is one cell less than the sample
        // count each way. For 3 x 3 samples the top is 2 * 2 * 0.25 = 1 and the walls are 2 * (2 +
        // 2) * 0.5 * 2 = 8.
        EXPECT_NEAR(top, (c.w - 1) * (c.h - 1) * 0.25, 1e-6);
        EXPECT_NEAR(walls, 2.0 * ((c.w - 1) + (c.h - 1)) * 0.5 * (3.0 - 1.0), 1e-6);
    }
}

TEST(MapToMesh, CellsAtOrBelowTheFloorAreLeftOutAndWalled)
{
    // The map lies exactly at the floor, which counts as cut through and must give no triangles.
    const VecMap low = MakeMap(20, 20, [](int, int) { return 1.0; });
    maptomesh::Options o;
    o.floor = 1.0;
    std::vector<tri> out;
    const maptomesh::Stats s = maptomesh::MapToMesh(out, low, o);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(s.surfaceTriangles + s.skirtTriangles, 0);

    const VecMap hole = MakeMap(21, 21, [](int x, int y) { return x == 10 && y == 10 ? 0.0 : 2.0; });
    // The list was just found empty, so it holds nothing but this second mesh. A single pixel at
    // 0, below the floor of 1, makes the hole.
    const maptomesh::Stats h = maptomesh::MapToMesh(out, hole, o);
    double inner = 0.0;
    for (const tri& t : out) {
        for (const Pointf& p : {t.p0, t.p1, t.p2}) ASSERT_FALSE(p.x == 10 && p.y == 10);
        // The outer walls are 10 pixels from the hole, so a box of 1.5 round its centre picks out
        // the walls of the hole alone.
        const bool nearHole = std::fabs(t.p0.x - 10) <= 1.5 && std::fabs(t.p0.y - 10) <= 1.5;
        if (IsWall(t) && nearHole) inner += Area(t);
    }
    EXPECT_GT(h.skirtTriangles, 0);
    EXPECT_GT(inner, 0.0);
}

TEST(MapToMesh, BudgetStopsRefinementAndReportsTheRemainingError)
{
    // Heights run from 5 to 6.2 in steps of 0.3. Neighbours differ by two or three steps, at least
    // 0.6, so a coarse mesh cannot come near the bound of 0.01.
    const VecMap rough = MakeMap(64, 64, [](int x, int y) { return 5.0 + ((x * 7 + y * 13) % 5) * 0.3; });
    maptomesh::Options o;
    o.budget = 1;
    o.maxError = 0.01;
    std::vector<tri> out;
    const maptomesh::Stats s = maptomesh::MapToMesh(out, rough, o);
    EXPECT_TRUE(s.budgetExhausted);
    EXPECT_GT(s.remainingError, o.maxError);
    // With edge flipping switched off, the count of flips must be exactly 0.
    o.flipEdges = false;
    out.clear();
    EXPECT_EQ(maptomesh::MapToMesh(out, rough, o).flips, 0);
}

TEST(MapToMesh, LargeMapsAreReducedByBlockMaxima)
{
    const VecMap map = MakeMap(400, 300, [](int x, int y) { return 2.0 + 0.01 * x + 0.02 * y; });
    maptomesh::Options o;
    o.maxPixels = 10000;
    o.cellSize = 0.1;
    std::vector<tri> out;
    const maptomesh::Stats s = maptomesh::MapToMesh(out, map, o);
    // The 120000 pixels must come down to 10000 or fewer. Blocks of 2 leave 200 * 150 = 30000,
    // which is too many, while blocks of 4 leave 100 * 75 = 7500.
    EXPECT_EQ(s.downsample, 4);
    for (const tri& t : out)
        for (const Pointf& p : {t.p0, t.p1, t.p2}) {
            // A reduced pixel sits at the middle of the four it replaces, so the first is at (0 +
            // 0.3) / 2 = 0.15 and the spacing is 4 * 0.1 = 0.4. A vertex in the right place gives
            // a whole number here.
            const double k = (p.x - 0.15) / 0.4;
            ASSERT_NEAR(k, std::round(k), 1e-4) << p.x;
        }
    const maptomesh::detail::ReducedMap r = maptomesh::detail::ReducedMap::fromMap(map, 4);
    EXPECT_EQ(r.width, 100);
    EXPECT_EQ(r.height, 75);
    // The map rises along both axes, so the maximum of the first block is at its far corner (3,
    // 3), which is 2 + 0.03 + 0.06 = 2.09.
    EXPECT_FLOAT_EQ(r.GetHeight(0, 0), static_cast<float>(2.0 + 0.03 + 0.06));
}

// Height of the surface triangle over pixel (x, y) by barycentric
// interpolation; false when the pixel lies outside it.
bool Interpolate(const tri& t, double x, double y, double& z)
{
    const double x0 = t.p0.x, y0 = t.p0.y, x1 = t.p1.x, y1 = t.p1.y, x2 = t.p2.x, y2 = t.p2.y;
    const double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    // det is twice the signed area seen from above. It is 0 for vertical or collapsed triangles,
    // which must leave before the divisions below.
    if (det == 0.0) return false;
    // a, b and c are the weights of p0, p1 and p2. Dividing by the signed det makes them positive
    // inside the triangle for either winding.
    const double a = ((x1 - x) * (y2 - y) - (x2 - x) * (y1 - y)) / det;
    const double b = ((x2 - x) * (y0 - y) - (x0 - x) * (y2 - y)) / det;
    const double c = 1.0 - a - b;
    // The small slack keeps rounding from dropping pixels on an edge. A pixel on a shared edge is
    // therefore accepted by both triangles.
    if (a < -1e-9 || b < -1e-9 || c < -1e-9) return false;
    z = a * t.p0.z + b * t.p1.z + c * t.p2.z;
    return true;
}

TEST(MapToMesh, ErrorStaysUnderItsBoundOnASmoothSurfaceOnAnyNumberOfThreads)
{
    const VecMap map =
        MakeMap(300, 200, [](int x, int y) { return 5.0 + 2.0 * std::sin(x / 15.0) * std::cos(y / 11.0); });
    maptomesh::Options o;
    o.maxError = 0.01;
    auto mesh = [&](bool serial) {
        // The variable is set just for the serial run and removed straight after it, so it does
        // not carry over into later runs in the same process.
        if (serial) ::setenv("TL_SERIAL", "1", 1);
        std::vector<tri> out;
        const maptomesh::Stats s = maptomesh::MapToMesh(out, map, o);
        if (serial) ::unsetenv("TL_SERIAL");
        // EXPECT is used because ASSERT returns without a value and cannot stand in a lambda that
        // returns the mesh.
        EXPECT_FALSE(s.budgetExhausted);
        return out;
    };
    const std::vector<tri> out = mesh(false);
    const std::vector<tri> serial = mesh(true);
    // Equal sizes are required first, since the loop uses one index for both lists.
    ASSERT_EQ(out.size(), serial.size());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE(out[i].p0 == serial[i].p0 && out[i].p2 == serial[i].p2);

    double area = 0.0, worst = 0.0;
    size_t checked = 0;
    for (const tri& t : out) {
        if (IsWall(t)) continue;
        area += AreaXY(t);
        // The box is rounded outwards to whole pixels. Interpolate then turns away those outside
        // the triangle, so the map is read after that test.
        const int xa = static_cast<int>(std::floor(std::min({t.p0.x, t.p1.x, t.p2.x})));
        const int xb = static_cast<int>(std::ceil(std::max({t.p0.x, t.p1.x, t.p2.x})));
        const int ya = static_cast<int>(std::floor(std::min({t.p0.y, t.p1.y, t.p2.y})));
        const int yb = static_cast<int>(std::ceil(std::max({t.p0.y, t.p1.y, t.p2.y})));
        for (int y = ya; y <= yb; ++y)
            for (int x = xa; x <= xb; ++x) {
                double z = 0.0;
                if (!Interpolate(t, x, y, z)) continue;
                worst = std::max(worst, std::fabs(z - map.GetHeight(x, y)));
                ++checked;
            }
    }
    EXPECT_NEAR(area, 299.0 * 199.0, 1e-3); // the whole map, no gaps, no overlaps
    // Pixels on shared edges and corners are counted once for each triangle that accepts them, so
    // the count may exceed the 60000 pixels of the map.
    EXPECT_GE(checked, 300u * 200u);
    // The extra 1e-5 allows for vertices held in single precision and for rounding in the
    // interpolation.
    EXPECT_LE(worst, o.maxError + 1e-5);
    EXPECT_LT(out.size(), 299u * 199u); // adaptive: fewer than half of two per pixel square
}

} // namespace
