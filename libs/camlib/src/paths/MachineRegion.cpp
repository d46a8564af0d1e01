/*
 * Describes an area by outer boundaries and holes, and answers whether a point lies in it. The
 * constructor gives outer and inner polylines opposite orientations, which is what lets Inside
 * decide by adding up winding numbers.
 */
#include "camlib/paths/MachineRegion.h"

#include "camlib/paths/uid.h"

#include <utility>

namespace MachineRegion {

Polylines::Polylines(std::vector<CPolylinef> outerList, std::vector<CPolylinef> innerList)
    : outer(std::move(outerList)), inner(std::move(innerList))
{
    // The loops work on the members because the parameters have been moved from. Polylines put
    // into either list later must keep the same orientation.
    for (CPolylinef& p : outer)
        if (p.GetOrientation() <= 0) p.Reverse();
    for (CPolylinef& p : inner)
        if (p.GetOrientation() > 0) p.Reverse();
}

Polylines::Polylines(std::vector<CPolylinef> outerList) : Polylines(std::move(outerList), {}) {}

std::shared_ptr<Polylines> Polylines::Create(std::vector<CPolylinef> outerList,
                                             std::vector<CPolylinef> innerList)
{
    return std::make_shared<Polylines>(std::move(outerList), std::move(innerList));
}

bool Polylines::Inside(const Point& p) const
{
    const Pointf q(p);
    // A point in an outer boundary and also in a hole sums to 1 - 1 = 0 and is outside; an island
    // within the hole adds 1 and is inside again. An empty region contains nothing.
    int sum = 0;
    for (const CPolylinef& poly : outer) sum += poly.WindingNumber(q);
    for (const CPolylinef& poly : inner) sum += poly.WindingNumber(q);
    return sum > 0;
}

void Polylines::Clear()
{
    outer.clear();
    inner.clear();
}

void Polylines::Translate(const Point& offset)
{
    const Pointf d(offset);
    for (CPolylinef& p : outer) p.Translate(d);
    for (CPolylinef& p : inner) p.Translate(d);
}

tl::Bounds Polylines::GetBounds() const
{
    tl::Bounds box;
    for (const CPolylinef& p : outer) box.ExtendBounds(p.GetBounds());
    for (const CPolylinef& p : inner) box.ExtendBounds(p.GetBounds());
    return box;
}

std::string Polylines::GetName() const
{
    return "Polyline Region";
}

} // namespace MachineRegion

NamedPolyline::NamedPolyline(const CPolyline& p) : polyline(p), uid(MakeUid("BOUNDARY")) {}

NamedPolyline::NamedPolyline(const CPolyline& p, std::wstring n)
    : polyline(p), uid(MakeUid("BOUNDARY")), name(std::move(n))
{}
