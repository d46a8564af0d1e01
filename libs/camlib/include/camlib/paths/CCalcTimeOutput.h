#pragma once
/// `CCalcTimeOutput`: a toolpath output that writes nothing. It follows the
/// tool through the moves it receives and adds up the rapid distance, the
/// cutting distance and the machining time.
///
/// Units: lengths in the unit of the incoming values, rates in that unit per
/// minute, so times are minutes. The unit code given to `SetUnits` is only
/// stored. Rapid moves take no time; a timed move at a rate of 0 or less
/// adds its distance but no time. The first position-changing move after
/// construction or `Reset` only places the tool.
///
/// Use: one object per operation: `SetUnits`, `SetRetractHeight`, one
/// `Retract`, `SetFeedrate` and `SetPlungeRate`, the operation's moves, then
/// `GetTime`.
///
/// Thread rules: one thread at a time; nothing is locked.

#include "camlib/paths/COutput.h"

class CCalcTimeOutput : public COutput
{
public:
    CCalcTimeOutput() = default;

    /// To the retract height at the current XY, timed at the feed rate.
    void Retract() override;
    /// To height z − origin z at the current XY, timed at the plunge rate.
    void Plunge(double z) override;
    void Rapid(const Point& target) override;
    /// Like `Rapid`: all three coordinates of the target are taken.
    void RapidXY(Point target) override;
    void RapidZ(double z) override;
    /// Timed at the feed rate.
    void Feed(Point target) override;
    /// Chords within 0.001 through `Feed`, at the centre's height.
    void Arc(Point centre, Point start, Point end, bool ccw) override;
    void Rotate(double angleDeg) override;
    void SetSpindleSpeed(int32_t speed) override;
    bool SupportsRotary() override;
    void SetPlungeRate(double rate) override;
    void SetRapidRate(double rate) override;
    void SetFeedrate(double rate) override;
    void SetRetractHeight(double height) override;
    double GetRetractHeight() override;
    /// Releases the tool at once.
    bool SetTool(std::shared_ptr<CTool> tool) override;
    using COutput::Comment;
    bool Comment(const char* text) override;
    void SetBounds(Point minCorner, Point maxCorner) override;
    bool SetStock(CTransform programZero, std::shared_ptr<const CStock> stock) override;
    bool Begin() override;
    /// False: a writer that asks sends no bounds, stock or program start.
    bool WantsHeader() override;

    /// Zeroes the totals and the move count; position, origin and rates stay.
    bool Reset();
    bool Finish();

    double GetTime() const { return m_time; }
    double GetRapidLength() const { return m_rapidLength; }
    double GetFeedLength() const { return m_feedLength; }
    void SetUnits(int units) { m_units = units; }
    int GetUnits() const { return m_units; }
    /// Subtracted from every incoming point and height (not from the retract
    /// height).
    void SetOrigin(const Point& origin) { m_origin = origin; }

private:
    enum class Kind
    {
        Rapid,
        Feed,
        Plunge,
    };
    void MoveTo(const Point& target, Kind kind);

    double m_retractHeight = 0.0;
    double m_feedrate = 0.0;
    double m_plungeRate = 0.0;
    double m_rapidRate = 0.0;
    int m_units = 1;
    double m_rapidLength = 0.0;
    double m_feedLength = 0.0;
    double m_time = 0.0;
    int m_moveCount = 0;
    Point m_position;
    Point m_origin;
};
