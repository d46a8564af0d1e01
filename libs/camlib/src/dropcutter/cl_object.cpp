/*
 * Finds the height at which a cutter, lowered along a vertical axis, first touches a vertex, an
 * edge or a triangle, and builds and tests those objects. DropOnObject picks the drop for the
 * object's type, and each drop raises p.z or leaves it, so dropping on one object after another
 * accumulates the highest contact. The constructors sort end points and corners by Z, and the edge
 * and facet drops rely on that order for their upper height limits. The XY functions at the end
 * answer whether an object's outline meets a circle or a box.
 */
#include "camlib/dropcutter/cl_object.h"

#include "camlib/dropcutter/ContactHeight.h"
#include "tl/core/assert.h"
#include "tl/core/numeric.h"
#include "tl/geometry/intersections.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

double CrossXY(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

Point2d XY(const Pointf& p)
{
    return Point2d(p.x, p.y);
}

// The facet's plane in double from its float corners, so that the facet drop
// is exact for the stored geometry: the stored float normal is only good to
// about 1e-7, which would tilt the plane visibly over a cutter radius.
struct FacetFrame
{
    Point q0, q1, q2; // corners in the axis frame
    Point n;          // upward unit normal
};

bool MakeFacetFrame(const tl::cl_triangle& t, const Point& p, FacetFrame& f)
{
    if (t.IsVertical()) return false;
    // Only X and Y are shifted to the axis; Z stays absolute, so contact heights need no shift
    // back.
    const Point axis(p.x, p.y, 0.0);
    f.q0 = Point(t.v0_) - axis;
    f.q1 = Point(t.v1_) - axis;
    f.q2 = Point(t.v2_) - axis;
    Point n = (f.q1 - f.q0).Cross(f.q2 - f.q0);
    const double len = n.Length();
    // The drops divide by n.z, so a degenerate triangle or an almost vertical plane is refused
    // here.
    if (len == 0.0 || std::fabs(n.z) < 1e-12 * len) return false;
    // Sorting the corners by height loses their winding, so the normal may come out pointing down.
    if (n.z < 0.0) n = n * -1.0;
    f.n = n / len;
    return true;
}

// Same side of the line a-b as the reference point, the line itself included.
bool SameSideXY(const Point& q, const Point& ref, const Point& a, const Point& b)
{
    // Both cross products have the same sign when the points share a side; a point on the line
    // gives zero and passes.
    const double ex = b.x - a.x, ey = b.y - a.y;
    return CrossXY(ex, ey, q.x - a.x, q.y - a.y) * CrossXY(ex, ey, ref.x - a.x, ref.y - a.y) >= 0.0;
}

bool InsideXY(const Point& c, const FacetFrame& f)
{
    // Each edge is compared with the corner opposite to it, which makes the test independent of
    // the winding.
    return SameSideXY(c, f.q0, f.q1, f.q2) && SameSideXY(c, f.q1, f.q0, f.q2) &&
           SameSideXY(c, f.q2, f.q0, f.q1);
}

// Any point of the plane: the first corner off the axis.
const Point* PlanePoint(const FacetFrame& f)
{
    for (const Point* q : {&f.q0, &f.q1, &f.q2})
        if (q->x != 0.0 || q->y != 0.0) return q;
    // With all three corners on the axis the normal would have zero length, so MakeFacetFrame has
    // already refused such a facet.
    return nullptr;
}

// The XY distance d of a primitive from the axis through (x, y), brought onto
// `reach` when rounding puts it beyond by no more than the pad; negative when
// out of reach.
double DistanceInReach(double d, double reach, double x, double y)
{
    // Callers compare the result with the same radius again, so a distance within the pad has to
    // become exactly `reach` to pass there.
    if (d <= reach) return d;
    return d <= PaddedRadius(x, y, reach) ? reach : -1.0;
}

} // namespace

