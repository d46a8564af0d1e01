#pragma once
/// The two kinds of operation and the records they work with.
///
/// `CMachineOp3D` works on the part model: its `Calculate` receives the
/// setup's cutter-location geometry and net, the machining box, the setup's
/// machining region and the program-zero origin; a class may keep a region of
/// its own (in job coordinates, without the program-zero offset) that
/// narrows where it cuts. The setup calls it through `CalculateInFrame`,
/// which hands over the setup's whole program-zero frame. `CMachineOp2D`
/// works on the stock box and on outlines the user picked (`ContourRef`); its
/// `Calculate` receives only the box and the origin.
///
/// Calculation contract (both forms): mark dirty and drop the previous
/// moves; return false when the operation cannot work; compute the moves in
/// the setup's frame, inside the box in x and y (and the region, for 3-D
/// operations) and between its lowest and highest z; step the progress node
/// and return false as soon as its tree is killed; on success store the
/// moves, `ClearDirty` and return true. A failed or cancelled calculation
/// leaves the operation dirty.
///
/// Units: millimetres inside a calculation.
///
/// Thread rules: `Calculate` runs on the setup calculation's worker thread;
/// a `MachiningContext` lives on that thread's stack for the call and the
/// link methods reading it run on the same thread.

#include "camlib/ops/CMachineOp.h"
#include "camlib/paths/LinkMethod.h"
#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"

#include <memory>
#include <string>
#include <vector>

class CTransform;
namespace tl {
class cl_geometry;
class cl_net;
} // namespace tl

namespace MachineRegion {
class Polylines;
} // namespace MachineRegion

/// An outline picked for a 2-D operation. Stored as {"path", "uuid",
/// "flip"}; the offset loops are a calculation result and are not stored.
struct ContourRef
{
    /// `path` copied, no offset loops, empty uuid, flip false.
    explicit ContourRef(const CPolylinef& path);

    /// Empties the offset list, then offsets the path by `d` (by -d when
    /// flipped) with `clipper_poly2::OffsetPolyline` into it: a positive `d`
    /// moves an outline inward, rounded joins. Returns that routine's result.
    /// Lengths in the path's unit.
    bool Offset(double d);

    /// {"path": array of point objects, "uuid": text, "flip": boolean}.
    json_value ToJson() const;
    /// Reads "path" (an array of points; items that are not points are
    /// skipped; a path with a coordinate beyond `tl::kMaxCoordinateMM` or
    /// not finite is refused whole), "uuid" (a string) and "flip" (a
    /// boolean or a number). Each
    /// member that is absent or of an unusable kind leaves its field as it
    /// was; the result is true only when all three were read. The offset
    /// list is left alone.
    bool FromJson(const json_value& value);

    /// The picked outline.
    CPolylinef m_path;
    /// Loops of the last `Offset`; not stored.
    std::vector<CPolylinef> m_offset;
    /// Id of the polyline the outline was picked from.
    std::string m_uuid;
    /// Offset to the other side.
    bool m_flip = false;
};

/// What a 3-D operation hands its link methods and its own routines during
/// one calculation. It is the link methods' `LinkContext` (so it passes
/// straight to `ParallelPathLinker::Make` and `ClearanceLinker::Make`); the
/// fields read:
///
/// | field                 | meaning                                          |
/// |-----------------------|--------------------------------------------------|
/// | `m_target`            | drop target, the setup's cutter-location geometry |
/// | `m_region`            | machining region of the links' inside test        |
/// | `m_point`             | program-zero origin passed to `Calculate`         |
/// | `m_length`            | the operation's tolerance where it fills it (0.01)|
/// | `m_floorZ`            | lowest z of the box: floor of link drops          |
/// | `m_topZ`              | highest z of the box: links stay below it         |
/// | `m_simplifyTolerance` | tolerance for simplifying link polylines          |
/// | `m_cutter`            | the operation's cutter in millimetres             |
/// | `m_refineStep`        | the operation's cut tolerance                     |
/// | `m_dropStep`          | sample spacing along a link drop (the net step)   |
///
/// Lengths in millimetres. Lives on the stack of `Calculate`; the region is
/// not owned and must outlive the record's use.
struct MachiningContext : LinkContext
{
    /// No target, no region, zero at the origin, tolerance 0.01, a default
    /// cutter, every other number 0.
    MachiningContext() = default;

    /// Stores the drop target (shared).
    void SetTarget(std::shared_ptr<tl::cl_geometry> target);
};

class CMachineOp3D : public CMachineOp
{
public:
    CMachineOp3D() = default;

    bool Is3D() const final { return true; }

    /// Computes the moves (see the contract above). `geometry` and `net` are
    /// shared with the setup's other operations; the net may be rebuilt for
    /// the operation's own step, and temporary objects added to the geometry
    /// must be removed before returning. `box` is the setup's machining box,
    /// `region` the setup's region (copy it to combine it with anything),
    /// `zero` the program-zero origin; all in the setup's frame, millimetres.
    virtual bool Calculate(const std::shared_ptr<tl::cl_geometry>& geometry,
                           const std::shared_ptr<tl::cl_net>& net, tl::Bounds box,
                           const MachineRegion::Polylines& region, Point zero,
                           const std::shared_ptr<tl::progress>& progress) = 0;
    /// The setup's call: `Calculate` in the setup's program-zero frame
    /// `frame`, which takes a point p of the job to `frame.ApplyInverse(p)`.
    /// The geometry, net, box and region come in that frame already, so this
    /// base hands `Calculate` only the frame's origin as `zero`; an operation
    /// that holds points of the job of its own overrides it to take them
    /// through the whole frame (a turned-over setup mirrors Y and Z).
    virtual bool CalculateInFrame(const std::shared_ptr<tl::cl_geometry>& geometry,
                                  const std::shared_ptr<tl::cl_net>& net, tl::Bounds box,
                                  const MachineRegion::Polylines& region, const CTransform& frame,
                                  const std::shared_ptr<tl::progress>& progress);
    /// Copies both polyline lists into the operation's own region (a region
    /// without outer polylines restricts nothing), marks dirty, returns true.
    virtual bool SetRegion(const MachineRegion::Polylines& region) = 0;
    /// Empties the operation's own region and marks dirty.
    virtual void ClearRegion() = 0;
};

class CMachineOp2D : public CMachineOp
{
public:
    CMachineOp2D() = default;

    bool Is3D() const final { return false; }

    /// Computes the moves (see the contract above) inside `box` (setup
    /// frame, millimetres) with `zero` the program-zero origin.
    virtual bool Calculate(tl::Bounds box, Point zero, const std::shared_ptr<tl::progress>& progress) = 0;
    /// Appends a copy to the contour list and marks dirty.
    virtual void AddContour(const ContourRef& contour) = 0;
    /// The contour list, owned by the operation, for reading and editing by
    /// the contour commands.
    virtual std::vector<ContourRef>* GetContours() = 0;
    /// Empties the contour list and marks dirty.
    virtual void ClearContours() = 0;
    /// Stores the step down and marks dirty; this base ignores the value.
    virtual void SetStepdown(Dimension stepdown);
    /// `SetStepdown` of `mm` millimetres.
    virtual void SetStepdownMM(double mm);
    /// Step down; 0 inch in this base.
    virtual Dimension GetStepdown() const;
    /// Stores the step over (and, in most classes, marks dirty); this base
    /// ignores the value.
    virtual void SetStepover(Dimension stepover);
    /// `SetStepover` of `mm` millimetres.
    virtual void SetStepoverMM(double mm);
    /// Step over; 0 inch in this base.
    virtual Dimension GetStepover() const;
};
