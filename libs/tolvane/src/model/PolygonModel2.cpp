/*
 * Implements a polygon model: a list of shared triangle objects and a separate list of support
 * shapes, with editing, bounds, line intersection, JSON storage and conversion to other geometry
 * forms. An object in the first list can itself be flagged as a support, so code that wants only
 * the part must test IsSupport besides leaving out the second list. Edits change the objects in
 * place, and the model then has to be told, since it caches its extents in m_min and m_max and
 * trusts them while m_extentsValid is set.
 */
#include "tolvane/model/PolygonModel2.h"

#include "camlib/geometry/polygon_geometry.h"
#include "model/model_limits.h"
#include "tl/core/assert.h"
#include "tl/core/json_archive.h"
#include "tl/geometry/Transform.h"
#include "tl/geometry/intersections.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

bool IsSane(const Point& p)
{
    return IsSaneCoordinate(p.x) && IsSaneCoordinate(p.y) && IsSaneCoordinate(p.z);
}

// Tests the box first, which can reject an object without visiting its triangles, then the corners
// and the normal of each triangle. Returning false from the callback ends the walk at the first
// bad one. An object without a valid box and without triangles passes.
bool IsSane(const tlPolygonObject& obj)
{
    const tl::Bounds box = obj.GetBounds();
    if (box.IsValid() && !(IsSane(box.GetMin()) && IsSane(box.GetMax()))) return false;
    bool sane = true;
    obj.ForEachTriangle([&](const CFace2& f) {
        sane = IsSane(Point(f[0])) && IsSane(Point(f[1])) && IsSane(Point(f[2])) && IsSane(Point(f.Normal()));
        return sane;
    });
    return sane;
}

} // namespace

CPolygonModel2::CPolygonModel2() = default;

// Objects are held by shared pointer, so they are cloned; copying the pointers would let an edit
// of one model show up in the other. The base class starts fresh instead of being copied.
CPolygonModel2::CPolygonModel2(const CPolygonModel2& other)
    : CGeometry(), m_is2d(other.m_is2d), m_min(other.m_min), m_max(other.m_max),
      m_extentsValid(other.m_extentsValid), m_supports(other.m_supports)
{
    m_objects.reserve(other.m_objects.size());
    for (const auto& obj : other.m_objects) m_objects.push_back(obj->Clone());
}

CPolygonModel2::~CPolygonModel2() = default;

void CPolygonModel2::Transform(const CTransform& t, bool forward)
{
    for (const auto& obj : m_objects)
        if (!obj->IsEmpty()) obj->Transform(t, forward);
    for (PolygonSupport& s : m_supports) s.Transform(t, forward);
    MarkChanged();
    Invalidate();
}

std::shared_ptr<CGeometry> CPolygonModel2::Clone() const
{
    return std::make_shared<CPolygonModel2>(*this);
}

// The flag leaves out both kinds of support, the flagged objects and the separate support shapes.
// With nothing to cover, the box stays as default constructed.
tl::Bounds CPolygonModel2::GetBounds(bool excludeSupports) const
{
    tl::Bounds b;
    for (const auto& obj : m_objects)
        if (!excludeSupports || !obj->IsSupport()) b.ExtendBounds(obj->GetBounds());
    if (!excludeSupports)
        for (const PolygonSupport& s : m_supports) b.ExtendBounds(s.GetBounds());
    return b;
}

tl::Bounds CPolygonModel2::GetBounds(const CTransform& t, bool excludeSupports) const
{
    tl::Bounds b;
    for (const auto& obj : m_objects)
        if (!excludeSupports || !obj->IsSupport()) b.ExtendBounds(obj->GetBounds(t));
    if (!excludeSupports)
        for (const PolygonSupport& s : m_supports) b.ExtendBounds(s.GetBounds(t));
    return b;
}

