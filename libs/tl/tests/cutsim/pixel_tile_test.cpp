// The simulated stock grid: tiles, recorded lowerings, the cutting kernels and
// the per-tile meshes, checked against grooves and holes worked out by hand.

#include "tl/core/Exception.h"
#include "tl/cutsim/pixel_tile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks the stock grid through its public calls: cells are lowered, then their heights, operation
// indices, removed volumes, dirty flags and tile meshes are compared with hand-worked values. A
// cut lowers cells, books the volume under its operation and marks the tiles it touched;
// GetDirtyTiles rebuilds the marked tiles and clears the marks. Tests of the marks therefore mesh
// the new grid once before they cut. Probe stands in for a cutter where the question is which
// cells the kernel asks about.
TEST(PixelTile, NewGridIsUncutAndEveryTileDirty)
{
    pixel_tile g(600, 250, 0.1, 10.3, 0.0, Point2d{0, 0}, 0.005);
    EXPECT_EQ(g.TilesAcross(), 3);
    EXPECT_EQ(g.TilesDown(), 1);
    for (int y = 0; y < 250; y += 7)
        for (int x = 0; x < 600; x += 11) {
            // 10.3 has no exact float, so the expected value goes through the same conversion as
            // the stored height.
            ASSERT_EQ(g.GetHeight(x, y), static_cast<float>(10.3));
            ASSERT_EQ(g.GetCutIndex(x, y), -1);
        }
    const std::vector<double> removed = g.GetRemovedVolumes();
    // There is one volume for each operation index from 0 to 254.
    ASSERT_EQ(removed.size(), 255u);
    for (double v : removed) EXPECT_EQ(v, 0.0);
    for (int t = 0; t < 3; ++t) {
        EXPECT_TRUE(g.IsTileDirty(t));
        EXPECT_FALSE(g.GetTileMesh(t));
    }
    // Tiles are 250 cells wide, so column 499 ends tile 1 and column 500 starts tile 2, which
    // holds the remaining 100 columns.
    EXPECT_EQ(g.TileOfCell(499, 0), 1);
    EXPECT_EQ(g.TileOfCell(500, 0), 2);
    EXPECT_EQ(g.TileOfCell(599, 0), 2);
    int x0 = -7, y0 = -7, x1 = -7, y1 = -7;
    ASSERT_TRUE(g.GetTileBounds(1, x0, y0, x1, y1));
    // Tile 1 owns columns 250 to 499. Its bounds reach one column further on each side that has a
    // neighbour and the upper ends are exclusive, hence 249 to 501. There is no tile above or
    // below, so y runs from 0 to 250.
    EXPECT_EQ(std::vector<int>({x0, y0, x1, y1}), std::vector<int>({249, 0, 501, 250}));
    // Tile 3 does not exist. A refused call must leave its outputs alone, so one variable can
    // serve for all four.
    int untouched = -7;
    EXPECT_FALSE(g.GetTileBounds(3, untouched, untouched, untouched, untouched));
    EXPECT_EQ(untouched, -7);
    try {
        // Column 600 is one past the last. The message is compared word for word, so changing its
        // text breaks this test.
        g.GetCutIndex(600, 0);
        FAIL() << "no exception";
    } catch (const tl::Exception& e) {
        EXPECT_EQ(e.message, "CZData::GetData- x > Width or < 0");
    }

    // Exactly 250 cells fit in one tile and 251 need a second.
    EXPECT_EQ(pixel_tile(250, 250, 1, 1, 0, Point2d{0, 0}, 0).TilesAcross(), 1);
    const pixel_tile thin(251, 1, 1, 1, 0, Point2d{0, 0}, 0);
    // Packs both counts into one number: 2 across and 1 down give 21.
    EXPECT_EQ(thin.TilesAcross() * 10 + thin.TilesDown(), 21);
    // A million cells at 5 bytes each, divided by 1048576.
    EXPECT_DOUBLE_EQ(pixel_tile(1000, 1000, 1, 1, 0, Point2d{0, 0}, 0).MemoryMB(), 4.76837158203125);
    EXPECT_THROW(pixel_tile(0, 10, 1, 1, 0, Point2d{0, 0}, 0), tl::Exception);
    EXPECT_THROW(pixel_tile(10, 10, 0.0, 1, 0, Point2d{0, 0}, 0), tl::Exception);
}

