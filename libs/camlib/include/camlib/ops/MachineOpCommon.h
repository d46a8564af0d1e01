#pragma once
/// `MachineOpCommon`: the settings every kind of operation has, kept once.
///
/// Every operation class derives from `MachineOpCommon<CMachineOp2D>` or
/// `MachineOpCommon<CMachineOp3D>`, which holds its tool, spindle speed,
/// feed and plunge rates, tolerance and enabled and visible flags and
/// implements their accessors. The limits the values keep are also here:
/// the setters refuse what a calculation or the G-code cannot use, both
/// when a value is set and when the stored form is read, since `FromJson`
/// goes through the same setters. The steps and the stock to leave live in
/// the classes that have them, stored through `StoreLength` under the
/// class's own `LengthRule`.
///
/// Units: lengths and rates are `Dimension` values (the stored form writes
/// millimetres); the limits are in millimetres.
///
/// Thread rules: as every operation (camlib/CMachineOp.h). `GetToolConst`
/// only reads, so the toolpath writer may call it from its thread while
/// nothing changes the operation.

#include "camlib/ops/MachineOpBases.h"
#include "camlib/paths/MachineRegion.h"
#include "tl/geometry/coordinate_limits.h"

#include <cstdint>
#include <memory>
#include <vector>

/// How `SetTool` takes the tool it is handed.
enum class ToolRule
{
    /// An empty pointer is ignored; any other tool is stored.
    IgnoreEmpty,
    /// An empty pointer or an invalid tool is replaced by `CTool::MakeDefault`.
    DefaultForInvalid,
    /// Whatever is handed over is stored, an empty pointer included.
    StoreAny,
};

/// Which lengths a step or stock-to-leave setter keeps. Every rule refuses
/// NaN, infinities and magnitudes above `tl::kMaxCoordinateMM`: a longer
/// step has no meaning inside the largest part and overflows the region
/// layer. A refused value leaves the stored one.
struct LengthRule
{
    enum Kind
    {
        /// Positive lengths; 0 and below are refused.
        Positive,
        /// The unset length (one pass) or a positive length.
        PositiveOrUnset,
        /// Any length; 0 and below are stored as they are.
        Any,
    };

    Kind kind = Positive;
    /// A positive length below this is raised to it. For the steps it is
    /// at least one unit of the region layer: a smaller offset rounds to no
    /// offset at all and a clearing loop would never shrink its rings.
    double minMM = kMinStepMM;
    /// Lengths below `minMM`, 0 and negative ones included, are raised to it
    /// (instead of only the positive ones).
    bool raiseAll = false;

    /// The smallest positive step the operations keep, in millimetres: one
    /// unit of the region layer.
    static constexpr double kMinStepMM = tl::kRegionUnitMM;

    /// A step over or step down.
    static constexpr LengthRule Step() { return {Positive, kMinStepMM, false}; }
    /// A step down where the unset length means one pass to full depth.
    static constexpr LengthRule StepOrUnset() { return {PositiveOrUnset, kMinStepMM, false}; }
    /// A length with no sign rule whose positive values are still steps.
    static constexpr LengthRule AnyStep() { return {Any, kMinStepMM, false}; }
    /// A length of any sign, such as a stock to leave.
    static constexpr LengthRule AnyLength() { return {Any, 0.0, false}; }
    /// A finite length raised to at least `mm`.
    static constexpr LengthRule AtLeast(double mm) { return {Any, mm, true}; }

    /// True when a setter under this rule stores `value` (raised where the
    /// rule says); false when it leaves the stored length. Dialogs ask this
    /// before they hand a typed length over, so that it is refused there.
    bool Keeps(const Dimension& value) const;
};

/// The constructor values of the common settings of one class.
struct CommonDefaults
{
    Dimension feedRate;
    Dimension plungeRate;
    Dimension tolerance;
    int32_t rpm = 5000;
    std::shared_ptr<CTool> tool;
    ToolRule toolRule = ToolRule::IgnoreEmpty;
};

/// How a class reads the common members of its stored form.
struct CommonForm
{
    /// Numbers may come as other JSON kinds (integers, strings, flags).
    bool convertNumbers = true;
    /// The enabled flag may come as a number.
    bool convertEnabled = true;
    /// The class stores "feedrate".
    bool withFeedRate = true;
};

