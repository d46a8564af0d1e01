// The cut simulation of a real part: the binary STL sample of the finishing
// tests, scaled to about 50 by 50 by 32 mm, is roughed with a flat end mill
// and finished with a ball end mill; both toolpaths are recorded through the
// simulation's output and replayed on a grid of the full cell budget. The
// simulated stock is compared cell by cell with the part's own height field,
// rasterised exactly from its triangles at the grid's sample points.

#include "ops/setup_fixture.h"

#include "camlib/cutsim/CutsimActionOutput.h"
#include "camlib/dropcutter/clNet.h"
#include "camlib/ops/MachineOpBases.h"
#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/tools/CTool.h"
#include "tl/core/str.h"
#include "tl/cutsim/CutSimulation.h"
#include "tolvane/import/StlReader.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kSimulatedPart = "/usr/share/opencascade/data/stl/TR12J_OCC.stl";
constexpr double kSimulatedPartScale = 0.1;
constexpr double kTolerance = 0.05;
constexpr float kNoPart = -std::numeric_limits<float>::max();

// The part's top surface at every sample point of the simulated grid (the
// highest of the triangles over it), kNoPart where no triangle lies.
std::vector<float> PartHeights(const std::vector<CFace2>& faces, const SimHeightField& f)
{
    std::vector<float> z(static_cast<size_t>(f.cellsX) * static_cast<size_t>(f.cellsY), kNoPart);
    for (const CFace2& t : faces) {
        const Point a(t[0]), b(t[1]), c(t[2]);
        const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (std::fabs(det) < 1e-12) continue; // seen edge-on from above
        const int x0 =
            std::max(0, static_cast<int>(std::floor((std::min({a.x, b.x, c.x}) - f.origin.x) / f.cellSize)));
        const int x1 = std::min(
            f.cellsX - 1, static_cast<int>(std::ceil((std::max({a.x, b.x, c.x}) - f.origin.x) / f.cellSize)));
        const int y0 =
            std::max(0, static_cast<int>(std::floor((std::min({a.y, b.y, c.y}) - f.origin.y) / f.cellSize)));
        const int y1 = std::min(
            f.cellsY - 1, static_cast<int>(std::ceil((std::max({a.y, b.y, c.y}) - f.origin.y) / f.cellSize)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double px = f.origin.x + x * f.cellSize, py = f.origin.y + y * f.cellSize;
                const double u = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / det;
                const double v = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / det;
                const double w = 1.0 - u - v;
                if (u < -1e-9 || v < -1e-9 || w < -1e-9) continue;
                float& cell =
                    z[static_cast<size_t>(y) * static_cast<size_t>(f.cellsX) + static_cast<size_t>(x)];
                cell = std::max(cell, static_cast<float>(u * a.z + v * b.z + w * c.z));
            }
    }
    return z;
}

// Largest and smallest part height over square blocks of `b` cells, for
// cheap bounds over a neighbourhood (a block without part gives kNoPart as
// its smallest height).
struct Blocks
{
    int b, w, h;
    std::vector<float> max, min;
    Blocks(const std::vector<float>& z, int cellsX, int cellsY, int size)
        : b(size), w((cellsX + size - 1) / size), h((cellsY + size - 1) / size),
          max(static_cast<size_t>(w) * static_cast<size_t>(h), kNoPart),
          min(max.size(), std::numeric_limits<float>::max())
    {
        for (int y = 0; y < cellsY; ++y)
            for (int x = 0; x < cellsX; ++x) {
                const float v =
                    z[static_cast<size_t>(y) * static_cast<size_t>(cellsX) + static_cast<size_t>(x)];
                const size_t i =
                    static_cast<size_t>(y / b) * static_cast<size_t>(w) + static_cast<size_t>(x / b);
                max[i] = std::max(max[i], v);
                min[i] = std::min(min[i], v);
            }
    }
    // Over the blocks that meet the square of half-size `r` cells around (x, y).
    void Around(int x, int y, int r, float& hi, float& lo) const
    {
        hi = kNoPart;
        lo = std::numeric_limits<float>::max();
        for (int by = std::max(0, (y - r) / b); by <= std::min(h - 1, (y + r) / b); ++by)
            for (int bx = std::max(0, (x - r) / b); bx <= std::min(w - 1, (x + r) / b); ++bx) {
                const size_t i = static_cast<size_t>(by) * static_cast<size_t>(w) + static_cast<size_t>(bx);
                hi = std::max(hi, max[i]);
                lo = std::min(lo, min[i]);
            }
    }
};

TEST(CutSimulationRealPart, RoughedStockKeepsItsAllowanceAndFinishedStockNeverCutsThePart)
{
    std::vector<CFace2> faces;
    const StlReadResult read = ReadBinaryStl(toWide(kSimulatedPart), faces, 10'000'000);
    ASSERT_EQ(read.success, 1) << kSimulatedPart << ": " << toNarrow(read.message);
    tl::Bounds bounds;
    for (CFace2& f : faces)
        for (int k = 0; k < 3; ++k) {
            f[k] = Pointf(f[k].x * kSimulatedPartScale, f[k].y * kSimulatedPartScale,
                          f[k].z * kSimulatedPartScale);
            bounds.Extend(Point(f[k]));
        }
    CPolygonModel2 model;
    model.AddObject(MakeMeshObject(0, faces));

    const Point lo = bounds.GetMin(), hi = bounds.GetMax();
    const tl::Bounds box(Point(lo.x - 4.0, lo.y - 4.0, lo.z), Point(hi.x + 4.0, hi.y + 4.0, hi.z + 2.0));
    const MachineRegion::Polylines region = setup_fixture::StockRegion(box, 0.0);

    const auto flat = setup_fixture::FlatEndMillMM(6.0, 40.0);
    const auto ball = setup_fixture::BallEndMillMM(3.0, 40.0);
    auto target = [&](const CTool& tool) {
        const double step = tool.MakeDropCutter(1, 0.0).ScallopStep(kTolerance);
        return model.CreateClGeometry(tool.GetDiameterMM(), step / 3.0, kTolerance, tl::make_progress());
    };
    const double stockToLeave = 0.5, stepdown = 3.0, stepover = 0.5;
    tlOpRough rough;
    rough.SetTool(flat);
    rough.SetTolerance(Dimension::FromMM(kTolerance));
    rough.SetStepdown(Dimension::FromMM(stepdown));
    rough.SetStepover(Dimension::FromMM(2.4));
    rough.SetStockToLeave(Dimension::FromMM(stockToLeave));
    rough.SetConformal(false);
    ASSERT_TRUE(rough.Calculate(target(*flat), std::make_shared<tl::cl_net>(0.001), box, region,
                                Point(0, 0, 0), tl::make_progress()));
    tlOpParallelFinish finish;
    finish.SetTool(ball);
    finish.SetTolerance(Dimension::FromMM(kTolerance));
    finish.SetStepover(Dimension::FromMM(stepover));
    ASSERT_TRUE(finish.Calculate(target(*ball), std::make_shared<tl::cl_net>(0.001), box, region,
                                 Point(0, 0, 0), tl::make_progress()));

    // The setup's calling order: the retract height (automatic), a first
    // retract, then per operation its index, rates, tool and moves.
    CutsimActionOutput out(box.GetMin(), box.GetMax(), 1);
    out.SetRetractHeight(-1.0);
    out.Retract();
    const std::vector<CMachineOp3D*> ops = {&rough, &finish};
    for (size_t i = 0; i < ops.size(); ++i) {
        out.SetOperation(static_cast<int32_t>(i));
        out.SetFeedrate(1000.0);
        out.SetPlungeRate(300.0);
        out.SetTool(i == 0 ? flat : ball);
        ASSERT_TRUE(ops[i]->Output(&out, tl::make_progress()));
    }
    std::vector<CutsimAction> actions;
    out.TakeActions(actions);
    ASSERT_EQ(actions.size(), 2u);
    ASSERT_GT(actions[0].moves.size(), 100u);
    ASSERT_GT(actions[1].moves.size(), 1000u);
    const std::vector<CutsimAction> roughOnly = {actions[0]};

    CutSimulation sim;
    ASSERT_TRUE(sim.Setup(box.GetMin(), box.GetMax(), 1, 9'000'000));
    sim.SetActions(std::vector<CutsimAction>(roughOnly));
    while (!sim.IsDone()) sim.Step(10000);
    SimHeightField roughed;
    ASSERT_TRUE(sim.GetHeightField(roughed, 0.0, 0));
    const std::vector<float> part = PartHeights(faces, roughed);
    const double cell = roughed.cellSize;
    const Blocks blocks(part, roughed.cellsX, roughed.cellsY, 8);

    // Roughing: never into the stock to leave (the traced outline may come
    // up to two tolerances closer), and nowhere more than the stock to leave
    // plus one step down above the highest part within the cutter's reach.
    const int reach = static_cast<int>(std::ceil((3.0 + stockToLeave) / cell)) + 2;
    const int border = static_cast<int>(std::ceil(4.0 / cell));
    double deepest = 1e9, highest = -1e9;
    int checkedAbove = 0;
    for (int y = 0; y < roughed.cellsY; ++y)
        for (int x = 0; x < roughed.cellsX; ++x) {
            const size_t i =
                static_cast<size_t>(y) * static_cast<size_t>(roughed.cellsX) + static_cast<size_t>(x);
            const double h = std::isnan(roughed.heights[i]) ? roughed.bottomZ : roughed.heights[i];
            if (part[i] != kNoPart) deepest = std::min(deepest, h - part[i]);
            if (x < border || y < border || x >= roughed.cellsX - border || y >= roughed.cellsY - border)
                continue;
            if (x % 4 || y % 4) continue;
            float top, bottom;
            blocks.Around(x, y, reach, top, bottom);
            const double under = top == kNoPart ? lo.z : top;
            highest = std::max(highest, h - under);
            ++checkedAbove;
        }
    EXPECT_GE(deepest, stockToLeave - 2.0 * kTolerance);
    EXPECT_LE(highest, stockToLeave + stepdown + kTolerance);
    EXPECT_GT(checkedAbove, 10000);

    // Finishing after roughing: no cell below the part surface minus the
    // tolerance (sideways within one cell of the sample point); where the part is flat under the whole ball,
    // no more than the scallop of the step over above it.
    sim.SetActions(std::move(actions));
    ASSERT_TRUE(sim.Setup(box.GetMin(), box.GetMax(), 1, 9'000'000));
    while (!sim.IsDone()) sim.Step(10000);
    SimHeightField finished;
    ASSERT_TRUE(sim.GetHeightField(finished, 0.0, 0));
    const double r = 1.5;
    const double scallop = r - std::sqrt(r * r - stepover * stepover / 4.0);
    const int ballReach = static_cast<int>(std::ceil(r / cell)) + 1;
    double gouge = 1e9, left = -1e9;
    int flatCells = 0;
    for (int y = 0; y < finished.cellsY; ++y)
        for (int x = 0; x < finished.cellsX; ++x) {
            const size_t i =
                static_cast<size_t>(y) * static_cast<size_t>(finished.cellsX) + static_cast<size_t>(x);
            if (part[i] == kNoPart) continue;
            const double h = std::isnan(finished.heights[i]) ? finished.bottomZ : finished.heights[i];
            // Measured from the part seen within one cell (less than the
            // tolerance) around the sample, so that a cutter grazing a wall
            // by less than the tolerance does not count as a deep gouge.
            double surface = part[i];
            for (const auto& [dx, dy] :
                 {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= finished.cellsX || ny >= finished.cellsY) continue;
                const float n = part[static_cast<size_t>(ny) * static_cast<size_t>(finished.cellsX) +
                                     static_cast<size_t>(nx)];
                surface = std::min(surface, n == kNoPart ? lo.z : static_cast<double>(n));
            }
            gouge = std::min(gouge, h - surface);
            if (x % 2 || y % 2) continue;
            float top, bottom;
            blocks.Around(x, y, ballReach, top, bottom);
            if (bottom == kNoPart || top - bottom > 0.002) continue;
            left = std::max(left, h - part[i]);
            ++flatCells;
        }
    EXPECT_GE(gouge, -kTolerance);
    EXPECT_GT(flatCells, 100);
    // The cutter-location points may lie up to the tolerance above the
    // surface between them, and a lowering of less than the simulation's
    // 0.005 mm is not made.
    EXPECT_LE(left, scallop + kTolerance + 0.005);
    std::vector<double> volumes;
    sim.GetRemovedVolumesPerOperation(volumes);
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_GT(volumes[0], volumes[1]);
    EXPECT_GT(volumes[1], 0.0);
}

} // namespace
