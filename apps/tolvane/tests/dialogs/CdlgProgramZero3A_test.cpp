// The program zero dialog's grid and choice rules, without a window.
#include "dialogs/CdlgProgramZero3A.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ProgramZeroGrid, NinePlacesFollowThePictureAndItsCentring)
{
    struct Case
    {
        const char* name;
        int panelW, panelH;
        // Half of the room left over on each axis: (300 - 200) / 2 = 50 and (180 - 120) / 2 = 30,
        // while (201 - 200) / 2 is 0 in whole pixels.
        int ox, oy;
    };
    const std::vector<Case> cases = {
        {"96 DPI: the panel is the picture", 200, 120, 0, 0},
        {"150 %: the picture centred in a larger panel", 300, 180, 50, 30},
        {"odd growth truncates", 201, 121, 0, 0},
    };
    // Each row lies 30 pixels lower and further left; markers 60 apart.
    const int dx[] = {63, 123, 183, 33, 93, 153, 3, 63, 123};
    // Point 4, the second of the middle row, is at (93, 37), and in the 300 x 180 panel at (143,
    // 67).
    const int dy[] = {7, 7, 7, 37, 37, 37, 67, 67, 67};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<GridPoint> points = MakeProgramZeroGrid(c.panelW, c.panelH, 200, 120);
        ASSERT_EQ(points.size(), 9u);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(points[i].x, c.ox + dx[i]) << i;
            EXPECT_EQ(points[i].y, c.oy + dy[i]) << i;
            EXPECT_FALSE(points[i].marked);
        }
    }
}

TEST(ProgramZeroGrid, PicksTheFirstPointCloserThan25Pixels)
{
    // Distances run from a point's stored corner, not from the centre of its drawn marker.
    const std::vector<GridPoint> points = MakeProgramZeroGrid(200, 120, 200, 120);
    struct Case
    {
        const char* name;
        bool scaled; // the 300 x 180 panel of a 150 % screen
        int mx, my;
        int picked;
    };
    // The limit itself is outside: marker 8 is at y 67, so 91 is 24 away and hits, while 92 is 25
    // away and misses. (48, 22) is 15 pixels off in both directions from point 0 at (63, 7) and
    // from point 3 at (33, 37), about 21 from each, so only the order of the list decides.
    const std::vector<Case> cases = {
        {"on marker 4's corner", false, 93, 37, 4},
        {"20 pixels right of marker 4", false, 113, 37, 4},
        {"24 pixels below marker 8", false, 123, 91, 8},
        {"exactly 25 pixels from marker 8 is outside", false, 123, 92, -1},
        {"far from every marker", false, 199, 119, -1},
        {"between points 0 and 3 the lower index wins", false, 48, 22, 0},
        {"at 150 % the circles move with the picture", true, 143, 67, 4},
        {"at 150 % marker 6's unscaled place is empty", true, 3, 67, -1},
    };
    // Marker 6 moves from (3, 67) to (53, 97) here, some 58 pixels away from its old place.
    const std::vector<GridPoint> shifted = MakeProgramZeroGrid(300, 180, 200, 120);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& grid = c.scaled ? shifted : points;
        EXPECT_EQ(PickProgramZeroPoint(grid, c.mx, c.my), c.picked);
    }
}

TEST(ProgramZeroGrid, EachPlaceStandsForOnePairOfChoices)
{
    // The Y choice picks the row, 1 for places 0 to 2, 2 for 3 to 5 and 0 for 6 to 8; the X choice
    // picks the column in the order 0, 2, 1. A 3 on either axis, or a number that is no choice,
    // has no place.
    const struct
    {
        int xChoice, yChoice;
        int place;
    } cases[] = {
        {0, 1, 0}, {2, 1, 1}, {1, 1, 2},  {0, 2, 3},  {2, 2, 4},  {1, 2, 5},  {0, 0, 6},
        {2, 0, 7}, {1, 0, 8}, {3, 0, -1}, {0, 3, -1}, {3, 3, -1}, {7, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xChoice << ", " << c.yChoice);
        EXPECT_EQ(ProgramZeroPlaceFor(c.xChoice, c.yChoice), c.place);
        // The table is checked in the other direction too, but -1 is no index into it.
        if (c.place >= 0) {
            EXPECT_EQ(ProgramZeroPlaces()[c.place].xChoice, c.xChoice);
            EXPECT_EQ(ProgramZeroPlaces()[c.place].yChoice, c.yChoice);
        }
    }
}

TEST(ProgramZeroGrid, ChoicesGiveMinimumMaximumMiddleOrKeepTheValue)
{
    struct Case
    {
        const char* name;
        int choice;
        Dimension min, max, current;
        double expectedMM;
    };
    // 7 mm lies outside the -10 to 0 range used below, so a kept value cannot be mistaken for a
    // computed one.
    const Dimension current = Dimension::FromMM(7);
    const std::vector<Case> cases = {
        {"bottom", 0, Dimension::FromMM(-10), Dimension::FromMM(0), current, -10},
        {"top", 1, Dimension::FromMM(-10), Dimension::FromMM(0), current, 0},
        {"middle of -10 to 0 mm", 2, Dimension::FromMM(-10), Dimension::FromMM(0), current, -5},
        {"middle in inches", 2, Dimension::FromInch(0), Dimension::FromInch(2), current, 25.4},
        {"custom keeps the typed value", 3, Dimension::FromMM(-10), Dimension::FromMM(0), current, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Dimension d = ProgramZeroCoordinate(c.choice, c.min, c.max, c.current);
        EXPECT_NEAR(d.GetMM(), c.expectedMM, 1e-9);
        // A computed coordinate takes its unit from the minimum, a custom one from the value
        // already there. The middle of 0 and 2 in is 1 in, so it must measure 25.4 mm and still be
        // an inch value.
        EXPECT_EQ(d.IsInch(), c.choice == 3 ? c.current.IsInch() : c.min.IsInch())
            << "keeps the display unit";
    }
}

} // namespace