TEST(PixelTile, CutCellRecordsOnlyValidOperationIndices)
{
    struct Case
    {
        std::string name;
        int k;
        int cutIndex;
        double removed; // at entry max(k, 0) of the volumes
    };
    // The cell falls from 5 to 1 on a cell area of 0.5 * 0.5, so the volume is 4 * 0.25 = 1. An
    // index is stored one higher in a byte, which makes 254 the largest that fits.
    const std::vector<Case> cases = {
        {"index 254 stores byte 255", 254, 254, 4.0 * 0.25},
        {"index 255 records nothing", 255, -1, 0.0},
        {"index -1 records nothing", -1, -1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pixel_tile g(300, 10, 0.5, 5.0, 1.0, Point2d{0, 0}, 0.005);
        std::vector<shared_tri_list> meshes;
        // The first meshing clears the marks of a new grid, so a tile found dirty below was marked
        // by CutCell.
        g.GetDirtyTiles(meshes, 0.0);
        // Column 260 belongs to tile 1 and is well away from the seam at 250, so tile 0 must stay
        // unmarked.
        g.CutCell(260, 3, c.k);
        EXPECT_EQ(g.GetHeight(260, 3), 1.0f);
        EXPECT_EQ(g.GetCutIndex(260, 3), c.cutIndex);
        // The index is brought into the 255 entries: 254 stays, while 255 and -1 both look at
        // entry 0, which must have received nothing.
        EXPECT_DOUBLE_EQ(g.GetRemovedVolumes()[static_cast<size_t>(std::max(c.k, 0) % 255)], c.removed);
        EXPECT_FALSE(g.IsTileDirty(0));
        EXPECT_TRUE(g.IsTileDirty(1));
    }
    // Already at the bottom: nothing more removed, the index still recorded.
    pixel_tile g(10, 10, 1.0, 5.0, 1.0, Point2d{0, 0}, 0.005);
    // Operation 3 takes all the material. Operation 4 finds the cell at the bottom, so it gains no
    // volume but still replaces the index.
    g.CutCell(2, 2, 3);
    g.CutCell(2, 2, 4);
    EXPECT_EQ(g.GetCutIndex(2, 2), 4);
    EXPECT_EQ(g.GetRemovedVolumes()[4], 0.0);
    // One column before the grid and one past it: both calls must be ignored without booking a
    // volume.
    g.CutCell(-1, 2, 0);
    g.CutCell(10, 2, 0);
    EXPECT_EQ(g.GetRemovedVolumes()[0], 0.0);
}

// A silhouette that reaches everywhere and notes which cells it was asked about.
class Probe final : public cut_tool_pixel
{
public:
    Probe(double x0, double y0, double x1, double y1, double minZ) : m_box{x0, y0, x1, y1}, m_minZ(minZ) {}
    bool LowerPoint(Point& p) const override
    {
        // With cells 1 apart the position is also the cell's index, and rounding removes any small
        // error in it. The set has no lock, so Probe suits cuts that run on one thread.
        visited.insert({static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))});
        p.z = m_minZ;
        return true;
    }
    void GetBounds(double& xmin, double& ymin, double& xmax, double& ymax) const override
    {
        xmin = m_box[0];
        ymin = m_box[1];
        xmax = m_box[2];
        ymax = m_box[3];
    }
    double GetMinZ() const override { return m_minZ; }
    // LowerPoint is const, so the record of visited cells has to be mutable.
    mutable std::set<std::pair<int, int>> visited;

private:
    double m_box[4];
    double m_minZ;
};

