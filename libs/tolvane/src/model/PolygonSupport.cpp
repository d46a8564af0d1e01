/*
 * Makes the triangle mesh of a strut with an elliptical section, which runs from the stock's edge
 * to the part or between two fixed points. The setters only store values, so Build has to follow
 * them before the triangles reflect a change. Transform, the boxes, the drop target and the
 * indexed mesh then work from those triangles alone. Serialize carries both the settings and the
 * triangles, so a strut that was read needs no new Build.
 */
#include "tolvane/model/PolygonSupport.h"

#include "model/model_limits.h"
#include "tl/core/json_archive.h"
#include "tl/core/json_value.h"
#include "tl/geometry/Transform.h"
#include "tolvane/model/PolygonModel2.h"
#include "tolvane/model/PolygonObject.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRingPoints = 40;
constexpr double kTwoPi = 6.283185307179586;

Point Unit(Point p)
{
    p.Normalize();
    return p;
}

bool HasSaneCoordinates(const Point& p)
{
    return IsSaneCoordinate(p.x) && IsSaneCoordinate(p.y) && IsSaneCoordinate(p.z);
}

bool HasSaneCoordinates(const CFace2& f)
{
    for (int i = 0; i < 3; ++i)
        if (!HasSaneCoordinates(Point(f[i]))) return false;
    return HasSaneCoordinates(Point(f.Normal()));
}

} // namespace

void PolygonSupport::SetFixed(const Point& startPoint, const Point& endPoint)
{
    fixed_ = true;
    start = startPoint;
    end = endPoint;
}

void PolygonSupport::SetFree(const Point& refPoint, bool toMax)
{
    // In this mode Build overwrites `start` and `end`, working them out from `ref`, the model and
    // the stock box.
    fixed_ = false;
    ref = refPoint;
    maxDir = toMax;
}

void PolygonSupport::SetSize(double w, double h)
{
    width = w;
    height = h;
}

void PolygonSupport::SetHorizontal(bool value)
{
    horizontal = value;
}

// On false the strut has no triangles: the axis missed the model or the part end lies outside the
// stock in XY. With fixed ends neither model nor bounds is looked at.
bool PolygonSupport::Build(const CPolygonModel2& model, tl::Bounds bounds)
{
    triangles.clear();

    const Point d = fixed_ ? Unit(end - start) : (horizontal ? Point(1, 0, 0) : Point(0, 1, 0));

    if (!fixed_) {
        start = end = ref;
        Point first, last;
        if (!model.IntersectLine(start, start + d, first, last)) return false;
        // The strut reaches from the stock edge on the `maxDir` side to the
        // part's outermost hit on that side, along the axis through `ref`.
        const int axis = horizontal ? 0 : 1;
        const double edge = maxDir ? bounds.GetMax().Coord(axis) : bounds.GetMin().Coord(axis);
        // `d` points towards larger coordinates, so `last` is the hit on the max side. With stock
        // from x = 0 to 50 and hits at 12 and 38, `maxDir` gives a strut from 50 to 38, otherwise
        // one from 0 to 12.
        end = maxDir ? last : first;
        (axis == 0 ? start.x : start.y) = edge;
        if (!bounds.ContainsXY(end)) return false;
    }

    const Point a = Unit(start - end);
    const Point up(0, 0, 1);
    const Point side = up.Cross(a);
    const double hw = width / 2;
    const double hh = height / 2;

    Point S[kRingPoints];
    Point E[kRingPoints];
    for (int i = 0; i < kRingPoints; ++i) {
        const double t = i * kTwoPi / kRingPoints;
        // Width is measured along `side` and height along z: for width 6 and height 4, point 0
        // lies 3 to the side and point 10, a quarter turn on, lies 2 up. Both rings use the same
        // offset, which keeps the wall parallel to the axis.
        const Point o = side * (std::cos(t) * hw) + up * (std::sin(t) * hh);
        E[i] = end + o;
        S[i] = start + o;
    }

    triangles.reserve(3 * kRingPoints);
    for (int j = 0; j < kRingPoints; ++j) {
        // Wraps from point 39 back to 0 to close the wall.
        const int k = (j + 1) % kRingPoints;
        const Point n = Unit((E[k] - E[j]).Cross(S[j] - E[j]));
        triangles.emplace_back(S[j], E[j], E[k], n);
        triangles.emplace_back(E[k], S[k], S[j], n);
        // The vertex order makes each normal point outwards, `a` being the outward direction at
        // `start`. Only that end is capped; the ring at `end` stays open.
        triangles.emplace_back(start, S[j], S[k], a);
    }
    return true;
}

