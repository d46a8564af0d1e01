/*
 * Covers two grid types that treat bad input differently: CZData throws a tl::Exception with a
 * fixed message, while dimensioned_data_map answers with false or a null pointer. The first group
 * checks storage order, range checks and resizing by comparing message texts; the second checks
 * initialisation, conversion between world and cell positions, and raising cells. In both, a
 * refused operation must leave size and contents as they were, so the tests read the grid again
 * after a failure.
 */
#include "tl/grid/ZData.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// The message of the tl::Exception `action` throws, or "" when it throws none.
std::string ThrownMessage(const std::function<void()>& action)
{
    // Only tl::Exception is caught, so another exception type escapes and fails the test instead
    // of passing for an empty message.
    try {
        action();
    } catch (const tl::Exception& e) {
        return e.message;
    }
    return "";
}

// The texts are compared in full, so rewording one in the grid class breaks these tests. Only the
// y check of the const accessor has its own wording; a bad x gives the same text from the const
// and non-const forms.
const char* const kGetX = "CZData::GetData- x > Width or < 0";
const char* const kGetY = "CZData::GetData- y > Height or < 0";
const char* const kConstY = "CZData::GetData const- y > Height or < 0";
const char* const kSetX = "CZData::SetData- x > Width or < 0";
const char* const kSetY = "CZData::SetData- y > Height or < 0";

TEST(ZDataTest, CellsAreStoredRowByRow)
{
    CZData<int> grid(3, 2, 0);
    // Each value encodes its own cell, 10 * y + x, so mixing up x and y would be noticed.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) grid.SetData(x, y, 10 * y + x);
    const CZData<int>& read = grid;
    EXPECT_EQ(read.GetData(2, 0), 2);
    EXPECT_EQ(read.GetValue(0, 1), 10);
    // The last cell of row 0 and the first of row 1 are neighbours in memory: with width 3 they
    // sit at 0 * 3 + 2 = 2 and 1 * 3 + 0 = 3.
    EXPECT_EQ(&grid.GetData(0, 1), &grid.GetData(2, 0) + 1);

    // The non-const accessor returns a reference, so assigning to it changes the grid.
    grid.GetData(1, 1) = 99;
    EXPECT_EQ(grid.GetValue(1, 1), 99);

    // The copy owns its cells: it keeps 99 after the original is set to 5.
    CZData<int> copy = grid;
    grid.SetData(1, 1, 5);
    EXPECT_EQ(copy.GetValue(1, 1), 99);
    EXPECT_EQ(copy.GetWidth(), 3);
    EXPECT_EQ(copy.GetHeight(), 2);
}

TEST(ZDataTest, AccessorsRejectIndicesOutOfRange)
{
    struct Case
    {
        const char* name;
        int width;
        int height;
        int x;
        int y;
        const char* getMessage;
        const char* constMessage;
        const char* setMessage;
    };
    // x is tested before y, so (7, -4) reports x, and the empty grid, where both are out of range,
    // does too. An empty message marks the row in which nothing may throw.
    const std::vector<Case> cases = {
        {"empty grid", 0, 0, 0, 0, kGetX, kGetX, kSetX},
        {"x equal to width", 3, 2, 3, 0, kGetX, kGetX, kSetX},
        {"negative x", 3, 2, -1, 1, kGetX, kGetX, kSetX},
        {"y equal to height", 3, 2, 2, 2, kGetY, kConstY, kSetY},
        {"negative y", 3, 2, 0, -1, kGetY, kConstY, kSetY},
        {"both bad: x wins", 3, 2, 7, -4, kGetX, kGetX, kSetX},
        {"far corner is valid", 3, 2, 2, 1, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZData<float> grid(c.width, c.height, 1.5f);
        // The const reference selects the const overload, whose message for a bad y differs.
        const CZData<float>& constGrid = grid;
        EXPECT_EQ(ThrownMessage([&] { grid.GetData(c.x, c.y); }), c.getMessage);
        EXPECT_EQ(ThrownMessage([&] { constGrid.GetData(c.x, c.y); }), c.constMessage);
        EXPECT_EQ(ThrownMessage([&] { constGrid.GetValue(c.x, c.y); }), c.constMessage);
        EXPECT_EQ(ThrownMessage([&] { grid.SetData(c.x, c.y, 7.0f); }), c.setMessage);
        // A refused store leaves every cell alone.
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // In the valid row this cell has just received 7, so it is left out of the check
                // for the old fill.
                if (x == c.x && y == c.y) continue;
                EXPECT_EQ(grid.GetValue(x, y), 1.5f);
            }
        }
    }
}

