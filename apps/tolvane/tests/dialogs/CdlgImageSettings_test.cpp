// The image import settings' recomputations and OK checks, without a window.
#include "dialogs/ImageSettingsRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Verdict = ImageSettingsRules::Verdict;

// A 1000 by 500 pixel image shown 200 mm wide.
ImageSettingsRules Image(bool displayMM = true)
{
    // The members agree with each other: 1000 / 200 and 500 / 100 both give 5 pixels per
    // millimetre. Tests that change one of them break that agreement on purpose.
    ImageSettingsRules s;
    s.imageWidth = 1000;
    s.imageHeight = 500;
    s.xSize = 200;
    s.ySize = 100;
    s.zSize = 10;
    s.pixelsPerMM = 5;
    s.displayMM = displayMM;
    return s;
}

// The density is stored per millimetre whatever the display unit; only these two conversions apply
// the factor 25.4, and 5 x 25.4 = 127 must come back as 5.
TEST(ImageSettingsRules, DensityShownPerMillimetreOrPerInch)
{
    EXPECT_DOUBLE_EQ(Image(true).ShownDensity(), 5);
    EXPECT_DOUBLE_EQ(Image(false).ShownDensity(), 127);
    EXPECT_DOUBLE_EQ(Image(false).DensityFromShown(127), 5);
    EXPECT_DOUBLE_EQ(Image(true).DensityFromShown(5), 5);
}

