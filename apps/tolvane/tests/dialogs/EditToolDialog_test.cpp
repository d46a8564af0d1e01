// The XRC tool editor's rules without a window: the kind a tool opens as,
// the checks of OK and the write-back, for every tool kind in both units.
#include "dialogs/EditToolDialogRules.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/MachineDefinition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// One tool shape and the editor type expected for it. The type follows from the geometry: a corner
// radius of half the diameter makes a ball, a taper above 0 makes the tapered variant, and a
// smaller corner radius still opens as an end mill.
struct ToolSpec
{
    const char* name;
    int units;                            // 0 inch, 1 millimetre
    double diameter, cornerRadius, taper; // in the tool's unit
    int expectedType;
};

// Builds a complete tool around the spec. The diameter, corner radius and taper come from the spec
// in the tool's own unit, while everything else is the same physical size for every tool, so the
// tests can compare against fixed millimetre values.
std::shared_ptr<CTool> MakeTool(const ToolSpec& s)
{
    auto tool = std::make_shared<CTool>();
    tool->SetUnits(s.units);
    // For an inch tool the 20 mm flute length is stored as 20 / 25.4, about 0.7874 in, and reads
    // back as 20 through the millimetre getter.
    const double k = s.units == 1 ? 1.0 : 1 / 25.4; // lengths given in mm below
    tool->SetToolNumber(7);
    tool->SetDiameter(s.diameter);
    tool->SetCornerRadius(s.cornerRadius);
    tool->SetTaperAngle(s.taper);
    tool->SetFluteLength(20 * k);
    tool->SetOverallLength(50 * k);
    tool->SetShaftDiameter(10 * k);
    tool->SetNumFlutes(3);
    tool->SetRPM(12000);
    // Rates and depths carry their unit inside the Dimension, so they are not scaled by k.
    tool->SetFeedrate(Dimension::FromMM(800));
    tool->SetPlungeRate(Dimension::FromMM(200));
    tool->SetDepthPerPass(Dimension::FromMM(1.5));
    // The percentage relates to the diameter, which has been set by this point.
    tool->SetStepoverPercent(40);
    // With automatic parameters off, the checks at OK cover the feed, speed and stepover as well,
    // instead of skipping them.
    tool->SetAutomaticParameters(false);
    tool->SetUserDescription(L"roughing cutter");
    return tool;
}

const std::vector<ToolSpec> kKinds = {
    {"flat mm", 1, 6, 0, 0, kEditEndmill},
    {"flat inch", 0, 0.25, 0, 0, kEditEndmill},
    {"bull-nose mm", 1, 6, 1, 0, kEditEndmill},
    {"bull-nose inch", 0, 0.25, 0.03, 0, kEditEndmill},
    {"ball mm", 1, 6, 3, 0, kEditBallMill},
    {"ball inch", 0, 0.25, 0.125, 0, kEditBallMill},
    {"tapered flat mm", 1, 3, 0, 5, kEditTaperedEndmill},
    {"tapered bull-nose inch", 0, 0.125, 0.02, 5, kEditTaperedEndmill},
    {"tapered ball mm", 1, 3, 1.5, 5, kEditTaperedBallMill},
    {"tapered ball inch", 0, 0.125, 0.0625, 10, kEditTaperedBallMill},
};

