// The rules the facing and stock-edge preparation dialogs share, without a
// window: the stepover shown as a percentage, the reading and checking of
// the typed values, and the cutting data taken for a picked tool.
#include "dialogs/StockPassDialogRules.h"

#include "core/test_locale.h"

#include "camlib/ops/tlOpFace.h"
#include "camlib/ops/tlOpStockEdgePrep.h"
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
    // A diameter of 0.25 in times 25.4 gives the 6.35 mm that the expected percentages and
    // stepovers in these tests are worked from, so another diameter here means new expected values
    // there.
    return CTool::MakeInch(3, 0.25, 1.0, 0.25, 2.5, 2);
}

// The percentage is stepover / diameter * 100, held between 1 and 100. Where it cannot be worked
// out (no tool, a diameter of 0, a stepover that is not a number) the result is 50.
TEST(StockPassRules, ShowsTheStepoverAsALimitedPercentOfTheDiameter)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<CTool> tool;
        double stepover;
        double percent;
    };
    // An ordinary tool whose diameter is set to 0 afterwards, so this case differs from the others
    // only in the value the stepover would be divided by.
    auto noDiameter = QuarterInchTool();
    noDiameter->SetDiameterMM(0.0);
    // Worked with 6.35 mm: 3 mm gives about 47.24 %, 7 mm would give about 110 % and is cut to
    // 100, and 0.001 mm would give about 0.016 % and is raised to 1. NaN needs its own answer
    // because it compares false with both limits, so limiting alone might let it through.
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
        EXPECT_NEAR(StockPassStepoverPercent(settings), c.percent, 1e-9);
    }
}