TEST(ZDataTest, BoolGridIsRangeCheckedToo)
{
    CZData<bool> mask(2, 2, false);
    mask.SetData(1, 1, true);
    EXPECT_TRUE(mask.GetValue(1, 1));
    EXPECT_FALSE(mask.GetValue(0, 1));
    // The mask is not const, yet the const wording is expected, because GetValue reports through
    // the const accessor.
    EXPECT_EQ(ThrownMessage([&] { mask.GetValue(0, 2); }), kConstY);
}

TEST(ZDataTest, SetSizeReplacesEveryCellByTheFill)
{
    CZData<int> grid(2, 2, 3);
    grid.SetData(1, 0, 8);
    // Cell (1, 0) exists in both sizes, but its 8 must not survive: resizing refills the grid and
    // does not carry old cells over.
    grid.SetSize(3, 1, 4);
    EXPECT_EQ(grid.GetWidth(), 3);
    EXPECT_EQ(grid.GetHeight(), 1);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(grid.GetValue(x, 0), 4);
}

TEST(ZDataTest, RefusedSizesThrowAndLeaveTheGridUnchanged)
{
    struct Case
    {
        const char* name;
        int width;
        int height;
        const char* message;
    };
    // INT_MAX squared wraps in 32 bits and exceeds any vector of doubles.
    const std::vector<Case> cases = {
        {"negative width", -1, 4, "CZData::SetSize- negative size"},
        {"negative height", 4, -3, "CZData::SetSize- negative size"},
        {"count beyond any allocation", INT_MAX, INT_MAX, "CZData::SetSize- too many cells"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZData<double> grid(2, 1, 6.0);
        EXPECT_EQ(ThrownMessage([&] { grid.SetSize(c.width, c.height, 0.0); }), c.message);
        EXPECT_EQ(grid.GetWidth(), 2);
        EXPECT_EQ(grid.GetHeight(), 1);
        EXPECT_EQ(grid.GetValue(1, 0), 6.0);
        // The constructor must refuse the same sizes with the same text, including the SetSize
        // prefix.
        EXPECT_EQ(ThrownMessage([&] { CZData<double> made(c.width, c.height, 0.0); }), c.message);
    }
}

TEST(DimensionedDataMapTest, NewMapIsEmptyWithNegativeCellSize)
{
    dimensioned_data_map<float> map;
    // The negative cell size marks a map that has not been initialised; a usable size is set by
    // Init.
    EXPECT_EQ(map.GetCellSize(), -1.0);
    EXPECT_EQ(map.GetWidth(), 0);
    EXPECT_EQ(map.GetHeight(), 0);
    EXPECT_EQ(map.GetData(0, 0), nullptr);
}

TEST(DimensionedDataMapTest, InitRefusesBadSizesWithoutChangingTheMap)
{
    dimensioned_data_map<float> map;
    ASSERT_TRUE(map.Init(1.0, 2.0, 4, 3, 0.5, 7.0f));
    // Init reports refusal by returning false where CZData would throw. The checks below confirm
    // that size, cell size, origin and the far corner cell still come from the first call.
    EXPECT_FALSE(map.Init(0.0, 0.0, -4, 3, 1.0, 0.0f));
    EXPECT_FALSE(map.Init(0.0, 0.0, INT_MAX, INT_MAX, 1.0, 0.0f));
    EXPECT_EQ(map.GetWidth(), 4);
    EXPECT_EQ(map.GetHeight(), 3);
    EXPECT_EQ(map.GetCellSize(), 0.5);
    EXPECT_EQ(map.GetOriginX(), 1.0);
    EXPECT_EQ(*map.GetData(3, 2), 7.0f);
}

TEST(DimensionedDataMapTest, OutsideCellsGiveNullOrFalse)
{
    dimensioned_data_map<float> map;
    ASSERT_TRUE(map.Init(0.0, 0.0, 3, 2, 1.0, 0.0f));
    // Valid indices run from 0 to 2 in x and from 0 to 1 in y, so 3 is the first bad x and 2 the
    // first bad y.
    EXPECT_EQ(map.GetData(3, 0), nullptr);
    EXPECT_EQ(map.GetData(0, -1), nullptr);
    EXPECT_FALSE(map.SetData(-1, 0, 5.0f));
    EXPECT_FALSE(map.InRange(0, 2));
    EXPECT_TRUE(map.SetData(2, 1, 5.0f));
    ASSERT_NE(map.GetData(2, 1), nullptr);
    EXPECT_EQ(*map.GetData(2, 1), 5.0f);
}

TEST(DimensionedDataMapTest, WorldToCellRoundsToTheNearestCentre)
{
    dimensioned_data_map<float> map;
    ASSERT_TRUE(map.Init(10.0, 20.0, 4, 4, 2.0, 0.0f));
    struct Case
    {
        const char* name;
        double wx;
        double wy;
        int x;
        int y;
        bool inside;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With origin 10 and cells of 2, x = 13 gives (13 - 10) / 2 = 1.5 and goes up to 2, while 8.9
    // gives -0.55 and goes to -1. Values too large for an int stop at its limits, and NaN becomes
    // INT_MIN, so neither can look like a valid cell.
    const std::vector<Case> cases = {
        {"cell centre", 12.0, 24.0, 1, 2, true},
        {"halfway goes up", 13.0, 25.0, 2, 3, true},
        {"just below halfway", 12.999, 24.999, 1, 2, true},
        {"more than half a cell below the origin", 8.9, 20.0, -1, 0, false},
        {"past the last cell", 17.0, 20.0, 4, 0, false},
        {"far away saturates", 1e300, -1e300, INT_MAX, INT_MIN, false},
        {"NaN is outside", nan, 20.0, INT_MIN, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both indices are written even when the position is outside, so callers can see on which
        // side it fell.
        int x = 99;
        int y = 99;
        EXPECT_EQ(map.WorldToCell(c.wx, c.wy, x, y), c.inside);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    double wx = 0.0;
    double wy = 0.0;
    // No range check in this direction: column -1 and row 5 lie off the 4 x 4 map but still
    // convert, to 10 - 2 = 8 and 20 + 5 * 2 = 30.
    EXPECT_TRUE(map.CellToWorld(-1, 5, wx, wy));
    EXPECT_EQ(wx, 8.0);
    EXPECT_EQ(wy, 30.0);
}

TEST(DimensionedDataMapTest, SetMaxOnlyRaisesCellsInside)
{
    struct Case
    {
        const char* name;
        int x;
        int y;
        float z;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is not greater than anything, so it cannot replace a height. An index outside the map is
    // dropped silently, as SetMax gives no result to check.
    const std::vector<Case> cases = {
        {"higher raises", 1, 1, 3.5f, 3.5f},      {"equal keeps", 1, 1, 2.0f, 2.0f},
        {"lower keeps", 1, 1, -1.0f, 2.0f},       {"NaN keeps", 1, 1, nan, 2.0f},
        {"outside is ignored", 2, 1, 9.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dimensioned_data_map<float> map;
        ASSERT_TRUE(map.Init(0.0, 0.0, 2, 2, 1.0, 2.0f));
        map.SetMax(c.x, c.y, c.z);
        EXPECT_EQ(*map.GetData(1, 1), c.expected);
        // A neighbouring cell is read as well, to catch a write that lands in the wrong place.
        EXPECT_EQ(*map.GetData(1, 0), 2.0f);
    }
}

} // namespace
