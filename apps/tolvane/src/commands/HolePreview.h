#pragma once
/// The preview shapes of the hole list (see `HoleFlow`): what the 3-D view
/// shows of the listed holes while the user picks them.
///
/// Lengths are in millimetres in the model's frame.
/// Thread rules: a plain function on values; any thread.

#include "camlib/geometry/hole.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Primitives.h"

#include <vector>

/// The preview of the holes that are enabled or in the selected row: per
/// hole a vertical line from `topZ` down to `bottomZ`, and a closed cylinder
/// of 0.95 times the hole's radius with `segments` sides from `rise` above
/// the hole's top down to its bottom, the selected row's apart from the
/// others'.
struct HolePreview
{
    std::vector<CPolylinef> lines;
    std::vector<CFace2> selected;
    std::vector<CFace2> others;
};

HolePreview MakeHolePreview(const std::vector<hole>& holes, int selectedRow, double topZ, double bottomZ,
                            double rise, int segments);
