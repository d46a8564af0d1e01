#pragma once
/// The toolpath output that records a setup's moves for the cut simulation:
/// every motion becomes a point-to-point move of the newest action, and every
/// SetTool starts a new action with the operation index and the cutter shape
/// built from the tool. Comments, rotary indexing, spindle speed, rates other
/// than the feed, headers, bounds and stock are ignored.
///
/// Units: the job units given at construction (0 inch, 1 millimetre); tool
/// lengths are converted into them. Positions are in the frame of the
/// toolpaths (the setup's program-zero frame).
///
/// Thread rules: no lock; created, filled and emptied by one thread.

#include "camlib/paths/COutput.h"
#include "tl/cutsim/CutsimAction.h"
#include "tl/geometry/Point.h"

#include <cstdint>
#include <memory>
#include <vector>

class CutsimActionOutput : public COutput
{
public:
    /// Stock box corners in the toolpaths' frame; only max.z (the stock top)
    /// is read. Starts at (0, 0, max.z) with a retract height of 2 * max.z
    /// above the top (the automatic height when that is negative).
    CutsimActionOutput(const Point& min, const Point& max, int32_t units);

    /// Rapid straight up to the stock top plus the retract height.
    void Retract() override;
    void Plunge(double z) override;
    void Rapid(const Point& target) override;
    void RapidXY(Point target) override;
    void RapidZ(double z) override;
    void Feed(Point target) override;
    /// Recorded as feeds through LinearizeArc with a chord tolerance of 0.001.
    void Arc(Point centre, Point start, Point end, bool ccw) override;
    void Rotate(double angleDeg) override;
    void SetSpindleSpeed(int32_t speed) override;
    /// False.
    bool SupportsRotary() override;
    void SetPlungeRate(double rate) override;
    void SetRapidRate(double rate) override;
    void SetFeedrate(double rate) override;
    /// The clearance above the stock top that Retract moves to. A negative
    /// height (the job's -1 for "automatic") becomes the automatic clearance
    /// of 0.1 inch, so retracts and the rapids between them stay above the
    /// stock.
    void SetRetractHeight(double height) override;
    double GetRetractHeight() override;
    /// Starts a new action with the current operation index and the tool's
    /// cutter shape (and taper); true.
    bool SetTool(std::shared_ptr<CTool> tool) override;
    /// False.
    bool WantsHeader() override;
    void SetOperation(int32_t index) override;

    /// Swaps the recorded actions into `out` (pass an empty vector).
    void TakeActions(std::vector<CutsimAction>& out);
    /// The end of the last motion, in double precision.
    const Point& GetPosition() const { return m_position; }

private:
    void Move(const Point& target, bool cutting);
    double ResolveRetract(double height) const;

    double m_retractHeight;
    Point m_position;
    Point m_stockMax;
    Point m_stockMin;
    double m_feedRate = 0.0;
    int32_t m_units;
    std::vector<CutsimAction> m_actions;
    int32_t m_operation = 0;
};
