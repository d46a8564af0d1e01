#pragma once
/// `tlOpFinish`: one entry of a setup's operation list that finishes the
/// whole part with the same tool in three passes: waterline passes on the
/// steep surfaces, parallel passes over the region and pencil passes along
/// the inside corners, calculated and written in that order. The finish type
/// 1 leaves the parallel passes out.
///
/// The three parts are owned by this operation alone: they never appear in
/// an operation list and are not stored on their own. Each setter of this
/// class stores its value and hands it to the parts that use it through
/// their own setters, so each part keeps its own copy.
///
/// JSON type name "compositefinish", defaults key "compositeFinishDefaults".
///
/// Units: lengths are `Dimension`s; millimetres inside a calculation and in
/// the stored form. Angles in degrees.
///
/// Thread rules: as every operation (camlib/CMachineOp.h). The parts are
/// calculated one after another on the calling thread.

#include "camlib/ops/MachineOpCommon.h"
#include "camlib/paths/MachineRegion.h"
#include "tl/core/dimension.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CTool;
class tlOpParallelFinish;
class tlOpPencil;
class tlOpWaterline;

class tlOpFinish : public MachineOp3DCommon
{
public:
    /// Rates 10 inch per minute, tolerance 0.001 inch, step over and step
    /// down 0.1 inch, 5000 rpm, direction 0, finish type 0, maximum angle
    /// 45, the top machined, enabled and visible, the default tool, no
    /// region; the parts set up accordingly (waterline depth first without
    /// arc fitting, pencil without cutout-only and arc fitting, all three
    /// enabled). Dirty.
    tlOpFinish();
    ~tlOpFinish() override;
    tlOpFinish(const tlOpFinish&) = delete;
    tlOpFinish& operator=(const tlOpFinish&) = delete;

    /// A new operation with the defaults, for the registry.
    static std::shared_ptr<CMachineOp> Create();

    // ---- CMachineOp ----

    /// Nothing but a finished progress when not both visible and enabled.
    /// Otherwise writes the comment "Finish Operation", then the waterline,
    /// parallel and pencil parts on three equal children of `progress`;
    /// false as soon as a part fails or the tree is killed.
    bool Output(COutput* out, const std::shared_ptr<tl::progress>& progress) override;
    /// "3D Finish Operation" for finish type 0, "2.5D Finish Operation" for
    /// 2, "2D Finish Operation" otherwise; translated.
    std::wstring GetDefaultName() const override;
    /// Empties the moves of the three parts; does not mark dirty.
    void ClearResults() override;
    /// A non-null tool is stored and handed to the three parts (each takes
    /// its spindle speed; this operation's own speed stays). Marks dirty in
    /// every case.
    void SetTool(std::shared_ptr<CTool> tool) override;
    /// Also sets the parts' spindle speed; does not mark dirty.
    void SetRPM(int32_t rpm) override;
    /// Same id, settings, tool (shared) and region; parts of its own with
    /// the settings of these parts; no moves.
    std::shared_ptr<CMachineOp> Clone() const override;
    /// Also sets the parts' feed rate; does not mark dirty.
    void SetFeedRate(Dimension rate) override;
    /// Also sets the parts' plunge rate; does not mark dirty.
    void SetPlungeRate(Dimension rate) override;
    /// Never below 0.001 mm; handed to the parts; marks dirty.
    void SetTolerance(Dimension tolerance) override;
    /// Also sets the parts' flags. (`SetEnabled` stores the flag only: the
    /// parts stay enabled.)
    void SetVisible(bool visible) override;
    bool IsNotRoughing() const override { return true; }
    const char* GetDefaultsKey() const override { return "compositeFinishDefaults"; }
    /// Members "type", "tolerance", "stepover", "stepdown", "feedrate",
    /// "plungerate" (millimetres), "finishType", "maxAngle" (degrees),
    /// "enabled", "rpm", "dontMachineTop", "uuid", "description", "tool"
    /// (when set) and "direction" (0, 1 or 2; any other stored value as 0).
    /// The parts are not written.
    json_value ToJson() const override;
    /// Reads the members of `ToJson` through this class's setters, so the
    /// parts receive them; numbers and flags with conversion. An absent or
    /// unusable member keeps its setting, except "direction", which then
    /// becomes 0 (as does a value other than 0, 1 or 2). "maxAngle" is
    /// clamped to [0, 90]. The tool is replaced by the one read, even when
    /// that read fails (the operation then refuses to calculate). Always
    /// true.
    bool FromJson(const json_value& value) override;
    const char* GetTypeName() const override { return "compositefinish"; }

    // ---- CMachineOp3D ----

    /// Disabled: finishes `progress` and returns true, the parts untouched.
    /// Otherwise calculates the waterline, parallel (not for finish type 1,
    /// whose parallel part is emptied instead) and pencil parts with the
    /// given arguments on three equal children of `progress`, stopping with
    /// false at the first part that fails or when the tree is killed; the
    /// operation then stays dirty and earlier parts keep their moves. False,
    /// computing nothing, without a valid tool (logged as an error).
    /// Clears the dirty flag after a complete run.
    bool Calculate(const std::shared_ptr<tl::cl_geometry>& geometry, const std::shared_ptr<tl::cl_net>& net,
                   tl::Bounds box, const MachineRegion::Polylines& region, Point zero,
                   const std::shared_ptr<tl::progress>& progress) override;

    // ---- settings of this kind (setters mark dirty unless said) ----

    Dimension GetStepover() const;
    /// Handed to the parallel part; a step over it refuses leaves the
    /// current one.
    void SetStepover(Dimension stepover);
    Dimension GetStepdown() const;
    /// Handed to the waterline part; this operation keeps what the part
    /// keeps.
    void SetStepdown(Dimension stepdown);
    /// The dividing angle in degrees: the waterline part machines only
    /// surfaces steeper than it (its minimum angle).
    double GetMaxAngle() const;
    void SetMaxAngle(double degrees);
    /// Parallel pass direction: 0 along X, 1 along Y, anything else both.
    int32_t GetDirection() const;
    void SetDirection(int32_t direction);
    /// Leave out the parallel passes at the top of the machining box.
    bool GetDontMachineTop() const;
    void SetDontMachineTop(bool dontMachineTop);
    /// 0 three-dimensional, 1 without the parallel part, 2 two-and-a-half
    /// dimensional (calculated as 0). Does not mark dirty.
    int32_t GetFinishType() const;
    void SetFinishType(int32_t finishType);

    /// The parts, owned by this operation; for reading their state.
    const tlOpWaterline& GetWaterline() const { return *m_waterline; }
    const tlOpParallelFinish& GetParallel() const { return *m_parallel; }
    const tlOpPencil& GetPencil() const { return *m_pencil; }

private:
    /// The waterline, parallel and pencil parts, in that order.
    std::array<CMachineOp*, 3> Parts() const;

    std::unique_ptr<tlOpWaterline> m_waterline;
    std::unique_ptr<tlOpParallelFinish> m_parallel;
    std::unique_ptr<tlOpPencil> m_pencil;
    Dimension m_stepover;
    Dimension m_stepdown;
    int32_t m_direction = 0;
    int32_t m_finishType = 0;
    double m_maxAngle = -1.0;
    bool m_dontMachineTop = false;
};