// Runs the editor's whole path without typing anything: read the tool into values, check them,
// write them to a copy. Shape, sizes, cutting data, description and identity must all come out as
// they went in.
TEST(EditToolRules, EveryKindKeepsItsShapeAndValuesThroughOK)
{
    for (const ToolSpec& s : kKinds) {
        SCOPED_TRACE(s.name);
        const auto original = MakeTool(s);
        EditToolValues v = EditToolValuesFromTool(*original);
        EXPECT_EQ(v.toolType, s.expectedType);
        EXPECT_EQ(v.metric, s.units == 1);
        // The flute choice is a zero-based list position, one less than the count: 3 flutes are
        // position 2.
        EXPECT_EQ(v.fluteIndex, 2);
        // The check does more than judge: it also adjusts values in place, so it runs before the
        // write-back, as it does at OK. ASSERT stops the test here because writing refused values
        // would prove nothing.
        ASSERT_FALSE(CheckEditToolValues(v).has_value());

        // Writing goes to a copy, so the original stays available for comparison and a write-back
        // that altered the identifier would be noticed.
        auto edited = std::make_shared<CTool>(*original);
        WriteEditToolValues(v, *edited);
        EXPECT_EQ(edited->GetUnits(), s.units);
        EXPECT_EQ(edited->IsBallMill(), original->IsBallMill());
        EXPECT_EQ(edited->IsBullMill(), original->IsBullMill());
        EXPECT_NEAR(edited->GetCornerRadius(), s.cornerRadius, 1e-9);
        EXPECT_NEAR(edited->GetDiameter(), s.diameter, 1e-9);
        EXPECT_NEAR(edited->GetTaperAngle(), s.taper, 1e-9);
        EXPECT_NEAR(edited->GetFluteLengthMM(), 20, 1e-9);
        EXPECT_NEAR(edited->GetOverallLengthMM(), 50, 1e-9);
        EXPECT_NEAR(edited->GetShaftDiameterMM(), 10, 1e-9);
        EXPECT_NEAR(edited->GetStepoverPercent(), 40, 1e-9);
        EXPECT_NEAR(edited->GetFeedrate().GetMM(), 800, 1e-9);
        EXPECT_NEAR(edited->GetPlungeRate().GetMM(), 200, 1e-9);
        EXPECT_NEAR(edited->GetDepthPerPass().GetMM(), 1.5, 1e-9);
        EXPECT_EQ(edited->GetNumFlutes(), 3);
        EXPECT_EQ(edited->GetRPM(), 12000);
        EXPECT_EQ(edited->GetToolNumber(), 7);
        EXPECT_EQ(edited->GetUserDescription(), L"roughing cutter");
        EXPECT_FALSE(edited->GetAutomaticParameters());
        EXPECT_EQ(edited->GetUuid(), original->GetUuid());
    }
}

// The working values hold lengths in millimetres whatever the tool's unit. Flipping the flag
// therefore changes which unit the result is stored in and not its size: a 0.25 in cutter becomes
// a 6.35 mm one.
TEST(EditToolRules, SwitchingTheUnitChangesOnlyTheUnitTheToolIsStoredIn)
{
    for (const ToolSpec& s : kKinds) {
        SCOPED_TRACE(s.name);
        const auto original = MakeTool(s);
        EditToolValues v = EditToolValuesFromTool(*original);
        v.metric = !v.metric;
        ASSERT_FALSE(CheckEditToolValues(v).has_value());
        CTool edited(*original);
        WriteEditToolValues(v, edited);
        EXPECT_EQ(edited.GetUnits(), s.units == 1 ? 0 : 1);
        EXPECT_NEAR(edited.GetDiameterMM(), original->GetDiameterMM(), 1e-9);
        EXPECT_NEAR(edited.GetCornerRadiusMM(), original->GetCornerRadiusMM(), 1e-9);
        // The feed is a physical rate too, so it has to remain 800 mm after the tool changes its
        // unit.
        EXPECT_NEAR(edited.GetFeedrate().GetMM(), 800, 1e-9);
        EXPECT_EQ(edited.IsBullMill(), original->IsBullMill());
    }
}

// Every number a tool holds, in its own unit, to be compared exactly.
std::vector<double> HeldNumbers(const CTool& tool)
{
    // GetVal returns the number as stored, without conversion, so a value that went to millimetres
    // and back with a tiny rounding error shows up as a difference. The unit is part of the list,
    // because equal numbers in different units are not the same tool.
    return {static_cast<double>(tool.GetUnits()),
            tool.GetDiameter(),
            tool.GetCornerRadius(),
            tool.GetFluteLength(),
            tool.GetOverallLength(),
            tool.GetShaftDiameter(),
            tool.GetTaperAngle(),
            static_cast<double>(tool.GetNumFlutes()),
            tool.GetFeedrate().GetVal(),
            tool.GetPlungeRate().GetVal(),
            tool.GetStepover().GetVal(),
            tool.GetDepthPerPass().GetVal(),
            static_cast<double>(tool.GetRPM())};
}

