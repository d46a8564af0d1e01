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

#include "camlib/ops/StockPassOp.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMove;
class CTool;

/// The parameters of a facing operation and of its dialog (step down 1 mm
/// by default). A plain value: copies share the tool.
struct FaceSettings : StockPassSettings
{
    /// Distance machined around the stock, mm; stored and edited only.
    double extraDistance = 0.0;
};

class tlOpFace : public StockPassOp
{
public:
    /// Dirty, enabled and visible, the defaults of `FaceSettings` with the
    /// default tool (`CTool::MakeDefault`).
    tlOpFace();

    /// The rule the step over and the step down are stored under.
    static constexpr LengthRule kStepRule = LengthRule::Step();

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

    /// Step over and step down keep `kStepRule`. Faces the box
    /// (setup frame, mm) from its top down to the facing depth,
    /// never below its bottom. False, with no moves and the operation dirty,
    /// when there is no usable tool (logged) or the progress tree was killed.
    /// `zero` is not used.
    bool Calculate(tl::Bounds box, Point zero, const std::shared_ptr<tl::progress>& progress) override;
    /// A copy of the parameters (the tool shared). The contours, which the
    /// calculation does not use, are stored with the operation.
    FaceSettings GetSettings() const;
    /// Replaces the parameters, tool included, and marks dirty. Values the
    /// calculation cannot work with (a step over or step down that is not a
    /// positive number, a facing depth or rate that is not a finite number)
    /// keep their current values; the tolerance is kept at 0.001 mm or more.
    void SetSettings(const FaceSettings& settings);

    /// The facing paths of the last calculation at z 0, as the facing job
    /// returned them.
    const std::vector<CPolyline>& GetPasses() const { return m_passes; }

private:
    double m_extraDistance = 0.0;
    std::vector<std::shared_ptr<CMove>> m_moves;
    std::vector<CPolyline> m_passes;
};
