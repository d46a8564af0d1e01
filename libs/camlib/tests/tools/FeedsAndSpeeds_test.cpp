/*
 * Checks the cutting-data calculation against numbers worked out by hand, against its limits and
 * against input it has to refuse. The wrappers take a CTool and return a record in millimetres,
 * while CalculateFeedsAndSpeeds takes Dimensions, fills a record passed by reference and reports
 * success as a bool. The fixtures describe one 1/4 inch cutter and one material, so the expected
 * values of several tests can be traced from the same figures. Tests with a table use a new result
 * record for each row, so no row sees what an earlier one left behind.
 */
#include "camlib/tools/FeedsAndSpeeds.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/MachineDefinition.h"
#include "camlib/tools/Material.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The material of the worked example.
Material ExampleMaterial(double sfm = 400.0)
{
    // The chip load of 0.0005 inch is scaled by the diameter over 0.125 inch, so the 1/4 inch tool
    // cuts 0.0005 x 2 = 0.001 inch per tooth. Changing a number here shifts the expected values in
    // several tests.
    return Material("Test", "Example", 0.0005, sfm, 300.0, 0.25, 0.01, 3.0);
}

// 1/4 inch tool given in millimetres: 6.35 mm, 19.05 mm flutes, 2 flutes.
std::shared_ptr<CTool> ExampleTool()
{
    // The lengths are exact inch fractions in millimetres: 6.35 / 25.4 = 0.25 and 19.05 / 25.4 =
    // 0.75. That lets the Wrappers test expect the same 508 mm/min from a tool built in inches.
    auto tool = CTool::Create();
    tool->SetUnits(1);
    tool->SetDiameter(6.35);
    tool->SetFluteLength(19.05);
    tool->SetShaftDiameter(6.35);
    tool->SetOverallLength(50.0);
    tool->SetNumFlutes(2);
    return tool;
}

// Compares a value as text with four decimals, so a hand-worked figure such as 84.6667 matches
// 84.66666... without choosing a tolerance for each field.
std::string F4(double v)
{
    return fmt::format("{:.4f}", v);
}

// The comparison is exact on purpose. NaN is unequal to 0.0, so a field left as NaN fails here
// just like a leftover number.
void ExpectZero(const FeedsAndSpeeds& r)
{
    for (double v : {r.stepover, r.stepdown, r.rpm, r.feedrate, r.plungerate, r.force, r.deflection, r.mrr,
                     r.power, r.chipload})
        EXPECT_EQ(v, 0.0);
}

} // namespace

TEST(FeedsAndSpeeds, WorkedExample)
{
    const MachineDefinition machine;
    // 400 surface feet per minute on 0.25 inch give 400 x 12 / (3.14159 x 0.25) = about 6112 rpm,
    // which the machine's default minimum raises to 10000. The feed follows from the raised speed:
    // 10000 x 2 flutes x 0.001 inch = 20 in/min, or 508 mm/min.
    const FeedsAndSpeeds r = CalculateFeedsAndSpeedsForTool(machine, ExampleMaterial(), ExampleTool(), true);
    EXPECT_EQ(F4(r.stepover), "3.1750");
    EXPECT_EQ(F4(r.stepdown), "1.5875");
    EXPECT_EQ(F4(r.rpm), "10000.0000");
    EXPECT_EQ(F4(r.feedrate), "508.0000");
    EXPECT_EQ(F4(r.plungerate), "84.6667");
    // 0.3125 cubic inches per minute times the material's 300 gives 93.75.
    EXPECT_EQ(F4(r.power), "93.7500");
    EXPECT_EQ(F4(r.chipload), "0.0254");
    EXPECT_EQ(F4(r.deflection), "0.0003");
    // The first iteration passes: the bending is 1.34e-5 inch.
    EXPECT_EQ(fmt::format("{:.3g}", r.deflection / 25.4), "1.34e-05");
    // 20 in/min x 0.25 in x 0.0625 in, in cubic millimetres.
    EXPECT_NEAR(r.mrr, 0.3125 * 25.4 * 25.4 * 25.4, 1e-9);

    // The same computation through the other roughing entry.
    const FeedsAndSpeeds same =
        CalculateFeedsAndSpeedsWithParams(machine, ExampleMaterial(), ExampleTool(), true);
    // Exact equality holds only if both entries pass the same inputs to the same arithmetic, so a
    // tolerance here would hide a difference between them.
    EXPECT_EQ(same.stepdown, r.stepdown);
    EXPECT_EQ(same.feedrate, r.feedrate);
    EXPECT_EQ(same.rpm, r.rpm);
}