// Compares without a tolerance, unlike the tests above. The write-back has to recognise a value
// that was not changed and leave the tool's own number alone, since converting it back could alter
// the last digits.
TEST(EditToolRules, AWriteBackOfUntouchedValuesKeepsTheToolsOwnNumbers)
{
    // An inch tool's values go through millimetres in the working copy, and
    // 1/16 in does not come back from 1.5875 mm as the same number.
    std::vector<std::pair<std::string, std::shared_ptr<CTool>>> tools = {
        {"1/32 in ball", CTool::MakeInchBall(121, 0.03125, 0.0625, 0.125, 1.0, 2)},
        {"1/32 in end mill", CTool::MakeInch(122, 0.03125, 0.0625, 0.125, 1.0, 2)},
    };
    // The shapes are appended behind the two inch tools, so index 1 still means the 1/32 in end
    // mill in the lines that follow.
    for (const ToolSpec& s : kKinds) tools.emplace_back(s.name, MakeTool(s));
    // Neither 0.3 in nor a third of the diameter has an exact binary form, which makes these two
    // numbers likely to drift if they were recomputed through millimetres or percent.
    tools[1].second->SetFeedrate(Dimension(Dimension::INCH, 0.3));
    tools[1].second->SetStepoverPercent(100.0 / 3);
    for (const auto& [name, original] : tools) {
        SCOPED_TRACE(name);
        EditToolValues v = EditToolValuesFromTool(*original);
        ASSERT_FALSE(CheckEditToolValues(v).has_value());
        CTool edited(*original);
        WriteEditToolValues(v, edited);
        // One vector comparison covers every number, and a failure prints both lists.
        EXPECT_EQ(HeldNumbers(edited), HeldNumbers(*original));
    }

    // A changed diameter still takes the percentage along.
    CTool wider(*tools[1].second);
    // These values come from the end mill whose stepover was set to a third of its diameter.
    EditToolValues v = EditToolValuesFromTool(wider);
    // Doubling takes the flutes from 0.03125 to 0.0625 in. The percentage stays at one third, so
    // the stored stepover has to grow to 0.0625 / 3, about 0.0208 in.
    v.fluteDiameter *= 2;
    ASSERT_FALSE(CheckEditToolValues(v).has_value());
    WriteEditToolValues(v, wider);
    EXPECT_NEAR(wider.GetStepover().GetInch(), 0.0625 / 3, 1e-12);
    // Only the diameter was edited, so the flute length must still be the exact stored number
    // although its neighbours were rewritten.
    EXPECT_EQ(wider.GetFluteLength(), 0.0625);
}

// Picking a flat type, straight or tapered, clears the corner radius at once. Picking a ball type
// leaves it as it is, because the diameter may still be edited, and the checks at OK then set it
// to half the diameter.
TEST(EditToolRules, ChoosingATypeSetsTheCornerRadiusTheTypeImplies)
{
    EditToolValues v;
    v.fluteDiameter = 6;
    v.cornerRadius = 1;
    ChooseEditToolType(v, kEditBallMill);
    EXPECT_EQ(v.cornerRadius, 1); // decided at OK
    ChooseEditToolType(v, kEditEndmill);
    EXPECT_EQ(v.cornerRadius, 0);
    v.cornerRadius = 1;
    ChooseEditToolType(v, kEditTaperedEndmill);
    EXPECT_EQ(v.cornerRadius, 0);
    EXPECT_STREQ(EditToolTypeImage(kEditTaperedBallMill), "tool_edit_tapered_ball.png");
    EXPECT_STREQ(EditToolTypeImage(kEditEndmill), "tool_edit_flat.png");
}

// Values that pass every check, in millimetres.
EditToolValues Good()
{
    // The type, corner radius and taper are left at their defaults. The corner radius rows of the
    // next test depend on the default type being a straight end mill.
    EditToolValues v;
    v.toolNumber = 3;
    v.overallLength = 50;
    v.shaftDiameter = 6;
    v.fluteDiameter = 6;
    v.fluteLength = 20;
    // List position 1 stands for two flutes.
    v.fluteIndex = 1;
    v.feedrate = 1000;
    v.plungeRate = 300;
    v.rpm = 18000;
    v.stepover = 40;
    v.stepDown = 1;
    // Automatic has to be off here, or the feed, speed and stepover rows would pass unchecked.
    v.automatic = false;
    // The flag selects the limits and the number format of the messages. The lengths above remain
    // millimetres when a row turns it off.
    v.metric = true;
    return v;
}

