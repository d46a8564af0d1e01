// The pencil, waterline and cutout dialogs' rules without a window: the
// ordered range checks in either display unit, what OK writes back (with the
// operations' own limits), and the values a cutout starts from and has reset
// on every run.
#include "dialogs/CutoutDialogRules.h"
#include "dialogs/PencilDialogRules.h"
#include "dialogs/WaterlineDialogRules.h"

#include "camlib/ops/tlOp2D.h"
#include "camlib/ops/tlOpPencil.h"
#include "camlib/ops/tlOpWaterline.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "tl/core/dimension.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using OperationRules::FirstRangeFailure;
using OperationRules::RangeEntry;

// Values that pass every kind's checks.
template <class Values>
Values Passing()
{
    // Feed and plunge rates are in millimetres per minute whichever unit is displayed. 500 is
    // about 19.7 in/min, inside both the 1 to 10000 mm and the 0.1 to 1000 in limits, so a case
    // that changes one field can only be refused for that field.
    Values values;
    values.tool = CTool::MakeDefault();
    values.feedrate = 500;
    values.plungerate = 200;
    values.rpm = 18000;
    return values;
}

// The step down and angle are set here because the shared base fills only what all three kinds
// have. 1 mm is about 0.039 in, which lies within the step limits of both units, and 45 is well
// inside 0.1 to 89.
WaterlineValues PassingWaterline()
{
    auto values = Passing<WaterlineValues>();
    values.stepdown = 1;
    values.minAngle = 45;
    return values;
}

// As for the waterline, the kind's own fields are added to the shared base. A step of 2 mm is
// above zero and below the 2 in maximum, and 3 lies between the angle limits 0.5 and 90.
CutoutValues PassingCutout()
{
    auto values = Passing<CutoutValues>();
    values.stepdown = 2;
    values.rampAngle = 3;
    return values;
}

// The first refusal of a kind's checks: the control and the message, or
// empty texts when everything passes.
struct Refusal
{
    // Both texts are owned copies, since the entries they come from are a temporary in the table
    // loop and are gone by the time the texts are compared.
    std::string control;
    std::wstring message;
};

// The failure carries an index into the list that was checked, so the control must be looked up in
// that same list. With no failure both strings stay empty, which is how the table writes a passing
// case.
Refusal FirstRefusal(const std::vector<RangeEntry>& entries, bool isMM)
{
    const auto failure = FirstRangeFailure(entries, isMM);
    if (!failure) return {};
    return {entries[failure->index].control, failure->message};
}