TEST(ImageSettingsRules, TypingKeepsTheAspectAndTheDensityFollowsUnlessResizing)
{
    struct Case
    {
        const char* name;
        char field; // 'x', 'y' or 'd' (density per millimetre)
        double typed;
        bool resize;
        double x, y, density;
    };
    // The image's 1000 by 500 pixels fix the proportion at 2 to 1. Typing Y 50 gives X 100 and
    // density 1000 / 100 = 10, X 400 gives Y 200 and 1000 / 400 = 2.5, and density 2 gives 500 by
    // 250. While resizing, the two sizes still follow each other but the density neither follows
    // nor leads.
    const std::vector<Case> cases = {
        {"Y typed", 'y', 50, false, 100, 50, 10},
        {"X typed", 'x', 400, false, 400, 200, 2.5},
        {"density typed", 'd', 2, false, 500, 250, 2},
        {"X typed while resizing keeps the density", 'x', 400, true, 400, 200, 5},
        {"Y typed while resizing keeps the density", 'y', 50, true, 100, 50, 5},
        {"density typed while resizing changes nothing", 'd', 2, true, 200, 100, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageSettingsRules s = Image();
        if (c.field == 'x') s.XSizeTyped(c.typed, c.resize);
        if (c.field == 'y') s.YSizeTyped(c.typed, c.resize);
        if (c.field == 'd') s.DensityTyped(c.typed, c.resize);
        EXPECT_DOUBLE_EQ(s.xSize, c.x);
        EXPECT_DOUBLE_EQ(s.ySize, c.y);
        EXPECT_DOUBLE_EQ(s.pixelsPerMM, c.density);
    }
}

TEST(ImageSettingsRules, ClearingAllowResizeMakesTheDensityFollowXAgain)
{
    ImageSettingsRules s = Image();
    s.allowResize = true;
    s.pixelsPerMM = 8;
    EXPECT_FALSE(s.ResizeBoxRead(true)) << "still ticked: nothing changes";
    EXPECT_DOUBLE_EQ(s.pixelsPerMM, 8);
    // Only the change from ticked to cleared returns true, which tells the caller that the density
    // was recomputed, here to 1000 / 200 = 5, and has to be shown again.
    EXPECT_TRUE(s.ResizeBoxRead(false));
    EXPECT_DOUBLE_EQ(s.pixelsPerMM, 5);
    EXPECT_FALSE(s.allowResize);
    s.pixelsPerMM = 8;
    EXPECT_FALSE(s.ResizeBoxRead(true)) << "ticking changes nothing";
    EXPECT_DOUBLE_EQ(s.pixelsPerMM, 8);
}

// CheckOK changes the object as well as judging it: pixel counts, density and the resize flag are
// updated on the way. Each case therefore lists the state expected afterwards next to the verdict.
TEST(ImageSettingsRules, OkChecksDensityPixelCountsAndTheHighDensityQuestion)
{
    struct Case
    {
        const char* name;
        bool displayMM;
        bool resize;
        double x, y, density;
        int imageWidth;
        Verdict verdict;
        int width, height; // pixel counts afterwards
        double densityAfter;
    };
    // Turns a density per inch into the stored density per millimetre: 300 per inch is about
    // 11.81.
    const double perInch = 1 / 25.4;
    // Counts are cut, not rounded: 100 x 5.9055 = 590.55 gives 590. A density of -3 is refused
    // before the raise to 1 could hide it. The product 4e12 does not fit an int, so the count is
    // held at 90000, which is already too large. In inch display 11.8 is 299.72 per inch and
    // passes.
    const std::vector<Case> cases = {
        {"resize: counts from size x density", true, true, 200, 100, 5.9055, 1000, Verdict::Accept, 1181, 590,
         5.9055},
        {"resize: density raised to 1", true, true, 200, 100, 0.5, 1000, Verdict::Accept, 200, 100, 1},
        {"no resize: the image's counts", true, false, 200, 100, 5, 1000, Verdict::Accept, 1000, 500, 5},
        {"zero density", true, false, 200, 100, 0, 1000, Verdict::DensityNotPositive, 1000, 500, 0},
        {"negative density", true, true, 200, 100, -3, 1000, Verdict::DensityNotPositive, 1000, 500, -3},
        {"89999 pixels pass", true, true, 89999, 10, 1, 1000, Verdict::Accept, 89999, 10, 1},
        {"90000 pixels refused", true, true, 90000, 10, 1, 1000, Verdict::TooLarge, 90000, 10, 1},
        {"far beyond the int range refused, count clamped", true, true, 1e12, 1e12, 4, 1000,
         Verdict::TooLarge, 90000, 90000, 4},
        {"the image's own 90000 refused", true, false, 90000, 10, 1, 90000, Verdict::TooLarge, 90000, 500, 1},
        {"resize to no pixels refused", true, true, 0, 100, 5, 1000, Verdict::NoPixels, 0, 500, 5},
        {"12 per mm passes", true, false, 200, 100, 12, 1000, Verdict::Accept, 1000, 500, 12},
        {"12.1 per mm asks", true, false, 200, 100, 12.1, 1000, Verdict::AskHighDensity, 1000, 500, 12.1},
        {"300 per inch passes", false, false, 200, 100, 300 * perInch, 1000, Verdict::Accept, 1000, 500,
         300 * perInch},
        {"301 per inch asks", false, false, 200, 100, 301 * perInch, 1000, Verdict::AskHighDensity, 1000, 500,
         301 * perInch},
        {"11.8 per mm (under 300 per inch) passes in inch display", false, false, 200, 100, 11.8, 1000,
         Verdict::Accept, 1000, 500, 11.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageSettingsRules s = Image(c.displayMM);
        s.xSize = c.x;
        s.ySize = c.y;
        s.pixelsPerMM = c.density;
        // Set after the sizes and without adjusting them, so that the case without resizing can
        // reach 90000 through the image's own width.
        s.imageWidth = c.imageWidth;
        EXPECT_EQ(s.CheckOK(c.resize), c.verdict);
        EXPECT_EQ(s.imageWidth, c.width);
        EXPECT_EQ(s.imageHeight, c.height);
        EXPECT_DOUBLE_EQ(s.pixelsPerMM, c.densityAfter);
        // The flag is not asserted after a density refusal. Under every other verdict, refusals
        // included, it equals the box.
        if (c.verdict != Verdict::DensityNotPositive) {
            EXPECT_EQ(s.allowResize, c.resize);
        }
    }
}

} // namespace
