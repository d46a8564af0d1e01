// The simulation object: grid sizing, replay of recorded actions, the meshes
// and fields it hands out, and its refusals.

#include "tl/cutsim/CutSimulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A new object has no grid. Queries then give zero or empty answers, and meshing, field and
// cutting calls return false instead of failing hard. Setting a cutter does not change that.
TEST(CutSimulation, WithoutStockEverythingAnswersEmpty)
{
    CutSimulation sim;
    // Starts with one triangle to show that a refused build leaves the caller's list as it was.
    std::vector<tri> mesh = {tri()};
    std::vector<shared_tri_list> tiles;
    SimHeightField field;
    EXPECT_FALSE(sim.BuildMesh(mesh, 0.025, 0.001, 1000));
    EXPECT_EQ(mesh.size(), 1u);
    EXPECT_FALSE(sim.BuildMaskedMesh(mesh, 0.025, 0.001, 1000, 1));
    EXPECT_FALSE(sim.MeshStockTiles(tiles, 0.025));
    EXPECT_FALSE(sim.GetHeightField(field, 0.025, 0));
    EXPECT_TRUE(sim.GetRemovedVolumes().empty());
    EXPECT_EQ(sim.MemoryMB(), 0.0);
    EXPECT_EQ(sim.GetCellsX(), 0);
    EXPECT_EQ(sim.GetCellSize(), 0.001);
    EXPECT_EQ(sim.GetTopZ(), 0.0);
    SimCutter c;
    c.MakeFlat(1, 5);
    sim.SetCutter(c);
    EXPECT_FALSE(sim.CutSegment(Point(0, 0, 0), Point(1, 1, 0), 0));
}

// Creating a stock drops the cutter set before it, so SetCutter must follow each CreateStock. A
// refused cut does not move the last position either.
TEST(CutSimulation, CutsNeedACutterSetAfterEachNewStock)
{
    CutSimulation sim;
    SimCutter c;
    c.MakeFlat(1, 5);
    sim.SetCutter(c);
    // 100 by 100 cells of 0.1 with the top at 10 and the bottom at 0, which covers 10 by 10.
    ASSERT_TRUE(sim.CreateStock(100, 100, 0.1, 10, 0, Point2d{0, 0}, 0.005));
    EXPECT_FALSE(sim.CutSegment(Point(2, 2, 5), Point(8, 2, 5), 0));
    EXPECT_EQ(sim.GetLastPosition(), Point(0, 0, 0));
    sim.SetCutter(c);
    EXPECT_TRUE(sim.CutSegment(Point(2, 2, 5), Point(8, 2, 5), 0));
    EXPECT_EQ(sim.GetLastPosition(), Point(8, 2, 5));
    // A bull nose at a point, a tapered cutter along a move.
    SimCutter bull;
    bull.MakeBull(1.0, 0.25, 5);
    sim.SetCutter(bull);
    EXPECT_TRUE(sim.CutPoint(Point(5, 5, 7), 1));
    SimCutter tapered;
    tapered.MakeFlat(0.5, 5);
    tapered.SetTaper(30, 3.0);
    sim.SetCutter(tapered);
    EXPECT_TRUE(sim.CutSegment(Point(2, 8, 8), Point(8, 8, 8), 2));
    SimHeightField f;
    ASSERT_TRUE(sim.GetHeightField(f, 0.025, 0));
    // 1 from the line: beside the flat end, on the flank of the cone.
    const float flank = f.heights[static_cast<size_t>(90 * 100 + 50)];
    EXPECT_NEAR(flank, 8.0 + 0.5 / std::tan(30.0 * 3.141592653589793 / 180.0), 1e-4);
    // One entry for each operation index passed as the last argument of the cuts above: 0, 1 and
    // 2.
    const std::vector<double> v = sim.GetRemovedVolumes();
    EXPECT_GT(v[0], 0.0);
    EXPECT_GT(v[1], 0.0);
    EXPECT_GT(v[2], 0.0);
}

