#pragma once
/// `tlOpWaterline`: 3-D finishing of the steep parts of a model in passes of
/// constant height.
///
/// A calculation cuts the setup's cutter-location net at Z levels one step
/// down apart (the highest one step below the top of the machining box),
/// chains the crossings of every level into contours with the material-side
/// tracer, keeps the stretches where the surface is steeper than the minimum
/// angle and turns them into paths. With the depth-first option each path is
/// hung under the matching path of the level above, so that a wall is
/// finished top to bottom as one column; the columns (or single paths) of
/// every level are then linked, ordered and written level by level from the
/// top.
///
/// Units: lengths in millimetres inside a calculation; parameters are
/// `Dimension`s, stored as millimetre numbers. Angles in degrees. Frame: the
/// setup's program frame; the operation's own region is in job coordinates
/// (a point p of the setup is tested as p + zero).
///
/// Thread rules: as every operation (camlib/CMachineOp.h). Inside
/// `Calculate` the levels are sliced in parallel through `tl::parallel_for`,
/// each task writing only its own levels; everything else runs on the
/// calculating thread.

#include "camlib/dropcutter/cl_point.h"
#include "camlib/ops/MachineOpCommon.h"
#include "camlib/paths/MachineRegion.h"
#include "tl/core/dimension.h"
#include "tl/geometry/Bounds.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/clipper_poly2.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class CMove;
class CTool;
class PathLinker;

namespace cam {
class DropCutterTarget;
} // namespace cam

namespace tl {
class cl_geometry;
class cl_net;
class drop_cutter;
class progress;
} // namespace tl

class tlOpWaterline : public MachineOp3DCommon
{
public:
    /// One path found at one level.
    struct profile_t
    {
        /// The path, all points at the level's height.
        CPolyline path;
        /// A simplified copy of the path, used only to match levels.
        CPolyline simplified;
        /// XY box of the path grown by the tool radius, used only to match
        /// levels.
        tl::Bounds bounds;
        /// The path of the next lower level that continues this one.
        std::shared_ptr<profile_t> below;
    };
    using profile_list = std::vector<std::shared_ptr<profile_t>>;

    /// One Z level of a running calculation.
    struct level_t
    {
        tlOpWaterline* op = nullptr;
        /// Height of the level, mm.
        double z = 0.0;
        /// Paths found at this level; depth linking removes the ones it hangs
        /// under a path of the level above.
        profile_list profiles;
        /// This level's node, a child of the calculation's node.
        std::shared_ptr<tl::progress> progress;
    };

    /// One column: a path with the chain of paths below it, linked.
    struct stack_t
    {
        /// The linked moves of the whole column.
        std::vector<std::shared_ptr<CMove>> moves;
        /// The column's top path.
        CPolyline path;
        /// The top path as a polygon, for area and containment.
        clipper_poly2 area;
        /// Box of the top path.
        tl::Bounds bounds;
        /// Height of the top path's first point.
        double z = 0.0;

        /// More than 2 points and the ends within 1e-5 of each other.
        bool IsClosed() const;
    };
    using stack_list = std::vector<std::shared_ptr<stack_t>>;

    /// The smallest step down kept by `SetStepdown`, in millimetres.
    static constexpr double kMinStepdownMM = 0.01;

    /// Default parameters (step down 0.1 inch, rates 1 inch per minute,
    /// tolerance 0.001 inch, minimum angle 45 degrees, 5000 rpm, depth first,
    /// the default tool), no results, dirty.
    tlOpWaterline();
    /// Copies the parameters and the base part (the same id); results are not
    /// copied.
    tlOpWaterline(const tlOpWaterline& other);
    tlOpWaterline& operator=(const tlOpWaterline& other);
    ~tlOpWaterline() override;

    /// The registry's factory: a new default operation.
    static std::shared_ptr<CMachineOp> Create();

    // ---- operation interface ----

