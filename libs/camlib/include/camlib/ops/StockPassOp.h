#pragma once
/// `StockPassOp`: what facing and stock-edge preparation share. Both cut
/// flat passes from the top of the machining box down to a maximum depth in
/// steps of at most one step down, keep their lengths in millimetres and
/// exchange their parameters with their dialogs as one settings value
/// (`StockPassSettings` and the class's own settings derived from it).
///
/// Units: lengths in millimetres, rates in millimetres per minute.
///
/// Thread rules: as every operation (camlib/CMachineOp.h).

#include "camlib/ops/MachineOpCommon.h"

#include <cstdint>
#include <memory>

class CTool;
class MachineDefinition;
class Material;

/// The parameters both stock-pass operations have. A plain value: copies
/// share the tool.
struct StockPassSettings
{
    /// Cutting feed, mm per minute.
    double feedrate = 1000.0;
    /// Plunge feed, mm per minute.
    double plungerate = 300.0;
    /// Calculation tolerance, mm.
    double tolerance = 0.025;
    /// Spindle speed, revolutions per minute.
    int32_t rpm = 10000;
    /// Degrees; stored and edited only, the calculations plunge straight.
    double entryAngle = 0.0;
    /// Distance between neighbouring passes, mm.
    double stepover = 3.0;
    /// Depth of one level, mm.
    double stepdown = 1.0;
    /// Depth below the top of the box, mm.
    double maxDepth = 2.0;
    /// The cutter; may be empty.
    std::shared_ptr<CTool> tool;
};

class StockPassOp : public MachineOp2DCommon
{
public:
    /// Stores the step down under the class's step rule and marks dirty.
    void SetStepdown(Dimension stepdown) override;
    Dimension GetStepdown() const override { return Dimension::FromMM(m_stepdown); }
    /// Stores the step over under the class's step rule and marks dirty.
    void SetStepover(Dimension stepover) override;
    Dimension GetStepover() const override { return Dimension::FromMM(m_stepover); }
    /// Stores the maximum depth (mm) and marks dirty, only when it differs
    /// from the stored one; a value that is not a finite number is ignored.
    void SetMaxDepth(double mm);
    /// With a tool: the feeds and speeds proposed for it on `machine` in
    /// `material` become the tool, rates, spindle speed, step over and step
    /// down of the operation. When the proposal fails (it has no feed rate)
    /// only the tool is taken. An empty tool changes nothing.
    void ApplyFeedsAndSpeedsForTool(const MachineDefinition& machine, const Material& material,
                                    const std::shared_ptr<CTool>& tool);
    /// `ApplyFeedsAndSpeedsForTool` with the operation's own tool.
    void ApplyFeedsAndSpeeds(const MachineDefinition& machine, const Material& material);

protected:
    /// The common settings and lengths of `defaults`, the default tool and
    /// `stepRule` for both steps.
    StockPassOp(const StockPassSettings& defaults, LengthRule stepRule);

    /// Fills the shared part of `settings` from the operation.
    void GetPassSettings(StockPassSettings& settings) const;
    /// Takes the shared part of `settings`, tool and spindle speed as they
    /// are; rates, tolerance and lengths that the setters refuse keep their
    /// values. Marks dirty.
    void SetPassSettings(const StockPassSettings& settings);
    /// Writes the common members ("enabled" as 1 or 0) and "stepdown",
    /// "stepover" and "entryAngle".
    json_value WritePassMembers() const;
    /// Reads the common members (lengths JSON doubles only), "stepdown",
    /// "stepover", "entryAngle" (with conversion, finite only) and
    /// "maxDepth", each through its setter or rule.
    void ReadPassMembers(const json_value& value);

    double m_entryAngle;
    double m_stepover;
    double m_stepdown;
    double m_maxDepth;

private:
    LengthRule m_stepRule;
};
