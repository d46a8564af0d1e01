#pragma once
/// `tlOp2D`: the cutout operation (JSON type "twod", shown as "2D Cutout").
/// It cuts the part free along its outline as the cutter sees it: the places
/// where the cutter-location net bends up from the floor onto the part are
/// traced into contours (`MatSideTracer`), the contours that run along the
/// part's outer edge are kept, and each is cut in depth passes from the top
/// of the machining box down to its bottom, with straight plunges or ramped
/// entries. Contours inside other contours are cut first, so that the part
/// stays held until its outer cut. It cuts in 2-D passes but is a 3-D
/// operation: it needs the setup's cutter-location geometry and net.
///
/// Also here: `processed_points`, `ProcessTracedPath` and `SliceFilter`, the
/// processing of traced contours that the pencil operation shares.
///
/// Units: lengths held as `Dimension`; millimetres inside a calculation and
/// in the stored form.
///
/// Thread rules: as every operation (camlib/CMachineOp.h); `Calculate` runs
/// on the setup calculation's thread and only the net building inside it is
/// parallel.

#include "camlib/dropcutter/cl_point.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "camlib/ops/MachineOpCommon.h"
#include "camlib/paths/MachineRegion.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

class CMove;
class CTool;
class PathLinker;

namespace pocket_sort {
struct pocket_node;
}

/// One traced contour after processing.
struct processed_points
{
    /// The contour, simplified and possibly reversed so that the side where
    /// the cutter rests on the part lies mostly on the right of travel.
    CPolyline path;
    /// The contour was closed by appending its first point.
    bool closed = false;
    /// The contour runs along the part's outer edge: on more than 0.75 of
    /// its probed segments one of the two side probes found nothing.
    bool outline = false;
};

/// Turns one traced chain into a path record, or an empty pointer when the
/// chain is dropped. A chain of more than 5 points whose ends lie closer than
/// `joinDistance` (3-D) but not within 1e-5 is closed; the path is simplified
/// at `tolerance` times the simplify factor and dropped when its 3-D length is
/// below `referenceLength` times the minimum path factor; then every segment
/// is probed by dropping `cutter` (support struts left out) onto `geometry`
/// from `floorZ` at 0.25 of the flute radius to its right and to its left.
/// The path is reversed when more segments rest higher on the left, and
/// marked as outline when more than 0.75 of the probed segments missed the
/// part on a side. Millimetres, setup frame. Calculation thread; `geometry`
/// must be finalized.
std::shared_ptr<processed_points> ProcessTracedPath(const std::list<tl::cl_point>& chain,
                                                    const tl::drop_cutter& cutter,
                                                    const std::shared_ptr<tl::cl_geometry>& geometry,
                                                    double floorZ, double tolerance, double referenceLength,
                                                    double joinDistance);

/// Which sliced net points an operation leaves out: those outside the setup's
/// region, above the top height, or (when the operation's own region has an
/// outer polyline) whose position plus the program-zero origin lies outside
/// the operation's region. Neither region is owned; both must outlive the
/// filter.
struct SliceFilter
{
    const MachineRegion::Polylines* setupRegion = nullptr;
    const MachineRegion::Polylines* ownRegion = nullptr;
    Point zero;
    double top = 0.0;

    /// True when `p` must be removed.
    bool operator()(const tl::cl_point& p) const;
};

/// The concave-bend contours that the cutout and pencil finishing cut along:
/// builds `net` over `box` for `cutter` at `netStep` (refined down to
/// `tolerance` over the step divisor), keeps the concave bends that `filter`
/// lets through and traces them into `contours`, joining points closer than
/// `joinDistance`. The net build reports to `netProgress` and marks `node`
/// complete. False when the net cannot be built or `node` was killed.
/// Millimetres, setup frame. Calculation thread.
bool TraceConcaveBends(const std::shared_ptr<tl::cl_geometry>& geometry,
                       const std::shared_ptr<tl::cl_net>& net, const tl::Bounds& box,
                       const tl::drop_cutter& cutter, double netStep, double tolerance,
                       const SliceFilter& filter, double joinDistance,
                       const std::shared_ptr<tl::progress>& node,
                       const std::shared_ptr<tl::progress>& netProgress,
                       std::vector<std::list<tl::cl_point>>& contours);

/// Fills the linking context of a traced-path run: the target, the setup's
/// region (not owned; it must outlive the context), program zero, the box's
/// floor and top, the simplify tolerance, the cutter, the refinement step
/// `tolerance` and the drop step `dropStep`. Millimetres.
void SetUpTracedPathContext(MachiningContext& context, const std::shared_ptr<tl::cl_geometry>& geometry,
                            const MachineRegion::Polylines& region, Point zero, const tl::Bounds& box,
                            const tl::drop_cutter& cutter, double tolerance, double dropStep);

