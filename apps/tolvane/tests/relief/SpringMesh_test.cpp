/*
 * Checks the spring mesh that does the smoothing, without the operation around it. Heights are set
 * by cell or loaded from a relief, Downsample makes the coarse grid, Calculate iterates on it and
 * UpsampleInto brings the result back to the fine cells, from where it can be stored in a relief.
 * The tests keep to that order and compare heights with values worked out by hand, with the
 * starting heights or with a second run.
 */
#include "relief/relief_fixtures.h"

#include "relief/SpringMesh.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using relief_test::ReliefOf;

/// A w x h mesh at rest at height 0 with one cell raised to h, relaxed
/// one iteration on a coarse copy (factor 1) and brought back.
CSpringMesh Spike(int w, int h, int x, int y, double height, int iterations = 1)
{
    CSpringMesh mesh(w, h);
    mesh.SetZ(x, y, height);
    mesh.Downsample(1);
    // Calculate returns the number of iterations done, which without a callback is the number
    // asked for.
    EXPECT_EQ(mesh.Calculate(iterations, nullptr), iterations);
    EXPECT_TRUE(mesh.UpsampleInto());
    return mesh;
}

TEST(SpringMesh, OneStepFromRestMovesASpikeAndItsNeighbours)
{
    struct Case
    {
        const char* name;
        int x, y;
        double spike;
        double neighbour;
    };
    // Each neighbour takes 0.0008 * 10 = 0.008 of the height difference in one step. An interior
    // spike has four and keeps 1 - 0.032 = 0.968; a corner has two and keeps 0.984.
    for (const Case& c : {Case{"interior", 2, 2, 0.968, 0.008}, Case{"corner", 0, 0, 0.984, 0.008}}) {
        SCOPED_TRACE(c.name);
        const CSpringMesh mesh = Spike(5, 5, c.x, c.y, 10.0);
        EXPECT_NEAR(mesh.GetZ(c.x, c.y), 10.0 * c.spike, 1e-12);
        EXPECT_NEAR(mesh.GetZ(c.x + 1, c.y), 10.0 * c.neighbour, 1e-12);
        EXPECT_NEAR(mesh.GetZ(c.x, c.y + 1), 10.0 * c.neighbour, 1e-12);
    }
    // One cell has no neighbour and no tie distance: it stays.
    EXPECT_EQ(Spike(1, 1, 0, 0, 3.5, 20).GetZ(0, 0), 3.5);
}

