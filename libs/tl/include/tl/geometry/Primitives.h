#pragma once
/// Triangles with normals (`CFace2`), index triangles, infinite planes
/// (`Plane`) and the small intersection tests that go with them.
///
/// Orientation convention: with A, B, C the vertices 0, 1, 2, a face is well
/// ordered when its normal points the way of (A - C) x (B - C): seen from the
/// normal's side the vertices run counter-clockwise.
///
/// Tolerances: dot products and signed distances below 1e-8 in magnitude
/// count as zero; a point within 1e-5 of a plane lies on it for the above and
/// below tests. Outputs of a test that reports failure are left unwritten
/// unless stated otherwise, so callers initialise them.
///
/// Plain values and pure functions; any thread.

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <vector>

class CTransform;

/// A triangle as three corner points, in the order they were produced
/// (tessellation and triangulation results).
using PointTriangle = std::array<Point, 3>;

/// The triangle of every mesh: three float vertices and a stored normal.
class CFace2
{
public:
    /// All four points (0, 0, 0).
    CFace2() = default;
    /// Each point rounded to float; nothing is normalised or checked.
    CFace2(const Point& v0, const Point& v1, const Point& v2, const Point& normal);

    /// Vertex 0, 1 or 2; any other index throws the `const char*`
    /// "Illegal Index".
    Pointf& operator[](int i);
    const Pointf& operator[](int i) const;

    /// The stored normal.
    Pointf& Normal() { return m_normal; }
    const Pointf& Normal() const { return m_normal; }

    /// Copies the three vertices out in order.
    void GetVertices(Pointf& v0, Pointf& v1, Pointf& v2) const;

    /// True when the vertex order agrees with the stored normal (strictly
    /// positive cosine). False for a zero normal, a degenerate face or a
    /// normal lying in the face's plane.
    bool CheckOrder() const;
    /// Swaps vertices 0 and 1 when `CheckOrder` is false.
    void FixOrder();
    /// Recomputes the unit normal from the vertex order (never reorders the
    /// vertices); a degenerate face keeps its old normal.
    void CalcNormal();
    /// False when an edge is shorter than 1e-5 or the float cross product of
    /// two edges is exactly zero.
    bool IsValid() const;
    /// Maps the vertices through `t` (forward) or its inverse, then
    /// recomputes the normal in float. The face must be well ordered
    /// (`CheckOrder`); anything else is an invariant failure.
    void Transform(const CTransform& t, bool forward);
    /// Multiplies the vertices by `factor` (rounded to float); the normal is
    /// unchanged.
    void Scale(double factor);
    /// Per-axis minimum and maximum of the three vertices.
    void GetMinMax(Point& min, Point& max) const;

private:
    Pointf m_v[3];
    Pointf m_normal;
};

/// The box holding every vertex of every face; the empty box for no faces.
tl::Bounds GetFacesBounds(const std::vector<CFace2>& faces);

/// A triangle as three vertex indices into a point list.
struct IndexTriangle
{
    int32_t a;
    int32_t b;
    int32_t c;

    IndexTriangle(int32_t a_, int32_t b_, int32_t c_) : a(a_), b(b_), c(c_) {}

    /// The face (P[a], P[b], P[c]) with the unit normal of `GetNormal`. The
    /// indices are not range-checked: the caller guarantees them.
    CFace2 GetFace(const std::vector<Point>& points) const;
    /// (P[a] - P[c]) x (P[b] - P[c]) made unit; a degenerate triangle gives
    /// the zero vector.
    Pointf GetNormal(const std::vector<Point>& points) const;
};

/// Intersects the segment p0 -> p1 with the face, using its stored normal.
/// Accepts a plane parameter and barycentric coordinates up to 1e-4 outside
/// their ranges. `hit` is written once the segment reaches the plane (even
/// when the hit then lies outside the triangle); a degenerate triangle never
/// reports a hit.
bool IntersectSegmentFace(const CFace2& face, const Point& p0, const Point& p1, Point& hit);

/// An infinite plane held as a normal `N` and a point `P`.
///
/// Built from four numbers (a, b, c, d) the plane has the unit normal
/// (a, b, c) / L and the point N * d / L. `IntersectPlanes` then finds the
/// common point of the planes a x + b y + c z + d = 0, while the side,
/// distance and line tests see the plane through `P`, that is
/// a x + b y + c z = d; the view frustum relies on exactly this pairing.
class Plane
{
public:
    /// Normal; unit length when built from four numbers.
    Point N;
    /// A point of the plane as the side tests and `IntersectLine` see it.
    Point P;

    /// Zero normal, zero point.
    Plane() = default;
    /// Unit normal (a, b, c) / L and point N * (d / L); (0, 0, 0) gives NaN.
    Plane(double a, double b, double c, double d);

    /// -(N . P).
    double D() const { return -N.Dot(P); }
    /// |N . (X - P)| / |N|.
    double Distance(const Point& X) const;
    /// True on the normal's side or within 1e-5 of the plane.
    bool IsAbove(const Point& X) const;
    /// True on the other side or within 1e-5 of the plane.
    bool IsBelow(const Point& X) const;
    /// All three vertices pass `IsAbove` (`IsBelow`).
    bool IsFaceAbove(const CFace2& face) const;
    bool IsFaceBelow(const CFace2& face) const;
    /// 0 within 1e-8 of the plane, 1 on the normal's side, -1 otherwise
    /// (NaN included).
    int Side(const Point& X) const;
    /// The unbounded line through p0 and p1: 1 with the hit written, 0 when
    /// parallel, 2 when the line lies in the plane.
    int IntersectLine(const Point& p0, const Point& p1, Point& out) const;

    /// The common point of the planes Ni . X = Di; false (out unwritten)
    /// when their normals are linearly dependent.
    static bool IntersectPlanes(const Plane& p1, const Plane& p2, const Plane& p3, Point& out);
    /// Plane against triangle: 0 no contact, 1 one touching vertex (`out1`),
    /// 2 a segment (`out1`, `out2`), 3 coplanar. The vertices must be more
    /// than 1e-5 apart (invariant). Writes the diagnostic texts "COPLANAR\n",
    /// "P", "E" or "ERR" to standard output for the special cases.
    static int IntersectFace(const Plane& plane, const CFace2& face, Point& out1, Point& out2);
};

/// The point of the line p1 -> p2 closest to the line p3 -> p4. False for a
/// zero direction or parallel lines (absolute 1e-8 test); out unwritten then.
bool ClosestPointOfLines(const Point& p1, const Point& p2, const Point& p3, const Point& p4, Point& out);

/// 3-D distance from q to the segment ab; ends within 1e-5 of each other
/// measure to a.
double SegmentDistance(const Point& a, const Point& b, const Point& q);

/// "Plane: N:<...> P:<...>" in the point text form.
std::ostream& operator<<(std::ostream& os, const Plane& plane);