tl::Bounds PolygonSupport::GetBounds() const
{
    return GetFacesBounds(triangles);
}

tl::Bounds PolygonSupport::GetBounds(CTransform t) const
{
    tl::Bounds b;
    for (const CFace2& f : triangles)
        for (int i = 0; i < 3; ++i) b.Extend(Point(t.ApplyInverseF(f[i])));
    return b;
}

// Moves the triangles only. `start`, `end` and `ref` keep their values, so a later Build starts
// from the unmoved strut.
void PolygonSupport::Transform(const CTransform& t, bool forward)
{
    // Collapsed triangles (equal ends, a vertical axis, a zero size) have no
    // order to keep; mapping them would break the face invariant.
    triangles.erase(
        std::remove_if(triangles.begin(), triangles.end(), [](const CFace2& f) { return !f.CheckOrder(); }),
        triangles.end());
    for (CFace2& f : triangles) f.Transform(t, forward);
}

void PolygonSupport::AddToDropTarget(std::shared_ptr<cam::DropTargetBuilder> target) const
{
    if (!target) return;
    for (const CFace2& f : triangles) target->AddTriangle(Point(f[0]), Point(f[1]), Point(f[2]), true);
}

std::shared_ptr<tlIndexedPolygonObject> PolygonSupport::ToIndexed() const
{
    tlPolygonObject solid(tlPolygonObject::TYPE_SUPPORT, triangles);
    solid.SetSupport(true);
    return solid.ToIndexed();
}

bool PolygonSupport::Serialize(int direction, json_value& node)
{
    const bool reading = direction == 1;
    if (reading && !node.is_object()) return false;

    // Reading fills a fresh object that replaces this one only if everything passed, so a failed
    // read changes nothing. Writing uses a copy, which lets both directions share the calls below.
    PolygonSupport s = reading ? PolygonSupport() : *this;
    bool ok = node["start"].serialize(direction, s.start);
    ok = node["end"].serialize(direction, s.end) && ok;
    ok = node["ref"].serialize(direction, s.ref) && ok;
    ok = node["maxDir"].serialize(direction, s.maxDir) && ok;
    ok = node["horizontal"].serialize(direction, s.horizontal) && ok;
    // The key, underscore included, is part of the stored format; renaming it with the member
    // would make existing data unreadable.
    ok = node["fixed_"].serialize(direction, s.fixed_) && ok;
    ok = node["width"].serialize(direction, s.width) && ok;
    ok = node["height"].serialize(direction, s.height) && ok;

    json_value& list = node["triangles"];
    if (!list.serialize_array(direction)) {
        ok = false;
    } else if (reading) {
        s.triangles.reserve(static_cast<std::size_t>(list.size()));
        for (int i = 0; i < list.size(); ++i) {
            CFace2 f;
            bool read = false;
            try {
                read = list.item(i).serialize(direction, f);
            } catch (const json_archive_error&) {
                read = false;
            }
            if (!read || !HasSaneCoordinates(f)) {
                ok = false;
                break;
            }
            s.triangles.push_back(f);
        }
    } else {
        for (CFace2 f : s.triangles) {
            auto item = std::make_unique<json_value>();
            item->serialize(direction, f);
            list.push_back(std::move(item));
        }
    }

    if (!reading) return ok;
    // The triangles were already checked while being read; this covers the remaining numbers, so a
    // width of 2e7 fails the whole read.
    ok = ok && HasSaneCoordinates(s.start) && HasSaneCoordinates(s.end) && HasSaneCoordinates(s.ref) &&
         IsSaneCoordinate(s.width) && IsSaneCoordinate(s.height);
    if (ok) *this = std::move(s);
    return ok;
}