// The closest point to the origin, so both ends must already be in the axis frame. The parameter t
// is not clamped to the edge. For (-1, 2, 0) to (3, 2, 4), t is 4 / 16 = 0.25, A is (0, 2, 1) and
// d is 2.
tl::closest_approach ClosestApproachXY(const Point& a0, const Point& a1)
{
    // Only an exactly vertical or zero direction has no closest point: a
    // threshold here would drop the contacts of short steep edges.
    tl::closest_approach ap;
    const Point d = a1 - a0;
    const double dxy = d.x * d.x + d.y * d.y;
    if (dxy == 0.0) return ap;
    ap.found = true;
    ap.t = -(a0.x * d.x + a0.y * d.y) / dxy;
    ap.A = a0 + d * ap.t;
    ap.d = std::sqrt(ap.A.x * ap.A.x + ap.A.y * ap.A.y);
    return ap;
}

void KeepUpperNormal(Pointf& nOut, const Pointf& n)
{
    // An all-zero normal means that none has been stored yet; otherwise the one with the larger Z
    // wins.
    if ((nOut.x == 0.0f && nOut.y == 0.0f && nOut.z == 0.0f) || nOut.z < n.z) nOut = n;
}

// Drops a ring of circular section on the facet's plane. A tube radius of zero makes it a flat
// disc, which DropOnFacet uses for the top of the cone and for the shank; with both radii zero it
// is a single point.
bool DropTorusOnFacet(Point& p, const tl::cl_triangle& triangle, double ringRadius, double tubeRadius,
                      double heightOffset, Pointf* nOut)
{
    FacetFrame f;
    if (!MakeFacetFrame(triangle, p, f)) return false;
    const Point& n = f.n;

    // A level plane has no uphill direction, and the division by nxy below would fail. The facet
    // counts here if the axis itself passes through it.
    if (n.x == 0.0 && n.y == 0.0) {
        if (!InsideXY(Point(0.0, 0.0, 0.0), f)) return false;
        const double c = f.q0.z + heightOffset;
        if (c < p.z) return false;
        p.z = c;
        if (nOut) *nOut = triangle.normal_;
        return true;
    }

    Point w(0.0, 0.0, 0.0);
    if (ringRadius > 0.0) {
        const double nxy = std::sqrt(n.x * n.x + n.y * n.y);
        // The ring touches on its uphill side, opposite to the horizontal part of the normal,
        // hence the subtraction of w when C is formed.
        w = Point(n.x / nxy * ringRadius, n.y / nxy * ringRadius, 0.0);
    }
    const Point e = n * tubeRadius;
    const Point* l = PlanePoint(f);
    if (!l) return false;
    // Height at which the ring's centre sits when the tube touches the plane. For the plane z = x,
    // ring radius 2 and tube radius 0, this gives 2 with the contact C at (2, 0, 2).
    const double u = n.Dot(*l + w + e) / n.z;
    const Point C = Point(0.0, 0.0, u) - (w + e);
    if (!InsideXY(C, f)) return false;
    const double c = u + heightOffset - tubeRadius;
    // A contact inside the facet cannot lift the cutter above the highest corner, v2_, so a
    // greater height is rejected, with a small allowance for rounding.
    if (c > p.z && c <= triangle.v2_.z + heightOffset + 1e-8) {
        p.z = c;
        if (nOut) *nOut = triangle.normal_;
        return true;
    }
    return false;
}

bool DropBallOnFacet(Point& p, const tl::cl_triangle& triangle, double ballRadius, double limitRadius,
                     double heightOffset, Pointf* nOut)
{
    FacetFrame f;
    if (!MakeFacetFrame(triangle, p, f)) return false;
    const Point* l = PlanePoint(f);
    if (!l) return false;
    const Point& n = f.n;
    // Height of the ball's centre. For the plane z = x through the axis and radius 1 it is about
    // 1.414, the contact lies 0.707 uphill, and the tip ends at 0.414 before the offset.
    const double g = n.Dot(*l + n * ballRadius) / n.z;
    if (p.z > g + heightOffset - ballRadius) return false;
    const Point C = Point(0.0, 0.0, g) - n * ballRadius;
    // The ball surface ends at limitRadius, so a contact farther out is not on this part of the
    // cutter.
    if (C.x * C.x + C.y * C.y > limitRadius * limitRadius) return false;
    if (!InsideXY(C, f)) return false;
    const double c = g + heightOffset - ballRadius;
    if (c > triangle.v2_.z + heightOffset + 1e-8) return false;
    p.z = c;
    if (nOut) *nOut = triangle.normal_;
    return true;
}

