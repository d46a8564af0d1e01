/*
 * Checks that the two DPI values are averaged and turned into a factor of 1, 1.5 or 2, with 96 DPI
 * as 100 %.
 */
#include "gui/UIScale.h"

#include <gtest/gtest.h>

TEST(UIScale, LogicalResolutionGivesOneOfThreeSteps)
{
    struct Case
    {
        const char* name;
        double dpiX, dpiY, factor;
    };
    // 120 and 168 still belong to the lower step. 96 and 192 average to 144, which gives 1.5.
    const Case cases[] = {
        {"100 %", 96, 96, 1.0},
        {"125 % is still 1", 120, 120, 1.0},
        {"just above 125 %", 121, 121, 1.5},
        {"150 %", 144, 144, 1.5},
        {"175 % is still 1.5", 168, 168, 1.5},
        {"200 %", 192, 192, 2.0},
        {"250 % has no step above 2", 240, 240, 2.0},
        {"unequal axes are averaged first", 96, 192, 1.5},
        {"unequal axes below the first step", 72, 168, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.factor, UIScaleFactorFromDpi(c.dpiX, c.dpiY));
    }
}
