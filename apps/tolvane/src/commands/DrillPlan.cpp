/*
 * Turns measured holes into drilling operations. PlanDrillGroups sorts the holes into diameter
 * groups and puts a spot group in front. LoadDrillSettings then overlays stored settings, found by
 * a name built from the group's diameter, so loading and storing must see the same diameter to
 * meet the same entry. AddDrillOperations makes at most one operation per group, with DrillDepth
 * giving each location its height. Nothing is kept here between calls: the state lives in the
 * caller's groups, the preference object and the job.
 */
#include "commands/DrillPlan.h"

#include "camlib/ops/tlOpDrilling.h"
#include "camlib/setup/C3AxisSetup.h"
#include "camlib/tools/CTool.h"
#include "tl/core/dimension.h"
#include "tl/core/json_value.h"
#include "tolvane/job/Job.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

constexpr std::int32_t kMostDrillSizes = 99;
constexpr std::int32_t kGroupingPasses = 100;
constexpr std::int32_t kDiameterDecimals = 2;

constexpr double kSpotStartTipAngle = 118.0;
constexpr double kSpotStartDepth = 3.0;

// Infinity and NaN count as unusable too, so they cannot reach the depth arithmetic.
double DoubleOr(const json_value& entry, const char* key, double fallback)
{
    double value = fallback;
    if (!entry.get(key).get_double(value, false) || !std::isfinite(value)) return fallback;
    return value;
}

std::int32_t CountOr(const json_value& entry, const char* key, std::int32_t fallback)
{
    std::uint32_t value = 0;
    if (!entry.get(key).get_uint(value, true)) return fallback;
    // A count beyond the signed range would turn negative in the drill's
    // fields; the largest one kept is as far as such a number can mean.
    return static_cast<std::int32_t>(
        std::min<std::uint32_t>(value, static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())));
}

} // namespace

std::vector<DrillGroup> GroupHolesByDiameter(const std::vector<hole>& holes)
{
    std::vector<DrillGroup> groups;
    // Tries one size, then two, and stops at the first count that fits; if none does, the groups
    // of the last try stay.
    for (std::int32_t k = 1; k <= kMostDrillSizes; ++k)
        if (GroupHoles(holes, k, groups, true, kGroupingPasses) < kDrillGroupTolerance) break;
    SortDrillGroups(groups);
    // Rounding waits until the search is over, so the tolerance is tested on measured diameters:
    // 6.348 becomes 6.35 only here.
    RoundDrillGroups(groups, kDiameterDecimals);
    return groups;
}

DrillGroup MakeSpotDrillGroup(const std::vector<hole>& holes)
{
    DrillGroup spot;
    spot.spotDrill = true;
    spot.tipAngle = kSpotStartTipAngle;
    spot.spotDepth = kSpotStartDepth;
    // Disabled holes are left out before merging, so none can stand in for an enabled neighbour.
    for (const hole& h : holes)
        if (h.enabled) spot.holes.push_back(h);
    spot.MergeCoincidentHoles(kSpotMergeDistance);
    return spot;
}

std::vector<DrillGroup> PlanDrillGroups(const std::vector<hole>& holes)
{
    std::vector<DrillGroup> groups = GroupHolesByDiameter(holes);
    // The spot group is made from the measured holes, not from the rounded copies in the diameter
    // groups.
    groups.insert(groups.begin(), MakeSpotDrillGroup(holes));
    // A number above 0 is kept as the user's; a size the user never gave
    // one is numbered clear of the tool library instead.
    for (DrillGroup& group : groups) group.toolNumber = 0;
    return groups;
}

std::string DrillSettingsName(const DrillGroup& group)
{
    std::string name = Dimension(Dimension::MM, group.diameter).ToString(-1, true);
    if (group.spotDrill) name += "-spot";
    return name;
}

