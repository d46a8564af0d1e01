/*
 * Maps geometry types and plain scalars to JSON nodes and back. A serialize overload covers both
 * directions: with direction equal to kRead it fills the reference from the node, and with another
 * value it writes the reference into the node, so one list of fields serves loading and saving.
 * Larger types rest on smaller ones: a face goes through a polyline, a polyline through its
 * points, a point through its coordinates. The constructors only write and the get_ methods only
 * read.
 */
#include "tl/core/json_archive.h"

#include "core/base64_detail.h"
#include "tl/core/base64.h"
#include "tl/core/dimension.h"
#include "tl/core/json_value.h"
#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Polyline2d.h"
#include "tl/geometry/Primitives.h"

#include <cstring>
#include <memory>

namespace {

constexpr int kRead = 1;

// These overloads give serializePoints one name for adding a point, because CPolyline2d does it
// through AddPoint and the other two through push_back.
void appendPoint(CPolyline& points, const Point& p)
{
    points.push_back(p);
}
void appendPoint(CPolylinef& points, const Pointf& p)
{
    points.push_back(p);
}
void appendPoint(CPolyline2d& points, const Point2d& p)
{
    points.AddPoint(p);
}

// Shared by the CPolyline and CPolylinef steps; PointT's step decides whether
// an unreadable item ends the read with false or with json_archive_error.
template <typename PointT, typename PolylineT>
bool serializePoints(json_value& node, int direction, PolylineT& points)
{
    bool ok = node.serialize_array(direction);
    if (direction == kRead) {
        // Cleared before the check, so a node that is not an array empties points too. When an
        // item fails, the points read before it stay in place.
        points.Clear();
        if (!ok) return false;
        for (int i = 0; i < node.size(); ++i) {
            PointT p;
            if (!node.item(i).serialize(direction, p)) return false;
            appendPoint(points, p);
        }
        return true;
    }
    for (int i = 0; i < points.Size(); ++i) {
        auto item = std::make_unique<json_value>();
        // serialize takes a reference it could write to, so it is given a copy. The call stands
        // before "&& ok" so that one failed point does not keep the later ones from being written.
        PointT p = points[i];
        ok = item->serialize(direction, p) && ok;
        node.push_back(std::move(item));
    }
    return ok;
}

} // namespace

json_value::json_value(const Point& p)
{
    (*this)["x"].set_double(p.x);
    (*this)["y"].set_double(p.y);
    (*this)["z"].set_double(p.z);
}

json_value::json_value(const Pointf& p) : json_value(Point(p)) {}

json_value::json_value(const Point2d& p)
{
    (*this)["x"].set_double(p.x);
    (*this)["y"].set_double(p.y);
}

json_value::json_value(const CPolylinef& points)
{
    set_array();
    for (int i = 0; i < points.Size(); ++i) push_back(std::make_unique<json_value>(points[i]));
}

json_value::json_value(const tl::Bounds& box)
{
    set_object();
    set_member("min", std::make_unique<json_value>(box.GetMin()));
    set_member("max", std::make_unique<json_value>(box.GetMax()));
}

// Builds an array of four points: the three scaled vertices, then the normal, which is left
// unscaled because it gives a direction and not a position.
json_value::json_value(const CFace2& face, double scale)
{
    set_array();
    for (int i = 0; i < 3; ++i) {
        Pointf v = face[i];
        v *= scale;
        push_back(std::make_unique<json_value>(v));
    }
    push_back(std::make_unique<json_value>(face.Normal()));
}

// An array needs three numbers, and items past the third are ignored; an object needs x, y and z.
// With [1, 2] the third coordinate fails, so dst is reset to Point() and the result is false. A
// node of another kind leaves dst untouched.
bool json_value::get_point(Point& dst) const
{
    double c[3] = {0.0, 0.0, 0.0};
    bool ok = true;
    if (is_array()) {
        for (int i = 0; i < 3; ++i) ok = i < size() && item(i).get_double(c[i], true) && ok;
    } else if (is_object()) {
        const char* const keys[3] = {"x", "y", "z"};
        for (int i = 0; i < 3; ++i) ok = get(keys[i]).get_double(c[i], true) && ok;
    } else {
        return false;
    }
    dst = ok ? Point(c[0], c[1], c[2]) : Point();
    return ok;
}

