// The facing dialog's rules without a window: the stepover shown as a
// percentage, the reading and checking of the typed values, and the cutting
// data taken for a picked tool.
#include "dialogs/CdlgFacingToolpath.h"

#include "core/test_locale.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// A quarter-inch flat end mill: 6.35 mm.
std::shared_ptr<CTool> QuarterInchTool()
{
    // Each call makes a new tool, so a test can change one, as the row without a diameter does,
    // and leave the others as they are.
    return CTool::MakeInch(3, 0.25, 1.0, 0.25, 2.5, 2);
}

TEST(FacingRules, ShowsTheStepoverAsALimitedPercentOfTheDiameter)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<CTool> tool;
        // In millimetres, while the percentage beside it refers to the tool's diameter.
        double stepover;
        double percent;
    };
    auto noDiameter = QuarterInchTool();
    noDiameter->SetDiameterMM(0.0);
    // The percentage is kept within 1 to 100: 7 mm of 6.35 mm would be 110 and gives 100, and
    // 0.001 mm would be 0.016 and gives 1. Where no ratio can be formed, because the tool or its
    // diameter is missing or the stepover is not a number, 50 is shown. The last case needs its
    // own handling, since comparisons with NaN are false and a plain limit could let it through.
    const std::vector<Case> cases = {
        {"no tool", nullptr, 3.0, 50.0},
        {"3 mm of 6.35 mm", QuarterInchTool(), 3.0, 300.0 / 6.35},
        {"larger than the diameter", QuarterInchTool(), 7.0, 100.0},
        {"tiny stepover", QuarterInchTool(), 0.001, 1.0},
        {"tool without a diameter", noDiameter, 3.0, 50.0},
        {"stepover not a number", QuarterInchTool(), std::numeric_limits<double>::quiet_NaN(), 50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaceSettings settings;
        settings.tool = c.tool;
        settings.stepover = c.stepover;
        EXPECT_NEAR(FacingStepoverPercent(settings), c.percent, 1e-9);
    }
}

