// The drill list dialog's row checks, what a row stores and why OK is
// refused for a tool number, without a window.
#include "dialogs/dlgSelectDrills.h"

#include "core/test_locale.h"

#include "camlib/tools/CTool.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Checks the rules behind the drill list by passing plain structs to the dialog's free functions.
// Typed texts go to DrillRowEntryRefusal, which refuses what cannot be read; the numbers of a row
// go to DrillRowCheckMessage, which judges their range; StoreDrillRow then writes a row into a
// DrillGroup, and DrillRowFromGroup reads one back. The range test starts each case from GoodRow,
// a row that passes every check, so a message can come only from the change the case makes.
DrillRowValues GoodRow()
{
    DrillRowValues v;
    v.diameter = 6;
    v.toolNumber = 3;
    v.tipAngle = 118;
    v.extraDepth = 1;
    v.plungeRate = 200;
    v.rpm = 8000;
    v.enabled = true;
    return v;
}

// The check returns a single text however many values are at fault, so the order of the checks
// decides what the user reads.
TEST(DrillListRules, ChecksReportTheLastFailingTest)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table must capture nothing.
        void (*change)(DrillRowValues&);
        // Empty when the row passes.
        std::wstring message;
    };
    // The limits themselves are accepted: tip angles 0 and 180, plunge rate 0.1 and RPM 1 pass,
    // while -1, 180.5, 0.09 and 0 are refused. For diameter and tool number, 0 is already refused.
    const std::vector<Case> cases = {
        {"good values", [](DrillRowValues&) {}, L""},
        {"tool number 0", [](DrillRowValues& v) { v.toolNumber = 0; },
         L"Tool number must be greater than zero"},
        {"negative tip angle", [](DrillRowValues& v) { v.tipAngle = -1; },
         L"Tip angle must be greater than zero"},
        {"flat tip passes", [](DrillRowValues& v) { v.tipAngle = 0; }, L""},
        {"180 degrees passes", [](DrillRowValues& v) { v.tipAngle = 180; }, L""},
        {"above 180", [](DrillRowValues& v) { v.tipAngle = 180.5; }, L"Tip angle must be less than 180"},
        {"diameter 0", [](DrillRowValues& v) { v.diameter = 0; }, L"Diameter must be greater than zero"},
        {"plunge rate 0.1 passes", [](DrillRowValues& v) { v.plungeRate = 0.1; }, L""},
        {"plunge rate below 0.1", [](DrillRowValues& v) { v.plungeRate = 0.09; },
         L"Plunge rate must be greater than 0.1"},
        {"RPM of 1 passes", [](DrillRowValues& v) { v.rpm = 1; }, L""},
        {"RPM of 0", [](DrillRowValues& v) { v.rpm = 0; }, L"RPM must be greater than 1"},
        {"tool number 0 and RPM 0: only the RPM",
         [](DrillRowValues& v) {
             // With two faults the RPM's text replaces the tool number's; the two are not joined.
             v.toolNumber = 0;
             v.rpm = 0;
         },
         L"RPM must be greater than 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh row for each case, so that one case's change cannot reach the next.
        DrillRowValues v = GoodRow();
        c.change(v);
        EXPECT_EQ(DrillRowCheckMessage(v), c.message);
    }
}

