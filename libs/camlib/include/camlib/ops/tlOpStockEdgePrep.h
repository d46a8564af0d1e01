#pragma once
/// Stock-edge preparation: runs the cutter around a rectangle lying the X
/// and Y margins inside the edges of the machining box, so that the
/// cutter's inner edge follows those lines, from the top of the box down to
/// a maximum depth in equal passes of at most one step down. The rectangle
/// runs counter-clockwise seen from above. A 2-D operation (JSON type
/// "stockEdgePrep", defaults key "stockEdgePrepDefaults").
///
/// Units: every length of `StockEdgePrepSettings` in millimetres, rates in
/// millimetres per minute.
///
/// Thread rules: as every operation (camlib/CMachineOp.h).

#include "camlib/ops/MachineOpCommon.h"
#include "tl/geometry/Polyline.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMove;
class CTool;
class MachineDefinition;
class Material;

/// Every parameter of a stock-edge preparation, as the operation, its dialog
/// and the commands exchange them. Copies share the tool.
struct StockEdgePrepSettings
{
    /// Cutting feed, mm per minute.
    double feedrate = 1000.0;
    /// Plunge feed, mm per minute.
    double plungerate = 300.0;
    /// mm; stored and saved only.
    double tolerance = 0.025;
    int32_t rpm = 10000;
    /// Degrees; stored and saved only.
    double entryAngle = 0.0;
    /// mm; stored and saved only.
    double stepover = 3.0;
    /// Largest depth of one pass, mm; 0 or less counts as 1 mm.
    double stepdown = 2.0;
    /// Depth below the top of the box, mm.
    double maxDepth = 2.0;
    /// Distance of the cutter's inner edge from the box's X edges, mm.
    double xMargin = 2.0;
    /// Distance of the cutter's inner edge from the box's Y edges, mm.
    double yMargin = 2.0;
    /// The cutter; the operation's constructor sets the default tool.
    std::shared_ptr<CTool> tool;
};

class tlOpStockEdgePrep : public MachineOp2DCommon
{
public:
    /// Dirty, enabled and visible, the defaults of `StockEdgePrepSettings`
    /// with the default tool (`CTool::MakeDefault`).
    tlOpStockEdgePrep();

    /// The registry's factory: a new stock-edge preparation.
    static std::shared_ptr<CMachineOp> Create();

    bool Output(COutput* out, const std::shared_ptr<tl::progress>& progress) override;
    std::wstring GetDefaultName() const override;
    /// Empties the moves; does not mark dirty.
    void ClearResults() override;
    /// Every member copied (the same id); no moves.
    std::shared_ptr<CMachineOp> Clone() const override;
    bool IsNotRoughing() const override { return true; }
    const char* GetDefaultsKey() const override { return "stockEdgePrepDefaults"; }
    /// The common members ("enabled" as 1 or 0) and "stepdown", "stepover",
    /// "entryAngle", "xMargin", "yMargin", "maxDepth" and "contours".
    json_value ToJson() const override;
    /// Reads every member it knows, each through its setter; an absent or
    /// ill-typed member leaves its value. Lengths must be JSON doubles. The
    /// tool becomes the one stored under "tool" (a blank tool, which cannot
    /// cut, when that is missing or incomplete). Stored contours are
    /// appended. Always true.
    bool FromJson(const json_value& value) override;
    const char* GetTypeName() const override { return "stockEdgePrep"; }

    /// Cuts the rectangle inside `box` (setup frame, mm) from its top down
    /// to the maximum depth, never below its bottom. False, with no moves
    /// and the operation dirty, when there is no usable tool (logged) or the
    /// progress tree was killed by the time it is done. `zero` is not used.
    bool Calculate(tl::Bounds box, Point zero, const std::shared_ptr<tl::progress>& progress) override;
    /// Stored in mm and marks dirty; a length `LengthRule::AnyStep` refuses
    /// is ignored. The contours, which the calculation does not use, are
    /// stored with the operation.
    void SetStepdown(Dimension stepdown) override;
    Dimension GetStepdown() const override { return Dimension::FromMM(m_stepdown); }
    /// As `SetStepdown`.
    void SetStepover(Dimension stepover) override;
    Dimension GetStepover() const override { return Dimension::FromMM(m_stepover); }

    /// Stores the maximum depth (mm) and marks dirty, only when it differs
    /// from the stored one; a value that is not a finite number is ignored.
    void SetMaxDepth(double mm);
    /// Stores both margins (mm) and marks dirty; values that are not finite
    /// numbers are ignored.
    void SetMargins(double x, double y);
    /// Replaces the settings, tool included, and marks dirty. Lengths that
    /// are not finite numbers keep their current values; the tolerance is
    /// kept at 0.001 mm or more.
    void SetSettings(const StockEdgePrepSettings& settings);
    /// A copy of the settings (the tool shared).
    StockEdgePrepSettings GetSettings() const;
    /// Degrees; stored and saved, the calculation plunges straight.
    double GetEntryAngle() const { return m_entryAngle; }
    /// Stores the entry angle and marks dirty; a value that is not a finite
    /// number is ignored.
    void SetEntryAngle(double degrees);
    /// With a tool: the feeds and speeds proposed for it on `machine` in
    /// `material` become the tool, rates, spindle speed, step over and step
    /// down of the operation. When the proposal fails (it has no feed rate)
    /// only the tool is taken. An empty tool changes nothing.
    void ApplyFeedsAndSpeedsForTool(const MachineDefinition& machine, const Material& material,
                                    const std::shared_ptr<CTool>& tool);
    /// `ApplyFeedsAndSpeedsForTool` with the operation's own tool.
    void ApplyFeedsAndSpeeds(const MachineDefinition& machine, const Material& material);

    /// The rectangle of the last calculation, closed, at z 0.
    const CPolyline& GetRectangle() const { return m_rectangle; }

private:
    double m_entryAngle;
    double m_stepover;
    double m_stepdown;
    double m_maxDepth;
    double m_xMargin;
    double m_yMargin;
    std::vector<std::shared_ptr<CMove>> m_moves;
    CPolyline m_rectangle;
};