// Each row spoils the good values and names the field that must be refused, or none. Limits are
// inclusive, and when several values are wrong the first in the checks' fixed order is reported.
TEST(EditToolRules, ChecksRefuseTheFirstValueOutOfRange)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*change)(EditToolValues&);
        std::optional<EditToolField> field;
        std::wstring message; // empty: not compared
    };
    // Some limits depend on other values. The corner radius may reach half the flute diameter, so
    // with 6 mm flutes 3 passes and 5 is refused with '3.000' as the upper limit. Flute position 5
    // would mean six flutes, one more than the list offers.
    const std::vector<Case> cases = {
        {"all good", [](EditToolValues&) {}, std::nullopt, L""},
        {"tool number 10000 passes, RPM 100000 passes",
         [](EditToolValues& v) {
             v.toolNumber = 10000;
             v.rpm = 100000;
         },
         std::nullopt, L""},
        {"tool number 10001", [](EditToolValues& v) { v.toolNumber = 10001; }, EditToolField::ToolNumber,
         L"Tool Number must be between '1' and '10000'"},
        {"tool number and RPM both wrong: the number first",
         [](EditToolValues& v) {
             // The RPM is out of range as well, but the tool number is checked earlier and hides
             // it.
             v.toolNumber = 0;
             v.rpm = 100001;
         },
         EditToolField::ToolNumber, L""},
        {"flute diameter too small in mm", [](EditToolValues& v) { v.fluteDiameter = 0.005; },
         EditToolField::FluteDiameter, L"Flute Diameter must be between '0.010' and '100.000'"},
        {"flute diameter too small in inches",
         [](EditToolValues& v) {
             v.metric = false;
             // This is 0.0127 mm, which the metric minimum of 0.010 would let through. Only the
             // inch minimum of 0.0010 in refuses it.
             v.fluteDiameter = 0.0005 * 25.4;
         },
         EditToolField::FluteDiameter, L"Flute Diameter must be between '0.0010' and '4.0000'"},
        {"RPM 100001", [](EditToolValues& v) { v.rpm = 100001; }, EditToolField::RPM,
         L"RPM must be between '100' and '100000'"},
        {"stepover 0.5 %", [](EditToolValues& v) { v.stepover = 0.5; }, EditToolField::Stepover,
         L"Stepover must be between '1.0' and '100.0'"},
        {"no stepover percentage", [](EditToolValues& v) { v.stepover.reset(); }, EditToolField::Stepover,
         L""},
        {"taper 80 on a tapered type",
         [](EditToolValues& v) {
             // The type has to be switched first, because the taper of a straight type is not
             // checked but reset to 0.
             v.toolType = kEditTaperedEndmill;
             v.taperAngle = 80;
         },
         std::nullopt, L""},
        // The tool library keeps no steeper taper: a tool the editor took
        // beyond it would vanish from the list.
        {"taper 85 on a tapered type",
         [](EditToolValues& v) {
             v.toolType = kEditTaperedEndmill;
             v.taperAngle = 85;
         },
         EditToolField::TaperAngle, L"Taper Angle must be between '0.0' and '80.0'"},
        {"taper 90 on a tapered ball type",
         [](EditToolValues& v) {
             v.toolType = kEditTaperedBallMill;
             v.taperAngle = 90;
         },
         EditToolField::TaperAngle, L"Taper Angle must be between '0.0' and '80.0'"},
        {"end mill corner radius up to the radius", [](EditToolValues& v) { v.cornerRadius = 3; },
         std::nullopt, L""},
        {"end mill corner radius beyond the radius", [](EditToolValues& v) { v.cornerRadius = 5; },
         EditToolField::CornerRadius, L"Corner Radius must be between '0.000' and '3.000'"},
        {"flute count 6 has no item", [](EditToolValues& v) { v.fluteIndex = 5; }, EditToolField::NumFlutes,
         L"Number of Flutes must be between '1' and '5'"},
        {"no flute count chosen", [](EditToolValues& v) { v.fluteIndex = -1; }, EditToolField::NumFlutes,
         L""},
        {"feed 0 without automatic", [](EditToolValues& v) { v.feedrate = 0; }, EditToolField::Feedrate,
         L"Feedrate must be between '1.000' and '10000.000'"},
        {"feed 0 and no stepover with automatic",
         [](EditToolValues& v) {
             // With automatic on, the cutting data is not checked, so neither the feed of 0 nor
             // the missing percentage counts.
             v.automatic = true;
             v.feedrate = 0;
             v.stepover.reset();
         },
         std::nullopt, L""},
        {"step down 51 mm", [](EditToolValues& v) { v.stepDown = 51; }, EditToolField::StepDown, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditToolValues v = Good();
        c.change(v);
        const std::optional<EditToolRefusal> refusal = CheckEditToolValues(v);
        // Both sides must agree on whether there is a refusal. ASSERT matters because the lines
        // below dereference both optionals.
        ASSERT_EQ(refusal.has_value(), c.field.has_value());
        if (!refusal) continue;
        EXPECT_EQ(refusal->field, *c.field);
        if (!c.message.empty()) {
            EXPECT_EQ(refusal->message, c.message);
        }
    }
}