std::shared_ptr<cam::DropTargetBuilder>
CPolygonModel2::CreateClGeometry(const cam::DropTargetFactory& factory, double maxToolSize, double minFeature,
                                 double tolerance, std::shared_ptr<tl::progress> progress)
{
    TL_ASSERT(progress);
    // Progress has two parts, one split evenly over the objects and one for the final step,
    // whatever the number of triangles in each object.
    progress->reset();
    const auto perObject = progress->add_child();
    perObject->split(static_cast<int>(m_objects.size()));
    const auto finalizing = progress->add_child();

    cam::DropTargetSpec spec;
    spec.bounds = GetBounds(CTransform(), false);
    // The count is unsigned and the field is an int, so it is capped first: 3000000000 triangles
    // are reported as 2147483647 and not as a negative number.
    spec.count = static_cast<int>(std::min<std::uint32_t>(GetTriangleCount(), INT32_MAX));
    spec.lineTolerance = tolerance;
    spec.cellHint = maxToolSize;
    spec.isPolygonModel = true;
    // Without a factory the target is null. The steps below all test for that, so the progress is
    // still finished and the caller gets null.
    std::shared_ptr<cam::DropTargetBuilder> target = factory ? factory(spec) : nullptr;

    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        const auto node = perObject->child(static_cast<int>(i));
        if (!target || node->is_killed()) continue;
        const tlPolygonObject& obj = *m_objects[i];
        const int count = obj.GetTriangleCount();
        node->set_steps(count);
        for (int j = 0; j < count; ++j) {
            const CFace2& f = obj.GetTriangle(j);
            const Point p0(f[0]), p1(f[1]), p2(f[2]);
            Point n(f.Normal());
            // The drop target wants normals that point up or sideways.
            if (n.z < 0) n = n * -1.0;
            const double sizeX = std::max({p0.x, p1.x, p2.x}) - std::min({p0.x, p1.x, p2.x});
            const double sizeY = std::max({p0.y, p1.y, p2.y}) - std::min({p0.y, p1.y, p2.y});
            // A triangle smaller than minFeature in both X and Y is entered as its three corners
            // only. With minFeature 0.05, sizes of 0.03 and 0.04 give points, while 0.03 and 0.06
            // give a full triangle. Height plays no part in the test.
            if (minFeature > std::max(sizeX, sizeY)) {
                target->AddPoint(p0, n, false, false);
                target->AddPoint(p1, n, false, false);
                target->AddPoint(p2, n, false, false);
            } else {
                target->AddTriangle(p0, p1, p2, false);
            }
            // A step that returns false ends the build: the target is dropped, the remaining
            // objects are skipped by the test at the top of the loop, and null is returned.
            if (!node->step()) {
                target.reset();
                break;
            }
        }
        node->finish();
    }

    if (target)
        for (const PolygonSupport& s : m_supports) s.AddToDropTarget(target);
    if (target && !target->Finalize(finalizing)) target.reset();
    progress->finish();
    return target;
}

std::shared_ptr<CAMGeometry> CPolygonModel2::CreateCAMGeometry()
{
    auto source = std::make_shared<polygon_geometry>();
    for (const auto& obj : m_objects) source->AddObject(obj->ToIndexed());
    for (const PolygonSupport& s : m_supports) source->AddObjectCopy(s.ToIndexed());
    return source;
}

json_value CPolygonModel2::GetDisplayJson(double scale)
{
    json_value out{json_value::object_tag{}};
    out["type"] = json_value("polygon");
    out["model"].set_array();
    out["edges"].set_array();
    out["check_surfaces"].set_array();
    for (const auto& obj : m_objects) {
        // Flagged objects are listed apart from the part's own triangles. The shapes in m_supports
        // are not written here.
        json_value& list = obj->IsSupport() ? out["check_surfaces"] : out["model"];
        obj->ForEachTriangle([&](const CFace2& f) {
            list.push_back(std::make_unique<json_value>(f, scale));
            return true;
        });
    }
    return out;
}