// Text that holds no value is named by its field as the label reads, with
// its own fault; numbers, whatever their range, are the checks' to refuse.
TEST(DrillListRules, TextWithoutAValueIsRefusedByItsFieldsLabel)
{
    // All of these texts can be read, so after one is replaced it is the only possible cause of a
    // refusal.
    const DrillRowTexts good = {L"6.000", L"3", L"1.000", L"200.000", L"8000"};
    struct Case
    {
        const char* name;
        // Decides what the extra depth is called: "Max Drill Depth" for the spot drill, "Extra
        // Breakthru" for other drills.
        bool spotDrill;
        // A pointer to member serves twice: it picks the text to overwrite and is compared with
        // the field the refusal names.
        std::wstring DrillRowTexts::*field;
        const wchar_t* text;
        std::wstring message; // empty: the text is read
    };
    // Only readability counts here: "-5" and "0" pass because they are numbers, "-" and blanks do
    // not. A whole-number field can fail in three ways: no number, a fraction, or a value an int
    // cannot hold, as 99999999999 exceeds 2147483647. A tool number of 0 passes although the range
    // text starts at 1, since DrillRowCheckMessage refuses it later. "12000,5" gets the same
    // answer as "12000.5".
    const Case cases[] = {
        {"letters in the spot drill's diameter", true, &DrillRowTexts::diameter, L"abc",
         L"Diameter must be a number"},
        {"an emptied break-through", false, &DrillRowTexts::extraDepth, L"",
         L"Extra Breakthru must be a number"},
        {"letters in the spot drill's depth", true, &DrillRowTexts::extraDepth, L"abc",
         L"Max Drill Depth must be a number"},
        {"a sign alone in the plunge rate", false, &DrillRowTexts::plungeRate, L"-",
         L"Plunge Rate must be a number"},
        {"a negative plunge rate is the checks'", false, &DrillRowTexts::plungeRate, L"-5", L""},
        {"a zero diameter is the checks'", true, &DrillRowTexts::diameter, L"0", L""},
        {"letters in the tool number", false, &DrillRowTexts::toolNumber, L"x",
         L"Tool Number must be a number"},
        {"a tool number with a decimal", false, &DrillRowTexts::toolNumber, L"2.5",
         L"Tool Number must be a whole number"},
        {"a tool number beyond an int", false, &DrillRowTexts::toolNumber, L"99999999999",
         L"Tool Number must be between '1' and '2147483647'"},
        {"a tool number of 0 is the checks'", false, &DrillRowTexts::toolNumber, L"0", L""},
        {"blanks around a tool number", false, &DrillRowTexts::toolNumber, L" 12 ", L""},
        {"an RPM of 12000.5", false, &DrillRowTexts::rpm, L"12000.5", L"RPM must be a whole number"},
        {"an RPM of 12000,5", false, &DrillRowTexts::rpm, L"12000,5", L"RPM must be a whole number"},
        {"an emptied RPM", false, &DrillRowTexts::rpm, L" ", L"RPM must be a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrillRowTexts texts = good;
        // Member access binds tighter than the pointer-to-member operator, so this means
        // texts.*(c.field).
        texts.*c.field = c.text;
        const std::optional<DrillRowRefusal> refusal = DrillRowEntryRefusal(texts, c.spotDrill);
        if (c.message.empty()) {
            EXPECT_FALSE(refusal) << (refusal ? refusal->message : std::wstring());
            continue;
        }
        // Must stop the test on failure, because the next lines dereference the optional.
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->message, c.message);
        EXPECT_TRUE(refusal->field == c.field) << "the field named is the field refused";
    }
    DrillRowTexts two = good;
    // The RPM is spoiled first and the extra depth second, yet the extra depth is reported: the
    // order of the fields decides, not that of the assignments. Here the first fault wins, whereas
    // DrillRowCheckMessage reports the last.
    two.rpm = L"abc";
    two.extraDepth = L"abc";
    const std::optional<DrillRowRefusal> first = DrillRowEntryRefusal(two, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->message, L"Extra Breakthru must be a number") << "the first field in the dialog's order";
}

