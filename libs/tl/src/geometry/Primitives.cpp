/*
 * Geometry for triangles and planes: vertex order and normals, segment hits, side tests, plane
 * cuts and distances between points and lines. A triangle's normal follows (v0 - v2) x (v1 - v2)
 * throughout, so computed normals agree with the order check. A plane is a normal N with a point P
 * on it, and the side tests and the triangle cut rest on the dot product of N with the offset from
 * P. Tolerances are absolute, so results depend on the scale of the coordinates.
 */
#include "tl/geometry/Primitives.h"

#include "tl/core/assert.h"
#include "tl/geometry/Transform.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <utility>

namespace {

// Limit below which dot products and determinants count as zero.
constexpr double kZero = 1e-8;
// Distance within which a point counts as lying on a plane; IsValid() also uses it as the shortest
// allowed edge.
constexpr double kOnPlane = 1e-5;

} // namespace

// The normal is stored as given, neither scaled to unit length nor checked against the vertex
// order.
CFace2::CFace2(const Point& v0, const Point& v1, const Point& v2, const Point& normal)
    : m_v{Pointf(v0), Pointf(v1), Pointf(v2)}, m_normal(normal)
{}

Pointf& CFace2::operator[](int i)
{
    // Throws a string literal, so a handler has to catch const char*, not std::exception.
    if (i < 0 || i > 2) throw "Illegal Index";
    return m_v[i];
}

const Pointf& CFace2::operator[](int i) const
{
    if (i < 0 || i > 2) throw "Illegal Index";
    return m_v[i];
}

void CFace2::GetVertices(Pointf& v0, Pointf& v1, Pointf& v2) const
{
    v0 = m_v[0];
    v1 = m_v[1];
    v2 = m_v[2];
}

// True when the stored normal points to the same side as the one implied by the order. For
// (0,0,0), (1,0,0), (0,1,0) the implied direction is +z. A degenerate triangle or a zero normal
// makes the cosine NaN, and the result is false.
bool CFace2::CheckOrder() const
{
    const Pointf c = (m_v[0] - m_v[2]).Cross(m_v[1] - m_v[2]);
    const double cosine = static_cast<double>(c.Dot(m_normal)) / (c.Length() * m_normal.Length());
    return cosine > 0.0;
}

// Swapping two vertices flips the implied normal while the stored one stays. A degenerate triangle
// is swapped as well but still fails CheckOrder().
void CFace2::FixOrder()
{
    if (!CheckOrder()) std::swap(m_v[0], m_v[1]);
}

// Rebuilds the normal from the vertex order and keeps the old one when the triangle has no usable
// area.
void CFace2::CalcNormal()
{
    const Pointf old = m_normal;
    const Point a = Point(m_v[0] - m_v[2]);
    const Point b = Point(m_v[1] - m_v[2]);
    m_normal = Pointf(a.Cross(b));
    if (m_normal.Differs(Pointf()))
        m_normal.MakeUnit();
    else
        m_normal = old;
}

bool CFace2::IsValid() const
{
    if (m_v[0].Distance(m_v[1]) < kOnPlane) return false;
    if (m_v[1].Distance(m_v[2]) < kOnPlane) return false;
    if (m_v[2].Distance(m_v[0]) < kOnPlane) return false;
    // Catches three distinct points on one line, which pass the edge checks but span no area.
    return !((m_v[0] - m_v[2]).Cross(m_v[1] - m_v[2]) == Pointf());
}

// The normal is derived again from the moved vertices, not transformed itself, so it still matches
// their order after a mirroring transform. Unlike CalcNormal(), a collapsed triangle does not get
// its old normal back.
void CFace2::Transform(const CTransform& t, bool forward)
{
    TL_ASSERT(CheckOrder() && "Bad CFace order in CFace2::Transform");
    for (Pointf& v : m_v) v = forward ? t.ApplyF(v) : t.ApplyInverseF(v);
    m_normal = (m_v[0] - m_v[2]).Cross(m_v[1] - m_v[2]);
    if (m_normal.Differs(Pointf())) m_normal.MakeUnit();
}

// The normal needs no update: the cross product grows with the square of the factor, so its
// direction holds even for a negative one.
void CFace2::Scale(double factor)
{
    for (Pointf& v : m_v) v *= factor;
}

