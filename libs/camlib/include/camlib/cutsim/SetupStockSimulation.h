#pragma once
/// The simulated stock of one machining setup: every operation of the setup
/// is replayed from its computed moves into a fresh cut simulation over the
/// untouched stock box, and the resulting height grid is meshed for display.
///
/// Units and frame: the job units given (0 inch, 1 millimetre); the stock box
/// and every mesh vertex are in the frame of the setup's program zero, so the
/// mesh is shown through the program-zero transform like the toolpaths.
///
/// Thread rules: runs wholly in the calling thread (a worker thread); reads
/// the setup through its own locked accessors and touches nothing else.

#include "tl/cutsim/tri.h"
#include "tl/geometry/Primitives.h"

#include <cstdint>
#include <memory>
#include <vector>

class cam_setup;
namespace tl {
class progress;
}

/// The limits that bound the memory and the drawing cost whatever the stock's
/// size, and the batch of moves between two looks at progress and cancel.
struct SetupStockSimulationLimits
{
    int32_t cellBudget = 9000000;
    int32_t triangleBudget = 1000000;
    int32_t movesPerBatch = 10000;
};

/// Simulates `setup` and fills `faces` with the simulated stock's mesh.
/// `retractHeight` is the job's height above the stock top (negative: the
/// automatic clearance). `progress` is split into recording, simulating and
/// meshing (weights 1, 4, 1). False, with `faces` left empty, when the
/// progress tree was killed; a simulation or mesher failure still gives true
/// with whatever mesh was built (possibly none).
bool SimulateSetupStock(const cam_setup& setup, double retractHeight, int32_t units,
                        const std::shared_ptr<tl::progress>& progress, std::vector<CFace2>& faces,
                        const SetupStockSimulationLimits& limits = {});

/// One display face per triangle, corners in order, with the normal
/// (c - b) x (a - b) left unnormalised so that the view lights it by the
/// triangle's own winding.
std::vector<CFace2> FacesFromStockMesh(const std::vector<tri>& triangles);
