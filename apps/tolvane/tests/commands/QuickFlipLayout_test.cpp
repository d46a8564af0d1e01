// Where the quick-flip set-up puts its stocks, program zeros and depths for
// a geometry box and the dialogs' values, and what the set-up dialog starts
// from.
#include "commands/QuickFlipLayout.h"

#include "camlib/tools/Stock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Absolute tolerance for each coordinate and depth, loose enough for the rounding left when
// offsets are worked back out of a stock's box.
constexpr double kTol = 1e-4;

// Compares axis by axis without stopping the test, so one run shows every axis that is off. The
// trace adds which point it was, since the same three checks run for corners, origins and axes.
void ExpectPoint(const Point& actual, const Point& expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x, expected.x, kTol);
    EXPECT_NEAR(actual.y, expected.y, kTol);
    EXPECT_NEAR(actual.z, expected.z, kTol);
}

// One row of the table: the geometry box, block size and offsets go in, and the two stock boxes
// and the two depths are expected out.
struct LayoutCase
{
    const char* name;
    tl::Bounds geometry;
    Point stockSize;
    // In order: the gap under the part, the layer taken off the top, the inset of each side and
    // the edge depth. With {5, 1, 3, 6} a part bottom at -10 puts the block's bottom at -15. The
    // 25 thick block then ends at 10, and the bottom stock ends at 9 with each side 3 further in.
    // The edge depth moves neither box.
    QuickFlipOffsets offsets;
    tl::Bounds top;
    tl::Bounds bottom;
    // Measured from the top of the first block down to the part's underside, not to the block's:
    // in the second case from 10 to -10, which is 20.
    double topDepth;
    // The full height of the second stock: in the second case from 9 down to -15, which is 24.
    double bottomDepth;
};

TEST(QuickFlipLayout, StocksZerosAndDepths)
{
    // In X and Y the block is centred on the part: a part from 10 to 40 has its middle at 25, so a
    // block 40 wide runs from 5 to 45.
    const std::vector<LayoutCase> cases = {
        {"worked example: 90 x 70 x 20 part in a 100 x 80 x 30 block",
         tl::Bounds(Point(5, 5, 0), Point(95, 75, 20)),
         Point(100, 80, 30),
         {2, 2, 2, 8},
         tl::Bounds(Point(0, 0, -2), Point(100, 80, 28)),
         tl::Bounds(Point(2, 2, -2), Point(98, 78, 26)),
         28,
         28},
        {"part below zero, unequal offsets",
         tl::Bounds(Point(-20, 10, -10), Point(20, 40, 5)),
         Point(50, 40, 25),
         {5, 1, 3, 6},
         tl::Bounds(Point(-25, 5, -15), Point(25, 45, 10)),
         tl::Bounds(Point(-22, 8, -15), Point(22, 42, 9)),
         20,
         24},
        {"nothing faced or cut off: both stocks alike",
         tl::Bounds(Point(0, 0, 0), Point(10, 10, 10)),
         Point(10, 10, 12),
         {0, 0, 0, 0},
         tl::Bounds(Point(0, 0, 0), Point(10, 10, 12)),
         tl::Bounds(Point(0, 0, 0), Point(10, 10, 12)),
         12,
         12},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QuickFlipLayout layout = MakeQuickFlipLayout(c.geometry, c.stockSize, c.offsets);
        // Both stocks are dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(layout.top && layout.bottom);
        ExpectPoint(layout.top->GetBounds().GetMin(), c.top.GetMin(), "top min");
        ExpectPoint(layout.top->GetBounds().GetMax(), c.top.GetMax(), "top max");
        ExpectPoint(layout.bottom->GetBounds().GetMin(), c.bottom.GetMin(), "bottom min");
        ExpectPoint(layout.bottom->GetBounds().GetMax(), c.bottom.GetMax(), "bottom max");
        // The top setup's zero at the top centre of its block, axes as the world's.
        ExpectPoint(layout.topZero.GetOrigin(),
                    Point(c.top.GetCenter().x, c.top.GetCenter().y, c.top.GetMax().z), "top zero");
        ExpectPoint(layout.topZero.GetXAxis(), Point(1, 0, 0), "top X");
        ExpectPoint(layout.topZero.GetZAxis(), Point(0, 0, 1), "top Z");
        // The bottom setup's zero at the turned block's corner, Y and Z reversed.
        ExpectPoint(layout.bottomZero.GetOrigin(),
                    Point(c.bottom.GetMin().x, c.bottom.GetMax().y, c.bottom.GetMax().z), "bottom zero");
        ExpectPoint(layout.bottomZero.GetXAxis(), Point(1, 0, 0), "bottom X");
        ExpectPoint(layout.bottomZero.GetYAxis(), Point(0, -1, 0), "bottom Y");
        // With Z pointing down and the origin on the face at the largest world Z, the block lies
        // on the positive side of this zero. Reversing Y together with Z keeps the axes
        // right-handed.
        ExpectPoint(layout.bottomZero.GetZAxis(), Point(0, 0, -1), "bottom Z");
        EXPECT_NEAR(layout.topDepth, c.topDepth, kTol);
        EXPECT_NEAR(layout.bottomDepth, c.bottomDepth, kTol);
    }
}

