// The code-built tool editor's rules without a window: a tapered tool's
// dimensions following each other, the checks against the machine and the
// write-back for every type in both units.
#include "dialogs/CdlgEditToolRules.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/MachineDefinition.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Lengths are in millimetres and the taper is in degrees. The corner is 0 and the type is an end
// mill, so a test of another shape sets these itself. Overall length, tool number, speed and
// cutting data are not filled in; tests that call CheckCdlgEditToolValues must add what they need.
CdlgEditToolValues Tapered(double shaft, double flute, double length, double taper)
{
    CdlgEditToolValues v;
    v.shaftDiameter = Dimension(Dimension::MM, shaft);
    v.fluteDiameter = Dimension(Dimension::MM, flute);
    v.fluteLength = Dimension(Dimension::MM, length);
    v.cornerRadius = Dimension(Dimension::MM, 0);
    v.taperAngle = taper;
    v.toolType = kCdlgEndmill;
    return v;
}

TEST(CdlgEditToolRules, TaperedDimensionsFollowTheFieldJustLeft)
{
    struct Case
    {
        const char* name;
        CdlgEditToolValues values;
        // The field that was just left decides which dimension gives way: leaving the shank or the
        // taper can change the flute length, leaving the flute length can change the shank.
        TaperField field;
        bool changed;
        double shaft, length; // mm afterwards
    };
    // The rows follow shank = flutes + 2 * length * tan(taper). With 5 degrees (tangent 0.08749),
    // 8 mm over 3 mm needs 2.5 / 0.08749 = 28.575 mm of flutes, and 40 mm of flutes reach 3 + 80 *
    // 0.08749 = 9.999 mm. A shank of 0 counts as not given and is filled in from the other
    // dimensions. Without a taper or a flute length nothing is changed and the result is false.
    const std::vector<Case> cases = {
        {"taper shortens the flutes to the shank", Tapered(8, 3, 30, 5), TaperField::TaperAngle, true, 8,
         28.575},
        {"no taper leaves the flutes", Tapered(8, 3, 30, 0), TaperField::TaperAngle, false, 8, 30},
        {"a shank of 0 takes the flutes' top width", Tapered(0, 3, 20, 5), TaperField::ShaftDiameter, true,
         6.4995, 20},
        {"longer flutes widen the shank", Tapered(8, 3, 40, 5), TaperField::FluteLength, true, 9.999, 40},
        {"a wide shank lengthens tapered flutes", Tapered(10, 3, 20, 5), TaperField::ShaftDiameter, true, 10,
         40.0},
        {"no flute length: nothing", Tapered(0, 3, 0, 5), TaperField::ShaftDiameter, false, 0, 0},
        {"straight flutes inside the shank", Tapered(6, 3, 20, 0), TaperField::FluteLength, false, 6, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // RecomputeTaper changes its argument in place, so it works on a copy of the constant row.
        CdlgEditToolValues v = c.values;
        EXPECT_EQ(RecomputeTaper(v, c.field), c.changed);
        EXPECT_NEAR(v.shaftDiameter.GetMM(), c.shaft, 0.001);
        // The length tolerance is wider than the shank's because the 10 mm row is rounded: 3.5 /
        // 0.08749 gives 40.005, not 40.0.
        EXPECT_NEAR(v.fluteLength.GetMM(), c.length, 0.01);
    }
}

TEST(CdlgEditToolRules, ABallMillsCornerIsItsRadiusInTheRecomputation)
{
    // The corner field still holds 0 from Tapered. The expected value uses 1.5, half of the 3 mm
    // flutes, so the test fails if the recomputation takes the field instead of the ball's radius.
    CdlgEditToolValues v = Tapered(0, 3, 20, 5);
    v.toolType = kCdlgBallmill;
    ASSERT_TRUE(RecomputeTaper(v, TaperField::ShaftDiameter));
    // The helper gives a radius, and the shank field holds a diameter, hence the factor 2.
    const double expected = 2 * TaperRadiusAtHeight(1.5, 1.5, 5, 20);
    EXPECT_NEAR(v.shaftDiameter.GetMM(), expected, 1e-9);
}

TEST(CdlgEditToolRules, OKRunsTheToolEditorsChecksWithTheMachine)
{
    MachineDefinition machine(""); // 30000 rpm, 120 mm tools
    // The tool as the dialog opened it: what it does not show (flute count,
    // automatic cutting data) is checked as the tool holds it.
    CTool tool;
    tool.SetUnits(1);
    tool.SetToolNumber(5);
    tool.SetOverallLength(60);
    tool.SetAutomaticParameters(false);
    tool.SetFeedrate(Dimension::FromMM(1000));
    tool.SetPlungeRate(Dimension::FromMM(300));
    tool.SetDepthPerPass(Dimension::FromMM(1));
    struct Case
    {
        const char* name;
        double fluteLength, shaft, flute;
        uint32_t rpm;
        // No field means that the values are accepted. A field with an empty message means that
        // the refusal's field is compared but its wording is not.
        std::optional<EditToolField> field;
        std::wstring message;
    };
    // Both ends of a range are allowed: 30000 rpm passes and 30001 does not, and 40 mm and 100 mm
    // pass for shank and flutes. The machine's 120 mm does not widen the fixed limits, so 120 mm
    // flutes are refused with 100 as the bound. When shank and flutes are both too wide, the
    // flutes are the ones reported.
    const std::vector<Case> cases = {
        {"good", 20, 6, 6, 18000, std::nullopt, L""},
        {"speed equal to the limit", 20, 6, 6, 30000, std::nullopt, L""},
        {"diameters at the editor's fixed limits", 20, 40, 100, 18000, std::nullopt, L""},
        {"diameter equal to the machine limit: beyond the fixed range", 20, 120, 120, 18000,
         EditToolField::FluteDiameter, L"Flute Diameter must be between '0.010' and '100.000'"},
        {"no flute length", 0, 6, 6, 18000, EditToolField::FluteLength,
         L"Flute Length must be between '0.100' and '200.000'"},
        {"too fast", 20, 6, 6, 30001, EditToolField::RPM, L"RPM must be between '100' and '30000'"},
        {"no speed", 20, 6, 6, 0, EditToolField::RPM, L"RPM must be between '100' and '30000'"},
        {"shank too wide", 20, 130, 6, 18000, EditToolField::ShaftDiameter,
         L"Shaft Diameter must be between '1.000' and '40.000'"},
        {"both too wide: the flutes first", 20, 130, 130, 18000, EditToolField::FluteDiameter, L""},
        {"flutes too wide", 20, 6, 121, 18000, EditToolField::FluteDiameter,
         L"Flute Diameter must be between '0.010' and '100.000'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stepover follows the row's flutes at 40 percent, for example 2.4 mm for 6 mm, so it
        // stays below the diameter in every row. The tool and the typed values get the same
        // figure.
        tool.SetStepover(Dimension::FromMM(c.flute * 0.4));
        CdlgEditToolValues v = Tapered(c.shaft, c.flute, c.fluteLength, 0);
        v.overallLength = Dimension(Dimension::MM, 60);
        v.toolNumberText = L"5";
        v.feedrate = tool.GetFeedrate();
        v.plungeRate = tool.GetPlungeRate();
        v.stepover = Dimension::FromMM(c.flute * 0.4);
        v.depthPerPass = tool.GetDepthPerPass();
        v.rpm = c.rpm;
        // Kept to compare with after the check, which is handed v itself.
        const CdlgEditToolValues typed = v;
        const auto refusal = CheckCdlgEditToolValues(v, tool, machine);
        // Stops the test on a mismatch, since the lines below read the refusal and the expected
        // field without asking again whether they exist.
        ASSERT_EQ(refusal.has_value(), c.field.has_value());
        if (!refusal) continue;
        EXPECT_EQ(refusal->field, *c.field);
        if (!c.message.empty()) {
            EXPECT_EQ(refusal->message, c.message);
        }
        // A refusal leaves the typed values for the user to correct.
        EXPECT_EQ(v.shaftDiameter.GetMM(), typed.shaftDiameter.GetMM());
        EXPECT_EQ(v.fluteDiameter.GetMM(), typed.fluteDiameter.GetMM());
    }
    // A narrower machine narrows the diameters, as in the tool list's editor.
    machine.SetMaxToolDiameter(10);
    // A 12 mm shank is within the fixed 40 mm but beyond the machine's 10 mm, while the 6 mm
    // flutes fit both. The shank is therefore what gets refused, and the message must show 10 as
    // its upper bound.
    CdlgEditToolValues v = Tapered(12, 6, 20, 0);
    v.overallLength = Dimension(Dimension::MM, 60);
    v.toolNumberText = L"5";
    v.rpm = 18000;
    // Unlike the rows above, these values carry no feed, plunge rate, stepover or depth per pass,
    // and the tool is switched to automatic parameters before the check.
    tool.SetAutomaticParameters(true);
    const auto refusal = CheckCdlgEditToolValues(v, tool, machine);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->message, L"Shaft Diameter must be between '1.000' and '10.000'");
}

// The number field is read by no validator: OK names what is wrong with its
// text, where before 12.5 or 12abc became tool 12 and text without a number
// was answered with the range.
TEST(CdlgEditToolRules, OKRefusesAToolNumberTextThatIsNoWholeNumber)
{
    const MachineDefinition machine("");
    const auto tool = CTool::MakeInch(3, 0.25, 1, 0.25, 2, 2);
    struct Case
    {
        const char* name;
        const wchar_t* text;
        std::wstring message; // empty: accepted
    };
    // Three answers are told apart: text that does not start with a number, a number with
    // something other than blanks left over, and a whole number outside the range. An empty field
    // belongs to the first kind. The decimal comma is refused just like the point.
    const std::vector<Case> cases = {
        {"a number", L"12", L""},
        {"blanks around it", L" 12\t", L""},
        {"a decimal point", L"12.5", L"Tool Number must be a whole number"},
        {"a decimal comma", L"12,5", L"Tool Number must be a whole number"},
        {"letters after it", L"12abc", L"Tool Number must be a whole number"},
        {"letters", L"abc", L"Tool Number must be a number"},
        {"emptied", L"", L"Tool Number must be a number"},
        {"zero", L"0", L"Tool Number must be between '1' and '10000'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything except the number text comes from a tool that passes the check, so a refusal
        // can be put down to the text. The "a number" row confirms this by being accepted.
        CdlgEditToolValues v = CdlgEditToolValuesFromTool(*tool);
        v.toolNumberText = c.text;
        const auto refusal = CheckCdlgEditToolValues(v, *tool, machine);
        ASSERT_EQ(refusal.has_value(), !c.message.empty());
        if (!refusal) continue;
        EXPECT_EQ(refusal->field, EditToolField::ToolNumber);
        EXPECT_EQ(refusal->message, c.message);
    }
}

TEST(CdlgEditToolRules, EveryTypeInBothUnitsIsWrittenInTheFluteDiametersUnit)
{
    struct Case
    {
        const char* name;
        // 1 stands for millimetres and 0 for inches, as in the row names.
        int units;
        double diameter, corner; // tool's unit
        int type;
        double writtenCorner;
    };
    // The type is worked out from the corner radius and the diameter: 0 is an end mill, half the
    // diameter a ball mill (3 of 6, or 0.125 of 0.25), and a value in between a bull mill (1 of
    // 6).
    const std::vector<Case> cases = {
        {"end mill mm", 1, 6, 0, kCdlgEndmill, 0},   {"end mill inch", 0, 0.25, 0, kCdlgEndmill, 0},
        {"bull mill mm", 1, 6, 1, kCdlgBullmill, 1}, {"bull mill inch", 0, 0.25, 0.03, kCdlgBullmill, 0.03},
        {"ball mill mm", 1, 6, 3, kCdlgBallmill, 3}, {"ball mill inch", 0, 0.25, 0.125, kCdlgBallmill, 0.125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTool tool;
        tool.SetUnits(c.units);
        tool.SetDiameter(c.diameter);
        tool.SetCornerRadius(c.corner);
        tool.SetFluteLength(c.diameter * 3);
        tool.SetNumFlutes(4);
        tool.SetToolNumber(12);
        // A round trip without edits: the tool is read into values, and these are written into a
        // copy of it. Whatever differs afterwards was lost or converted on the way.
        CdlgEditToolValues v = CdlgEditToolValuesFromTool(tool);
        EXPECT_EQ(v.toolType, c.type);
        EXPECT_EQ(v.fluteDiameter.GetUnits(), c.units);
        EXPECT_EQ(v.toolNumberText, L"12");
        // The flute count and the uuid are not among the dialog's values, so the copy brings them
        // along and the write must leave them alone.
        CTool written(tool);
        WriteCdlgEditToolValues(v, written);
        EXPECT_EQ(written.GetUnits(), c.units);
        EXPECT_NEAR(written.GetCornerRadius(), c.writtenCorner, 1e-12);
        EXPECT_NEAR(written.GetDiameter(), c.diameter, 1e-12);
        EXPECT_EQ(written.GetNumFlutes(), 4);
        EXPECT_EQ(written.GetToolNumber(), 12);
        EXPECT_EQ(written.GetUuid(), tool.GetUuid());
    }
}

TEST(CdlgEditToolRules, TypedUnitsAndNumbersAreReadAsTheyStand)
{
    CTool tool;
    tool.SetUnits(0);
    tool.SetDiameter(0.25);
    CdlgEditToolValues v = CdlgEditToolValuesFromTool(tool);
    // The flute diameter is still in inches, and that decides the tool's unit. The 10 mm are
    // therefore stored as 10 / 25.4 = 0.3937 inch, and the tool does not turn metric.
    v.fluteLength = Dimension(Dimension::MM, 10); // typed "10 mm" into an inch dialog
    v.toolType = kCdlgBallmill;
    // A ball mill's corner is half its diameter, so 0.125 is written for the 0.25 inch tool and
    // this 0.01 is ignored.
    v.cornerRadius = Dimension(Dimension::INCH, 0.01); // a disabled field's text
    v.toolNumberText = L" 12 ";
    WriteCdlgEditToolValues(v, tool);
    EXPECT_EQ(tool.GetUnits(), 0);
    EXPECT_NEAR(tool.GetFluteLength(), 10 / 25.4, 1e-12);
    EXPECT_NEAR(tool.GetCornerRadius(), 0.125, 1e-12);
    EXPECT_EQ(tool.GetToolNumber(), 12);

    // Text that is no whole number gives 0 (OK refuses it before it is
    // written), never the digits it begins with.
    struct Case
    {
        const wchar_t* text;
        int32_t number;
    };
    // The same tool is written again and again, so a 0 must really be stored: after " 42" the
    // number too large for 32 bits has to replace the 42, not leave it or wrap round to another
    // value.
    for (const Case& c : {Case{L"abc", 0}, Case{L"", 0}, Case{L" 42", 42}, Case{L"99999999999", 0},
                          Case{L"12abc", 0}, Case{L"12.5", 0}}) {
        v.toolNumberText = c.text;
        WriteCdlgEditToolValues(v, tool);
        EXPECT_EQ(tool.GetToolNumber(), c.number);
    }
    // A whole number in form, but a negative one is written as 0 too.
    v.toolNumberText = L"-5";
    WriteCdlgEditToolValues(v, tool);
    EXPECT_EQ(tool.GetToolNumber(), 0);
}

} // namespace
