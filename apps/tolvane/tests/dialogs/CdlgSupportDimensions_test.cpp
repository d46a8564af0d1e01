// The support dimensions dialog's rules without a window: the strut's axis
// height for each choice of vertical position, and the remembered choice.
#include "dialogs/CdlgSupportDimensions.h"

#include "controller/Preferences.h"

#include <gtest/gtest.h>

namespace {

constexpr double kInset = 1e-8 * 25.4; // 1e-8 inch in millimetres

TEST(SupportDimensionsRules, PositionForEachAlignment)
{
    // A part from 0 to 10 mm with a strut 4 mm high.
    const Dimension top = Dimension::FromMM(10);
    const Dimension bottom = Dimension::FromMM(0);
    const Dimension other = Dimension::FromInch(0.5);
    struct Case
    {
        const char* name;
        int alignment;
        Dimension height;
        bool mm;
        double value;
    };
    const Case cases[] = {
        {"top: upper edge at the top, a hair inside", kSupportAtTop, Dimension::FromMM(4), true, 8 - kInset},
        {"middle", kSupportAtMiddle, Dimension::FromMM(4), true, 5},
        {"bottom: lower edge at the bottom, a hair inside", kSupportAtBottom, Dimension::FromMM(4), true,
         2 + kInset},
        {"other keeps the typed length and its unit", kSupportAtOther, Dimension::FromMM(4), false, 0.5},
        {"a height in inches is converted", kSupportAtTop, Dimension::FromInch(0.25), true,
         10 - 3.175 - kInset},
        {"below the range counts as top", -1, Dimension::FromMM(4), true, 8 - kInset},
        {"above the range counts as other", 9, Dimension::FromMM(4), false, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Dimension position = SupportPositionFor(c.alignment, c.height, top, bottom, other);
        EXPECT_EQ(position.IsMM(), c.mm);
        EXPECT_NEAR(position.GetVal(), c.value, 1e-12);
    }
    // The hair is really there: the top position is not the plain 8 mm.
    EXPECT_LT(SupportPositionFor(kSupportAtTop, Dimension::FromMM(4), top, bottom, other).GetMM(), 8.0);
    EXPECT_GT(SupportPositionFor(kSupportAtBottom, Dimension::FromMM(4), top, bottom, other).GetMM(), 2.0);
}

TEST(SupportDimensionsRules, StoredAlignmentIsCreatedReadAndClamped)
{
    struct Case
    {
        const char* name;
        const char* stored; // null: missing
        int expected;
    };
    const Case cases[] = {
        {"missing: middle", nullptr, 1}, {"top", "0", 0}, {"other", "3", 3}, {"below the range", "-4", 0},
        {"above the range", "7", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences prefs;
        if (c.stored) prefs.SetInt("SupportAlignment", std::stoi(c.stored));
        EXPECT_EQ(ReadSupportAlignment(prefs), c.expected);
        int32_t kept = -100;
        ASSERT_TRUE(prefs.GetInt("SupportAlignment", kept));
        // A missing choice is written; a stored one is left as it was.
        EXPECT_EQ(kept, c.stored ? std::stoi(c.stored) : 1);
    }
}

} // namespace