// Storing works field by field: an accepted value overwrites the group's, and a refused one leaves
// the group's standing.
TEST(DrillListRules, EveryValueTheChecksAcceptIsStored)
{
    struct Case
    {
        const char* name;
        bool spotDrill;
        void (*change)(DrillRowValues&);
        void (*expect)(const DrillGroup&);
    };
    const std::vector<Case> cases = {
        {"an RPM of 1 is stored", false, [](DrillRowValues& v) { v.rpm = 1; },
         [](const DrillGroup& g) { EXPECT_EQ(g.rpm, 1); }},
        {"a plunge rate of 0.5 mm/min is stored", false, [](DrillRowValues& v) { v.plungeRate = 0.5; },
         [](const DrillGroup& g) { EXPECT_DOUBLE_EQ(g.plungeRate, 0.5); }},
        {"a plunge rate of 0.1 mm/min is stored", false, [](DrillRowValues& v) { v.plungeRate = 0.1; },
         [](const DrillGroup& g) { EXPECT_DOUBLE_EQ(g.plungeRate, 0.1); }},
        {"a refused RPM keeps the group's", false, [](DrillRowValues& v) { v.rpm = 0; },
         [](const DrillGroup& g) { EXPECT_EQ(g.rpm, 5000); }},
        {"a refused plunge rate keeps the group's", false, [](DrillRowValues& v) { v.plungeRate = 0.05; },
         [](const DrillGroup& g) { EXPECT_DOUBLE_EQ(g.plungeRate, 10); }},
        {"a refused diameter and tool number keep the group's", false,
         [](DrillRowValues& v) {
             // Both values are out of range, and each field falls back to the group's own value.
             v.diameter = 0;
             v.toolNumber = -2;
         },
         [](const DrillGroup& g) {
             EXPECT_DOUBLE_EQ(g.diameter, 0.1);
             EXPECT_EQ(g.toolNumber, 1);
         }},
        {"enabled and tip angle always", false,
         [](DrillRowValues& v) {
             // 200 is above the 180 that DrillRowCheckMessage accepts, but StoreDrillRow writes
             // the angle without a range test.
             v.enabled = false;
             v.tipAngle = 200;
         },
         [](const DrillGroup& g) {
             EXPECT_FALSE(g.enabled);
             EXPECT_DOUBLE_EQ(g.tipAngle, 200);
         }},
        {"extra depth is the break-through of a drill", false, [](DrillRowValues& v) { v.extraDepth = 2.54; },
         [](const DrillGroup& g) {
             // The row has one depth for two fields of the group; the second expectation shows
             // that the other field is left untouched.
             EXPECT_DOUBLE_EQ(g.breakThru, 2.54);
             EXPECT_DOUBLE_EQ(g.spotDepth, 0);
         }},
        {"extra depth is the spot depth of the spot drill", true,
         [](DrillRowValues& v) { v.extraDepth = 0.8; },
         [](const DrillGroup& g) {
             EXPECT_DOUBLE_EQ(g.spotDepth, 0.8);
             EXPECT_DOUBLE_EQ(g.breakThru, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The defaults of a new group are what the refusal cases look for: RPM 5000, plunge rate
        // 10, diameter 0.1 and tool number 1. Changing a default in DrillGroup means changing
        // these cases too.
        DrillGroup group;
        // Set before the row is read, because this flag selects which of the group's depths
        // becomes the row's extra depth.
        group.spotDrill = c.spotDrill;
        DrillRowValues v = DrillRowFromGroup(group);
        c.change(v);
        StoreDrillRow(v, group);
        c.expect(group);
    }
}

TEST(DrillListRules, RowsAndTipAnglesAsShown)
{
    tl::test::ScopedCommaLocale locale; // a row's diameter is written with '.'
    DrillGroup drill;
    // Groups hold millimetres. With true the label shows 3.175 as it is, with false it shows
    // inches: 3.175 / 25.4 = 0.125.
    drill.diameter = 3.175;
    drill.breakThru = 1.5;
    // Differs from the break-through, so the extra depth read back, 1.5 or 9, tells which field it
    // came from.
    drill.spotDepth = 9;
    EXPECT_EQ(DrillRowLabel(drill, true), L"3.175");
    EXPECT_EQ(DrillRowLabel(drill, false), L"0.125");
    EXPECT_DOUBLE_EQ(DrillRowFromGroup(drill).extraDepth, 1.5);
    DrillGroup spot = drill;
    spot.spotDrill = true;
    EXPECT_EQ(DrillRowLabel(spot, true), L"Spot Drill");
    EXPECT_DOUBLE_EQ(DrillRowFromGroup(spot).extraDepth, 9);

    // The angles 0, 90, 118 and 135 have the entries 0 to 3, and the other angles tried here fall
    // to entry 2, that of 118. This is not a nearest match: 100 is closer to 90, and -5 is closer
    // to 0.
    const struct
    {
        double angle;
        int index;
    } angles[] = {{0, 0}, {90, 1}, {118, 2}, {135, 3}, {117.6, 2}, {100, 2}, {-5, 2}};
    for (const auto& a : angles) EXPECT_EQ(DrillTipAngleIndex(a.angle), a.index) << a.angle;
    EXPECT_EQ(DrillTipAngleOf(L"flat"), 0);
    EXPECT_EQ(DrillTipAngleOf(L"135"), 135);
}

TEST(DrillListRules, ANumberClashNamesTheLibrarysToolBesideTheJobs)
{
    std::vector<DrillGroup> groups(2);
    groups[0].spotDrill = true;
    groups[1].diameter = 6.35;
    // Tools are made in inches and converted for a metric message: 0.5 * 25.4 = 12.700 for the
    // diameter and 3.0 * 25.4 = 76.200 for the length.
    const std::shared_ptr<const CTool> libraryMill = CTool::MakeInch(2, 0.5, 1.0, 0.5, 3.0, 2);
    const ToolUse roughing = {L"Roughing", CTool::MakeInch(2, 0.25, 1.0, 0.25, 2.0, 2)};
    struct Case
    {
        const char* name;
        // Filled in order with the shared number, the positions in groups of the drills that use
        // it, the job's cutters and the library's tool. Positions {0, 1} become "Spot Drill" and
        // "6.350" in the text.
        DrillNumberClash clash;
        bool metric;
        std::wstring expected;
    };
    // Each source of a clash gets its own paragraph, the job before the library, and a source
    // without a cutter gets none. The closing advice appears once, after the last paragraph.
    const Case cases[] = {
        {"the library's tool only, in inches",
         {2, {1}, {}, libraryMill},
         false,
         L"Tool number 2 of \"0.250\" is already the number of another cutter of the tool library (lengths "
         L"in "
         L"in):\n    End Mill Diameter=0.500, Length=3.000, Index=2\n\nGive each drill a tool number no "
         L"other "
         L"cutter uses."},
        {"a cutter of the job and the library's tool",
         {2, {0, 1}, {roughing}, libraryMill},
         true,
         L"Tool number 2 of \"Spot Drill\" and \"6.350\" is already the number of another cutter of the job "
         L"(lengths in mm):\n    \"Roughing\": End Mill Diameter=6.350, Length=50.800, Index=2\n\nTool "
         L"number "
         L"2 of \"Spot Drill\" and \"6.350\" is already the number of another cutter of the tool library "
         L"(lengths in mm):\n    End Mill Diameter=12.700, Length=76.200, Index=2\n\nGive each drill a tool "
         L"number no other cutter uses."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DrillNumberClashMessage(c.clash, groups, c.metric), c.expected);
    }
}

} // namespace
