/*
 * Checks the arithmetic that ties a stock box to the part inside it: on each axis the size equals
 * the part's extent plus a low and a high margin. Most tests begin with the same pair of boxes,
 * turned into sizes and margins, then make one edit and look at the axis it touched. Another turns
 * the edited margins back into a box placed around the part. The last one checks typed text by
 * itself, without any stock: fields 0 to 2 are the X, Y and Z sizes, and the margins follow from
 * 3.
 */
#include "dialogs/StockRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The part is 100 x 50 x 20 at the origin; the stock 10 mm larger on the
// left, 10 on the right, 5 front and back, 2 below and 3 above.
StockRules Start()
{
    const tl::Bounds part(Point(0, 0, 0), Point(100, 50, 20));
    const tl::Bounds stock(Point(-10, -5, -2), Point(110, 55, 23));
    return StockRules::FromBoxes(part, stock);
}

TEST(StockRules, FromBoxesGivesSizesAndMargins)
{
    const StockRules r = Start();
    EXPECT_DOUBLE_EQ(r.size[0], 120);
    EXPECT_DOUBLE_EQ(r.size[1], 60);
    EXPECT_DOUBLE_EQ(r.size[2], 25);
    EXPECT_DOUBLE_EQ(r.low[0], 10);
    EXPECT_DOUBLE_EQ(r.high[0], 10);
    // The Z margins differ, 2 below and 3 above, so swapping low and high would fail here, while
    // the equal X margins would hide it.
    EXPECT_DOUBLE_EQ(r.low[2], 2);
    EXPECT_DOUBLE_EQ(r.high[2], 3);
    EXPECT_DOUBLE_EQ(r.geometry[1], 50);
}

// When the size is not fixed, a changed margin changes the size. When it is fixed, the opposite
// margin makes up the difference.
TEST(StockRules, EditsKeepSizeEqualToPartPlusMargins)
{
    struct Case
    {
        const char* name;
        bool fixed;
        std::function<void(StockRules&)> edit;
        int axis;
        double size, low, high;
    };
    // With the size fixed at 120, a left margin of 15 leaves 120 - 100 - 15 = 5 on the right.
    // Entering a size splits the difference evenly: 90 gives (90 - 100) / 2 = -5 on each side, and
    // 25 gives 2.5 and 2.5 even though 2 and 3 already added up.
    const Case cases[] = {
        {"left margin raised, not fixed: size grows", false, [](StockRules& r) { r.SetLow(0, 15); }, 0, 125,
         15, 10},
        {"left margin raised, fixed: right margin drops", true, [](StockRules& r) { r.SetLow(0, 15); }, 0,
         120, 15, 5},
        {"back margin, fixed", true, [](StockRules& r) { r.SetHigh(1, 8); }, 1, 60, 2, 8},
        {"top margin, not fixed", false, [](StockRules& r) { r.SetHigh(2, 0); }, 2, 22, 2, 0},
        {"size smaller than the part: equal negative margins", false, [](StockRules& r) { r.SetSize(0, 90); },
         0, 90, -5, -5},
        {"unchanged size entered: margins made equal", true, [](StockRules& r) { r.SetSize(2, 25); }, 2, 25,
         2.5, 2.5},
        {"centre with 2 and 8", false,
         [](StockRules& r) {
             // Written directly, not through SetLow and SetHigh; 2 + 8 equals the former 5 + 5, so
             // the size of 60 still fits.
             r.low[1] = 2;
             r.high[1] = 8;
             r.Center(1);
         },
         1, 60, 5, 5},
        {"fit to geometry", true, [](StockRules& r) { r.FitToGeometry(); }, 0, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StockRules r = Start();
        // Set before the edit, which depends on it to choose between changing the size and
        // changing the other margin.
        r.fixed = c.fixed;
        c.edit(r);
        EXPECT_NEAR(r.size[c.axis], c.size, 1e-12);
        EXPECT_NEAR(r.low[c.axis], c.low, 1e-12);
        EXPECT_NEAR(r.high[c.axis], c.high, 1e-12);
        EXPECT_EQ(r.fixed, c.fixed);
    }
}

TEST(StockRules, TheStockBoxStartsAtThePartLessTheLowMargins)
{
    const tl::Bounds part(Point(0, 0, 0), Point(100, 50, 20));
    StockRules r = Start();
    // The size is not fixed after Start, so it grows to 125 and the right side stays at -15 + 125
    // = 110.
    r.SetLow(0, 15);
    const tl::Bounds box = r.StockBox(part);
    EXPECT_DOUBLE_EQ(box.GetMin().x, -15);
    EXPECT_DOUBLE_EQ(box.GetMax().x, 110);
    EXPECT_DOUBLE_EQ(box.GetMin().z, -2);
    EXPECT_DOUBLE_EQ(box.GetMax().z, 23);
}

// A size must be a number above zero, with no upper limit here, while a margin may be negative,
// which puts the stock's face inside the part.
TEST(StockRules, ABadEntryIsRefusedWithItsFieldAndRange)
{
    struct Case
    {
        const char* name;
        int field;
        bool mm;
        const wchar_t* typed;
        std::wstring message; // empty: accepted
    };
    const std::vector<Case> cases = {
        {"a size", 0, true, L"120", L""},
        {"a size beyond any machine is the machine question's", 0, true, L"100000", L""},
        {"letters in a size", 0, true, L"abc", L"X must be a number"},
        {"an empty size", 2, false, L"", L"Z must be a number"},
        {"a zero size", 1, true, L"0", L"Y must be greater than zero"},
        {"a negative size in inches", 2, false, L"-1", L"Z must be greater than zero"},
        {"a negative margin", 3, true, L"-5", L""},
        {"letters in a margin", 8, true, L"top", L"Top Margin (Z+) must be a number"},
        {"an empty margin", 5, false, L"", L"Front Margin (Y-) must be a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StockEntryMessage(c.field, c.typed, c.mm), c.message);
    }
}

} // namespace
