// The operation dialogs' rules without windows: the stepover shown as a
// percentage, what OK applies (and in which order that matters), a new
// operation's calculated values, Select Tool's recalculation, and the order
// and limits of the range checks in both display units.
#include "dialogs/ContourDialogRules.h"
#include "dialogs/CutoutDialogRules.h"
#include "dialogs/FinishDialogRules.h"
#include "dialogs/ParallelDialogRules.h"
#include "dialogs/RoughDialogRules.h"
#include "gui/EntryHelpers.h"

#include "camlib/ops/MachineOpCommon.h"
#include "camlib/ops/tlOpFinish.h"
#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "camlib/tools/Material.h"
#include "tl/core/dimension.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using OperationRules::FirstRangeFailure;
using OperationRules::RangeEntry;

// 1/8 inch: 3.175 mm.
constexpr double kDefaultDiameter = 3.175;

// The helper divides the stepover by the tool's diameter and clamps the result to 1..100. Half of
// 3.175 mm is 50 %, 10 mm is about 315 % and becomes 100, and 0.001 mm is about 0.03 % and becomes
// 1. Without a tool or a diameter there is nothing to divide by, so the caller's default is
// returned.
TEST(OperationDialogRules, StepoverPercentIsClampedAndFallsBackWithoutADiameter)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<CTool> tool;
        double stepoverMM;
        double expected;
    };
    const Case cases[] = {
        {"half the diameter", CTool::MakeDefault(), kDefaultDiameter / 2, 50.0},
        {"larger than the tool: 100", CTool::MakeDefault(), 10.0, 100.0},
        {"tiny: 1", CTool::MakeDefault(), 0.001, 1.0},
        {"no tool: the kind's default", nullptr, 1.0, 20.0},
        {"a tool of diameter 0: the default, not infinity", CTool::Create(), 1.0, 20.0},
        {"a tool of diameter 0 and no stepover: the default, not NaN", CTool::Create(), 0.0, 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the fallback percentage, returned as it is in the rows without a
        // usable diameter.
        EXPECT_NEAR(OperationRules::StepoverPercent(c.stepoverMM, c.tool, 20.0), c.expected, 1e-9);
    }
}

TEST(OperationDialogRules, ConfirmingAClampedStepoverChangesIt)
{
    // Opened and confirmed unchanged, a stepover beyond the tool becomes the
    // tool's diameter and a tiny one 1 percent of it.
    for (const double stored : {10.0, 0.001}) {
        SCOPED_TRACE(stored);
        tlOpRough op;
        op.SetTool(CTool::MakeDefault());
        op.SetStepover(Dimension::Millimetres(stored));
        RoughValues values;
        // Fill clamps the percentage and Apply turns it back into a length, so the pair does not
        // give back a stepover outside 1..100 % of the diameter.
        RoughRules::Fill(op, values);
        RoughRules::Apply(values, op);
        // Stored 10 mm comes back as 3.175 mm, and stored 0.001 mm as 0.03175 mm.
        const double expected = stored > kDefaultDiameter ? kDefaultDiameter : kDefaultDiameter / 100;
        EXPECT_NEAR(op.GetStepover().GetMM(), expected, 1e-9);
    }
}