// Limits are probed with values on them and just past them, such as 1 and 0.99 mm/min. Order is
// probed by breaking two fields at once: only the earlier one may be reported, so reordering a
// kind's entries fails here even if the limits stay the same.
TEST(PencilWaterlineCutoutRules, EachKindChecksItsFieldsInItsOrderWithTheDisplayUnitsLimits)
{
    struct Case
    {
        const char* name;
        // A function rather than a finished list, so the values are built and changed only when
        // the loop reaches the case.
        std::function<std::vector<RangeEntry>()> entries;
        // Selects the limits and the number format, not the unit of the values. The feed minimum
        // reads '1.000' in millimetres and '0.1000' in inches.
        bool isMM;
        const char* control; // empty: every check passes
        const wchar_t* message;
    };
    // Turns a change to passing values into a function that yields the entries to check. The inner
    // lambda captures the change by value because the parameter is gone once the outer one
    // returns, and it starts from fresh passing values on each call, so no case affects another.
    const auto pencil = [](std::function<void(PencilValues&)> change) {
        return [change] {
            auto v = Passing<PencilValues>();
            change(v);
            return PencilRules::RangeEntries(v);
        };
    };
    const auto waterline = [](std::function<void(WaterlineValues&)> change) {
        return [change] {
            auto v = PassingWaterline();
            change(v);
            return WaterlineRules::RangeEntries(v);
        };
    };
    const auto cutout = [](std::function<void(CutoutValues&)> change) {
        return [change] {
            auto v = PassingCutout();
            change(v);
            return CutoutRules::RangeEntries(v);
        };
    };
    // Inch cases multiply by this because the values stay in millimetres. The inch limits are not
    // the metric ones converted: a waterline step of 4 in is 101.6 mm and passes, while 100.01 mm
    // is refused in the metric display.
    const double in = 25.4;
    const std::vector<Case> cases = {
        // Pencil: RPM, Feedrate, Plunge Rate.
        {"pencil passing", pencil([](auto&) {}), true, "", L""},
        {"pencil feed 1 mm/min", pencil([](auto& v) { v.feedrate = 1; }), true, "", L""},
        {"pencil feed 0.99 mm/min", pencil([](auto& v) { v.feedrate = 0.99; }), true, "idFeedrate",
         L"Feedrate must be between '1.000' and '10000.000'"},
        {"pencil feed 0.1 in/min", pencil([in](auto& v) { v.feedrate = 0.1 * in; }), false, "", L""},
        {"pencil feed 1000 in/min", pencil([in](auto& v) { v.feedrate = 1000 * in; }), false, "", L""},
        {"pencil feed 1000.01 in/min", pencil([in](auto& v) { v.feedrate = 1000.01 * in; }), false,
         "idFeedrate", L"Feedrate must be between '0.1000' and '1000.0000'"},
        {"pencil plunge 0", pencil([](auto& v) { v.plungerate = 0; }), true, "", L""},
        {"pencil rpm 100 and 100000", pencil([](auto& v) { v.rpm = 100; }), true, "", L""},
        {"pencil rpm 99", pencil([](auto& v) { v.rpm = 99; }), true, "idRPM",
         L"RPM must be between '100' and '100000'"},
        {"pencil rpm 100001 before a bad feed", pencil([](auto& v) {
             v.rpm = 100001;
             v.feedrate = 0;
         }),
         true, "idRPM", L"RPM must be between '100' and '100000'"},
        {"pencil feed before plunge", pencil([](auto& v) {
             // Both rates are below their minimum, 1 and 0 mm/min, and the feed rate must win
             // because it is checked first.
             v.feedrate = 0;
             v.plungerate = -1;
         }),
         true, "idFeedrate", L"Feedrate must be between '1.000' and '10000.000'"},
        // Waterline: RPM, Angle, Step Down, Feedrate, Plunge Rate.
        {"waterline passing", waterline([](auto&) {}), true, "", L""},
        {"waterline angle 0.1", waterline([](auto& v) { v.minAngle = 0.1; }), true, "", L""},
        {"waterline angle 89", waterline([](auto& v) { v.minAngle = 89; }), true, "", L""},
        {"waterline angle 0.09", waterline([](auto& v) { v.minAngle = 0.09; }), true, "idAngle",
         L"Angle must be between '0.1' and '89.0'"},
        {"waterline angle 89.01", waterline([](auto& v) { v.minAngle = 89.01; }), true, "idAngle",
         L"Angle must be between '0.1' and '89.0'"},
        {"waterline step 0.001 mm", waterline([](auto& v) { v.stepdown = 0.001; }), true, "", L""},
        {"waterline step 100 mm", waterline([](auto& v) { v.stepdown = 100; }), true, "", L""},
        {"waterline step 100.01 mm", waterline([](auto& v) { v.stepdown = 100.01; }), true, "idStepdown",
         L"Step Down must be between '0.001' and '100.000'"},
        {"waterline step 0.001 in", waterline([in](auto& v) { v.stepdown = 0.001 * in; }), false, "", L""},
        {"waterline step 4 in", waterline([in](auto& v) { v.stepdown = 4 * in; }), false, "", L""},
        {"waterline step 4.01 in", waterline([in](auto& v) { v.stepdown = 4.01 * in; }), false, "idStepdown",
         L"Step Down must be between '0.0010' and '4.0000'"},
        {"waterline rpm before angle", waterline([](auto& v) {
             v.rpm = 50;
             v.minAngle = 0;
         }),
         true, "idRPM", L"RPM must be between '100' and '100000'"},
        {"waterline angle before step", waterline([](auto& v) {
             // 90 would pass as a cutout angle, but the waterline stops at 89.
             v.minAngle = 90;
             v.stepdown = 0;
         }),
         true, "idAngle", L"Angle must be between '0.1' and '89.0'"},
        {"waterline step before feed", waterline([](auto& v) {
             v.stepdown = 0;
             v.feedrate = 0;
         }),
         true, "idStepdown", L"Step Down must be between '0.001' and '100.000'"},
        // Cutout: Angle, RPM, Step Down, Feedrate, Plunge Rate.
        {"cutout passing", cutout([](auto&) {}), true, "", L""},
        {"cutout angle 0.5", cutout([](auto& v) { v.rampAngle = 0.5; }), true, "", L""},
        {"cutout angle 90", cutout([](auto& v) { v.rampAngle = 90; }), true, "", L""},
        {"cutout angle 0.4", cutout([](auto& v) { v.rampAngle = 0.4; }), true, "idAngle",
         L"Angle must be between '0.5' and '90.0'"},
        {"cutout angle before rpm", cutout([](auto& v) {
             // The cutout checks its angle ahead of the RPM, the reverse of the waterline's order,
             // so the same pair of bad fields names a different control.
             v.rampAngle = 100;
             v.rpm = 50;
         }),
         true, "idAngle", L"Angle must be between '0.5' and '90.0'"},
        {"cutout angle checked with plunge entry", cutout([](auto& v) {
             // The angle is refused even though ramp entry is off, so a plunge entry does not
             // excuse an angle out of range.
             v.rampEntry = false;
             v.rampAngle = 0;
         }),
         true, "idAngle", L"Angle must be between '0.5' and '90.0'"},
        // The cutout keeps its old step down in place of 0.
        {"cutout step 0", cutout([](auto& v) { v.stepdown = 0; }), true, "idDepthPerPass",
         L"Step Down must be greater than zero"},
        {"cutout step 2.5 in", cutout([in](auto& v) { v.stepdown = 2.5 * in; }), false, "idDepthPerPass",
         L"Step Down must be greater than zero and at most '2.0000'"},
        {"cutout step 50 mm", cutout([](auto& v) { v.stepdown = 50; }), true, "", L""},
        {"cutout rpm before step", cutout([](auto& v) {
             v.rpm = 100001;
             v.stepdown = 60;
         }),
         true, "idRPM", L"RPM must be between '100' and '100000'"},
        {"cutout plunge above", cutout([](auto& v) { v.plungerate = 10000.5; }), true, "idPlungeRate",
         L"Plunge Rate must be between '0.000' and '10000.000'"},
    };
    // The cases share these assertions, so the trace is what names the failing one. The
    // expectations do not stop the test, and the remaining cases still run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Refusal refusal = FirstRefusal(c.entries(), c.isMM);
        EXPECT_EQ(refusal.control, c.control);
        EXPECT_EQ(refusal.message, c.message);
    }
}

