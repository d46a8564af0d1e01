/*
 * Gives part geometry its id, its change counter and transforms that announce themselves. Each
 * notifying method runs the plain transform and posts a change only when that returns true, so
 * several plain transforms can be made without a post from these wrappers.
 */
#include "tolvane/model/CGeometry.h"

#include "camlib/paths/uid.h"
#include "tolvane/job/EventWatcher.h"

#include <utility>

CGeometry::CGeometry() : m_id(MakeUid("GEOM")) {}

CGeometry::~CGeometry() = default;

std::shared_ptr<tl::cl_geometry> CGeometry::CreateClGeometry(double maxToolSize, double minFeature,
                                                             double tolerance,
                                                             std::shared_ptr<tl::progress> progress)
{
    // The result is null when the created object is not a tl::cl_geometry, so callers must check
    // it.
    return std::dynamic_pointer_cast<tl::cl_geometry>(CreateClGeometry(
        tl::cl_geometry::Factory(), maxToolSize, minFeature, tolerance, std::move(progress)));
}

bool CGeometry::GetMinMax(Point& min, Point& max)
{
    return CalcMinMax(min, max);
}

void CGeometry::UpdateExtents()
{
    // Counted before the extents are requested, so code that compares counts during that call
    // already sees the new one.
    MarkChanged();
    Point min, max;
    GetMinMax(min, max);
}

namespace {

// Hands the flag back so that the wrappers can return the transform's own result.
bool Notify(bool edited)
{
    if (edited) CEventWatcher::PostGeometryChanged();
    return edited;
}

} // namespace

bool CGeometry::TranslateAndNotify(const Point& offset)
{
    return Notify(Translate(offset));
}

bool CGeometry::RotateXAndNotify(const Point& centre, double degrees)
{
    return Notify(RotateX(centre, degrees));
}

bool CGeometry::RotateYAndNotify(const Point& centre, double degrees)
{
    return Notify(RotateY(centre, degrees));
}

bool CGeometry::RotateZAndNotify(const Point& centre, double degrees)
{
    return Notify(RotateZ(centre, degrees));
}

bool CGeometry::ScaleAndNotify(double sx, double sy, double sz)
{
    return Notify(Scale(sx, sy, sz));
}

ChangeCount CGeometry::GetChangeCount() const
{
    return ChangeCount(m_changeCount, true);
}

void CGeometry::MarkChanged()
{
    m_changeCount.Increment();
}

std::string CGeometry::GetId() const
{
    return m_id;
}
