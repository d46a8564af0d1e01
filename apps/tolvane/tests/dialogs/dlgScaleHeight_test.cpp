// The height scaling dialog's numbers, without a window.
#include "dialogs/dlgScaleHeight.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

namespace {

// Calls the number functions behind the height scaling dialog directly: writing a value, reading
// typed text in a live and a final form, and spreading a new size over top and bottom.
TEST(ScaleHeightNumbers, WrittenWithFourDecimalsAndReadLeniently)
{
    tl::test::ScopedCommaLocale locale;
    EXPECT_EQ(FormatScaleHeightValue(8), L"8.0000");
    EXPECT_EQ(FormatScaleHeightValue(-2.5), L"-2.5000");

    struct Case
    {
        const char* name;
        std::wstring text;
        // The live reading has a number for any text, so a lone minus counts as 0 while typing
        // goes on. The result keeps "no number" apart from zero, so that OK can leave the old
        // value.
        double live;                  // what the recomputation works with
        std::optional<double> result; // what OK hands back
    };
    const std::vector<Case> cases = {
        {"point", L"12.5", 12.5, 12.5},
        {"comma", L"12,5", 12.5, 12.5},
        {"leading number of longer text", L"7mm", 7, 7},
        {"negative", L"-3", -3, -3},
        {"mark first", L".5", 0.5, 0.5},
        {"empty counts as zero, hands back nothing", L"", 0, std::nullopt},
        {"letters", L"abc", 0, std::nullopt},
        {"a sign alone", L"-", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(ReadScaleHeightValue(c.text), c.live);
        EXPECT_EQ(ReadScaleHeightResult(c.text), c.result);
    }
}

TEST(ScaleHeightNumbers, SizeMovesTopAndBottomAboutTheirCentre)
{
    struct Case
    {
        const char* name;
        double max, min, size, newMin, newMax;
    };
    // The centre stays and each end lies half the size from it: 12 and 2 are centred on 7, so a
    // size of 4 gives 5 and 9. The size is not clamped: about centre 6, a size of -2 gives a
    // minimum of 7 and a maximum of 5.
    const std::vector<Case> cases = {
        {"shrink", 12, 2, 4, 5, 9},
        {"grow", 10, 2, 10, 1, 11},
        {"negative size puts the top below", 10, 2, -2, 7, 5},
        {"empty bottom counted as zero", 10, 0, 10, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order differs between the two sides: the function takes the maximum first but
        // returns the minimum first.
        const auto [min, max] = ScaleHeightFromSize(c.max, c.min, c.size);
        EXPECT_DOUBLE_EQ(min, c.newMin);
        EXPECT_DOUBLE_EQ(max, c.newMax);
    }
}

} // namespace
