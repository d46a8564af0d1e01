/*
 * Checks how the roughing operation handles its parameters: defaults, dirty flag, input limits,
 * JSON reading and writing, cloning and the spread of cutting levels. Most tests change one thing
 * on a fresh operation and read it back through the getters, with tables of small functions
 * supplying the change and the expected result. Configured provides an operation whose settings
 * differ from the defaults, so a setting lost on the way shows up as its default. No toolpath is
 * calculated with success here; the last test covers the refusal to calculate.
 */
#include "camlib/ops/tlOpRough.h"

#include "core/test_locale.h"
#include "ops/setup_fixture.h"
#include "paths/recording_output.h"

#include "camlib/ops/OpRegistry.h"
#include "camlib/paths/CMove.h"
#include "camlib/tools/CTool.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// NaN compares false with everything, so a plain check such as "value <= 0" lets it through. The
// setters are tested with it for that reason.
constexpr double kRoughNaN = std::numeric_limits<double>::quiet_NaN();

// Gives the written JSON as a string, so that two operations can be compared in all their stored
// settings at once.
std::string Text(const json_value& value)
{
    std::string text;
    value.write(text);
    return text;
}

// An operation with every parameter away from its default.
std::shared_ptr<tlOpRough> Configured()
{
    auto op = std::make_shared<tlOpRough>();
    auto tool = setup_fixture::FlatEndMillMM(6.0);
    // The operation is never given a spindle speed directly. The 18000 that the round trip expects
    // reaches it through this tool, so the speed must be set before SetTool.
    tool->SetRPM(18000);
    op->SetTool(tool);
    op->SetStepover(Dimension::FromMM(2.5));
    op->SetStepdown(Dimension::FromMM(1.75));
    op->SetStockToLeave(Dimension::FromMM(0.3));
    op->SetTolerance(Dimension::FromMM(0.02));
    op->SetFeedRateMM(1200.5);
    op->SetPlungeRateMM(300.25);
    op->SetEntryAngle(7.5);
    op->SetEnableRamping(true);
    op->SetMillType(0);
    op->SetConformal(false);
    op->SetContourPath(true);
    op->SetEnabled(false);
    op->SetName(L"Rough the pocket");
    return op;
}

} // namespace

TEST(RoughOperation, NewOperationHasItsDefaults)
{
    // Create looks the operation up by its type name, so the built-in types have to be registered
    // first.
    RegisterBuiltinMachineOps();
    const std::shared_ptr<CMachineOp> created = CMachineOp::Create("parallelrough");
    ASSERT_TRUE(created);
    const auto* op = dynamic_cast<const tlOpRough*>(created.get());
    ASSERT_NE(op, nullptr);

    EXPECT_TRUE(op->IsDirty());
    EXPECT_TRUE(op->IsEnabled());
    EXPECT_TRUE(op->IsVisible());
    EXPECT_TRUE(op->Is3D());
    EXPECT_FALSE(op->IsNotRoughing());
    EXPECT_STREQ(op->GetTypeName(), "parallelrough");
    EXPECT_STREQ(op->GetDefaultsKey(), "roughDefaults");
    EXPECT_EQ(op->GetName(), L"Rough Operation");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(op->GetUuid().rfind("MOP-", 0), 0u);

    // The defaults are held in inches. The setter test below uses the same values in millimetres,
    // for example 0.1 inch as 2.54 mm.
    EXPECT_EQ(op->GetStepover(), Dimension(Dimension::INCH, 0.1));
    EXPECT_EQ(op->GetStepdown(), Dimension(Dimension::INCH, 0.01));
    EXPECT_EQ(op->GetStockToLeave(), Dimension(Dimension::INCH, 0.01));
    EXPECT_EQ(op->GetTolerance(), Dimension(Dimension::INCH, 0.001));
    EXPECT_EQ(op->GetFeedRate(), Dimension(Dimension::INCH, 1.0));
    EXPECT_EQ(op->GetPlungeRate(), Dimension(Dimension::INCH, 1.0));
    EXPECT_EQ(op->GetEntryAngle(), 3.0);
    EXPECT_EQ(op->GetRPM(), 5000);
    // An unknown stored mill type also ends up as 1, while a missing one reads as 0; see the
    // FromJson cases.
    EXPECT_EQ(op->GetMillType(), 1);
    EXPECT_TRUE(op->GetConformal());
    EXPECT_FALSE(op->GetContourPath());
    EXPECT_FALSE(op->GetEnableRamping());
    ASSERT_TRUE(op->GetToolConst());
    EXPECT_TRUE(op->GetToolConst()->Equals(*CTool::MakeDefault()));
    EXPECT_TRUE(op->GetMoves().empty());
}

