#pragma once
/// The display output: turns an operation's moves into single-precision
/// polylines for drawing, one list of rapid polylines and one of feed
/// polylines. Plunges and retracts extend whichever kind was drawn last; a
/// new polyline starts at the position where the previous move ended, once
/// that position is known in X, Y and Z.
///
/// Rates, spindle speed, rotation and arcs draw nothing; an arc leaves the
/// current position where it was.
///
/// Thread rules: one thread at a time, like every output.

#include "camlib/paths/COutput.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"

#include <cstdint>
#include <vector>

class PolylineOutput : public COutput
{
public:
    PolylineOutput() = default;

    void Retract() override;
    void Plunge(double z) override;
    void Rapid(const Point& target) override;
    void RapidXY(Point target) override;
    void RapidZ(double z) override;
    void Feed(Point target) override;
    /// Draws nothing and keeps the current position.
    void Arc(Point centre, Point start, Point end, bool ccw) override;
    void Rotate(double angleDeg) override;
    void SetSpindleSpeed(int32_t speed) override;
    /// False.
    bool SupportsRotary() override;
    void SetPlungeRate(double rate) override;
    void SetRapidRate(double rate) override;
    void SetFeedrate(double rate) override;
    void SetRetractHeight(double height) override;
    double GetRetractHeight() override;
    /// False: the display wants no program header.
    bool WantsHeader() override;

    /// Hands out the polylines collected so far, in the order they were
    /// started, with empty ones left out: `rapids` and `feeds` are emptied
    /// first, and the output keeps nothing of them. The current position
    /// stays, so the next operation's moves continue from where this one
    /// ended; the next move starts a new polyline.
    void GetPolylines(std::vector<CPolylinef>& rapids, std::vector<CPolylinef>& feeds);

private:
    void BeginRapid();
    void BeginFeed();
    /// Adds a vertical move's end point to the polyline kind drawn last.
    void AddVertical(float z);

    std::vector<CPolylinef> m_rapids;
    std::vector<CPolylinef> m_feeds;
    double m_retractHeight = 0.0;
    Pointf m_position;
    bool m_inRapid = false;
    bool m_inFeed = false;
    bool m_xyKnown = false;
    bool m_zKnown = false;
};