TEST(PixelTile, KernelVisitsTheNearestSamplePointsOfTheBoxClampedToTheGrid)
{
    struct Case
    {
        std::string name;
        double box[4];
        double minZ;
        std::set<std::pair<int, int>> visited;
        bool lowered;
    };
    // Box limits go to the nearest sample, halves upwards: 2.5 to 4.49 gives columns 3 and 4, and
    // 0.4 to 1.5 gives rows 0 to 2. A box outside the grid is clamped to the corner cell, which is
    // still asked about and left to the silhouette to refuse; Probe accepts it. A lowest point at
    // the stock's top of 5 ends the cut before any cell is asked.
    const std::vector<Case> cases = {
        {"inside", {2.5, 0.4, 4.49, 1.5}, 1.0, {{3, 0}, {4, 0}, {3, 1}, {4, 1}, {3, 2}, {4, 2}}, true},
        {"wholly outside", {-10, -10, -5, -5}, 1.0, {{0, 0}}, true},
        {"above the stock", {0, 0, 3, 2}, 5.0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pixel_tile g(6, 4, 1.0, 5.0, 0.0, Point2d{0, 0}, 0.005);
        const Probe probe(c.box[0], c.box[1], c.box[2], c.box[3], c.minZ);
        // The cast hands the shape over as its base type, so the kernel reaches Probe through the
        // virtual functions.
        EXPECT_EQ(g.Cut(static_cast<const cut_tool_pixel&>(probe), 0), c.lowered);
        EXPECT_EQ(probe.visited, c.visited);
    }
}

TEST(PixelTile, ToleranceBottomAndOperationIndexRules)
{
    // The tolerance 0.25 and the heights used below are exact in binary, so the case of equality
    // is a real one.
    pixel_tile g(20, 20, 1.0, 5.0, 1.0, Point2d{0, 0}, 0.25);
    // Exactly the tolerance above the cutter: left alone.
    EXPECT_FALSE(g.Cut(endmill(Point(5, 5, 4.75), 0.5), 0));
    EXPECT_EQ(g.GetHeight(5, 5), 5.0f);
    EXPECT_TRUE(g.Cut(endmill(Point(5, 5, 4.5), 0.5), 0));
    EXPECT_EQ(g.GetHeight(5, 5), 4.5f);
    // Below the bottom: the cell stops at the bottom, a second pass does nothing.
    EXPECT_TRUE(g.Cut(endmill(Point(10, 10, -3), 1.2), 1));
    EXPECT_EQ(g.GetHeight(10, 10), 1.0f);
    EXPECT_EQ(g.GetHeight(11, 10), 1.0f);
    EXPECT_FALSE(g.Cut(endmill(Point(10, 10, -3), 1.2), 1));
    // Radius 1.2 covers the centre and its four edge neighbours, but not the diagonals at 1.41.
    // Five cells drop by 5 - 1 = 4 on an area of 1, giving 20, and the repeated pass adds nothing.
    EXPECT_DOUBLE_EQ(g.GetRemovedVolumes()[1], 5 * 4.0);
    // Operation 255 lowers but records nothing.
    EXPECT_TRUE(g.Cut(endmill(Point(15, 15, 2), 0.4), 255));
    EXPECT_EQ(g.GetHeight(15, 15), 2.0f);
    EXPECT_EQ(g.GetCutIndex(15, 15), -1);
}

// A grid of `cell` mm over 10 x 10 mm, top 10, bottom 0.
pixel_tile SlotStock(double cell)
{
    // The extra sample puts one on both edges of the stock: cell 0.05 gives 200 steps and 201
    // samples.
    return pixel_tile(int(10 / cell) + 1, int(10 / cell) + 1, cell, 10, 0, Point2d{0, 0}, 0.005);
}

TEST(PixelTile, StraightSlotsLeaveTheExactGroove)
{
    const double cell = 0.05;
    struct Case
    {
        std::string name;
        bool ball;
        double r;
        double z; // tip height
    };
    // The radii are chosen so that no sample lies exactly on the rim, where rounding would decide
    // whether it is cut. For 1.52 the square is 2.3104, which is not a multiple of 0.05 * 0.05.
    const std::vector<Case> cases = {{"flat end mill", false, 1.52, 7.0}, {"ball end mill", true, 2.03, 6.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pixel_tile g = SlotStock(cell);
        const Point a(2, 5, c.z), b(8, 5, c.z);
        const bool cut =
            c.ball ? g.Cut(ballmill_segment(a, b, c.r), 0) : g.Cut(endmill_segment(a, b, c.r), 0);
        ASSERT_TRUE(cut);
        double removed = 0.0;
        for (int y = 0; y < g.SizeY(); ++y)
            for (int x = 0; x < g.SizeX(); ++x) {
                const double X = x * cell, Y = y * cell;
                // Distance past the nearer end of the move, 0 between the ends. X = 1.5 gives 0.5.
                // Combined with the sideways distance it rounds off the ends of the slot.
                const double dx = X < 2 ? 2 - X : (X > 8 ? X - 8 : 0.0);
                const double d = std::hypot(dx, Y - 5);
                // Rectangle or half-cylinder cross section, round ends.
                double expected = 10.0;
                if (d <= c.r) expected = c.ball ? c.z + c.r - std::sqrt(c.r * c.r - d * d) : c.z;
                if (expected > 10.0 - 0.005) expected = 10.0;
                ASSERT_NEAR(g.GetHeight(x, y), expected, 1e-5) << X << ", " << Y;
                removed += 10.0 - g.GetHeight(x, y);
            }
        // The sum of drops becomes a volume when multiplied by the cell area. The allowed
        // difference grows with the sum because the heights are read back as floats.
        EXPECT_NEAR(g.GetRemovedVolumes()[0], removed * cell * cell, 1e-6 * removed);
    }
}

TEST(PixelTile, PlungeLeavesTheCutterSilhouette)
{
    const double cell = 0.05;
    pixel_tile g = SlotStock(cell);
    const double r = 1.53;
    // Both ends share x and y, so the sweep is a straight plunge and its lower end at 6 shapes the
    // hole. The start at 15 is above the stock.
    ASSERT_TRUE(g.Cut(ballmill_segment(Point(5, 5, 15), Point(5, 5, 6), r), 2));
    for (int y = 0; y < g.SizeY(); ++y)
        for (int x = 0; x < g.SizeX(); ++x) {
            const double d = std::hypot(x * cell - 5, y * cell - 5);
            const double expected = d <= r ? 6 + r - std::sqrt(r * r - d * d) : 10.0;
            ASSERT_NEAR(g.GetHeight(x, y), expected, 1e-5);
            // The operation index must change on exactly the cells that were lowered, and stay -1
            // elsewhere.
            ASSERT_EQ(g.GetCutIndex(x, y), d <= r ? 2 : -1);
        }
}

TEST(PixelTile, CutsMarkOnlyTheTilesTheyLower)
{
    struct Case
    {
        std::string name;
        Point a, b;
        std::vector<bool> dirty;
    };
    // A tile is 250 * 0.1 = 25 mm wide, so the seam between tiles 1 and 2 is at 50 mm, in the
    // middle of the second move.
    const std::vector<Case> cases = {
        {"inside tile 0", {5, 5, 1}, {10, 5, 1}, {true, false, false}},
        {"across the seam of tiles 1 and 2", {48, 5, 1}, {52, 5, 1}, {false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pixel_tile g(600, 100, 0.1, 5, 0, Point2d{0, 0}, 0.005);
        std::vector<shared_tri_list> meshes;
        // All tiles start dirty, so they are meshed once to clear the marks before the cut.
        g.GetDirtyTiles(meshes, 0.025);
        EXPECT_TRUE(g.Cut(endmill_segment(c.a, c.b, 0.5), 0));
        for (int t = 0; t < 3; ++t) EXPECT_EQ(g.IsTileDirty(t), c.dirty[static_cast<size_t>(t)]) << t;
    }
}

TEST(PixelTile, LargeCutsGiveTheSameGridOnAnyNumberOfThreads)
{
    // Builds and cuts a fresh grid, then returns all heights and volumes. The two moves cross, so
    // the second one also meets cells that the first has already lowered.
    auto run = [](bool serial) {
        if (serial) ::setenv("TL_SERIAL", "1", 1);
        pixel_tile g(2000, 1000, 0.05, 10, 0, Point2d{0, 0}, 0.005);
        g.Cut(ballmill_segment(Point(2, 3, 4), Point(95, 45, 8), 6.0), 0);
        g.Cut(endmill_segment(Point(90, 3, 5), Point(5, 40, 5), 4.0), 1);
        // The variable is removed once the cuts are done, so the parallel run that follows does
        // not see it.
        if (serial) ::unsetenv("TL_SERIAL");
        std::vector<float> h;
        for (int y = 0; y < g.SizeY(); ++y)
            for (int x = 0; x < g.SizeX(); ++x) h.push_back(g.GetHeight(x, y));
        return std::make_pair(h, g.GetRemovedVolumes());
    };
    const auto serial = run(true);
    const auto parallel = run(false);
    EXPECT_TRUE(serial.first == parallel.first);
    // The volumes are compared exactly, so their sums must not depend on how the work was divided.
    EXPECT_EQ(serial.second, parallel.second);
    // Two grids left uncut would also be equal, so some material must have been removed.
    EXPECT_GT(serial.second[0], 0.0);
}

TEST(PixelTile, TileMeshOfAFlatGridIsOneQuadPerStripWithWallsAllRound)
{
    pixel_tile g(10, 10, 1.0, 5, 0, Point2d{0, 0}, 0.005);
    std::vector<shared_tri_list> meshes;
    g.GetDirtyTiles(meshes, 0.025);
    ASSERT_EQ(meshes.size(), 1u);
    // Ten columns make 9 strips, and one quad in each gives 18 triangles on top. The other 40 are
    // walls: 18 quads at the strip ends and one on each outer side.
    ASSERT_EQ(meshes[0]->size(), 58u);
    double top = 0.0, wall = 0.0;
    for (const tri& t : *meshes[0]) {
        const Point e1 = Point(t.p1) - Point(t.p0), e2 = Point(t.p2) - Point(t.p0);
        const Point n = e1.Cross(e2);
        // Wall triangles have at least one vertex at the bottom, so a triangle with all three at
        // the top height belongs to the surface.
        if (t.p0.z == 5 && t.p1.z == 5 && t.p2.z == 5) {
            top += std::fabs(n.z) / 2;
        } else
            wall += n.Length() / 2;
    }
    // The samples span 9 by 9, hence 81 on top and four walls of 9 * 5 = 45 each.
    EXPECT_NEAR(top, 81.0, 1e-9);
    EXPECT_NEAR(wall, 4 * 9 * 5.0, 1e-9);
    // Nothing changed: nothing re-meshed, the same list handed out.
    const shared_tri_list first = meshes[0];
    // The return value counts rebuilt tiles. Comparing the pointers afterwards shows that the same
    // list was handed out, not an equal copy.
    EXPECT_EQ(g.RefreshTiles(0.025), 0);
    g.GetDirtyTiles(meshes, 0.025);
    EXPECT_EQ(meshes[0], first);
    // One column wide: no strip of two columns.
    pixel_tile narrow(1, 10, 1.0, 5, 0, Point2d{0, 0}, 0.005);
    narrow.GetDirtyTiles(meshes, 0.025);
    // The tile still gets a list that can be dereferenced, but without triangles.
    EXPECT_TRUE(meshes[0]->empty());
}

TEST(PixelTile, OnlyDirtyTilesAreRebuiltAndHandedOutListsStayAsTheyWere)
{
    pixel_tile g(600, 250, 0.1, 5, 0, Point2d{0, 0}, 0.005);
    std::vector<shared_tri_list> before, after;
    g.GetDirtyTiles(before, 0.025);
    ASSERT_EQ(before.size(), 3u);
    // The size is noted before the cut, so that a later change to the list already handed out
    // would show.
    const size_t size2 = before[2]->size();
    // x = 55 is column 550, and the radius of 1 mm covers 10 columns to either side, well clear of
    // the seam at 500. Tile 2 alone has to be rebuilt.
    ASSERT_TRUE(g.Cut(endmill(Point(55, 10, 3), 1.0), 0));
    g.GetDirtyTiles(after, 0.025);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    // A rebuilt tile gets a new list. The old one keeps its triangles for whoever still holds it.
    EXPECT_NE(after[2], before[2]);
    EXPECT_EQ(before[2]->size(), size2);
    EXPECT_GT(after[2]->size(), size2);
}

TEST(PixelTile, ACellCutThroughLeavesAHoleWalledDownToTheBottom)
{
    struct Case
    {
        std::string name;
        float height; // of the middle cell
    };
    // The second height is above the bottom but within the margin of 0.025 passed to MeshTile, so
    // it must be meshed as a hole too.
    for (const Case& c : std::vector<Case>{{"at the bottom", 0.0f}, {"within the margin", 0.02f}}) {
        SCOPED_TRACE(c.name);
        pixel_tile g(9, 9, 1.0, 5, 0, Point2d{0, 0}, 0.005);
        g.Cut(endmill(Point(4, 4, c.height), 0.1), 0);
        ASSERT_EQ(g.GetHeight(4, 4), c.height);
        tri_list mesh;
        g.MeshTile(mesh, 0.025, 0, 0, 9, 9);
        int usesHole = 0;
        double holeWall = 0.0;
        for (const tri& t : mesh) {
            for (const Pointf& p : {t.p0, t.p1, t.p2})
                if (p.x == 4 && p.y == 4) ++usesHole;
            // The box from 3 to 5 holds the hole's rim and leaves out the outer walls at 0 and 8.
            const bool inner =
                std::max({t.p0.x, t.p1.x, t.p2.x}) <= 5 && std::min({t.p0.x, t.p1.x, t.p2.x}) >= 3 &&
                std::max({t.p0.y, t.p1.y, t.p2.y}) <= 5 && std::min({t.p0.y, t.p1.y, t.p2.y}) >= 3;
            // Each half of a wall quad has a vertex at the bottom, so this finds both halves. In
            // the middle of the tile anything that reaches the bottom must be vertical.
            if (inner && std::min({t.p0.z, t.p1.z, t.p2.z}) == 0.0f) {
                const Point n = (Point(t.p1) - Point(t.p0)).Cross(Point(t.p2) - Point(t.p0));
                EXPECT_NEAR(n.z, 0.0, 1e-9);
                holeWall += n.Length() / 2;
            }
        }
        EXPECT_EQ(usesHole, 0);
        // The hole's rim is the diamond through its four edge neighbours,
        // walled from the top down to the bottom.
        EXPECT_NEAR(holeWall, 5.0 * 4 * std::sqrt(2.0), 1e-5);
    }
}

TEST(PixelTile, QuadSplitsAlongTheDiagonalWhoseEndsDifferLess)
{
    struct Case
    {
        std::string name;
        float lastL; // (1, 0)
        float lastU; // (1, 1)
        std::pair<Point, Point> diagonal;
    };
    // In the first case the heights at (0, 1) and (1, 0) are both 5, while the other diagonal
    // joins 6 and 5. The second case swaps the heights in column 1, and with them the expected
    // diagonal.
    const std::vector<Case> cases = {
        {"first of U to last of L", 5.0f, 6.0f, {{0, 1, 0}, {1, 0, 0}}},
        {"last of U to first of L", 6.0f, 5.0f, {{1, 1, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pixel_tile g(2, 2, 1.0, 10, 0, Point2d{0, 0}, 0.005);
        // Four cuts of radius 0.1 set the four corners one by one, without touching each other.
        g.Cut(endmill(Point(0, 0, 5), 0.1), 0);
        g.Cut(endmill(Point(0, 1, 5), 0.1), 0);
        g.Cut(endmill(Point(1, 0, c.lastL), 0.1), 0);
        g.Cut(endmill(Point(1, 1, c.lastU), 0.1), 0);
        tri_list mesh;
        g.MeshTile(mesh, 0.025, 0, 0, 2, 2);
        int both = 0;
        // The two surface triangles are expected at the start of the list, before the walls.
        for (size_t i = 0; i < 2; ++i) {
            int hits = 0;
            for (const Pointf& p : {mesh[i].p0, mesh[i].p1, mesh[i].p2})
                for (const Point& d : {c.diagonal.first, c.diagonal.second})
                    if (p.x == d.x && p.y == d.y) ++hits;
            // A triangle lies along the expected diagonal when both ends are among its vertices.
            // With the other split each triangle would contain just one of them.
            both += hits == 2 ? 1 : 0;
        }
        EXPECT_EQ(both, 2);
    }
}

} // namespace