void CFace2::GetMinMax(Point& min, Point& max) const
{
    // Starting from a real vertex avoids sentinel values and gives correct limits for all-negative
    // coordinates.
    min = max = Point(m_v[0]);
    for (int i = 1; i < 3; ++i) {
        const Point v(m_v[i]);
        if (v.x > max.x) max.x = v.x;
        if (v.y > max.y) max.y = v.y;
        if (v.z > max.z) max.z = v.z;
        if (v.x < min.x) min.x = v.x;
        if (v.y < min.y) min.y = v.y;
        if (v.z < min.z) min.z = v.z;
    }
}

tl::Bounds GetFacesBounds(const std::vector<CFace2>& faces)
{
    tl::Bounds b;
    for (const CFace2& f : faces) {
        b.Extend(Point(f[0]));
        b.Extend(Point(f[1]));
        b.Extend(Point(f[2]));
    }
    return b;
}

namespace {

// Uses the same vertex order as CFace2::CheckOrder(), so faces built from it are consistent unless
// they are degenerate. The three indices must be valid for points.
Point indexNormal(const IndexTriangle& t, const std::vector<Point>& points)
{
    const Point& p0 = points[t.a];
    const Point& p1 = points[t.b];
    const Point& p2 = points[t.c];
    Point n = (p0 - p2).Cross(p1 - p2);
    n.Normalize();
    return n;
}

} // namespace

CFace2 IndexTriangle::GetFace(const std::vector<Point>& points) const
{
    return CFace2(points[a], points[b], points[c], indexNormal(*this, points));
}

Pointf IndexTriangle::GetNormal(const std::vector<Point>& points) const
{
    return Pointf(indexNormal(*this, points));
}

// Finds where the segment meets the triangle's plane, then tests that point against the edges. For
// (0,0,0), (1,0,0), (0,1,0) and a segment from (0.25,0.25,1) to (0.25,0.25,-1), r is 0.5 and s and
// t are 0.25, so it hits.
bool IntersectSegmentFace(const CFace2& face, const Point& p0, const Point& p1, Point& hit)
{
    // Lets the parameters overshoot by 1e-4 at both ends, so hits on an edge or a segment end are
    // not lost to rounding.
    static const double lower = -std::sqrt(1e-8);
    static const double upper = 1.0 + std::sqrt(1e-8);

    const Point A(face[0]), B(face[1]), C(face[2]), N(face.Normal());
    const Point u = B - A, v = C - A, d = p1 - p0, w = p0 - A;
    const double a = N.Dot(w);
    const double b = N.Dot(d);
    // A segment parallel to the plane counts as a miss, even when it lies in the plane.
    if (std::fabs(b) < kZero) return false;
    const double r = -a / b;
    if (r < lower || r > upper) return false;
    const Point I = p0 + d * r;
    // Written before the edge tests, so hit may hold a point outside the triangle when the result
    // is false.
    hit = I;

    const double uu = u.Dot(u), uv = u.Dot(v), vv = v.Dot(v);
    const Point q = I - A;
    const double qu = q.Dot(u), qv = q.Dot(v);
    const double D = uv * uv - uu * vv;
    // Parallel edges would make s and t NaN, which slips through the range
    // tests.
    if (D == 0.0) return false;
    const double s = (uv * qv - vv * qu) / D;
    if (s < lower || s > upper) return false;
    const double t = (uv * qu - uu * qv) / D;
    return !(t < lower || s + t > upper);
}

// Describes the points with ax + by + cz = d: the values 0, 0, 2, 6 give N = (0,0,1) and P =
// (0,0,3). a, b and c must not all be zero.
Plane::Plane(double a, double b, double c, double d)
{
    const double len = std::sqrt(a * a + b * b + c * c);
    N = Point(a, b, c) / len;
    P = N * (d / len);
}

// Dividing by the length of N keeps the result a true distance when N is not a unit vector.
double Plane::Distance(const Point& X) const
{
    return std::fabs(N.Dot(X - P)) / N.Length();
}

