/*
 * Checks CTool from the outside: tools are built through setters, inch factories or JSON and read
 * back through getters, texts, comparisons and cutter profiles. Most tests walk a table of named
 * cases, and the comparison and file tests derive theirs by changing one thing in the tool of
 * MakeMetricTool. Unit code 0 is inches and 1 is millimetres; a tool keeps its sizes in its own
 * unit, ToJson writes them in millimetres and ToLegacyJson leaves them as they are. Tests that
 * check number texts create a comma locale guard first, which has to stay alive while the texts
 * are made.
 */
#include "camlib/tools/CTool.h"

#include "core/test_locale.h"
#include "tl/core/num_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// An ordered comparison with NaN is false, so a limit check written as "too small or too large"
// would let it through. The validity, stepover and file tests feed it in for that reason.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An integer of more digits than 64 bits hold, as the JSON reader keeps it.
json_value CToolBigInteger(const char* digits)
{
    json_value value;
    value.set_big_integer(digits);
    return value;
}

// Sizes are taken in the unit given, inches by default. Flute length, shaft, overall length and
// taper keep the values of a new tool, so a test that depends on them sets them afterwards.
CTool MakeTool(double diameter, double corner, int units = 0)
{
    CTool tool;
    tool.SetUnits(units);
    tool.SetDiameter(diameter);
    tool.SetCornerRadius(corner);
    return tool;
}

// A millimetre tool whose every value lies inside the file limits.
CTool MakeMetricTool()
{
    CTool tool;
    tool.SetUnits(1);
    tool.SetToolNumber(7);
    tool.SetDiameter(6.0);
    // A corner of 1 on a diameter of 6 is neither 0 nor half the diameter of 3, which makes this a
    // bull mill. Its texts therefore have to show a corner radius as well.
    tool.SetCornerRadius(1.0);
    tool.SetFluteLength(20.0);
    tool.SetShaftDiameter(8.0);
    tool.SetOverallLength(60.0);
    tool.SetTaperAngle(5.0);
    tool.SetNumFlutes(3);
    tool.SetRPM(18000);
    tool.SetFeedrate(Dimension(Dimension::MM, 1200.0));
    tool.SetPlungeRate(Dimension(Dimension::MM, 300.0));
    tool.SetStepover(Dimension(Dimension::MM, 2.5));
    tool.SetDepthPerPass(Dimension(Dimension::MM, 1.5));
    // The opposite of a new tool's setting, so a reader that left the flag alone would be noticed
    // in the round trip.
    tool.SetAutomaticParameters(false);
    // The letter outside ASCII, the quotes and the line break each need encoding or escaping in
    // JSON, so the round trip through text covers these as well.
    tool.SetUserDescription(L"Ø6 bull \"long\"\nsecond line");
    return tool;
}

// Compares member by member instead of calling Equals, which ignores the shaft, the cutting data
// and the description. Counts, flags, texts and the id must match exactly, lengths and rates
// within `tol`; a `tol` of 0 asks for exact equality there too. Since the id is compared, it suits
// a tool and its copy or its read-back form, not two tools built alike.
void ExpectSameTool(const CTool& a, const CTool& b, double tol)
{
    EXPECT_EQ(a.GetUnits(), b.GetUnits());
    EXPECT_EQ(a.GetToolNumber(), b.GetToolNumber());
    EXPECT_EQ(a.GetNumFlutes(), b.GetNumFlutes());
    EXPECT_EQ(a.GetRPM(), b.GetRPM());
    EXPECT_EQ(a.GetAutomaticParameters(), b.GetAutomaticParameters());
    EXPECT_EQ(a.GetUuid(), b.GetUuid());
    EXPECT_EQ(a.GetUserDescription(), b.GetUserDescription());
    EXPECT_NEAR(a.GetDiameter(), b.GetDiameter(), tol);
    EXPECT_NEAR(a.GetCornerRadius(), b.GetCornerRadius(), tol);
    EXPECT_NEAR(a.GetFluteLength(), b.GetFluteLength(), tol);
    EXPECT_NEAR(a.GetShaftDiameter(), b.GetShaftDiameter(), tol);
    EXPECT_NEAR(a.GetOverallLength(), b.GetOverallLength(), tol);
    EXPECT_NEAR(a.GetTaperAngle(), b.GetTaperAngle(), tol);
    // Rates are compared as bare numbers. That is meaningful because a tool holds them in its own
    // unit and the units were compared above.
    EXPECT_NEAR(a.GetFeedrate().GetVal(), b.GetFeedrate().GetVal(), tol);
    EXPECT_NEAR(a.GetPlungeRate().GetVal(), b.GetPlungeRate().GetVal(), tol);
    EXPECT_NEAR(a.GetStepover().GetVal(), b.GetStepover().GetVal(), tol);
    EXPECT_NEAR(a.GetDepthPerPass().GetVal(), b.GetDepthPerPass().GetVal(), tol);
}

} // namespace

TEST(CTool, DefaultsAndFactories)
{
    CTool plain;
    // A new tool has a diameter of 0, which is not a valid cutter until a size is set.
    EXPECT_FALSE(plain.IsValid());
    EXPECT_EQ(plain.GetToolNumber(), 1);
    EXPECT_EQ(plain.GetUnits(), 0);
    EXPECT_EQ(plain.GetNumFlutes(), 2);
    EXPECT_EQ(plain.GetRPM(), 5000);
    EXPECT_TRUE(plain.GetAutomaticParameters());
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(plain.GetUuid().rfind("TOOL-", 0), 0u);
    EXPECT_NE(CTool().GetUuid(), plain.GetUuid());

    auto def = CTool::MakeDefault();
    EXPECT_TRUE(def->IsValid());
    EXPECT_TRUE(def->IsFlat());
    EXPECT_EQ(def->GetToolNumber(), 102);
    EXPECT_EQ(def->GetUnits(), 0);
    EXPECT_DOUBLE_EQ(def->GetOverallLength(), 1.25);
    EXPECT_TRUE(def->GetAutomaticParameters());

    auto facing3 = CTool::MakeFacingDefault3Flute();
    EXPECT_EQ(facing3->GetToolNumber(), 101);
    EXPECT_EQ(facing3->GetNumFlutes(), 3);
    EXPECT_DOUBLE_EQ(facing3->GetFluteLength(), 0.75);

    // The arguments are tool number, diameter, flute length, shaft diameter, overall length and
    // flute count. The corner radius is not among them: it follows as half the diameter, 0.25 / 2
    // = 0.125.
    auto ball = CTool::MakeInchBall(4, 0.25, 1.0, 0.25, 2.0, 2);
    EXPECT_TRUE(ball->IsBallMill());
    EXPECT_DOUBLE_EQ(ball->GetCornerRadius(), 0.125);
    EXPECT_NE(ball->GetUuid(), def->GetUuid());

    // Copies and clones keep the id; they are separate objects.
    auto clone = ball->Clone();
    EXPECT_NE(clone.get(), ball.get());
    EXPECT_EQ(clone->GetUuid(), ball->GetUuid());
    CTool copy = *ball;
    EXPECT_EQ(copy.GetUuid(), ball->GetUuid());
}

