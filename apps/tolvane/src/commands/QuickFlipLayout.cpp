/*
 * Derives both setups of a flip job from the geometry box, the block size and the offsets, and
 * reads those offsets back from an existing bottom stock. The two directions are inverses: a
 * change in how the layout places the bottom stock needs the matching change in the start offsets.
 * Every length is in millimetres, the inch defaults included.
 */
#include "commands/QuickFlipLayout.h"

#include "camlib/tools/Stock.h"

namespace {

// The defaults are round numbers in the unit the user sees.
constexpr double kOffsetMM = 2.0;
constexpr double kOffsetInchMM = 0.08 * 25.4;
constexpr double kEdgeDepthMM = 8.0;
constexpr double kEdgeDepthInchMM = 0.375 * 25.4;

} // namespace

std::shared_ptr<const CStock> QuickFlipCentredStock(const tl::Bounds& geometry, Point stockSize)
{
    return CRectStock::Make(Point(0, 0, 0), stockSize)->CenterOn(geometry);
}

QuickFlipLayout MakeQuickFlipLayout(const tl::Bounds& geometry, Point stockSize,
                                    const QuickFlipOffsets& offsets)
{
    QuickFlipLayout layout;
    layout.top = QuickFlipCentredStock(geometry, stockSize)->PlaceBelow(geometry, offsets.bottomOffset);
    const tl::Bounds t = layout.top->GetBounds();
    const double e = offsets.edgeDistance;
    // A 100 x 60 x 30 block with its bottom at Z = -2, faced by 2 and edged by 2, leaves 96 x 56 x
    // 28 from Z = -2 to 26.
    layout.bottom =
        CRectStock::Make(Point(t.GetMin().x + e, t.GetMin().y + e, t.GetMin().z),
                         Point(t.GetMax().x - e, t.GetMax().y - e, t.GetMax().z - offsets.facingDepth));
    const tl::Bounds b = layout.bottom->GetBounds();
    const Point centre = t.GetCenter();
    layout.topZero = CProgramZero::FromOrigin(Point(centre.x, centre.y, t.GetMax().z));
    // X crossed with the reversed Y points down in world Z, so program Z grows from the faced top
    // towards the block's old bottom.
    layout.bottomZero = CProgramZero::FromAxes(Point(b.GetMin().x, b.GetMax().y, b.GetMax().z),
                                               Point(1, 0, 0), Point(0, -1, 0));
    layout.topDepth = t.GetSize().z - offsets.bottomOffset;
    layout.bottomDepth = b.GetSize().z;
    return layout;
}

QuickFlipOffsets QuickFlipStartOffsets(const tl::Bounds& geometry, Point stockSize,
                                       const std::shared_ptr<const CStock>& bottomStock,
                                       std::optional<double> edgeDepth, bool displayMM)
{
    const double offset = displayMM ? kOffsetMM : kOffsetInchMM;
    const double depth = displayMM ? kEdgeDepthMM : kEdgeDepthInchMM;
    if (!bottomStock) return {offset, offset, offset, depth};
    // The bottom stock shares its bottom with the top stock, which the
    // layout placed below the geometry; the block's top follows from the
    // entered thickness.
    const tl::Bounds b = bottomStock->GetBounds();
    QuickFlipOffsets start;
    start.bottomOffset = geometry.GetMin().z - b.GetMin().z;
    start.facingDepth = b.GetMin().z + stockSize.z - b.GetMax().z;
    // X alone is enough, as both axes lose the same width: 100 and 96 give 2.
    start.edgeDistance = (stockSize.x - b.GetSize().x) / 2.0;
    start.edgeDepth = edgeDepth.value_or(depth);
    return start;
}
