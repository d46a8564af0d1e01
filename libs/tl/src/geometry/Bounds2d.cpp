/*
 * Maintains an axis-aligned 2D box as two corners and a single validity flag. Extend(const
 * Point2d&) is the one place where points enlarge the box, and the constructor, both += operators,
 * ExtendBounds and Union all lead to it. Containment, overlap, union and intersection read the
 * flag before they rely on the corners, whereas the size and centre getters compute straight from
 * the corners.
 */
#include "tl/geometry/Bounds2d.h"

#include <algorithm>
#include <cmath>

Bounds2d::Bounds2d(const Point2d& a, const Point2d& b)
{
    Extend(a);
    Extend(b);
}

void Bounds2d::Reset()
{
    m_min = Point2d();
    m_max = Point2d();
    // Clearing the flag is what makes the next Extend start afresh instead of stretching the box
    // from the default corner.
    m_valid = false;
}

void Bounds2d::Extend(const Point2d& p)
{
    // The first point sets both corners, so the default corner values never become part of the
    // box.
    if (!m_valid) {
        m_min = p;
        m_max = p;
        m_valid = true;
    }
    if (p.x > m_max.x) m_max.x = p.x;
    if (p.y > m_max.y) m_max.y = p.y;
    if (m_min.x > p.x) m_min.x = p.x;
    if (m_min.y > p.y) m_min.y = p.y;
}

void Bounds2d::Extend(double x, double y)
{
    Extend(Point2d(x, y));
}

void Bounds2d::ExtendBounds(const Bounds2d& other)
{
    // An unset box contributes no points, so its corners must not reach Extend.
    if (!other.m_valid) return;
    Extend(other.m_min);
    Extend(other.m_max);
}

Bounds2d& Bounds2d::operator+=(const Point2d& p)
{
    Extend(p);
    return *this;
}

Bounds2d& Bounds2d::operator+=(const Bounds2d& other)
{
    ExtendBounds(other);
    return *this;
}

Point2d Bounds2d::GetSize() const
{
    return m_max - m_min;
}

Point2d Bounds2d::GetCenter() const
{
    return (m_max + m_min) / 2.0;
}

double Bounds2d::Width() const
{
    return m_max.x - m_min.x;
}

double Bounds2d::Height() const
{
    return m_max.y - m_min.y;
}

double Bounds2d::Area() const
{
    return Width() * Height();
}

void Bounds2d::Scale(double factor)
{
    m_min *= factor;
    m_max *= factor;
}

void Bounds2d::Inflate(double d)
{
    // Moving the corners of an unset box would give it an extent while its flag still says it has
    // none.
    if (!m_valid) return;
    m_min.x -= d;
    m_min.y -= d;
    m_max.x += d;
    m_max.y += d;
}

bool Bounds2d::Contains(const Bounds2d& other) const
{
    return m_valid && other.m_valid && m_min.x <= other.m_min.x && m_min.y <= other.m_min.y &&
           other.m_max.x <= m_max.x && other.m_max.y <= m_max.y;
}

bool Bounds2d::Contains(const Point2d& p) const
{
    // Borders count as inside. A NaN coordinate makes its comparisons false, so such a point is
    // not contained.
    return m_valid && m_min.x <= p.x && p.x <= m_max.x && m_min.y <= p.y && p.y <= m_max.y;
}

bool Bounds2d::Overlaps(const Bounds2d& other) const
{
    if (!m_valid || !other.m_valid) return false;
    const Point2d c = GetCenter();
    const Point2d oc = other.GetCenter();
    // Doubling the centre distance avoids halving the widths. Spans 0..2 and 2..6 have widths 2 +
    // 4 = 6 and centres 1 and 4, so 6 >= 6 holds and touching boxes overlap.
    const bool onX = m_max.x - m_min.x + other.m_max.x - other.m_min.x >= 2.0 * std::fabs(c.x - oc.x);
    return onX && m_max.y - m_min.y + other.m_max.y - other.m_min.y >= 2.0 * std::fabs(c.y - oc.y);
}

Bounds2d Bounds2d::Intersection(const Bounds2d& other) const
{
    // An unset box places no limit here, so the other operand comes back unchanged.
    if (!m_valid) return other;
    if (!other.m_valid || (m_min == other.m_min && m_max == other.m_max)) return *this;
    const Point2d lo(std::max(m_min.x, other.m_min.x), std::max(m_min.y, other.m_min.y));
    const Point2d hi(std::min(m_max.x, other.m_max.x), std::min(m_max.y, other.m_max.y));
    return Bounds2d(lo, hi);
}

Bounds2d Bounds2d::Union(const Bounds2d& other) const
{
    if (m_valid && other.m_valid) {
        // The copy keeps both operands unchanged while the result grows.
        Bounds2d result(*this);
        result.Extend(other.m_min);
        result.Extend(other.m_max);
        return result;
    }
    // With at most one valid operand, that one is the union; if neither is valid, the result is
    // unset too.
    return m_valid ? *this : other;
}

bool Bounds2d::operator==(const Bounds2d& other) const
{
    return m_max.IsNear(other.m_max) && m_min.IsNear(other.m_min) && m_valid == other.m_valid;
}
