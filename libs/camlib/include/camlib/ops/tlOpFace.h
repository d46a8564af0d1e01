#pragma once
/// Facing: flattens the top of the stock with the zig-zag passes of the
/// facing pocket job over the whole machining box, repeated at equal depth
/// steps from the top of the box down to the facing depth. A 2-D operation
/// (JSON type "face", defaults key "faceDefaults"): it needs only the box.
///
/// Units: every length of `FaceSettings` in millimetres, rates in
/// millimetres per minute.
///
/// Thread rules: as every operation (camlib/CMachineOp.h): `Calculate` runs
/// on the setup calculation's worker thread while nothing else touches the
/// operation.

#include "camlib/ops/MachineOpCommon.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMove;
class CTool;
class MachineDefinition;
class Material;

/// The parameters of a facing operation and of its dialog. A plain value:
/// copies share the tool (it is never duplicated here).
struct FaceSettings
{
    /// Cutting feed, mm per minute.
    double feedrate = 1000.0;
    /// Plunge feed, mm per minute.
    double plungerate = 300.0;
    /// Calculation tolerance, mm.
    double tolerance = 0.025;
    /// Spindle speed, revolutions per minute.
    int32_t rpm = 10000;
    /// Stored and edited only; the calculation plunges straight.
    double entryAngle = 0.0;
    /// Distance between neighbouring passes, mm.
    double stepover = 3.0;
    /// Depth of one level, mm.
    double stepdown = 1.0;
    /// Distance machined around the stock, mm; stored and edited only.
    double extraDistance = 0.0;
    /// Depth faced off below the top of the box, mm.
    double maxDepth = 2.0;
    /// The cutter; may be empty.
    std::shared_ptr<CTool> tool;
};

class tlOpFace : public MachineOp2DCommon
{
public:
    /// Dirty, enabled and visible, the defaults of `FaceSettings` with the
    /// default tool (`CTool::MakeDefault`).
    tlOpFace();

    /// The registry's factory: a new facing operation.
    static std::shared_ptr<CMachineOp> Create();

    bool Output(COutput* out, const std::shared_ptr<tl::progress>& progress) override;
    std::wstring GetDefaultName() const override;
    /// Empties the moves (the passes stay); does not mark dirty.
    void ClearResults() override;
    /// Everything copied, id, name and dirty flag included; no moves.
    std::shared_ptr<CMachineOp> Clone() const override;
    bool IsNotRoughing() const override { return true; }
    const char* GetDefaultsKey() const override { return "faceDefaults"; }
    /// The common members ("enabled" as 1 or 0) and "stepdown", "stepover",
    /// "entryAngle", "extraDistance", "maxDepth" and "contours".
    json_value ToJson() const override;
    /// Reads every member it knows, each through its setter; an absent or
    /// ill-typed member leaves its value. Lengths must be JSON doubles. A
    /// missing or unreadable "tool" gives the facing default tool
    /// (`CTool::MakeFacingDefault`). Stored contours are appended. Always
    /// true.
    bool FromJson(const json_value& value) override;
    const char* GetTypeName() const override { return "face"; }

    /// Faces the box (setup frame, mm) from its top down to the facing depth,
    /// never below its bottom. False, with no moves and the operation dirty,
    /// when there is no usable tool (logged) or the progress tree was killed.
    /// `zero` is not used.
    bool Calculate(tl::Bounds box, Point zero, const std::shared_ptr<tl::progress>& progress) override;
    /// A step down that is not a positive length is ignored (see
    /// `LengthRule::Step`); marks dirty.
    void SetStepdown(Dimension stepdown) override;
    Dimension GetStepdown() const override { return Dimension::FromMM(m_stepdown); }
    /// A step over that is not a positive length is ignored (see
    /// `LengthRule::Step`); marks dirty.
    void SetStepover(Dimension stepover) override;
    Dimension GetStepover() const override { return Dimension::FromMM(m_stepover); }

    /// A copy of the parameters (the tool shared). The contours, which the
    /// calculation does not use, are stored with the operation.
    FaceSettings GetSettings() const;
    /// Replaces the parameters, tool included, and marks dirty. Values the
    /// calculation cannot work with (a step over or step down that is not a
    /// positive number, a facing depth or rate that is not a finite number)
    /// keep their current values; the tolerance is kept at 0.001 mm or more.
    void SetSettings(const FaceSettings& settings);
    /// Stores the facing depth (mm) and marks dirty, only when it differs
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

    /// The facing paths of the last calculation at z 0, as the facing job
    /// returned them.
    const std::vector<CPolyline>& GetPasses() const { return m_passes; }

private:
    double m_stepover;
    double m_stepdown;
    double m_entryAngle;
    double m_extraDistance;
    double m_maxDepth;
    std::vector<std::shared_ptr<CMove>> m_moves;
    std::vector<CPolyline> m_passes;
};
