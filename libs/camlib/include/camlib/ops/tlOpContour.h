#pragma once
/// 2-D contour: cuts along picked outlines, offset by the tool radius to
/// the side each `ContourRef` chooses (inside, or outside when flipped), from
/// the top of the machining box down to each path's own height in equal
/// passes of at most one step down. The offset loops run counter-clockwise,
/// so an inside cut climbs and an outside cut is conventional. A 2-D
/// operation (JSON type "contour", defaults key "contourDefaults"); it has
/// no step over.
///
/// Units: lengths and rates are `Dimension` values; the calculation works in
/// millimetres.
///
/// Thread rules: as every operation (camlib/CMachineOp.h).

#include "camlib/ops/MachineOpCommon.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMove;
class CTool;

class tlOpContour : public MachineOp2DCommon
{
public:
    /// Dirty, enabled and visible; rates 1 inch per minute, tolerance 0.001
    /// inch, 5000 rpm, the default tool, the step down unset (one pass down to
    /// each path's height).
    tlOpContour();

    /// The rule the step down is stored under.
    static constexpr LengthRule kStepdownRule = LengthRule::StepOrUnset();

    /// The registry's factory: a new contour operation.
    static std::shared_ptr<CMachineOp> Create();

    bool Output(COutput* out, const std::shared_ptr<tl::progress>& progress) override;
    std::wstring GetDefaultName() const override;
    /// Empties the moves; does not mark dirty.
    void ClearResults() override;
    /// Every member copied (the same id); no moves.
    std::shared_ptr<CMachineOp> Clone() const override;
    bool IsNotRoughing() const override { return true; }
    const char* GetDefaultsKey() const override { return "contourDefaults"; }
    /// The common members ("enabled" as 1 or 0) and "stepdown",
    /// "entryAngle" and "contours".
    json_value ToJson() const override;
    /// Reads every member it knows, each through its setter; an absent or
    /// ill-typed member leaves its value. Lengths must be JSON doubles. The
    /// tool becomes the one stored under "tool" (a blank tool, which cannot
    /// cut, when that is missing or incomplete). The contour list is
    /// replaced by the stored one. Always true.
    bool FromJson(const json_value& value) override;
    const char* GetTypeName() const override { return "contour"; }

    /// Offsets every contour by the tool radius, moves the loops by minus
    /// `zero` into the setup frame (mm) and cuts each, closed, from the top
    /// of `box` down to its own height. False, with no moves and the
    /// operation dirty, when there is no usable tool (logged) or the
    /// progress tree was killed by the time it is done.
    bool Calculate(tl::Bounds box, Point zero, const std::shared_ptr<tl::progress>& progress) override;
    /// Stores the step down under `kStepdownRule` and marks dirty:
    /// the unset length (one pass per path) or a positive length.
    void SetStepdown(Dimension stepdown) override;
    Dimension GetStepdown() const override { return m_stepdown; }

    /// Degrees; stored and saved, the calculation plunges straight.
    double GetEntryAngle() const { return m_entryAngle; }
    /// Stores the entry angle and marks dirty; a value that is not a finite
    /// number is ignored.
    void SetEntryAngle(double degrees);

private:
    double m_entryAngle = 0.0;
    std::vector<std::shared_ptr<CMove>> m_moves;
    Dimension m_stepdown;
};