namespace tl {

// ---- cutter drops -------------------------------------------------------------

int drop_cutter::DropOnObject(Point& p, const cl_object& object, Pointf* nOut) const
{
    // The result names the kind of object that gave the contact: 3 for a triangle, 1 for a vertex,
    // 2 for an edge, and 0 for no contact.
    if (const cl_triangle* t = object.AsTriangle()) return DropOnFacet(p, *t, nOut) ? 3 : 0;
    if (const cl_obj_point* v = object.AsPoint()) {
        if (!DropOnVertex(p, Point(v->point_))) return 0;
        // A vertex or edge normal replaces the stored one only if it points further up, whereas a
        // facet contact overwrites it.
        if (nOut) KeepUpperNormal(*nOut, v->normal_);
        return 1;
    }
    if (const cl_line* l = object.AsLine()) return DropOnEdge(p, *l, nOut) ? 2 : 0;
    return 0;
}

bool drop_cutter::DropOnVertex(Point& p, const Point& v) const
{
    // The height of the cutter's profile at distance d is subtracted from the vertex height. The
    // branches run outwards from the axis, so their order decides which part of the profile
    // applies.
    const double dx = v.x - p.x, dy = v.y - p.y;
    const double d = DistanceInReach(std::sqrt(dx * dx + dy * dy), shankRadius_, p.x, p.y);
    if (d < 0.0) return false;
    double c;
    if (d <= flatRadius_) {
        c = v.z + offset_;
    } else if (d <= coneTangentRadius_) {
        const double r = d - flatRadius_;
        // Rise of the corner arc. With flat radius 2, corner radius 1 and d = 2.6, r is 0.6 and
        // the arc has risen 1 - 0.8 = 0.2. The max keeps rounding from putting a negative number
        // under the root.
        c = v.z + offset_ - (cornerRadius_ - std::sqrt(std::max(0.0, cornerRadiusSq_ - r * r)));
    } else if (d <= radius_ && tapered_) {
        // Along the cone the rise grows linearly from cornerHeight_ at coneTangentRadius_ by
        // coneHeight_ up to radius_.
        c = v.z + offset_ -
            (cornerHeight_ + coneHeight_ * (d - coneTangentRadius_) / (radius_ - coneTangentRadius_));
    } else if (shankRadius_ > radius_ && d <= shankRadius_) {
        // The shank's underside lies fluteLength_ above the tip.
        c = v.z + offset_ - fluteLength_;
    } else {
        return false;
    }
    if (c > p.z) {
        p.z = c;
        return true;
    }
    return false;
}

bool drop_cutter::DropOnEdge(Point& p, const cl_line& line, Pointf* nOut) const
{
    // No contact on the edge can lift the cutter above its upper end p2_, so a higher cutter needs
    // no further work.
    if (p.z > line.p2_.z + offset_ || line.IsVertical()) return false;

    // The axis frame is built in double: shifting in float would move the
    // axis by up to half a float step of the coordinates.
    const Point axis(p.x, p.y, 0.0);
    const Point a0 = Point(line.p1_) - axis;
    const Point a1 = Point(line.p2_) - axis;
    closest_approach ap = ClosestApproachXY(a0, a1);
    if (!ap.found) return false;
    ap.d = DistanceInReach(ap.d, shankRadius_, p.x, p.y);
    const double d = ap.d;
    if (d < 0.0) return false;

    // On a level edge the point nearest the axis gives the highest contact, so the edge reduces to
    // a vertex there. If that point lies beyond the ends, the edge gives no contact.
    if (a0.z == a1.z) {
        if (ap.t < 0.0 || ap.t > 1.0) return false;
        // DropOnVertex expects absolute coordinates, so the axis is added back.
        if (!DropOnVertex(p, ap.A + axis)) return false;
        if (nOut) KeepUpperNormal(*nOut, line.normal_);
        return true;
    }

    const double dxy = std::sqrt((a1.x - a0.x) * (a1.x - a0.x) + (a1.y - a0.y) * (a1.y - a0.y));
    // Rise per unit of XY length, positive because p1_ is the lower end.
    const double s = (a1.z - a0.z) / dxy;
    const double z0 = ap.A.z, zlo = a0.z, zhi = a1.z;
    bool raised = false;
    // Tries a contact u uphill of the closest approach, where the cutter's profile is h above the
    // tip. With z0 = 1, s = 0.5, u = 2 and h = 0.3 the edge is at 2 and the tip at 1.7 plus the
    // offset.
    auto candidate = [&](double u, double h) {
        const double w = z0 + s * u;
        // Contacts at or beyond the ends are left out; the end points are vertices with a drop of
        // their own.
        if (!(zlo < w && w < zhi)) return;
        const double c = w - h + offset_;
        if (c > p.z) {
            p.z = c;
            raised = true;
            if (nOut) KeepUpperNormal(*nOut, line.normal_);
        }
    };

    // Where the reach circle is tangent to the edge its rim gives the contact:
    // hence <= on the rims below.
    auto rim = [&](double radius) { return std::sqrt(std::max(0.0, radius * radius - d * d)); };
    // Half the chord that the edge cuts from the circle: radius 5 and d = 3 give u = 4. A flat
    // disc meets a sloping edge at the uphill end of that chord.
    if (flatRadius_ > 0.0 && d <= flatRadius_) candidate(rim(flatRadius_), 0.0);
    if (hasCorner_ && coneTangentRadius_ >= d && cornerRadius_ > 0.0)
        candidate(rim(coneTangentRadius_), cornerHeight_);
    if (hasCorner_ && coneTangentRadius_ > d) {
        if (flatRadius_ == 0.0) {
            // The call stands before the `||` so that it runs even when an earlier candidate has
            // raised the cutter.
            raised = DropBallOnEdge(p, line, ap, nOut) || raised;
        } else {
            // With a flat centre the contact on the corner arc is searched by halving. The bracket
            // runs from the inner edge of the arc, or from the closest approach when that is
            // farther out, to the radius where the arc turns vertical.
            const double R1 = flatRadius_ + cornerRadius_;
            double lo = d >= flatRadius_ ? 0.0 : std::sqrt(flatRadius_ * flatRadius_ - d * d);
            double hi = std::sqrt(R1 * R1 - d * d);
            double u = 0.5 * (lo + hi);
            for (int i = 0; i < 32; ++i) {
                const double q = u * u + d * d;
                const double r = std::sqrt(q);
                // Slope of the corner arc along the edge, which grows with u; the contact is where
                // it equals s. With flat radius 2, corner radius 1, d = 0 and u = 2.6 it is 0.6 /
                // 0.8 = 0.75.
                const double k =
                    std::fabs(u * (flatRadius_ - r) /
                              std::sqrt(cornerRadiusSq_ * q - q * (r - flatRadius_) * (r - flatRadius_)));
                if (std::fabs(k - s) < 1e-8) break;
                if (k < s)
                    lo = u;
                else if (k > s)
                    hi = u;
                u = 0.5 * (lo + hi);
            }
            const double r = std::sqrt(u * u + d * d) - flatRadius_;
            candidate(u, cornerRadius_ - std::sqrt(std::max(0.0, cornerRadiusSq_ - r * r)));
        }
    }
    if (tapered_ && radius_ >= d) {
        const double K = coneHeight_ / (radius_ - coneTangentRadius_);
        // Through the axis the cone's slope along the edge is K throughout, so there is no single
        // tangent point, and an edge as steep as the cone has none either. The second test also
        // keeps K * K - s * s positive.
        if (d != 0.0 && s < K) {
            // Squared half chord of the circle where the cone begins, zero when the edge passes
            // outside it. Together with Dr it limits U to the cone's own surface.
            const double m = coneTangentRadius_ > d ? coneTangentRadius_ * coneTangentRadius_ - d * d : 0.0;
            const double Dr = radius_ * radius_ - d * d;
            // Where the edge's slope equals the cone's along the edge.
            const double U = d * d * s * s / (K * K - s * s);
            if (m < U && U < Dr) {
                const double u = std::sqrt(U);
                candidate(u, cornerHeight_ + K * (std::sqrt(U + d * d) - coneTangentRadius_));
            }
        }
        // The top rim of the cone carries the contact of an edge steeper than
        // the cone.
        candidate(rim(radius_), fluteLength_);
    }
    // The shank acts as a flat disc fluteLength_ above the tip, so its rim is enough.
    if (shankRadius_ > radius_ && shankRadius_ >= d) candidate(rim(shankRadius_), fluteLength_);
    return raised;
}

bool drop_cutter::DropBallOnEdge(Point& p, const cl_line& line, const closest_approach& approach,
                                 Pointf* nOut) const
{
    TL_ASSERT_MSG(DOUBLE_EQ(flatRadius_, 0), "DOUBLE_EQ(flatRadius_ ,0)");
    TL_ASSERT(cornerRadius_ > 0);
    // Refusing a vertical line here also protects the division by dxy2 below.
    if (line.IsVertical() || !approach.found || approach.d >= coneTangentRadius_) return false;
    const Point P1(line.p1_), P2(line.p2_);
    const Point dir = P2 - P1;
    // 1 - dir.z^2 of the unit direction, without the cancellation near vertical.
    const double dxy2 = dir.x * dir.x + dir.y * dir.y;
    // Squared height of the ball's centre above the closest approach. With radius 5, d = 3 and an
    // edge rising 3 over 4, it is 16 * 25 / 16 = 25, so the centre sits 5 above A.
    const double inner = (cornerRadiusSq_ - approach.d * approach.d) * (dxy2 + dir.z * dir.z) / dxy2;
    TL_ASSERT(inner > 0);
    if (inner <= 0.0) return false;
    const double zc = approach.A.z + std::sqrt(inner);
    const double c = zc - cornerRadius_ + offset_;
    if (c < p.z) return false;
    double t = 0.0;
    // On a sloping edge the ball touches uphill of the closest approach, so the ends are checked
    // with the foot of the perpendicular from the centre, not with approach.t.
    ClosestPointOnLine(P1, P2, Point(p.x, p.y, zc), nullptr, t, false);
    if (t < 0.0 || t > 1.0) return false;
    p.z = c;
    if (nOut) KeepUpperNormal(*nOut, line.normal_);
    return true;
}

bool drop_cutter::DropOnFacet(Point& p, const cl_triangle& triangle, Pointf* nOut) const
{
    bool raised = false;
    // The tip has one of three shapes: flat with an optional corner, ball, or sharp point. The top
    // of the cone and the shank follow as flat discs, and each may raise the cutter further.
    if (flatRadius_ > 0.0)
        raised = DropTorusOnFacet(p, triangle, flatRadius_, cornerRadius_, offset_, nOut);
    else if (hasCorner_)
        raised = DropBallOnFacet(p, triangle, cornerRadius_, coneTangentRadius_, offset_, nOut);
    else
        raised = DropTorusOnFacet(p, triangle, 0.0, 0.0, offset_, nOut); // the point of a pointed cone
    // The disc lies fluteLength_ above the tip, which is expressed by lowering the offset. A plane
    // steeper than the cone touches it at this upper rim.
    if (tapered_)
        raised = DropTorusOnFacet(p, triangle, radius_, 0.0, offset_ - fluteLength_, nOut) || raised;
    if (shankRadius_ > radius_)
        raised = DropTorusOnFacet(p, triangle, shankRadius_, 0.0, offset_ - fluteLength_, nOut) || raised;
    return raised;
}

// ---- objects ------------------------------------------------------------------

cl_object::cl_object(const Point& normal) : normal_(normal) {}

void cl_object::MergeNormal(cl_object& other)
{
    // Both objects end with the same normal, the one pointing further up; on a tie this object
    // takes the other's.
    if (normal_.z > other.normal_.z)
        other.normal_ = normal_;
    else
        normal_ = other.normal_;
}

cl_obj_point::cl_obj_point(const Point& p, const Point& normal) : cl_object(normal), point_(p) {}

bool cl_obj_point::IsSame(const cl_object& other) const
{
    // AsPoint gives null for an object of another type, so different types do not match.
    const cl_obj_point* o = other.AsPoint();
    return o && point_.IsNear(o->point_);
}

bool cl_obj_point::IsWithinXY(const Point2d& c, double r) const
{
    const double dx = point_.x - c.x, dy = point_.y - c.y;
    // The floor applies to the squared distance, so a zero radius still accepts points up to 1e-4
    // away.
    return dx * dx + dy * dy <= std::max(r * r, 1e-8);
}

bool cl_obj_point::OverlapsBoxXY(const Point2d& boxMin, const Point2d& boxMax) const
{
    return PointInBoxXY(boxMin, boxMax, XY(point_));
}

cl_line::cl_line(const Point& a, const Point& b, const Point& normal, double tolerance)
    : cl_object(normal), p1_(a), p2_(b)
{
    const double length = a.Distance(b);
    // The exception is a string literal, so it is caught as const char*.
    if (length == 0.0) throw "tl::cl_line::cl_line() length is zero";
    length_ = static_cast<float>(length);
    // This value stays for a vertical line, whose slope would need a division by about zero.
    slope_ = 100000.0f;
    flags_ &= ~(HORIZONTAL | VERTICAL);
    // The lower end comes first from here on. The direction is computed after the swap and so does
    // not point down, and DropOnEdge takes p2_ as the top.
    if (p1_.z > p2_.z) std::swap(p1_, p2_);
    dir_ = (p2_ - p1_) / length_;
    // The tolerance is compared with components of the unit direction, so it limits the angle and
    // not the height difference.
    if (std::fabs(dir_.z) <= tolerance) flags_ |= HORIZONTAL;
    if (std::fabs(dir_.x) <= tolerance && std::fabs(dir_.y) <= tolerance)
        flags_ |= VERTICAL;
    else
        slope_ = dir_.z / std::sqrt(dir_.x * dir_.x + dir_.y * dir_.y);
}

bool cl_line::IsSame(const cl_object& other) const
{
    const cl_line* o = other.AsLine();
    return o && p1_.IsNear(o->p1_) && p2_.IsNear(o->p2_);
}

bool cl_line::IsWithinXY(const Point2d& c, double r) const
{
    return PointSegmentDistance2d(XY(p1_), XY(p2_), c) <= std::max(r, 1e-8);
}

bool cl_line::OverlapsBoxXY(const Point2d& boxMin, const Point2d& boxMax) const
{
    return SegmentOverlapsBoxXY(boxMin, boxMax, XY(p1_), XY(p2_));
}

cl_triangle::cl_triangle(const Point& a, const Point& b, const Point& c)
    : cl_object(Point(0.0, 0.0, 0.0)), v0_(a), v1_(b), v2_(c)
{
    // Three exchanges leave the corners in ascending Z: v0_ lowest, v2_ highest.
    if (v0_.z > v1_.z) std::swap(v0_, v1_);
    if (v0_.z > v2_.z) std::swap(v0_, v2_);
    if (v1_.z > v2_.z) std::swap(v1_, v2_);
    Pointf n = (v0_ - v1_).Cross(v2_ - v1_);
    n.Normalize();
    // The winding given by the caller is lost in the sort, so the normal is turned to point
    // upwards.
    if (n.z < 0.0f) n = n * -1.0;
    normal_ = n;
    if (DOUBLE_EQ(n.z, 1.0)) {
        flags_ |= HORIZONTAL;
    } else if (DOUBLE_EQ(n.z, 0.0)) {
        // Corners that agree in height to within 1e-8 make the facet level even if its computed
        // normal is slightly off, and the normal is then set straight up.
        flags_ |= VERTICAL;
    } else if (std::fabs(static_cast<double>(v0_.z) - v2_.z) < 1e-8) {
        flags_ |= HORIZONTAL;
        normal_ = Pointf(0.0f, 0.0f, 1.0f);
    }
}

bool cl_triangle::IsSame(const cl_object& other) const
{
    const cl_triangle* o = other.AsTriangle();
    // Corners are compared in sorted order, so triangles given in a different corner order still
    // match when their corner heights differ clearly.
    return o && v0_.IsNear(o->v0_) && v1_.IsNear(o->v1_) && v2_.IsNear(o->v2_);
}

bool cl_triangle::IsWithinXY(const Point2d& c, double r) const
{
    const double r2 = std::max(r * r, 1e-8);
    const Point2d a = XY(v0_), b = XY(v1_), d = XY(v2_);
    // The distance to the edges misses a circle lying well inside a large triangle, which the last
    // test covers.
    return PointSegmentDistanceSquared2d(a, b, c) <= r2 || PointSegmentDistanceSquared2d(b, d, c) <= r2 ||
           PointSegmentDistanceSquared2d(d, a, c) <= r2 || PointInTriangleXYf(v0_, v1_, v2_, c);
}

bool cl_triangle::OverlapsBoxXY(const Point2d& boxMin, const Point2d& boxMax) const
{
    return TriangleOverlapsBoxXY(boxMin, boxMax, XY(v0_), XY(v1_), XY(v2_));
}

} // namespace tl

