/*
 * Computes the faces of the stock that is left after a setup's operations have run. Each operation
 * writes its moves into one shared CutsimActionOutput, a CutSimulation replays the recorded
 * actions in batches, and the mesh it builds becomes one face per triangle. Cancellation is polled
 * along the way; a false return means cancelled, with the faces left empty.
 */
#include "camlib/cutsim/SetupStockSimulation.h"

#include "camlib/cutsim/CutsimActionOutput.h"
#include "camlib/ops/CMachineOp.h"
#include "camlib/ops/MachineOpFlagsLifted.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"
#include "tl/core/dimension.h"
#include "tl/core/progress.h"
#include "tl/cutsim/CutSimulation.h"

#include <utility>

bool SimulateSetupStock(const cam_setup& setup, double retractHeight, int32_t units,
                        const std::shared_ptr<tl::progress>& progress, std::vector<CFace2>& faces,
                        const SetupStockSimulationLimits& limits)
{
    faces.clear();
    const bool mm = units == Dimension::MM;
    const std::shared_ptr<const CStock> stock = setup.GetStock();
    // A setup without stock is no failure: the result is true with no faces, unless the job was
    // cancelled.
    if (!stock) return !progress->is_killed();
    const tl::Bounds box = stock->GetBounds(setup.GetProgramZero().GetTransform());
    const Point min = box.GetMin();
    const Point max = box.GetMax();

    progress->split({1.0, 4.0, 1.0});
    const std::shared_ptr<tl::progress> recording = progress->child(0);
    const std::shared_ptr<tl::progress> simulating = progress->child(1);

    CutsimActionOutput output(min, max, units);
    output.SetRetractHeight(retractHeight);
    // No action exists yet, so this records no move; it only sets the start position, X0 Y0 at the
    // retract height over the stock top.
    output.Retract();
    const std::vector<std::shared_ptr<CMachineOp>> ops = setup.GetMachineOps();
    recording->split(static_cast<int>(ops.size()));
    for (std::size_t i = 0; i < ops.size(); ++i) {
        CMachineOp& op = *ops[i];
        output.SetOperation(static_cast<int32_t>(i));
        output.SetFeedrate(op.GetFeedRate().Get(mm));
        output.SetPlungeRate(op.GetPlungeRate().Get(mm));
        // Opens this operation's action, stamped with the index set above, so it must follow
        // SetOperation and precede Output.
        output.SetTool(op.GetToolConst());
        const std::shared_ptr<tl::progress> child = recording->child(static_cast<int>(i));
        {
            // The machine cuts what the list hides or leaves unticked too.
            const MachineOpFlagsLifted lifted(op);
            op.Output(&output, child);
        }
        child->finish();
        if (progress->is_killed()) return false;
    }

    std::vector<CutsimAction> actions;
    output.TakeActions(actions);
    CutSimulation simulation;
    simulation.SetActions(std::move(actions));
    simulation.Setup(min, max, units, limits.cellBudget);

    simulating->set_steps(1000);
    while (!simulation.IsDone()) {
        // A cancel is noticed only between batches, so a larger movesPerBatch makes it wait
        // longer.
        simulation.Step(limits.movesPerBatch);
        simulating->set_step(static_cast<int>(simulation.GetProgress() * 1000.0));
        if (progress->is_killed()) return false;
    }
    simulating->finish();

    std::vector<tri> mesh;
    // The same length in both units: 0.001 mm is about 0.0000394 in.
    simulation.BuildStockMesh(mesh, mm ? 0.001 : 0.001 / 25.4, limits.triangleBudget);
    // Meshing a large grid takes a while: a cancel pressed meanwhile counts.
    if (progress->is_killed()) return false;
    progress->finish();
    faces = FacesFromStockMesh(mesh);
    return true;
}

std::vector<CFace2> FacesFromStockMesh(const std::vector<tri>& triangles)
{
    std::vector<CFace2> faces;
    faces.reserve(triangles.size());
    for (const tri& t : triangles) {
        const Point a(t.p0), b(t.p1), c(t.p2);
        // Corners counterclockwise from above give an upward normal: (0,0,0), (1,0,0), (0,1,0)
        // give (-1,1,0) x (-1,0,0) = (0,0,1). Nothing here scales it to unit length.
        faces.emplace_back(a, b, c, (c - b).Cross(a - b));
    }
    return faces;
}
