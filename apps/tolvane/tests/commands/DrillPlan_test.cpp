// The drilling command's plan without a window: diameter groups, the spot
// drill, the stored per-size settings, the tool numbers the drill list
// comes up with, the depths and the operations.
#include "commands/DrillPlan.h"

#include "camlib/ops/tlOpDrilling.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/ToolLibrary.h"
#include "tl/core/json_value.h"
#include "tolvane/job/Job.h"

#include "ops/op2d_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a test hole at (x, y) with its bottom at zmin and its top at zmax. The type decides the
// depth: the depth cases below treat 2 as a through hole, 1 as a blind one and 0 as unclassified,
// so a call without a type gives an enabled through hole.
hole Hole(double x, double y, double diameter, double zmin, double zmax, std::int32_t type = 2,
          bool enabled = true)
{
    hole h;
    h.p = Point2d(x, y);
    h.diameter = diameter;
    h.zmin = zmin;
    h.zmax = zmax;
    h.type = type;
    h.enabled = enabled;
    return h;
}

// Sets just the two values that make up the settings name. The rest stays at DrillGroup's own
// defaults, and some tests lean on those: a group never stored is expected to keep tool number 1
// and plunge rate 10.
DrillGroup Group(double diameter, bool spot = false)
{
    DrillGroup g;
    g.diameter = diameter;
    g.spotDrill = spot;
    return g;
}