// ---- XY tests -------------------------------------------------------------------

bool PointInTriangleXYf(const Pointf& a, const Pointf& b, const Pointf& c, const Point2d& q)
{
    // The corners are widened to double before subtracting, so the differences are not rounded to
    // float.
    const double h = CrossXY(double(a.x) - c.x, double(a.y) - c.y, q.x - c.x, q.y - c.y);
    const double l = CrossXY(double(b.x) - a.x, double(b.y) - a.y, q.x - a.x, q.y - a.y);
    // Opposite signs put the point outside two of the edges' common side. For corners (0, 0), (4,
    // 0), (0, 4) and the point (1, 1) the three products are 4, 4 and 8, all of one sign, so it is
    // inside.
    if (h != 0.0 && l != 0.0 && ((h < 0.0) != (l < 0.0))) return false;
    const double m = CrossXY(double(c.x) - b.x, double(c.y) - b.y, q.x - b.x, q.y - b.y);
    return m == 0.0 || ((m < 0.0) == (h + l <= 0.0));
}

bool SegmentsCrossXY(const Point2d& p0, const Point2d& p1, const Point2d& q0, const Point2d& q1)
{
    const Point2d r = p1 - p0, s = q1 - q0;
    const double den = r.Cross(s);
    // Parallel segments, overlapping ones included, count as not crossing.
    if (den == 0.0) return false;
    const Point2d w = q0 - p0;
    const double t = w.Cross(s) / den;
    const double u = w.Cross(r) / den;
    return t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0;
}

