/*
 * Works out cutting parameters for a tool, material and machine, or takes them from the tool
 * itself. The public wrappers hand Calculate a set of diameter multiples, and it either copies the
 * tool's stored values or runs CalculateFeedsAndSpeeds. That solver works in inches: it picks
 * speed and feed, takes a starting depth from the spindle power, then shrinks the cut until power
 * and bending are both within limits. Lengths return to millimetres at the end, and a failed solve
 * leaves a default result.
 */
#include "camlib/tools/FeedsAndSpeeds.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/MachineDefinition.h"
#include "camlib/tools/Material.h"
#include "tl/core/assert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace {

constexpr double kPi = 3.14159;

// Every real solve passes within a few hundred iterations; the bound only
// turns a numerically degenerate input into a failure instead of a hang.
constexpr int kMaxIterations = 100000;

// Bending of a cylindrical cantilever of length l and diameter d under load f.
double Bending(double l, double d, double f)
{
    // The fourth power makes diameter dominate: halving d bends the tool 16 times as far, while
    // halving l cuts the bend to an eighth.
    const double stiffness = d * d * d * d * kPi / 4.0 * 2.25e8;
    return f * (l * l * l) / stiffness;
}

bool AllFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool Fail(FeedsAndSpeeds& result)
{
    // Resetting here keeps values from a half-finished solve away from the caller.
    result = FeedsAndSpeeds();
    return false;
}

// Multiples of the tool diameter: on a 6 mm tool, {0.75, 0.2, 0.2} gives a 4.5 mm width, a 1.2 mm
// depth limit and a 1.2 mm stepover.
struct WrapperFactors
{
    double width;
    double depthLimit;
    double stepover;
};

FeedsAndSpeeds Calculate(const MachineDefinition& machine, const Material& material, const CTool& tool,
                         bool always, const WrapperFactors& factors)
{
    FeedsAndSpeeds result;
    if (tool.GetAutomaticParameters() || always) {
        const double dmm = tool.GetDiameterMM();
        const bool solved = CalculateFeedsAndSpeeds(
            result, machine, material, Dimension::FromMM(dmm), Dimension::FromMM(tool.GetFluteLengthMM()),
            static_cast<double>(tool.GetNumFlutes()), Dimension::FromMM(dmm * factors.width),
            Dimension::FromMM(dmm * factors.depthLimit));
        // The solver hands back its input width as stepover, so the reported one replaces it;
        // power, mrr and deflection still describe the cut at the solver's width.
        if (solved) result.stepover = dmm * factors.stepover;
    } else {
        result.stepover = tool.GetStepover().GetMM();
        result.stepdown = tool.GetDepthPerPass().GetMM();
        result.feedrate = tool.GetFeedrate().GetMM();
        result.plungerate = tool.GetPlungeRate().GetMM();
        result.rpm = tool.GetRPM();
    }
    return result;
}

} // namespace

json_value FeedsAndSpeeds::ToJson() const
{
    json_value json(json_value::object_tag{});
    json["stepover"].set_double(stepover);
    json["stepdown"].set_double(stepdown);
    json["feedrate"].set_double(feedrate);
    json["plungerate"].set_double(plungerate);
    json["chipload"].set_double(chipload);
    json["mrr"].set_double(mrr);
    json["deflection"].set_double(deflection);
    json["power"].set_double(power);
    json["rpm"].set_double(rpm);
    return json;
}

