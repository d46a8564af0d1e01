#pragma once
/// Where a quick-flip job puts its two stocks, program zeros and depths.
///
/// The part is cut from the top of a block, the block is turned over about
/// X, and the rest is cut from the bottom. Before the turn the top is faced
/// and reference edges are cut around the block, so the bottom setup works
/// on a block that is smaller by the edge distance on every side and lower
/// by the facing depth.
///
/// Units and frame: millimetres, world coordinates.
/// Thread rules: plain functions on values; any thread.

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Transform.h"

#include <memory>
#include <optional>

class CStock;

/// The set-up dialog's lengths, mm.
struct QuickFlipOffsets
{
    /// Height of the geometry's bottom above the block's bottom.
    double bottomOffset = 0.0;
    /// Depth faced off the block's top.
    double facingDepth = 0.0;
    /// Width cut off each side of the block in X and in Y.
    double edgeDistance = 0.0;
    /// Depth of the reference-edge pass.
    double edgeDepth = 0.0;
};

/// The two setups' stocks, program zeros and maximum depths.
struct QuickFlipLayout
{
    /// The block as clamped for the top setup.
    std::shared_ptr<const CStock> top;
    /// What is left of it after facing and the reference edges, for the
    /// bottom setup.
    std::shared_ptr<const CStock> bottom;
    /// At the top centre of `top`, identity axes.
    CProgramZero topZero;
    /// At the corner of `bottom` with minimum X, maximum Y and maximum Z, the
    /// block turned over about X (Y and Z reversed).
    CProgramZero bottomZero;
    /// Down to the geometry's bottom.
    double topDepth = 0.0;
    /// The whole height of `bottom`.
    double bottomDepth = 0.0;
};

/// A block of `stockSize` whose centre is the centre of `geometry` in all
/// three axes.
std::shared_ptr<const CStock> QuickFlipCentredStock(const tl::Bounds& geometry, Point stockSize);

/// The layout for the geometry box `geometry` (supports left out), a block
/// of `stockSize` and the dialog's `offsets` (the edge depth is not used).
QuickFlipLayout MakeQuickFlipLayout(const tl::Bounds& geometry, Point stockSize,
                                    const QuickFlipOffsets& offsets);

/// The lengths the set-up dialog starts from. A new set-up (`bottomStock`
/// empty) gets 2 mm for the three offsets and 8 mm for the edge depth, or
/// 0.08 in and 0.375 in when lengths are shown in inches. An existing
/// set-up gives back the offsets its stocks were made with, measured against
/// the geometry box and the block of `stockSize`, so that confirming the
/// dialog unchanged leaves the stocks where they are; its edge depth is
/// `edgeDepth` when the top setup holds a reference-edge pass.
QuickFlipOffsets QuickFlipStartOffsets(const tl::Bounds& geometry, Point stockSize,
                                       const std::shared_ptr<const CStock>& bottomStock,
                                       std::optional<double> edgeDepth, bool displayMM);