template <class Kind>
class MachineOpCommon : public Kind
{
public:
    /// The stored tool, as it is; never repairs it.
    std::shared_ptr<CTool> GetToolConst() const override { return m_tool; }
    /// The stored tool (see the class for a repairing override).
    std::shared_ptr<CTool> GetTool() override { return m_tool; }
    /// Stores the tool under the class's `ToolRule`; a stored tool's spindle
    /// speed becomes the operation's (`SetRPM`). Marks dirty in every case.
    void SetTool(std::shared_ptr<CTool> tool) override;
    int32_t GetRPM() const override { return m_rpm; }
    /// Does not mark dirty.
    void SetRPM(int32_t rpm) override { m_rpm = rpm; }
    Dimension GetFeedRate() const override { return m_feedRate; }
    /// The unset length, NaN and infinities are ignored; does not mark dirty.
    void SetFeedRate(Dimension rate) override;
    Dimension GetPlungeRate() const override { return m_plungeRate; }
    /// The unset length, NaN and infinities are ignored; does not mark dirty.
    void SetPlungeRate(Dimension rate) override;
    Dimension GetTolerance() const override { return m_tolerance; }
    /// Stores `ClampTolerance(tolerance)`; an infinite tolerance or one above
    /// `tl::kMaxCoordinateMM` is ignored. Marks dirty in every case.
    void SetTolerance(Dimension tolerance) override;
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    void SetVisible(bool visible) override { m_visible = visible; }
    bool IsVisible() const override { return m_visible; }

protected:
    explicit MachineOpCommon(const CommonDefaults& defaults);

    /// Stores `value` in `field` when `rule` keeps it (raised to the rule's
    /// minimum where it says so). True when `field` was written.
    static bool StoreLength(Dimension& field, const Dimension& value, LengthRule rule);
    /// `StoreLength` for a length held as millimetres (the unset length is
    /// never stored in one).
    static bool StoreLengthMM(double& field, const Dimension& value, LengthRule rule);

    /// Reads "tolerance", "feedrate" (when the form has it), "plungerate",
    /// "rpm" (unsigned with conversion; a speed above 2^31 - 1, which is
    /// also what a stored negative one becomes, is ignored), "enabled",
    /// "uuid" and "description", each through its setter; a member that is
    /// absent or of an unusable kind leaves its value. True when the counted
    /// members (all but "uuid" and "description") were of a usable kind.
    bool ReadCommonMembers(const json_value& value, CommonForm form);
    /// The tool stored under "tool": a blank tool (which cannot cut) when
    /// the member is absent or incomplete, and `read` then false.
    static std::shared_ptr<CTool> ReadStoredTool(const json_value& value, bool* read = nullptr);
    /// Stores `value` and marks dirty: the plain setters of parameters that
    /// shape the toolpath.
    template <class T>
    void StoreAndMarkDirty(T& field, const T& value)
    {
        field = value;
        this->SetDirty();
    }
    /// Copies tool (shared), spindle speed, rates, tolerance and the enabled
    /// flag from `other`; not the visible flag, id, name or dirty flag.
    void CopyCommonSettings(const MachineOpCommon& other);

    std::shared_ptr<CTool> m_tool;
    Dimension m_feedRate;
    Dimension m_plungeRate;
    Dimension m_tolerance;
    int32_t m_rpm;
    bool m_enabled = true;
    bool m_visible = true;

private:
    ToolRule m_toolRule;
};

extern template class MachineOpCommon<CMachineOp2D>;
extern template class MachineOpCommon<CMachineOp3D>;

/// The common part of the 2-D operations: the common settings and the list
/// of picked contours.
class MachineOp2DCommon : public MachineOpCommon<CMachineOp2D>
{
public:
    /// Appends a copy and marks dirty.
    void AddContour(const ContourRef& contour) override;
    std::vector<ContourRef>* GetContours() override { return &m_contours; }
    /// Empties the list and marks dirty.
    void ClearContours() override;

protected:
    using MachineOpCommon::MachineOpCommon;

    std::vector<ContourRef> m_contours;
};

/// The common part of the 3-D operations that narrow their cutting to a
/// region of their own: the common settings and that region.
class MachineOp3DCommon : public MachineOpCommon<CMachineOp3D>
{
public:
    /// Copies both polyline lists, marks dirty, returns true.
    bool SetRegion(const MachineRegion::Polylines& region) override;
    /// Empties the region and marks dirty.
    void ClearRegion() override;
    /// The operation's own region, in job coordinates.
    const MachineRegion::Polylines& GetRegion() const { return m_region; }

protected:
    using MachineOpCommon::MachineOpCommon;

    MachineRegion::Polylines m_region;
};