bool json_value::get_point(Pointf& dst) const
{
    Point p;
    // Tested here as well, because the false of the call below does not tell whether dst should be
    // kept or reset.
    if (!is_array() && !is_object()) return false;
    const bool ok = get_point(p);
    dst = Pointf(p);
    return ok;
}

// Items that are not points are skipped: an array of a point, the number 5 and another point
// yields two points and still returns true. False means that the node is not an array, and dst
// then keeps its points.
bool json_value::get_points(CPolylinef& dst) const
{
    if (!is_array()) return false;
    dst.Clear();
    for (int i = 0; i < size(); ++i) {
        Pointf p;
        if (item(i).get_point(p)) dst.push_back(p);
    }
    return true;
}

// For an object, dst is overwritten even when a corner could not be read, unlike in the Bounds
// overload of serialize, so check the result before using dst.
bool json_value::get_bounds(tl::Bounds& dst) const
{
    if (!is_object()) return false;
    Point lo;
    Point hi;
    const bool okMin = get("min").get_point(lo);
    const bool okMax = get("max").get_point(hi);
    dst = tl::Bounds(lo, hi);
    return okMin && okMax;
}

bool json_value::serialize(int direction, double& value)
{
    if (direction == kRead) return get_double(value, true);
    set_double(value);
    return true;
}

// Reports an unreadable number by throwing, where the double overload returns false. The Pointf,
// CPolylinef and CFace2 overloads do not catch the exception, so it travels through them to their
// caller.
bool json_value::serialize(int direction, float& value)
{
    if (direction == kRead) {
        double d = value;
        if (!get_double(d, true)) throw json_archive_error(L"Cannot Read Double");
        value = static_cast<float>(d);
        return true;
    }
    set_double(value);
    return true;
}

bool json_value::serialize(int direction, int32_t& value)
{
    if (direction == kRead) return get_int(value, true);
    set_int(value);
    return true;
}

bool json_value::serialize(int direction, uint32_t& value)
{
    if (direction == kRead) return get_uint(value, true);
    set_int(static_cast<int32_t>(value));
    return true;
}

bool json_value::serialize(int direction, bool& value)
{
    if (direction == kRead) return get_bool(value, true);
    set_bool(value);
    return true;
}

bool json_value::serialize(int direction, uint8_t& value)
{
    if (direction == kRead) {
        int32_t wide = value;
        const bool ok = get_int(wide, true);
        // Keeps the low eight bits: a stored 300 (0x12C) arrives as 44 (0x2C).
        value = static_cast<uint8_t>(wide & 0xFF);
        return ok;
    }
    set_int(value);
    return true;
}

// Stores an integer used as a flag as a JSON boolean. Only 1 counts as true, and value is
// normalised when writing too: a 2 is stored as false and value becomes 0.
bool json_value::serialize(int direction, int32_t& value, as_flag_t)
{
    bool flag = value == 1;
    bool ok = true;
    if (direction == kRead)
        ok = get_bool(flag, true);
    else
        set_bool(flag);
    value = flag ? 1 : 0;
    return ok;
}

bool json_value::serialize(int direction, std::string& value)
{
    if (direction == kRead) return get_string(value);
    set_string(value);
    return true;
}

bool json_value::serialize(int direction, std::wstring& value)
{
    if (direction == kRead) return get_wstring(value);
    set_wstring(value);
    return true;
}

bool json_value::serialize(int direction, Dimension& value)
{
    if (direction == kRead) return get_dimension(value);
    set_dimension(value);
    return true;
}

