#pragma once
/// Drill sizes: the holes of a part grouped by diameter, one `DrillGroup`
/// per drill, with the cutting data the drilling operation is made from,
/// the drill each group's operation carries, and the tool numbers that keep
/// every drill apart from the other cutters of the job and the tool library.
///
/// Lengths are in the model's unit (millimetres in a job); the holes are
/// copies of the hole finder's records (camlib/hole.h). Plain values and
/// free functions without shared state: any thread, one list per thread.
/// `GroupHoles` draws its seeds from a generator of its own, seeded the same
/// way on every call, so equal input always gives equal groups.

#include "camlib/geometry/hole.h"
#include "camlib/tools/ToolUse.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CTool;
class ToolLibrary;

struct DrillGroup
{
    /// The group's diameter.
    double diameter = 0.1;
    /// Copies of the holes drilled with this size.
    std::vector<hole> holes;
    /// Tool number of the drill; 0 when none is chosen yet, for
    /// `NumberDrillGroups` to choose.
    std::int32_t toolNumber = 1;
    /// Extra depth below the bottom of a through hole.
    double breakThru = 0.0;
    /// Point angle of the drill in degrees; 0 for a flat drill.
    double tipAngle = 0.0;
    /// The group is drilled.
    bool enabled = true;
    /// The group is the spot-drilling pass.
    bool spotDrill = false;
    /// The deepest a spot may be.
    double spotDepth = 0.0;
    /// Feed of the drill, length per minute.
    double plungeRate = 10.0;
    /// Spindle speed in revolutions per minute.
    std::int32_t rpm = 5000;

    /// Mean diameter of the holes; 0 for a group without holes.
    double MeanDiameter() const;
    /// Largest |hole diameter - group diameter|; 0 for a group without holes.
    double MaxDeviation() const;
    /// Rounds the diameter half away from zero to `decimals` places and gives
    /// every hole of the group that diameter.
    void RoundDiameter(std::int32_t decimals);
    /// Merges holes whose centres lie at most `tolerance` apart into the
    /// earlier one, widening its height range to hold both; diameters and
    /// profiles are not merged. Order of the kept holes is preserved.
    void MergeCoincidentHoles(double tolerance);
};

/// Orders the groups by decreasing diameter.
void SortDrillGroups(std::vector<DrillGroup>& groups);

/// `DrillGroup::RoundDiameter(decimals)` on every group.
void RoundDrillGroups(std::vector<DrillGroup>& groups, std::int32_t decimals);

/// One-dimensional k-means of the hole diameters into `k` groups of default
/// cutting data. `groups` is replaced by the k groups (left alone when
/// `holes` is empty). With `enabledOnly`, disabled holes join no group but
/// still widen the diameter range that empty groups are reseeded from.
/// At most `iterations` passes are run (at least one); the loop also stops
/// once the group diameters move by less than 1e-8 of the diameter range.
/// Returns the largest deviation of a hole from the diameter of the group it
/// was assigned to in the pass before the last (0 for an empty list, a
/// single pass or `k` below 1).
double GroupHoles(const std::vector<hole>& holes, std::int32_t k, std::vector<DrillGroup>& groups,
                  bool enabledOnly, std::int32_t iterations);

/// The drill a drilling operation of `group` carries, its lengths kept in
/// `units` (0 inch, 1 millimetre; the group's are millimetres): flat, of the
/// group's diameter with a flute length of 1 in `units`, or, for a tip
/// angle other than 0, a taper of half that angle from a 0.0254 mm tip to
/// the group's diameter; the group's tool number, plunge rate and spindle
/// speed; marked a drill.
std::shared_ptr<CTool> MakeDrillTool(const DrillGroup& group, int units);

/// Gives each group a tool number that neither a different cutter of
/// `cutters` (the job's operations), nor the library, nor a different drill
/// of the list carries. A number above 0 is the user's (typed, or stored
/// for the drill's size by an earlier OK): the group keeps it where
/// `FindDrillNumberClash` would take it typed, the library asked by
/// `NumberMatch::DrillSize` (the first of two different drills on one
/// number keeps it). Any other group, 0 (none chosen yet) or refused, takes
/// the number of the same drill in `cutters` when that one is free for it,
/// else the lowest number from 1 up that nothing of `cutters` or the list
/// carries; either way one under which the library holds no tool but the
/// drill itself (`ToolLibrary::IndexOfNumberClash` by
/// `NumberMatch::SameCutter`), not even a cutter of the drill's size. Drills
/// are compared as made by `MakeDrillTool` in `units`, cutters by
/// `CTool::IsSameCutter`. `library` is not owned and may be null (no
/// library).
void NumberDrillGroups(std::vector<DrillGroup>& groups, const std::vector<ToolUse>& cutters,
                       const ToolLibrary* library, int units);

/// A tool number the drills of the list would share with a different drill
/// of the list, a different cutter of the job or a different cutter of the
/// tool library.
struct DrillNumberClash
{
    std::int32_t number = 0;
    /// The indices of the drilled groups with that number, in list order.
    std::vector<std::size_t> groups;
    /// The cutters of the job with that number that differ from the first
    /// of `groups`.
    std::vector<ToolUse> cutters;
    /// The first of the library's tools under that number that is not the
    /// first of `groups`' drill by `NumberMatch::DrillSize`; empty when
    /// there is none.
    std::shared_ptr<const CTool> libraryTool;
};

/// The first clash (in list order) among the groups that are drilled
/// (enabled, with holes), each compared with the other drilled groups and
/// with `cutters` as `NumberDrillGroups` compares them, and with `library`
/// (may be null) by `ToolLibrary::IndexOfNumberClash` with
/// `NumberMatch::DrillSize`: a number the library gives a straight cutter
/// of the drill's size is the drill's, one under which any of its tools is
/// of another size or shape is not. None when every number names one
/// cutter.
std::optional<DrillNumberClash> FindDrillNumberClash(const std::vector<DrillGroup>& groups,
                                                     const std::vector<ToolUse>& cutters,
                                                     const ToolLibrary* library, int units);