class tlOp2D : public MachineOp3DCommon
{
public:
    /// The defaults: feed 5 inch/min, plunge and ramp 2 inch/min, tolerance
    /// and arc-fit tolerance 0.001 inch, step down 0.1 inch, ramp angle 3
    /// degrees, straight plunges, climb cutting, the three-flute facing
    /// default tool and its spindle speed.
    tlOp2D();

    /// The rule the step down is stored under.
    static constexpr LengthRule kStepdownRule = LengthRule::Step();

    /// The registry's factory.
    static std::shared_ptr<CMachineOp> Create();

    /// Writes the moves as every operation does (camlib/CMachineOp.h), with
    /// the progress label and the comment "2D Cutout".
    bool Output(COutput* out, const std::shared_ptr<tl::progress>& progress) override;
    std::wstring GetDefaultName() const override;
    /// Empties the moves and marks dirty.
    void ClearResults() override;
    /// Replaces a missing or invalid tool (one read from a stored form
    /// without a tool) by the default tool first; call it only where nothing
    /// else reads the operation. `SetTool` replaces such a tool at once.
    std::shared_ptr<CTool> GetTool() override;
    /// A new cutout (fresh id, no name, dirty) with the lengths, spindle
    /// speed, ramp settings, climb, tool, enabled flag and moves (both shared)
    /// copied; visible, region, arc-fit fields and full retracts only keep
    /// their defaults.
    std::shared_ptr<CMachineOp> Clone() const override;
    bool IsNotRoughing() const override { return true; }
    const char* GetDefaultsKey() const override { return "twoDFinishDefaults"; }
    /// The common members plus "displayMM" (true), "ramprate", "stepdown",
    /// "rampAngle", "rampEntry", "climb", "fullRetractsOnly", "enableArcFit"
    /// and "arcFitTolerance".
    json_value ToJson() const override;
    /// Reads every member through the setters (numbers and flags with
    /// conversion, "arcFitTolerance" a JSON double only); a tool that does
    /// not read is kept as a blank tool, which `GetTool` repairs and
    /// `Calculate` refuses. False when a member other than "uuid",
    /// "description" and "tool" is absent or unusable.
    bool FromJson(const json_value& value) override;
    const char* GetTypeName() const override { return "twod"; }

    /// Computes the cutout (see the file comment). False, with the operation
    /// dirty and no moves, when the stored tool is missing or invalid (an
    /// error is logged), when geometry or net is missing, or when the net
    /// build fails or the progress tree is killed.
    bool Calculate(const std::shared_ptr<tl::cl_geometry>& geometry, const std::shared_ptr<tl::cl_net>& net,
                   tl::Bounds box, const MachineRegion::Polylines& region, Point zero,
                   const std::shared_ptr<tl::progress>& progress) override;

    // ---- parameters (setters that store a value mark dirty) ----

    Dimension GetStepdown() const { return m_stepdown; }
    /// Ignores a length `kStepdownRule` refuses, without marking dirty.
    void SetStepdown(Dimension stepdown);
    double GetRampAngle() const { return m_rampAngle; }
    /// Degrees, kept to [1, 89]; a value that is not a number is ignored.
    void SetRampAngle(double degrees);
    bool GetRampEntry() const { return m_rampEntry; }
    void SetRampEntry(bool rampEntry) { StoreAndMarkDirty(m_rampEntry, rampEntry); }
    bool GetClimb() const { return m_climb; }
    void SetClimb(bool climb) { StoreAndMarkDirty(m_climb, climb); }
    bool GetFullRetractsOnly() const { return m_fullRetractsOnly; }
    void SetFullRetractsOnly(bool fullRetractsOnly)
    {
        StoreAndMarkDirty(m_fullRetractsOnly, fullRetractsOnly);
    }
    bool GetEnableArcFit() const { return m_enableArcFit; }
    void SetEnableArcFit(bool enableArcFit) { StoreAndMarkDirty(m_enableArcFit, enableArcFit); }
    Dimension GetRampRate() const { return m_rampRate; }
    void SetRampRate(Dimension rate) { StoreAndMarkDirty(m_rampRate, rate); }
    Dimension GetArcFitTolerance() const { return m_arcFitTolerance; }
    void SetArcFitTolerance(Dimension tolerance) { StoreAndMarkDirty(m_arcFitTolerance, tolerance); }

    const std::vector<std::shared_ptr<CMove>>& GetMoves() const { return m_moves; }

private:
    struct CutState;

    void CutPocketNode(CutState& state, const pocket_sort::pocket_node& node);
    void CutContour(CutState& state, const CPolyline& path);
    void CutContourRamped(CutState& state, const CPolyline& path);

    Dimension m_rampRate;
    Dimension m_stepdown;
    double m_rampAngle = 3.0;
    bool m_rampEntry = false;
    bool m_climb = true;
    std::vector<std::shared_ptr<CMove>> m_moves;
    Dimension m_arcFitTolerance;
    bool m_enableArcFit = false;
    bool m_fullRetractsOnly = false;
};