    /// When enabled and visible writes the comment "Waterline Finish" and
    /// every move, stepping `progress` (named "Waterline Pass") once per
    /// move; false as soon as the tree is killed. Otherwise writes nothing.
    bool Output(COutput* out, const std::shared_ptr<tl::progress>& progress) override;
    /// "Waterline Finishing", translated.
    std::wstring GetDefaultName() const override;
    /// Drops the moves and whatever a calculation left, marks dirty.
    void ClearResults() override;
    /// A copy with the same id and no results.
    std::shared_ptr<CMachineOp> Clone() const override;
    bool IsNotRoughing() const override { return true; }
    /// "waterlineFinishDefaults".
    const char* GetDefaultsKey() const override { return "waterlineFinishDefaults"; }
    /// The common members plus "stepdown", "minAngle", "fullRetractsOnly",
    /// "adaptiveStep", "enableArcFit", "arcFitTolerance", "depthFirst" and
    /// "helixAngle"; lengths in millimetres.
    json_value ToJson() const override;
    /// Reads every member through the setters. False when one of the counted
    /// members ("tolerance", "stepdown", "feedrate", "plungerate", "rpm",
    /// "minAngle", "enabled", "fullRetractsOnly", "adaptiveStep",
    /// "enableArcFit", "arcFitTolerance") is missing or of an unusable kind;
    /// the members read keep their new values. A missing or unreadable "tool"
    /// leaves a blank (invalid) tool, so that the operation cannot be
    /// calculated.
    bool FromJson(const json_value& value) override;
    /// "waterline".
    const char* GetTypeName() const override { return "waterline"; }

    /// Computes the toolpath (see the file comment). False, with no moves and
    /// the operation still dirty, when there is no usable tool, geometry or
    /// net, when the net cannot be built, and when `progress` is killed.
    /// `progress` must not be null.
    bool Calculate(const std::shared_ptr<tl::cl_geometry>& geometry, const std::shared_ptr<tl::cl_net>& net,
                   tl::Bounds box, const MachineRegion::Polylines& region, Point zero,
                   const std::shared_ptr<tl::progress>& progress) override;

    // ---- parameters (each setter marks dirty) ----

    Dimension GetStepdown() const { return m_stepdown; }
    /// Stored under `LengthRule::AtLeast(kMinStepdownMM)`: at least that,
    /// and a value that is unset, not finite or beyond
    /// `tl::kMaxCoordinateMM` leaves the step down unchanged.
    void SetStepdown(Dimension stepdown);
    /// Degrees; surfaces flatter than this are left out.
    double GetMinAngle() const { return m_minAngle; }
    /// Clamped to 0..90; NaN leaves the angle unchanged.
    void SetMinAngle(double degrees);
    bool GetFullRetractsOnly() const { return m_fullRetractsOnly; }
    void SetFullRetractsOnly(bool fullRetractsOnly);
    bool GetDepthFirst() const { return m_depthFirst; }
    void SetDepthFirst(bool depthFirst);
    /// Stored and saved; not used by the calculation.
    double GetHelixAngle() const { return m_helixAngle; }
    void SetHelixAngle(double degrees);
    /// Stored and saved; every calculation resets it to 0.
    int32_t GetAdaptiveStep() const { return m_adaptiveStep; }
    /// Clamped to 0..3.
    void SetAdaptiveStep(int32_t step);
    /// Stored and saved; the calculation fits no arcs.
    bool GetEnableArcFit() const { return m_enableArcFit; }
    void SetEnableArcFit(bool enable);
    /// Stored and saved; every calculation sets it to the tolerance times the
    /// depth factor.
    Dimension GetArcFitTolerance() const { return m_arcFitTolerance; }
    void SetArcFitTolerance(Dimension tolerance);

    /// Process-wide factor of the orientation probe distance (times the
    /// tolerance); 5.0 at start. Set it only while no calculation runs.
    static double GetProbeFactor();
    static void SetProbeFactor(double factor);

    /// The computed moves, in output order.
    const std::vector<std::shared_ptr<CMove>>& GetMoves() const { return m_moves; }

