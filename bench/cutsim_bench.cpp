// The cut simulation on the full 9,000,000-cell budget (a 200 x 200 mm stock,
// 3000 x 3000 cells): replay of a 100,000-move finishing toolpath of a 3 mm
// ball end mill in batches of 10,000 moves, on one thread and on all threads,
// and the meshing of the whole simulated grid.

#include "tl/cutsim/CutSimulation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kMoves = 100000;
constexpr int32_t kBudget = 9000000;

// Raster passes 0.4 mm apart over a wavy surface, split into 1 mm moves.
std::vector<CutsimAction> FinishingToolpath()
{
    CutsimAction a;
    a.cutter.MakeBall(1.5, 20.0);
    int32_t pass = 0;
    while (static_cast<int32_t>(a.moves.size()) < kMoves) {
        const double y = 2.0 + 0.4 * pass;
        for (int32_t i = 0; i <= 196 && static_cast<int32_t>(a.moves.size()) < kMoves; ++i) {
            const double x = (pass % 2 == 0) ? 2.0 + i : 198.0 - i;
            const double z = 20.0 + 4.0 * std::sin(x / 17.0) * std::cos(y / 23.0);
            a.moves.push_back(
                {Pointf(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)), 1000.0f});
        }
        ++pass;
    }
    return {a};
}

std::unique_ptr<CutSimulation> NewStock()
{
    auto sim = std::make_unique<CutSimulation>();
    sim->Setup(Point(0, 0, 0), Point(200, 200, 30), 1, kBudget);
    return sim;
}

// Arg 1: all threads; 0: one thread.
void BM_ReplayMoves(benchmark::State& state)
{
    const bool serial = state.range(0) == 0;
    if (serial) ::setenv("TL_SERIAL", "1", 1);
    const std::vector<CutsimAction> path = FinishingToolpath();
    std::unique_ptr<CutSimulation> sim = NewStock();
    sim->SetActions(std::vector<CutsimAction>(path));
    int64_t moves = 0;
    for (auto _ : state) {
        if (sim->IsDone()) {
            state.PauseTiming();
            sim = NewStock();
            sim->SetActions(std::vector<CutsimAction>(path));
            state.ResumeTiming();
        }
        const double before = sim->GetProgress();
        sim->Step(10000);
        moves += static_cast<int64_t>(std::lround((sim->GetProgress() - before) * kMoves));
    }
    if (serial) ::unsetenv("TL_SERIAL");
    state.SetItemsProcessed(moves);
    state.counters["cells"] = static_cast<double>(sim->GetCellsX()) * sim->GetCellsY();
}
BENCHMARK(BM_ReplayMoves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A stock cut by a few wide sweeps: a smooth landscape over the whole grid.
CutSimulation& CutStock()
{
    static std::unique_ptr<CutSimulation> sim = [] {
        std::unique_ptr<CutSimulation> s = NewStock();
        SimCutter c;
        c.MakeBall(25.0, 50.0);
        s->SetCutter(c);
        for (int i = 0; i < 12; ++i) {
            const double y = 10.0 + 16.0 * i;
            s->CutSegment(Point(-10, y, 8.0 + i), Point(210, y + 5.0, 14.0 - 0.5 * i), 0);
        }
        return s;
    }();
    return *sim;
}

void BM_MeshWholeGrid(benchmark::State& state)
{
    const bool serial = state.range(0) == 0;
    CutSimulation& sim = CutStock();
    if (serial) ::setenv("TL_SERIAL", "1", 1);
    std::vector<tri> mesh;
    for (auto _ : state) {
        sim.BuildStockMesh(mesh, 0.001, 1000000);
        benchmark::DoNotOptimize(mesh.data());
    }
    if (serial) ::unsetenv("TL_SERIAL");
    state.counters["triangles"] = static_cast<double>(mesh.size());
}
BENCHMARK(BM_MeshWholeGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