TEST(RoughOperation, OnlySettersThatShapeTheToolpathMarkItDirty)
{
    struct Case
    {
        std::string name;
        std::function<void(tlOpRough&)> change;
        bool dirty;
    };
    // Entry angle and ramping compare with the current value, so setting the default again leaves
    // the operation clean. An angle of 95 is clamped to 89, which still differs from 3 and marks
    // it dirty. Clearing a region that was never set marks it dirty as well.
    const std::vector<Case> cases = {
        {"tool", [](tlOpRough& op) { op.SetTool(setup_fixture::FlatEndMillMM(3)); }, true},
        {"no tool", [](tlOpRough& op) { op.SetTool(nullptr); }, true},
        {"tolerance", [](tlOpRough& op) { op.SetTolerance(Dimension::FromMM(0.05)); }, true},
        {"step over", [](tlOpRough& op) { op.SetStepover(Dimension::FromMM(1)); }, true},
        {"step down", [](tlOpRough& op) { op.SetStepdown(Dimension::FromMM(1)); }, true},
        {"stock to leave", [](tlOpRough& op) { op.SetStockToLeave(Dimension::FromMM(1)); }, true},
        {"mill type", [](tlOpRough& op) { op.SetMillType(0); }, true},
        {"conformal", [](tlOpRough& op) { op.SetConformal(false); }, true},
        {"offset rings", [](tlOpRough& op) { op.SetContourPath(true); }, true},
        {"own region", [](tlOpRough& op) { op.SetRegion(MachineRegion::Polylines()); }, true},
        {"own region cleared", [](tlOpRough& op) { op.ClearRegion(); }, true},
        {"results cleared", [](tlOpRough& op) { op.ClearResults(); }, true},
        {"entry angle changed", [](tlOpRough& op) { op.SetEntryAngle(10); }, true},
        {"entry angle clamped to its value", [](tlOpRough& op) { op.SetEntryAngle(95); }, true},
        {"entry angle unchanged", [](tlOpRough& op) { op.SetEntryAngle(3); }, false},
        {"ramping switched on", [](tlOpRough& op) { op.SetEnableRamping(true); }, true},
        {"ramping unchanged", [](tlOpRough& op) { op.SetEnableRamping(false); }, false},
        {"feed rate", [](tlOpRough& op) { op.SetFeedRateMM(900); }, false},
        {"plunge rate", [](tlOpRough& op) { op.SetPlungeRateMM(90); }, false},
        {"spindle speed", [](tlOpRough& op) { op.SetRPM(12000); }, false},
        {"enabled", [](tlOpRough& op) { op.SetEnabled(false); }, false},
        {"visible", [](tlOpRough& op) { op.SetVisible(false); }, false},
        {"name", [](tlOpRough& op) { op.SetName(L"x"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpRough op;
        // A new operation starts out dirty, so the flag is cleared first; otherwise every case
        // would report dirty.
        op.ClearDirty();
        c.change(op);
        EXPECT_EQ(op.IsDirty(), c.dirty);
    }
}

TEST(RoughOperation, SettersKeepUnusableValuesAway)
{
    // Each case writes through one setter and reads the stored value back through the matching
    // getter, in millimetres or degrees.
    struct Case
    {
        std::string name;
        std::function<void(tlOpRough&)> set;
        std::function<double(const tlOpRough&)> get;
        double expected;
    };
    auto stepover = [](const tlOpRough& op) { return op.GetStepover().GetMM(); };
    auto stepdown = [](const tlOpRough& op) { return op.GetStepdown().GetMM(); };
    auto tolerance = [](const tlOpRough& op) { return op.GetTolerance().GetMM(); };
    auto angle = [](const tlOpRough& op) { return op.GetEntryAngle(); };
    auto stock = [](const tlOpRough& op) { return op.GetStockToLeave().GetMM(); };
    auto feed = [](const tlOpRough& op) { return op.GetFeedRate().GetMM(); };
    // The inch defaults times 25.4: 0.1 gives 2.54, 0.01 gives 0.254 and 1 gives 25.4.
    const double defaultStep = 2.54, defaultDown = 0.254, defaultStock = 0.254, defaultFeed = 25.4;
    // Two kinds of handling appear here. Steps, stock and feed reject a bad value and keep the one
    // they had. Tolerance is raised to a floor of 0.001 mm, even for NaN, and the angle is clamped
    // to 1 to 89 but ignores NaN. The floor applies in millimetres: 0.0001 inch is 0.00254 mm and
    // passes. Zero stock is a valid setting.
    const std::vector<Case> cases = {
        {"tolerance below the floor", [](tlOpRough& op) { op.SetTolerance(Dimension::FromMM(0.0005)); },
         tolerance, 0.001},
        {"tolerance 0", [](tlOpRough& op) { op.SetTolerance(Dimension::FromMM(0)); }, tolerance, 0.001},
        {"tolerance NaN", [](tlOpRough& op) { op.SetTolerance(Dimension::FromMM(kRoughNaN)); }, tolerance,
         0.001},
        {"tolerance in inches above the floor",
         [](tlOpRough& op) { op.SetTolerance(Dimension(Dimension::INCH, 0.0001)); }, tolerance, 0.00254},
        {"step over 0", [](tlOpRough& op) { op.SetStepover(Dimension::FromMM(0)); }, stepover, defaultStep},
        {"step over negative", [](tlOpRough& op) { op.SetStepover(Dimension::FromMM(-1)); }, stepover,
         defaultStep},
        {"step over NaN", [](tlOpRough& op) { op.SetStepover(Dimension::FromMM(kRoughNaN)); }, stepover,
         defaultStep},
        {"step over unset", [](tlOpRough& op) { op.SetStepover(Dimension()); }, stepover, defaultStep},
        {"step down 0", [](tlOpRough& op) { op.SetStepdown(Dimension::FromMM(0)); }, stepdown, defaultDown},
        {"step down negative", [](tlOpRough& op) { op.SetStepdown(Dimension::FromMM(-3)); }, stepdown,
         defaultDown},
        {"step down infinite", [](tlOpRough& op) { op.SetStepdown(Dimension::FromMM(INFINITY)); }, stepdown,
         defaultDown},
        {"stock to leave NaN", [](tlOpRough& op) { op.SetStockToLeave(Dimension::FromMM(kRoughNaN)); }, stock,
         defaultStock},
        {"stock to leave 0", [](tlOpRough& op) { op.SetStockToLeave(Dimension::FromMM(0)); }, stock, 0.0},
        {"feed rate NaN", [](tlOpRough& op) { op.SetFeedRateMM(kRoughNaN); }, feed, defaultFeed},
        {"entry angle 95", [](tlOpRough& op) { op.SetEntryAngle(95); }, angle, 89.0},
        {"entry angle 0.5", [](tlOpRough& op) { op.SetEntryAngle(0.5); }, angle, 1.0},
        {"entry angle NaN", [](tlOpRough& op) { op.SetEntryAngle(kRoughNaN); }, angle, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpRough op;
        c.set(op);
        // The margin covers the conversion from inches. A NaN that got through would fail here,
        // because no comparison with it holds.
        EXPECT_NEAR(c.get(op), c.expected, 1e-12);
    }
}

TEST(RoughOperation, JsonRoundTripThroughTextKeepsEverySetting)
{
    // Under a locale with a decimal comma, number code that follows the locale would write 1200,5
    // and stop reading at the point. The JSON has to use a point whatever the locale.
    tl::test::ScopedCommaLocale guard;
    // If the locale could not be switched on, the test would prove nothing, so it stops here.
    ASSERT_TRUE(guard.active());
    const auto original = Configured();
    const std::string written = Text(original->ToJson());
    EXPECT_NE(written.find("1200.5"), std::string::npos) << written;

    json_value parsed;
    ASSERT_TRUE(parsed.parse(written));
    tlOpRough read;
    EXPECT_TRUE(read.FromJson(parsed));
    // Writing the operation again must give the same text, which covers stored fields not listed
    // below.
    EXPECT_EQ(Text(read.ToJson()), written);

    // The new operation had an identifier of its own; reading replaces it with the stored one.
    EXPECT_EQ(read.GetUuid(), original->GetUuid());
    EXPECT_EQ(read.GetName(), L"Rough the pocket");
    EXPECT_NEAR(read.GetStepover().GetMM(), 2.5, 1e-12);
    EXPECT_NEAR(read.GetStepdown().GetMM(), 1.75, 1e-12);
    EXPECT_NEAR(read.GetStockToLeave().GetMM(), 0.3, 1e-12);
    EXPECT_NEAR(read.GetTolerance().GetMM(), 0.02, 1e-12);
    EXPECT_NEAR(read.GetFeedRate().GetMM(), 1200.5, 1e-12);
    EXPECT_NEAR(read.GetPlungeRate().GetMM(), 300.25, 1e-12);
    EXPECT_EQ(read.GetEntryAngle(), 7.5);
    EXPECT_EQ(read.GetRPM(), 18000);
    EXPECT_EQ(read.GetMillType(), 0);
    EXPECT_TRUE(read.GetEnableRamping());
    EXPECT_FALSE(read.GetConformal());
    EXPECT_TRUE(read.GetContourPath());
    EXPECT_FALSE(read.IsEnabled());
    ASSERT_TRUE(read.GetTool());
    EXPECT_TRUE(read.GetTool()->Equals(*original->GetTool()));
    // The toolpath does not come back with the settings, so an operation that was just read must
    // be calculated before use.
    EXPECT_TRUE(read.IsDirty());
    EXPECT_TRUE(read.GetMoves().empty());
}

TEST(RoughOperation, FromJsonReadsWhatItCanAndReportsWhatIsMissing)
{
    // The edit changes a complete JSON object, ok is the value FromJson should return, and check
    // looks at the operation afterwards, also when FromJson reported a failure.
    struct Case
    {
        std::string name;
        std::function<void(json_value&)> edit;
        bool ok;
        std::function<void(const tlOpRough&)> check;
    };
    // A false result does not stop the reading. Entry angle, ramping and tool may be missing
    // without an error, whereas spindle speed and mill type may not. A number stored as text is
    // converted, but an object is reported and leaves the default. Out-of-range numbers are not
    // errors; they go through the same limits as in the setters.
    const std::vector<Case> cases = {
        {"no entry angle and no ramping flag",
         [](json_value& j) {
             // The stored values were 7.5 and true, so finding 3 and false afterwards shows that
             // the defaults were kept.
             j.remove_member("entryAngle");
             j.remove_member("enableRamping");
         },
         true,
         [](const tlOpRough& op) {
             EXPECT_EQ(op.GetEntryAngle(), 3.0);
             EXPECT_FALSE(op.GetEnableRamping());
         }},
        {"no spindle speed", [](json_value& j) { j.remove_member("rpm"); }, false,
         [](const tlOpRough& op) { EXPECT_EQ(op.GetRPM(), 5000); }},
        {"mill type 7", [](json_value& j) { j["millType"].set_uint(7); }, true,
         [](const tlOpRough& op) { EXPECT_EQ(op.GetMillType(), 1); }},
        {"no mill type", [](json_value& j) { j.remove_member("millType"); }, false,
         [](const tlOpRough& op) { EXPECT_EQ(op.GetMillType(), 0); }},
        {"no tool", [](json_value& j) { j.remove_member("tool"); }, true,
         [](const tlOpRough& op) {
             // A missing tool leaves a tool object that is present but not valid. Callers have to
             // test IsValid, not just the pointer.
             ASSERT_TRUE(op.GetToolConst());
             EXPECT_FALSE(op.GetToolConst()->IsValid());
         }},
        {"step down 0", [](json_value& j) { j["stepdown"].set_double(0.0); }, true,
         [](const tlOpRough& op) { EXPECT_NEAR(op.GetStepdown().GetMM(), 0.254, 1e-12); }},
        {"step over negative", [](json_value& j) { j["stepover"].set_double(-2.0); }, true,
         [](const tlOpRough& op) { EXPECT_NEAR(op.GetStepover().GetMM(), 2.54, 1e-12); }},
        {"step down as text", [](json_value& j) { j["stepdown"].set_string("2.5"); }, true,
         [](const tlOpRough& op) { EXPECT_NEAR(op.GetStepdown().GetMM(), 2.5, 1e-12); }},
        {"step down an object", [](json_value& j) { j["stepdown"].set_object(); }, false,
         [](const tlOpRough& op) { EXPECT_NEAR(op.GetStepdown().GetMM(), 0.254, 1e-12); }},
        {"tolerance 0", [](json_value& j) { j["tolerance"].set_double(0.0); }, true,
         [](const tlOpRough& op) { EXPECT_NEAR(op.GetTolerance().GetMM(), 0.001, 1e-12); }},
        {"entry angle 95", [](json_value& j) { j["entryAngle"].set_double(95.0); }, true,
         [](const tlOpRough& op) { EXPECT_EQ(op.GetEntryAngle(), 89.0); }},
        {"enabled as a number", [](json_value& j) { j["enabled"].set_int(0); }, false,
         [](const tlOpRough& op) { EXPECT_TRUE(op.IsEnabled()); }},
        {"empty description", [](json_value& j) { j["description"].set_string(""); }, true,
         [](const tlOpRough& op) { EXPECT_EQ(op.GetName(), L"Rough Operation"); }},
        {"short id", [](json_value& j) { j["uuid"].set_string("MOP-1"); }, true,
         [](const tlOpRough& op) { EXPECT_EQ(op.GetUuid().size(), 40u); }},
    };
    const json_value full = Configured()->ToJson();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits its own copy, so a removed member does not stay missing for the next
        // case.
        json_value j = full;
        j["description"].set_string("");
        c.edit(j);
        // A fresh operation is needed, since a value that cannot be read stays at whatever the
        // operation held before.
        tlOpRough op;
        EXPECT_EQ(op.FromJson(j), c.ok);
        c.check(op);
    }
}

TEST(RoughOperation, CloneCopiesParametersAndIdButNoMoves)
{
    const auto original = Configured();
    // With the flag cleared on the original, a dirty clone shows that the flag is not copied from
    // it.
    original->ClearDirty();
    const std::shared_ptr<CMachineOp> clone = original->Clone();
    const auto* copy = dynamic_cast<const tlOpRough*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Text(copy->ToJson()), Text(original->ToJson()));
    EXPECT_EQ(copy->GetUuid(), original->GetUuid());
    EXPECT_TRUE(copy->IsDirty());
    EXPECT_TRUE(copy->GetMoves().empty());
}

TEST(RoughOperation, LevelScheduleSpreadsLevelsEvenlyDownToTheBottom)
{
    struct Case
    {
        std::string name;
        double low, high, stepdown;
        bool ok;
        std::vector<double> heights;
        double dz;
    };
    // The level count is the height divided by the step, rounded up, and dz is the height divided
    // by that count. For 10.5 and 3 this is 3.5, so 4 levels of 2.625: the first at 10.5 - 2.625 =
    // 7.875, the last at 0. The top itself is not a level. An empty range succeeds with no levels,
    // but a range that needs 1e12 levels is refused.
    const std::vector<Case> cases = {
        {"10.5 mm in steps of 3", 0.0, 10.5, 3.0, true, {7.875, 5.25, 2.625, 0.0}, 2.625},
        {"exact multiple", -6.0, 0.0, 2.0, true, {-2.0, -4.0, -6.0}, 2.0},
        {"step down larger than the range", 1.0, 3.0, 5.0, true, {1.0}, 2.0},
        {"top at the bottom", 2.0, 2.0, 1.0, true, {}, 0.0},
        {"top below the bottom", 2.0, 1.0, 1.0, true, {}, 0.0},
        {"too many levels to count", 0.0, 1e6, 1e-6, false, {}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs start with false content, so the test notices if LevelHeights leaves old
        // heights or an old dz in place, including when it fails.
        std::vector<double> heights = {99.0};
        double dz = -1.0;
        EXPECT_EQ(tlOpRough::LevelHeights(c.low, c.high, c.stepdown, heights, dz), c.ok);
        ASSERT_EQ(heights.size(), c.heights.size());
        for (std::size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(heights[i], c.heights[i], 1e-12);
        if (!heights.empty()) {
            // The last level must equal the bottom exactly, not just nearly, so repeated
            // subtraction of dz would not do.
            EXPECT_EQ(heights.back(), c.low);
        }
        EXPECT_NEAR(dz, c.dz, 1e-12);
    }
}

// A stored operation without a readable tool holds a cutter of no size;
// computing with it would ignore the cutter everywhere.
TEST(RoughOperation, CalculateWithoutAUsableToolFailsAndStaysDirty)
{
    json_value stored = Configured()->ToJson();
    stored.remove_member("tool");
    tlOpRough op;
    // The result is not checked, because a missing tool is no reading error; the FromJson cases
    // cover that.
    op.FromJson(stored);
    // The setup is built with a proper 6 mm cutter, so the operation's own tool is the one thing
    // that can make Calculate refuse.
    const auto setup = setup_fixture::MakeSetup(setup_fixture::PocketIslandMesh(),
                                                tl::Bounds(Point(-5, -5, 0), Point(65, 45, 22)),
                                                *setup_fixture::FlatEndMillMM(6.0), 0.05);
    EXPECT_FALSE(
        op.Calculate(setup.geometry, setup.net, setup.box, setup.region, setup.zero, tl::make_progress()));
    EXPECT_TRUE(op.IsDirty());
    EXPECT_TRUE(op.GetMoves().empty());
}