namespace {

// The corners of the box around the objects that are not supports; the
// origin twice when there is none.
std::pair<Point, Point> Extents(const std::vector<std::shared_ptr<tlPolygonObject>>& objects)
{
    const CTransform identity;
    tl::Bounds b;
    for (const auto& obj : objects)
        if (!obj->IsSupport()) b.ExtendBounds(obj->GetBounds(identity));
    return b.IsValid() ? std::make_pair(b.GetMin(), b.GetMax()) : std::make_pair(Point(), Point());
}

} // namespace

// Fills the cache on first use, so this query writes to the model and must not run beside another
// thread that uses the extents. A model without part objects also returns true, with both corners
// at the origin.
bool CPolygonModel2::CalcMinMax(Point& min, Point& max)
{
    if (!m_extentsValid) {
        std::tie(m_min, m_max) = Extents(m_objects);
        m_extentsValid = true;
    }
    min = m_min;
    max = m_max;
    return true;
}

bool CPolygonModel2::Translate(const Point& offset)
{
    for (const auto& obj : m_objects) obj->Translate(offset.x, offset.y, offset.z);
    MarkChanged();
    Invalidate();
    return true;
}

// Moves the centre to the origin, rotates there and moves back. For a centre at (10, 0, 0) and a
// quarter turn that takes X to Y, the point (12, 0, 0) becomes (2, 0, 0), then (0, 2, 0), and ends
// at (10, 2, 0).
template <typename Rotate>
bool CPolygonModel2::RotateObjects(const Point& centre, Rotate rotate)
{
    for (const auto& obj : m_objects) {
        obj->Translate(-centre.x, -centre.y, -centre.z);
        rotate(*obj);
        obj->Translate(centre.x, centre.y, centre.z);
    }
    Invalidate();
    UpdateExtents();
    return true;
}

bool CPolygonModel2::RotateX(const Point& centre, double degrees)
{
    return RotateObjects(centre, [degrees](tlPolygonObject& obj) { obj.RotateX(degrees); });
}

bool CPolygonModel2::RotateY(const Point& centre, double degrees)
{
    return RotateObjects(centre, [degrees](tlPolygonObject& obj) { obj.RotateY(degrees); });
}

bool CPolygonModel2::RotateZ(const Point& centre, double degrees)
{
    return RotateObjects(centre, [degrees](tlPolygonObject& obj) { obj.RotateZ(degrees); });
}

bool CPolygonModel2::Scale(double sx, double sy, double sz)
{
    for (const auto& obj : m_objects) obj->Scale(sx, sy, sz);
    MarkChanged();
    Invalidate();
    return true;
}

std::shared_ptr<tlPolygonObject> CPolygonModel2::GetObject(int index) const
{
    TL_ASSERT(index >= 0 && index < GetObjectCount());
    return m_objects[static_cast<std::size_t>(index)];
}

void CPolygonModel2::AddObject(std::shared_ptr<tlPolygonObject> object)
{
    // The list must hold no null, because other methods dereference its entries without a test.
    TL_ASSERT(object);
    m_objects.push_back(std::move(object));
    MarkChanged();
    Invalidate();
}

// Looks the object up by pointer identity and puts the replacement in the same slot, so the
// indices of the other objects stay valid. If it is not found, the model is left alone and the
// result is false.
bool CPolygonModel2::ReplaceObject(const std::shared_ptr<tlPolygonObject>& object,
                                   std::shared_ptr<tlPolygonObject> replacement)
{
    TL_ASSERT(replacement);
    const auto at = std::find(m_objects.begin(), m_objects.end(), object);
    if (at == m_objects.end()) return false;
    *at = std::move(replacement);
    ObjectsChanged();
    return true;
}

// For callers that have edited an object through the pointer from GetObject, which the model
// cannot notice by itself.
void CPolygonModel2::ObjectsChanged()
{
    MarkChanged();
    Invalidate();
}

