/*
 * Checks how typed prompt text becomes a number and how a number becomes prompt text. The first
 * test covers the plain readers and the formatter, which have no range. The other two build a
 * LengthPrompt from a unit flag and two pairs of bounds, then take two separate paths through it:
 * Answer clamps an entry to the bounds, while Refusal returns a message and leaves the caller to
 * ask again.
 */
#include "controller/PromptText.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Under the comma locale the toolkit sets, a prompt still shows a point and
// reads either mark.
TEST(PromptText, ReadsTheLeadingNumberOrKeepsTheValueShown)
{
    tl::test::ScopedCommaLocale locale;
    struct Case
    {
        const char* name;
        std::wstring text;
        double number;
        // The integer reader drops the fraction toward zero, so -2.25 gives -2. A number too large
        // for 32 bits counts as unreadable and gives the fallback, though the double reader still
        // accepts it.
        int32_t integer;
    };
    const std::vector<Case> cases = {
        {"plain", L"12", 12, 12},
        {"trailing minus", L"12-", 12, 12},
        {"decimal point", L"1.5", 1.5, 1},
        {"decimal comma", L"1,5", 1.5, 1},
        {"blanks and plus", L"  +3", 3, 3},
        {"negative", L"-2.25", -2.25, -2},
        {"no number", L"abc", 9, 9},
        {"lone minus", L"-", 9, 9},
        {"empty", L"", 9, 9},
        {"integer beyond 32 bits", L"99999999999", 99999999999.0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fallback 9 is not a number typed in any row, so a result of 9 shows that the value
        // was kept.
        EXPECT_DOUBLE_EQ(ReadPromptDouble(c.text, 9), c.number);
        EXPECT_EQ(ReadPromptLong(c.text, 9), c.integer);
    }
    EXPECT_EQ(FormatPromptNumber(1.5, 3), L"1.500");
}

TEST(PromptText, LengthPromptsShowAndClampInTheDisplayUnit)
{
    struct Case
    {
        const char* name;
        bool mm;
        // The mm flag picks which pair of bounds applies; the rows leave the other pair at 0, 0.
        double lowerMM, upperMM, lowerIn, upperIn;
        double shown;
        std::wstring initial;
        std::wstring typed;
        double answer;
    };
    const std::vector<Case> cases = {
        {"mm within", true, 0, 100, 0, 4, 25.4, L"25.400", L"30", 30},
        {"inch within", false, 0, 100, 0, 4, 1, L"1.0000", L"2", 2},
        {"entry above clamped", false, 0, 0, 1, 10, 2, L"2.0000", L"50", 10},
        {"entry below clamped", true, 1, 10, 0, 0, 5, L"5.000", L"-3", 1},
        {"shown clamped", true, 1, 10, 0, 0, 0.5, L"1.000", L"x", 1},
        {"equal bounds: shown at the bound, entry taken as read", true, 2, 2, 0, 0, 7, L"2.000", L"50", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LengthPrompt prompt = LengthPrompt::For(c.mm, c.lowerMM, c.upperMM, c.lowerIn, c.upperIn);
        EXPECT_EQ(prompt.suffix, c.mm ? L" (mm)" : L" (in)");
        EXPECT_EQ(prompt.InitialText(c.shown), c.initial);
        // The value shown, already clamped, is the fallback for an entry without a number: 0.5
        // with bounds 1 to 10 is shown as 1.000, and typing "x" answers 1.
        EXPECT_DOUBLE_EQ(prompt.Answer(c.typed, prompt.Clamp(c.shown)), c.answer);
    }
}

TEST(PromptText, AnEntryOutsideTheRangeOrWithoutANumberIsRefusedByName)
{
    struct Case
    {
        const char* name;
        bool mm;
        const wchar_t* typed;
        std::wstring message; // empty: accepted
    };
    // The tolerance's ranges: 0.00025 to 0.15 mm, 0.0001 to 0.005 in.
    const std::wstring mmRange = L"Toolpath Tolerance must be between '0.00025' and '0.150'";
    // Inch bounds show four decimals. In the millimetre text three decimals would turn 0.00025
    // into 0.000, so that bound is expected in full.
    const std::wstring inchRange = L"Toolpath Tolerance must be between '0.0001' and '0.0050'";
    const std::vector<Case> cases = {
        {"within", true, L"0.05", L""},
        {"a bound itself", true, L"0.15", L""},
        {"above", true, L"5", mmRange},
        {"below", true, L"0.0001", mmRange},
        {"negative", true, L"-0.1", mmRange},
        {"letters", true, L"xyz", L"Toolpath Tolerance must be a number"},
        {"empty", true, L"", L"Toolpath Tolerance must be a number"},
        {"inches above", false, L"0.01", inchRange},
        {"inches within, comma", false, L"0,002", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LengthPrompt prompt = LengthPrompt::For(c.mm, 0.00025, 0.15, 0.0001, 0.005);
        EXPECT_EQ(prompt.Refusal(c.typed, PromptFieldName(L"Enter Toolpath Tolerance")), c.message);
    }
    // Text that does not begin with "Enter" comes back whole.
    EXPECT_EQ(PromptFieldName(L"Set new size (X)"), L"Set new size (X)");
    const LengthPrompt equal = LengthPrompt::For(true, 2, 2, 0, 0);
    EXPECT_EQ(equal.Refusal(L"50", L"Size"), L"") << "equal bounds take any number";
    // Equal bounds switch off the range check but not the need for a number.
    EXPECT_FALSE(equal.Refusal(L"abc", L"Size").empty());
}

} // namespace