// Applies a full set of roughing values and reads each one back from the operation. The ramp angle
// is the one value that is corrected on the way, limited to 1..89 degrees, where the other fields
// are stored as given.
TEST(OperationDialogRules, RoughingApplyKeepsTheDialogsRpmAndClampsTheRampAngle)
{
    struct Case
    {
        const char* name;
        double rampAngle;
        double storedAngle;
    };
    const Case cases[] = {
        {"0 is stored as 1", 0.0, 1.0}, {"120 is stored as 89", 120.0, 89.0}, {"45", 45.0, 45.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpRough op;
        RoughValues values;
        values.tool = CTool::MakeDefault();
        values.rpm = 12345; // the tool carries its own rpm, which setting it copies
        values.feedrate = 800;
        values.plungerate = 200;
        values.stepdown = 1.5;
        values.stockToLeave = 0.3;
        values.rampAngle = c.rampAngle;
        values.climb = true;
        values.conformal = true;
        values.contourPath = true;
        values.enableRamping = true;
        values.stepoverPercent = 40;
        RoughRules::Apply(values, op);
        // This holds only if Apply stores the dialog's speed after it has set the tool. In the
        // other order the tool's speed would win.
        EXPECT_EQ(op.GetRPM(), 12345);
        EXPECT_DOUBLE_EQ(op.GetEntryAngle(), c.storedAngle);
        // Climb milling is stored as mill type 0.
        EXPECT_EQ(op.GetMillType(), 0);
        EXPECT_NEAR(op.GetFeedRate().GetMM(), 800, 1e-9);
        EXPECT_NEAR(op.GetPlungeRate().GetMM(), 200, 1e-9);
        EXPECT_NEAR(op.GetStepdown().GetMM(), 1.5, 1e-9);
        EXPECT_NEAR(op.GetStockToLeave().GetMM(), 0.3, 1e-9);
        // 40 % of 3.175 mm is 1.27 mm.
        EXPECT_NEAR(op.GetStepover().GetMM(), kDefaultDiameter * 0.4, 1e-9);
        EXPECT_TRUE(op.GetConformal());
        EXPECT_TRUE(op.GetContourPath());
        EXPECT_TRUE(op.GetEnableRamping());

        // And back: the dialog shows what was applied.
        RoughValues shown;
        // Filling a fresh object shows that the percentage and the climb flag are really derived
        // from the operation and not left over from the values applied.
        RoughRules::Fill(op, shown);
        EXPECT_NEAR(shown.stepoverPercent, 40, 1e-9);
        EXPECT_TRUE(shown.climb);
    }
}

// Covers the two finishing kinds, whose threshold angle is stored as the operation's maximum
// angle. The stepover is again a percentage of the 3.175 mm tool: 25 % is 0.79375 mm and 10 % is
// 0.3175 mm.
TEST(OperationDialogRules, FinishingAndParallelApplyTheirFields)
{
    tlOpFinish finish;
    FinishValues f;
    f.tool = CTool::MakeDefault();
    f.rpm = 9000;
    f.stepdown = 0.5;
    f.thresholdAngle = 30;
    f.dontMachineTop = true;
    f.stepoverPercent = 25;
    FinishRules::Apply(f, finish);
    EXPECT_EQ(finish.GetRPM(), 9000);
    EXPECT_NEAR(finish.GetStepdown().GetMM(), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(finish.GetMaxAngle(), 30);
    EXPECT_TRUE(finish.GetDontMachineTop());
    EXPECT_NEAR(finish.GetStepover().GetMM(), kDefaultDiameter / 4, 1e-9);
    // Both are set to something other than 0 first, so that the reset has something to undo and
    // the zeros below are not just the defaults.
    finish.SetFinishType(2);
    finish.SetDirection(1);
    FinishRules::ResetPassKind(finish);
    EXPECT_EQ(finish.GetFinishType(), 0);
    EXPECT_EQ(finish.GetDirection(), 0);

    // The axis choice is stored as a direction number, 0 for X and 1 otherwise. Both choices are
    // written and read back, so a mapping reversed on one side only would be caught.
    for (const bool xParallel : {true, false}) {
        SCOPED_TRACE(xParallel);
        tlOpParallelFinish parallel;
        ParallelValues p;
        p.tool = CTool::MakeDefault();
        p.rpm = 7000;
        p.xParallel = xParallel;
        p.limitSurfaceAngle = true;
        p.thresholdAngle = 60;
        p.stepoverPercent = 10;
        ParallelRules::Apply(p, parallel);
        EXPECT_EQ(parallel.GetDirection(), xParallel ? 0 : 1);
        EXPECT_EQ(parallel.GetRPM(), 7000);
        EXPECT_TRUE(parallel.GetLimitSurfaceAngle());
        EXPECT_DOUBLE_EQ(parallel.GetMaxAngle(), 60);
        EXPECT_NEAR(parallel.GetStepover().GetMM(), kDefaultDiameter / 10, 1e-9);
        ParallelValues shown;
        ParallelRules::Fill(parallel, shown);
        EXPECT_EQ(shown.xParallel, xParallel);
    }
}

// One calculated result is handed to the two ways of using it: a new operation takes lengths
// directly, while Select Tool fills the open dialog, where the stepover is a percentage. The
// calculated stepover is 20 % of 3.175 mm, so 0.635 mm.
TEST(OperationDialogRules, NewOperationsAndSelectToolTakeTheCalculatedValues)
{
    FeedsAndSpeeds calculated;
    calculated.feedrate = 1016.4;
    calculated.plungerate = 254.2;
    calculated.rpm = 18000.9;
    calculated.stepover = kDefaultDiameter * 0.2;
    calculated.stepdown = 0.6;

    // The stock to leave comes from the material's allowance in inches.
    Material material("Wood", "Test", 0.001, 500, 1, 0, 0.01, 1);
    tlOpRough rough;
    // The material's allowance of 0.01 in becomes 0.254 mm of stock to leave, so the conversion
    // from inches has to happen in this call.
    RoughRules::TakeNewOperationValues(calculated, material, rough);
    EXPECT_NEAR(rough.GetStockToLeave().GetMM(), 0.254, 1e-12);
    EXPECT_NEAR(rough.GetStepdown().GetMM(), 0.6, 1e-12);

    // Parallel finishing takes only the stepover.
    tlOpParallelFinish parallel;
    // Remembered so that the test can prove the call changed something. If the constructed
    // stepover happened to equal the calculated one, the comparison with 0.635 mm alone would pass
    // without any work done.
    const double stepover = parallel.GetStepover().GetMM();
    ParallelRules::TakeNewOperationValues(calculated, parallel);
    EXPECT_NE(parallel.GetStepover().GetMM(), stepover);
    EXPECT_NEAR(parallel.GetStepover().GetMM(), kDefaultDiameter * 0.2, 1e-12);

    // Select Tool: rates, a truncated rpm and the stepover as a percentage of
    // the new tool; what the user typed elsewhere stays.
    RoughValues values;
    // The tool must be set before the calculated values are taken, since the percentage is
    // computed from its diameter.
    values.tool = CTool::MakeDefault();
    // These three fields have no counterpart in the calculation and are checked afterwards to be
    // untouched.
    values.stockToLeave = 0.7;
    values.rampAngle = 12;
    values.climb = true;
    RoughRules::TakeSelectedToolValues(calculated, values);
    EXPECT_DOUBLE_EQ(values.feedrate, 1016.4);
    EXPECT_DOUBLE_EQ(values.plungerate, 254.2);
    // The fraction of 18000.9 is dropped; rounding would give 18001.
    EXPECT_EQ(values.rpm, 18000);
    EXPECT_DOUBLE_EQ(values.stepdown, 0.6);
    EXPECT_NEAR(values.stepoverPercent, 20.0, 1e-9);
    EXPECT_DOUBLE_EQ(values.stockToLeave, 0.7);
    EXPECT_DOUBLE_EQ(values.rampAngle, 12);
    EXPECT_TRUE(values.climb);

    FinishValues finish;
    finish.tool = CTool::MakeDefault();
    finish.thresholdAngle = 33;
    // Finishing follows the same rule as roughing: step down and stepover are replaced, and the
    // threshold angle typed by the user stays.
    FinishRules::TakeSelectedToolValues(calculated, finish);
    EXPECT_DOUBLE_EQ(finish.stepdown, 0.6);
    EXPECT_NEAR(finish.stepoverPercent, 20.0, 1e-9);
    EXPECT_DOUBLE_EQ(finish.thresholdAngle, 33);
}

// Values within every range, to be spoilt one case at a time.
RoughValues GoodRough()
{
    // The ramp angle is left at its default, since no roughing row in the range tests spoils it.
    RoughValues v;
    v.tool = CTool::MakeDefault();
    v.rpm = 18000;
    v.feedrate = 1000;
    v.plungerate = 250;
    v.stepdown = 1;
    v.stockToLeave = 0.25;
    v.stepoverPercent = 50;
    return v;
}

FinishValues GoodFinish()
{
    FinishValues v;
    v.tool = CTool::MakeDefault();
    v.rpm = 18000;
    v.feedrate = 1000;
    v.plungerate = 250;
    v.stepdown = 1;
    v.stepoverPercent = 20;
    // Set inside 1..89 because finishing checks this angle every time, unlike the parallel kind,
    // where it depends on a switch.
    v.thresholdAngle = 45;
    return v;
}

ParallelValues GoodParallel()
{
    // The surface angle limit is left at its default, which is off. Rows that want the angle
    // checked have to turn it on themselves.
    ParallelValues v;
    v.tool = CTool::MakeDefault();
    v.rpm = 18000;
    v.feedrate = 1000;
    v.plungerate = 250;
    v.stepoverPercent = 20;
    v.thresholdAngle = 45;
    return v;
}

// Each kind builds its own list of entries, and FirstRangeFailure reports the first one out of
// range. The order of the list therefore decides which message the user sees, and the rows with
// two wrong values pin that order for each kind.
TEST(OperationDialogRules, RangeChecksRunInTheKindsOrderWithEachUnitsLimits)
{
    struct Case
    {
        const char* name;
        bool isMM;
        // A function instead of a finished list lets rows of three different value types share one
        // table.
        std::function<std::vector<RangeEntry>()> entries;
        const char* control; // null: everything passes
        std::wstring message;
    };
    // The same quantity can have a different name, control or limit from kind to kind. Roughing's
    // step down is "Step Down" and must be above zero, while finishing calls it "Depth per Pass"
    // and words its range from 0. The angle starts at 1 for finishing and at 0.1 for parallel.
    const Case cases[] = {
        {"roughing: all good", true, [] { return RoughRules::RangeEntries(GoodRough()); }, nullptr, L""},
        {"roughing: RPM 50 and Step Down 60 show only the RPM", true,
         [] {
             RoughValues v = GoodRough();
             v.rpm = 50;
             // Also beyond its limit of 50, but the RPM stands earlier in roughing's list, so this
             // one goes unreported.
             v.stepdown = 60;
             return RoughRules::RangeEntries(v);
         },
         "idRPM", L"RPM must be between '100' and '100000'"},
        {"roughing: Step Down 50 mm is the limit", true,
         [] {
             RoughValues v = GoodRough();
             v.stepdown = 50;
             return RoughRules::RangeEntries(v);
         },
         nullptr, L""},
        {"roughing: Step Down 60 mm", true,
         [] {
             RoughValues v = GoodRough();
             v.stepdown = 60;
             return RoughRules::RangeEntries(v);
         },
         "idDepthPerPass", L"Step Down must be greater than zero and at most '50.000'"},
        {"roughing: Step Down 2.5 in", false,
         [] {
             RoughValues v = GoodRough();
             // 2.5 in is 63.5 mm, because values are held in millimetres. The message shows the
             // inch limit of 2, which is 50.8 mm and so not the same as the metric 50.
             v.stepdown = 2.5 * 25.4;
             return RoughRules::RangeEntries(v);
         },
         "idDepthPerPass", L"Step Down must be greater than zero and at most '2.0000'"},
        {"roughing: Stock To Leave before Stepover", true,
         [] {
             RoughValues v = GoodRough();
             v.stockToLeave = 26;
             // Both this and the stock to leave are out of range; the stock to leave is reported
             // because it comes first.
             v.stepoverPercent = 0;
             return RoughRules::RangeEntries(v);
         },
         "idStockToLeave", L"Stock To Leave must be between '0.000' and '25.000'"},
        {"roughing: Feedrate 0.99 mm/min", true,
         [] {
             RoughValues v = GoodRough();
             v.feedrate = 0.99;
             return RoughRules::RangeEntries(v);
         },
         "idFeedrate", L"Feedrate must be between '1.000' and '10000.000'"},
        {"finishing: Feedrate comes first", true,
         [] {
             FinishValues v = GoodFinish();
             v.feedrate = 0.5;
             // In roughing's list a wrong speed is met early, but finishing has the feed rate
             // ahead of it, so the feed rate is named.
             v.rpm = 50;
             return FinishRules::RangeEntries(v);
         },
         "idFeedrate", L"Feedrate must be between '1.000' and '10000.000'"},
        {"finishing: step down named Depth per Pass", true,
         [] {
             FinishValues v = GoodFinish();
             v.stepdown = 60;
             return FinishRules::RangeEntries(v);
         },
         "idStepdown", L"Depth per Pass must be between '0.000' and '50.000'"},
        {"finishing: threshold 0", true,
         [] {
             FinishValues v = GoodFinish();
             v.thresholdAngle = 0;
             return FinishRules::RangeEntries(v);
         },
         "idAngle", L"Threshold Angle must be between '1.0' and '89.0'"},
        {"finishing: threshold 90", true,
         [] {
             FinishValues v = GoodFinish();
             v.thresholdAngle = 90;
             return FinishRules::RangeEntries(v);
         },
         "idAngle", L"Threshold Angle must be between '1.0' and '89.0'"},
        {"finishing: threshold 1 and 89 pass", true,
         [] {
             FinishValues v = GoodFinish();
             v.thresholdAngle = 1;
             // The two ends of the range are put into one list, so this row passes only if neither
             // 1 nor 89 is refused.
             std::vector<RangeEntry> entries = FinishRules::RangeEntries(v);
             v.thresholdAngle = 89;
             for (const RangeEntry& e : FinishRules::RangeEntries(v)) entries.push_back(e);
             return entries;
         },
         nullptr, L""},
        {"parallel: angle unchecked while the limit is off", true,
         [] {
             ParallelValues v = GoodParallel();
             // An angle of 0 would be refused if it were checked. It passes because the limit is
             // off and the angle then has no effect on the outcome.
             v.thresholdAngle = 0;
             return ParallelRules::RangeEntries(v);
         },
         nullptr, L""},
        {"parallel: angle 90 refused while the limit is on", true,
         [] {
             ParallelValues v = GoodParallel();
             v.limitSurfaceAngle = true;
             v.thresholdAngle = 90;
             return ParallelRules::RangeEntries(v);
         },
         "idAngle", L"Angle must be between '0.1' and '89.0'"},
        {"parallel: angle 0.1 passes", true,
         [] {
             ParallelValues v = GoodParallel();
             v.limitSurfaceAngle = true;
             v.thresholdAngle = 0.1;
             return ParallelRules::RangeEntries(v);
         },
         nullptr, L""},
        {"parallel: RPM 50 and Stepover 0 show only the RPM", true,
         [] {
             ParallelValues v = GoodParallel();
             v.limitSurfaceAngle = true;
             v.rpm = 50;
             // The speed comes ahead of the stepover, so this second fault stays hidden.
             v.stepoverPercent = 0;
             return ParallelRules::RangeEntries(v);
         },
         "idRPM", L"RPM must be between '100' and '100000'"},
        {"parallel: angle before Stepover", true,
         [] {
             ParallelValues v = GoodParallel();
             v.limitSurfaceAngle = true;
             v.thresholdAngle = 0;
             // The angle entry, present because the limit is on, sits ahead of the stepover in the
             // list.
             v.stepoverPercent = 0;
             return ParallelRules::RangeEntries(v);
         },
         "idAngle", L"Angle must be between '0.1' and '89.0'"},
        {"parallel: feed rate 1000 in/min is the limit", false,
         [] {
             ParallelValues v = GoodParallel();
             // This is 25400 mm/min, far above the metric limit of 10000. It passes because inch
             // display has its own limit of 1000 in, which is inclusive.
             v.feedrate = 1000 * 25.4;
             return ParallelRules::RangeEntries(v);
         },
         nullptr, L""},
        {"parallel: Plunge Rate above 1000 in/min", false,
         [] {
             ParallelValues v = GoodParallel();
             v.plungerate = 1001 * 25.4;
             return ParallelRules::RangeEntries(v);
         },
         "idPlungeRate", L"Plunge Rate must be between '0.0000' and '1000.0000'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RangeEntry> entries = c.entries();
        const auto failure = FirstRangeFailure(entries, c.isMM);
        if (!c.control) {
            // On an unexpected refusal the name of the offending control is printed. The condition
            // is needed because the optional is empty when the row passes.
            EXPECT_FALSE(failure.has_value())
                << (failure ? std::string(entries[failure->index].control) : "");
            continue;
        }
        ASSERT_TRUE(failure.has_value());
        // The index refers to the list built for this row, so the control name is looked up there.
        EXPECT_STREQ(entries[failure->index].control, c.control);
        EXPECT_EQ(failure->message, c.message);
    }
}

// What OK finds wrong when `typed` is in the field `typedControl` and every
// other field shows its value: the typed text is read into its value as the
// dialog reads it.
std::optional<OperationRules::RangeFailure> OpRulesTypedRefusal(std::vector<RangeEntry>& entries, bool isMM,
                                                                const char* typedControl,
                                                                const wchar_t* typed)
{
    // One text per entry in the same order, because FirstRangeFailure matches the two lists by
    // position.
    std::vector<std::wstring> texts;
    for (RangeEntry& entry : entries) {
        // Both names are C strings, and comparing the pointers would compare addresses. Wrapping
        // one in a std::string compares the characters.
        if (std::string(entry.control) == typedControl) {
            texts.emplace_back(typed);
            // The kind decides how text becomes a value. A length is converted from the display
            // unit to millimetres, while a plain number is taken as it stands.
            if (entry.kind == RangeEntry::Kind::Length) {
                entry.value = tlGUI::ParseLength(typed, isMM);
            } else if (entry.kind == RangeEntry::Kind::Number) {
                entry.value = tlGUI::ParseNumber(typed);
            } else if (int typedInt = 0; tlGUI::ParseInt(typed, typedInt)) {
                // Text that is no whole number leaves the old value.
                entry.value = typedInt;
            }
            // The typed text has been added already. Going on would add a second text for this
            // entry and shift all the following ones.
            continue;
        }
        // Fields that were not typed into get the text the dialog would show, so they cannot cause
        // a refusal of their own. Lengths are divided by 25.4 for inch display: 1 mm reads as
        // about 0.0394.
        texts.push_back(entry.kind == RangeEntry::Kind::Int ? std::to_wstring(static_cast<int>(entry.value))
                        : entry.kind == RangeEntry::Kind::Number
                            ? tlGUI::FormatNumberW(entry.value, 3)
                            : tlGUI::FormatNumberW(entry.value / (isMM ? 1 : 25.4), 4));
    }
    // The entries were changed in place, so the caller can read from them afterwards which value
    // the typed text became.
    return FirstRangeFailure(entries, isMM, texts);
}

// OK reads each field's text as well as its value: text without a number
// reads as 0 (or, for an integer, leaves the old value), and a step the
// operation's setter refuses would be dropped without a word.
TEST(OperationDialogRules, TextWithoutANumberAndAStepTheOperationRefusesAreRefused)
{
    // A row types one text into one control of an otherwise valid dialog. The typed control and
    // the refused control are separate columns, so a refusal reported against the wrong field
    // would fail the test.
    struct Case
    {
        const char* name;
        bool isMM;
        std::function<std::vector<RangeEntry>()> entries;
        const char* typedControl; // the field whose text is typed
        const wchar_t* typed;     // also read into the value, as the dialog does
        const char* control;      // null: everything passes
        std::wstring message;
    };
    const auto rough = [] { return RoughRules::RangeEntries(GoodRough()); };
    // Cutouts have a ramp angle but no stepover, so they need their own good values.
    const auto cutout = [] {
        CutoutValues v;
        v.tool = CTool::MakeDefault();
        v.rpm = 18000;
        v.feedrate = 1000;
        v.plungerate = 250;
        v.stepdown = 1;
        v.rampAngle = 10;
        return CutoutRules::RangeEntries(v);
    };
    const auto contour = [](bool pocket) {
        // The flag is captured by value because the returned lambda is called later, when the
        // parameter of the outer one no longer exists.
        return [pocket] {
            ContourValues v;
            v.tool = CTool::MakeDefault();
            v.isPocket = pocket;
            v.rpm = 18000;
            v.feedrate = 1000;
            v.plungerate = 250;
            v.stepdown = 1;
            v.stepoverPercent = 40;
            return ContourRules::RangeEntries(v);
        };
    };
    // The step down rows separate three outcomes: letters or nothing are not a number, 0 and -1
    // are numbers that are not above zero, and 0.001 is small but accepted. A stock to leave of 0
    // is fine, as its range includes zero.
    const Case cases[] = {
        {"roughing: step down letters", true, rough, "idDepthPerPass", L"abc", "idDepthPerPass",
         L"Step Down must be a number"},
        {"roughing: step down empty, in inches", false, rough, "idDepthPerPass", L"", "idDepthPerPass",
         L"Step Down must be a number"},
        {"roughing: step down 0", true, rough, "idDepthPerPass", L"0", "idDepthPerPass",
         L"Step Down must be greater than zero"},
        {"roughing: step down -1", true, rough, "idDepthPerPass", L"-1", "idDepthPerPass",
         L"Step Down must be greater than zero"},
        {"roughing: step down 0.001 kept", true, rough, "idDepthPerPass", L"0.001", nullptr, L""},
        {"roughing: RPM letters", true, rough, "idRPM", L"abc", "idRPM", L"RPM must be a number"},
        {"roughing: RPM with decimals", true, rough, "idRPM", L"12000.5", "idRPM",
         L"RPM must be a whole number"},
        {"roughing: stepover letters", true, rough, "idStepover", L"%", "idStepover",
         L"Stepover must be a number"},
        {"roughing: stock to leave letters", true, rough, "idStockToLeave", L"x", "idStockToLeave",
         L"Stock To Leave must be a number"},
        {"roughing: stock to leave 0 kept", true, rough, "idStockToLeave", L"0", nullptr, L""},
        {"roughing: plunge rate letters", true, rough, "idPlungeRate", L"fast", "idPlungeRate",
         L"Plunge Rate must be a number"},
        {"roughing: a number with a comma passes", true, rough, "idDepthPerPass", L"1,5", nullptr, L""},
        {"cutout: step down 0", true, cutout, "idDepthPerPass", L"0", "idDepthPerPass",
         L"Step Down must be greater than zero"},
        {"cutout: angle letters", true, cutout, "idAngle", L"steep", "idAngle", L"Angle must be a number"},
        {"contour: step down 0", true, contour(false), "idDepthPerPass", L"0", "idDepthPerPass",
         L"Step Down must be greater than zero"},
        {"pocket: step down 0", true, contour(true), "idDepthPerPass", L"0", "idDepthPerPass",
         L"Step Down must be greater than zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh, modifiable list for each row, since the helper writes the typed value into it.
        std::vector<RangeEntry> entries = c.entries();
        const auto failure = OpRulesTypedRefusal(entries, c.isMM, c.typedControl, c.typed);
        if (!c.control) {
            // The message is streamed only when there is one, so an unexpected refusal explains
            // itself.
            EXPECT_FALSE(failure.has_value()) << (failure ? failure->message : L"");
            continue;
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_STREQ(entries[failure->index].control, c.control);
        EXPECT_EQ(failure->message, c.message);
    }
}

// Each refusal names the field and what is wrong with its text: no number,
// a number that is not whole where a whole one is asked, or a number outside
// limits that are themselves values OK takes. A whole number may come with
// blanks around it, as pasted.
TEST(OperationDialogRules, EachFieldsRefusalNamesWhatIsWrongWithTheText)
{
    // Every row is typed into the roughing form in millimetres. An empty message marks an accepted
    // text, and then the last column is the value the field must end up with.
    struct Case
    {
        const char* control;
        const wchar_t* typed;
        std::wstring message; // empty: OK takes it
        double value;         // what OK takes (mm for lengths); unused when refused
    };
    // The texts are shared by many rows. Step Down has two range messages, one for values not
    // above zero and one for values beyond 50.
    const std::wstring rpmNumber = L"RPM must be a number";
    const std::wstring rpmWhole = L"RPM must be a whole number";
    const std::wstring rpmRange = L"RPM must be between '100' and '100000'";
    const std::wstring stepAtMost = L"Step Down must be greater than zero and at most '50.000'";
    const std::wstring stepPositive = L"Step Down must be greater than zero";
    const std::wstring leaveRange = L"Stock To Leave must be between '0.000' and '25.000'";
    const std::wstring stepoverRange = L"Stepover must be between '1.0' and '100.0'";
    // Whole-number fields are judged by how the text is written, so "12000.0" and "1e3" are
    // refused for the RPM although their values are whole. Number and length fields do read
    // exponents and decimal commas: "1e3" is 1000 and exceeds the step down limit, "1e0" is 1 and
    // "1,5" is 1.5. For "abc" the RPM value stays at a valid 18000, so only the look at the text
    // can refuse it.
    const Case cases[] = {
        {"idRPM", L"abc", rpmNumber, 0},
        {"idRPM", L"", rpmNumber, 0},
        {"idRPM", L"  ", rpmNumber, 0},
        {"idRPM", L"-", rpmNumber, 0},
        {"idRPM", L"0", rpmRange, 0},
        {"idRPM", L"-1", rpmRange, 0},
        {"idRPM", L"12000.5", rpmWhole, 0},
        {"idRPM", L"12000,5", rpmWhole, 0},
        {"idRPM", L"12000.0", rpmWhole, 0},
        {"idRPM", L"1e3", rpmWhole, 0},
        {"idRPM", L"12000rpm", rpmWhole, 0},
        {"idRPM", L"12 000", rpmWhole, 0},
        {"idRPM", L"100001", rpmRange, 0},
        {"idRPM", L"99999999999", rpmRange, 0},
        {"idRPM", L"-99999999999", rpmRange, 0},
        {"idRPM", L"12000 ", L"", 12000},
        {"idRPM", L" 12000", L"", 12000},
        {"idRPM", L"\t12000\n", L"", 12000},
        {"idRPM", L"+100", L"", 100},
        {"idRPM", L"100000", L"", 100000},
        {"idDepthPerPass", L"abc", L"Step Down must be a number", 0},
        {"idDepthPerPass", L"", L"Step Down must be a number", 0},
        {"idDepthPerPass", L"  ", L"Step Down must be a number", 0},
        {"idDepthPerPass", L"0", stepPositive, 0},
        {"idDepthPerPass", L"-1", stepPositive, 0},
        {"idDepthPerPass", L"12000.5", stepAtMost, 0},
        {"idDepthPerPass", L"12000 ", stepAtMost, 0},
        {"idDepthPerPass", L"1e3", stepAtMost, 0},
        {"idDepthPerPass", L"50.001", stepAtMost, 0},
        {"idDepthPerPass", L"50", L"", 50},
        {"idDepthPerPass", L" 1,5 ", L"", 1.5},
        {"idDepthPerPass", L"1e0", L"", 1},
        {"idStockToLeave", L"", L"Stock To Leave must be a number", 0},
        {"idStockToLeave", L"  ", L"Stock To Leave must be a number", 0},
        {"idStockToLeave", L"-1", leaveRange, 0},
        {"idStockToLeave", L"12000,5", leaveRange, 0},
        {"idStockToLeave", L"0", L"", 0},
        {"idStockToLeave", L"0,5 ", L"", 0.5},
        {"idStepover", L"abc", L"Stepover must be a number", 0},
        {"idStepover", L"0", stepoverRange, 0},
        {"idStepover", L"12000,5", stepoverRange, 0},
        {"idStepover", L"1e3", stepoverRange, 0},
        {"idStepover", L" 40 ", L"", 40},
    };
    for (const Case& c : cases) {
        // The typed text is part of the trace, because many rows share the same control name.
        SCOPED_TRACE(testing::Message() << c.control << " '" << c.typed << "'");
        std::vector<RangeEntry> entries = RoughRules::RangeEntries(GoodRough());
        const auto failure = OpRulesTypedRefusal(entries, true, c.control, c.typed);
        if (!c.message.empty()) {
            ASSERT_TRUE(failure.has_value());
            EXPECT_STREQ(entries[failure->index].control, c.control);
            EXPECT_EQ(failure->message, c.message);
            continue;
        }
        EXPECT_FALSE(failure.has_value()) << (failure ? failure->message : L"");
        // Finding the entry by name and checking its value shows that the accepted text was also
        // read correctly, with " 1,5 " becoming 1.5 and not 1 or 15.
        for (const RangeEntry& entry : entries) {
            if (std::string(entry.control) == c.control) {
                EXPECT_NEAR(entry.value, c.value, 1e-9);
            }
        }
    }

    // A step down the operation keeps from 0 (stock-edge preparation's) is
    // offered from 0.
    const LengthRule keepsZero = LengthRule::AnyStep();
    // The list needs no other entries, because the helper and the check work on whatever list they
    // are given.
    std::vector<RangeEntry> fromZero = {OperationRules::StepdownRange(1, keepsZero)};
    // 60 is too large under either rule. The message tells them apart: this one says 'between' and
    // names 0.000 as the lower end.
    const auto failure = OpRulesTypedRefusal(fromZero, true, "idDepthPerPass", L"60");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, L"Step Down must be between '0.000' and '50.000'");
    // The same list is used again. The 60 left in it by the previous call does not matter, because
    // the helper overwrites the value with the 0 typed now.
    EXPECT_FALSE(OpRulesTypedRefusal(fromZero, true, "idDepthPerPass", L"0").has_value());
}

} // namespace