void CPolygonModel2::RemoveObject(int index)
{
    TL_ASSERT(index >= 0 && index < GetObjectCount());
    m_objects.erase(m_objects.begin() + index);
    MarkChanged();
    Invalidate();
}

void CPolygonModel2::ClearObjects()
{
    m_objects.clear();
    MarkChanged();
    Invalidate();
}

// Removes the flagged objects only; the shapes in m_supports stay. Objects behind a removed one
// move down, so indices held by a caller no longer fit.
void CPolygonModel2::RemoveSupportObjects()
{
    std::erase_if(m_objects, [](const auto& obj) { return obj->IsSupport(); });
    Invalidate();
}

std::uint32_t CPolygonModel2::GetTriangleCount() const
{
    std::uint32_t count = 0;
    for (const auto& obj : m_objects) count += static_cast<std::uint32_t>(obj->GetTriangleCount());
    return count;
}

// True means that there were objects to check; it says nothing about what the checks found.
bool CPolygonModel2::CheckModel()
{
    if (m_objects.empty()) return false;
    for (const auto& obj : m_objects) obj->CheckModel();
    MarkChanged();
    Invalidate();
    return true;
}

const PolygonSupport& CPolygonModel2::GetSupport(int index) const
{
    TL_ASSERT(index >= 0 && index < GetSupportCount());
    return m_supports[static_cast<std::size_t>(index)];
}

PolygonSupport& CPolygonModel2::EditSupport(int index)
{
    TL_ASSERT(index >= 0 && index < GetSupportCount());
    // The change is marked before the caller makes it, since the model cannot see writes through
    // the returned reference. Adding or removing a support can leave that reference dangling.
    MarkChanged();
    return m_supports[static_cast<std::size_t>(index)];
}

bool CPolygonModel2::AddSupport(PolygonSupport support, tl::Bounds bounds)
{
    // The support is built before it joins the list, so a failed build adds nothing.
    if (!support.Build(*this, bounds)) return false;
    m_supports.push_back(std::move(support));
    MarkChanged();
    return true;
}

void CPolygonModel2::RemoveSupport(int index)
{
    TL_ASSERT(index >= 0 && index < GetSupportCount());
    m_supports.erase(m_supports.begin() + index);
    MarkChanged();
    Invalidate();
}

void CPolygonModel2::ClearSupports()
{
    m_supports.clear();
    MarkChanged();
    Invalidate();
}

bool CPolygonModel2::RebuildSupports(tl::Bounds bounds)
{
    bool ok = true;
    // Build stands to the left of the && so that it runs for each support, even after an earlier
    // one has failed. Without supports the result is true.
    for (PolygonSupport& s : m_supports) ok = s.Build(*this, bounds) && ok;
    if (!m_supports.empty()) {
        MarkChanged();
        Invalidate();
    }
    return ok;
}

// Finds the hits nearest to the start and to the end of the direction from a to b, over all
// objects, flagged supports included. With a single hit, first and last are equal; without one
// they are not written. The negated comparison also turns away a NaN length.
bool CPolygonModel2::IntersectLine(const Point& a, const Point& b, Point& first, Point& last) const
{
    const double length = a.Distance(b);
    if (!(length > 0)) return false;
    bool found = false;
    double tmin = 0, tmax = 0;
    for (const auto& obj : m_objects) {
        const int count = obj->GetTriangleCount();
        for (int i = 0; i < count; ++i) {
            const CFace2& f = obj->GetTriangle(i);
            Point h;
            if (!IntersectLineTriangle(Point(f[0]), Point(f[1]), Point(f[2]), a, b, h)) continue;
            const double d1 = h.Distance(a);
            const double d2 = h.Distance(b);
            double t = d1 / length;
            // Distances have no sign, so a hit behind a is recognised by being farther from b than
            // a is, and nearer to a than to b. With a at 0 and b at 10, a hit at -2 gives -0.2. A
            // hit at 25 is also more than 10 from b but nearer to b than to a, so it stays at 2.5.
            if (d2 > length && d2 > d1) t = -t;
            if (!found) {
                found = true;
                first = last = h;
                tmin = tmax = t;
            } else if (t < tmin) {
                tmin = t;
                first = h;
            } else if (t > tmax) {
                tmax = t;
                last = h;
            }
        }
    }
    return found;
}

