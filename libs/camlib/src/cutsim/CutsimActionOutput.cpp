/*
 * Records tool motion as a list of cutting actions that a stock simulation can replay. SetTool
 * opens an action, and the straight moves end in Move, which appends to the newest action and
 * updates the position that partial moves such as Retract and RapidXY build on. SetOperation must
 * come before SetTool, and SetFeedrate before the cutting moves, since both values are copied at
 * that moment. TakeActions hands over the finished list.
 */
#include "camlib/cutsim/CutsimActionOutput.h"

#include "camlib/tools/CTool.h"
#include "tl/core/dimension.h"

#include <cmath>
#include <utility>

CutsimActionOutput::CutsimActionOutput(const Point& min, const Point& max, int32_t units)
    : m_position(0.0, 0.0, max.z), m_stockMax(max), m_stockMin(min), m_units(units)
{
    // The default clearance is twice the stock top: a top at 10 gives 20, so Retract goes to z 30.
    // A top at -5 gives -10, which ResolveRetract replaces by its fallback.
    m_retractHeight = ResolveRetract(2.0 * max.z);
}

double CutsimActionOutput::ResolveRetract(double height) const
{
    // A clearance below zero would put retracts and rapids inside the stock.
    if (height >= 0.0) return height;
    return m_units == 1 ? 2.54 : 0.1;
}

void CutsimActionOutput::Move(const Point& target, bool cutting)
{
    // Before the first SetTool there is no action, so the move is dropped, but the position still
    // changes and later moves start from it. A feed of -1 marks a rapid.
    if (!m_actions.empty())
        m_actions.back().moves.push_back({Pointf(target), cutting ? static_cast<float>(m_feedRate) : -1.0f});
    m_position = target;
}

void CutsimActionOutput::Retract()
{
    Move(Point(m_position.x, m_position.y, m_stockMax.z + m_retractHeight), false);
}

void CutsimActionOutput::Plunge(double z)
{
    Move(Point(m_position.x, m_position.y, z), true);
}
void CutsimActionOutput::Rapid(const Point& target)
{
    Move(target, false);
}
void CutsimActionOutput::RapidXY(Point target)
{
    Move(Point(target.x, target.y, m_position.z), false);
}
void CutsimActionOutput::RapidZ(double z)
{
    Move(Point(m_position.x, m_position.y, z), false);
}
void CutsimActionOutput::Feed(Point target)
{
    Move(target, true);
}

void CutsimActionOutput::Arc(Point centre, Point start, Point end, bool ccw)
{
    LinearizeArc(centre, start, end, ccw, 0.001);
}

void CutsimActionOutput::Rotate(double) {}
void CutsimActionOutput::SetSpindleSpeed(int32_t) {}
bool CutsimActionOutput::SupportsRotary()
{
    return false;
}
void CutsimActionOutput::SetPlungeRate(double) {}
void CutsimActionOutput::SetRapidRate(double) {}
void CutsimActionOutput::SetFeedrate(double rate)
{
    m_feedRate = rate;
}
void CutsimActionOutput::SetRetractHeight(double height)
{
    m_retractHeight = ResolveRetract(height);
}
double CutsimActionOutput::GetRetractHeight()
{
    return m_retractHeight;
}
bool CutsimActionOutput::WantsHeader()
{
    return false;
}
void CutsimActionOutput::SetOperation(int32_t index)
{
    m_operation = index;
}

bool CutsimActionOutput::SetTool(std::shared_ptr<CTool> tool)
{
    CutsimAction action;
    action.operationIndex = m_operation;
    if (tool) {
        const auto from = static_cast<Dimension::Units>(tool->GetUnits());
        const auto to = static_cast<Dimension::Units>(m_units);
        const double radius = Dimension::Convert(tool->GetDiameter(), from, to) / 2.0;
        double shaftRadius = Dimension::Convert(tool->GetShaftDiameter(), from, to) / 2.0;
        const double corner = Dimension::Convert(tool->GetCornerRadius(), from, to);
        const double length = Dimension::Convert(tool->GetFluteLength(), from, to);
        const double taper = tool->GetTaperAngle();
        if (tool->IsBallMill())
            action.cutter.MakeBall(radius, length);
        else if (tool->IsFlat())
            action.cutter.MakeFlat(radius, length);
        else
            action.cutter.MakeBull(radius, corner, length);
        if (taper > 0.0) {
            if (radius > shaftRadius) {
                // The cone then ends at the top of the flutes (three radii
                // when the flute length is unknown).
                const double flutes = length <= 0.0 ? 3.0 * radius : length;
                // Radius 5, length 20 and a 10 degree taper give 20 * tan(10) + 5, about 8.53;
                // with length 0 the cone is 15 long and gives about 7.6.
                shaftRadius = flutes * std::tan(taper * 3.14159 / 180.0) + radius;
            }
            action.cutter.SetTaper(taper, shaftRadius);
        }
    }
    // A null tool still opens an action, its cutter left as constructed, so that the moves that
    // follow do not join the previous tool's.
    m_actions.push_back(std::move(action));
    return true;
}

void CutsimActionOutput::TakeActions(std::vector<CutsimAction>& out)
{
    // Whatever `out` held becomes the new list, so pass an empty vector to leave none behind.
    out.swap(m_actions);
}
