/*
 * Records linear moves as two lists of polylines, one for rapids and one for feeds. BeginRapid and
 * BeginFeed open a new polyline when the kind of motion changes and seed it with the last
 * position, so that neighbouring polylines meet. The position counts as known only once both xy
 * and z have been set. GetPolylines hands the result over and empties the recorder.
 */
#include "camlib/paths/PolylineOutput.h"

#include <algorithm>

void PolylineOutput::BeginRapid()
{
    if (m_inFeed || m_rapids.empty()) {
        m_rapids.emplace_back();
        if (m_xyKnown && m_zKnown) m_rapids.back().push_back(m_position);
    }
    m_inRapid = true;
    m_inFeed = false;
}

void PolylineOutput::BeginFeed()
{
    if (m_inRapid || m_feeds.empty()) {
        m_feeds.emplace_back();
        if (m_xyKnown && m_zKnown) m_feeds.back().push_back(m_position);
    }
    m_inFeed = true;
    m_inRapid = false;
}

// Vertical moves join the polyline in progress and do not change its kind. Rapid to (0, 0, 5),
// Plunge to -1 and Feed to (10, 0, -1) give the rapid (0, 0, 5), (0, 0, -1) and the feed (0, 0,
// -1), (10, 0, -1). Before any other motion, only the position is updated.
void PolylineOutput::AddVertical(float z)
{
    const Pointf p(m_position.x, m_position.y, z);
    if (m_inFeed)
        m_feeds.back().push_back(p);
    else if (m_inRapid)
        m_rapids.back().push_back(p);
    m_position = p;
    m_zKnown = true;
}

void PolylineOutput::Retract()
{
    AddVertical(static_cast<float>(m_retractHeight));
}

void PolylineOutput::Plunge(double z)
{
    AddVertical(static_cast<float>(z));
}

void PolylineOutput::Rapid(const Point& target)
{
    const Pointf p(target);
    BeginRapid();
    m_rapids.back().push_back(p);
    m_position = p;
    m_xyKnown = true;
    m_zKnown = true;
}

void PolylineOutput::RapidXY(Point target)
{
    const Pointf p(static_cast<float>(target.x), static_cast<float>(target.y), m_position.z);
    BeginRapid();
    // Without a known z the point is not recorded, which can leave an empty polyline behind;
    // GetPolylines removes those.
    if (m_zKnown) m_rapids.back().push_back(p);
    m_position = p;
    m_xyKnown = true;
}

void PolylineOutput::RapidZ(double z)
{
    const Pointf p(m_position.x, m_position.y, static_cast<float>(z));
    BeginRapid();
    if (m_xyKnown) m_rapids.back().push_back(p);
    m_position = p;
    m_zKnown = true;
}

void PolylineOutput::Feed(Point target)
{
    const Pointf p(target);
    BeginFeed();
    m_feeds.back().push_back(p);
    m_position = p;
    m_xyKnown = true;
    m_zKnown = true;
}

void PolylineOutput::Arc(Point /*centre*/, Point /*start*/, Point /*end*/, bool /*ccw*/) {}

void PolylineOutput::Rotate(double /*angleDeg*/) {}

void PolylineOutput::SetSpindleSpeed(int32_t /*speed*/) {}

bool PolylineOutput::SupportsRotary()
{
    return false;
}

void PolylineOutput::SetPlungeRate(double /*rate*/) {}

void PolylineOutput::SetRapidRate(double /*rate*/) {}

void PolylineOutput::SetFeedrate(double /*rate*/) {}

void PolylineOutput::SetRetractHeight(double height)
{
    m_retractHeight = height;
}

double PolylineOutput::GetRetractHeight()
{
    return m_retractHeight;
}

bool PolylineOutput::WantsHeader()
{
    return false;
}

void PolylineOutput::GetPolylines(std::vector<CPolylinef>& rapids, std::vector<CPolylinef>& feeds)
{
    rapids.clear();
    feeds.clear();
    const auto isEmpty = [](const CPolylinef& p) { return p.Size() == 0; };
    m_rapids.erase(std::remove_if(m_rapids.begin(), m_rapids.end(), isEmpty), m_rapids.end());
    m_feeds.erase(std::remove_if(m_feeds.begin(), m_feeds.end(), isEmpty), m_feeds.end());
    // The arguments were cleared above, so swapping leaves the members empty. The last position is
    // kept, and the next polyline starts from it.
    rapids.swap(m_rapids);
    feeds.swap(m_feeds);
    m_inRapid = false;
    m_inFeed = false;
}
