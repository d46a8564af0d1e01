#pragma once
/// Roughing: removes the bulk of the stock above the part in horizontal
/// levels at most one step down apart, leaving a chosen amount of stock on
/// the part. A 3-D operation (JSON type "parallelrough", defaults key
/// "roughDefaults").
///
/// At each level the area the cutter can still reach at that height (read
/// from the cutter-location net) is intersected with the setup's machining
/// region; every resulting pocket is cleared with zig-zag passes or
/// concentric offset rings, entered by a plunge, a ramp or a helix. In flat
/// roughing every path is cut at its level; in conformal roughing (the
/// default) every path is dropped onto the part and follows its surface
/// within the band between its level and the level above.
///
/// Units: the parameters are `Dimension` values (defaults in inches); inside
/// a calculation every length is in millimetres. The cutter is grown by the
/// stock to leave, so every cutter-location height already keeps it.
///
/// Thread rules: as every operation (camlib/CMachineOp.h): `Calculate` runs
/// on the setup calculation's worker thread while nothing else touches the
/// operation; the net build and the path drops use worker pools of their own.

#include "camlib/dropcutter/drop_cutter.h"
#include "camlib/ops/MachineOpCommon.h"
#include "camlib/paths/MachineRegion.h"
#include "tl/core/dimension.h"
#include "tl/geometry/Bounds.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMove;
class CTool;
class iarea_model;

namespace cam {
class DropCutterTarget;
} // namespace cam

class tlOpRough : public MachineOpCommon<CMachineOp3D>
{
public:
    /// Dirty, enabled and visible; step over 0.1 in, step down 0.01 in, feed
    /// and plunge rate 1 in per minute, tolerance 0.001 in, stock to leave
    /// 0.01 in, entry angle 3 degrees, 5000 rpm, conventional milling,
    /// conformal zig-zag passes entered by a plunge, the default tool
    /// (`CTool::MakeDefault`).
    tlOpRough();

    /// The rule the step over and the step down are stored under.
    static constexpr LengthRule kStepRule = LengthRule::Step();

    /// The registry's factory: a new roughing operation.
    static std::shared_ptr<CMachineOp> Create();

    /// Writes the moves after the comment "Parallel Rough"; the progress node
    /// is named "Roughing Pass" (translated). Nothing, not even the comment,
    /// when hidden or disabled.
    bool Output(COutput* out, const std::shared_ptr<tl::progress>& progress) override;
    /// "Rough Operation", translated.
    std::wstring GetDefaultName() const override;
    /// Empties the moves and marks dirty.
    void ClearResults() override;
    /// Every parameter copied, id, name and own region included (the tool is
    /// shared); no moves, dirty.
    std::shared_ptr<CMachineOp> Clone() const override;
    /// False: the one roughing class.
    bool IsNotRoughing() const override { return false; }
    /// "roughDefaults".
    const char* GetDefaultsKey() const override { return "roughDefaults"; }
    /// The common members and "stepover", "stepdown", "stockToLeave" (mm),
    /// "entryAngle" (degrees), "enableRamping", "conformal", "contourPath"
    /// (booleans) and "millType" (1 for any non-zero mill type, else 0).
    json_value ToJson() const override;
    /// Reads every member through the setters, so their limits hold for
    /// stored values. Numbers and "rpm" and "millType" are converted from
    /// other kinds; "enabled", "conformal" and "contourPath" must be
    /// booleans. A missing "entryAngle" or "enableRamping" reads as 3 degrees
    /// and off; a missing "millType" as 0 (climb). The tool is replaced by
    /// the one read from "tool", a default-constructed (invalid) tool when
    /// that fails. False when a length, rate, flag, "rpm" or "millType" is
    /// missing or of an unusable kind (that field is left as it was).
    bool FromJson(const json_value& value) override;
    /// "parallelrough".
    const char* GetTypeName() const override { return "parallelrough"; }

    /// Computes the levels top down (see the file comment). Needs a valid
    /// tool, the geometry, the net and a valid box; builds the net for its
    /// own step and cutter (reusing it when it matches). True, dirty flag
    /// cleared, when every level was computed. False with the operation
    /// still dirty: when there is no usable tool (the error
    /// "CParallelFinish3::Calculate() - Invalid tool" is logged) or the net
    /// cannot be built (the earlier moves are kept); when a level's area
    /// cannot be traced (logged; a toolpath missing a level would cut the
    /// next one twice as deep) or the progress tree was killed (the moves of
    /// the levels finished until then are kept). `zero` is not used.
    /// Calculation thread.
    bool Calculate(const std::shared_ptr<tl::cl_geometry>& geometry, const std::shared_ptr<tl::cl_net>& net,
                   tl::Bounds box, const MachineRegion::Polylines& region, Point zero,
                   const std::shared_ptr<tl::progress>& progress) override;
    /// Copies the region into the operation's own region (stored and cloned;
    /// the calculation uses the setup's region), marks dirty, true.
    bool SetRegion(const MachineRegion::Polylines& region) override;
    /// Empties the own region and marks dirty.
    void ClearRegion() override;

    // ---- parameters (each setter marks dirty unless it says otherwise) ----

