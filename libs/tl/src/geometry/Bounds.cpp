/*
 * Maintains an axis-aligned 3D box as a minimum and a maximum corner, with one validity flag per
 * axis. Growth by whole points goes through Extend, which the two-point constructor, ExtendBounds
 * and Union also use, while the single-axis calls share extendAxis and set only their own flag.
 * Containment, overlap, union and intersection look at IsValid first, because the corners of an
 * unset box carry no extent. The XY variants leave z out of the decision.
 */
#include "tl/geometry/Bounds.h"

#include <algorithm>
#include <cmath>

namespace tl {

// The corners may come in any order, since Extend sorts each axis: (5,0,0) and (1,2,0) give the
// minimum (1,0,0) and the maximum (5,2,0).
Bounds::Bounds(const Point& a, const Point& b)
{
    Extend(a);
    Extend(b);
}

void Bounds::Reset()
{
    *this = Bounds();
}

double Bounds::Volume() const
{
    return (m_max.x - m_min.x) * (m_max.y - m_min.y) * (m_max.z - m_min.z);
}

void Bounds::Extend(const Point& p)
{
    // The first point becomes both corners, a box of zero size. The comparisons below then find
    // nothing to change.
    if (!IsValid()) {
        m_min = p;
        m_max = p;
        m_validX = m_validY = m_validZ = true;
    }
    if (p.x > m_max.x) m_max.x = p.x;
    if (p.y > m_max.y) m_max.y = p.y;
    if (p.z > m_max.z) m_max.z = p.z;
    if (m_min.x > p.x) m_min.x = p.x;
    if (m_min.y > p.y) m_min.y = p.y;
    if (m_min.z > p.z) m_min.z = p.z;
}

void Bounds::ExtendBounds(const Bounds& b)
{
    // Without this check the placeholder corners of an unset box would be taken in as real points.
    if (!b.IsValid()) return;
    Extend(b.m_min);
    Extend(b.m_max);
}

namespace {

// Works on one axis through references, so a box can be valid in x while y and z are still unset.
// The first value becomes both limits.
void extendAxis(double v, double& lo, double& hi, bool& valid)
{
    if (!valid) {
        lo = hi = v;
        valid = true;
        return;
    }
    if (v < lo) lo = v;
    if (v > hi) hi = v;
}

} // namespace

void Bounds::ExtendX(double v)
{
    extendAxis(v, m_min.x, m_max.x, m_validX);
}

void Bounds::ExtendY(double v)
{
    extendAxis(v, m_min.y, m_max.y, m_validY);
}

void Bounds::ExtendZ(double v)
{
    extendAxis(v, m_min.z, m_max.z, m_validZ);
}

void Bounds::Scale(double f)
{
    m_min *= f;
    m_max *= f;
}

void Bounds::InflateXY(double d)
{
    // An unset box has to stay unset, with its corners untouched.
    if (!IsValid()) return;
    m_min.x -= d;
    m_min.y -= d;
    m_max.x += d;
    m_max.y += d;
}

// The containment tests fail only on a strictly greater left value, so a NaN
// coordinate never makes them fail.
bool Bounds::Contains(const Bounds& b) const
{
    if (!IsValid() || !b.IsValid()) return false;
    if (m_min.x > b.m_min.x || m_min.y > b.m_min.y || m_min.z > b.m_min.z) return false;
    if (b.m_max.x > m_max.x || b.m_max.y > m_max.y || b.m_max.z > m_max.z) return false;
    return true;
}

bool Bounds::ContainsXY(const Bounds& b) const
{
    if (!IsValid() || !b.IsValid()) return false;
    if (m_min.x > b.m_min.x || m_min.y > b.m_min.y) return false;
    if (b.m_max.x > m_max.x || b.m_max.y > m_max.y) return false;
    return true;
}

bool Bounds::Contains(const Point& p) const
{
    if (!IsValid()) return false;
    if (m_min.x > p.x || m_min.y > p.y || m_min.z > p.z) return false;
    if (p.x > m_max.x || p.y > m_max.y || p.z > m_max.z) return false;
    return true;
}

bool Bounds::ContainsXY(const Point& p) const
{
    if (!IsValid()) return false;
    if (m_min.x > p.x || m_min.y > p.y) return false;
    if (p.x > m_max.x || p.y > m_max.y) return false;
    return true;
}

bool Bounds::OverlapsXY(const Bounds& b) const
{
    if (!IsValid() || !b.IsValid()) return false;
    const Point c = GetCenter();
    const Point bc = b.GetCenter();
    // Two spans meet when their summed lengths reach twice the distance between their centres. The
    // >= makes boxes that only touch count as overlapping.
    const bool overlapX = m_max.x - m_min.x + b.m_max.x - b.m_min.x >= 2.0 * std::fabs(c.x - bc.x);
    if (!overlapX) return false;
    return m_max.y - m_min.y + b.m_max.y - b.m_min.y >= 2.0 * std::fabs(c.y - bc.y);
}

bool Bounds::operator==(const Bounds& b) const
{
    // Validity is compared as well, because near corners alone cannot tell an unset box from a set
    // one.
    return m_max.IsNear(b.m_max) && m_min.IsNear(b.m_min) && IsValid() == b.IsValid();
}

Bounds Bounds::Union(const Bounds& b) const
{
    // An unset operand adds nothing, so the other one is the union.
    if (!IsValid()) return b;
    if (!b.IsValid()) return *this;
    Bounds r = *this;
    r.Extend(b.m_min);
    r.Extend(b.m_max);
    return r;
}

Bounds Bounds::IntersectionXY(const Bounds& b) const
{
    if (!IsValid()) return b;
    if (!b.IsValid()) return *this;
    if (m_min.x == b.m_min.x && m_min.y == b.m_min.y && m_max.x == b.m_max.x && m_max.y == b.m_max.y)
        return *this;
    // The larger minimum and the smaller maximum bound the common part: x spans 0..4 and 2..6 give
    // 2..4. A box computed here is flat at z = 0.
    const Point lo(std::max(m_min.x, b.m_min.x), std::max(m_min.y, b.m_min.y), 0.0);
    const Point hi(std::min(m_max.x, b.m_max.x), std::min(m_max.y, b.m_max.y), 0.0);
    return Bounds(lo, hi);
}

} // namespace tl