namespace {

// Snaps values within 1e-8 to exactly 0, which lets IntersectFace() compare with == 0. The result
// is a distance only when N has unit length.
double signedDistance(const Plane& plane, const Point& X)
{
    double s = plane.N.Dot(X - plane.P);
    if (std::fabs(s) <= kZero) s = 0.0;
    return s;
}

} // namespace

// Points closer than 1e-5 count as above and, in IsBelow(), as below too. A triangle lying in the
// plane is therefore reported on both sides.
bool Plane::IsAbove(const Point& X) const
{
    if (Distance(X) < kOnPlane) return true;
    return signedDistance(*this, X) >= 0.0;
}

bool Plane::IsBelow(const Point& X) const
{
    if (Distance(X) < kOnPlane) return true;
    return signedDistance(*this, X) <= 0.0;
}

bool Plane::IsFaceAbove(const CFace2& face) const
{
    return IsAbove(Point(face[0])) && IsAbove(Point(face[1])) && IsAbove(Point(face[2]));
}

bool Plane::IsFaceBelow(const CFace2& face) const
{
    return IsBelow(Point(face[0])) && IsBelow(Point(face[1])) && IsBelow(Point(face[2]));
}

// Uses the tighter limit of 1e-8: with a unit normal, a point 1e-6 above the plane gives 1 here
// although IsBelow() accepts it.
int Plane::Side(const Point& X) const
{
    const double s = N.Dot(X - P);
    if (std::fabs(s) < kZero) return 0;
    return s > 0.0 ? 1 : -1;
}

// Treats p0 and p1 as an endless line. Returns 1 for a single crossing, 2 when the line lies in
// the plane and 0 when it runs parallel; out is written only for 1.
int Plane::IntersectLine(const Point& p0, const Point& p1, Point& out) const
{
    const Point d = p1 - p0;
    const double den = d.Dot(N);
    const double num = p0.Dot(N) + D();
    if (std::fabs(den) < kZero) return std::fabs(num) < kZero ? 2 : 0;
    const double t = -num / den;
    out = p0 + d * t;
    return 1;
}

bool Plane::IntersectPlanes(const Plane& p1, const Plane& p2, const Plane& p3, Point& out)
{
    const Point n23 = p2.N.Cross(p3.N);
    const double det = p1.N.Dot(n23);
    // The determinant is zero when the three normals lie in a common plane, as with two parallel
    // planes; out is then left unwritten.
    if (det == 0.0) return false;
    const Point n31 = p3.N.Cross(p1.N);
    const Point n12 = p1.N.Cross(p2.N);
    out = (n23 * p1.D() + n31 * p2.D() + n12 * p3.D()) / det;
    return true;
}