    // ---- steps of the calculation, public for their tests ----

    /// Heights of the levels between `zMin` and `zMax` for `step` (mm):
    /// zMax - step, zMax - 2 step, ... as many as whole steps fit, highest
    /// first. Empty when the range or the step is not usable.
    static std::vector<double> LevelHeights(double zMin, double zMax, double step);

    /// Appends a copy of the first point to a contour of more than 2 points
    /// whose ends are more than 0 and less than `d` apart (3-D).
    static void CloseNearlyClosed(std::list<tl::cl_point>& contour, double d);

    /// When the contour's first and last points are equal: makes the point
    /// nearest (XY) to the lower corner of its box the start, keeping the
    /// contour closed. Others stay unchanged.
    static void RotateToCornerStart(std::list<tl::cl_point>& contour);

    /// Reverses the contour when, at most of its corners, the surface probed
    /// `probe` to the right of the direction of travel is not higher than the
    /// one probed to the left; so the higher side ends up on the right. Equal
    /// counts keep the direction. Drops `cutter` on `target` (concurrent
    /// drops are allowed).
    static void OrientContour(std::list<tl::cl_point>& contour, const cam::DropCutterTarget& target,
                              const tl::drop_cutter& cutter, double probe);

    /// Steps of the slope split after orientation: masks the points whose
    /// slope value is not below cos(`minAngle`), unmasks masked runs shorter
    /// than 3 `radius` in XY, then appends the whole contour as one polyline
    /// when more than 75 % of its points are steep, else every run of steep
    /// points. Contours of fewer than 3 points give nothing.
    static void SplitMasked(std::list<tl::cl_point>& contour, double radius, double minAngle,
                            std::vector<CPolyline>& out);

    /// Links the profiles of `upper` to those of `lower` they continue (each
    /// upper profile without one takes the lower profile that stays within
    /// `radius` of it with the smallest distance times shorter length) and
    /// removes the linked ones from `lower`. Profiles need their bounds and
    /// simplified copies. True.
    static bool DepthLinkLayer(profile_list& lower, profile_list& upper, double radius);

    /// Orders one level's stacks in place: a stable sort by
    /// `StackBefore(a, b, false)`, then repair passes that move a stack ahead
    /// of an earlier one when it must strictly come first (an enclosed closed
    /// path before the one enclosing it). Stops after a pass that moves
    /// nothing, after 300 passes, or when `node` is killed. Returns the number
    /// of repair passes made.
    static int ReorderStacks(stack_list& stacks, const std::shared_ptr<tl::progress>& node);

    /// The order of stacks within a level: higher first; open before closed;
    /// with `strict`, of two overlapping closed stacks the enclosed one first;
    /// then smaller area, lower min x, lower min y. False both ways for
    /// stacks that tie on everything.
    static bool StackBefore(const stack_t& a, const stack_t& b, bool strict);

private:
    void BuildLevels(const std::shared_ptr<tl::progress>& progress);
    void SliceLevel(level_t& level) const;
    void SplitBySlope(std::list<tl::cl_point>& contour, double radius, std::vector<CPolyline>& out) const;
    bool LinkLevels(double radius, const std::shared_ptr<tl::progress>& linkNode,
                    const std::shared_ptr<tl::progress>& reorderNode);
    void AddProfile(const std::shared_ptr<profile_t>& profile, PathLinker& linker) const;
    bool Fail();

    std::vector<level_t> m_levels;
    std::vector<std::shared_ptr<CMove>> m_moves;
    bool m_depthFirst = true;
    Dimension m_stepdown;
    double m_minAngle = 45.0;
    bool m_fullRetractsOnly = false;
    int32_t m_adaptiveStep = 0;
    bool m_enableArcFit = false;
    Dimension m_arcFitTolerance;
    double m_helixAngle = 0.0;
    std::shared_ptr<tl::cl_net> m_net;
    tl::Bounds m_bounds;
    const MachiningContext* m_context = nullptr;
};