bool CalculateFeedsAndSpeeds(FeedsAndSpeeds& result, const MachineDefinition& machine,
                             const Material& material, Dimension diameter, Dimension fluteLength,
                             double flutes, Dimension width, Dimension depthLimit)
{
    result = FeedsAndSpeeds();
    const double D = diameter.GetInch();
    const double L = fluteLength.GetInch();
    const double C = depthLimit.GetInch();
    const double N = flutes;
    const double spindle = machine.spindlePowerWatts;
    if (!AllFinite({D, L, C, N, width.GetInch(), machine.maxFeedrate, spindle, material.chipload,
                    material.sfm, material.power, material.maxdoc, material.plungeConstant}))
        return Fail(result);
    // D, N and plungeConstant are divisors below, and a spindle of zero could not exceed even the
    // power of an idle cut.
    if (!(D > 0.0) || !(N > 0.0) || !(spindle > 0.0) || !(material.plungeConstant > 0.0)) return Fail(result);

    const double dcap = C > L ? L : C;
    const double maxFeed = machine.maxFeedrate / 25.4;
    double stepover = width.GetInch();

    // Feet per minute over the circumference in inches: 300 on a 0.25 inch tool gives about 4584
    // rpm. The minimum is applied last, so it wins if the limits cross.
    double rpm = material.sfm * 12.0 / (D * kPi);
    rpm = std::min(rpm, static_cast<double>(machine.maxRPM));
    rpm = std::max(rpm, static_cast<double>(machine.minRPM));
    // The material's chipload applies to a 0.125 inch tool and scales linearly, so a 0.25 inch
    // tool doubles it.
    const double chipload = material.chipload * (D / 0.125);
    double feedrate = rpm * N * chipload;
    if (feedrate > maxFeed) {
        // Speed falls with feed to keep the chip size: 18000 rpm wanting 200 in/min under a limit
        // of 100 becomes 9000. If the minimum is 10000, the speed is raised again and the chip
        // gets thinner.
        rpm = rpm * (maxFeed / feedrate);
        feedrate = maxFeed;
    }
    rpm = std::max(rpm, static_cast<double>(machine.minRPM));
    const double surfaceFactor = 0.26179916666666664 * rpm * D;
    if (!(rpm > 0.0) || !(surfaceFactor > 0.0)) return Fail(result);

    // Depth at which a full-width cut would draw the whole spindle power. Zero feed or material
    // power gives infinity, which the caps bring down to a finite depth.
    double stepdown = spindle / (feedrate * D * material.power);
    stepdown = std::min(stepdown, dcap);
    if (material.maxdoc > 0.0) stepdown = std::min(stepdown, material.maxdoc * D);
    stepdown = std::min(stepdown, D);

    double mrr = 0.0, power = 0.0, force = 0.0, deflection = 0.0, resultChipload = 0.0;
    for (int iteration = 0;; ++iteration) {
        if (iteration == kMaxIterations) return Fail(result);
        mrr = feedrate * stepover * stepdown;
        power = mrr * material.power;
        const double hp = power / 745.0;
        force = hp * 33000.0 / surfaceFactor;
        // The fluted length counts as three quarters of the diameter, which makes it bend about
        // 3.2 times as far as a solid rod.
        deflection = Bending(L, 0.75 * D, force) + Bending(0.5, std::max(0.125, D), force);
        resultChipload = feedrate / (rpm * N);
        if (deflection < 0.0002 && spindle > power) break;
        if (power > spindle) {
            stepdown *= 0.95;
            continue;
        }
        // Depth shrinks first, and feed joins in once depth is at most half the diameter. The
        // speed stays fixed, so surfaceFactor remains valid.
        stepdown *= 0.95;
        if (stepdown > D / 2.0) continue;
        feedrate *= 0.98;
    }
    const double plungerate = feedrate / (N * material.plungeConstant);

    result.stepover = stepover * 25.4;
    result.stepdown = stepdown * 25.4;
    result.feedrate = feedrate * 25.4;
    result.plungerate = plungerate * 25.4;
    result.deflection = deflection * 25.4;
    result.chipload = resultChipload * 25.4;
    result.mrr = mrr * 25.4 * 25.4 * 25.4;
    result.power = power;
    result.force = force;

    // The speed lies between the machine's integer limits here, so it fits;
    // the rounding runs in 64 bits because r + s / 2 may not.
    const int64_t r = static_cast<int32_t>(rpm);
    const int64_t s = std::max(machine.roundRPM, 1);
    // Rounds to the nearest multiple of s but never to zero: with s = 100, 18349 gives 18300,
    // 18350 gives 18400 and 30 gives 100.
    result.rpm = static_cast<double>(std::max((s / 2 + r) / s * s, s));

    // Finite inputs can still overflow in the products above.
    if (!AllFinite({result.stepover, result.stepdown, result.feedrate, result.plungerate, result.deflection,
                    result.chipload, result.mrr, result.power, result.force}))
        return Fail(result);
    return true;
}

FeedsAndSpeeds CalculateFinishFeedsAndSpeeds(const MachineDefinition& machine, const Material& material,
                                             std::shared_ptr<CTool> tool, bool always)
{
    TL_ASSERT(tool);
    return Calculate(machine, material, *tool, always, {0.75, 0.2, 0.2});
}

FeedsAndSpeeds CalculateFeedsAndSpeedsForTool(const MachineDefinition& machine, const Material& material,
                                              std::shared_ptr<CTool> tool, bool always)
{
    TL_ASSERT(tool);
    // The solver also caps depth at one diameter, so the 1.5 limit is never the tighter one.
    return Calculate(machine, material, *tool, always, {1.0, 1.5, 0.5});
}

FeedsAndSpeeds CalculateFeedsAndSpeedsWithParams(const MachineDefinition& machine, const Material& material,
                                                 std::shared_ptr<CTool> tool, bool always)
{
    TL_ASSERT(tool);
    return Calculate(machine, material, *tool, always, {1.0, 1.5, 0.5});
}
