/*
 * Adds up the length and time of a toolpath instead of writing it out. Linear moves end in MoveTo,
 * which measures from the last position and books the distance as rapid or feed length. Rapids add
 * no time here. Rates are read as each move arrives, so they must be set before the moves they
 * apply to.
 */
#include "camlib/paths/CCalcTimeOutput.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/Stock.h"

void CCalcTimeOutput::MoveTo(const Point& target, Kind kind)
{
    // The first move has no known starting point and only sets the position. A later feed of 30 at
    // rate 600 adds 0.05 to m_time; at rate 0 the length still grows but the time does not.
    if (m_moveCount > 0) {
        const double d = m_position.Distance(target);
        if (kind == Kind::Rapid) {
            m_rapidLength += d;
        } else {
            m_feedLength += d;
            const double rate = kind == Kind::Plunge ? m_plungeRate : m_feedrate;
            if (rate > 0.0) m_time += d / rate;
        }
    }
    m_position = target;
    ++m_moveCount;
}

void CCalcTimeOutput::Retract()
{
    MoveTo(Point(m_position.x, m_position.y, m_retractHeight), Kind::Feed);
}

void CCalcTimeOutput::Plunge(double z)
{
    // x and y of m_position are already shifted by the origin, so only z is shifted here.
    MoveTo(Point(m_position.x, m_position.y, z - m_origin.z), Kind::Plunge);
}

void CCalcTimeOutput::Rapid(const Point& target)
{
    MoveTo(target - m_origin, Kind::Rapid);
}

void CCalcTimeOutput::RapidXY(Point target)
{
    Rapid(target);
}

void CCalcTimeOutput::RapidZ(double z)
{
    MoveTo(Point(m_position.x, m_position.y, z - m_origin.z), Kind::Rapid);
}

void CCalcTimeOutput::Feed(Point target)
{
    MoveTo(target - m_origin, Kind::Feed);
}

void CCalcTimeOutput::Arc(Point centre, Point start, Point end, bool ccw)
{
    // LinearizeArc calls Feed for each point and Feed subtracts the origin, so the arc is passed
    // on unshifted. A quarter arc of radius 10 becomes 113 feeds.
    LinearizeArc(centre, start, end, ccw, 0.001);
}

void CCalcTimeOutput::Rotate(double) {}

void CCalcTimeOutput::SetSpindleSpeed(int32_t) {}

bool CCalcTimeOutput::SupportsRotary()
{
    return true;
}

void CCalcTimeOutput::SetPlungeRate(double rate)
{
    m_plungeRate = rate;
}

void CCalcTimeOutput::SetRapidRate(double rate)
{
    m_rapidRate = rate;
}

void CCalcTimeOutput::SetFeedrate(double rate)
{
    m_feedrate = rate;
}

void CCalcTimeOutput::SetRetractHeight(double height)
{
    m_retractHeight = height;
}

double CCalcTimeOutput::GetRetractHeight()
{
    return m_retractHeight;
}

bool CCalcTimeOutput::SetTool(std::shared_ptr<CTool>)
{
    return true;
}

bool CCalcTimeOutput::Comment(const char*)
{
    return true;
}

void CCalcTimeOutput::SetBounds(Point, Point) {}

bool CCalcTimeOutput::SetStock(CTransform, std::shared_ptr<const CStock>)
{
    return true;
}

bool CCalcTimeOutput::Begin()
{
    return true;
}

bool CCalcTimeOutput::WantsHeader()
{
    return false;
}

bool CCalcTimeOutput::Reset()
{
    m_rapidLength = 0.0;
    m_feedLength = 0.0;
    m_time = 0.0;
    // A count of zero makes the next move a new starting point. Rates and retract height are kept.
    m_moveCount = 0;
    return true;
}

bool CCalcTimeOutput::Finish()
{
    return true;
}