TEST(CutSimulation, GridSizingFollowsTheBudget)
{
    struct Case
    {
        std::string name;
        double x, y;
        int32_t units;
        int32_t cellsX, cellsY; // -1: only the budget is checked
        double cell;
    };
    const std::vector<Case> cases = {
        {"200 by 200", 200, 200, 1, 3000, 3000, 200.0 / 3000},
        {"300 by 100", 300, 100, 1, 5196, 1732, 0.0577},
        {"100 by 50, one halving", 100, 50, 1, 2121, 1060, 0.0471},
        {"20 by 20, two halvings", 20, 20, 1, 750, 750, 0.02667},
        {"10 by 10, three halvings", 10, 10, 1, 375, 375, 0.02667},
        {"4 by 2, cell stays small", 4, 2, 1, 530, 265, 0.0075},
        {"10 m by 10 mm", 10000, 10, 1, -1, -1, 0.0},
        {"300 by 0.5", 300, 0.5, 1, -1, -1, 0.0},
        {"0.1 by 0.1", 0.1, 0.1, 1, -1, -1, 0.0},
        {"narrower than a cell", 300, 1e-4, 1, -1, -1, 0.0},
        {"40 by 30 inch", 40, 30, 0, -1, -1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CutSimulation sim;
        // The box lies away from the origin, so the sizes must come from differences of the
        // corners.
        ASSERT_TRUE(sim.Setup(Point(-3, 4, -1), Point(-3 + c.x, 4 + c.y, 9), c.units, 9'000'000));
        // Multiplied in 64 bits, so that a grid far over the budget shows up as too large instead
        // of overflowing.
        const int64_t cells = int64_t(sim.GetCellsX()) * sim.GetCellsY();
        EXPECT_LE(cells, 9'000'000);
        EXPECT_GE(sim.GetCellsX(), 1);
        EXPECT_GE(sim.GetCellsY(), 1);
        // The grid covers at most the box.
        EXPECT_LE((sim.GetCellsX() - 1) * sim.GetCellSize(), c.x + 1e-9);
        EXPECT_LE((sim.GetCellsY() - 1) * sim.GetCellSize(), c.y + 1e-9);
        if (c.cellsX >= 0) {
            EXPECT_EQ(sim.GetCellsX(), c.cellsX);
            EXPECT_EQ(sim.GetCellsY(), c.cellsY);
            EXPECT_NEAR(sim.GetCellSize(), c.cell, 1e-4);
        }
        EXPECT_EQ(sim.GetTopZ(), 9.0);
        EXPECT_EQ(sim.GetBottomZ(), -1.0);
    }
    // Small budgets and limits keep to the budget too.
    for (int32_t budget : {1, 2, 7, 100, 12345}) {
        CutSimulation sim;
        ASSERT_TRUE(sim.Setup(Point(0, 0, 0), Point(0.05, 0.03, 1), 1, budget)) << budget;
        EXPECT_LE(int64_t(sim.GetCellsX()) * sim.GetCellsY(), budget);
    }
}

// Each refusal must leave a reason in LastError and no grid behind. The NaN case matters because
// comparisons with NaN are false, so a plain "too small" check would let it through.
TEST(CutSimulation, StocksWithoutAreaHeightOrCellsAreRefused)
{
    struct Case
    {
        std::string name;
        Point min, max;
        int32_t budget;
    };
    const std::vector<Case> cases = {
        {"flat stock", {0, 0, 5}, {10, 10, 5}, 9'000'000},
        {"no width", {0, 0, 0}, {0, 10, 5}, 9'000'000},
        {"inverted depth", {0, 10, 0}, {10, 0, 5}, 9'000'000},
        {"no cells", {0, 0, 0}, {10, 10, 5}, 0},
        {"not a number", {0, 0, 0}, {std::nan(""), 10, 5}, 9'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CutSimulation sim;
        EXPECT_FALSE(sim.Setup(c.min, c.max, 1, c.budget));
        EXPECT_FALSE(sim.LastError().empty());
        EXPECT_EQ(sim.GetCellsX(), 0);
    }
    CutSimulation sim;
    ASSERT_TRUE(sim.CreateStock(10, 10, 1.0, 5, 0, Point2d{0, 0}, 0.005));
    // A refused call does not touch the stock that is already there.
    EXPECT_FALSE(sim.CreateStock(0, 10, 1.0, 5, 0, Point2d{0, 0}, 0.005));
    EXPECT_FALSE(sim.CreateStock(10, 10, 1.0, 5, 5, Point2d{0, 0}, 0.005));
    EXPECT_EQ(sim.GetCellsX(), 10); // the old stock stays
}

// One action whose moves swing between x = 1 and x = 9 at y = 5 and a fixed height, so any number
// of moves keeps retracing the same line through the middle of a 10 by 10 stock.
std::vector<CutsimAction> LineActions(int32_t moves, double z, float feed)
{
    CutsimAction a;
    a.cutter.MakeFlat(1.0, 10);
    for (int32_t i = 0; i < moves; ++i)
        a.moves.push_back({Pointf(static_cast<float>(1 + (i % 2) * 8), 5.0f, static_cast<float>(z)), feed});
    return {a};
}

// Step returns true only on the call that finishes the replay. With 250 moves the first 100 give
// 100 / 250 = 0.4, and the third call has 50 left and returns true; a call after that returns
// false again, so loops should ask IsDone and not wait for another true.
TEST(CutSimulation, StepReplaysInBatches)
{
    CutSimulation sim;
    EXPECT_TRUE(sim.IsDone());
    EXPECT_EQ(sim.GetProgress(), 0.0);
    EXPECT_FALSE(sim.Step(10));
    ASSERT_TRUE(sim.Setup(Point(0, 0, 0), Point(10, 10, 10), 1, 10000));
    std::vector<CutsimAction> actions = LineActions(250, 5, 100);
    sim.SetActions(std::move(actions));
    // The actions are taken over, not copied, which leaves the caller's list empty.
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(sim.GetTotalMoves(), 250u);
    EXPECT_FALSE(sim.Step(100));
    EXPECT_DOUBLE_EQ(sim.GetProgress(), 0.4);
    EXPECT_FALSE(sim.Step(100));
    EXPECT_TRUE(sim.Step(100));
    EXPECT_TRUE(sim.IsDone());
    EXPECT_FALSE(sim.Step(100));
    // A batch size of zero or less falls back to 100 moves, again 0.4 of the 250.
    for (int32_t n : {0, -5}) {
        sim.ResetProgress();
        EXPECT_FALSE(sim.Step(n));
        EXPECT_DOUBLE_EQ(sim.GetProgress(), 0.4) << n;
    }
}

// Height decides, not the kind of move: a rapid that dips to 9 does cut the stock, whose top is at
// 10.
TEST(CutSimulation, RapidsAboveTheStockCutNothing)
{
    struct Case
    {
        std::string name;
        double z;
        float feed;
        double expected; // height under the middle of the path
    };
    const std::vector<Case> cases = {
        {"rapid above the top", 12, -1.0f, 10.0},
        {"rapid into the stock", 9, -1.0f, 9.0},
        {"feed rate 0 replays as a rapid", 12, 0.0f, 10.0},
        {"feed above the top touches nothing", 12, 100.0f, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CutSimulation sim;
        ASSERT_TRUE(sim.Setup(Point(0, 0, 0), Point(10, 10, 10), 1, 10000));
        sim.SetActions(LineActions(4, c.z, c.feed));
        EXPECT_TRUE(sim.Step(100));
        SimHeightField f;
        ASSERT_TRUE(sim.GetStockHeightField(f, 0));
        EXPECT_NEAR(f.heights[static_cast<size_t>(50 * f.cellsX + 50)], c.expected, 1e-5);
        // Code 0 marks a cell that no cut has touched.
        EXPECT_EQ(f.cutCodes[static_cast<size_t>(50 * f.cellsX + 50)], c.expected < 10 ? 1 : 0);
    }
}

TEST(CutSimulation, ThroughCutMarksTheDropStockMaskAndMeshes)
{
    CutSimulation sim;
    ASSERT_TRUE(sim.Setup(Point(0, 0, 0), Point(20, 20, 5), 1, 40000));
    // A square ring cut through around a part in the middle.
    CutsimAction a;
    a.operationIndex = 2;
    a.cutter.MakeFlat(0.5, 10);
    // Plunges at one corner, goes once around at z = -1 and lifts out. The bottom is at 0, so the
    // cutter passes right through and separates the middle from the frame.
    for (const Pointf& p : {Pointf(5, 5, 8), Pointf(5, 5, -1), Pointf(15, 5, -1), Pointf(15, 15, -1),
                            Pointf(5, 15, -1), Pointf(5, 5, -1), Pointf(5, 5, 8)})
        a.moves.push_back({p, 100.0f});
    CutsimAction b;
    b.operationIndex = 0;
    b.cutter = a.cutter;
    // The action without moves removes nothing but is replayed like the other. The list of volumes
    // below has three entries because it reaches up to operation index 2.
    sim.SetActions({b, a});
    EXPECT_TRUE(sim.Step(100));

    SimHeightField plain, framed;
    ASSERT_TRUE(sim.GetStockHeightField(plain, 0));
    ASSERT_TRUE(sim.GetStockHeightField(framed, 2));
    const int32_t n = plain.cellsX;
    // Picks the cell nearest to a position. The row length comes from the plain field and serves
    // both, since they share one grid.
    auto at = [&](const SimHeightField& f, double x, double y) {
        return f.heights[static_cast<size_t>(std::lround(y / f.cellSize)) * static_cast<size_t>(n) +
                         static_cast<size_t>(std::lround(x / f.cellSize))];
    };
    EXPECT_TRUE(std::isnan(at(plain, 5, 10))); // the cut itself
    EXPECT_EQ(at(plain, 1, 1), 5.0f);          // the frame
    EXPECT_TRUE(std::isnan(at(framed, 1, 1))); // hidden as drop stock
    EXPECT_EQ(at(framed, 10, 10), 5.0f);       // the part stays
    EXPECT_EQ(framed.cutCodes[0], 0);

    std::vector<double> volumes;
    sim.GetRemovedVolumesPerOperation(volumes);
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_EQ(volumes[0], 0.0);
    // Four sides of 10 make 40, times the cutter width of 1 and the depth of 5 is 200. The
    // tolerance of 20 equals one cell of 0.1 in width along the whole ring.
    EXPECT_NEAR(volumes[2], 40.0 * 1.0 * 5.0, 40.0 * 0.1 * 5.0); // ring 40 long, 1 wide, 5 deep

    std::vector<tri> mesh, negative, masked;
    ASSERT_TRUE(sim.BuildStockMesh(mesh, 0.001, 1'000'000));
    // A negative size is accepted and yields as many triangles as the stock mesh above.
    ASSERT_TRUE(sim.BuildMesh(negative, -0.025, 0.001, 1'000'000));
    EXPECT_EQ(mesh.size(), negative.size());
    ASSERT_TRUE(sim.BuildMaskedStockMesh(masked, 2, 0.001, 1'000'000));
    EXPECT_FALSE(masked.empty());
    for (const tri& t : masked)
        for (const Pointf& p : {t.p0, t.p1, t.p2}) {
            // The ring reaches from 4.5 to 15.5, so a triangle left over from the hidden frame
            // would fall outside these bounds.
            ASSERT_GT(p.x, 4.0f);
            ASSERT_LT(p.x, 16.0f);
        }

    std::vector<shared_tri_list> tiles;
    // Building the meshes above did not clear the change mark; only fetching the tiles does.
    EXPECT_TRUE(sim.HasChanged());
    ASSERT_TRUE(sim.GetStockTileMeshes(tiles));
    EXPECT_FALSE(sim.HasChanged());
    EXPECT_EQ(tiles.size(), 1u);
}

// The mesh is built once and shared, so equal pointers mean that it was reused. Holding on to the
// first one also keeps its address taken, so a rebuilt mesh cannot compare equal by chance.
TEST(CutSimulation, CutterMeshIsKeptUntilTheCutterOrTheReplayChanges)
{
    CutSimulation sim;
    SimCutter c;
    c.MakeBall(2, 10);
    sim.SetCutter(c);
    const shared_tri_list first = sim.GetCutterMesh();
    EXPECT_EQ(first->size(), 20200u);
    EXPECT_EQ(sim.GetCutterMesh(), first);
    sim.ResetProgress();
    EXPECT_NE(sim.GetCutterMesh(), first);
}

} // namespace