// Classifies the vertices by side and returns 0 for no contact, 1 for a touching vertex in out1, 2
// for a cut from out1 to out2, and 3 for a triangle in the plane, with no points written.
int Plane::IntersectFace(const Plane& plane, const CFace2& face, Point& out1, Point& out2)
{
    const Point p1(face[0]), p2(face[1]), p3(face[2]);
    TL_ASSERT_MSG(p1 != p2, "p1!=p2");
    TL_ASSERT_MSG(p1 != p3, "p1!=p3");
    TL_ASSERT_MSG(p2 != p3, "p2!=p3");
    const Point &A = p1, &B = p2, &C = p3;

    const double dA = signedDistance(plane, A);
    const double dB = signedDistance(plane, B);
    const double dC = signedDistance(plane, C);

    if ((dA > 0 && dB > 0 && dC > 0) || (dA < 0 && dB < 0 && dC < 0)) return 0;
    if (std::fabs(dA) + std::fabs(dB) + std::fabs(dC) == 0.0) {
        std::fputs("COPLANAR\n", stdout);
        return 3;
    }

    // Callers pass ends on opposite sides, each more than 1e-8 away, so the line cannot count as
    // parallel and one crossing is expected.
    auto hit = [&](const Point& from, const Point& to, Point& out, const char* what) {
        const int n = plane.IntersectLine(from, to, out);
        TL_ASSERT_MSG(n == 1, what);
    };
    auto alone = [](double lone, double o1, double o2) {
        return (lone > 0 && o1 < 0 && o2 < 0) || (lone < 0 && o1 > 0 && o2 > 0);
    };
    // One vertex faces the other two, so the cut runs through the two edges that meet at it.
    if (alone(dC, dA, dB)) {
        hit(A, C, out1, "n1==1");
        hit(B, C, out2, "n2==1");
        return 2;
    }
    if (alone(dA, dB, dC)) {
        hit(B, A, out1, "n1==1");
        hit(C, A, out2, "n2==1");
        return 2;
    }
    if (alone(dB, dA, dC)) {
        hit(A, B, out1, "n1==1");
        hit(C, B, out2, "n2==1");
        return 2;
    }

    auto sameSide = [](double o1, double o2) { return (o1 > 0 && o2 > 0) || (o1 < 0 && o2 < 0); };
    auto opposite = [](double o1, double o2) { return (o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0); };
    if (dA == 0 && sameSide(dB, dC)) {
        out1 = A;
        return 1;
    }
    if (dB == 0 && sameSide(dA, dC)) {
        out1 = B;
        return 1;
    }
    if (dC == 0 && sameSide(dA, dB)) {
        out1 = C;
        return 1;
    }

    // The plane passes through one vertex and crosses the opposite edge.
    if (dA == 0 && opposite(dB, dC)) {
        out1 = A;
        hit(C, B, out2, "n2==1");
        std::fputs("P", stdout);
        return 2;
    }
    if (dB == 0 && opposite(dA, dC)) {
        out1 = B;
        hit(A, C, out2, "n2==1");
        std::fputs("P", stdout);
        return 2;
    }
    if (dC == 0 && opposite(dA, dB)) {
        out1 = C;
        hit(A, B, out2, "n2==1");
        std::fputs("P", stdout);
        return 2;
    }

    // Two vertices on the plane with the third off it: the cut is that whole edge.
    if (dA == 0 && dB == 0) {
        out1 = A;
        out2 = B;
        std::fputs("E", stdout);
        return 2;
    }
    if (dB == 0 && dC == 0) {
        out1 = B;
        out2 = C;
        std::fputs("E", stdout);
        return 2;
    }
    if (dA == 0 && dC == 0) {
        out1 = A;
        out2 = C;
        std::fputs("E", stdout);
        return 2;
    }

    // The cases above cover all combinations of signs, so a NaN distance is what leads here.
    std::fputs("ERR", stdout);
    return 0;
}

// Gives the point on the line p1-p2 that is nearest to the line p3-p4. Neither line is limited to
// its two points: the x axis from (0,0,0) to (1,0,0) against (2,-1,1) to (2,1,1) gives m = 2 and
// (2,0,0).
bool ClosestPointOfLines(const Point& p1, const Point& p2, const Point& p3, const Point& p4, Point& out)
{
    auto isZero = [](const Point& v) {
        return std::fabs(v.x) < kZero && std::fabs(v.y) < kZero && std::fabs(v.z) < kZero;
    };
    const Point d43 = p4 - p3;
    if (isZero(d43)) return false;
    const Point d21 = p2 - p1;
    if (isZero(d21)) return false;
    const Point p13 = p1 - p3;
    const double d1343 = p13.Dot(d43), d4321 = d43.Dot(d21), d1321 = p13.Dot(d21);
    const double d4343 = d43.Dot(d43), d2121 = d21.Dot(d21);
    const double den = d2121 * d4343 - d4321 * d4321;
    // den is the squared length of the cross product of the directions, so it vanishes for
    // parallel lines, which have no single nearest point.
    if (std::fabs(den) < kZero) return false;
    const double m = (d1343 * d4321 - d1321 * d4343) / den;
    out = p1 + d21 * m;
    return true;
}

double SegmentDistance(const Point& a, const Point& b, const Point& q)
{
    // Ends that nearly coincide are treated as one point, which keeps the division below away from
    // a zero length.
    if (a.IsNear(b)) return q.Distance(a);
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const double t = (q - a).Dot(b - a) / (dx * dx + dy * dy + dz * dz);
    Point c;
    if (t >= 1.0)
        c = b;
    else if (t <= 0.0)
        c = a;
    else
        c = a + (b - a) * t;
    return c.Distance(q);
}

std::ostream& operator<<(std::ostream& os, const Plane& plane)
{
    return os << "Plane: N:" << plane.N << " P:" << plane.P;
}