// Values go into an operation through Apply and are read back through Fill or the operation's
// getters. Apply is called without the range checks, so it also meets values the dialog would
// refuse.
TEST(PencilWaterlineCutoutRules, OkWritesEveryFieldBackAndSwitchesOffWhatTheDialogsDoNotOffer)
{
    auto tool = CTool::MakeInch(7, 0.25, 1.0, 0.25, 2.5, 2);
    // Differs from the 18000 in the passing values, so a speed taken from the tool instead of the
    // dialog would show.
    tool->SetRPM(12345);

    tlOpPencil pencil;
    auto pencilValues = Passing<PencilValues>();
    pencilValues.tool = tool;
    pencilValues.cutoutOnly = true;
    PencilRules::Apply(pencilValues, pencil);
    PencilValues pencilBack;
    PencilRules::Fill(pencil, pencilBack);
    EXPECT_EQ(pencilBack.tool, tool);
    EXPECT_EQ(pencilBack.rpm, 18000) << "the dialog's speed, not the tool's";
    EXPECT_NEAR(pencilBack.feedrate, 500, 1e-9);
    EXPECT_NEAR(pencilBack.plungerate, 200, 1e-9);
    EXPECT_TRUE(pencilBack.cutoutOnly);

    tlOpWaterline waterline;
    // Switched on first so that the later check proves Apply turns it off, rather than merely
    // finding it off.
    waterline.SetEnableArcFit(true);
    auto waterlineValues = PassingWaterline();
    waterlineValues.tool = tool;
    waterlineValues.stepdown = 0.75;
    waterlineValues.minAngle = 30.5;
    waterlineValues.fullRetractsOnly = true;
    WaterlineRules::Apply(waterlineValues, waterline);
    EXPECT_FALSE(waterline.GetEnableArcFit());
    WaterlineValues waterlineBack;
    WaterlineRules::Fill(waterline, waterlineBack);
    EXPECT_NEAR(waterlineBack.stepdown, 0.75, 1e-9);
    EXPECT_NEAR(waterlineBack.minAngle, 30.5, 1e-9);
    EXPECT_TRUE(waterlineBack.fullRetractsOnly);
    EXPECT_EQ(waterlineBack.rpm, 18000);

    struct CutoutCase
    {
        const char* name;
        double stepdown, rampAngle;
        // These differ from the input where the operation has its own limits. The dialog accepts
        // the angles 0.5 and 90, yet the operation holds 1 and 89.
        double storedStepdown, storedAngle; // what the operation holds afterwards
    };
    const CutoutCase cutoutCases[] = {
        {"plain values", 1.5, 7, 1.5, 7},
        {"step down 0 keeps the previous one", 0, 7, 4, 7},
        {"angle 0.5 stored as 1", 1.5, 0.5, 1.5, 1},
        {"angle 90 stored as 89", 1.5, 90, 1.5, 89},
    };
    for (const CutoutCase& c : cutoutCases) {
        SCOPED_TRACE(c.name);
        tlOp2D cutout;
        // The previous step down that a 0 must leave in place. No row enters 4 itself, so reading
        // 4 back can only mean it was kept.
        cutout.SetStepdown(Dimension::Millimetres(4));
        auto values = PassingCutout();
        values.tool = tool;
        // Not the 500 of the passing values, so the ramp rate check below shows that this rate was
        // carried over.
        values.feedrate = 640;
        values.stepdown = c.stepdown;
        values.rampAngle = c.rampAngle;
        // The rows still expect their angle to be stored, so Apply writes the angle even when the
        // entry is a plunge.
        values.rampEntry = false;
        values.climb = false;
        CutoutRules::Apply(values, cutout);
        EXPECT_NEAR(cutout.GetStepdown().GetMM(), c.storedStepdown, 1e-9);
        EXPECT_NEAR(cutout.GetRampAngle(), c.storedAngle, 1e-9);
        EXPECT_NEAR(cutout.GetRampRate().GetMM(), 640, 1e-9) << "the ramp follows the feed rate";
        EXPECT_FALSE(cutout.GetRampEntry());
        EXPECT_FALSE(cutout.GetClimb());
        EXPECT_EQ(cutout.GetRPM(), 18000);
    }
}