TEST(QuickFlipLayout, ANewSetUpStartsFromRoundNumbersInTheShownUnit)
{
    const tl::Bounds part(Point(0, 0, 0), Point(90, 70, 20));
    struct Case
    {
        const char* name;
        bool displayMM;
        double offset;
        double edgeDepth;
    };
    // The offsets are in millimetres whichever unit is shown: 2.032 is 0.08 inch and 9.525 is
    // 0.375 inch. The 4.0 passed in as edge depth does not come back, because without a bottom
    // stock the defaults win.
    for (const Case& c : {Case{"millimetres", true, 2.0, 8.0}, Case{"inches", false, 2.032, 9.525}}) {
        SCOPED_TRACE(c.name);
        const QuickFlipOffsets start =
            QuickFlipStartOffsets(part, Point(100, 80, 30), nullptr, 4.0, c.displayMM);
        EXPECT_NEAR(start.bottomOffset, c.offset, 1e-9);
        EXPECT_NEAR(start.facingDepth, c.offset, 1e-9);
        EXPECT_NEAR(start.edgeDistance, c.offset, 1e-9);
        EXPECT_NEAR(start.edgeDepth, c.edgeDepth, 1e-9);
    }
}

// An existing set-up reopens with the offsets it was made with, so OK with
// nothing changed leaves both stocks where they are, also when the block is
// not centred on the part in Z.
TEST(QuickFlipLayout, AnExistingSetUpReopensWithItsOwnOffsets)
{
    struct Case
    {
        const char* name;
        tl::Bounds geometry;
        Point stockSize;
        QuickFlipOffsets offsets;
    };
    // The two boxes hold enough to recover three of the offsets. In the second case the gap is -10
    // - (-15) = 5, the facing is (-15 + 25) - 9 = 1, and the inset is (50 - 44) / 2 = 3. The edge
    // depth leaves no trace in the boxes, so it is handed over separately.
    const Case cases[] = {
        {"worked example", tl::Bounds(Point(5, 5, 0), Point(95, 75, 20)), Point(100, 80, 30), {2, 2, 2, 8}},
        {"offsets all different",
         tl::Bounds(Point(-20, 10, -10), Point(20, 40, 5)),
         Point(50, 40, 25),
         {5, 1, 3, 6}},
        {"block as thick as the part",
         tl::Bounds(Point(0, 0, 0), Point(10, 10, 10)),
         Point(14, 14, 10),
         {0, 0.5, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QuickFlipLayout made = MakeQuickFlipLayout(c.geometry, c.stockSize, c.offsets);
        // The shown unit may only affect defaults, so offsets read back from a stock must come out
        // the same both ways.
        for (bool displayMM : {true, false}) {
            const QuickFlipOffsets start =
                QuickFlipStartOffsets(c.geometry, c.stockSize, made.bottom, c.offsets.edgeDepth, displayMM);
            EXPECT_NEAR(start.bottomOffset, c.offsets.bottomOffset, kTol);
            EXPECT_NEAR(start.facingDepth, c.offsets.facingDepth, kTol);
            EXPECT_NEAR(start.edgeDistance, c.offsets.edgeDistance, kTol);
            EXPECT_NEAR(start.edgeDepth, c.offsets.edgeDepth, kTol);
            // Building once more from the recovered offsets proves the round trip on the stocks
            // themselves, not just on the four numbers.
            const QuickFlipLayout again = MakeQuickFlipLayout(c.geometry, c.stockSize, start);
            ExpectPoint(again.top->GetBounds().GetMin(), made.top->GetBounds().GetMin(), "top min");
            ExpectPoint(again.top->GetBounds().GetMax(), made.top->GetBounds().GetMax(), "top max");
            ExpectPoint(again.bottom->GetBounds().GetMin(), made.bottom->GetBounds().GetMin(), "bottom min");
            ExpectPoint(again.bottom->GetBounds().GetMax(), made.bottom->GetBounds().GetMax(), "bottom max");
        }
        // Without a stock-edge pass the edge depth is the default of the unit.
        EXPECT_NEAR(
            QuickFlipStartOffsets(c.geometry, c.stockSize, made.bottom, std::nullopt, false).edgeDepth, 9.525,
            1e-9);
    }
}

} // namespace
