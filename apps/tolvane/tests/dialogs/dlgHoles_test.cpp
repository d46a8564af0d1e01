// The hole list's texts and rules without a window: the cells of a row in
// both units, the count label, the context menu's items by state and the
// holes that count as one diameter.
#include "dialogs/dlgHoles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the functions behind the hole list on plain hole values: HoleCellText for one cell,
// HoleCountText for the label, HoleMenuItems for the context menu and HolesOfDiameter for the
// holes of one size. None of them needs a dialog, because unit, top height, counts and tolerance
// are passed in as arguments. The expected menu ids and hole indices are compared as ordered
// lists, so a change of order fails as well.
hole ListedHole(double diameter, bool enabled = true)
{
    hole h;
    h.diameter = diameter;
    h.enabled = enabled;
    return h;
}

TEST(HoleListRules, CellsInBothUnits)
{
    hole h;
    h.p = Point2d(12.7, -2.5);
    h.diameter = 25.4;
    // The depth is measured from the top passed to HoleCellText: 20.0 - 4.6 = 15.4 mm, or 0.606
    // in.
    h.zmin = 4.6;
    h.zmax = 20.0;
    h.type = 1;
    struct Case
    {
        const char* name;
        // Columns 1 to 4 are diameter, location, depth and type. Column 0 and numbers past the
        // last column give an empty text instead of an error.
        int column;
        bool mm;
        std::wstring text;
    };
    const Case cases[] = {
        {"diameter in mm", 1, true, L"25.400"},
        {"diameter in inches", 1, false, L"1.000"},
        {"location: two blanks before the comma", 2, true, L"12.700  , -2.500"},
        {"location in inches", 2, false, L"0.500  , -0.098"},
        {"depth below the top", 3, true, L"15.400"},
        {"depth in inches", 3, false, L"0.606"},
        {"type", 4, true, L"Blind"},
        {"enabled column is not filled from the hole", 0, true, L""},
        {"no such column", 5, true, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HoleCellText(h, c.column, 20.0, c.mm), c.text);
    }
}

TEST(HoleListRules, TypeNames)
{
    // Type 0 is shown as "ERROR", while numbers outside 0 to 3 leave the cell empty.
    const std::pair<int, std::wstring> cases[] = {
        {0, L"ERROR"}, {1, L"Blind"}, {2, L"Thru"}, {3, L"Countersink"}, {4, L""}, {-1, L""},
    };
    for (const auto& [type, text] : cases) {
        SCOPED_TRACE(type);
        hole h;
        h.type = type;
        EXPECT_EQ(HoleCellText(h, 4, 0.0, true), text);
    }
}

TEST(HoleListRules, CountLabel)
{
    // No holes still gives a full sentence with two zeros, not an empty label.
    EXPECT_EQ(HoleCountText({}), L"0 of 0 Holes Selected");
    EXPECT_EQ(HoleCountText({ListedHole(1), ListedHole(2, false), ListedHole(3)}), L"2 of 3 Holes Selected");
    EXPECT_EQ(HoleCountText({ListedHole(1, false)}), L"0 of 1 Holes Selected");
}

TEST(HoleListRules, MenuItemsFollowTheEnabledCountOfAllHoles)
{
    struct Case
    {
        const char* name;
        // The menu depends on these two totals alone, not on the state of the clicked hole. With 3
        // holes and 1 enabled, all six items appear, even those that would change nothing for that
        // hole.
        std::size_t count;
        std::size_t enabled;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"no holes", 0, 0, {}},
        {"all enabled", 3, 3, {kHoleMenuDisableAll, kHoleMenuDisableDiameter, kHoleMenuDisable}},
        {"none enabled", 3, 0, {kHoleMenuEnableAll, kHoleMenuEnableDiameter, kHoleMenuEnable}},
        {"some enabled",
         3,
         1,
         {kHoleMenuEnableAll, kHoleMenuDisableAll, kHoleMenuEnableDiameter, kHoleMenuDisableDiameter,
          kHoleMenuEnable, kHoleMenuDisable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> ids;
        for (const HoleMenuItem& item : HoleMenuItems(c.count, c.enabled)) ids.push_back(item.id);
        EXPECT_EQ(ids, c.ids);
    }
    // One of two enabled is the mixed state, the one that yields every item, so all six texts can
    // be compared at once.
    const std::vector<HoleMenuItem> all = HoleMenuItems(2, 1);
    std::vector<std::string> texts;
    for (const HoleMenuItem& item : all) texts.emplace_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Enable All", "Disable All", "Enable This Diameter",
                                               "Disable This Diameter", "Enable", "Disable"}));
}

TEST(HoleListRules, ThisDiameterIsStrictlyWithinTheTolerance)
{
    struct Case
    {
        const char* name;
        std::vector<double> diameters;
        double diameter;
        double tolerance;
        // Indices into diameters in ascending order. The hole that gave the diameter is matched
        // too, as its difference is 0.
        std::vector<std::size_t> matched;
    };
    // In the first case 6.5 and 5.5 are exactly 0.5 from 6.0 and drop out, while 6.25 and 5.75
    // stay: indices 0, 3 and 4.
    const Case cases[] = {
        // Binary fractions, so that "exactly the tolerance apart" is exact.
        {"ends of the range excluded", {6.0, 6.5, 5.5, 6.25, 5.75, 6.75}, 6.0, 0.5, {0, 3, 4}},
        {"the callers' tolerance", {10.0, 10.004, 10.006, 9.996, 9.994}, 10.0, 0.005, {0, 1, 3}},
        {"nothing near", {3.0, 4.0}, 8.0, 0.005, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<hole> holes;
        for (double d : c.diameters) holes.push_back(ListedHole(d));
        EXPECT_EQ(HolesOfDiameter(holes, c.diameter, c.tolerance), c.matched);
    }
}

} // namespace