void LoadDrillSettings(json_value& drills, std::vector<DrillGroup>& groups)
{
    for (DrillGroup& group : groups) {
        const json_value& entry = drills[DrillSettingsName(group)];
        if (!entry.is_object()) continue;
        // The fallbacks are fixed, not the group's present values: an entry holding only "rpm"
        // still sets a tip angle of 118 to 0.
        group.tipAngle = DoubleOr(entry, "tipAngle", 0.0);
        group.rpm = CountOr(entry, "rpm", 5000);
        group.breakThru = DoubleOr(entry, "breakThru", 0.0);
        group.spotDepth = DoubleOr(entry, "spotDepth", 0.0);
        group.toolNumber = CountOr(entry, "toolNumber", 0);
        group.plungeRate = DoubleOr(entry, "plungeRate", 100.0);
    }
}

void StoreDrillSettings(json_value& drills, const std::vector<DrillGroup>& groups)
{
    for (const DrillGroup& group : groups) {
        json_value& entry = drills[DrillSettingsName(group)];
        entry.set_object();
        entry["tipAngle"].set_double(group.tipAngle);
        // Without the clamp, -1 would be stored as 4294967295 and read back as 2147483647.
        entry["rpm"].set_uint(static_cast<std::uint32_t>(std::max(group.rpm, 0)));
        entry["breakThru"].set_double(group.breakThru);
        entry["spotDepth"].set_double(group.spotDepth);
        entry["toolNumber"].set_uint(static_cast<std::uint32_t>(std::max(group.toolNumber, 0)));
        entry["plungeRate"].set_double(group.plungeRate);
    }
}

double DrillDepth(const DrillGroup& group, const hole& h)
{
    double depth = h.type == 2 ? h.zmin - group.breakThru : h.zmin;
    if (group.spotDrill) {
        // Height of the drill's point per unit of radius: a tip angle of 118 gives tan(31
        // degrees), about 0.6. With spot depth 3, a group diameter of 6 and a hole diameter of 10,
        // the candidates are 3, 1.8 and 3.0, so the spot goes 1.8 deep.
        const double perRadius = std::tan((90.0 - group.tipAngle / 2.0) * std::numbers::pi / 180.0);
        const double spot =
            std::min({group.spotDepth, group.diameter / 2.0 * perRadius, h.diameter / 2.0 * perRadius});
        // Heights grow upwards, so the larger value is the shallower cut: top 0, bottom -12 and
        // spot 1.8 give -1.8.
        depth = std::max(depth, h.zmax - spot);
    }
    return depth;
}

std::shared_ptr<tlOpDrilling> MakeDrillOperation(const DrillGroup& group, int units)
{
    auto op = std::make_shared<tlOpDrilling>();
    bool any = false;
    for (const hole& h : group.holes) {
        if (!h.enabled) continue;
        op->AddLocation(h.p.x, h.p.y, DrillDepth(group, h));
        any = true;
    }
    // Leaves before a tool is made; AddDrillOperations skips the null and does not count it.
    if (!any) return nullptr;

    const std::shared_ptr<CTool> tool = MakeDrillTool(group, units);
    op->SetTool(tool);
    op->SetPlungeRate(Dimension::Millimetres(group.plungeRate));
    op->SetEnabled(true);
    op->SetSpotDrill(group.spotDrill);
    return op;
}

int AddDrillOperations(CJob& job, const std::vector<DrillGroup>& groups, int units)
{
    int added = 0;
    for (const DrillGroup& group : groups) {
        if (!group.enabled || group.holes.empty()) continue;
        const std::shared_ptr<tlOpDrilling> op = MakeDrillOperation(group, units);
        if (op && job.AddMachineOp(op)) ++added;
    }
    return added;
}

// A cutter carried by two operations is listed twice, once under each operation's name; operations
// without a tool are passed over.
std::vector<ToolUse> JobCutters(const CJob& job)
{
    std::vector<ToolUse> cutters;
    for (const std::shared_ptr<cam_setup>& setup : job.GetSetups())
        for (const std::shared_ptr<CMachineOp>& op : setup->GetMachineOps())
            if (std::shared_ptr<CTool> tool = C3AxisSetup::WrittenTool(*op))
                cutters.push_back({op->GetName(), std::move(tool)});
    return cutters;
}