// The name is the key under which a size's settings are stored, so a change of its format would
// leave settings stored earlier unfound. The suffix keeps a 12.5 mm spot drill ("12.5000 mm-spot")
// apart from a 12.5 mm drill ("12.5000 mm").
TEST(DrillPlan, SettingsNamesCarryFourDecimalsTheUnitAndTheSpotSuffix)
{
    struct Case
    {
        const char* name;
        DrillGroup group;
        std::string expected;
    };
    const Case cases[] = {
        {"quarter inch drill", Group(6.35), "6.3500 mm"},
        {"whole millimetres", Group(10.0), "10.0000 mm"},
        {"rounded group diameter", Group(3.27), "3.2700 mm"},
        {"spot drill at its start", Group(0.1, true), "0.1000 mm-spot"},
        {"spot drill changed by the user", Group(12.5, true), "12.5000 mm-spot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DrillSettingsName(c.group), c.expected);
    }
}

// Takes two groups through the whole cycle: stored into a JSON object, written as text, parsed
// again and loaded into fresh groups that share nothing but the diameter and the spot flag with
// the stored ones.
TEST(DrillPlan, StoredSettingsReadBackUnderTheSameNames)
{
    DrillGroup spot = Group(0.1, true);
    spot.tipAngle = 90;
    spot.rpm = 12000;
    spot.spotDepth = 1.5;
    spot.toolNumber = 9;
    spot.plungeRate = 80;
    DrillGroup drill = Group(6.35);
    drill.tipAngle = 135;
    drill.rpm = 3000;
    drill.breakThru = 0.75;
    drill.toolNumber = 4;
    drill.plungeRate = 120.5;
    json_value drills;
    StoreDrillSettings(drills, {spot, drill});

    ASSERT_TRUE(drills.get("6.3500 mm").is_object());
    ASSERT_TRUE(drills.get("0.1000 mm-spot").is_object());
    const json_value& entry = drills.get("6.3500 mm");
    EXPECT_EQ(entry.member_count(), 6);
    // The number kinds matter to the reader: as the next test shows, lengths and rates are taken
    // from double values alone, so a plunge rate written as an integer would come back as the
    // fixed default of 100.
    EXPECT_TRUE(entry.get("rpm").is_uint());
    EXPECT_TRUE(entry.get("toolNumber").is_uint());
    EXPECT_TRUE(entry.get("plungeRate").is_double());

    // Through the file's text form, as the preferences keep them.
    std::string text;
    // The spot drill's tip angle 90 and plunge rate 80 are whole numbers on purpose to this check:
    // the text has to keep them recognisable as doubles, or the load would replace them by 0 and
    // 100.
    drills.write(text);
    json_value reread;
    ASSERT_TRUE(reread.parse(text));
    // The third size has no stored entry, so one load covers both paths: settings found by name
    // and settings missing.
    std::vector<DrillGroup> groups = {Group(0.1, true), Group(6.35), Group(8.0)};
    LoadDrillSettings(reread, groups);
    EXPECT_DOUBLE_EQ(groups[0].tipAngle, 90);
    EXPECT_EQ(groups[0].rpm, 12000);
    EXPECT_DOUBLE_EQ(groups[0].spotDepth, 1.5);
    EXPECT_EQ(groups[0].toolNumber, 9);
    EXPECT_DOUBLE_EQ(groups[0].plungeRate, 80);
    EXPECT_DOUBLE_EQ(groups[1].tipAngle, 135);
    EXPECT_EQ(groups[1].rpm, 3000);
    EXPECT_DOUBLE_EQ(groups[1].breakThru, 0.75);
    EXPECT_EQ(groups[1].toolNumber, 4);
    EXPECT_DOUBLE_EQ(groups[1].plungeRate, 120.5);
    // A size never stored keeps the group's own values, and gets an entry.
    EXPECT_DOUBLE_EQ(groups[2].plungeRate, 10.0);
    EXPECT_EQ(groups[2].toolNumber, 1);
    // Loading also writes: the missing size is added to the object that was passed in, so a caller
    // must expect its preferences object to change.
    EXPECT_TRUE(reread.has_member("8.0000 mm"));
}

// An entry that is an object replaces the six settings together and never merges with what the
// group held. With {"rpm": "1200", "toolNumber": true} the group ends at 1200 rpm and tool 1,
// while tip 118, break-through 1, spot depth 2 and plunge rate 10 become 0, 0, 0 and 100.
TEST(DrillPlan, AStoredEntryReplacesAllSixSettingsMissingOrUnusableKeysByFixedDefaults)
{
    struct Case
    {
        const char* name;
        const char* entry; // the member "6.0000 mm"
        double tipAngle;
        std::int32_t rpm;
        double breakThru;
        double spotDepth;
        std::int32_t toolNumber;
        double plungeRate;
    };
    // The group starts from tip 118, 7000 rpm, break-through 1, spot depth
    // 2, tool 5, plunge rate 10.
    const Case cases[] = {
        {"empty entry: the fixed defaults", "{}", 0.0, 5000, 0.0, 0.0, 0, 100.0},
        {"every key", R"({"tipAngle": 90.0, "rpm": 800, "breakThru": 0.5, "spotDepth": 1.25,
          "toolNumber": 12, "plungeRate": 55.5})",
         90.0, 800, 0.5, 1.25, 12, 55.5},
        {"lengths only from double values", R"({"tipAngle": 90, "breakThru": "2.0", "plungeRate": true})",
         0.0, 5000, 0.0, 0.0, 0, 100.0},
        {"counts converted from text, bool and double", R"({"rpm": "1200", "toolNumber": true})", 0.0, 1200,
         0.0, 0.0, 1, 100.0},
        {"counts converted from a double", R"({"rpm": 2500.0, "toolNumber": 3.0})", 0.0, 2500, 0.0, 0.0, 3,
         100.0},
        {"unusable counts", R"({"rpm": [1], "toolNumber": {}})", 0.0, 5000, 0.0, 0.0, 0, 100.0},
        {"not an object: the group keeps its values", "5", 118.0, 7000, 1.0, 2.0, 5, 10.0},
        {"null: the group keeps its values", "null", 118.0, 7000, 1.0, 2.0, 5, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value entry;
        // The entry is parsed by itself so that a bare 5 or null can stand where an object is
        // expected. Those two cases leave the group untouched instead of giving it the fixed
        // defaults.
        ASSERT_TRUE(entry.parse(c.entry));
        json_value drills;
        drills["6.0000 mm"] = entry;
        // The plunge rate is not set below; it stays at the group's own 10, which is what the two
        // cases without an object expect to read back.
        DrillGroup g = Group(6.0);
        g.tipAngle = 118;
        g.rpm = 7000;
        g.breakThru = 1;
        g.spotDepth = 2;
        g.toolNumber = 5;
        std::vector<DrillGroup> groups = {g};
        LoadDrillSettings(drills, groups);
        EXPECT_DOUBLE_EQ(groups[0].tipAngle, c.tipAngle);
        EXPECT_EQ(groups[0].rpm, c.rpm);
        EXPECT_DOUBLE_EQ(groups[0].breakThru, c.breakThru);
        EXPECT_DOUBLE_EQ(groups[0].spotDepth, c.spotDepth);
        EXPECT_EQ(groups[0].toolNumber, c.toolNumber);
        EXPECT_DOUBLE_EQ(groups[0].plungeRate, c.plungeRate);
    }
}

