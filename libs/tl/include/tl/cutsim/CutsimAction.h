#pragma once
/// The recorded input of the cut simulation: one action per tool run, holding
/// the operation index, the cutter shape and the motions written after it.

#include "tl/cutsim/SimCutter.h"
#include "tl/geometry/Point.h"

#include <cstdint>
#include <vector>

/// One motion: its end point (job units; the start is the previous move's end)
/// and the feed rate of a cutting motion, exactly -1 for a rapid. A move cuts
/// for the simulation when its feed is greater than 0.
struct CutsimMove
{
    Pointf position;
    float feed = -1.0f;
};

struct CutsimAction
{
    int32_t operationIndex = 0;
    SimCutter cutter;
    std::vector<CutsimMove> moves;
};
