/*
 * Covers the machine record: its defaults and ids, its JSON form, the clamping of stored and set
 * values, the file names derived from ids, the travel check and the built-in presets. Most tests
 * start from SampleMachine or a default record, send it through ToJson and FromJson and compare
 * fields exactly. Two kinds of bad input are kept apart: a number outside its limits is clamped
 * and reading succeeds, while a wrong type, a missing key, NaN or an unusable id is refused and
 * the old value stays. The preset list is shared by the whole process, so changes made to it
 * outlive the call.
 */
#include "camlib/tools/MachineDefinition.h"

#include "camlib/tools/Stock.h"
#include "tl/geometry/Bounds.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

// Each value set here differs from the default, so a key that is not read back shows up as a
// mismatch. The umlaut and the quotes exercise encoding and escaping. The id is new on each call,
// so a test that compares ids has to keep one sample.
MachineDefinition SampleMachine()
{
    MachineDefinition m("");
    m.x = 600.5;
    m.y = 450.25;
    m.z = 120.125;
    m.maxFeedrate = 5000.5;
    m.maxToolDiameter = 12.7;
    m.spindlePowerWatts = 2200.0;
    m.maxRPM = 24000;
    m.minRPM = 6000;
    m.roundRPM = 250;
    m.machineCompany = "Atelier Müller";
    m.machineName = "Router \"XL\" 600";
    return m;
}

// Compares the twelve fields that make up the JSON form, doubles included, without tolerance.
// isPreset is not among them, because reading leaves that flag alone; tests that care about it
// check it themselves.
void ExpectSameFields(const MachineDefinition& a, const MachineDefinition& b)
{
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.maxFeedrate, b.maxFeedrate);
    EXPECT_EQ(a.maxToolDiameter, b.maxToolDiameter);
    EXPECT_EQ(a.spindlePowerWatts, b.spindlePowerWatts);
    EXPECT_EQ(a.maxRPM, b.maxRPM);
    EXPECT_EQ(a.minRPM, b.minRPM);
    EXPECT_EQ(a.roundRPM, b.roundRPM);
    EXPECT_EQ(a.machineCompany, b.machineCompany);
    EXPECT_EQ(a.machineName, b.machineName);
    EXPECT_EQ(a.uuid, b.uuid);
}

TEST(MachineDefinitionTest, DefaultsAndIds)
{
    const MachineDefinition m;
    EXPECT_EQ(m.x, 406.4);
    EXPECT_EQ(m.y, 406.4);
    EXPECT_EQ(m.z, 76.2);
    EXPECT_EQ(m.maxFeedrate, 1524.0);
    EXPECT_EQ(m.maxToolDiameter, 120.0);
    EXPECT_EQ(m.spindlePowerWatts, 750.0);
    EXPECT_EQ(m.maxRPM, 30000);
    EXPECT_EQ(m.minRPM, 10000);
    EXPECT_EQ(m.roundRPM, 500);
    EXPECT_FALSE(m.isPreset);
    EXPECT_EQ(m.machineCompany, "");
    EXPECT_EQ(m.machineName, "NEW MACHINE");
    EXPECT_EQ(m.GetUnits(), 1);

    // An empty seed gives a new id each time, while the same non-empty seed gives the same id
    // again. Machines that must be found again later therefore need a fixed seed.
    EXPECT_NE(MachineDefinition("").uuid, MachineDefinition("").uuid);
    EXPECT_EQ(MachineDefinition("shop").uuid, MachineDefinition("shop").uuid);
    EXPECT_NE(MachineDefinition("shop").uuid, MachineDefinition("shop2").uuid);
    // Ids of both kinds can name a machine file.
    EXPECT_TRUE(MachineDefinition::IsPlainId(MachineDefinition("").uuid));
    EXPECT_TRUE(MachineDefinition::IsPlainId(MachineDefinition("shop").uuid));
}

