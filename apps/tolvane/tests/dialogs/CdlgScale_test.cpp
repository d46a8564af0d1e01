// The scale dialog's reading, writing and checking of factors, without a
// window.
#include "dialogs/CdlgScale.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ScaleFactorText, WrittenWithAPointAndReadWithEitherMark)
{
    // Under a comma locale a formatter that followed the locale would write "0,5", so the checks
    // for a point mean something.
    tl::test::ScopedCommaLocale locale;
    EXPECT_EQ(FormatScaleFactor(1.0), L"1");
    EXPECT_EQ(FormatScaleFactor(0.5), L"0.5");
    EXPECT_EQ(FormatScaleFactor(2.54), L"2.54");
    // At most four decimals are written, so a finer factor is rounded in its text.
    EXPECT_EQ(FormatScaleFactor(1.23456), L"1.2346");
    EXPECT_EQ(FormatScaleFactor(10), L"10") << "only zeros after the mark are dropped";

    struct Case
    {
        const char* name;
        std::wstring text;
        // Empty means the text could not be read. A number that reads but makes no sense as a
        // factor, such as -1, still comes back as a number.
        std::optional<double> factor;
    };
    // The text has to be one number from end to end apart from blanks around it, which rules out
    // "2x" and "1 2". 1e999 is well formed but larger than a double can hold, so it is not read as
    // infinity.
    const std::vector<Case> cases = {
        {"point", L"2.5", 2.5},
        {"comma", L"2,5", 2.5},
        {"blanks around", L"  3 ", 3},
        {"exponent", L"1e2", 100},
        {"plus sign", L"+2", 2},
        {"negative reads, the check refuses it", L"-1", -1},
        {"empty", L"", std::nullopt},
        {"letters", L"abc", std::nullopt},
        {"trailing junk", L"2x", std::nullopt},
        {"two numbers", L"1 2", std::nullopt},
        {"beyond double", L"1e999", std::nullopt},
        {"non-ASCII digit", L"\u0662", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseScaleFactor(c.text), c.factor);
    }
}

TEST(ScaleFactorText, UnreadableTextIsQuotedWithItsFirst80CharactersOnly)
{
    // Text within the limit is quoted whole and gets no ellipsis.
    EXPECT_EQ(UnreadableScaleFactorMessage(L"abc"), L"'abc' is not a number");
    EXPECT_EQ(UnreadableScaleFactorMessage(std::wstring(60000, L'z')),
              L"'" + std::wstring(80, L'z') + L"\u2026' is not a number");
}

TEST(ScaleFactorCheck, RefusesFactorsThatAreNotPositiveOrOverflowTheModel)
{
    // The limit for scaled corners, about 3.4e38, as the model's coordinates are floats.
    const double big = std::numeric_limits<float>::max();
    struct Case
    {
        const char* name;
        double factors[3];
        Point min, max;
        // 0, 1 and 2 stand for X, Y and Z; empty means the factors are accepted.
        std::optional<int> refusedAxis;
        std::wstring message;
    };
    // Each corner coordinate times its factor must fit a float: -1e9 times 1e30 is -1e39 and is
    // refused, while -100 times big / 100 lands on the limit and passes. Infinity is refused even
    // with all corners at 0. NaN is not greater than zero, so it gets that message. When Y is -1
    // and Z is 0, only Y is reported.
    const std::vector<Case> cases = {
        {"ordinary factors", {2, 0.5, 1}, {-10, -10, 0}, {10, 10, 5}, std::nullopt, L""},
        {"zero", {1, 0, 1}, {0, 0, 0}, {1, 1, 1}, 1, L"The Y scale factor must be greater than zero"},
        {"negative", {1, 1, -2}, {0, 0, 0}, {1, 1, 1}, 2, L"The Z scale factor must be greater than zero"},
        {"not a number",
         {std::nan(""), 1, 1},
         {0, 0, 0},
         {1, 1, 1},
         0,
         L"The X scale factor must be greater than zero"},
        {"infinite",
         {std::numeric_limits<double>::infinity(), 1, 1},
         {0, 0, 0},
         {0, 0, 0},
         0,
         L"The X scale factor makes the geometry too large"},
        {"corner beyond the float range",
         {1e30, 1, 1},
         {-1e9, 0, 0},
         {1, 1, 1},
         0,
         L"The X scale factor makes the geometry too large"},
        {"largest float itself fits", {1, 1, big / 100}, {0, 0, -100}, {0, 0, 1}, std::nullopt, L""},
        {"first fault in axis order",
         {1, -1, 0},
         {0, 0, 0},
         {1, 1, 1},
         1,
         L"The Y scale factor must be greater than zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refusal = CheckScaleFactors(c.factors, c.min, c.max);
        // Asserted because the lines below read both optionals; they must be filled or empty
        // together.
        ASSERT_EQ(refusal.has_value(), c.refusedAxis.has_value());
        // Accepted factors have no axis and no message to compare.
        if (!refusal) continue;
        EXPECT_EQ(refusal->axis, *c.refusedAxis);
        EXPECT_EQ(refusal->message, c.message);
    }
}

} // namespace
