// The maximum depth dialog's rules: depths from the stock and the entry's
// text, without a window.
#include "dialogs/dlgSetMaxDepth3.h"

#include <gtest/gtest.h>

#include <string>

#include <limits>

namespace {

// Tables of rows go through the dialog's free functions, and SCOPED_TRACE names the row that
// fails. Depths are plain doubles without a unit: the stock functions answer in the unit of the
// bounds they get, and formatting and parsing convert nothing. Parsing decides whether a text is a
// number at all, and the message function adds the limits of the chosen unit, so "-3" parses but
// "-5" is refused as an entry.
TEST(MaxDepthRules, TheStockGivesHalfOrAllOfItsHeight)
{
    struct Case
    {
        const char* name;
        tl::Bounds stock;
        double middle;
        double bottom;
    };
    tl::Bounds inches(Point(0, 0, -20), Point(50, 40, 0));
    // Scale changes the bounds in place: the height of 20 mm becomes 20 / 25.4 = 0.7874 inches,
    // and the expected depths shrink with it.
    inches.Scale(1 / 25.4);
    // Depth counts from the stock's own top and not from z = 0: a stock from z 3 to 15 is 12 high,
    // which gives 6 and 12.
    const Case cases[] = {
        {"top at zero, mm", tl::Bounds(Point(0, 0, -20), Point(50, 40, 0)), 10, 20},
        {"the same stock in inches", inches, 10 / 25.4, 20 / 25.4},
        {"raised stock", tl::Bounds(Point(-5, -5, 3), Point(5, 5, 15)), 6, 12},
        {"flat stock", tl::Bounds(Point(0, 0, 2), Point(1, 1, 2)), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(MaxDepthToStockMiddle(c.stock), c.middle, 1e-12);
        EXPECT_NEAR(MaxDepthToStockBottom(c.stock), c.bottom, 1e-12);
    }
}

TEST(MaxDepthRules, TheEntryShowsThreeDecimalsWithoutTrailingZeros)
{
    struct Case
    {
        const char* name;
        double depth;
        const wchar_t* text;
    };
    // Rounding comes before the zeros are dropped: 10 / 25.4 = 0.3937 gives 0.394. A value that
    // rounds to zero must lose its minus sign too, so -0.0001 shows as 0 and not as -0.
    const Case cases[] = {
        {"whole", 10, L"10"},
        {"rounded", 10 / 25.4, L"0.394"},
        {"trailing zeros dropped", 0.5, L"0.5"},
        {"three decimals", 1234.5678, L"1234.568"},
        {"negative", -3.25, L"-3.25"},
        {"a tiny negative is zero", -0.0001, L"0"},
        {"zero", 0, L"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatMaxDepth(c.depth), c.text);
    }
}

TEST(MaxDepthRules, TheEntryReadsOnlyANumber)
{
    struct Case
    {
        const char* name;
        std::wstring text;
        bool ok;
        double depth; // when ok
    };
    // The whole text has to be a plain decimal number. The standard conversion functions would
    // take "1e3", "nan" and "inf", and would stop quietly at the unit in "5mm", so these rows pin
    // the stricter rule.
    const Case cases[] = {
        {"whole", L"10", true, 10},
        {"comma as decimal mark", L"0,5", true, 0.5},
        {"blanks around", L"  2.5 ", true, 2.5},
        {"negative", L"-3", true, -3},
        {"plus sign", L"+4", true, 4},
        {"leading point", L".75", true, 0.75},
        {"empty", L"", false, 0},
        {"blanks only", L"   ", false, 0},
        {"no digits", L"abc", false, 0},
        {"a point alone", L".", false, 0},
        {"two points", L"1.2.3", false, 0},
        {"a unit", L"5mm", false, 0},
        {"exponent", L"1e3", false, 0},
        {"not a number", L"nan", false, 0},
        {"infinite", L"inf", false, 0},
        {"beyond a double", std::wstring(L"1") + std::wstring(400, L'0'), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No row expects 99, so any write to the depth on a refused text shows up, even a write of
        // 0.
        double depth = 99;
        EXPECT_EQ(ParseMaxDepth(c.text, depth), c.ok);
        EXPECT_DOUBLE_EQ(depth, c.ok ? c.depth : 99) << "a refused text leaves the depth alone";
    }
}

TEST(MaxDepthRules, ABadDepthIsRefusedWithWhatIsWrongWithIt)
{
    struct Case
    {
        const char* name;
        bool mm;
        std::wstring typed;
        std::wstring message; // empty: accepted
    };
    const std::wstring mm = L"Maximum Cutting Depth must be between '0.000' and '10000.000'";
    // The inch range is a limit of its own and not the millimetre one converted: 400 inches are
    // 10160 mm.
    const std::wstring inch = L"Maximum Cutting Depth must be between '0.0000' and '400.0000'";
    const std::wstring noNumber = L"Maximum Cutting Depth must be a number";
    // A 1 with 400 zeros does not parse, since a double ends near 1.8e308, yet it gets the range
    // message: it is a number, just too large. "5x" is no number and gets the other one.
    const Case cases[] = {
        {"a depth", true, L"12.5", L""},
        {"negative", true, L"-5", mm},
        {"letters", true, L"abc", noNumber},
        {"emptied", true, L"", noNumber},
        {"a number with letters after it", true, L"5x", noNumber},
        {"too deep in inches", false, L"500", inch},
        {"too long for a double", true, std::wstring(L"1") + std::wstring(400, L'0'), mm},
        {"inches", false, L"1,5", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MaxDepthEntryMessage(c.typed, c.mm), c.message);
    }
}

} // namespace
