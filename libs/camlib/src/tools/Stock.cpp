/*
 * Models a block of stock as two opposite corners, m_min and m_max, from which its other answers
 * are worked out. GetTriangles turns the corners into faces, and the bounds and the height test
 * are read off those faces, so a flat block has neither bounds nor height there. Moving and
 * scaling return a new stock through Make, whereas SetCenter and Normalize change this one in
 * place.
 */
#include "camlib/tools/Stock.h"

#include "tl/core/Exception.h"
#include "tl/core/dimension.h"
#include "tl/core/numeric.h"

#include <fmt/format.h>

namespace {

// Splits the parallelogram at o spanned by u and v into two triangles with the same winding. Both
// carry u x v, so the order of u and v decides which way the side faces; the normal's length is
// the area, not 1.
void AddFace(std::vector<CFace2>& faces, const Point& o, const Point& u, const Point& v)
{
    const Point normal = u.Cross(v);
    faces.emplace_back(o, o + u, o + u + v, normal);
    faces.emplace_back(o + u + v, o + v, o, normal);
}

// The casts check nothing: from and to must already be values of Dimension::Units.
double ConvertUnit(double value, int from, int to)
{
    return Dimension::Convert(value, static_cast<Dimension::Units>(from), static_cast<Dimension::Units>(to));
}

} // namespace

CRectStock::CRectStock(tl::Bounds box)
{
    // An invalid box leaves the corners at their defaults instead of copying its limits.
    if (box.IsValid()) {
        m_min = box.GetMin();
        m_max = box.GetMax();
    }
}

std::shared_ptr<CStock> CRectStock::Make(Point a, Point b)
{
    return std::make_shared<CRectStock>(tl::Bounds(a, b));
}

std::vector<CFace2> CRectStock::GetTriangles(CTransform frame) const
{
    const Point s = m_max - m_min;
    // One zero size is enough to give no faces at all, not just to drop the sides that vanish.
    if (DOUBLE_EQ(s.x, 0.0) || DOUBLE_EQ(s.y, 0.0) || DOUBLE_EQ(s.z, 0.0)) return {};

    const Point ex(s.x, 0.0, 0.0);
    const Point ey(0.0, s.y, 0.0);
    const Point ez(0.0, 0.0, s.z);
    const Point& m = m_min;

    std::vector<CFace2> faces;
    faces.reserve(12);
    // Each pair of edges is ordered so that its cross product points out of the block: ex x ey
    // gives +z for the top, ex x -ey gives -z for the bottom.
    AddFace(faces, m + ez, ex, ey);
    AddFace(faces, m + ey, ex, ey * -1.0);
    AddFace(faces, m, ez, ey);
    AddFace(faces, m + ex + ey, ez, ey * -1.0);
    AddFace(faces, m, ex, ez);
    AddFace(faces, m + ex + ey, ex * -1.0, ez);

    // A size far below the float resolution of the coordinates, or a
    // non-finite corner, collapses the faces once narrowed; such a block is
    // as flat as one of zero size, and mapping its faces would be invalid.
    for (const CFace2& face : faces) {
        if (!face.CheckOrder()) return {};
    }
    // Mapping waits until every face has passed the check above.
    for (CFace2& face : faces) face.Transform(frame, false);
    return faces;
}

tl::Bounds CRectStock::GetBounds(CTransform frame) const
{
    tl::Bounds box;
    // With no faces nothing extends the box, so a flat block returns it as default-constructed.
    for (const CFace2& face : GetTriangles(frame)) {
        for (int i = 0; i < 3; ++i) box.Extend(Point(face[i]));
    }
    return box;
}

tl::Bounds CRectStock::GetBounds() const
{
    return GetBounds(CTransform());
}

std::shared_ptr<CStock> CRectStock::Translate(Point offset) const
{
    return Make(m_min + offset, m_max + offset);
}

// The centre stays put: x from 0 to 10 scaled by 2 becomes -5 to 15.
std::shared_ptr<CStock> CRectStock::ScaleAboutCenter(double sx, double sy, double sz) const
{
    const Point c = GetCenter();
    auto scale = [&](const Point& p) {
        return Point((p.x - c.x) * sx + c.x, (p.y - c.y) * sy + c.y, (p.z - c.z) * sz + c.z);
    };
    return Make(scale(m_min), scale(m_max));
}