TEST(MachineDefinitionTest, JsonRoundTripThroughTextUnderCommaLocale)
{
    // Must be in place before the text is written and until it is parsed. With a decimal comma
    // 600.5 could turn into 600,5, which is not a JSON number.
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());

    const MachineDefinition original = SampleMachine();
    std::string text;
    ASSERT_TRUE(original.ToJson().write_compact(text));
    EXPECT_NE(text.find("\"x\":600.5"), std::string::npos) << text;
    EXPECT_EQ(text.find("isPreset"), std::string::npos) << text;

    json_value parsed;
    ASSERT_TRUE(parsed.parse(text)) << text;
    // Twelve keys match the twelve fields in ExpectSameFields; a new stored field has to be added
    // in both places.
    EXPECT_EQ(parsed.member_count(), 12);

    // Starts with an id of its own, so equal ids afterwards prove that the id was read.
    MachineDefinition read("");
    EXPECT_TRUE(read.FromJson(parsed));
    ExpectSameFields(read, original);
    EXPECT_FALSE(read.isPreset);

    // A preset read back stays a preset; the flag is not in the form.
    MachineDefinition preset("");
    preset.isPreset = true;
    EXPECT_TRUE(preset.FromJson(parsed));
    EXPECT_TRUE(preset.isPreset);
}

