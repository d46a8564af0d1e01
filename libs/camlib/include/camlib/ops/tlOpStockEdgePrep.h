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

#include "camlib/ops/StockPassOp.h"
#include "tl/geometry/Polyline.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMove;
class CTool;

/// Every parameter of a stock-edge preparation, as the operation, its dialog
/// and the commands exchange them (step down 2 mm by default; 0 or less
/// counts as 1 mm; tolerance and step over stored and saved only). Copies
/// share the tool.
struct StockEdgePrepSettings : StockPassSettings
{
    StockEdgePrepSettings() { stepdown = 2.0; }

    /// Distance of the cutter's inner edge from the box's X edges, mm.
    double xMargin = 2.0;
    /// Distance of the cutter's inner edge from the box's Y edges, mm.
    double yMargin = 2.0;
};

class tlOpStockEdgePrep : public StockPassOp
{
public:
    /// Dirty, enabled and visible, the defaults of `StockEdgePrepSettings`
    /// with the default tool (`CTool::MakeDefault`).
    tlOpStockEdgePrep();

    /// The rule the step over and the step down are stored under.
    static constexpr LengthRule kStepRule = LengthRule::AnyStep();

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
    /// Step over and step down keep `kStepRule`. The contours,
    /// which the calculation does not use, are stored with the operation.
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

    /// The rectangle of the last calculation, closed, at z 0.
    const CPolyline& GetRectangle() const { return m_rectangle; }

private:
    double m_xMargin = 2.0;
    double m_yMargin = 2.0;
    std::vector<std::shared_ptr<CMove>> m_moves;
    CPolyline m_rectangle;
};