bool PointInBoxXY(const Point2d& boxMin, const Point2d& boxMax, const Point2d& p)
{
    return p.x >= boxMin.x && p.x <= boxMax.x && p.y >= boxMin.y && p.y <= boxMax.y;
}

bool SegmentOverlapsBoxXY(const Point2d& boxMin, const Point2d& boxMax, const Point2d& p, const Point2d& q)
{
    const Point2d c01(boxMin.x, boxMax.y), c10(boxMax.x, boxMin.y);
    // The four sides are tried first; the end points are needed as well for a segment that lies
    // wholly inside the box and crosses no side.
    return SegmentsCrossXY(p, q, boxMin, c01) || SegmentsCrossXY(p, q, boxMin, c10) ||
           SegmentsCrossXY(p, q, boxMax, c01) || SegmentsCrossXY(p, q, boxMax, c10) ||
           PointInBoxXY(boxMin, boxMax, p) || PointInBoxXY(boxMin, boxMax, q);
}

int BoxRegionCode(const Point2d& boxMin, const Point2d& boxMax, const Point2d& p)
{
    // The nine regions around the box get one bit each, counted from the lower left. A point right
    // of and below the box gives 1 << 2 = 4, and one inside or on the border gives 1 << 4 = 16.
    const int col = p.x < boxMin.x ? 0 : (p.x > boxMax.x ? 2 : 1);
    const int row = p.y < boxMin.y ? 0 : (p.y > boxMax.y ? 2 : 1);
    return 1 << (row * 3 + col);
}