// Reading and checking are separate results: a number outside its range is still stored in the
// settings, while the returned failure names the field and the text to show. Each case therefore
// checks the stored values as well as the failure.
TEST(StockPassRules, ReadsTheFieldsAndRefusesTheFirstValueOutOfRange)
{
    // Stays in force for the whole test. The cases type both "39,37" and "39.37" and expect the
    // same value, and the limits in the messages keep their decimal point under this locale.
    tl::test::ScopedCommaLocale locale;
    struct Case
    {
        const char* name;
        StockPassTexts texts; // feed, plunge, rpm, stepover %, step down, distance, max depth
        bool isMM;
        bool report;
        // Filled in for refused cases too: a step down of 51 is stored as 51, and text without a
        // number is stored as 0. RPM is the exception, since text that gives no usable whole
        // number leaves the old RPM in place.
        std::array<double, 7> read; // in the order of the texts, mm and mm/min
        // The StockPassField of the refused entry, or -1 when nothing was refused.
        int field;
        std::wstring message;
        // Only the wording of the message depends on this name; the 200 mm limit is tested under
        // "Distance to Remove" and the 8 in limit under "Distance Around Stock".
        const char* distanceName = "Distance Around Stock";
        // Facing's unless a case says otherwise.
        const LengthRule* stepRule = &tlOpFace::kStepRule;
    };
    const StockPassTexts good = {L"1000", L"300", L"10000", L"47.2", L"1", L"0", L"2"};
    // Copies the good texts and replaces one, so a refusal can only come from the field the case
    // is about.
    auto with = [&good](StockPassField field, const wchar_t* text) {
        StockPassTexts texts = good;
        texts[field] = text;
        return texts;
    };
    // The stepover is typed as a percentage but stored as a length: 47.2 % of 6.35 mm is 2.9972
    // mm.
    const std::array<double, 7> goodRead = {1000, 300, 10000, 6.35 * 0.472, 1, 0, 2};
    // A StockPassField indexes this array as it does the texts, which holds only while both keep
    // the same order.
    auto readWith = [&goodRead](StockPassField field, double value) {
        std::array<double, 7> read = goodRead;
        read[field] = value;
        return read;
    };
    // Inch entries are stored in millimetres: a step down of 0.04 in becomes 1.016 and a feed of
    // 0.05 in/min becomes 1.27. The stepover does not depend on the unit, so 50 % is 3.175 mm
    // either way. When several entries are bad, one is reported: with RPM 1 and stepover 0 it is
    // the RPM. The RPM of 10000 expected after unreadable RPM text is the one a new
    // StockPassSettings starts with, not the one in the good texts.
    const std::vector<Case> cases = {
        {"millimetres", good, true, true, goodRead, -1, L""},
        {"inches with a comma",
         {L"39,37", L"11.8", L"18000", L"50", L"0,04", L"0.5", L"0.1"},
         false,
         true,
         {39.37 * 25.4, 11.8 * 25.4, 18000, 3.175, 1.016, 12.7, 2.54},
         -1,
         L""},
        {"stepover below 1 %", with(kPassStepoverPercent, L"0.5"), true, true,
         readWith(kPassStepoverPercent, 6.35 * 0.005), kPassStepoverPercent,
         L"Stepover must be between '1.0' and '100.0'"},
        {"stepover 100 %", with(kPassStepoverPercent, L"100"), true, true,
         readWith(kPassStepoverPercent, 6.35), -1, L""},
        {"stepover 1 %", with(kPassStepoverPercent, L"1"), true, true, readWith(kPassStepoverPercent, 0.0635),
         -1, L""},
        // Facing refuses a step down of 0, so the limit offered is not 0.
        {"step down 51 mm", with(kPassStepdown, L"51"), true, true, readWith(kPassStepdown, 51),
         kPassStepdown, L"Step Down must be greater than zero and at most '50.000'"},
        {"stock-edge step down 51 mm, the operation keeping 0", with(kPassStepdown, L"51"), true, true,
         readWith(kPassStepdown, 51), kPassStepdown, L"Step Down must be between '0.000' and '50.000'",
         "Distance to Remove", &tlOpStockEdgePrep::kStepRule},
        {"feed 0.05 in/min",
         {L"0.05", L"0", L"10000", L"50", L"0.04", L"0", L"0"},
         false,
         true,
         {1.27, 0, 10000, 3.175, 1.016, 0, 0},
         kPassFeedrate,
         L"Feedrate must be between '0.1000' and '1000.0000'"},
        {"feed 0.1 in/min and zeros accepted where the operation keeps them",
         {L"0.1", L"0", L"10000", L"50", L"0", L"0", L"0"},
         false,
         true,
         {2.54, 0, 10000, 3.175, 0, 0, 0},
         -1,
         L"",
         "Distance to Remove",
         &tlOpStockEdgePrep::kStepRule},
        // Facing would keep its old step down in place of 0 (or of text
        // read as 0) without a word.
        {"step down 0 refused where the operation refuses it", with(kPassStepdown, L"0"), true, true,
         readWith(kPassStepdown, 0), kPassStepdown, L"Step Down must be greater than zero"},
        {"step down text refused before the operation's rule", with(kPassStepdown, L"abc"), true, true,
         readWith(kPassStepdown, 0), kPassStepdown, L"Step Down must be a number"},
        {"step down negative", with(kPassStepdown, L"-1"), true, true, readWith(kPassStepdown, -1),
         kPassStepdown, L"Step Down must be greater than zero"},
        {"RPM 99", with(kPassRpm, L"99"), true, true, readWith(kPassRpm, 99), kPassRpm,
         L"RPM must be between '100' and '100000'"},
        {"RPM 100001", with(kPassRpm, L"100001"), true, true, readWith(kPassRpm, 100001), kPassRpm,
         L"RPM must be between '100' and '100000'"},
        {"RPM 100 accepted", with(kPassRpm, L"100"), true, true, readWith(kPassRpm, 100), -1, L""},
        {"RPM 100000 accepted", with(kPassRpm, L"100000"), true, true, readWith(kPassRpm, 100000), -1, L""},
        {"RPM with decimals refused, value kept", with(kPassRpm, L"12000.5"), true, true,
         readWith(kPassRpm, 10000), kPassRpm, L"RPM must be a whole number"},
        {"RPM with a decimal comma refused", with(kPassRpm, L"12000,5"), true, true,
         readWith(kPassRpm, 10000), kPassRpm, L"RPM must be a whole number"},
        {"RPM with blanks around it, as pasted", with(kPassRpm, L" 12000 "), true, true,
         readWith(kPassRpm, 12000), -1, L""},
        {"RPM without a number refused, value kept", with(kPassRpm, L"abc"), true, true,
         readWith(kPassRpm, 10000), kPassRpm, L"RPM must be a number"},
        {"RPM emptied", with(kPassRpm, L" "), true, true, readWith(kPassRpm, 10000), kPassRpm,
         L"RPM must be a number"},
        {"RPM beyond 32 bits refused", with(kPassRpm, L"99999999999"), true, true, readWith(kPassRpm, 10000),
         kPassRpm, L"RPM must be between '100' and '100000'"},
        {"RPM before stepover",
         {L"1000", L"300", L"1", L"0", L"1", L"0", L"2"},
         true,
         true,
         {1000, 300, 1, 0, 1, 0, 2},
         kPassRpm,
         L"RPM must be between '100' and '100000'"},
        {"plunge rate empty refused, not read as 0 that passes", with(kPassPlungeRate, L""), true, true,
         readWith(kPassPlungeRate, 0), kPassPlungeRate, L"Plunge Rate must be a number"},
        {"stepover without digits refused", with(kPassStepoverPercent, L"%"), true, true,
         readWith(kPassStepoverPercent, 0), kPassStepoverPercent, L"Stepover must be a number"},
        {"max depth emptied", with(kPassMaxDepth, L""), true, true, readWith(kPassMaxDepth, 0), kPassMaxDepth,
         L"Max Depth must be a number"},
        {"distance around stock 8.1 in",
         {L"39.37", L"11.8", L"18000", L"50", L"0.04", L"8.1", L"0.1"},
         false,
         true,
         {39.37 * 25.4, 11.8 * 25.4, 18000, 3.175, 1.016, 8.1 * 25.4, 2.54},
         kPassDistance,
         L"Distance Around Stock must be between '0.0000' and '8.0000'"},
        {"distance to remove 200.1 mm", with(kPassDistance, L"200.1"), true, true,
         readWith(kPassDistance, 200.1), kPassDistance,
         L"Distance to Remove must be between '0.000' and '200.000'", "Distance to Remove"},
        {"distance to remove 200 mm accepted", with(kPassDistance, L"200"), true, true,
         readWith(kPassDistance, 200), -1, L"", "Distance to Remove"},
        {"max depth 76 mm", with(kPassMaxDepth, L"76"), true, true, readWith(kPassMaxDepth, 76),
         kPassMaxDepth, L"Max Depth must be between '0.000' and '75.000'"},
        {"without report nothing is checked", with(kPassStepdown, L"-5"), true, false,
         readWith(kPassStepdown, -5), -1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New settings for each case, so a value that was kept rather than read cannot come from
        // the case before.
        StockPassSettings settings;
        settings.tool = QuarterInchTool();
        // No case expects a distance of -1, so a distance that was never written shows up as a
        // mismatch.
        double distance = -1;
        const EntryFailure failure =
            ReadStockPassEntries(c.texts, c.isMM, c.report, c.distanceName, *c.stepRule, settings, distance);
        // Put in the order of the texts, so that the index in a failure below is also the
        // StockPassField. The distance comes from its own variable because the function hands it
        // back separately from the settings.
        const std::array<double, 7> read = {settings.feedrate, settings.plungerate, double(settings.rpm),
                                            settings.stepover, settings.stepdown,   distance,
                                            settings.maxDepth};
        for (size_t i = 0; i < read.size(); ++i) EXPECT_NEAR(read[i], c.read[i], 1e-9) << "field " << i;
        EXPECT_EQ(failure.field, c.field);
        EXPECT_EQ(failure.message, c.message);
    }

    // From here to the end of the test the settings have no tool.
    SCOPED_TRACE("no tool");
    StockPassSettings settings;
    const StockPassSettings untouched = settings;
    double distance = -1;
    // The step down of 99 is beyond the 50 mm limit on purpose: the missing tool has to be
    // reported ahead of it.
    const EntryFailure failure =
        ReadStockPassEntries(with(kPassStepdown, L"99"), true, true, "Distance Around Stock",
                             tlOpFace::kStepRule, settings, distance);
    // A missing tool belongs to no field, so -1 alone does not mean the entries were accepted; a
    // caller has to look at the message as well.
    EXPECT_EQ(failure.field, -1);
    EXPECT_EQ(failure.message, L"No tool selected") << "before any range message";
    EXPECT_EQ(settings.stepdown, untouched.stepdown) << "nothing is read";
    EXPECT_EQ(distance, -1);
    EXPECT_EQ(settings.feedrate, untouched.feedrate);
    // With report off the missing tool is no longer an error. The same settings now take the typed
    // values, apart from the stepover, which needs a diameter.
    EXPECT_TRUE(ReadStockPassEntries(good, true, false, "Distance Around Stock", tlOpFace::kStepRule,
                                     settings, distance)
                    .message.empty());
    EXPECT_EQ(settings.stepover, untouched.stepover) << "no tool, no diameter to take the percentage of";
    EXPECT_EQ(settings.feedrate, 1000);
}

TEST(StockPassRules, TakesThePickedToolsCuttingDataWithTheStepoverWithinTheDiameter)
{
    struct Case
    {
        const char* name;
        double stepover;
        // The proposal's RPM can have a fraction but the stored one is whole: 18000.9 becomes
        // 18000, cut off rather than rounded.
        double rpm;
        double expectedStepover;
        int expectedRpm;
    };
    const std::vector<Case> cases = {
        {"stepover within the diameter", 3.0, 18000.9, 3.0, 18000},
        {"stepover above the diameter", 10.0, 12000, 6.35, 12000},
        {"stepover below 1 %", 0.01, 12000, 0.0635, 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaceSettings settings;
        settings.tool = QuarterInchTool();
        // This depth and the extra distance of 1.5 match no value in the proposal, so overwriting
        // either one would be noticed.
        settings.maxDepth = 4.5;
        settings.extraDistance = 1.5;
        FeedsAndSpeeds proposal;
        proposal.stepover = c.stepover;
        proposal.stepdown = 0.8;
        proposal.rpm = c.rpm;
        proposal.feedrate = 1200;
        proposal.plungerate = 400;
        ApplyStockPassFeedsAndSpeeds(proposal, settings);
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
