#pragma once
/// The drilling command's plan without a window: the measured holes grouped
/// into drill sizes with a spot drill in front, the per-size settings kept
/// in the preference object "drills", the cutters of the job the drills'
/// tool numbers must stay clear of, the depth each drill goes to and the
/// drilling operations made from the groups.
///
/// Lengths are in millimetres in the model's frame; plunge rates in
/// millimetres per minute; angles in degrees.
/// Thread rules: plain functions on values; any thread, one list per thread.

#include "camlib/ops/DrillGroup.h"

#include <memory>
#include <string>
#include <vector>

class CJob;
class json_value;
class tlOpDrilling;

/// Diameter groups whose largest deviation falls below this are accepted.
inline constexpr double kDrillGroupTolerance = 0.005;
/// Holes closer than this (0.005 inch) are spotted once.
inline constexpr double kSpotMergeDistance = 0.127;

/// The diameter groups of the enabled holes: the fewest groups (1 to 99)
/// whose grouping error lies below `kDrillGroupTolerance`, else 99; largest
/// diameter first, each diameter and its holes' rounded to 2 decimals.
/// Disabled holes belong to no group. Empty for an empty list.
std::vector<DrillGroup> GroupHolesByDiameter(const std::vector<hole>& holes);

/// The spot drill group: diameter 0.1, tip angle 118, spot depth 3, holding
/// a copy of every enabled hole in list order, holes within
/// `kSpotMergeDistance` of an earlier one merged into it.
DrillGroup MakeSpotDrillGroup(const std::vector<hole>& holes);

/// The spot group followed by the diameter groups, as the drill dialog
/// lists them, each with tool number 0: none chosen yet.
std::vector<DrillGroup> PlanDrillGroups(const std::vector<hole>& holes);

/// The name of a group's member in "drills": its diameter with four
/// decimals and " mm" ("6.3500 mm"), "-spot" appended for the spot drill.
std::string DrillSettingsName(const DrillGroup& group);

/// Replaces the six settings of every group that has an object member in
/// `drills` (an object, or made one), each from its key or, when the key is
/// missing or unusable, from its fixed default (tip angle 0, 5000 rpm,
/// break-through 0, spot depth 0, tool number 0 (none chosen), plunge rate
/// 100). Lengths and
/// angles are read only from double values; "rpm" and "toolNumber" from
/// any value that converts to an unsigned integer. A group without a
/// member, or with a member that is not an object, keeps its values; a
/// missing member is created empty.
void LoadDrillSettings(json_value& drills, std::vector<DrillGroup>& groups);

/// Writes the six settings of every group under its current name.
void StoreDrillSettings(json_value& drills, const std::vector<DrillGroup>& groups);

/// The height `group` drills `h` to: the bottom, less the break-through
/// for a through hole; for the spot drill no deeper than the point of the
/// drill reaching `spotDepth`, the group's or the hole's diameter below
/// the hole's top, and never deeper than the hole itself.
double DrillDepth(const DrillGroup& group, const hole& h);

/// Every cutter an operation of `job` carries (any setup, written or not),
/// as the program would describe it (`C3AxisSetup::WrittenTool`), in the
/// job's order.
std::vector<ToolUse> JobCutters(const CJob& job);

/// The operation drilling the enabled holes of `group` with the drill
/// `MakeDrillTool` makes in the document unit `units` (0 inch, 1 mm); null
/// when the group has no enabled hole.
std::shared_ptr<tlOpDrilling> MakeDrillOperation(const DrillGroup& group, int units);

/// Adds an operation to `job` for every enabled group, in order; returns
/// how many were added.
int AddDrillOperations(CJob& job, const std::vector<DrillGroup>& groups, int units);
