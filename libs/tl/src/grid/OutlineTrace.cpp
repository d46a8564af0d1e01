/*
 * Traces the borders of the map regions above a level by marching squares. Trace looks for an
 * unvisited border corner from the last row down, walks from corner to corner until it is back at
 * the start, then searches on. Each step reads the four cells around a corner and turns so that
 * set cells stay on the left, with y pointing up. Marks in m_visited keep a traced start from
 * being found again, and results are appended to outlines.
 */
#include "tl/grid/OutlineTrace.h"

#include <algorithm>

namespace {

enum Direction
{
    kNone = 0,
    kUp = 1,
    kLeft = 2,
    kDown = 3,
    kRight = 4,
};

} // namespace

MapOutlineTracer::MapOutlineTracer(const dimensioned_data_map<float>* map, double level)
    : m_map(map), m_level(level)
{}

bool MapOutlineTracer::IsSet(int x, int y) const
{
    const float* cell = m_map->GetData(x, y);
    // A null pointer from GetData and a NaN cell both count as unset.
    return cell && *cell > m_level;
}

bool MapOutlineTracer::IsVisited(int x, int y) const
{
    return m_visited.GetValue(x, y);
}

void MapOutlineTracer::MarkVisited(int x, int y)
{
    // The walk follows corners, not cells, so it may stand at x equal to the width or y equal to
    // -1.
    if (x >= 0 && x < m_visited.GetWidth() && y >= 0 && y < m_visited.GetHeight())
        m_visited.SetData(x, y, true);
}

int MapOutlineTracer::GetState(int x, int y) const
{
    int state = 0;
    if (IsSet(x - 1, y + 1)) state |= 1;
    if (IsSet(x, y + 1)) state |= 2;
    if (IsSet(x - 1, y)) state |= 4;
    if (IsSet(x, y)) state |= 8;
    return state;
}

void MapOutlineTracer::Step(int x, int y)
{
    m_previousDirection = m_direction;
    switch (GetState(x, y)) {
    case 1:
    case 5:
    case 13:
        m_direction = kUp;
        break;
    case 2:
    case 3:
    case 7:
        m_direction = kRight;
        break;
    case 4:
    case 12:
    case 14:
        m_direction = kLeft;
        break;
    case 8:
    case 10:
    case 11:
        m_direction = kDown;
        break;
    case 6:
        // Two set cells touch only diagonally here. The direction of arrival decides which one the
        // walk keeps following, so diagonal neighbours are not joined.
        m_direction = m_previousDirection == kUp ? kLeft : kRight;
        break;
    case 9:
        m_direction = m_previousDirection == kRight ? kUp : kDown;
        break;
    default:
        m_direction = kNone;
        break;
    }
}

bool MapOutlineTracer::FindStart(int& x, int& y) const
{
    const int width = m_map->GetWidth();
    for (int r = std::min(y, m_map->GetHeight() - 1); r >= 0; --r) {
        for (int c = 0; c < width; ++c) {
            if (IsSet(c, r) && !IsVisited(c, r) && GetState(c, r) != 15) {
                x = c;
                y = r;
                return true;
            }
        }
    }
    return false;
}

CPolyline2d MapOutlineTracer::TraceOne(int sx, int sy)
{
    sx = std::clamp(sx, 0, m_map->GetWidth());
    sy = std::clamp(sy, 0, m_map->GetHeight());
    CPolyline2d outline;
    int x = sx;
    int y = sy;
    do {
        Step(x, y);
        double wx = 0.0;
        double wy = 0.0;
        m_map->CellToWorld(x, y, wx, wy);
        outline.AddPoint(wx, wy);
        MarkVisited(x, y);
        switch (m_direction) {
        case kUp:
            ++y;
            break;
        case kLeft:
            --x;
            break;
        case kDown:
            --y;
            break;
        case kRight:
            ++x;
            break;
        default:
            // A corner inside or outside the region has no boundary to
            // follow; staying would never end the walk.
            return outline;
        }
    } while (x != sx || y != sy);
    return outline;
}

void MapOutlineTracer::Trace()
{
    m_visited.SetSize(m_map->GetWidth(), m_map->GetHeight(), false);
    int x = 0;
    int y = m_map->GetHeight() - 1;
    while (FindStart(x, y)) {
        CPolyline2d outline = TraceOne(x, y);
        // A single set cell passes through states 8, 2, 1 and 4, that is down, right, up and left,
        // and gives four points. Shorter results are walks that broke off.
        if (outline.Size() > 3) {
            outline.Simplify(0.001);
            outlines.push_back(std::move(outline));
        }
    }
}
