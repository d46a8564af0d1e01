#pragma once
/// 2-D pocket: clears the inside of picked outlines with concentric offset
/// rings, the first one tool radius in from the outlines and every further
/// one a step over apart, and cuts every resulting path in equal depth
/// passes from the top of the machining box down to the depth of the
/// outlines. Islands are outlines inside outlines (even-odd rule). Rings run
/// so that the cutter climbs: counter-clockwise along the outside,
/// clockwise around islands. A 2-D operation (JSON type "pocket", defaults
/// key "pocketDefaults").
///
/// Units: lengths and rates are `Dimension` values; the calculation works in
/// millimetres.
///
/// Thread rules: as every operation (camlib/CMachineOp.h).

#include "camlib/ops/MachineOpCommon.h"
#include "tl/geometry/Bounds.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMove;
class CTool;

class tlOpPocket : public MachineOp2DCommon
{
public:
    /// Dirty, enabled and visible; rates 1 inch per minute, tolerance 0.001
    /// inch, step over 0.1 inch, 1000 rpm, the default tool, the step down
    /// unset (one pass down to the outlines' depth).
    tlOpPocket();

    /// The rule the step down is stored under.
    static constexpr LengthRule kStepdownRule = LengthRule::StepOrUnset();

    /// The registry's factory: a new pocket operation.
    static std::shared_ptr<CMachineOp> Create();

    bool Output(COutput* out, const std::shared_ptr<tl::progress>& progress) override;
    std::wstring GetDefaultName() const override;
    /// Empties the moves; does not mark dirty.
    void ClearResults() override;
    /// Every member copied (the same id); no moves.
    std::shared_ptr<CMachineOp> Clone() const override;
    bool IsNotRoughing() const override { return true; }
    const char* GetDefaultsKey() const override { return "pocketDefaults"; }
    /// The common members ("enabled" as the number 1.0 or 0.0) and
    /// "stepdown", "stepover", "entryAngle" and "contours".
    json_value ToJson() const override;
    /// Reads every member it knows, each through its setter; an absent or
    /// ill-typed member leaves its value. Lengths must be JSON doubles. The
    /// tool becomes the one stored under "tool" (a blank tool, which cannot
    /// cut, when that is missing or incomplete). The contour list is
    /// replaced by the stored one. Always true.
    bool FromJson(const json_value& value) override;
    const char* GetTypeName() const override { return "pocket"; }

    /// Clears every pocket of the contours, moved by minus `zero` into the
    /// setup frame (mm), from the top of `box` down to the lowest point of
    /// the outlines, not below the box. False, with no moves and the
    /// operation dirty, when there is no usable tool (logged), the clearing
    /// fails or the progress tree was killed.
    bool Calculate(tl::Bounds box, Point zero, const std::shared_ptr<tl::progress>& progress) override;
    /// Stores the step down under `kStepdownRule` and marks dirty:
    /// the unset length (one pass to full depth) or a positive length.
    void SetStepdown(Dimension stepdown) override;
    Dimension GetStepdown() const override { return m_stepdown; }
    /// Stores the step over under `LengthRule::Step` and marks dirty.
    void SetStepover(Dimension stepover) override;
    Dimension GetStepover() const override { return m_stepover; }

private:
    Dimension m_stepover;
    /// Stored and saved; the calculation plunges straight.
    double m_entryAngle = 0.0;
    std::vector<std::shared_ptr<CMove>> m_moves;
    tl::Bounds m_box;
    Dimension m_stepdown;
};
