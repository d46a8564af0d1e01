#pragma once
/// `tlOpParallelFinish`: 3-D finishing with parallel passes. Zig-zag passes
/// are laid over the machining region (parallel to X, to Y, or both one
/// after the other), sampled at the scallop spacing of the tolerance,
/// dropped onto the part, refined where the surface bends, optionally
/// cleared of steep stretches and of the top face of the machining box, and
/// linked into moves.
///
/// JSON type name "parallelfinish", defaults key "parallelFinishDefaults".
/// Also the shallow-surface part of the combined finishing operation, which
/// sets it up through the setters below.
///
/// Units: lengths are `Dimension`s; inside a calculation everything is in
/// millimetres in the setup's frame. The own region is kept in job
/// coordinates (without the program-zero offset).
///
/// Thread rules: as every operation (camlib/CMachineOp.h). `Calculate` runs
/// on the setup's calculation thread; the drops and refinements inside it
/// use worker threads. While it runs, the shared geometry may hold temporary
/// wall objects; they are gone when it returns.

#include "camlib/dropcutter/DropCutterTarget.h"
#include "camlib/ops/MachineOpCommon.h"
#include "camlib/paths/MachineRegion.h"
#include "tl/core/dimension.h"
#include "tl/geometry/Bounds.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMove;
class CTool;

namespace tl {
class cl_point;
} // namespace tl

class tlOpParallelFinish : public MachineOp3DCommon
{
public:
    using PointList = cam::DropCutterTarget::PointList;
    /// Whether the straight feed from the first point to the second may cross
    /// a masked gap of a pass.
    using BridgeTest = std::function<bool(const tl::cl_point& from, const tl::cl_point& to)>;

    /// Feed and plunge rate 1 inch per minute, tolerance 0.001 inch, step
    /// over 0.1 inch, 5000 rpm, passes along X, enabled and visible, maximum
    /// angle -1 with the angle limit off, the top machined, the default
    /// operation tool, no moves, an empty box and region; dirty.
    tlOpParallelFinish();
    ~tlOpParallelFinish() override;
    /// Copies every field, the id and the moves included; the tool is
    /// shared, not cloned.
    tlOpParallelFinish(const tlOpParallelFinish& other);
    tlOpParallelFinish& operator=(const tlOpParallelFinish& other);

    /// A new operation with the defaults, for the registry.
    static std::shared_ptr<CMachineOp> Create();

    // ---- CMachineOp ----

    /// Writes the comment "Parallel Finish" and the moves, progress named
    /// "Finish Pass"; nothing but a finished progress when not both enabled
    /// and visible. False when the progress tree is killed.
    bool Output(COutput* out, const std::shared_ptr<tl::progress>& progress) override;
    std::wstring GetDefaultName() const override;
    /// Empties the moves; does not mark dirty.
    void ClearResults() override;
    /// Same id, parameters and region; no moves.
    std::shared_ptr<CMachineOp> Clone() const override;
    bool IsNotRoughing() const override { return true; }
    const char* GetDefaultsKey() const override { return "parallelFinishDefaults"; }
    /// Members "type", "tolerance", "stepover", "feedrate", "plungerate"
    /// (millimetres), "maxAngle" (degrees), "enabled", "dontMachineTop",
    /// "limitSurfaceAngle", "rpm", "uuid", "description", "tool" (when set)
    /// and "direction" (0, 1 or 2; any other stored value as 0).
    json_value ToJson() const override;
    /// Reads the members of `ToJson` through the setters, numbers and flags
    /// with conversion; an absent or unusable member keeps its setting,
    /// except "direction", which then becomes 0 (as does a value other than
    /// 0, 1 or 2). "maxAngle" is clamped to [0, 90], except -1 (no angle
    /// test), which is kept. The tool is replaced by
    /// the one read, even when that read fails (such a tool is not valid and
    /// the operation will not calculate with it). Always true.
    bool FromJson(const json_value& value) override;
    const char* GetTypeName() const override { return "parallelfinish"; }

    // ---- CMachineOp3D ----