namespace {

constexpr int kLeftColumn = 1 | 8 | 64;
constexpr int kRightColumn = 4 | 32 | 256;
constexpr int kBottomRow = 1 | 2 | 4;
constexpr int kTopRow = 64 | 128 | 256;

bool BothIn(int a, int b, int set)
{
    return (a & set) != 0 && (b & set) != 0;
}

struct RegionRule
{
    int first;
    // Zero entries in both arrays are padding and are skipped by the lookup.
    int overlap[3];
    int apartSets[2];
};

// By the first vertex's region: the unions of the other two that always
// overlap, and the column or row that both others lying in means no overlap.
constexpr RegionRule kRegionRules[] = {
    {1, {96, 132, 160}, {kLeftColumn, kBottomRow}},
    {2, {264, 96, 0}, {kBottomRow, 0}},
    {4, {129, 136, 264}, {kRightColumn, kBottomRow}},
    {8, {258, 132, 0}, {kLeftColumn, 0}},
    {32, {66, 129, 0}, {kRightColumn, 0}},
    {64, {33, 34, 258}, {kLeftColumn, kTopRow}},
    {128, {12, 33, 0}, {kTopRow, 0}},
    {256, {10, 12, 66}, {kRightColumn, kTopRow}},
};

bool EdgeReachesBox(const Point2d& boxMin, const Point2d& boxMax, const Point2d& a, int ca, const Point2d& b,
                    int cb)
{
    // Both ends beyond the same side of the box means that the edge cannot reach it.
    if (BothIn(ca, cb, kBottomRow) || BothIn(ca, cb, kTopRow) || BothIn(ca, cb, kLeftColumn) ||
        BothIn(ca, cb, kRightColumn))
        return false;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // An axis-parallel edge crossing the box from side to side has already been found by its
    // region codes, so it can be left out before the divisions.
    if (std::fabs(dx) < 1e-8 || std::fabs(dy) < 1e-8) return false;
    for (const double t :
         {(boxMin.x - a.x) / dx, (boxMax.x - a.x) / dx, (boxMin.y - a.y) / dy, (boxMax.y - a.y) / dy})
        if (t >= 0.0 && t <= 1.0) return true;
    return false;
}

} // namespace

