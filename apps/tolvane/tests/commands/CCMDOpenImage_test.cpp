// The arithmetic of a picture becoming a relief: how far a picture is
// reduced to the pixel density, the cell size that follows, and the bounds
// the settings are held to.
#include "commands/CCMDOpenImage.h"

#include <gtest/gtest.h>

namespace {

// The target width is the relief's x size times the density, and the rows follow from the
// picture's own proportions. The tall picture gets 10 x 10 = 100 columns and 1000 x 100 / 200 =
// 500 rows. A target equal to the present width already counts as no reduction.
TEST(ImageToRelief, ThePictureIsReducedToTheDensityButNeverEnlarged)
{
    struct Case
    {
        const char* name;
        double xSize;
        // A density of -1 leaves the picture at full size even though allowResize is true in that
        // row.
        double pixelsPerMM;
        bool allowResize;
        int width;
        int height;
        ImageReduction expected;
        // The columns are points with one gap fewer between them, so the size is divided by width
        // - 1: 200 / 1180 = 0.1695 for the first row. A single column would mean dividing by zero.
        // The 1.5 column target also shows that the fraction is cut off: rounded up it would be
        // two columns, which the last row accepts.
        double cellSize;
    };
    const double perInch150 = 150.0 / 25.4;
    const Case cases[] = {
        // 200 x 5.9055 = 1181.1 columns; 1181 x 2000 / 3000 = 787.3 rows.
        {"large picture at 150 per inch",
         200.0,
         perInch150,
         true,
         3000,
         2000,
         {1181, 787, true},
         0.1694915254237288},
        {"picture narrower than the target",
         200.0,
         perInch150,
         true,
         800,
         600,
         {800, 600, false},
         200.0 / 799},
        {"target equal to the width", 100.0, 10.0, true, 1000, 500, {1000, 500, false}, 100.0 / 999},
        {"resizing off", 200.0, perInch150, false, 3000, 2000, {3000, 2000, false}, 200.0 / 2999},
        {"resizing off, density -1", 200.0, -1.0, true, 3000, 2000, {3000, 2000, false}, 200.0 / 2999},
        {"tall picture", 10.0, 10.0, true, 200, 1000, {100, 500, true}, 10.0 / 99},
        // One target row or column would leave no cell size: no reduction.
        {"target one row high", 50.0, 1.0, true, 1000, 10, {1000, 10, false}, 50.0 / 999},
        {"target one column wide", 1.5, 1.0, true, 100, 100, {100, 100, false}, 1.5 / 99},
        {"target of two columns", 2.0, 1.0, true, 100, 100, {2, 2, true}, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageImportSettings settings;
        settings.xSize = c.xSize;
        settings.pixelsPerMM = c.pixelsPerMM;
        settings.allowResize = c.allowResize;
        const ImageReduction plan = PlanImageReduction(settings, c.width, c.height);
        EXPECT_EQ(plan.width, c.expected.width);
        EXPECT_EQ(plan.height, c.expected.height);
        EXPECT_EQ(plan.reduced, c.expected.reduced);
        // The cell size is taken from the planned width, not the picture's, so the relief keeps
        // its x size whether or not columns were dropped.
        EXPECT_NEAR(ReliefCellSize(c.xSize, plan.width), c.cellSize, 1e-15);
    }
}

// Each size is raised to its own minimum in place, 2.0 for x and y and 0.2 for z. Sizes at or
// above the minimum must come back unchanged, hence the exact comparisons.
TEST(ImageToRelief, SettingsAreHeldToTheirSmallestSizes)
{
    struct Case
    {
        const char* name;
        double x, y, z;
        double ex, ey, ez;
    };
    const Case cases[] = {
        {"below every bound", 1.0, 0.5, 0.1, 2.0, 2.0, 0.2},
        {"on the bounds", 2.0, 2.0, 0.2, 2.0, 2.0, 0.2},
        {"above", 200.0, 133.33333333333334, 10.0, 200.0, 133.33333333333334, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageImportSettings settings;
        settings.xSize = c.x;
        settings.ySize = c.y;
        settings.zSize = c.z;
        ClampImageSettings(settings);
        EXPECT_EQ(settings.xSize, c.ex);
        EXPECT_EQ(settings.ySize, c.ey);
        EXPECT_EQ(settings.zSize, c.ez);
    }
}

} // namespace