// OK hands the checks the fields' texts as typed: text without a number is
// told so by name rather than answered with a range, and the tool number and
// spindle speed are whole numbers, so 12000.5 is not taken for 12000. A
// field whose check does not run (a disabled one) is not looked at.
TEST(EditToolRules, TypedTextIsRefusedForWhatIsWrongWithIt)
{
    // The values stay good in every row, so a refusal can only come from the typed text. Fields
    // that have no entry in the texts are judged by their value alone.
    struct Case
    {
        const char* name;
        void (*change)(EditToolValues&);
        EditToolTexts texts;
        std::optional<EditToolField> field;
        std::wstring message;
    };
    using F = EditToolField;
    const auto none = [](EditToolValues&) {};
    // The order of judgement shows in the messages: no number at all, then not a whole number,
    // then out of range. A tool number of 99999999999 is whole but does not fit an int, and still
    // has to get the range message. An emptied overall length is refused, because read as 0 it
    // would be raised to the flute length without notice.
    const std::vector<Case> cases = {
        {"good texts, blanks around the whole numbers",
         none,
         {{F::ToolNumber, L" 7 "}, {F::RPM, L"12000 "}, {F::FluteDiameter, L"6"}, {F::Feedrate, L"1000,5"}},
         std::nullopt,
         L""},
        {"a tool number with a fraction",
         none,
         {{F::ToolNumber, L"12.5"}},
         F::ToolNumber,
         L"Tool Number must be a whole number"},
        {"a tool number with letters after it",
         none,
         {{F::ToolNumber, L"12abc"}},
         F::ToolNumber,
         L"Tool Number must be a whole number"},
        {"an emptied tool number",
         none,
         {{F::ToolNumber, L""}},
         F::ToolNumber,
         L"Tool Number must be a number"},
        {"a tool number beyond the int range",
         none,
         {{F::ToolNumber, L"99999999999"}},
         F::ToolNumber,
         L"Tool Number must be between '1' and '10000'"},
        {"an RPM with a decimal point", none, {{F::RPM, L"12000.5"}}, F::RPM, L"RPM must be a whole number"},
        {"an RPM with a decimal comma", none, {{F::RPM, L"12000,5"}}, F::RPM, L"RPM must be a whole number"},
        {"letters for the RPM", none, {{F::RPM, L"fast"}}, F::RPM, L"RPM must be a number"},
        {"a whole RPM beyond the range",
         none,
         {{F::RPM, L"100001"}},
         F::RPM,
         L"RPM must be between '100' and '100000'"},
        {"letters for the flute diameter",
         none,
         {{F::FluteDiameter, L"abc"}},
         F::FluteDiameter,
         L"Flute Diameter must be a number"},
        {"an emptied overall length is not taken for the flute length",
         none,
         {{F::OverallLength, L""}},
         F::OverallLength,
         L"Overall Length must be a number"},
        {"an emptied stepover", none, {{F::Stepover, L"  "}}, F::Stepover, L"Stepover must be a number"},
        {"a sign alone for the step down",
         none,
         {{F::StepDown, L"-"}},
         F::StepDown,
         L"Step down must be a number"},
        {"an emptied taper angle of a tapered type",
         [](EditToolValues& v) { v.toolType = kEditTaperedEndmill; },
         {{F::TaperAngle, L""}},
         F::TaperAngle,
         L"Taper Angle must be a number"},
        {"the disabled taper field of a straight type", none, {{F::TaperAngle, L""}}, std::nullopt, L""},
        {"the disabled corner field of a ball type",
         [](EditToolValues& v) { v.toolType = kEditBallMill; },
         {{F::CornerRadius, L"x"}},
         std::nullopt,
         L""},
        {"cutting fields are not read while computed automatically",
         [](EditToolValues& v) { v.automatic = true; },
         {{F::RPM, L"12000.5"}, {F::Feedrate, L""}},
         std::nullopt,
         L""},
        {"the first field in order",
         none,
         {{F::RPM, L"x"}, {F::FluteLength, L"y"}},
         F::FluteLength,
         L"Flute Length must be a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditToolValues v = Good();
        c.change(v);
        // The empty middle argument stands for no machine limits, so the fixed ranges apply.
        const std::optional<EditToolRefusal> refusal = CheckEditToolValues(v, {}, c.texts);
        ASSERT_EQ(refusal.has_value(), c.field.has_value());
        if (!refusal) continue;
        EXPECT_EQ(refusal->field, *c.field);
        EXPECT_EQ(refusal->message, c.message);
    }
}

// Each upper limit is the smaller of the fixed one and the machine's. A machine taking 20 mm
// lowers the shank limit from 40 to 20 and the flute limit from 100 to 20, while one taking 300 mm
// leaves both alone. The spindle speed follows the same rule with 24000 and 150000 against 100000.
TEST(EditToolRules, TheMachineNarrowsTheDiameterAndSpeedRangesWhereItIsStricter)
{
    MachineDefinition small("");
    small.SetMaxToolDiameter(20).SetMaxRPM(24000);
    // The rows below point at these limits, so they have to stay alive until the loop has
    // finished.
    const EditToolMachineLimits smallLimits = EditToolLimitsOf(small);
    MachineDefinition large("");
    large.SetMaxToolDiameter(300).SetMaxRPM(150000);
    const EditToolMachineLimits largeLimits = EditToolLimitsOf(large);
    struct Case
    {
        const char* name;
        const EditToolMachineLimits* limits;
        void (*change)(EditToolValues&);
        std::optional<EditToolField> field;
        std::wstring message; // empty: not compared
    };
    const std::vector<Case> cases = {
        {"shank equal to the machine's widest tool", &smallLimits,
         [](EditToolValues& v) { v.shaftDiameter = 20; }, std::nullopt, L""},
        {"shank wider than the machine takes", &smallLimits,
         [](EditToolValues& v) { v.shaftDiameter = 20.5; }, EditToolField::ShaftDiameter,
         L"Shaft Diameter must be between '1.000' and '20.000'"},
        {"shank limit in inches", &smallLimits,
         [](EditToolValues& v) {
             v.metric = false;
             // This is 1 in. The machine's 20 mm is converted for the message: 20 / 25.4 gives
             // 0.7874.
             v.shaftDiameter = 25.4;
         },
         EditToolField::ShaftDiameter, L"Shaft Diameter must be between '0.0500' and '0.7874'"},
        {"flutes wider than the machine takes", &smallLimits, [](EditToolValues& v) { v.fluteDiameter = 21; },
         EditToolField::FluteDiameter, L"Flute Diameter must be between '0.010' and '20.000'"},
        {"both too wide: the flutes first, in the fixed order", &smallLimits,
         [](EditToolValues& v) {
             // Both diameters exceed the machine's 20 mm, and the flutes are reported because they
             // are checked before the shank.
             v.fluteDiameter = 25;
             v.shaftDiameter = 25;
         },
         EditToolField::FluteDiameter, L""},
        {"speed equal to the machine's highest", &smallLimits, [](EditToolValues& v) { v.rpm = 24000; },
         std::nullopt, L""},
        {"faster than the machine turns", &smallLimits, [](EditToolValues& v) { v.rpm = 24001; },
         EditToolField::RPM, L"RPM must be between '100' and '24000'"},
        {"a stored speed is not checked while computed automatically", &smallLimits,
         [](EditToolValues& v) {
             v.automatic = true;
             // Far beyond the machine's 24000, yet accepted, because a speed that will be computed
             // is not judged by its stored value.
             v.rpm = 50000;
         },
         std::nullopt, L""},
        {"a larger machine keeps the fixed shank range", &largeLimits,
         [](EditToolValues& v) { v.shaftDiameter = 41; }, EditToolField::ShaftDiameter,
         L"Shaft Diameter must be between '1.000' and '40.000'"},
        {"a larger machine keeps the fixed speed range", &largeLimits,
         [](EditToolValues& v) { v.rpm = 100001; }, EditToolField::RPM,
         L"RPM must be between '100' and '100000'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditToolValues v = Good();
        c.change(v);
        const std::optional<EditToolRefusal> refusal = CheckEditToolValues(v, *c.limits);
        ASSERT_EQ(refusal.has_value(), c.field.has_value());
        if (!refusal) continue;
        EXPECT_EQ(refusal->field, *c.field);
        if (!c.message.empty()) {
            EXPECT_EQ(refusal->message, c.message);
        }
    }
}

// A check that passes also writes to the values it was given. An overall length shorter than the
// flutes is raised to the flute length, a straight type loses its taper, and a ball type gets half
// the flute diameter as its corner radius.
TEST(EditToolRules, PassingChecksSettleTheValuesTheTypeDecides)
{
    EditToolValues v = Good();
    v.fluteLength = 30;
    v.overallLength = 20;
    v.taperAngle = 45; // typed into the disabled field of a straight type
    ASSERT_FALSE(CheckEditToolValues(v).has_value());
    EXPECT_EQ(v.overallLength, 30);
    EXPECT_EQ(v.taperAngle, 0);

    v = Good();
    v.toolType = kEditBallMill;
    // The wrong radius is not refused, since its field is disabled for a ball type. It is replaced
    // by 6 / 2 = 3.
    v.cornerRadius = 0;
    ASSERT_FALSE(CheckEditToolValues(v).has_value());
    EXPECT_EQ(v.cornerRadius, 3);
}

// A stepover percentage is a length divided by the diameter, so without a diameter it is absent,
// not 0 or infinite. The rest follows what the write-back does with an absent percentage and then
// with a typed one.
TEST(EditToolRules, ANewToolHasNoStepoverPercentageUntilItHasADiameter)
{
    auto tool = std::make_shared<CTool>();
    tool->SetUnits(1);
    EditToolValues v = EditToolValuesFromTool(*tool);
    EXPECT_FALSE(v.stepover.has_value());
    EXPECT_EQ(v.toolType, kEditEndmill);

    // Given a diameter with automatic cutting data, the tool keeps its
    // stored stepover rather than a percentage of nothing.
    v.fluteDiameter = 6;
    v.fluteLength = 20;
    v.shaftDiameter = 6;
    ASSERT_FALSE(CheckEditToolValues(v).has_value());
    // Taken before the write-back, because the same tool is written to and compared afterwards.
    const double storedStepover = tool->GetStepover().GetVal();
    WriteEditToolValues(v, *tool);
    // An absent percentage must leave the stored length exactly as it was, so no tolerance is
    // used.
    EXPECT_EQ(tool->GetStepover().GetVal(), storedStepover);
    // The percentage can be computed now that the diameter is 6 and no longer 0.
    EXPECT_TRUE(std::isfinite(tool->GetStepoverPercent()));
    EXPECT_TRUE(tool->IsValid());

    // A typed percentage follows the new diameter.
    v.stepover = 50;
    // Writing a second time to the same tool with 50 % of 6 mm must store 3 mm.
    WriteEditToolValues(v, *tool);
    EXPECT_NEAR(tool->GetStepover().GetMM(), 3, 1e-9);
}

} // namespace