// Scales about the origin, so the block moves as well: x from 10 to 20 scaled by 2 becomes 20 to
// 40.
std::shared_ptr<CStock> CRectStock::Scale(double sx, double sy, double sz) const
{
    return Make(Point(m_min.x * sx, m_min.y * sy, m_min.z * sz),
                Point(m_max.x * sx, m_max.y * sy, m_max.z * sz));
}

std::shared_ptr<CStock> CRectStock::CreateFromBox(tl::Bounds box) const
{
    return std::make_shared<CRectStock>(box);
}

std::shared_ptr<CStock> CRectStock::CenterOn(tl::Bounds box) const
{
    return Translate(box.GetCenter() - GetCenter());
}

std::shared_ptr<CStock> CRectStock::PlaceBelow(tl::Bounds box, double distance) const
{
    // Lines up the two bottoms, not top to bottom: with the box bottom at 0, distance 2 and
    // m_min.z 5, the shift is -7 and the stock's bottom lands at -2.
    return Translate(Point(0.0, 0.0, box.GetMin().z - distance - m_min.z));
}

std::string CRectStock::GetCLRecord(CTransform frame, int fromUnit, int toUnit) const
{
    const Point a = frame.ApplyInverse(m_min);
    const Point b = frame.ApplyInverse(m_max);
    const double sizeX = ConvertUnit(b.x - a.x, fromUnit, toUnit);
    const double sizeY = ConvertUnit(b.y - a.y, fromUnit, toUnit);
    const double sizeZ = ConvertUnit(b.z - a.z, fromUnit, toUnit);
    // The offset is the mapped minimum corner negated: a corner at x = -5 is written as 5.
    const double offsetX = ConvertUnit(a.x, fromUnit, toUnit) * -1.0;
    const double offsetY = ConvertUnit(a.y, fromUnit, toUnit) * -1.0;
    const double offsetZ = ConvertUnit(a.z, fromUnit, toUnit) * -1.0;
    return fmt::format("STOCK/BLOCK, {:02.3f}, {:02.3f}, {:02.3f}, {:02.3f}, {:02.3f}, {:02.3f}", sizeX,
                       sizeY, sizeZ, offsetX, offsetY, offsetZ);
}

std::wstring CRectStock::Description() const
{
    throw tl::Exception("CStock::Description Not Implemented");
}

bool CRectStock::IsBelow(double height, const CProgramZero& zero) const
{
    for (const CFace2& face : GetTriangles(zero.GetTransform())) {
        for (int i = 0; i < 3; ++i) {
            // A corner exactly at the height already counts as not below. A stock without faces
            // never gets here and passes.
            if (static_cast<double>(face[i].z) >= height) return false;
        }
    }
    return true;
}

json_value CRectStock::ToJson(int unit) const
{
    const double f = unit == 0 ? 25.4 : 1.0;
    json_value json(json_value::object_tag{});
    json["MIN"] = json_value(m_min * f);
    json["MAX"] = json_value(m_max * f);
    json["UNITS_MM"].set_bool(unit == 1);
    return json;
}

bool CRectStock::Equals(std::shared_ptr<const CStock> other) const
{
    // The cast yields null for a null pointer as well as for another kind of stock, and both
    // compare as unequal.
    const auto* rect = dynamic_cast<const CRectStock*>(other.get());
    return rect && rect->m_min.IsNear(m_min) && rect->m_max.IsNear(m_max);
}

void CRectStock::SetCenter(Point c)
{
    // The size is taken before either corner is overwritten.
    const Point half(GetSizeX() / 2.0, GetSizeY() / 2.0, GetSizeZ() / 2.0);
    m_min = c - half;
    m_max = c + half;
}

double CRectStock::GetTopZ(double x, double y) const
{
    // The edges belong to the block; outside its footprint the answer is the bottom height.
    if (m_min.x <= x && x <= m_max.x && m_min.y <= y && y <= m_max.y) return m_max.z;
    return m_min.z;
}

// Orders each axis on its own. GetTopZ relies on that order, since its range test can't hold on a
// reversed axis.
void CRectStock::Normalize()
{
    if (m_min.x > m_max.x) std::swap(m_min.x, m_max.x);
    if (m_min.y > m_max.y) std::swap(m_min.y, m_max.y);
    if (m_min.z > m_max.z) std::swap(m_min.z, m_max.z);
}
