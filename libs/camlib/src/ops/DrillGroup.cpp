#include "camlib/ops/DrillGroup.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/ToolLibrary.h"
#include "tl/core/dimension.h"
#include "tl/core/num_utils.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// A generator local to each grouping, seeded alike every time: the groups
// must not depend on what else drew random numbers before.
constexpr std::uint32_t kGroupSeed = 5489u;

// A pointed tool needs a tip of some width: 0.001 inch.
constexpr double kPointTipDiameter = 0.0254;

/// The first of the library's tools under `number` that is not `drill` as
/// `match` tells: a machine whose tool table follows the library would load
/// it, and its length offset, for the drill. Empty without a library.
std::shared_ptr<const CTool> LibraryCutterOtherThan(const ToolLibrary* library, std::int32_t number,
                                                    const CTool& drill, NumberMatch match)
{
    if (!library) return {};
    CTool numbered(drill);
    numbered.SetToolNumber(number);
    return library->GetTool(library->IndexOfNumberClash(numbered, -1, match));
}

/// A cutter other than `tool` carries `number`: among `cutters`, in the
/// library (other as `libraryMatch` tells), or among the groups marked in
/// `numbered` (whose drills are `drills`).
bool NumberTakenFrom(std::int32_t number, const CTool& tool, const std::vector<ToolUse>& cutters,
                     const ToolLibrary* library, NumberMatch libraryMatch,
                     const std::vector<DrillGroup>& groups, const std::vector<std::shared_ptr<CTool>>& drills,
                     const std::vector<bool>& numbered)
{
    if (LibraryCutterOtherThan(library, number, tool, libraryMatch)) return true;
    for (const ToolUse& use : cutters)
        if (use.tool && use.tool->GetToolNumber() == number && !use.tool->IsSameCutter(tool)) return true;
    for (std::size_t j = 0; j < groups.size(); ++j)
        if (numbered[j] && groups[j].toolNumber == number && !drills[j]->IsSameCutter(tool)) return true;
    return false;
}

/// Nothing of the job or the list carries `number`, and the library gives
/// it to no cutter other than `drill`.
bool NumberFree(std::int32_t number, const CTool& drill, const std::vector<ToolUse>& cutters,
                const ToolLibrary* library, const std::vector<DrillGroup>& groups,
                const std::vector<bool>& numbered)
{
    if (LibraryCutterOtherThan(library, number, drill, NumberMatch::SameCutter)) return false;
    for (const ToolUse& use : cutters)
        if (use.tool && use.tool->GetToolNumber() == number) return false;
    for (std::size_t j = 0; j < groups.size(); ++j)
        if (numbered[j] && groups[j].toolNumber == number) return false;
    return true;
}

} // namespace

double DrillGroup::MeanDiameter() const
{
    if (holes.empty()) return 0.0;
    double sum = 0.0;
    for (const hole& h : holes) sum += h.diameter;
    return sum / static_cast<double>(holes.size());
}

double DrillGroup::MaxDeviation() const
{
    double worst = 0.0;
    for (const hole& h : holes) {
        const double d = std::fabs(h.diameter - diameter);
        if (d > worst) worst = d;
    }
    return worst;
}

void DrillGroup::RoundDiameter(std::int32_t decimals)
{
    diameter = roundTo(diameter, decimals);
    for (hole& h : holes) h.diameter = diameter;
}

