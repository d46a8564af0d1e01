/*
 * Checks how holes are sorted into drill sizes and how the resulting drills get their tool
 * numbers. The first half feeds small hole lists to GroupHoles, which clusters them by diameter
 * and returns the largest deviation left, and tests the merging, sorting and rounding of groups.
 * The second half builds a fixed plan of three drills, lets NumberDrillGroups renumber it against
 * the job's cutters and an optional tool library, and then asks FindDrillNumberClash whether the
 * result holds. Both calls must get the same cutters, library and last argument, or the check
 * judges a different situation.
 */
#include "camlib/ops/DrillGroup.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/ToolLibrary.h"
#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

hole Hole(double x, double y, double diameter, double zmin = 0.0, double zmax = 1.0, bool enabled = true)
{
    hole h;
    h.p = Point2d(x, y);
    h.diameter = diameter;
    h.zmin = zmin;
    h.zmax = zmax;
    h.enabled = enabled;
    return h;
}

std::vector<hole> Holes(const std::vector<double>& diameters)
{
    std::vector<hole> holes;
    // Centres 10 apart keep the holes separate spots, far beyond the 0.127 tolerance the merging
    // test uses.
    for (std::size_t i = 0; i < diameters.size(); ++i) holes.push_back(Hole(10.0 * i, 0, diameters[i]));
    return holes;
}

std::vector<double> Diameters(const std::vector<DrillGroup>& groups)
{
    std::vector<double> d;
    for (const DrillGroup& g : groups) d.push_back(g.diameter);
    return d;
}

// The diameters of the holes in each group, each list sorted.
std::vector<std::vector<double>> Members(const std::vector<DrillGroup>& groups)
{
    std::vector<std::vector<double>> members;
    for (const DrillGroup& g : groups) {
        std::vector<double> d;
        for (const hole& h : g.holes) d.push_back(h.diameter);
        // Sorting makes a list comparable whatever order the holes were assigned in. The order of
        // the groups is left as it is, so a test with literal expectations sorts the groups first.
        std::sort(d.begin(), d.end());
        members.push_back(d);
    }
    return members;
}

// What the drill command does with the enabled holes of a part.
std::vector<DrillGroup> GroupLikeTheDrillCommand(const std::vector<hole>& holes, int& kUsed)
{
    std::vector<DrillGroup> groups;
    // If no count fits, the loop ends after k = 99 and `groups` holds that last attempt, so 99 is
    // still the count that was used.
    kUsed = 99;
    for (int k = 1; k < 100; ++k) {
        // Tries one group, then two, and so on, and stops at the first count whose error is below
        // 0.005, which keeps the number of drills low. Holes of 6.0 and 6.35 are at least 0.175
        // away from any single diameter, so they need k = 2 or more.
        if (GroupHoles(holes, k, groups, true, 100) < 0.005) {
            kUsed = k;
            break;
        }
    }
    SortDrillGroups(groups);
    RoundDrillGroups(groups, 2);
    return groups;
}

} // namespace

TEST(DrillGroup, NewGroupDefaults)
{
    // A new group already carries tool number 1, so several groups nobody has numbered all claim
    // tool 1. The numbering tests start from that state as {1, 1, 1}.
    const DrillGroup g;
    EXPECT_DOUBLE_EQ(g.diameter, 0.1);
    EXPECT_TRUE(g.holes.empty());
    EXPECT_EQ(g.toolNumber, 1);
    EXPECT_DOUBLE_EQ(g.breakThru, 0.0);
    EXPECT_DOUBLE_EQ(g.tipAngle, 0.0);
    EXPECT_TRUE(g.enabled);
    EXPECT_FALSE(g.spotDrill);
    EXPECT_DOUBLE_EQ(g.spotDepth, 0.0);
    EXPECT_DOUBLE_EQ(g.plungeRate, 10.0);
    EXPECT_EQ(g.rpm, 5000);
}

