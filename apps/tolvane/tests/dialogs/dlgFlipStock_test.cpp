// The quick-flip stock dialog's reading and checking of the typed stock
// size, without a window.
#include "dialogs/dlgFlipStock.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs one table of typed stock sizes through ReadFlipStock and compares both of its results: the
// stock point in millimetres and the failure with its field index and message. The point is filled
// even when an entry is refused, so each case states the size as well as the answer. Fields are
// judged in the order width, height, thickness, and the first refusal ends the judging.
TEST(FlipStockRules, ReadsTheStockSizeAndRefusesTheFirstValueOutOfRange)
{
    // Held until the test ends. The first case mixes "50,5" and "25.25", so both decimal marks
    // must be read under the same locale.
    tl::test::ScopedCommaLocale locale;
    struct Case
    {
        const char* name;
        std::array<std::wstring, 3> texts;
        bool isMM;
        // When false, nothing is refused, yet the texts are still converted: "abc", "-5" and
        // "7000" give 0, -5 and 7000 with field -1.
        bool report;
        // Inch entries are multiplied by 25.4, so 236.3 is expected as 6002.02; text without a
        // number is expected as 0.
        Point stock; // mm
        // Index into texts: 0 is the width, 1 the height, 2 the thickness.
        int field;   // -1: accepted
        std::wstring message;
    };
    // The limits depend on the unit and are not conversions of each other: 180 in is 4572 mm, so a
    // stock of 5000 mm passes in millimetres but is refused when typed in inches.
    const std::wstring mmLimits = L" must be between '0.000' and '6000.000'";
    const std::wstring inLimits = L" must be between '0.0000' and '180.0000'";
    const std::vector<Case> cases = {
        {"typed in mm, comma as decimal mark",
         {L"100", L"50,5", L"25.25"},
         true,
         true,
         {100, 50.5, 25.25},
         -1,
         L""},
        {"both mm limits accepted", {L"0", L"6000", L"6000.000"}, true, true, {0, 6000, 6000}, -1, L""},
        {"inch upper limit accepted", {L"180", L"1", L"0"}, false, true, {4572, 25.4, 0}, -1, L""},
        {"above the mm limit",
         {L"6000.01", L"1", L"1"},
         true,
         true,
         {6000.01, 1, 1},
         0,
         L"Stock Width" + mmLimits},
        {"6000 mm is above 180 in",
         {L"1", L"236.3", L"1"},
         false,
         true,
         {25.4, 6002.02, 25.4},
         1,
         L"Stock Height" + inLimits},
        {"negative thickness",
         {L"1", L"1", L"-0.5"},
         true,
         true,
         {1, 1, -0.5},
         2,
         L"Stock Thickness" + mmLimits},
        {"only the first failure",
         {L"1", L"-1", L"-1"},
         true,
         true,
         {1, -1, -1},
         1,
         L"Stock Height" + mmLimits},
        {"trailing text ignored", {L"12 mm", L"1", L"1"}, true, true, {12, 1, 1}, -1, L""},
        {"text without digits refused, not read as 0 that passes",
         {L"10", L"abc", L"5"},
         true,
         true,
         {10, 0, 5},
         1,
         L"Stock Height must be a number"},
        {"empty field refused",
         {L"", L"1", L"1"},
         false,
         true,
         {0, 25.4, 25.4},
         0,
         L"Stock Width must be a number"},
        {"without report nothing is checked", {L"abc", L"-5", L"7000"}, true, false, {0, -5, 7000}, -1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A start of -1 exposes a coordinate that was never written, except where a case itself
        // expects -1.
        Point stock(-1, -1, -1);
        const EntryFailure failure = ReadFlipStock(c.texts, c.isMM, c.report, stock);
        EXPECT_NEAR(stock.x, c.stock.x, 1e-9);
        EXPECT_NEAR(stock.y, c.stock.y, 1e-9);
        EXPECT_NEAR(stock.z, c.stock.z, 1e-9);
        EXPECT_EQ(failure.field, c.field);
        EXPECT_EQ(failure.message, c.message);
    }
}

} // namespace