TEST(SpringMesh, LevelsCallbackAndSampling)
{
    CSpringMesh mesh;
    // The ends 0 and 100 are pulled in to 1 and 99.
    for (const auto& [level, expected] : std::vector<std::pair<int, int>>{{0, 1}, {50, 50}, {100, 99}}) {
        mesh.SetLevel(level);
        EXPECT_EQ(mesh.GetLevel(), expected) << level;
    }

    mesh.Resize(5, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) mesh.SetZ(x, y, 10 * x + y);
    EXPECT_FALSE(mesh.UpsampleInto()) << "no factor yet";
    mesh.Downsample(2);
    std::vector<int32_t> seen;
    // The callback is asked before each iteration. It refuses at 3, so it has seen four numbers
    // while only iterations 0, 1 and 2 were done.
    EXPECT_EQ(mesh.Calculate(10,
                             [&](int32_t i) {
                                 seen.push_back(i);
                                 return i < 3;
                             }),
              3);
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3}));

    // A fresh coarse grid (no iteration) brought back: column 4 and row 4
    // repeat the last coarse cells, which sampled fine (2, 2).
    CSpringMesh sampled(5, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) sampled.SetZ(x, y, 10 * x + y);
    sampled.Downsample(2);
    ASSERT_TRUE(sampled.UpsampleInto());
    EXPECT_DOUBLE_EQ(sampled.GetZ(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(sampled.GetZ(1, 0), 10.0) << "halfway between fine (0, 0) and (2, 0)";
    EXPECT_DOUBLE_EQ(sampled.GetZ(4, 4), 22.0);
    // Column 3 lies between the last coarse column and its repeat, so it gets the same 22 as
    // column 4.
    EXPECT_DOUBLE_EQ(sampled.GetZ(3, 4), 22.0);
}

TEST(SpringMesh, ReliefRoundTripAndFlatFieldsStayPut)
{
    auto relief = ReliefOf(4, 3, [](int i, int j) { return 0.5 * i + 0.25 * j; });
    relief->Translate(Point(0, 0, 7.5));
    CSpringMesh mesh;
    ASSERT_TRUE(mesh.LoadRelief(relief.get(), 1));
    // Cell (3, 2) has 0.5 * 3 + 0.25 * 2 = 2 in the relief, and the mesh adds the shift of 7.5.
    // Loading sets the tie to the same height, so the mesh starts without any pull from it.
    EXPECT_DOUBLE_EQ(mesh.GetZ(3, 2), 7.5 + 2.0);
    EXPECT_DOUBLE_EQ(mesh.GetTie(3, 2), 7.5 + 2.0);
    mesh.Downsample(1);
    ASSERT_TRUE(mesh.UpsampleInto());
    const auto before = relief->CopyGrid();
    // No iteration has run, so loading, sampling with factor 1 and storing must give back the same
    // grid, shift included.
    ASSERT_TRUE(mesh.StoreRelief(relief.get()));
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(relief->GetGrid()->GetData(i, j).z, before->GetData(i, j).z);

    auto flat = ReliefOf(6, 5, [](int, int) { return 2.0; });
    // On a flat field neighbours and ties are all at the cell's own height, so the force is zero
    // at any level.
    for (int level : {1, 50, 99}) {
        CSpringMesh m;
        m.SetLevel(level);
        ASSERT_TRUE(m.LoadRelief(flat.get(), 1));
        m.Downsample(1);
        m.Calculate(25, nullptr);
        m.UpsampleInto();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) EXPECT_DOUBLE_EQ(m.GetZ(x, y), 2.0) << level;
    }

    // The mesh has 3 x 3 cells and the relief 4 x 3; sizes that differ are refused.
    CSpringMesh wrong(3, 3);
    EXPECT_FALSE(wrong.StoreRelief(relief.get()));
    EXPECT_FALSE(wrong.LoadRelief(static_cast<CGeometry*>(nullptr), 1));
}

TEST(SpringMesh, ResultsDoNotDependOnTheThreadCount)
{
    const auto run = [] {
        CSpringMesh mesh(37, 29);
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 37; ++x) {
                // An uneven pattern with ties at the starting heights, so both neighbours and ties
                // pull during the run.
                mesh.SetZ(x, y, (x * 7 + y * 13) % 11);
                mesh.SetTie(x, y, (x * 7 + y * 13) % 11);
            }
        mesh.SetLevel(70);
        mesh.Downsample(1);
        mesh.Calculate(40, nullptr);
        mesh.UpsampleInto();
        std::vector<double> z;
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 37; ++x) z.push_back(mesh.GetZ(x, y));
        return z;
    };
    const std::vector<double> parallel = run();
    ::setenv("TL_SERIAL", "1", 1);
    const std::vector<double> serial = run();
    ::unsetenv("TL_SERIAL");
    // Compared without a tolerance: even a different order of additions that changed the last bit
    // would fail.
    EXPECT_EQ(parallel, serial);
}

TEST(SpringMesh, ToImagePutsRowZeroAtTheBottom)
{
    CSpringMesh mesh(2, 2);
    mesh.SetZ(0, 0, 1.0);
    wxImage image;
    ASSERT_TRUE(mesh.ToImage(&image));
    // The raised cell (0, 0) is the highest and comes out white in picture row 1, because picture
    // rows count from the top.
    EXPECT_EQ(image.GetRed(0, 1), 255);
    EXPECT_EQ(image.GetRed(0, 0), 0);
    EXPECT_FALSE(mesh.ToImage(nullptr));
}

} // namespace