bool TriangleOverlapsBoxXY(const Point2d& boxMin, const Point2d& boxMax, const Point2d& a, const Point2d& b,
                           const Point2d& c)
{
    const int ca = BoxRegionCode(boxMin, boxMax, a);
    const int cb = BoxRegionCode(boxMin, boxMax, b);
    const int cc = BoxRegionCode(boxMin, boxMax, c);
    // Bit 16 means a vertex in the box. A union of 40 joins the regions left and right of it, 130
    // those below and above, and such an edge must pass through the box.
    for (const int u : {ca | cb, ca | cc, cb | cc})
        if ((u & 16) != 0 || u == 40 || u == 130) return true;

    const int u = cb | cc;
    for (const RegionRule& rule : kRegionRules) {
        if (rule.first != ca) continue;
        for (const int o : rule.overlap)
            if (o != 0 && u == o) return true;
        // All three vertices then lie beyond the same side, as each set listed for a rule contains
        // the first vertex's region too.
        for (const int set : rule.apartSets)
            if (set != 0 && BothIn(cb, cc, set)) return false;
        break;
    }

    return EdgeReachesBox(boxMin, boxMax, a, ca, b, cb) || EdgeReachesBox(boxMin, boxMax, a, ca, c, cc) ||
           EdgeReachesBox(boxMin, boxMax, b, cb, c, cc);
}