    /// Distance between neighbouring passes or rings.
    Dimension GetStepover() const { return m_stepover; }
    /// Stored under `kStepRule`.
    void SetStepover(Dimension stepover);
    /// Largest height between two levels.
    Dimension GetStepdown() const { return m_stepdown; }
    /// Stored under `kStepRule`.
    void SetStepdown(Dimension stepdown);
    /// Material left on the part.
    Dimension GetStockToLeave() const { return m_stockToLeave; }
    /// Stored under `LengthRule::AnyLength`.
    void SetStockToLeave(Dimension stockToLeave);
    /// 0 climb, 1 conventional (any non-zero value counts as conventional).
    int32_t GetMillType() const { return m_millType; }
    void SetMillType(int32_t millType);
    /// Paths follow the part within each level's band.
    bool GetConformal() const { return m_conformal; }
    void SetConformal(bool conformal);
    /// Offset rings instead of zig-zag passes.
    bool GetContourPath() const { return m_contourPath; }
    void SetContourPath(bool contourPath);
    /// Ramp and helix angle in degrees against the horizontal.
    double GetEntryAngle() const { return m_entryAngle; }
    /// Limits the angle to [1, 89] (a non-finite angle is ignored); marks
    /// dirty only when the stored angle changes.
    void SetEntryAngle(double degrees);
    /// Helix or ramp entries instead of plunges.
    bool GetEnableRamping() const { return m_enableRamping; }
    /// Marks dirty only when the flag changes.
    void SetEnableRamping(bool enable);

    /// The operation's own region (see `SetRegion`).
    const MachineRegion::Polylines& GetOwnRegion() const { return m_ownRegion; }
    /// The computed toolpath, in output order.
    const std::vector<std::shared_ptr<CMove>>& GetMoves() const { return m_moves; }

    // ---- the steps of a calculation, public for their tests ----

    /// The level heights from the top down for levels between `low` and
    /// `high` at most `stepdown` apart: n = ceil((high - low) / stepdown)
    /// levels spaced (high - low) / n (returned in `dz`), the first dz below
    /// `high`, the last exactly at `low`. None when high - low is not
    /// positive; none, with false, when the count is not a finite number
    /// that fits an int.
    static bool LevelHeights(double low, double high, double stepdown, std::vector<double>& heights,
                             double& dz);

    /// Runs the levels of a calculation on the net and target held by
    /// `Calculate`, appending their moves. False when a level fails or the
    /// tree is killed.
    bool CalculateLevels(const std::shared_ptr<tl::progress>& progress);

    /// Appends the moves of the level at height `z` (band height `dz`,
    /// approach ending `approach` above z, tolerance in mm): a comment with
    /// the depth, then for every path a rapid, the approach, the entry, the
    /// cut and a retract. Uses the region and net step of the running
    /// calculation. `lastLevel` says that no level follows below, so that
    /// conformal paths beside a wall keep to the surface instead of riding
    /// at the band's top for the next level to clean up. False, appending
    /// nothing, when the tree is killed while the pockets are built, or when
    /// the reachable area cannot be traced into closed loops (an error is
    /// logged).
    bool RoughLevel(const cam::DropCutterTarget& target, const tl::drop_cutter& cutter, double z,
                    const tl::cl_net& net, double dz, double approach, double tolerance, bool lastLevel,
                    const std::shared_ptr<tl::progress>& progress);

    /// Traces the filled `model` (the area reachable at the level at height
    /// `z`) into closed loops simplified with `tolerance`: the outer
    /// boundaries into `contours`, the holes into `islands`. False, with an
    /// error logged, when a boundary could not be closed: a loop left out
    /// could be an island, and cutting without it would remove material that
    /// must stay.
    static bool TraceLevelArea(iarea_model& model, double z, double tolerance,
                               std::vector<CPolyline>& contours, std::vector<CPolyline>& islands);

private:
    void AppendPathMoves(const cam::DropCutterTarget& target, const tl::drop_cutter& cutter, CPolyline path,
                         const std::vector<CPolyline>& boundary, double z, double dz, double approach,
                         double tolerance);
    /// Drops and refines `path` onto the band; beside a wall that rises
    /// above the band the path rides at the band's top unless `lastLevel`.
    /// The drops are cancelled with `progress` (which only carries the
    /// cancel: nothing is reported on it).
    void FollowSurface(const cam::DropCutterTarget& target, const tl::drop_cutter& cutter, CPolyline& path,
                       double z, double dz, double tolerance, bool lastLevel, tl::progress& progress) const;

    Dimension m_stepover;
    Dimension m_stepdown;
    Dimension m_stockToLeave;
    double m_entryAngle = 3.0;
    int32_t m_millType = 1;
    bool m_conformal = true;
    bool m_contourPath = false;
    bool m_enableRamping = false;
    std::vector<std::shared_ptr<CMove>> m_moves;
    std::shared_ptr<tl::cl_net> m_net;
    std::shared_ptr<tl::cl_geometry> m_target;
    tl::Bounds m_box;
    tl::drop_cutter m_cutter;
    double m_toleranceMM = 0.0;
    MachineRegion::Polylines m_ownRegion;
    MachineRegion::Polylines m_region;
    double m_netStep = 0.0;
};