// The shape is not stored but worked out from two numbers. A corner within 1e-8 of half the
// diameter is a ball, one within 1e-8 of 0 is flat, and what is neither is a bull mill.
TEST(CTool, ShapeFollowsCornerRadius)
{
    struct Case
    {
        const char* name;
        double diameter;
        double corner;
        bool ball, flat, bull;
    };
    // For a diameter of 0.5 the ball corner is 0.25: an excess of 5e-9 still counts as a ball,
    // 2e-8 does not. With diameter and corner both 0 the two conditions hold at once, so
    // IsBallMill and IsFlat are not exclusive and code that picks a name depends on which it asks
    // first.
    const std::vector<Case> cases = {
        {"ball exactly", 0.5, 0.25, true, false, false},
        {"ball within 1e-8", 0.5, 0.25 + 5e-9, true, false, false},
        {"flat within 1e-8", 0.5, 5e-9, false, true, false},
        {"bull", 0.5, 0.1, false, false, true},
        {"zero diameter and corner: ball before flat", 0.0, 0.0, true, true, false},
        {"corner just outside 1e-8 of half", 0.5, 0.25 + 2e-8, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CTool tool = MakeTool(c.diameter, c.corner);
        EXPECT_EQ(tool.IsBallMill(), c.ball);
        EXPECT_EQ(tool.IsFlat(), c.flat);
        EXPECT_EQ(tool.IsBullMill(), c.bull);
        // Texts test ball first, then flat.
        EXPECT_EQ(tool.GetTypeName(), c.ball ? L"Ball Mill" : (c.flat ? L"End Mill" : L"Bull Mill"));
    }
}

// Limits of IsValid. The taper may be 0 to 80 inclusive, the diameter must exceed 0 by more than
// 1e-8, and the other sizes must be finite and not negative. No flute length is set here, so a
// tool is valid without one.
TEST(CTool, Validity)
{
    struct Case
    {
        const char* name;
        double diameter, corner, taper, overall, shaft;
        bool valid;
    };
    // A corner of 0.2 on a diameter of 0.25 is beyond half the diameter, 0.125, and still passes.
    // IsValid does not relate the two; FromJson is where the corner is limited to the half.
    const std::vector<Case> cases = {
        {"plain flat", 0.25, 0.0, 0.0, 1.0, 0.25, true},
        {"taper exactly 80", 0.25, 0.0, 80.0, 1.0, 0.25, true},
        {"taper above 80", 0.25, 0.0, 80.0001, 1.0, 0.25, false},
        {"negative taper", 0.25, 0.0, -1.0, 1.0, 0.25, false},
        {"corner above half the diameter", 0.25, 0.2, 0.0, 1.0, 0.25, true},
        {"negative corner", 0.25, -0.01, 0.0, 1.0, 0.25, false},
        {"diameter within 1e-8 of 0", 5e-9, 0.0, 0.0, 1.0, 0.25, false},
        {"negative diameter", -0.25, 0.0, 0.0, 1.0, 0.25, false},
        {"negative overall length", 0.25, 0.0, 0.0, -1.0, 0.25, false},
        {"negative shaft", 0.25, 0.0, 0.0, 1.0, -0.25, false},
        {"NaN diameter", kNaN, 0.0, 0.0, 1.0, 0.25, false},
        {"NaN taper", 0.25, 0.0, kNaN, 1.0, 0.25, false},
        {"infinite shaft", 0.25, 0.0, 0.0, 1.0, std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTool tool = MakeTool(c.diameter, c.corner);
        tool.SetTaperAngle(c.taper);
        tool.SetOverallLength(c.overall);
        tool.SetShaftDiameter(c.shaft);
        EXPECT_EQ(tool.IsValid(), c.valid);
    }
}

// Equals compares the number, unit, flute count and cutting geometry, with a tolerance between
// 0.0005 and 0.0006 in the tool's own unit. Shaft, rates, speed, automatic flag and description do
// not count, so equal tools can still differ in how they are run.
TEST(CTool, Equality)
{
    const CTool base = MakeMetricTool();
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing; a
        // case that needs a capture would not convert to it.
        void (*change)(CTool&);
        bool equal;
    };
    const std::vector<Case> cases = {
        {"diameter off by 0.0005", [](CTool& t) { t.SetDiameter(6.0005); }, true},
        {"diameter off by 0.0006", [](CTool& t) { t.SetDiameter(6.0006); }, false},
        {"taper off by 0.0006", [](CTool& t) { t.SetTaperAngle(5.0006); }, false},
        {"shaft diameter", [](CTool& t) { t.SetShaftDiameter(12.0); }, true},
        {"feed rate", [](CTool& t) { t.SetFeedrate(Dimension(Dimension::MM, 10.0)); }, true},
        {"description", [](CTool& t) { t.SetUserDescription(L"other"); }, true},
        {"rpm and automatic flag",
         [](CTool& t) {
             t.SetRPM(100);
             t.SetAutomaticParameters(true);
         },
         true},
        {"units", [](CTool& t) { t.SetUnits(0); }, false},
        {"flute count", [](CTool& t) { t.SetNumFlutes(2); }, false},
        {"tool number", [](CTool& t) { t.SetToolNumber(8); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTool other = base;
        c.change(other);
        // Asked both ways round, since the answer must not depend on which tool is the receiver.
        EXPECT_EQ(base.Equals(other), c.equal);
        EXPECT_EQ(other.Equals(base), c.equal);
    }

    // The same geometry in two units is never equal.
    CTool inch = MakeTool(0.25, 0.0, 0);
    // 0.25 in is 6.35 mm, so these two are the same size physically. Equals still tells them apart
    // by unit, where IsSameCutter would compare the sizes in millimetres.
    CTool mm = MakeTool(6.35, 0.0, 1);
    EXPECT_FALSE(inch.Equals(mm));
}

// Whether two tools are one physical cutter: what a number may stand for.
TEST(CTool, SameCutter)
{
    // IsSameCutter draws the line elsewhere than Equals. It ignores the tool number and the unit a
    // size is kept in, but counts the shaft diameter, which Equals passes over, because a
    // different shaft is a different piece of metal.
    const CTool base = MakeMetricTool();
    struct Case
    {
        const char* name;
        void (*change)(CTool&);
        bool same;
    };
    const std::vector<Case> cases = {
        {"tool number, cutting data and description",
         [](CTool& t) {
             t.SetToolNumber(8);
             t.SetRPM(100);
             t.SetFeedrate(Dimension(Dimension::MM, 10.0));
             t.SetUserDescription(L"other");
         },
         true},
        {"diameter off by 0.0005 mm", [](CTool& t) { t.SetDiameter(6.0005); }, true},
        {"diameter off by 0.0006 mm", [](CTool& t) { t.SetDiameter(6.0006); }, false},
        {"corner radius", [](CTool& t) { t.SetCornerRadius(0.5); }, false},
        {"flute length", [](CTool& t) { t.SetFluteLength(t.GetFluteLength() + 1); }, false},
        {"overall length", [](CTool& t) { t.SetOverallLength(t.GetOverallLength() + 1); }, false},
        {"shaft diameter", [](CTool& t) { t.SetShaftDiameter(12.0); }, false},
        {"taper angle", [](CTool& t) { t.SetTaperAngle(5.0006); }, false},
        {"flute count", [](CTool& t) { t.SetNumFlutes(2); }, false},
        {"the same sizes kept in inches",
         [](CTool& t) {
             // The copy has to be taken before the unit changes. SetUnits converts nothing, so
             // afterwards the stored 6.0 would be read as 6 in, or 152.4 mm. The copy still
             // answers 6.0 mm, which SetDiameterMM then stores as about 0.2362 in. The taper is an
             // angle and needs no conversion.
             const CTool mm = t;
             t.SetUnits(0);
             t.SetDiameterMM(mm.GetDiameterMM());
             t.SetCornerRadiusMM(mm.GetCornerRadiusMM());
             t.SetFluteLengthMM(mm.GetFluteLengthMM());
             t.SetOverallLengthMM(mm.GetOverallLengthMM());
             t.SetShaftDiameterMM(mm.GetShaftDiameterMM());
         },
         true},
        {"the same numbers read as inches", [](CTool& t) { t.SetUnits(0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTool other = base;
        c.change(other);
        EXPECT_EQ(base.IsSameCutter(other), c.same);
        EXPECT_EQ(other.IsSameCutter(base), c.same);
    }
}

TEST(CTool, SettersAndUnits)
{
    CTool tool = MakeTool(0.5, 0.0, 0);
    // The percentage is limited to 0.1 to 100 and turned into a length. At a diameter of 0.5 a
    // request for 0 gives 0.0005, one for 250 gives 0.5, and NaN ends at the lower limit.
    tool.SetStepoverPercent(0.0);
    EXPECT_DOUBLE_EQ(tool.GetStepover().GetVal(), 0.5 * 0.1 / 100.0);
    tool.SetStepoverPercent(250.0);
    EXPECT_DOUBLE_EQ(tool.GetStepover().GetVal(), 0.5);
    tool.SetStepoverPercent(kNaN);
    EXPECT_DOUBLE_EQ(tool.GetStepover().GetVal(), 0.5 * 0.1 / 100.0);
    tool.SetStepoverPercent(40.0);
    EXPECT_DOUBLE_EQ(tool.GetStepoverPercent(), 40.0);

    // Setters raise negative numbers and speeds to 0. The file reader is stricter, with least
    // values of 1 and 100.
    tool.SetToolNumber(-5);
    EXPECT_EQ(tool.GetToolNumber(), 0);
    tool.SetRPM(-1);
    EXPECT_EQ(tool.GetRPM(), 0);

    // Millimetre setters on an inch tool store inches.
    tool.SetDiameterMM(25.4);
    EXPECT_DOUBLE_EQ(tool.GetDiameter(), 1.0);
    EXPECT_DOUBLE_EQ(tool.GetDiameterMM(), 25.4);
    // The argument names the unit of the answer, not that of the tool: this inch tool of 1.0 in
    // answers 25.4 for millimetres.
    EXPECT_DOUBLE_EQ(tool.GetDiameterIn(1), 25.4);
    EXPECT_DOUBLE_EQ(tool.GetDiameterIn(0), 1.0);
    // A rate given in the other unit is converted on the way in, 254 mm / 25.4 = 10 in, and comes
    // back marked as inches.
    tool.SetFeedrate(Dimension(Dimension::MM, 254.0));
    EXPECT_DOUBLE_EQ(tool.GetFeedrate().GetVal(), 10.0);
    EXPECT_TRUE(tool.GetFeedrate().IsInch());

    // Changing the unit reinterprets the numbers without converting them.
    CTool small = MakeTool(0.125, 0.0, 0);
    small.SetUnits(1);
    // Still 0.125, now meaning millimetres, where a conversion would have given 3.175. To change
    // the unit and keep the size, copy the tool first and use the millimetre setters, as the inch
    // case of SameCutter does.
    EXPECT_DOUBLE_EQ(small.GetDiameter(), 0.125);
    EXPECT_DOUBLE_EQ(small.GetDiameterMM(), 0.125);
    small.SetMetric(false);
    EXPECT_EQ(small.GetUnits(), 0);

    // A new tool has no diameter yet: no division by zero in the percentage.
    EXPECT_EQ(CTool().GetStepoverPercent(), 0.0);
}

TEST(CTool, Texts)
{
    tl::test::ScopedCommaLocale guard;
    // Without a comma locale in force the texts would have decimal points anyway and the test
    // would prove nothing, so it stops here.
    ASSERT_TRUE(guard.active());

    // Every length in the program's unit, whatever unit the tool is kept in.
    constexpr int32_t inch = 0;
    constexpr int32_t mm = 1;
    EXPECT_EQ(CTool::MakeDefault()->GetDescription(inch),
              L"End Mill Diameter=0.125, Length=1.250, Index=102");
    // 0.125 x 25.4 = 3.175 and 1.25 x 25.4 = 31.75. The argument decides the unit, although this
    // tool is kept in inches.
    EXPECT_EQ(CTool::MakeDefault()->GetDescription(mm), L"End Mill Diameter=3.175, Length=31.750, Index=102");
    const auto ball = CTool::MakeInchBall(3, 0.25, 1.0, 0.25, 2.5, 2);
    // The flute length is 1.0 and the overall length 2.5, so "Length" in the description is the
    // overall length. This text says "Ball End" where GetTypeName says "Ball Mill"; code that
    // matches on either has to know which one it holds.
    EXPECT_EQ(ball->GetDescription(inch), L"Ball End Diameter=0.250, Length=2.500, Index=3");
    EXPECT_EQ(ball->GetDescription(mm), L"Ball End Diameter=6.350, Length=63.500, Index=3");
    CTool bull = MakeMetricTool();
    // A bull mill adds its corner radius, which the flat and ball texts leave out. In inches 6 /
    // 25.4 gives 0.236, 1 / 25.4 gives 0.039 and 60 / 25.4 gives 2.362.
    EXPECT_EQ(bull.GetDescription(mm), L"Bull Mill Diameter=6.000, Corner Rad=1.000, Length=60.000, Index=7");
    EXPECT_EQ(bull.GetDescription(inch),
              L"Bull Mill Diameter=0.236, Corner Rad=0.039, Length=2.362, Index=7");

    // A drill is named by its size and point, not by the tip of its model.
    CTool spot;
    spot.SetMetric(true);
    // The modelled tip is only 0.0254 mm wide and widens at 59 degrees from the axis to the 10 mm
    // shank. The drill text takes its diameter from the shank and its point angle as twice the
    // taper, 2 x 59 = 118.
    spot.SetDiameter(0.0254);
    spot.SetShaftDiameter(10.0);
    spot.SetTaperAngle(59.0);
    spot.SetToolNumber(2);
    EXPECT_EQ(spot.GetDescription(mm), L"End Mill Diameter=0.025, Length=0.000, Index=2")
        << "a mill until marked";
    spot.SetDrill(true);
    EXPECT_EQ(spot.GetDescription(mm), L"Drill Diameter=10.000, Point Angle=118, Length=0.000, Index=2");
    EXPECT_EQ(spot.GetDescription(inch), L"Drill Diameter=0.394, Point Angle=118, Length=0.000, Index=2");
    CTool flat;
    flat.SetMetric(true);
    flat.SetDiameter(8.0);
    flat.SetShaftDiameter(8.0);
    flat.SetToolNumber(5);
    // Copied before the mark is set, so that the comparison further down has a tool that differs
    // in the mark alone.
    const CTool mill = flat;
    flat.SetDrill(true);
    // With no taper the end is flat and the point angle reads 180, not twice the taper of 0.
    EXPECT_EQ(flat.GetDescription(mm), L"Drill Diameter=8.000, Point Angle=180, Length=0.000, Index=5");
    EXPECT_TRUE(flat.Clone()->IsDrill());
    EXPECT_TRUE(flat.Equals(mill)) << "the mark takes no part in the comparison";

    // The short name takes no unit: it shows the tool in its own and names that unit in the text.
    // It leaves out the taper, which the bull mill here has.
    EXPECT_EQ(CTool::MakeDefault()->GetShortName(), L"End 0.125 in, #102");
    EXPECT_EQ(bull.GetShortName(), L"Bull 6.000 mm, 1.000 mm, #7");
    EXPECT_EQ(CTool::MakeInchBall(3, 0.25, 1.0, 0.25, 2.5, 2)->GetTypeName(), L"Ball Mill");
    EXPECT_EQ(bull.GetTypeName(), L"Bull Mill");

    // Messages tell cutters apart by type, size and taper.
    EXPECT_EQ(CTool::MakeDefault()->GetCutterName(), L"End Mill 0.125 in");
    EXPECT_EQ(bull.GetCutterName(), L"Bull Mill 6.000 mm, 1.000 mm, 5.0\u00b0");
}

TEST(CTool, CutterLocationRecord)
{
    // Commas separate the fields of the record, so a decimal comma would split one number into two
    // fields.
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());

    struct Case
    {
        const char* name;
        CTool tool;
        int unit;
        const char* expected;
    };
    // No flute length is set here, and the record then carries 1.0000 in its place. The drop
    // cutter handles the same situation differently, with a length of twice the grown radius.
    CTool flatNoFlutes = MakeTool(0.125, 0.0, 0);
    CTool bull = MakeMetricTool();
    // The fields after the type are diameter, corner radius and flute length with four decimals,
    // then the taper with one. Lengths are converted to the unit asked for: the ball's 0.125 in
    // becomes 3.1750 with a corner of 1.5875, and 0.5 in of flutes becomes 12.7000. The taper
    // stays as it is.
    const std::vector<Case> cases = {
        {"inch ball asked in mm", *CTool::MakeInchBall(1, 0.125, 0.5, 0.125, 1.0, 2), 1,
         "TOOL/MILL,3.1750,1.5875,12.7000,0.0"},
        {"flat without flute length in inches", flatNoFlutes, 0, "TOOL/MILL,0.1250,0.0000,1.0000,0.0"},
        {"tapered bull in its own unit", bull, 1, "TOOL/MILL,6.0000,1.0000,20.0000,5.0"},
        {"metric bull asked in inches", bull, 0, "TOOL/MILL,0.2362,0.0394,0.7874,5.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.tool.GetCLRecord(c.unit), c.expected);
    }
}

TEST(CTool, TaperFunctionsInvertEachOther)
{
    struct Case
    {
        const char* name;
        double c, r, angle, h;
    };
    const std::vector<Case> cases = {
        {"sharp point", 0.0, 0.0, 30.0, 2.0},   {"rounded point", 0.5, 0.0, 15.0, 3.0},
        {"tapered flat", 0.0, 1.5, 10.0, 12.0}, {"tapered ball", 1.0, 0.0, 7.5, 20.0},
        {"tapered bull", 0.25, 1.0, 45.0, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pair goes from a height to a radius and back. Starting from the height guarantees a
        // radius that really lies on the flank, so the second function has a solution to find.
        const double R = TaperRadiusAtHeight(c.c, c.r, c.angle, c.h);
        EXPECT_NEAR(TaperHeightAtRadius(c.c, c.r, c.angle, R), c.h, 1e-9);
        const double Rp = PointTaperRadiusAtHeight(c.c, c.angle, c.h);
        EXPECT_NEAR(PointTaperHeightAtRadius(c.c, c.angle, Rp), c.h, 1e-9);
        const double Rs = StraightTaperRadiusAtHeight(c.r, c.angle, c.h);
        EXPECT_NEAR(TaperInsetAtHeight(c.r, c.angle, Rs), c.h, 1e-9);
    }
    // Outside the accepted angles every function gives 0.
    for (double angle : {-1.0, 90.0, 120.0}) {
        // Accepted angles run from 0 to just below 90, where the tangent grows without bound. The
        // result outside is exactly 0, not an error, so a caller cannot tell a refused angle from
        // a true 0.
        SCOPED_TRACE(angle);
        EXPECT_EQ(TaperRadiusAtHeight(0.1, 1.0, angle, 2.0), 0.0);
        EXPECT_EQ(TaperHeightAtRadius(0.1, 1.0, angle, 2.0), 0.0);
        EXPECT_EQ(PointTaperRadiusAtHeight(0.1, angle, 2.0), 0.0);
        EXPECT_EQ(PointTaperHeightAtRadius(0.1, angle, 2.0), 0.0);
        EXPECT_EQ(StraightTaperRadiusAtHeight(1.0, angle, 2.0), 0.0);
        EXPECT_EQ(TaperInsetAtHeight(1.0, angle, 2.0), 0.0);
    }
    // An angle of 0 is treated differently by the two functions: this one gives 0, while
    // TaperRadiusAtHeight below gives its second argument, 1.0, whatever the height.
    EXPECT_EQ(StraightTaperRadiusAtHeight(1.0, 0.0, 2.0), 0.0);
    EXPECT_DOUBLE_EQ(TaperRadiusAtHeight(0.2, 1.0, 0.0, 5.0), 1.0);
}

// The offset is added to each of the three values: 3.0, 1.0 and 0.25 with 0.5 become 3.5, 1.5 and
// 0.75. A corner of 0 becomes the offset itself, since a sharp edge grown evenly in all directions
// turns round, so a flat cutter does not stay flat.
TEST(CTool, OffsetCutterRadii)
{
    struct Case
    {
        const char* name;
        double T, R, C;
        double eT, eR, eC;
    };
    const double o = 0.5;
    const std::vector<Case> cases = {
        {"straight ball", 2.0, 2.0, 2.0, 2.5, 2.5, 2.5},
        {"straight flat becomes bull", 2.0, 2.0, 0.0, 2.5, 2.5, 0.5},
        {"straight bull", 2.0, 2.0, 1.0, 2.5, 2.5, 1.5},
        {"tapered ball", 3.0, 1.0, 1.0, 3.5, 1.5, 1.5},
        {"tapered flat", 3.0, 1.0, 0.0, 3.5, 1.5, 0.5},
        {"tapered bull", 3.0, 1.0, 0.25, 3.5, 1.5, 0.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The function changes its arguments in place, so it works on copies and the table stays
        // as written.
        double T = c.T, R = c.R, C = c.C;
        EXPECT_TRUE(OffsetCutterRadii(T, R, C, o));
        EXPECT_DOUBLE_EQ(T, c.eT);
        EXPECT_DOUBLE_EQ(R, c.eR);
        EXPECT_DOUBLE_EQ(C, c.eC);
    }
}

TEST(CTool, MakeDropCutter)
{
    struct Case
    {
        const char* name;
        CTool tool;
        int unit;
        double offset;
        tl::drop_cutter expected;
    };
    // No shaft is set, and the expected shank radius is then 5, the same as the cutter's own.
    CTool noShaft = MakeTool(10.0, 0.0, 1);
    noShaft.SetFluteLength(30.0);
    // Without a flute length the cutter gets twice its radius, taken after the offset: 5 + 0.5 =
    // 5.5, hence 11. The shank radius stays at 5, because the offset grows the cutting part only.
    CTool noFlutes = MakeTool(10.0, 5.0, 1);
    noFlutes.SetShaftDiameter(10.0);
    CTool flatNoFlutes = MakeTool(10.0, 0.0, 1);
    flatNoFlutes.SetShaftDiameter(12.0);
    // Flank: r = 1 + h tan 45; it reaches the shank radius 3 at h = 2 < 10.
    CTool taperToShank = MakeTool(2.0, 0.0, 1);
    taperToShank.SetTaperAngle(45.0);
    // Longer than the flank needs. Past the height of 2 the cutter would be wider than its shank,
    // so the expected flute length is 2 and not 10.
    taperToShank.SetFluteLength(10.0);
    taperToShank.SetShaftDiameter(6.0);
    // The radius in millimetres of the 0.125 in ball, 1.5875. For a straight ball the first three
    // values of the cutter are the same.
    const double r = 0.125 * 25.4 / 2.0;

    const std::vector<Case> cases = {
        {"inch ball in mm", *CTool::MakeInchBall(1, 0.125, 0.5, 0.25, 1.5, 2), 1, 0.0,
         tl::drop_cutter(r, r, r, 12.7, 0.25 * 25.4 / 2.0, 0.0)},
        {"shaft 0 gives shank as wide as the tip", noShaft, 1, 0.0,
         tl::drop_cutter(5.0, 5.0, 0.0, 30.0, 5.0, 0.0)},
        {"ball grown by offset", noFlutes, 1, 0.5, tl::drop_cutter(5.5, 5.5, 5.5, 11.0, 5.0, 0.5)},
        {"flat grown by offset gets corner = offset, flute length 2 R after offset", flatNoFlutes, 1, 0.25,
         tl::drop_cutter(5.25, 5.25, 0.25, 10.5, 6.0, 0.25)},
        {"taper reaching the shank", taperToShank, 1, 0.0, tl::drop_cutter(3.0, 1.0, 0.0, 2.0, 3.0, 0.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected cutter is built from plain numbers and both are read through GetProfile.
        // Values that drop_cutter works out itself, such as `tapered_`, are thereby compared too.
        const tl::drop_cutter cutter = c.tool.MakeDropCutter(c.unit, c.offset);
        tl::cutter_profile got, want;
        cutter.GetProfile(got);
        c.expected.GetProfile(want);
        EXPECT_NEAR(got.radius_, want.radius_, 1e-12);
        EXPECT_NEAR(got.shankRadius_, want.shankRadius_, 1e-12);
        EXPECT_NEAR(got.fluteLength_, want.fluteLength_, 1e-12);
        EXPECT_NEAR(got.cornerRadius_, want.cornerRadius_, 1e-12);
        EXPECT_NEAR(got.flatRadius_, want.flatRadius_, 1e-12);
        // The offset is handed on without arithmetic and can be compared exactly; the radii pass
        // through a unit conversion and get a tolerance.
        EXPECT_EQ(got.offset_, want.offset_);
        EXPECT_EQ(got.tapered_, want.tapered_);
    }
}

TEST(CTool, JsonRoundTrip)
{
    // A millimetre tool comes back exactly, id and line breaks included.
    const CTool metric = MakeMetricTool();
    CTool back;
    ASSERT_TRUE(back.FromJson(metric.ToJson()));
    // A tolerance of 0 holds because a millimetre tool needs no conversion and the JSON values
    // have not yet been through text.
    ExpectSameTool(back, metric, 0.0);

    // An inch tool is stored in millimetres and comes back within rounding.
    CTool inch = *CTool::MakeInchBall(12, 0.25, 1.0, 0.25, 2.0, 4);
    inch.SetFeedrate(Dimension(Dimension::INCH, 40.0));
    inch.SetStepover(Dimension(Dimension::INCH, 0.05));
    const json_value json = inch.ToJson();
    double mm = 0;
    ASSERT_TRUE(json.get("diameter").get_double(mm, false));
    // The file value is in millimetres, 0.25 x 25.4, even for an inch tool. The `displayInch`
    // member is what tells the reader to convert back.
    EXPECT_DOUBLE_EQ(mm, 6.35);
    bool displayInch = false;
    ASSERT_TRUE(json.get("displayInch").get_bool(displayInch, false));
    EXPECT_TRUE(displayInch);
    CTool inchBack;
    ASSERT_TRUE(inchBack.FromJson(json));
    ExpectSameTool(inchBack, inch, 1e-12);
    // The corner and the diameter are converted separately, so this also checks that they still
    // agree within the 1e-8 that makes a ball.
    EXPECT_TRUE(inchBack.IsBallMill());

    // Through the text of a file, under a comma locale, the numbers keep the
    // writer's six decimals.
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    std::string text;
    ASSERT_TRUE(metric.ToJson().write_compact(text));
    // A comma between members is followed by a quote, never by a digit, so "6,0" could only come
    // from a decimal comma.
    EXPECT_EQ(text.find("6,0"), std::string::npos) << text;
    json_value parsed;
    ASSERT_TRUE(parsed.parse(text));
    CTool fromText;
    ASSERT_TRUE(fromText.FromJson(parsed));
    ExpectSameTool(fromText, metric, 1e-6);
}

TEST(CTool, InchLengthsInFractionsOfAnInchComeBackFromTheFileExactly)
{
    // The tool file holds millimetres with six decimals; a tool measured in
    // fractions of an inch must read back to the very numbers it had, or the
    // list rounds a 1/16 in flute to "0.062 in" after every start.
    struct Case
    {
        const char* name;
        double diameter, fluteLength, shaftDiameter, overallLength;
    };
    const Case cases[] = {
        {"1/32 in with 1/16 in flutes", 1.0 / 32, 1.0 / 16, 1.0 / 8, 1.5},
        {"1/16 in with 3/16 in flutes", 1.0 / 16, 3.0 / 16, 1.0 / 8, 1.5},
        {"1/8 in with 1/2 in flutes", 1.0 / 8, 1.0 / 2, 1.0 / 4, 1.25},
        {"1/4 in with 3/4 in flutes", 1.0 / 4, 3.0 / 4, 1.0 / 4, 2.5},
        {"0.1 in with 0.35 in flutes", 0.1, 0.35, 0.125, 1.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments are in the same order as for MakeInchBall, but the tool keeps a flat end.
        const auto tool = CTool::MakeInch(5, c.diameter, c.fluteLength, c.shaftDiameter, c.overallLength, 2);
        std::string text;
        ASSERT_TRUE(tool->ToJson().write_compact(text));
        json_value parsed;
        ASSERT_TRUE(parsed.parse(text));
        CTool back;
        ASSERT_TRUE(back.FromJson(parsed));
        // Exact on purpose. 1/16 in is written as 1.5875 mm, and dividing that by 25.4 need not
        // give 0.0625 to the last bit; rounding to seven decimals of an inch brings the number
        // back. A tolerance here would hide the loss of that rounding.
        EXPECT_EQ(back.GetDiameter(), c.diameter);
        EXPECT_EQ(back.GetFluteLength(), c.fluteLength);
        EXPECT_EQ(back.GetShaftDiameter(), c.shaftDiameter);
        EXPECT_EQ(back.GetOverallLength(), c.overallLength);
    }
}

TEST(CTool, FromJsonMembers)
{
    json_value base = MakeMetricTool().ToJson();
    // Changes only the unit the tool is read into. The lengths in the entry stay millimetres, so
    // the 3.175 below must come back as 0.125 in.
    base["displayInch"].set_bool(true);
    base["diameter"].set_double(3.175);
    base["cornerRadius"].set_double(0.0);
    base["rpm"].set_double(5099.2);

    CTool tool;
    ASSERT_TRUE(tool.FromJson(base));
    EXPECT_EQ(tool.GetUnits(), 0);
    EXPECT_NEAR(tool.GetDiameter(), 0.125, 1e-15);
    // 5099.2 comes back as 5100, so the speed is not simply taken to the nearest whole number,
    // which would be 5099.
    EXPECT_EQ(tool.GetRPM(), 5100);
    EXPECT_EQ(tool.GetCornerRadius(), 0.0);

    // An id of 4 characters or fewer leaves the tool its own.
    json_value shortId = base;
    shortId["uuid"].set_string("T-1");
    CTool keepsId;
    // Saved before the read, because each new tool has an id of its own and there is no fixed
    // value to compare with.
    const std::string ownId = keepsId.GetUuid();
    ASSERT_TRUE(keepsId.FromJson(shortId));
    EXPECT_EQ(keepsId.GetUuid(), ownId);

    // A missing automatic flag reads as false.
    json_value noFlag = base;
    noFlag.remove_member("automaticParameters");
    // A new tool has the flag on, so finding it off shows that the reader cleared it and did not
    // just skip the missing member.
    CTool flagTool;
    ASSERT_TRUE(flagTool.FromJson(noFlag));
    EXPECT_FALSE(flagTool.GetAutomaticParameters());

    // A missing required member fails and leaves the numbers and the id,
    // but a present description is still taken.
    for (const char* key : {"uuid", "numFlutes", "displayInch", "diameter", "rpm"}) {
        SCOPED_TRACE(key);
        json_value missing = base;
        missing.remove_member(key);
        missing["description"].set_string("taken anyway");
        // The default tool is in inches with a diameter of 0.125, the same size as the entry. Its
        // unit is also the same, so it is the id that differs clearly from the entry's.
        CTool untouched = *CTool::MakeDefault();
        const CTool before = untouched;
        EXPECT_FALSE(untouched.FromJson(missing));
        EXPECT_EQ(untouched.GetUuid(), before.GetUuid());
        EXPECT_EQ(untouched.GetDiameter(), before.GetDiameter());
        EXPECT_EQ(untouched.GetUnits(), before.GetUnits());
        // For `displayInch` the description is left unchecked, so only the other four members are
        // held to the rule that it is still taken.
        if (std::string(key) != "displayInch") {
            EXPECT_EQ(untouched.GetUserDescription(), L"taken anyway");
        }
    }
}

TEST(CTool, FromJsonClampsOutsideValues)
{
    // Every case is a millimetre tool file entry with one value out of range.
    struct Case
    {
        const char* name;
        const char* key;
        // A whole JSON value and not a double, so that a case also picks how the number is stored:
        // signed, unsigned, double or a digit string too long for 64 bits. The limits must come
        // out the same for each.
        json_value stored;
        // Returns double for counts and speeds too, which lets one column hold them; integers of
        // this size convert exactly.
        double (*read)(const CTool&);
        double expected;
    };
    auto diameter = [](const CTool& t) { return t.GetDiameter(); };
    // Values out of range are moved to the nearest limit and the read succeeds. Some limits depend
    // on the tool's 6 mm diameter: the corner stops at half of it, 3, and the stepover lies
    // between 0.1 % and the full width, so 0 becomes 0.006 and 50 becomes 6.
    const std::vector<Case> cases = {
        {"huge diameter", "diameter", json_value(1e9), diameter, 100.0},
        {"tiny diameter", "diameter", json_value(0.001), diameter, 0.01},
        {"negative corner", "cornerRadius", json_value(-1.0),
         [](const CTool& t) { return t.GetCornerRadius(); }, 0.0},
        {"corner above half the diameter", "cornerRadius", json_value(5.0),
         [](const CTool& t) { return t.GetCornerRadius(); }, 3.0},
        {"taper 95", "taperAngle", json_value(95.0), [](const CTool& t) { return t.GetTaperAngle(); }, 89.9},
        {"no flutes", "numFlutes", json_value(0), [](const CTool& t) { return double(t.GetNumFlutes()); },
         1.0},
        {"12 flutes", "numFlutes", json_value(12), [](const CTool& t) { return double(t.GetNumFlutes()); },
         5.0},
        {"flute length 1 m", "fluteLength", json_value(1000.0),
         [](const CTool& t) { return t.GetFluteLength(); }, 200.0},
        {"negative overall length", "overallLength", json_value(-3.0),
         [](const CTool& t) { return t.GetOverallLength(); }, 0.0},
        {"tool number 0", "toolNumber", json_value(0u),
         [](const CTool& t) { return double(t.GetToolNumber()); }, 1.0},
        {"tool number -5", "toolNumber", json_value(-5),
         [](const CTool& t) { return double(t.GetToolNumber()); }, 1.0},
        {"tool number 20000", "toolNumber", json_value(20000u),
         [](const CTool& t) { return double(t.GetToolNumber()); }, 10000.0},
        {"largest tool number a member holds", "toolNumber", json_value(int32_t(2147483647)),
         [](const CTool& t) { return double(t.GetToolNumber()); }, 10000.0},
        // Beyond what the member holds a number is limited alike; refused, an
        // operation so stored lost its whole tool.
        {"tool number 2147483648", "toolNumber", json_value(uint32_t(2147483648u)),
         [](const CTool& t) { return double(t.GetToolNumber()); }, 10000.0},
        {"tool number 3000000000", "toolNumber", json_value(uint32_t(3000000000u)),
         [](const CTool& t) { return double(t.GetToolNumber()); }, 10000.0},
        {"tool number 1e300 written as a double", "toolNumber", json_value(1e300),
         [](const CTool& t) { return double(t.GetToolNumber()); }, 10000.0},
        {"tool number of 20 digits", "toolNumber", CToolBigInteger("99999999999999999999"),
         [](const CTool& t) { return double(t.GetToolNumber()); }, 10000.0},
        {"negative tool number of 20 digits", "toolNumber", CToolBigInteger("-99999999999999999999"),
         [](const CTool& t) { return double(t.GetToolNumber()); }, 1.0},
        {"feed 0", "feedrate", json_value(0.0), [](const CTool& t) { return t.GetFeedrate().GetVal(); }, 1.0},
        {"plunge 0", "plungerate", json_value(0.0), [](const CTool& t) { return t.GetPlungeRate().GetVal(); },
         1.0},
        {"depth per pass 0", "depthPerPass", json_value(0.0),
         [](const CTool& t) { return t.GetDepthPerPass().GetVal(); }, 0.01},
        {"stepover 0 becomes 0.1 %", "stepover", json_value(0.0),
         [](const CTool& t) { return t.GetStepover().GetVal(); }, 0.006},
        {"stepover wider than the tool", "stepover", json_value(50.0),
         [](const CTool& t) { return t.GetStepover().GetVal(); }, 6.0},
        {"rpm 0", "rpm", json_value(0.0), [](const CTool& t) { return double(t.GetRPM()); }, 100.0},
        {"rpm 1e20", "rpm", json_value(1e20), [](const CTool& t) { return double(t.GetRPM()); }, 100000.0},
        {"rpm 3000000000 written as an integer", "rpm", json_value(uint32_t(3000000000u)),
         [](const CTool& t) { return double(t.GetRPM()); }, 100000.0},
    };
    const json_value base = MakeMetricTool().ToJson();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a fresh copy for each case, so that just one member is out of range and a
        // result can be traced to it.
        json_value entry = base;
        entry[c.key] = c.stored;
        CTool tool;
        ASSERT_TRUE(tool.FromJson(entry));
        EXPECT_NEAR(c.read(tool), c.expected, 1e-12);
    }

    // Inch tools are limited by their millimetre size: 100 mm is the largest,
    // rounded to seven decimals of an inch as the tool's other numbers.
    json_value inchEntry = base;
    inchEntry["displayInch"].set_bool(true);
    inchEntry["diameter"].set_double(500.0);
    CTool inch;
    ASSERT_TRUE(inch.FromJson(inchEntry));
    // 500 mm is first limited to 100 mm, and 100 / 25.4 = 3.93700787... rounds to 3.9370079 in.
    EXPECT_EQ(inch.GetDiameter(), 3.9370079);

    // No diameter or a number that is not finite cannot be repaired.
    struct Bad
    {
        const char* name;
        const char* key;
        json_value stored;
    };
    // A small positive diameter such as 0.001 is raised to the limit of 0.01, but 0 and negative
    // ones are refused: they give no hint of the size that was meant.
    const std::vector<Bad> bad = {
        {"diameter 0", "diameter", json_value(0.0)},
        {"negative diameter", "diameter", json_value(-6.0)},
        {"NaN diameter", "diameter", json_value(kNaN)},
        {"NaN feed", "feedrate", json_value(kNaN)},
        {"infinite stepover", "stepover", json_value(std::numeric_limits<double>::infinity())},
        {"NaN rpm", "rpm", json_value(kNaN)},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        json_value entry = base;
        entry[c.key] = c.stored;
        // Inches and 0.125, against an entry in millimetres, so a read that wrote some members
        // before failing would show in the unit or the diameter.
        CTool tool = *CTool::MakeDefault();
        EXPECT_FALSE(tool.FromJson(entry));
        EXPECT_EQ(tool.GetDiameter(), 0.125);
        EXPECT_EQ(tool.GetUnits(), 0);
    }
}

TEST(CTool, LegacyJson)
{
    CTool inch = *CTool::MakeInch(9, 0.5, 1.5, 0.5, 3.0, 4);
    inch.SetCornerRadius(0.1);
    inch.SetUserDescription(L"legacy");
    const json_value json = inch.ToLegacyJson();
    EXPECT_FALSE(json.has_member("uuid"));
    EXPECT_FALSE(json.has_member("numFlutes"));
    double d = 0;
    ASSERT_TRUE(json.get("diameter").get_double(d, false));
    // The legacy form keeps the number in the tool's own unit, 0.5 here, where ToJson would have
    // written 12.7. The `isInch` member says how to read it.
    EXPECT_EQ(d, 0.5);

    // Flute count and id are not in the form: the reader keeps its own.
    CTool back;
    // Three is neither the 2 of a new tool nor the 4 of the written one, so the check below can
    // tell which of them the reader would have taken.
    back.SetNumFlutes(3);
    const std::string ownId = back.GetUuid();
    ASSERT_TRUE(back.FromLegacyJson(json));
    EXPECT_EQ(back.GetUuid(), ownId);
    EXPECT_EQ(back.GetNumFlutes(), 3);
    EXPECT_EQ(back.GetUnits(), 0);
    EXPECT_EQ(back.GetToolNumber(), 9);
    EXPECT_EQ(back.GetDiameter(), 0.5);
    // Exact even for 0.1, because the value is neither converted nor passed through text on the
    // way.
    EXPECT_EQ(back.GetCornerRadius(), 0.1);
    EXPECT_EQ(back.GetUserDescription(), L"legacy");

    // An unreadable unit fails the read without ending it early.
    json_value noUnit = json;
    // Without the unit the lengths have no meaning, so the read must fail and the diameter stays
    // at the 0 of a new tool. The description does not depend on the unit and is still taken.
    noUnit.remove_member("isInch");
    noUnit["description"].set_string("still read");
    CTool failed;
    EXPECT_FALSE(failed.FromLegacyJson(noUnit));
    EXPECT_EQ(failed.GetUserDescription(), L"still read");
    EXPECT_EQ(failed.GetDiameter(), 0.0);
}