// Follows one cutout through its stages in order: the values a new operation starts from, the
// preparation before a run, then a tool picked in the dialog. Each stage works on the state left
// by the one before.
TEST(PencilWaterlineCutoutRules, ANewCutoutAlwaysStartsRampedAndEveryRunResetsTheHiddenSettings)
{
    FeedsAndSpeeds calculated;
    calculated.feedrate = 812.8;
    calculated.plungerate = 203.2;
    // Just below a whole number, so truncating gives 16999 where rounding would give 17000.
    calculated.rpm = 16999.9;
    calculated.stepdown = 1.27;

    // As the stored settings of a cutout last confirmed with a plunge entry.
    tlOp2D op;
    // The ramp settings are the opposite of what a new cutout must start with, so the checks pass
    // only if both are overwritten. The mill direction is set to false to show that it survives
    // the same calls.
    op.SetRampEntry(false);
    op.SetRampAngle(10);
    op.SetClimb(false);
    op.SetEnableArcFit(true);
    op.SetFullRetractsOnly(true);
    OperationRules::TakeCalculatedRates(calculated, op);
    CutoutRules::TakeNewOperationValues(calculated, op);
    EXPECT_TRUE(op.GetRampEntry());
    EXPECT_NEAR(op.GetRampAngle(), 3.0, 1e-12);
    EXPECT_FALSE(op.GetClimb()) << "the mill direction is the stored one";
    EXPECT_NEAR(op.GetFeedRate().GetMM(), 812.8, 1e-9);
    EXPECT_NEAR(op.GetPlungeRate().GetMM(), 203.2, 1e-9);
    EXPECT_EQ(op.GetRPM(), 16999) << "truncated";
    EXPECT_NEAR(op.GetStepdown().GetMM(), 1.27, 1e-9);

    // The setters above may already have marked the operation as changed. Clearing the mark here
    // ties the later dirty check to Prepare alone.
    op.ClearDirty();
    CutoutRules::Prepare(op);
    EXPECT_FALSE(op.GetEnableArcFit());
    EXPECT_FALSE(op.GetFullRetractsOnly());
    // No ramp rate was set directly in this test. Prepare has to leave it equal to the feed rate,
    // 812.8.
    EXPECT_NEAR(op.GetRampRate().GetMM(), 812.8, 1e-9);
    EXPECT_TRUE(op.IsDirty());

    CutoutValues values;
    CutoutRules::Fill(op, values);
    // Stand for what a user has typed before picking another tool. The step down of 9 must give
    // way to the calculated 1.27, while the angle of 20 must stay.
    values.rampAngle = 20;
    values.stepdown = 9;
    CutoutRules::TakeSelectedToolValues(calculated, values);
    EXPECT_NEAR(values.stepdown, 1.27, 1e-9);
    EXPECT_EQ(values.rpm, 16999);
    EXPECT_NEAR(values.rampAngle, 20, 1e-12) << "a picked tool keeps the typed angle";

    // The calculated rates are not taken first here, so the step down must come from this one
    // call.
    tlOpWaterline waterline;
    WaterlineRules::TakeNewOperationValues(calculated, waterline);
    EXPECT_NEAR(waterline.GetStepdown().GetMM(), 1.27, 1e-9);
}

} // namespace