void DrillGroup::MergeCoincidentHoles(double tolerance)
{
    for (std::size_t i = 0; i < holes.size(); ++i) {
        for (std::size_t j = i + 1; j < holes.size();) {
            hole& a = holes[i];
            const hole& b = holes[j];
            if (a.p.Distance(b.p) <= tolerance) {
                const double lo = std::min({a.zmin, a.zmax, b.zmin, b.zmax});
                const double hi = std::max({a.zmin, a.zmax, b.zmin, b.zmax});
                a.zmin = lo;
                a.zmax = hi;
                holes.erase(holes.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
        }
    }
}

void SortDrillGroups(std::vector<DrillGroup>& groups)
{
    std::sort(groups.begin(), groups.end(),
              [](const DrillGroup& a, const DrillGroup& b) { return a.diameter < b.diameter; });
    std::reverse(groups.begin(), groups.end());
}

void RoundDrillGroups(std::vector<DrillGroup>& groups, std::int32_t decimals)
{
    for (DrillGroup& g : groups) g.RoundDiameter(decimals);
}

double GroupHoles(const std::vector<hole>& holes, std::int32_t k, std::vector<DrillGroup>& groups,
                  bool enabledOnly, std::int32_t iterations)
{
    if (holes.empty()) return 0.0;

    double dmin = holes.front().diameter;
    double dmax = dmin;
    for (const hole& h : holes) {
        dmin = std::min(dmin, h.diameter);
        dmax = std::max(dmax, h.diameter);
    }
    const double range = dmax - dmin;

    groups.assign(static_cast<std::size_t>(std::max(k, 0)), DrillGroup());
    std::mt19937 random(kGroupSeed);

    double err = 0.0;
    do {
        err = 0.0;
        for (const DrillGroup& g : groups) err = std::max(err, g.MaxDeviation());

        double shift = 0.0;
        for (DrillGroup& g : groups) {
            if (g.holes.empty()) {
                const auto c = static_cast<double>(random() % 1000u);
                g.diameter = dmin + c * range / 999.0;
                shift += g.diameter;
            } else {
                const double mean = g.MeanDiameter();
                shift += std::fabs(mean - g.diameter);
                g.diameter = mean;
            }
        }
        if (shift < range * 1e-8) break;

        for (DrillGroup& g : groups) g.holes.clear();
        if (!groups.empty()) {
            for (const hole& h : holes) {
                if (enabledOnly && !h.enabled) continue;
                std::size_t nearest = 0;
                double best = std::fabs(groups[0].diameter - h.diameter);
                for (std::size_t i = 1; i < groups.size(); ++i) {
                    const double d = std::fabs(groups[i].diameter - h.diameter);
                    if (d < best) {
                        best = d;
                        nearest = i;
                    }
                }
                groups[nearest].holes.push_back(h);
            }
        }
        --iterations;
    } while (iterations > 0);
    return err;
}

std::shared_ptr<CTool> MakeDrillTool(const DrillGroup& group, int units)
{
    auto tool = std::make_shared<CTool>();
    tool->SetUnits(units);
    tool->SetDiameterMM(group.diameter);
    tool->SetFluteLength(1.0);
    tool->SetShaftDiameterMM(group.diameter);
    if (group.tipAngle != 0.0) {
        const double half = group.tipAngle / 2.0;
        tool->SetDiameterMM(kPointTipDiameter);
        tool->SetTaperAngle(half);
        tool->SetFluteLengthMM(TaperInsetAtHeight(kPointTipDiameter, half, group.diameter / 2.0));
    }
    tool->SetToolNumber(group.toolNumber);
    tool->SetPlungeRate(Dimension::Millimetres(group.plungeRate));
    tool->SetRPM(group.rpm);
    tool->SetDrill(true);
    return tool;
}

void NumberDrillGroups(std::vector<DrillGroup>& groups, const std::vector<ToolUse>& cutters,
                       const ToolLibrary* library, int units)
{
    std::vector<std::shared_ptr<CTool>> drills;
    for (const DrillGroup& group : groups) drills.push_back(MakeDrillTool(group, units));
    std::vector<bool> numbered(groups.size(), false);
    // A number above 0 is the user's, typed now or stored for the drill's
    // size at an earlier OK: it stands where the list's check would take it
    // typed, so that the user need not type it again on every run.
    for (std::size_t i = 0; i < groups.size(); ++i)
        numbered[i] =
            groups[i].toolNumber > 0 && !NumberTakenFrom(groups[i].toolNumber, *drills[i], cutters, library,
                                                         NumberMatch::DrillSize, groups, drills, numbered);
    // A number the program puts forward stays clear of every number the
    // library gives anything but this very drill, even a cutter of its
    // size: whether that cutter is the user's drill is the user's to say.
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (numbered[i]) continue;
        std::int32_t number = 0;
        // The drill the job already has under a number keeps being asked
        // for by it: one pocket of the changer per drill.
        for (const ToolUse& use : cutters)
            if (number == 0 && use.tool && use.tool->IsSameCutter(*drills[i]) &&
                use.tool->GetToolNumber() > 0 &&
                !NumberTakenFrom(use.tool->GetToolNumber(), *drills[i], cutters, library,
                                 NumberMatch::SameCutter, groups, drills, numbered))
                number = use.tool->GetToolNumber();
        if (number == 0) {
            number = 1;
            while (!NumberFree(number, *drills[i], cutters, library, groups, numbered)) ++number;
        }
        groups[i].toolNumber = number;
        drills[i]->SetToolNumber(number);
        numbered[i] = true;
    }
}

std::optional<DrillNumberClash> FindDrillNumberClash(const std::vector<DrillGroup>& groups,
                                                     const std::vector<ToolUse>& cutters,
                                                     const ToolLibrary* library, int units)
{
    std::vector<std::shared_ptr<CTool>> drills(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].enabled && !groups[i].holes.empty()) drills[i] = MakeDrillTool(groups[i], units);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (!drills[i]) continue;
        DrillNumberClash clash;
        clash.number = groups[i].toolNumber;
        bool differs = false;
        for (std::size_t j = 0; j < groups.size(); ++j) {
            if (!drills[j] || groups[j].toolNumber != clash.number) continue;
            clash.groups.push_back(j);
            differs = differs || !drills[j]->IsSameCutter(*drills[i]);
        }
        for (const ToolUse& use : cutters)
            if (use.tool && use.tool->GetToolNumber() == clash.number && !use.tool->IsSameCutter(*drills[i]))
                clash.cutters.push_back(use);
        // A number the user gives the drill may be the library's for a
        // cutter of the drill's size: the hole it makes is the one asked for.
        clash.libraryTool = LibraryCutterOtherThan(library, clash.number, *drills[i], NumberMatch::DrillSize);
        if (differs || !clash.cutters.empty() || clash.libraryTool) return clash;
    }
    return std::nullopt;
}
