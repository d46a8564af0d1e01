/*
 * Packs a height into a cutter location point's flag bits and moves such points between arenas,
 * lists, vectors and polylines. Both setters store hundred-thousandths and mark the height as set.
 * The converters append to their output without clearing it and return true on every path.
 */
#include "camlib/dropcutter/cl_point.h"

#include "tl/core/ArenaAllocator.h"
#include "tl/geometry/Polyline.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

namespace tl {

void cl_point::SetHeight(double v)
{
    // The sign is dropped and the size capped at 1, so the code stays within 0 to 100000: -0.25 is
    // stored as 25000 and 3.0 as 100000.
    const double a = std::min(1.0, std::fabs(v));
    flags.height = static_cast<std::uint32_t>(std::floor(100000.0 * a + 0.5));
    flags.heightUnset = 0;
}

void cl_point::SetHeightFromNormal(const Pointf& n)
{
    const double code = std::floor(100000.0 * std::fabs(static_cast<double>(n.z)) + 0.5);
    flags.height = static_cast<std::uint32_t>(code) & 0x3FFFFu;
    flags.heightUnset = 0;
}

} // namespace tl

tl::cl_point* NewClPoint(ArenaAllocator& arena, const tl::cl_point& p)
{
    // A point built here lives in arena storage, so it must not end up in a list given to
    // DeleteClPointList, which releases with delete.
    return new (arena.allocate<tl::cl_point>()) tl::cl_point(p);
}

void* NewClPoint(ArenaAllocator& arena)
{
    // No constructor runs here; the caller has to construct the point in this storage before using
    // it.
    return arena.allocate<tl::cl_point>();
}

bool ClPointListToPolyline(const std::list<tl::cl_point>& points, CPolyline& out)
{
    for (const tl::cl_point& p : points) out.AddPoint(Point(p));
    return true;
}

bool ClPointRangeToPolyline(std::list<tl::cl_point*>::const_iterator first,
                            std::list<tl::cl_point*>::const_iterator last, CPolyline& out)
{
    out.Reserve(out.Size() + static_cast<int>(std::distance(first, last)));
    for (; first != last; ++first) out.AddPoint(Point(**first));
    return true;
}

bool ClPointValuesToPolyline(std::list<tl::cl_point>::const_iterator first,
                             std::list<tl::cl_point>::const_iterator last, CPolyline& out)
{
    out.Reserve(out.Size() + static_cast<int>(std::distance(first, last)));
    for (; first != last; ++first) out.AddPoint(Point(*first));
    return true;
}

bool ClPointListToVector(const std::list<tl::cl_point*>& points, std::vector<tl::cl_point>& out)
{
    out.reserve(out.size() + points.size());
    for (const tl::cl_point* p : points) out.push_back(*p);
    return true;
}

void DeleteClPointList(std::list<tl::cl_point*>& points)
{
    for (tl::cl_point* p : points) delete p;
    points.clear();
}