TEST(FeedsAndSpeeds, SpeedAndFeedLimits)
{
    MachineDefinition machine;

    // Within the limits the feed comes from the unrounded speed.
    FeedsAndSpeeds fast =
        CalculateFeedsAndSpeedsForTool(machine, ExampleMaterial(1000.0), ExampleTool(), true);
    // 1000 surface feet per minute give about 15278.9 rpm, so the feed is 15278.9 x 2 x 0.001 x
    // 25.4 = 776.17 mm/min. The reported speed is the nearest multiple of 500, 15500; a feed taken
    // from that would be 787.4.
    EXPECT_EQ(F4(fast.feedrate), "776.1675");
    EXPECT_EQ(fast.rpm, 15500.0);

    // A minimum above the maximum wins.
    machine.minRPM = 20000;
    // The fields are written directly, so the machine really holds a minimum of 20000 above a
    // maximum of 12000 when the calculation starts.
    machine.maxRPM = 12000;
    FeedsAndSpeeds crossed = CalculateFeedsAndSpeedsForTool(machine, ExampleMaterial(), ExampleTool(), true);
    EXPECT_EQ(crossed.rpm, 20000.0);
    EXPECT_NEAR(crossed.feedrate, 20000 * 2 * 0.001 * 25.4, 1e-9);

    // Feed capped at the machine's maximum, speed raised back to the
    // minimum: the chip is thinner than the material asks for.
    MachineDefinition standard;
    // A chip load of 0.01 inch becomes 0.02 inch on this tool, which at 10000 rpm and 2 flutes
    // asks for 400 in/min. The machine's 1524 mm/min is only 60 in/min, so the feed has to be
    // capped.
    Material sticky("Test", "Thick chips", 0.01, 400.0, 300.0, 0.25, 0.01, 3.0);
    FeedsAndSpeeds capped = CalculateFeedsAndSpeedsForTool(standard, sticky, ExampleTool(), true);
    EXPECT_DOUBLE_EQ(capped.feedrate, 1524.0);
    EXPECT_EQ(capped.rpm, 10000.0);
    EXPECT_LT(capped.chipload, 0.01 * (0.25 / 0.125) * 25.4);
    // The chip is worked back from the capped feed: 60 / 20000 = 0.003 inch, or 0.0762 mm, instead
    // of the 0.508 mm asked for.
    EXPECT_NEAR(capped.chipload, 60.0 / (10000 * 2) * 25.4, 1e-12);
}