TEST(MachineDefinitionTest, RefusedFilesStillReadEveryOtherKey)
{
    const MachineDefinition sample = SampleMachine();
    struct Case
    {
        const char* name;
        const char* key;
        json_value stored; // undefined: the key is removed
    };
    // Types are strict in both directions: the integer 600 is refused for a travel, and the double
    // 24000.0 is refused for a speed. The bad ids are refused because an id becomes a file name.
    const std::vector<Case> cases = {
        {"travel written as an integer", "x", json_value(int32_t{600})},
        {"missing rounding step", "roundRPM", json_value()},
        {"speed written as a double", "maxRPM", json_value(24000.0)},
        {"name that is not a string", "machineName", json_value(int32_t{5})},
        {"NaN feed", "maxFeedrate", json_value(std::numeric_limits<double>::quiet_NaN())},
        {"id with a path separator", "uuid", json_value("../../config")},
        {"id with a dot", "uuid", json_value("abc.js")},
        {"empty id", "uuid", json_value("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value json = sample.ToJson();
        if (c.stored.is_valid())
            json[c.key] = c.stored;
        else
            json.remove_member(c.key);

        // Kept as a separate copy because its random id cannot be made again; the rows with a
        // refused id need it to tell that the old id survived.
        const MachineDefinition before("");
        MachineDefinition m = before;
        EXPECT_FALSE(m.FromJson(json));

        // The sample's values, except the refused key, which kept its value.
        json_value expectedJson = sample.ToJson();
        // For the row with x as an integer this puts back the default 406.4, while the other keys
        // keep the sample's values, such as 450.25 for y. The result is what m must look like
        // after the partial read.
        expectedJson[c.key] = before.ToJson().get(c.key);
        MachineDefinition expected("");
        ASSERT_TRUE(expected.FromJson(expectedJson));
        ExpectSameFields(m, expected);
    }
}

TEST(MachineDefinitionTest, StoredValuesAreClampedIntoTheLimits)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        const char* key;
        json_value stored;
        double expected;
    };
    using M = MachineDefinition;
    // Infinity counts as out of range and is clamped like any large number, unlike NaN, which has
    // no nearest limit and is refused. The speed rows use int32_t because a double would be
    // refused for its type before any clamping.
    const std::vector<Case> cases = {
        {"zero travel", "x", json_value(0.0), M::kMinTravelMM},
        {"negative travel", "z", json_value(-5.0), M::kMinTravelMM},
        {"huge travel", "y", json_value(1e300), M::kMaxTravelMM},
        {"infinite travel", "y", json_value(inf), M::kMaxTravelMM},
        {"zero feed", "maxFeedrate", json_value(0.0), M::kMinFeedrateMM},
        {"zero power", "spindlePowerWatts", json_value(0.0), M::kMinSpindlePowerWatts},
        {"negative power", "spindlePowerWatts", json_value(-inf), M::kMinSpindlePowerWatts},
        {"zero tool diameter", "maxToolDiameter", json_value(0.0), M::kMinToolDiameterMM},
        {"zero rounding step", "roundRPM", json_value(int32_t{0}), M::kMinRoundRPM},
        {"negative rounding step", "roundRPM", json_value(int32_t{-500}), M::kMinRoundRPM},
        {"zero minimum speed", "minRPM", json_value(int32_t{0}), M::kMinMinRPM},
        {"huge maximum speed", "maxRPM", json_value(int32_t{2000000000}), M::kMaxMaxRPM},
        {"value inside the limits is kept", "x", json_value(1234.5), 1234.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value json = SampleMachine().ToJson();
        json[c.key] = c.stored;
        MachineDefinition m("");
        // Clamping is not an error: the read still reports success.
        EXPECT_TRUE(m.FromJson(json));
        const json_value back = m.ToJson();
        double value = 0.0;
        // The value is fetched by key from the written form, so one double comparison serves the
        // integer and the floating-point fields alike.
        ASSERT_TRUE(back.get(c.key).get_double(value, true));
        EXPECT_EQ(value, c.expected);
    }
}

TEST(MachineDefinitionTest, SettersClampConvertAndChain)
{
    MachineDefinition m("");
    // The setters return the machine itself, which allows the chain, and they clamp as reading
    // does: 0 and -1 rise to the smallest travel, 1e9 falls to the largest.
    m.SetTravel(0.0, -1.0, 1e9).SetRoundRPM(0).SetSpindlePower(0.0).SetMaxFeedrate(-3.0);
    EXPECT_EQ(m.x, MachineDefinition::kMinTravelMM);
    EXPECT_EQ(m.y, MachineDefinition::kMinTravelMM);
    EXPECT_EQ(m.z, MachineDefinition::kMaxTravelMM);
    EXPECT_EQ(m.roundRPM, 1);
    EXPECT_EQ(m.spindlePowerWatts, MachineDefinition::kMinSpindlePowerWatts);
    EXPECT_EQ(m.maxFeedrate, MachineDefinition::kMinFeedrateMM);

    // Inch values are stored in millimetres: 16 x 25.4 = 406.4 and 100 x 25.4 = 2540. The checks
    // allow for the last bits of the multiplication.
    m.SetTravelInch(16, 8, 3).SetMaxFeedrateInch(100).SetMaxToolDiameterInch(0.5);
    EXPECT_DOUBLE_EQ(m.x, 406.4);
    EXPECT_DOUBLE_EQ(m.y, 203.2);
    EXPECT_DOUBLE_EQ(m.z, 76.2);
    EXPECT_DOUBLE_EQ(m.maxFeedrate, 2540.0);
    EXPECT_DOUBLE_EQ(m.maxToolDiameter, 12.7);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN leaves the field as it was, and each axis is judged on its own, so y becomes 500 while x
    // and z keep their earlier travels.
    m.SetTravel(nan, 500.0, nan).SetSpindlePower(nan);
    EXPECT_DOUBLE_EQ(m.x, 406.4);
    EXPECT_EQ(m.y, 500.0);
    EXPECT_DOUBLE_EQ(m.z, 76.2);
    EXPECT_EQ(m.spindlePowerWatts, MachineDefinition::kMinSpindlePowerWatts);

    // The minimum speed may exceed the maximum; the feeds-and-speeds solve
    // decides what that means.
    m.SetMaxRPM(5000).SetMinRPM(8000);
    EXPECT_EQ(m.maxRPM, 5000);
    EXPECT_EQ(m.minRPM, 8000);
}

TEST(MachineDefinitionTest, OnlyPlainIdsNameAFile)
{
    struct Case
    {
        const char* name;
        std::string id;
        bool plain;
    };
    // The accepted set is ASCII letters, digits, dash and underscore, from 1 to 128 characters.
    // The row with the embedded zero passes the length 5 explicitly; without it the string would
    // end after "ab" and be accepted.
    const std::vector<Case> cases = {
        {"random id", "-0a1b2c3d-0a1b-0a1b-0a1b-0a1b2c3d4e5f", true},
        {"digest id", std::string(64, 'f'), true},
        {"letters, digits, dash, underscore", "My_Machine-2", true},
        {"abc", "abc", true},
        {"empty", "", false},
        {"parent folder", "..", false},
        {"climbs out", "../x", false},
        {"absolute path", "/etc/passwd", false},
        {"backslash", "a\\b", false},
        {"dot", "a.b", false},
        {"blank", "a b", false},
        {"non-ASCII", "m\xC3\xBCller", false},
        {"embedded zero", std::string("ab\0cd", 5), false},
        {"longest accepted", std::string(128, 'a'), true},
        {"too long", std::string(129, 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MachineDefinition::IsPlainId(c.id), c.plain);
        const std::wstring file = MachineDefinition::FileNameFor(c.id);
        // A refused id yields an empty name rather than a cleaned-up one, so a caller must check
        // for empty before opening a file. Widening character by character is enough here because
        // an accepted id is pure ASCII.
        EXPECT_EQ(file, c.plain ? std::wstring(c.id.begin(), c.id.end()) + L".js" : std::wstring());
    }

    MachineDefinition m("");
    m.uuid = "abc";
    EXPECT_EQ(m.GetFileName(), L"abc.js");
}

TEST(MachineDefinitionTest, FitsTravelComparesInInchesWithATolerance)
{
    const MachineDefinition machine; // 406.4 x 406.4 x 76.2 mm
    struct Case
    {
        const char* name;
        Point size;
        int units;
        bool fits;
    };
    // The refused rows also bound the tolerance from above: 406.41 mm is about 0.0004 inch too
    // long and must already fail, while an error in the last digits must pass. A height of zero is
    // a valid size.
    const std::vector<Case> cases = {
        {"exactly the travels in mm", {406.4, 406.4, 76.2}, 1, true},
        // 406.4 mm is 15.999999999999998 in: an exact fit must not fail on it.
        {"exactly the travels in inches", {16, 16, 3}, 0, true},
        {"smaller in inches", {15.9, 15.9, 2.9}, 0, true},
        {"a thousandth too long in X", {16.001, 15, 2}, 0, false},
        {"a hundredth of a mm too long in Y", {400, 406.41, 70}, 1, false},
        {"too tall", {100, 100, 76.3}, 1, false},
        {"flat box", {100, 100, 0}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box is placed away from the origin, because only its size counts and not where it
        // lies.
        const tl::Bounds box(Point(-5, 7, -1), Point(-5, 7, -1) + c.size);
        EXPECT_EQ(machine.FitsTravel(box, c.units), c.fits);
    }

    // The box of a stock carries single-precision corners.
    const auto stock = CRectStock::Make(Point(0.1, 0.1, -76.1), Point(406.5, 406.5, 0.1));
    EXPECT_TRUE(machine.FitsTravel(stock->GetBounds(), 1));
}

TEST(MachineDefinitionTest, PresetsAreStableReadableAndFlagged)
{
    std::vector<MachineDefinition>& presets = GetMachinePresets();
    // Stops the test on a wrong count, since front() on an empty list would be undefined.
    ASSERT_EQ(presets.size(), 17u);
    // The stored preference names a preset by this id: it must never change.
    EXPECT_EQ(presets.front().uuid, "5873f11e8fcb36c87de7d077e9fc54743278070e296c1fe97873ce184193035e");

    std::set<std::string> ids;
    for (const MachineDefinition& m : presets) {
        SCOPED_TRACE(m.machineName);
        EXPECT_TRUE(m.isPreset);
        EXPECT_EQ(m.roundRPM, 500);
        EXPECT_TRUE(MachineDefinition::IsPlainId(m.uuid));
        ids.insert(m.uuid);
        // Every preset is already inside the limits a file is read with.
        MachineDefinition back("");
        EXPECT_TRUE(back.FromJson(m.ToJson()));
        // A preset outside the limits would be clamped silently and still read successfully, so
        // only this comparison reveals it.
        ExpectSameFields(back, m);
    }
    // The set drops duplicates, so 17 entries mean that no two presets share an id.
    EXPECT_EQ(ids.size(), 17u);

    // The list is handed out by reference and can be changed by callers. Asking for it again
    // returns the same list with the flag set once more, so a cleared flag does not last beyond
    // the next call.
    presets.front().isPreset = false;
    std::vector<MachineDefinition>& again = GetMachinePresets();
    EXPECT_EQ(&again, &presets);
    EXPECT_TRUE(again.front().isPreset);
}

} // namespace