namespace {

// Reads the items in order and stops at the first that fails. An archive error thrown by an item
// is turned into false, so the caller has one kind of failure to handle.
template <typename ReadItem>
bool ReadArray(json_value& list, ReadItem readItem)
{
    if (!list.serialize_array(1)) return false;
    for (int i = 0; i < list.size(); ++i) {
        bool ok = false;
        try {
            ok = readItem(list.item(i));
        } catch (const json_archive_error&) {
            ok = false;
        }
        if (!ok) return false;
    }
    return true;
}

} // namespace

bool SerializePolygonModel(json_value& node, int direction, CPolygonModel2& model)
{
    if (direction != 1) {
        // The extents the objects have now: the cached ones may predate the
        // last change, and a save on a worker must not fill the cache the
        // user-interface thread reads.
        auto [min, max] =
            model.m_extentsValid ? std::make_pair(model.m_min, model.m_max) : Extents(model.m_objects);
        bool ok = node["is2d"].serialize(direction, model.m_is2d);
        // Here and below the call comes before the && so that the remaining fields are still
        // written after one has failed.
        ok = node["min"].serialize(direction, min) && ok;
        ok = node["max"].serialize(direction, max) && ok;
        json_value& supports = node["supports"];
        supports.serialize_array(direction);
        for (PolygonSupport& s : model.m_supports) {
            auto item = std::make_unique<json_value>();
            ok = s.Serialize(direction, *item) && ok;
            supports.push_back(std::move(item));
        }
        json_value& objects = node["objects"];
        objects.serialize_array(direction);
        for (const auto& obj : model.m_objects) {
            if (!obj) {
                ok = false;
                continue;
            }
            auto item = std::make_unique<json_value>();
            ok = obj->Serialize(direction, *item) && ok;
            objects.push_back(std::move(item));
        }
        return ok;
    }

    // Untrusted input: read into a model of our own and take it over only
    // when everything read, so a bad document leaves `model` untouched.
    if (!node.is_object()) return false;
    CPolygonModel2 read;
    bool ok = node["is2d"].serialize(direction, read.m_is2d);
    ok = node["min"].serialize(direction, read.m_min) && IsSane(read.m_min) && ok;
    ok = node["max"].serialize(direction, read.m_max) && IsSane(read.m_max) && ok;
    ok = ReadArray(node["supports"],
                   [&](json_value& item) {
                       PolygonSupport s;
                       if (!s.Serialize(direction, item)) return false;
                       read.m_supports.push_back(std::move(s));
                       return true;
                   }) &&
         ok;
    ok = ReadArray(node["objects"],
                   [&](json_value& item) {
                       auto obj = std::make_shared<tlPolygonObject>(tlPolygonObject::TYPE_NORMAL);
                       // The sanity test runs only on an object that was read completely, and one
                       // bad object makes the whole read fail.
                       if (!obj->Serialize(direction, item) || !IsSane(*obj)) return false;
                       read.m_objects.push_back(std::move(obj));
                       return true;
                   }) &&
         ok;
    if (!ok) return false;

    model.m_is2d = read.m_is2d;
    model.m_min = read.m_min;
    model.m_max = read.m_max;
    // The extents from the document are not relied on: the next CalcMinMax computes them again
    // from the objects just read.
    model.m_extentsValid = false;
    // After the swaps the former supports and objects belong to the local model and are released
    // when it goes out of scope.
    model.m_supports.swap(read.m_supports);
    model.m_objects.swap(read.m_objects);
    return true;
}