TEST(FeedsAndSpeeds, SpeedRounding)
{
    struct Case
    {
        const char* name;
        double computedRpm;
        int roundRPM;
        double expected;
    };
    // The midpoint row sits 0.0005 above 10250, because the speed is rebuilt from a surface speed
    // and a floating-point error could otherwise drop it below the midpoint. For 200 the nearest
    // multiple of 500 is 0, which would stop the spindle, hence one full step. Without a usable
    // step the fraction is still cut off, so 10249.9 gives 10249.
    const std::vector<Case> cases = {
        {"0.1 below the midpoint rounds down", 10249.9, 500, 10000.0},
        {"at the midpoint rounds up", 10250.0005, 500, 10500.0},
        {"below one step becomes one step", 200.0, 500, 500.0},
        {"step 0 leaves the speed unrounded", 10249.9, 0, 10249.0},
        {"negative step leaves the speed unrounded", 10249.9, -500, 10249.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MachineDefinition machine;
        // The limits are opened wide so that neither of them replaces the rounded speed that the
        // row is about.
        machine.minRPM = 1;
        machine.maxRPM = 100000;
        machine.roundRPM = c.roundRPM;
        // 1 inch tool; the surface speed is chosen to give the wanted speed,
        // and a tiny chip load keeps the feed below the machine's maximum.
        const double sfm = c.computedRpm * 1.0 * 3.14159 / 12.0;
        const Material material("Test", "Round", 1e-6, sfm, 300.0, 0.25, 0.01, 3.0);
        FeedsAndSpeeds r;
        ASSERT_TRUE(CalculateFeedsAndSpeeds(
            r, machine, material, Dimension(Dimension::INCH, 1.0), Dimension(Dimension::INCH, 2.0), 2.0,
            Dimension(Dimension::INCH, 1.0), Dimension(Dimension::INCH, 1.5)));
        EXPECT_EQ(r.rpm, c.expected);
    }
}

TEST(FeedsAndSpeeds, DepthCapsWithoutMaterialLimit)
{
    struct Case
    {
        const char* name;
        double fluteLengthInch;
        double depthLimitInch;
        double expectedInch;
    };
    // The smallest of the three lengths has to win. In the first row that is min(0.25, 0.75,
    // 0.375) = 0.25 inch, or 6.35 mm; each later row shrinks one other length below the diameter.
    const std::vector<Case> cases = {
        {"the diameter", 0.75, 0.375, 0.25},
        {"the depth limit", 0.75, 0.1, 0.1},
        {"the flute length", 0.05, 0.375, 0.05},
    };
    const MachineDefinition machine;
    // The 0.0 stands where ExampleMaterial has 0.25 and means that the material sets no depth
    // limit. It must not be taken as a depth of zero.
    const Material noLimit("Test", "No limit", 0.0005, 400.0, 300.0, 0.0, 0.01, 3.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedsAndSpeeds r;
        ASSERT_TRUE(CalculateFeedsAndSpeeds(r, machine, noLimit, Dimension(Dimension::INCH, 0.25),
                                            Dimension(Dimension::INCH, c.fluteLengthInch), 2.0,
                                            Dimension(Dimension::INCH, 0.25),
                                            Dimension(Dimension::INCH, c.depthLimitInch)));
        EXPECT_NEAR(r.stepdown, c.expectedInch * 25.4, 1e-12);
    }
}

TEST(FeedsAndSpeeds, Wrappers)
{
    const MachineDefinition machine;
    const Material material = ExampleMaterial();

    // Finishing: stepover 0.2 D, depth at most 0.2 D.
    const FeedsAndSpeeds finish = CalculateFinishFeedsAndSpeeds(machine, material, ExampleTool(), true);
    EXPECT_NEAR(finish.stepover, 1.27, 1e-12);
    EXPECT_LE(finish.stepdown, 1.27 + 1e-12);
    EXPECT_GT(finish.stepdown, 0.0);

    // Manual cutting data: the tool's own values, in millimetres.
    auto manual = CTool::MakeInch(3, 0.25, 0.75, 0.25, 2.0, 2);
    manual->SetAutomaticParameters(false);
    manual->SetStepover(Dimension(Dimension::INCH, 0.05));
    manual->SetDepthPerPass(Dimension(Dimension::INCH, 0.02));
    manual->SetFeedrate(Dimension(Dimension::INCH, 40.0));
    manual->SetPlungeRate(Dimension(Dimension::INCH, 10.0));
    manual->SetRPM(12000);
    // With `always` false and the tool's automatic flag off, nothing is computed. The tool's inch
    // values are only converted, for example 40 x 25.4 = 1016, and the fields that need a
    // calculation stay at zero.
    const FeedsAndSpeeds own = CalculateFeedsAndSpeedsForTool(machine, material, manual, false);
    EXPECT_DOUBLE_EQ(own.stepover, 1.27);
    EXPECT_DOUBLE_EQ(own.stepdown, 0.508);
    EXPECT_DOUBLE_EQ(own.feedrate, 1016.0);
    EXPECT_DOUBLE_EQ(own.plungerate, 254.0);
    EXPECT_EQ(own.rpm, 12000.0);
    EXPECT_EQ(own.power, 0.0);
    EXPECT_EQ(own.mrr, 0.0);
    EXPECT_EQ(own.deflection, 0.0);
    EXPECT_EQ(own.chipload, 0.0);
    EXPECT_EQ(own.force, 0.0);

    // `always` overrides the tool's flag.
    const FeedsAndSpeeds forced = CalculateFeedsAndSpeedsForTool(machine, material, manual, true);
    EXPECT_EQ(F4(forced.feedrate), "508.0000");

    // A tool without diameter gives the zeroed record, not NaN.
    ExpectZero(CalculateFeedsAndSpeedsForTool(machine, material, CTool::Create(), true));

    const json_value json = finish.ToJson();
    for (const char* key : {"stepover", "stepdown", "feedrate", "plungerate", "chipload", "mrr", "deflection",
                            "power", "rpm"}) {
        SCOPED_TRACE(key);
        // The speed must be written as a double as well, although its value is a whole number.
        EXPECT_TRUE(json.get(key).is_double());
    }
    // The force is part of the record but is left out of the JSON form.
    EXPECT_FALSE(json.has_member("force"));
}

TEST(FeedsAndSpeeds, UnsolvableInputsFailWithoutLooping)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; kNaN can be used
        // inside them since it is a constexpr whose value alone is read.
        void (*change)(MachineDefinition&, Material&, double& diameterInch, double& flutes,
                       double& fluteInch);
    };
    // The speed 0 row also clears minRPM, because the default minimum of 10000 would otherwise
    // lift the zero speed to a usable one.
    const std::vector<Case> cases = {
        {"diameter 0", [](MachineDefinition&, Material&, double& d, double&, double&) { d = 0.0; }},
        {"negative diameter", [](MachineDefinition&, Material&, double& d, double&, double&) { d = -0.25; }},
        {"diameter too small to bend",
         [](MachineDefinition&, Material&, double& d, double&, double&) { d = 1e-100; }},
        {"spindle power 0",
         [](MachineDefinition& m, Material&, double&, double&, double&) { m.spindlePowerWatts = 0.0; }},
        {"negative spindle power",
         [](MachineDefinition& m, Material&, double&, double&, double&) { m.spindlePowerWatts = -5.0; }},
        {"speed 0",
         [](MachineDefinition& m, Material& mat, double&, double&, double&) {
             mat.sfm = 0.0;
             m.minRPM = 0;
         }},
        {"no flutes", [](MachineDefinition&, Material&, double&, double& n, double&) { n = 0.0; }},
        {"plunge constant 0",
         [](MachineDefinition&, Material& mat, double&, double&, double&) { mat.plungeConstant = 0.0; }},
        {"NaN chip load",
         [](MachineDefinition&, Material& mat, double&, double&, double&) { mat.chipload = kNaN; }},
        {"infinite flute length", [](MachineDefinition&, Material&, double&, double&,
                                     double& l) { l = std::numeric_limits<double>::infinity(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MachineDefinition machine;
        Material material = ExampleMaterial();
        double diameter = 0.25, flutes = 2.0, flute = 0.75;
        c.change(machine, material, diameter, flutes, flute);
        FeedsAndSpeeds r;
        // A leftover value is planted so that the zero check proves the record is cleared on
        // failure, not merely left untouched.
        r.rpm = 123.0;
        EXPECT_FALSE(CalculateFeedsAndSpeeds(
            r, machine, material, Dimension(Dimension::INCH, diameter), Dimension(Dimension::INCH, flute),
            flutes, Dimension(Dimension::INCH, diameter), Dimension(Dimension::INCH, 1.5 * diameter)));
        ExpectZero(r);
    }
}