// Each result gets its own variable, so all three coordinates are handled even if the first one
// fails; chaining the calls with && would stop early and leave keys unwritten.
bool json_value::serialize(int direction, Point& value)
{
    const bool x = (*this)["x"].serialize(direction, value.x);
    const bool y = (*this)["y"].serialize(direction, value.y);
    const bool z = (*this)["z"].serialize(direction, value.z);
    return x && y && z;
}

bool json_value::serialize(int direction, Pointf& value)
{
    const bool x = (*this)["x"].serialize(direction, value.x);
    const bool y = (*this)["y"].serialize(direction, value.y);
    const bool z = (*this)["z"].serialize(direction, value.z);
    return x && y && z;
}

bool json_value::serialize(int direction, Point2d& value)
{
    const bool x = (*this)["x"].serialize(direction, value.x);
    const bool y = (*this)["y"].serialize(direction, value.y);
    return x && y;
}

bool json_value::serialize(int direction, tl::Bounds& value)
{
    // Starts from the present corners. value is replaced only when both have been read, so a
    // failed read keeps the old box.
    Point lo = value.GetMin();
    Point hi = value.GetMax();
    const bool okMin = (*this)["min"].serialize(direction, lo);
    const bool okMax = (*this)["max"].serialize(direction, hi);
    if (direction == kRead && okMin && okMax) value = tl::Bounds(lo, hi);
    return okMin && okMax;
}

bool json_value::serialize(int direction, CFace2& value)
{
    const bool isArray = serialize_array(direction);
    Pointf v0, v1, v2;
    value.GetVertices(v0, v1, v2);
    // The face travels as four points with the normal last, the same layout the CFace2 constructor
    // writes.
    CPolylinef corners(v0, v1, v2, value.Normal());
    const bool ok = serialize(direction, corners) && isArray;
    if (direction != kRead) return ok;
    // A short array would leave corners missing: keep the face rather than
    // build one from points that were never read.
    if (!ok || corners.Size() < 4) return false;
    value[0] = corners[0];
    value[1] = corners[1];
    value[2] = corners[2];
    value.Normal() = corners[3];
    return true;
}

bool json_value::serialize(int direction, CPolyline& value)
{
    return serializePoints<Point>(*this, direction, value);
}

bool json_value::serialize(int direction, CPolylinef& value)
{
    return serializePoints<Pointf>(*this, direction, value);
}

bool json_value::serialize(int direction, CPolyline2d& value)
{
    return serializePoints<Point2d>(*this, direction, value);
}

// Writes a fixed value and demands the same one on reading. The result of get_int is tested first,
// so a failed read cannot match an expected 0 by way of the initial value of found.
bool json_value::serialize_expect(int direction, int32_t expected)
{
    if (direction == kRead) {
        int32_t found = 0;
        return get_int(found, true) && found == expected;
    }
    set_int(expected);
    return true;
}

bool json_value::serialize_expect(int direction, const char* expected)
{
    if (direction == kRead) {
        std::string found;
        return get_string(found) && found == expected;
    }
    set_string(expected);
    return true;
}

// Reading only checks the node's kind and changes nothing; only writing turns the node into an
// array.
bool json_value::serialize_array(int direction)
{
    if (direction == kRead) return is_array();
    set_array();
    return true;
}

// On reading, bytes keeps its content if the node holds no string.
bool json_value::serialize_base64(int direction, std::string& bytes)
{
    if (direction == kRead) {
        std::string text;
        if (!get_string(text)) return false;
        const std::vector<uint8_t> decoded = base64Decode(text);
        bytes.assign(decoded.begin(), decoded.end());
        return true;
    }
    // The length is passed along with the pointer, so zero bytes inside the data are encoded like
    // any others.
    set_string(base64EncodeBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return true;
}

bool json_value::serialize_base64(int direction, std::vector<uint8_t>& bytes)
{
    if (direction == kRead) {
        std::string text;
        if (!get_string(text)) return false;
        bytes = base64Decode(text);
        return true;
    }
    set_string(base64EncodeBytes(bytes.data(), bytes.size()));
    return true;
}
