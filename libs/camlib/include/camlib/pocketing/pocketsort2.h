#pragma once
/// Contour cleaning and the pocket forest: a loose list of closed outlines
/// that may repeat, overlap, nest and hold slivers becomes clean pockets.
///
/// Plan view only: Z values take no part in any test. Polygon work runs at
/// 1000 integer units per model unit (coordinates truncated), outer paths
/// oriented positive and holes negative.
///
/// Thread rules: runs on the calling thread; only the progress tree is
/// shared. Progress pointers may be null (a private node is used then).

#include "clipper.hpp"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Polyline2d.h"

#include <memory>
#include <vector>

namespace tl {
class progress;
}

/// One pocket of a forest: a closed outer outline (counter-clockwise) and the
/// closed islands directly inside it (clockwise). Callers that need another
/// orientation re-orient.
struct PocketRegion
{
    CPolyline2d outline;
    std::vector<CPolyline2d> islands;
};

/// Cleans closed polylines in place: drops entries without area, removes
/// duplicates (box corners within 0.1 model units and equal regions), merges
/// partly overlapping entries into their union when it is one path without
/// a hole, keeps nested entries apart, and writes back the outer paths as
/// closed polylines. Returns the number of duplicates removed plus merges; 0
/// when the progress tree is killed, the list then holding what the stage
/// reached had written. Finishes the progress node.
int CleanPocketContours(std::vector<CPolyline>& contours, std::shared_ptr<tl::progress> progress);

/// Simplifies and cleans every outline at `tolerance` (model units; pieces
/// smaller than tolerance squared are dropped), cleans the list unless
/// `skipCleaning` is set, and combines all outlines under the even-odd rule
/// into a flat list of pockets, each with the islands directly inside it. A
/// pocket nested in an island follows its enclosing pocket. Empty when the
/// progress tree is killed.
std::vector<PocketRegion> BuildPocketForest(const std::vector<CPolyline>& outlines, bool skipCleaning,
                                            double tolerance, std::shared_ptr<tl::progress> progress);
/// The plan-view form: each outline taken at Z 0.
std::vector<PocketRegion> BuildPocketForest(const std::vector<CPolyline2d>& outlines, bool skipCleaning,
                                            double tolerance, std::shared_ptr<tl::progress> progress);

/// Appends a pocket for `node` when it is an outer path (its children being
/// the islands), then recurses into every child in order.
void CollectPockets(const ClipperLib::PolyNode& node, std::vector<PocketRegion>& forest);
