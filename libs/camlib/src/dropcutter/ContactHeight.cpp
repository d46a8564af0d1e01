/*
 * Finds the height at which the bottom of a part centred on (x, y) rests on a vertex, an edge or a
 * triangle, or minus infinity where it cannot touch. The overloads let WithKernel pick the kernel
 * for the part's shape, except the torus vertex one, which chooses for itself. Edge heights
 * include both end points, but triangle heights cover the face alone, so a whole facet needs the
 * maximum over its face and edges.
 */
#include "camlib/dropcutter/ContactHeight.h"

#include "dropcutter/ContactHeightKernels.h"

using namespace contact_kernel;

namespace {

template <class Part>
double VertexContact(const Part& part, const Point& p, double x, double y)
{
    return WithKernel(part, [&](const auto& k) { return k.Vertex(p, x, y); });
}

template <class Part>
double EdgeContact(const Part& part, const Point& p0, const Point& p1, double x, double y)
{
    return WithKernel(part, [&](const auto& k) { return k.Edge(p0, p1, x, y); });
}

template <class Part>
double TriangleContact(const Part& part, const Point& p0, const Point& p1, const Point& p2, double x,
                       double y)
{
    return WithKernel(part, [&](const auto& k) { return k.Triangle(p0, p1, p2, x, y); });
}

} // namespace

double PaddedRadius(double x, double y, double r)
{
    return Padded(x, y, r);
}

// Either winding works, and a point on a side counts as inside, since a zero cross product has no
// sign.
bool PointInTriangleXY(const Point& p0, const Point& p1, const Point& p2, double qx, double qy)
{
    return InTriangleXY(p0, p1, p2, qx, qy);
}

double ContactHeight(const CylinderPart& part, const Point& p, double x, double y)
{
    return VertexContact(part, p, x, y);
}

double ContactHeight(const TorusPart& part, const Point& p, double x, double y)
{
    // The clamped tube already covers the flat and the ball forms, so the
    // general formula serves every torus here.
    if (part.majorRadius < 0.0) return kNoContact;
    // The clamp needs majorRadius >= 0, hence the test before it. A minor radius of 7 on a major
    // of 5 becomes 5, so rc is 0 and a vertex 3 from the axis gives p.z - 5 + 4.
    const double r = std::clamp(part.minorRadius, 0.0, part.majorRadius);
    if (r <= 0.0 || r >= part.majorRadius) {
        const double dx = p.x - x, dy = p.y - y;
        const double d2 = dx * dx + dy * dy;
        const double rc = part.majorRadius - r;
        const double rp = Padded(x, y, rc + r);
        if (d2 > rp * rp) return kNoContact;
        const double h = std::max(0.0, std::sqrt(d2) - rc);
        // The pad admits distances just over the reach, where the root's argument would be
        // negative.
        return std::min(p.z, p.z - r + std::sqrt(std::max(0.0, r * r - h * h)));
    }
    return TorusKernel(part.majorRadius, r).Vertex(p, x, y);
}

double ContactHeight(const ConePart& part, const Point& p, double x, double y)
{
    return VertexContact(part, p, x, y);
}

double ContactHeight(const CylinderPart& part, const Point& p0, const Point& p1, double x, double y)
{
    return EdgeContact(part, p0, p1, x, y);
}

double ContactHeight(const TorusPart& part, const Point& p0, const Point& p1, double x, double y)
{
    return EdgeContact(part, p0, p1, x, y);
}

double ContactHeight(const ConePart& part, const Point& p0, const Point& p1, double x, double y)
{
    return EdgeContact(part, p0, p1, x, y);
}

double ContactHeight(const CylinderPart& part, const Point& p0, const Point& p1, const Point& p2, double x,
                     double y)
{
    return TriangleContact(part, p0, p1, p2, x, y);
}

double ContactHeight(const TorusPart& part, const Point& p0, const Point& p1, const Point& p2, double x,
                     double y)
{
    return TriangleContact(part, p0, p1, p2, x, y);
}

// With radii 1 and 3 and height 4 the side rises 2 per unit, so a face of slope 3 meets the top
// rim and one of slope 1 the bottom rim.
double ContactHeight(const ConePart& part, const Point& p0, const Point& p1, const Point& p2, double x,
                     double y)
{
    return TriangleContact(part, p0, p1, p2, x, y);
}