TEST(DrillGroup, MeanDeviationAndRounding)
{
    struct Case
    {
        std::string name;
        double diameter;
        std::vector<double> holes;
        int decimals;
        double mean;
        double deviation;
        double rounded;
    };
    const std::vector<Case> cases = {
        {"no holes", 0.3, {}, 2, 0.0, 0.0, 0.3},
        {"deviation on both sides, largest below", 5.0, {4.9, 5.05, 5.0}, 1, 4.983333333, 0.1, 5.0},
        {"three decimals round down", 0.12549, {0.125, 0.126}, 3, 0.1255, 0.00051, 0.125},
        {"half rounds away from zero", 2.5, {2.0, 3.0}, 0, 2.5, 0.5, 3.0},
        {"two decimals round down", 6.3549, {6.35}, 2, 6.35, 0.0049, 6.35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrillGroup g;
        g.diameter = c.diameter;
        for (double d : c.holes) g.holes.push_back(Hole(0, 0, d));
        EXPECT_NEAR(g.MeanDiameter(), c.mean, 1e-9);
        // The deviation is taken from the group's own diameter, not from the mean: with diameter
        // 5.0 and holes of 4.9, 5.05 and 5.0 it is 0.1, while the distance to the mean 4.9833
        // would be 0.0833. A group without holes gives 0 for both values.
        EXPECT_NEAR(g.MaxDeviation(), c.deviation, 1e-9);
        // Rounding comes last because it overwrites the hole diameters that the mean and the
        // deviation are computed from. 2.5 at 0 decimals gives 3, where rounding half to even
        // would give 2, and the holes of 2.0 and 3.0 both become 3.
        g.RoundDiameter(c.decimals);
        EXPECT_NEAR(g.diameter, c.rounded, 1e-9);
        for (const hole& h : g.holes) EXPECT_DOUBLE_EQ(h.diameter, g.diameter);
    }
}

TEST(DrillGroup, RoundDrillGroupsRoundsEveryGroupAndItsHoles)
{
    std::vector<DrillGroup> groups(2);
    groups[0].diameter = 0.12549;
    // Rounded by itself, 0.1258 would become 0.126. It must come out as 0.125, because holes take
    // the rounded diameter of their group (0.12549 to 0.125) and are not rounded one by one.
    groups[0].holes = {Hole(0, 0, 0.1251), Hole(5, 0, 0.1258)};
    groups[1].diameter = 3.17549;
    groups[1].holes = {Hole(9, 0, 3.17)};
    RoundDrillGroups(groups, 3);
    EXPECT_DOUBLE_EQ(groups[0].diameter, 0.125);
    EXPECT_DOUBLE_EQ(groups[1].diameter, 3.175);
    for (const DrillGroup& g : groups)
        for (const hole& h : g.holes) EXPECT_DOUBLE_EQ(h.diameter, g.diameter);
}

TEST(DrillGroup, MergeCoincidentHolesJoinsSpotsOnly)
{
    struct Expected
    {
        double x;
        double diameter;
        double zmin;
        double zmax;
    };
    struct Case
    {
        std::string name;
        std::vector<hole> holes;
        std::vector<Expected> result;
    };
    const double tol = 0.127;
    // Joined holes keep the diameter of the first one in the list, not the smallest or largest: 6,
    // 8, 4 and 2 at one centre give 6. The height ranges are united, so 2..3, 1..2, 5..6 and -1..0
    // give -1..6. The hole at x = 20 that stands between them in the list must not keep the last
    // one from joining.
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"counterbore and its hole become one spot",
         {Hole(0, 0, 6, 0, 5), Hole(0, 0, 10, 4, 8)},
         {{0, 6, 0, 8}}},
        {"three in a row at one centre among others",
         {Hole(0, 0, 6, 2, 3), Hole(0.1, 0, 8, 1, 2), Hole(0, 0.05, 4, 5, 6), Hole(20, 0, 3, 0, 1),
          Hole(0, 0, 2, -1, 0)},
         {{0, 6, -1, 6}, {20, 3, 0, 1}}},
        {"centres just beyond the tolerance",
         {Hole(0, 0, 6, 0, 5), Hole(0.128, 0, 6, 0, 5)},
         {{0, 6, 0, 5}, {0.128, 6, 0, 5}}},
        {"reversed height range of the later hole",
         {Hole(0, 0, 6, 1, 2), Hole(0, 0, 6, 9, -3)},
         {{0, 6, -3, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrillGroup g;
        g.holes = c.holes;
        // One profile per hole going in shows that a merged hole keeps a single profile;
        // collecting those of the joined holes would give 4 in the three-in-a-row case.
        for (hole& h : g.holes) h.profiles.push_back(CPolylinef());
        g.MergeCoincidentHoles(tol);
        ASSERT_EQ(g.holes.size(), c.result.size());
        for (std::size_t i = 0; i < c.result.size(); ++i) {
            EXPECT_DOUBLE_EQ(g.holes[i].p.x, c.result[i].x);
            EXPECT_DOUBLE_EQ(g.holes[i].diameter, c.result[i].diameter);
            // Both ends of a later range count for both limits. Joining 1..2 with 9..-3 must give
            // -3..9; comparing zmin with zmin and zmax with zmax alone would leave 1..2.
            EXPECT_DOUBLE_EQ(g.holes[i].zmin, c.result[i].zmin);
            EXPECT_DOUBLE_EQ(g.holes[i].zmax, c.result[i].zmax);
            EXPECT_EQ(g.holes[i].profiles.size(), 1u);
        }
    }
}

TEST(DrillGroup, SortDrillGroupsPutsTheLargestFirst)
{
    struct Case
    {
        std::string name;
        std::vector<double> diameters;
        std::vector<double> sorted;
    };
    const std::vector<Case> cases = {
        {"three sizes", {3, 8, 5}, {8, 5, 3}},
        {"already in order", {8, 5, 3}, {8, 5, 3}},
        {"equal sizes kept", {5, 3, 5, 8}, {8, 5, 5, 3}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DrillGroup> groups;
        for (double d : c.diameters) {
            groups.emplace_back();
            groups.back().diameter = d;
        }
        SortDrillGroups(groups);
        // Groups of equal size stay separate entries: 5, 3, 5, 8 gives 8, 5, 5, 3 and not three
        // groups.
        EXPECT_EQ(Diameters(groups), c.sorted);
    }
}

TEST(GroupHoles, EmptyListLeavesTheGroupsAlone)
{
    std::vector<DrillGroup> groups(3);
    groups[1].diameter = 7;
    // Without holes the group list is not touched: it keeps its three entries although two were
    // asked for. A caller that reuses a list therefore still finds its old groups in it.
    EXPECT_EQ(GroupHoles({}, 2, groups, true, 100), 0.0);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[1].diameter, 7);
}

TEST(GroupHoles, NoGroupsAskedForGivesNoGroups)
{
    std::vector<DrillGroup> groups(2);
    // A count of zero or below empties the list, unlike an empty hole list, which leaves it alone.
    // The pass with 0 removes the two groups, and the pass with -3 must leave the list empty.
    for (int k : {0, -3}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(GroupHoles(Holes({3, 5}), k, groups, false, 10), 0.0);
        EXPECT_TRUE(groups.empty());
    }
}

TEST(GroupHoles, SeparatesTwoSizesIntoTheirMeans)
{
    const std::vector<hole> holes = Holes({3.0, 8.05, 3.02, 7.95, 2.98, 8.0});
    std::vector<DrillGroup> groups;
    const double err = GroupHoles(holes, 2, groups, false, 100);
    ASSERT_EQ(groups.size(), 2u);
    // Which size lands in which group depends on the seeds, so the groups are put in a fixed order
    // before they are checked by index.
    SortDrillGroups(groups);
    EXPECT_NEAR(groups[0].diameter, 8.0, 1e-9);
    EXPECT_NEAR(groups[1].diameter, 3.0, 1e-9);
    EXPECT_EQ(Members(groups), (std::vector<std::vector<double>>{{7.95, 8.0, 8.05}, {2.98, 3.0, 3.02}}));
    // Converged: the error is the spread about the means the holes joined.
    EXPECT_NEAR(err, 0.05, 1e-9);
}

TEST(GroupHoles, OneDiameterRunsEveryPassAndGivesNoError)
{
    const std::vector<hole> holes = Holes({6.35, 6.35, 6.35, 6.35});
    // The limits start at 2 because a single pass returns 0.0 even for widely spread holes, as the
    // next test shows, and would prove nothing here. Equal holes have themselves as their mean, so
    // further passes do not move the group.
    for (int iterations : {2, 100}) {
        SCOPED_TRACE(iterations);
        std::vector<DrillGroup> groups;
        EXPECT_EQ(GroupHoles(holes, 1, groups, true, iterations), 0.0);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_DOUBLE_EQ(groups[0].diameter, 6.35);
        EXPECT_EQ(groups[0].holes.size(), 4u);
    }
}

TEST(GroupHoles, SinglePassAssignsEveryEnabledHoleAndReportsNothing)
{
    const std::vector<hole> holes = Holes({3, 4, 9, 10, 11});
    for (int iterations : {1, 0, -5}) {
        SCOPED_TRACE(iterations);
        std::vector<DrillGroup> groups;
        // Limits of 0 and below act like one pass: the holes are assigned, but no error is
        // measured. Five different diameters in three groups must put at least two sizes together,
        // so 0.0 here does not mean a perfect fit and a caller must not read it as one.
        EXPECT_EQ(GroupHoles(holes, 3, groups, true, iterations), 0.0);
        ASSERT_EQ(groups.size(), 3u);
        std::size_t assigned = 0;
        for (const DrillGroup& g : groups) {
            assigned += g.holes.size();
            EXPECT_GE(g.diameter, 3.0);
            EXPECT_LE(g.diameter, 11.0);
        }
        EXPECT_EQ(assigned, holes.size());
    }
}

// A disabled hole widens the range empty groups are seeded from but joins
// no group. The first seed is the first draw of a 32-bit Mersenne Twister
// with its standard seed (3499211612, so c = 612), whatever the process's
// own generator did before.
TEST(GroupHoles, DisabledHoleWidensTheSeedRangeOnly)
{
    std::vector<hole> holes = Holes({3, 3, 3, 10});
    holes[3].enabled = false;
    // Moves the C library's generator to some other state, so that seeds drawn from it would miss
    // the expected value below.
    std::srand(12345);
    (void)std::rand();

    std::vector<DrillGroup> groups;
    EXPECT_EQ(GroupHoles(holes, 1, groups, true, 1), 0.0);
    ASSERT_EQ(groups.size(), 1u);
    // One pass assigns the holes but leaves the group at its seed. The range 3 to 10 gives 3 + 612
    // * 7 / 999 = 7.288288; if the disabled 10 were left out, the range would have no width and
    // the seed would be 3.
    EXPECT_NEAR(groups[0].diameter, 3.0 + 612.0 * 7.0 / 999.0, 1e-12);
    EXPECT_EQ(groups[0].holes.size(), 3u);

    // With the flag off, the disabled hole joins as well. The count of 4, not 3 + 4, also shows
    // that a reused list loses its earlier holes first.
    EXPECT_EQ(GroupHoles(holes, 1, groups, false, 1), 0.0);
    EXPECT_EQ(groups[0].holes.size(), 4u);
}

TEST(GroupHoles, SameHolesGiveSameGroupsWhateverRanBefore)
{
    const std::vector<hole> holes = Holes({3.0, 3.01, 4.5, 6.0, 6.02, 8.0, 8.01, 12.0, 2.5, 4.49});
    std::vector<DrillGroup> first;
    const double err1 = GroupHoles(holes, 4, first, true, 100);
    std::srand(99);
    for (int i = 0; i < 17; ++i) (void)std::rand();
    std::vector<DrillGroup> second;
    const double err2 = GroupHoles(holes, 4, second, true, 100);
    EXPECT_EQ(err1, err2);
    // Compared exactly and without sorting the groups: equal seeds must lead through the same
    // arithmetic to the same values in the same group order.
    EXPECT_EQ(Diameters(first), Diameters(second));
    EXPECT_EQ(Members(first), Members(second));
}

TEST(GroupHoles, DrillCommandFlowFindsTheDrillSizes)
{
    struct Case
    {
        std::string name;
        std::vector<double> diameters;
        std::vector<double> sizes;
    };
    // The noise stays within 0.002 of the nominal sizes, so it passes the 0.005 limit and
    // disappears at 2 decimals. In the last case 6.0, 6.0 and 6.001 average 6.00033 and round to
    // 6.0, while 6.35, 6.35 and 6.349 average 6.34967 and round to 6.35.
    const std::vector<Case> cases = {
        {"one size", {6.35, 6.35, 6.351, 6.349}, {6.35}},
        {"three sizes with fitting noise",
         {3.001, 5.0, 8.002, 2.999, 7.998, 5.001, 3.0, 8.0, 4.999},
         {8.0, 5.0, 3.0}},
        {"metric and imperial neighbours", {6.0, 6.35, 6.0, 6.35, 6.001, 6.349}, {6.35, 6.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<hole> holes = Holes(c.diameters);
        int k = 0;
        const std::vector<DrillGroup> groups = GroupLikeTheDrillCommand(holes, k);
        std::vector<double> sizes;
        std::size_t holesInGroups = 0;
        for (const DrillGroup& g : groups) {
            // Groups are seeded from the range of diameters, not from the holes themselves, so one
            // may attract no hole and is no drill size. For the same reason k may exceed the
            // number of sizes, hence the >= below.
            if (g.holes.empty()) continue;
            sizes.push_back(g.diameter);
            holesInGroups += g.holes.size();
            for (const hole& h : g.holes) EXPECT_DOUBLE_EQ(h.diameter, g.diameter);
        }
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(holesInGroups, holes.size());
        EXPECT_GE(k, static_cast<int>(c.sizes.size()));
    }
}

namespace {

// A plate's plan: the spot drill, a 10 mm and a 6 mm drill (118 degree
// points), each with a hole, numbered as `numbers` says.
std::vector<DrillGroup> PlateDrillPlan(const std::vector<std::int32_t>& numbers)
{
    // `numbers` needs three entries, as it is indexed without a check. The spot drill keeps the
    // default diameter of 0.1.
    std::vector<DrillGroup> groups(3);
    groups[0].spotDrill = true;
    groups[0].spotDepth = 3;
    groups[1].diameter = 10;
    groups[2].diameter = 6;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        groups[i].tipAngle = 118;
        // A drill without holes is ignored by the clash check, so each group needs one to take
        // part in it.
        groups[i].holes.push_back(Hole(10.0 * static_cast<double>(i), 0, groups[i].diameter));
        groups[i].toolNumber = numbers[i];
    }
    return groups;
}

std::vector<std::int32_t> PlanNumbers(const std::vector<DrillGroup>& groups)
{
    std::vector<std::int32_t> numbers;
    for (const DrillGroup& g : groups) numbers.push_back(g.toolNumber);
    return numbers;
}

ToolUse RoughingMill(std::int32_t number)
{
    // The mill has the diameter of the plan's 6 mm drill on purpose or not, but equal size does
    // not let the two share a number within a job: the clash test below reports it against that
    // drill.
    auto mill = std::make_shared<CTool>();
    mill->SetMetric(true);
    mill->SetDiameter(6.0);
    mill->SetFluteLength(20.0);
    mill->SetShaftDiameter(6.0);
    mill->SetOverallLength(50.0);
    mill->SetToolNumber(number);
    return {L"Roughing", mill};
}

// The 10 mm drill of an earlier drilling run, under `number`.
ToolUse EarlierTenMillimetreDrill(std::int32_t number)
{
    // Built from the plan's own group, so that it counts as the same drill as the plan's second
    // one. The numbers passed in are placeholders; the wanted one is set next.
    DrillGroup ten = PlateDrillPlan({1, 1, 1})[1];
    ten.toolNumber = number;
    return {L"10.000 Drill", MakeDrillTool(ten, 1)};
}

// The plan's spot drill, under `number`.
std::shared_ptr<const CTool> SpotDrill(std::int32_t number)
{
    DrillGroup spot = PlateDrillPlan({1, 1, 1})[0];
    spot.toolNumber = number;
    return MakeDrillTool(spot, 1);
}

std::shared_ptr<const CTool> LibraryMill(std::int32_t number, double diameter)
{
    auto mill = std::make_shared<CTool>();
    mill->SetMetric(true);
    mill->SetDiameter(diameter);
    mill->SetFluteLength(3 * diameter);
    mill->SetShaftDiameter(diameter);
    mill->SetOverallLength(60.0);
    mill->SetToolNumber(number);
    return mill;
}

// A tool library holding `tools` as read from a tool file, so that two
// cutters under one number are kept as such a file may hold them.
std::unique_ptr<ToolLibrary> LibraryOf(const std::vector<std::shared_ptr<const CTool>>& tools)
{
    json_value file(json_value::array_tag{});
    for (const auto& tool : tools) file.push_back(tool->ToJson());
    auto library = std::make_unique<ToolLibrary>();
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions can stand only in functions
    // that return void.
    EXPECT_TRUE(library->FromJson(file));
    EXPECT_EQ(library->GetCount(), static_cast<int>(tools.size())) << "every tool is kept";
    return library;
}

} // namespace

TEST(DrillToolNumbers, EachDrillGetsANumberNoOtherCutterCarries)
{
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> stored;
        std::vector<ToolUse> cutters;
        std::vector<std::int32_t> expected;
    };
    // A stored number stays if it is free; otherwise the drill gets the number of the same drill
    // in the job or the lowest free one. For {5, 1, 5} beside a roughing on 1, the spot drill
    // keeps 5, the 10 mm drill moves to 2, and the 6 mm drill finds 5 taken and gets 3. An earlier
    // 10 mm drill on 7 passes on its 7, but not when the roughing is on 7 too.
    const Case cases[] = {
        {"the defaults beside a roughing with tool 1", {1, 1, 1}, {RoughingMill(1)}, {2, 3, 4}},
        {"the defaults in an empty job", {1, 1, 1}, {}, {1, 2, 3}},
        {"stored numbers that are free are kept", {5, 9, 2}, {RoughingMill(1)}, {5, 9, 2}},
        {"a stored number the roughing or an earlier drill carries", {5, 1, 5}, {RoughingMill(1)}, {5, 2, 3}},
        {"a stored number that is no number", {0, 2, 3}, {}, {1, 2, 3}},
        {"the job's own 10 mm drill keeps its number",
         {1, 1, 1},
         {RoughingMill(1), EarlierTenMillimetreDrill(7)},
         {2, 7, 3}},
        {"the same drill may share its number",
         {1, 4, 1},
         {RoughingMill(1), EarlierTenMillimetreDrill(4)},
         {2, 4, 3}},
        {"a drill whose number another cutter took as well",
         {1, 1, 1},
         {RoughingMill(7), EarlierTenMillimetreDrill(7)},
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DrillGroup> groups = PlateDrillPlan(c.stored);
        NumberDrillGroups(groups, c.cutters, nullptr, 1);
        EXPECT_EQ(PlanNumbers(groups), c.expected);
        EXPECT_FALSE(FindDrillNumberClash(groups, c.cutters, nullptr, 1))
            << "the numbered list passes the check";
    }
}

TEST(DrillToolNumbers, AClashNamesTheDrillsAndTheOtherCutters)
{
    {
        SCOPED_TRACE("two different drills");
        const auto clash = FindDrillNumberClash(PlateDrillPlan({3, 2, 3}), {RoughingMill(1)}, nullptr, 1);
        ASSERT_TRUE(clash);
        EXPECT_EQ(clash->number, 3);
        // Positions in the plan, not tool numbers: the spot drill and the 6 mm drill share number
        // 3.
        EXPECT_EQ(clash->groups, (std::vector<std::size_t>{0, 2}));
        EXPECT_TRUE(clash->cutters.empty());
    }
    {
        SCOPED_TRACE("a drill on the roughing's number");
        const auto clash = FindDrillNumberClash(PlateDrillPlan({2, 3, 1}),
                                                {RoughingMill(1), EarlierTenMillimetreDrill(1)}, nullptr, 1);
        ASSERT_TRUE(clash);
        EXPECT_EQ(clash->number, 1);
        EXPECT_EQ(clash->groups, std::vector<std::size_t>{2});
        ASSERT_EQ(clash->cutters.size(), 2u) << "both differ from the 6 mm drill";
        EXPECT_EQ(clash->cutters[0].operation, L"Roughing");
    }
    {
        SCOPED_TRACE("only drills that are drilled count");
        std::vector<DrillGroup> groups = PlateDrillPlan({1, 2, 1});
        groups[2].enabled = false;
        EXPECT_FALSE(FindDrillNumberClash(groups, {}, nullptr, 1));
        // Enabled again first, so that the missing holes alone are what takes the drill out of the
        // check.
        groups[2].enabled = true;
        groups[2].holes.clear();
        EXPECT_FALSE(FindDrillNumberClash(groups, {}, nullptr, 1));
    }
    EXPECT_FALSE(FindDrillNumberClash(PlateDrillPlan({1, 7, 2}), {EarlierTenMillimetreDrill(7)}, nullptr, 1))
        << "the same drill";
}

TEST(DrillToolNumbers, NoDrillIsProposedUnderANumberTheLibraryGivesAnotherCutter)
{
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> stored;
        std::vector<ToolUse> cutters;
        std::vector<std::shared_ptr<const CTool>> library;
        std::vector<std::int32_t> expected;
    };
    // Free stored numbers are reserved before new ones are handed out: with {5, 9, 2}, end mills
    // on 5 and 9 and a roughing on 1, the spot drill skips 1 and also the 2 that the later 6 mm
    // drill keeps, and gets 3. One matching library tool does not free a number that an end mill
    // shares. A proposed number needs more than equal size: with {0, 0, 0}, the 6 mm drill gets 4,
    // not the 1 of the 6 mm end mill.
    const Case cases[] = {
        {"the library's tool 1 is an end mill, the job is empty",
         {1, 1, 1},
         {},
         {LibraryMill(1, 8)},
         {2, 3, 4}},
        {"stored numbers the library gives end mills",
         {5, 9, 2},
         {RoughingMill(1)},
         {LibraryMill(5, 8), LibraryMill(9, 3)},
         {3, 4, 2}},
        {"the library's tool 1 is this spot drill", {1, 1, 1}, {}, {SpotDrill(1)}, {1, 2, 3}},
        {"the library holds an end mill and the 10 mm drill under 1",
         {1, 1, 1},
         {},
         {LibraryMill(1, 8), EarlierTenMillimetreDrill(1).tool},
         {2, 3, 4}},
        {"the job's 10 mm drill is on a number the library gives an end mill",
         {1, 1, 1},
         {EarlierTenMillimetreDrill(7)},
         {LibraryMill(7, 8)},
         {1, 2, 3}},
        {"no number chosen yet, the library's tool 1 is an end mill of the 6 mm drill's size",
         {0, 0, 0},
         {},
         {LibraryMill(1, 6)},
         {2, 3, 4}},
        {"the job's 10 mm drill is on a number the library gives a 10 mm end mill",
         {1, 1, 1},
         {EarlierTenMillimetreDrill(7)},
         {LibraryMill(7, 10)},
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ToolLibrary> library = LibraryOf(c.library);
        std::vector<DrillGroup> groups = PlateDrillPlan(c.stored);
        NumberDrillGroups(groups, c.cutters, library.get(), 1);
        EXPECT_EQ(PlanNumbers(groups), c.expected);
        EXPECT_FALSE(FindDrillNumberClash(groups, c.cutters, library.get(), 1))
            << "the numbered list passes the check";
    }
}

TEST(DrillToolNumbers, AClashNamesTheLibrarysOtherCutter)
{
    const std::unique_ptr<ToolLibrary> library = LibraryOf({LibraryMill(2, 8), SpotDrill(1)});
    // The spot drill on 1 meets itself in the library and passes, so the clash is the 10 mm drill
    // on 2, where the library has an 8 mm mill. The job has no cutters, which leaves that list
    // empty.
    const auto clash = FindDrillNumberClash(PlateDrillPlan({1, 2, 3}), {}, library.get(), 1);
    ASSERT_TRUE(clash);
    EXPECT_EQ(clash->number, 2);
    EXPECT_EQ(clash->groups, std::vector<std::size_t>{1});
    EXPECT_TRUE(clash->cutters.empty());
    ASSERT_TRUE(clash->libraryTool);
    EXPECT_EQ(clash->libraryTool->GetToolNumber(), 2);
    EXPECT_DOUBLE_EQ(clash->libraryTool->GetDiameterMM(), 8);
    EXPECT_FALSE(FindDrillNumberClash(PlateDrillPlan({1, 2, 3}), {}, nullptr, 1)) << "without a library";
}

// A number the user gives a drill is the drill's where the library files a
// straight cutter of the drill's size under it (the user's drill, entered
// as a cutter): the hole it makes is the hole asked for. Any tool of
// another size under the number, beside it or alone, is named instead. The
// same number stored from an earlier OK comes back where the check takes
// it, and is moved where the check refuses it.
TEST(DrillToolNumbers, ATypedOrStoredNumberIsTheDrillsWhereEveryLibraryToolUnderItHasItsSize)
{
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> typed;
        std::vector<std::shared_ptr<const CTool>> library;
        double namedDiameter;               // 0: no clash
        std::vector<std::int32_t> numbered; // the typed numbers, stored, numbered again
    };
    // Swapping the 6 mm and 8 mm mills checks that the tool of the wrong size is named wherever it
    // stands in the library. The mill of 6.0 / 25.4 inches counts as 6 mm, while 6.35 is too far
    // off. When the 10 mm drill loses 12, it gets 3, because 2 stays with the 6 mm drill.
    const Case cases[] = {
        {"the 6 mm drill on the library's 6 mm end mill", {1, 2, 12}, {LibraryMill(12, 6)}, 0, {1, 2, 12}},
        {"the 6 mm drill on the library's 8 mm end mill", {1, 2, 12}, {LibraryMill(12, 8)}, 8, {1, 2, 3}},
        {"the 6 mm drill on the library's 1/4 inch end mill",
         {1, 2, 12},
         {LibraryMill(12, 6.35)},
         6.35,
         {1, 2, 3}},
        {"the 6 mm drill on a 6 mm end mill in inches",
         {1, 2, 12},
         {CTool::MakeInch(12, 6.0 / 25.4, 0.75, 6.0 / 25.4, 2.5, 2)},
         0,
         {1, 2, 12}},
        {"the 10 mm drill on the library's 6 mm end mill", {1, 12, 2}, {LibraryMill(12, 6)}, 6, {1, 3, 2}},
        {"the library's 6 mm and 8 mm end mills under one number",
         {1, 2, 12},
         {LibraryMill(12, 6), LibraryMill(12, 8)},
         8,
         {1, 2, 3}},
        {"the library's 8 mm and 6 mm end mills under one number",
         {1, 2, 12},
         {LibraryMill(12, 8), LibraryMill(12, 6)},
         8,
         {1, 2, 3}},
        {"1 for the 6 mm drill on the library's 6 mm end mill", {2, 3, 1}, {LibraryMill(1, 6)}, 0, {2, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ToolLibrary> library = LibraryOf(c.library);
        std::vector<DrillGroup> groups = PlateDrillPlan(c.typed);
        NumberDrillGroups(groups, {}, library.get(), 1);
        EXPECT_EQ(PlanNumbers(groups), c.numbered);
        EXPECT_FALSE(FindDrillNumberClash(groups, {}, library.get(), 1))
            << "the numbered list passes the check";
        // The plan is built afresh with the typed numbers, since `groups` has been renumbered by
        // now and no longer shows the clash.
        const auto clash = FindDrillNumberClash(PlateDrillPlan(c.typed), {}, library.get(), 1);
        if (c.namedDiameter == 0) {
            EXPECT_FALSE(clash) << "the number is the drill's";
            continue;
        }
        ASSERT_TRUE(clash);
        EXPECT_EQ(clash->number, 12);
        ASSERT_TRUE(clash->libraryTool);
        EXPECT_NEAR(clash->libraryTool->GetDiameterMM(), c.namedDiameter, 1e-9);
    }
}