// The numbers the drill list comes up with, planned, loaded and numbered as
// the command does: a number stored for a size by an earlier OK comes back
// where the list's check would take it typed, even on the library's cutter
// of the drill's size; a size without one is given a number no tool of the
// library carries.
TEST(DrillPlan, AStoredNumberComesBackWhereTheListTakesItAndNoneIsMadeUpOnTheLibrarys)
{
    struct Case
    {
        const char* name;
        const char* drills;                 // the preference object "drills"
        std::shared_ptr<CTool> libraryTool; // null: the library is empty
        std::vector<std::int32_t> numbers;  // spot, 10 mm, 6 mm
    };
    // The numbers follow the group order: spot drill, 10 mm, 6 mm. With 1 stored for the 6 mm
    // drill and a 6 mm library tool 1, the 6 mm drill keeps 1 and the others get 2 and 3. A stored
    // 12 against an 8 mm library tool 12 is dropped, and the drill takes the next free number, 3.
    const Case cases[] = {
        {"nothing stored, an empty library", "{}", nullptr, {1, 2, 3}},
        {"12 stored for the 6 mm drill, the library's 12 a 6 mm end mill",
         R"({"6.0000 mm": {"toolNumber": 12}})",
         op2d_test::MakeMMTool(6, 12),
         {1, 2, 12}},
        {"12 stored for the 6 mm drill, the library's 12 an 8 mm end mill",
         R"({"6.0000 mm": {"toolNumber": 12}})",
         op2d_test::MakeMMTool(8, 12),
         {1, 2, 3}},
        {"1 stored for the 6 mm drill, the library's 1 a 6 mm end mill",
         R"({"6.0000 mm": {"toolNumber": 1}})",
         op2d_test::MakeMMTool(6, 1),
         {2, 3, 1}},
        {"nothing stored, the library's 1 a 6 mm end mill", "{}", op2d_test::MakeMMTool(6, 1), {2, 3, 4}},
        {"the 6 mm drill stored without a number, the library's 1 a 6 mm end mill",
         R"({"6.0000 mm": {"rpm": 3000}})",
         op2d_test::MakeMMTool(6, 1),
         {2, 3, 4}},
    };
    const std::vector<hole> holes = {Hole(0, 0, 10, 0, 10), Hole(20, 0, 6, 0, 10)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value drills;
        ASSERT_TRUE(drills.parse(c.drills));
        ToolLibrary library;
        if (c.libraryTool) {
            ASSERT_TRUE(library.AddTool(c.libraryTool));
        }
        // The order of the three calls counts: the groups must exist before settings can be found
        // by their diameters, and the numbering has to come last because it judges the numbers
        // that the load brought back.
        std::vector<DrillGroup> groups = PlanDrillGroups(holes);
        LoadDrillSettings(drills, groups);
        NumberDrillGroups(groups, {}, &library, 1);
        std::vector<std::int32_t> numbers;
        for (const DrillGroup& g : groups) numbers.push_back(g.toolNumber);
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST(DrillPlan, HolesAreGroupedByDiameterLargestFirstWithTheSpotDrillInFront)
{
    struct Case
    {
        const char* name;
        std::vector<hole> holes;
        std::vector<double> diameters; // after the spot drill
        std::vector<std::size_t> counts;
    };
    // Diameters are compared after rounding to two decimals, so 6.000 and 6.004 both become 6.00
    // and share a group of two holes. The sizes come out from the largest to the smallest,
    // whatever the order of the input.
    const Case cases[] = {
        {"no holes: only the spot drill", {}, {}, {}},
        {"6.000 and 6.004 are one size, rounded",
         {Hole(0, 0, 6.000, 0, 10), Hole(20, 0, 6.004, 0, 10)},
         {6.00},
         {2}},
        {"6 and 8 are two sizes, 8 first", {Hole(0, 0, 6, 0, 10), Hole(20, 0, 8, 0, 10)}, {8, 6}, {1, 1}},
        {"three sizes in any order",
         {Hole(0, 0, 4, 0, 10), Hole(20, 0, 10, 0, 10), Hole(40, 0, 6, 0, 10), Hole(60, 0, 10, 0, 10)},
         {10, 6, 4},
         {2, 1, 1}},
        {"a disabled hole belongs to no group",
         {Hole(0, 0, 6, 0, 10), Hole(20, 0, 8, 0, 10, 2, false)},
         {6},
         {1}},
        {"every hole disabled: a group without holes",
         {Hole(0, 0, 6, 0, 10, 2, false), Hole(20, 0, 8, 0, 10, 2, false)},
         {-1},
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DrillGroup> groups = PlanDrillGroups(c.holes);
        // A fatal check, since the loop below reads groups[i + 1] and would run past the end if a
        // group were missing. The extra one is the spot drill, present even without holes.
        ASSERT_EQ(groups.size(), c.counts.size() + 1);
        EXPECT_TRUE(groups[0].spotDrill);
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            const DrillGroup& g = groups[i + 1];
            EXPECT_FALSE(g.spotDrill);
            ASSERT_EQ(g.holes.size(), c.counts[i]) << i;
            // A diameter of -1 marks the case whose holes are all disabled: the empty group has to
            // be there, but its diameter is left open.
            if (c.diameters[i] < 0) continue;
            EXPECT_DOUBLE_EQ(g.diameter, c.diameters[i]) << i;
            // The holes inside a group carry the rounded diameter as well, so the hole found as
            // 6.004 reads 6.00 here.
            for (const hole& h : g.holes) EXPECT_DOUBLE_EQ(h.diameter, c.diameters[i]) << i;
        }
    }
}

// Five holes give three positions. The first two lie 0.1 apart and merge into one that spans z 0
// to 10, the disabled one at x 30 is passed over, and the two at x 50 are 0.2 apart and both stay.
TEST(DrillPlan, TheSpotDrillSpotsEveryEnabledPositionOnce)
{
    const std::vector<hole> holes = {
        Hole(0, 0, 6, 0, 10, 2),         Hole(0.1, 0, 6, 2, 8, 1), // one bore found twice
        Hole(30, 0, 6, 0, 10, 2, false), Hole(50, 0, 4, 5, 10, 1),
        Hole(50, 0.2, 4, 5, 10, 1), // 0.2 apart: two positions
    };
    const DrillGroup spot = MakeSpotDrillGroup(holes);
    EXPECT_TRUE(spot.spotDrill);
    EXPECT_DOUBLE_EQ(spot.diameter, 0.1);
    EXPECT_DOUBLE_EQ(spot.tipAngle, 118.0);
    EXPECT_DOUBLE_EQ(spot.spotDepth, 3.0);
    ASSERT_EQ(spot.holes.size(), 3u);
    EXPECT_DOUBLE_EQ(spot.holes[0].p.x, 0.0);
    EXPECT_DOUBLE_EQ(spot.holes[0].zmin, 0.0);
    EXPECT_DOUBLE_EQ(spot.holes[0].zmax, 10.0);
    EXPECT_DOUBLE_EQ(spot.holes[1].p.y, 0.0);
    EXPECT_DOUBLE_EQ(spot.holes[2].p.y, 0.2);
}

// DrillDepth returns a z coordinate, not a length: a through hole with its bottom at -2 and a
// break-through of 0.8 gives -2.8. Break-through is added for type 2 alone.
TEST(DrillPlan, DepthsOfDrillsAndSpots)
{
    struct Case
    {
        const char* name;
        DrillGroup group;
        hole h;
        double depth;
    };
    auto drill = [](double diameter, double breakThru) {
        DrillGroup g = Group(diameter);
        g.breakThru = breakThru;
        return g;
    };
    auto spot = [](double diameter, double tipAngle, double spotDepth) {
        DrillGroup g = Group(diameter, true);
        g.tipAngle = tipAngle;
        g.spotDepth = spotDepth;
        return g;
    };
    // A 118 degree tip has a half angle of 59, so it sinks tan(31 degrees), about 0.601 mm, per
    // millimetre of radius. For a 6 mm hole that is 3 * 0.601 = 1.803 below the top at 10, or
    // about 8.197.
    const double t59 = std::tan((90.0 - 59.0) * M_PI / 180.0);
    // A pointed spot drill goes down until its cone is as wide as the hole or the drill, whichever
    // is narrower, then is held by the spot depth and the hole's bottom. At 90 degrees a 10 mm
    // drill over a 6 mm hole sinks 3 to z 7, a 4 mm one sinks 2 to z 8, and a blind hole ending at
    // 9 stops it at 9.
    const Case cases[] = {
        {"through hole: bottom less the break-through", drill(6, 0.8), Hole(0, 0, 6, -2, 10, 2), -2.8},
        {"blind hole: its bottom, no break-through", drill(6, 0.8), Hole(0, 0, 6, 4, 10, 1), 4.0},
        {"unclassified hole: its bottom", drill(6, 0.8), Hole(0, 0, 6, 4, 10, 0), 4.0},
        {"flat spot drill: the spot depth below the top", spot(10, 0, 1.5), Hole(0, 0, 6, 0, 10), 8.5},
        {"90 degrees, 10 mm spot drill, 6 mm hole", spot(10, 90, 3.5), Hole(0, 0, 6, 0, 10), 7.0},
        {"90 degrees, the spot drill narrower than the hole", spot(4, 90, 3.5), Hole(0, 0, 6, 0, 10), 8.0},
        {"118 degrees, limited by the spot depth", spot(10, 118, 0.5), Hole(0, 0, 6, 0, 10), 9.5},
        {"118 degrees, limited by the hole", spot(10, 118, 5), Hole(0, 0, 6, 0, 10), 10 - 3 * t59},
        {"never deeper than a shallow blind hole", spot(10, 90, 3), Hole(0, 0, 6, 9, 10, 1), 9.0},
        {"never deeper than a through hole", spot(10, 0, 20), Hole(0, 0, 6, 0, 10, 2), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(DrillDepth(c.group, c.h), c.depth, 1e-9);
    }
}

TEST(DrillPlan, OperationsCarryTheGroupsToolHolesAndRates)
{
    DrillGroup spot = Group(0.1, true);
    spot.tipAngle = 118;
    spot.spotDepth = 3;
    spot.toolNumber = 2;
    spot.rpm = 9000;
    spot.plungeRate = 60;
    spot.holes = {Hole(0, 0, 6, 0, 10), Hole(20, 0, 8, 0, 10)};
    DrillGroup flat = Group(8);
    flat.toolNumber = 5;
    flat.rpm = 1500;
    flat.plungeRate = 40;
    flat.breakThru = 1;
    // One enabled and one disabled hole in the same group: the operation is still made, but with a
    // single location.
    flat.holes = {Hole(20, 0, 8, 0, 10), Hole(40, 5, 8, 0, 10, 2, false)};
    DrillGroup disabled = Group(6);
    disabled.enabled = false;
    disabled.holes = {Hole(0, 0, 6, 0, 10)};
    DrillGroup noHoles = Group(4);
    DrillGroup allOff = Group(3);
    allOff.holes = {Hole(60, 0, 3, 0, 10, 2, false)};

    // The group itself is enabled, yet none of its holes is, so there is nothing to drill and no
    // operation comes back. Callers have to handle the null pointer.
    EXPECT_EQ(MakeDrillOperation(allOff, 1), nullptr);

    const std::shared_ptr<CJob> job = CJob::Create();
    ASSERT_GT(job->GetSetupCount(), 0u);
    // Five groups give two operations: the disabled group, the one without holes and the one whose
    // holes are all off are skipped. The order of the rest is kept, with the spot drill first.
    EXPECT_EQ(AddDrillOperations(*job, {spot, flat, disabled, noHoles, allOff}, 1), 2);
    const std::vector<std::shared_ptr<CMachineOp>> ops = job->GetSetup(0)->GetMachineOps();
    ASSERT_EQ(ops.size(), 2u);

    // The cast pointer is borrowed; the shared pointers in ops keep the operation alive while the
    // checks below use it.
    auto* spotOp = dynamic_cast<tlOpDrilling*>(ops[0].get());
    ASSERT_NE(spotOp, nullptr);
    EXPECT_TRUE(spotOp->IsSpotDrill());
    EXPECT_EQ(spotOp->GetDefaultName(), L"Spot Drill");
    EXPECT_TRUE(spotOp->IsEnabled());
    EXPECT_DOUBLE_EQ(spotOp->GetPlungeRate().GetMM(), 60);
    EXPECT_EQ(spotOp->GetRPM(), 9000);
    ASSERT_EQ(spotOp->GetLocations().size(), 2u);
    // The z of a location is the final depth. This spot drill has a radius of 0.05, so it stops
    // about 0.03 below the top, near z 9.97, long before its spot depth of 3.
    EXPECT_NEAR(spotOp->GetLocations()[1].z, DrillDepth(spot, spot.holes[1]), 1e-12);
    const std::shared_ptr<CTool> pointed = spotOp->GetTool();
    ASSERT_NE(pointed, nullptr);
    EXPECT_EQ(pointed->GetUnits(), 1);
    EXPECT_DOUBLE_EQ(pointed->GetDiameterMM(), 0.0254);
    EXPECT_DOUBLE_EQ(pointed->GetShaftDiameterMM(), 0.1);
    // The tool stores the angle of one side, half of the group's tip angle: 118 / 2 = 59.
    EXPECT_DOUBLE_EQ(pointed->GetTaperAngle(), 59);
    EXPECT_NEAR(pointed->GetFluteLengthMM(), (0.05 - 0.0254) / std::tan(59 * M_PI / 180), 1e-12);
    EXPECT_EQ(pointed->GetToolNumber(), 2);

    auto* drillOp = dynamic_cast<tlOpDrilling*>(ops[1].get());
    ASSERT_NE(drillOp, nullptr);
    EXPECT_FALSE(drillOp->IsSpotDrill());
    EXPECT_EQ(drillOp->GetDefaultName(), L"8.000 Drill");
    ASSERT_EQ(drillOp->GetLocations().size(), 1u) << "the disabled hole is not drilled";
    EXPECT_DOUBLE_EQ(drillOp->GetLocations()[0].x, 20);
    // The hole's bottom is at 0 and its default type is a through hole, so the break-through of 1
    // puts the location at -1.
    EXPECT_DOUBLE_EQ(drillOp->GetLocations()[0].z, -1);
    const std::shared_ptr<CTool> flatTool = drillOp->GetTool();
    ASSERT_NE(flatTool, nullptr);
    EXPECT_DOUBLE_EQ(flatTool->GetDiameterMM(), 8);
    EXPECT_DOUBLE_EQ(flatTool->GetShaftDiameterMM(), 8);
    EXPECT_DOUBLE_EQ(flatTool->GetFluteLengthMM(), 1);
    EXPECT_DOUBLE_EQ(flatTool->GetTaperAngle(), 0);
    EXPECT_EQ(flatTool->GetToolNumber(), 5);
    EXPECT_EQ(flatTool->GetRPM(), 1500);
    EXPECT_DOUBLE_EQ(flatTool->GetPlungeRate().GetMM(), 40);
}

} // namespace