TEST(FacingRules, ReadsTheFieldsAndRefusesTheFirstValueOutOfRange)
{
    // Comma and point must both work as decimal marks here; the inch row mixes "39,37" with
    // "11.8".
    tl::test::ScopedCommaLocale locale;
    struct Case
    {
        const char* name;
        FacingTexts texts; // feed, plunge, rpm, stepover %, step down, distance, max depth
        bool isMM;
        // False reads the values without checking any range.
        bool report;
        std::array<double, 7> read; // in the order of the texts, mm and mm/min
        // -1 when no single field is at fault. That alone does not mean success: a missing tool
        // also gives -1, but with a message.
        int field;
        std::wstring message;
    };
    const FacingTexts good = {L"1000", L"300", L"10000", L"47.2", L"1", L"0", L"2"};
    // Starts from texts that are all accepted and replaces one, so a failure can come from that
    // field alone. The enumerators of FacingField serve as indices into the texts and into the
    // values read.
    auto with = [&good](FacingField field, const wchar_t* text) {
        FacingTexts texts = good;
        texts[field] = text;
        return texts;
    };
    // The stepover is stored as a length: 47.2 percent of 6.35 mm is 2.9972 mm.
    const std::array<double, 7> goodRead = {1000, 300, 10000, 6.35 * 0.472, 1, 0, 2};
    auto readWith = [&goodRead](FacingField field, double value) {
        std::array<double, 7> read = goodRead;
        read[field] = value;
        return read;
    };
    // A value out of range is still stored before it is refused, so a step down of 51 appears both
    // in the values read and in the failure. Text without a number leaves 0 in the plunge rate and
    // the stepover, but the speed keeps what the settings held before, 10000. The limits in the
    // messages are in the displayed unit, and a distance of 8.1 inch is stored as 205.74 mm. If
    // several fields are wrong, one is reported: the speed comes before the stepover.
    const std::vector<Case> cases = {
        {"millimetres", good, true, true, goodRead, -1, L""},
        {"inches with a comma",
         {L"39,37", L"11.8", L"18000", L"50", L"0,04", L"0.5", L"0.1"},
         false,
         true,
         {39.37 * 25.4, 11.8 * 25.4, 18000, 3.175, 1.016, 12.7, 2.54},
         -1,
         L""},
        {"stepover below 1 %", with(kFacingStepoverPercent, L"0.5"), true, true,
         readWith(kFacingStepoverPercent, 6.35 * 0.005), kFacingStepoverPercent,
         L"Stepover must be between '1.0' and '100.0'"},
        {"stepover 100 %", with(kFacingStepoverPercent, L"100"), true, true,
         readWith(kFacingStepoverPercent, 6.35), -1, L""},
        {"stepover 1 %", with(kFacingStepoverPercent, L"1"), true, true,
         readWith(kFacingStepoverPercent, 0.0635), -1, L""},
        {"step down 51 mm", with(kFacingStepdown, L"51"), true, true, readWith(kFacingStepdown, 51),
         kFacingStepdown, L"Step Down must be between '0.000' and '50.000'"},
        {"feed 0.05 in/min",
         {L"0.05", L"0", L"10000", L"50", L"0", L"0", L"0"},
         false,
         true,
         {1.27, 0, 10000, 3.175, 0, 0, 0},
         kFacingFeedrate,
         L"Feedrate must be between '0.1000' and '1000.0000'"},
        {"feed 0.1 in/min and zeros accepted",
         {L"0.1", L"0", L"10000", L"50", L"0", L"0", L"0"},
         false,
         true,
         {2.54, 0, 10000, 3.175, 0, 0, 0},
         -1,
         L""},
        {"RPM 99", with(kFacingRpm, L"99"), true, true, readWith(kFacingRpm, 99), kFacingRpm,
         L"RPM must be between '100' and '100000'"},
        {"RPM 100001", with(kFacingRpm, L"100001"), true, true, readWith(kFacingRpm, 100001), kFacingRpm,
         L"RPM must be between '100' and '100000'"},
        {"RPM 100 accepted", with(kFacingRpm, L"100"), true, true, readWith(kFacingRpm, 100), -1, L""},
        {"RPM 100000 accepted", with(kFacingRpm, L"100000"), true, true, readWith(kFacingRpm, 100000), -1,
         L""},
        {"RPM with decimals gives its integer", with(kFacingRpm, L"150.5"), true, true,
         readWith(kFacingRpm, 150), -1, L""},
        {"RPM without an integer refused, value kept", with(kFacingRpm, L"abc"), true, true,
         readWith(kFacingRpm, 10000), kFacingRpm, L"RPM must be between '100' and '100000'"},
        {"RPM beyond 32 bits refused", with(kFacingRpm, L"99999999999"), true, true,
         readWith(kFacingRpm, 10000), kFacingRpm, L"RPM must be between '100' and '100000'"},
        {"RPM before stepover",
         {L"1000", L"300", L"1", L"0", L"1", L"0", L"2"},
         true,
         true,
         {1000, 300, 1, 0, 1, 0, 2},
         kFacingRpm,
         L"RPM must be between '100' and '100000'"},
        {"plunge rate empty refused, not read as 0 that passes", with(kFacingPlungeRate, L""), true, true,
         readWith(kFacingPlungeRate, 0), kFacingPlungeRate,
         L"Plunge Rate must be between '0.000' and '10000.000'"},
        {"stepover without digits refused", with(kFacingStepoverPercent, L"%"), true, true,
         readWith(kFacingStepoverPercent, 0), kFacingStepoverPercent,
         L"Stepover must be between '1.0' and '100.0'"},
        {"distance around stock 8.1 in",
         {L"39.37", L"11.8", L"18000", L"50", L"0.04", L"8.1", L"0.1"},
         false,
         true,
         {39.37 * 25.4, 11.8 * 25.4, 18000, 3.175, 1.016, 8.1 * 25.4, 2.54},
         kFacingExtraDistance,
         L"Distance Around Stock must be between '0.0000' and '8.0000'"},
        {"max depth 76 mm", with(kFacingMaxDepth, L"76"), true, true, readWith(kFacingMaxDepth, 76),
         kFacingMaxDepth, L"Max Depth must be between '0.000' and '75.000'"},
        {"without report nothing is checked", with(kFacingStepdown, L"-5"), true, false,
         readWith(kFacingStepdown, -5), -1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh settings in each row matter for the speed: unreadable text keeps the preset 10000,
        // which an earlier row could otherwise have changed.
        FaceSettings settings;
        settings.tool = QuarterInchTool();
        const EntryFailure failure = ReadFacingEntries(c.texts, c.isMM, c.report, settings);
        const std::array<double, 7> read = {settings.feedrate, settings.plungerate, double(settings.rpm),
                                            settings.stepover, settings.stepdown,   settings.extraDistance,
                                            settings.maxDepth};
        // The position is added to the message because the row's name does not tell which of the
        // seven values differs.
        for (size_t i = 0; i < read.size(); ++i) EXPECT_NEAR(read[i], c.read[i], 1e-9) << "field " << i;
        EXPECT_EQ(failure.field, c.field);
        EXPECT_EQ(failure.message, c.message);
    }

    SCOPED_TRACE("no tool");
    FaceSettings settings;
    const FaceSettings untouched = settings;
    // A step down of 99 is out of range too, yet the missing tool is reported first and the
    // settings stay as they were.
    const EntryFailure failure = ReadFacingEntries(with(kFacingStepdown, L"99"), true, true, settings);
    EXPECT_EQ(failure.field, -1);
    EXPECT_EQ(failure.message, L"No tool selected") << "before any range message";
    EXPECT_EQ(settings.stepdown, untouched.stepdown) << "nothing is read";
    EXPECT_EQ(settings.feedrate, untouched.feedrate);
    // Without the report a missing tool does not stop the reading. The feed is taken over, but the
    // stepover keeps its old length, because a percentage means nothing without a diameter.
    EXPECT_TRUE(ReadFacingEntries(good, true, false, settings).message.empty());
    EXPECT_EQ(settings.stepover, untouched.stepover) << "no tool, no diameter to take the percentage of";
    EXPECT_EQ(settings.feedrate, 1000);
}

TEST(FacingRules, TakesThePickedToolsCuttingDataWithTheStepoverWithinTheDiameter)
{
    struct Case
    {
        const char* name;
        double stepover;
        double rpm;
        double expectedStepover;
        int expectedRpm;
    };
    // The proposed stepover is held between 1 and 100 percent of the 6.35 mm diameter: 10 mm
    // becomes 6.35 and 0.01 mm becomes 0.0635. The speed loses its decimals without rounding, so
    // 18000.9 gives 18000.
    const std::vector<Case> cases = {
        {"stepover within the diameter", 3.0, 18000.9, 3.0, 18000},
        {"stepover above the diameter", 10.0, 12000, 6.35, 12000},
        {"stepover below 1 %", 0.01, 12000, 0.0635, 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaceSettings settings;
        settings.tool = QuarterInchTool();
        // The depth and the extra distance have no part in the proposal set up below. They get
        // values of their own here, so the test notices if applying the proposal resets them.
        settings.maxDepth = 4.5;
        settings.extraDistance = 1.5;
        FeedsAndSpeeds proposal;
        proposal.stepover = c.stepover;
        proposal.stepdown = 0.8;
        proposal.rpm = c.rpm;
        proposal.feedrate = 1200;
        proposal.plungerate = 400;
        ApplyFacingFeedsAndSpeeds(proposal, settings);
        EXPECT_NEAR(settings.stepover, c.expectedStepover, 1e-12);
        EXPECT_EQ(settings.rpm, c.expectedRpm);
        EXPECT_EQ(settings.stepdown, 0.8);
        EXPECT_EQ(settings.feedrate, 1200);
        EXPECT_EQ(settings.plungerate, 400);
        EXPECT_EQ(settings.maxDepth, 4.5) << "what the user typed stays";
        EXPECT_EQ(settings.extraDistance, 1.5);
    }
}

} // namespace
