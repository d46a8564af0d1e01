/*
 * Wraps each machine instruction in a small object that can be stored in a list and replayed
 * later. Make returns the object behind a shared pointer, so one move can sit in several lists.
 * Output passes it to a COutput as a single call, or as one Feed per point for a multi-point move,
 * and the COutput decides what comes of it.
 */
#include "camlib/paths/CMove.h"

#include "camlib/paths/COutput.h"

#include <utility>

std::shared_ptr<CMove> CRapidMove::Make(const Pointf& target)
{
    return std::make_shared<CRapidMove>(target);
}

void CRapidMove::Output(COutput* output) const
{
    output->Rapid(Point(m_target));
}

std::shared_ptr<CMove> CXYRapidMove::Make(const Pointf& target)
{
    return std::make_shared<CXYRapidMove>(target);
}

void CXYRapidMove::Output(COutput* output) const
{
    output->RapidXY(Point(m_target));
}

std::shared_ptr<CMove> CRetractMove::Make()
{
    return std::make_shared<CRetractMove>();
}

// The move holds no height, so the output decides how far up to go.
void CRetractMove::Output(COutput* output) const
{
    output->Retract();
}

std::shared_ptr<CMove> CPlungeMove::Make(double z)
{
    return std::make_shared<CPlungeMove>(z);
}

void CPlungeMove::Output(COutput* output) const
{
    output->Plunge(m_z);
}

std::shared_ptr<CMove> CDrillMove::Make(double z)
{
    return std::make_shared<CDrillMove>(z);
}

// COutput::Drill falls back to Plunge, so outputs without a drill cycle of their own still handle
// this move.
void CDrillMove::Output(COutput* output) const
{
    output->Drill(m_z);
}

std::shared_ptr<CMove> CSetFeedrate::Make(double rate)
{
    return std::make_shared<CSetFeedrate>(rate);
}

void CSetFeedrate::Output(COutput* output) const
{
    output->SetFeedrate(m_rate);
}

std::shared_ptr<CMove> CCommentMove::Make(std::string text)
{
    return std::make_shared<CCommentMove>(std::move(text));
}

void CCommentMove::Output(COutput* output) const
{
    // The pointer is good only while this move exists, so an output that keeps the text must copy
    // it.
    output->Comment(m_text.c_str());
}

CMultiLinearMove::CMultiLinearMove(const Pointf& point)
{
    AddPoint(point);
}

// An empty polyline is allowed and gives a move that outputs nothing; PathLinker::Place can
// produce one.
CMultiLinearMove::CMultiLinearMove(const CPolyline& polyline)
{
    m_points.Reserve(polyline.Size());
    for (int i = 0; i < polyline.Size(); ++i) AddPoint(Pointf(polyline[i]));
}

std::shared_ptr<CMove> CMultiLinearMove::Make(const Pointf& point)
{
    return std::make_shared<CMultiLinearMove>(point);
}

std::shared_ptr<CMove> CMultiLinearMove::MakeFromPolyline(const CPolyline& polyline)
{
    return std::make_shared<CMultiLinearMove>(polyline);
}

void CMultiLinearMove::AddPoint(const Pointf& point)
{
    m_points.push_back(point);
}

void CMultiLinearMove::Output(COutput* output) const
{
    for (int i = 0; i < m_points.Size(); ++i) output->Feed(Point(m_points[i]));
}

std::shared_ptr<CMove> CArcMoveXY::Make(const Pointf& start, const Pointf& end, const Pointf& centre,
                                        bool ccw)
{
    // Make takes the centre last, while the constructor and COutput::Arc take it first. All three
    // points have the same type, so a mix-up would still compile.
    return std::make_shared<CArcMoveXY>(centre, start, end, ccw);
}

void CArcMoveXY::Output(COutput* output) const
{
    output->Arc(Point(m_centre), Point(m_start), Point(m_end), m_ccw);
}