    /// Computes the pass sets of the direction (both for any value other
    /// than 0 or 1: X first, each on half of `progress`), linked set by set.
    /// `net` is not used. With the surface-angle limit on, temporary wall
    /// objects 0.1 tool diameters off the near-vertical faces are added to
    /// `geometry` for the calculation; temporary objects are always removed
    /// before returning. False, leaving the operation dirty, when the tool
    /// is missing or not valid or there is no geometry (logged as an
    /// error), or when the progress tree is killed (the moves of a pass set
    /// finished before stay); otherwise clears the dirty flag. Prints the
    /// time taken to standard output.
    bool Calculate(const std::shared_ptr<tl::cl_geometry>& geometry, const std::shared_ptr<tl::cl_net>& net,
                   tl::Bounds box, const MachineRegion::Polylines& region, Point zero,
                   const std::shared_ptr<tl::progress>& progress) override;

    // ---- parameters of this kind (setters mark dirty) ----

    Dimension GetStepover() const;
    /// Stores the step over under `LengthRule::Step`; marks dirty in every
    /// case.
    void SetStepover(Dimension stepover);
    /// Steepest machined surface angle in degrees while the limit is on; a
    /// value outside [0, 90) switches the angle test off. Stored unchecked.
    double GetMaxAngle() const;
    void SetMaxAngle(double degrees);
    bool GetLimitSurfaceAngle() const;
    void SetLimitSurfaceAngle(bool limit);
    /// 0 passes parallel to X, 1 parallel to Y, anything else both. Stored
    /// unchecked.
    int32_t GetDirection() const;
    void SetDirection(int32_t direction);
    bool GetDontMachineTop() const;
    void SetDontMachineTop(bool dontMachineTop);

    /// The machining box of the last calculation.
    const tl::Bounds& GetBox() const { return m_box; }

    // ---- steps of a pass set, on dropped paths (calculation thread) ----

    /// One pass set: passes parallel to X (`alongX`) or Y over the setup
    /// region narrowed by the own region, dropped, refined, masked, split
    /// into runs and linked; the moves are appended. False when there is no
    /// valid tool (nothing computed) or the progress tree is killed.
    bool CalculatePasses(const std::shared_ptr<tl::cl_geometry>& geometry,
                         const std::shared_ptr<tl::cl_net>& net, const tl::Bounds& box,
                         const MachineRegion::Polylines& region, const Point& zero, bool alongX,
                         const std::shared_ptr<tl::progress>& progress);

    /// Masks the points of a dropped path that lie on surfaces steeper than
    /// the maximum angle: points the drop left marked, points without a
    /// contact normal or with a normal steeper than the angle, points reached
    /// by a segment steeper than the angle, and the first point when the
    /// first segment is. Does nothing unless the limit is on and 0 <= angle
    /// < 90.
    void MaskSteep(PointList& path) const;
    /// Masks every point at height `h` or above.
    static void MaskTop(PointList& path, double h);
    /// Lowers every point above `h` to `h`.
    static void ClampTop(PointList& path, double h);
    /// Appends the runs of unmasked points of `path` to `runs`. A run is kept
    /// when it has at least 3 points and its 3-D length exceeds 2 x
    /// `spacing`. A run after a masked gap whose ends are less than
    /// `spacing` apart in XY continues the previous run when it has more
    /// than 3 points and `canBridge` accepts the straight feed across the
    /// gap (an empty test accepts every bridge).
    static void SplitRuns(PointList& path, std::vector<PointList>& runs, double spacing,
                          const BridgeTest& canBridge);

private:
    Dimension m_stepover;
    int32_t m_direction = 0;
    double m_maxAngle = -1.0;
    bool m_limitSurfaceAngle = false;
    bool m_dontMachineTop = false;
    std::vector<std::shared_ptr<CMove>> m_moves;
    tl::Bounds m_box;
};

/// The setup region `setupRegion` narrowed to the union of the outer
/// polylines of `opRegion` (when it has any), minus the inner polylines of
/// both, as outer polylines and islands (closed, in XY at the polygon
/// layer's resolution of 0.001). `progress` gets one step per polyline read
/// and is marked complete at the end.
void IntersectRegions(const MachineRegion::Polylines& setupRegion, const MachineRegion::Polylines& opRegion,
                      std::vector<CPolyline>& outers, std::vector<CPolyline>& islands,
                      const std::shared_ptr<tl::progress>& progress);
