/*
 * GoogleTest cases that pin down triangle faces, planes and the line and segment helpers,
 * including the awkward results: ties, tolerances, degenerate shapes and NaN. Many tests walk a
 * table of named cases, and SCOPED_TRACE puts the case name into a failure message. Functions that
 * return a point through a reference get a sentinel first, so a test can tell "wrote a point" from
 * "left it alone". Tests share no mutable objects and can run in any order. Broken invariants are
 * checked as process deaths, a bad index as a thrown C string.
 */
#include "tl/geometry/Primitives.h"

#include "tl/geometry/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// No expected result equals this point, so finding it in an output after a call shows that the
// call did not write there.
const Point kUnset(99, 99, 99);

// The tolerance applies to each axis separately, not to the distance between the points. The
// checks are non-fatal, so one call can report several bad axes.
void ExpectNear(const Point& actual, const Point& expected, double tol = 1e-6)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// The unit right triangle in z = 0, well ordered for +Z.
CFace2 UnitFace(const Point& normal = Point(0, 0, 1))
{
    // The normal is stored as given, not derived from the vertices. Passing (0, 0, -1) therefore
    // yields a face whose normal contradicts its vertex order, which several tests rely on.
    return CFace2(Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0), normal);
}

// Only a thrown C string is turned into text. An exception of another type passes through and
// fails the calling test.
template <typename F>
std::string PrimitiveErrorText(F f)
{
    try {
        f();
    } catch (const char* text) {
        return text;
    }
    return "";
}

} // namespace

TEST(Face, OrderFollowsTheNormal)
{
    CFace2 good = UnitFace();
    EXPECT_TRUE(good.CheckOrder());
    good.FixOrder();
    EXPECT_EQ(Point(good[0]), Point(0, 0, 0));

    CFace2 bad = UnitFace(Point(0, 0, -1));
    EXPECT_FALSE(bad.CheckOrder());
    // FixOrder swaps the first two vertices and leaves the third and the normal alone. The edges
    // from the new first vertex are (-1,0,0) and (-1,1,0), whose cross product (0,0,-1) now agrees
    // with the stored normal.
    bad.FixOrder();
    EXPECT_EQ(Point(bad[0]), Point(1, 0, 0));
    EXPECT_EQ(Point(bad[1]), Point(0, 0, 0));
    EXPECT_EQ(Point(bad[2]), Point(0, 1, 0));
    EXPECT_TRUE(bad.CheckOrder());

    // A zero normal agrees with neither winding, so CheckOrder reports false for it.
    EXPECT_FALSE(UnitFace(Point(0, 0, 0)).CheckOrder());
    // A normal lying in the face's plane stays disordered after the swap.
    CFace2 sideways = UnitFace(Point(1, 0, 0));
    EXPECT_FALSE(sideways.CheckOrder());
    sideways.FixOrder();
    EXPECT_FALSE(sideways.CheckOrder());
}

TEST(Face, CalcNormalFollowsVertexOrderOrKeepsTheOldNormal)
{
    CFace2 f = UnitFace(Point(0, 0, -1));
    // CalcNormal works the opposite way to FixOrder: the vertices stay put and the stored normal
    // is overwritten to suit them.
    f.CalcNormal();
    EXPECT_EQ(Point(f.Normal()), Point(0, 0, 1));
    EXPECT_EQ(Point(f[0]), Point(0, 0, 0));

    // The edges from the first vertex are (0,0,-5) and (0,7,-5), with cross product (35,0,0).
    // Expecting (1,0,0) proves the result is scaled to unit length.
    CFace2 big(Point(0, 0, 5), Point(0, 0, 0), Point(0, 7, 0), Point(0, 0, 0));
    big.CalcNormal();
    ExpectNear(Point(big.Normal()), Point(1, 0, 0));
    EXPECT_TRUE(big.CheckOrder());

    // Collinear vertices have a zero cross product and so no direction to normalise; the previous
    // normal must survive.
    CFace2 line(Point(0, 0, 0), Point(1, 0, 0), Point(2, 0, 0), Point(0.3, 0.4, 0.5));
    line.CalcNormal();
    EXPECT_EQ(line.Normal(), Pointf(0.3f, 0.4f, 0.5f));
}

TEST(Face, ValidityRejectsShortEdgesAndZeroArea)
{
    struct Case
    {
        const char* name;
        Point a, b, c;
        bool valid;
    };
    // The lengths 0.00001 and 0.00002 bracket the shortest accepted edge. The closing-edge case
    // makes only the side from c back to a short, so dropping that check would be noticed. The
    // nearly collinear case has a cross product of length 0.001 and must still pass.
    const std::vector<Case> cases = {
        {"unit triangle", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true},
        // The float nearest 0.00001 is 9.999999747378752e-06, just below 1e-5.
        {"edge of 0.00001 in x", {0, 0, 0}, {0.00001, 0, 0}, {0, 1, 0}, false},
        {"edge of 0.00002 in x", {0, 0, 0}, {0.00002, 0, 0}, {0, 1, 0}, true},
        {"short closing edge", {0, 0, 0}, {0, 1, 0}, {0, 0, 0.000001}, false},
        {"collinear, exact zero cross product", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, false},
        {"nearly collinear", {0, 0, 0}, {1, 0, 0}, {2, 0.001, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CFace2(c.a, c.b, c.c, Point(0, 0, 1)).IsValid(), c.valid);
    }
}

TEST(Face, IllegalIndexThrowsPlainText)
{
    CFace2 f = UnitFace();
    const CFace2& cf = f;
    // One index just past the last vertex and one below the first, each tried through both the
    // mutable and the const operator[].
    for (int i : {3, -1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PrimitiveErrorText([&] { f[i]; }), "Illegal Index");
        EXPECT_EQ(PrimitiveErrorText([&] { cf[i]; }), "Illegal Index");
    }
    // The mutable operator[] returns a reference into the face, so this write must show up in
    // GetVertices.
    f[2] = Pointf(5, 5, 5);
    Pointf a, b, c;
    f.GetVertices(a, b, c);
    EXPECT_EQ(c, Pointf(5, 5, 5));
    EXPECT_EQ(a, Pointf(0, 0, 0));
}

TEST(Face, TransformMovesVerticesAndRecomputesTheNormal)
{
    CTransform shift;
    shift.SetOrigin(Point(1, 2, 3));
    CFace2 f = UnitFace();
    f.Transform(shift, true);
    EXPECT_EQ(Point(f[0]), Point(1, 2, 3));
    EXPECT_EQ(Point(f[1]), Point(2, 2, 3));
    EXPECT_EQ(Point(f[2]), Point(1, 3, 3));
    EXPECT_EQ(Point(f.Normal()), Point(0, 0, 1));
    // With false the transform is undone: (2,2,3) minus the origin (1,2,3) gives (1,0,0) again.
    f.Transform(shift, false);
    EXPECT_EQ(Point(f[1]), Point(1, 0, 0));

    // Turning about +X by 90 degrees takes +Y to -Z (row vectors), and the
    // normal +Z to +Y.
    CTransform turn;
    turn.SetRotation(Point(1, 0, 0), 3.141592653589793 / 2);
    CFace2 g = UnitFace();
    g.Transform(turn, true);
    ExpectNear(Point(g[2]), Point(0, 0, -1));
    ExpectNear(Point(g.Normal()), Point(0, 1, 0));
    EXPECT_TRUE(g.CheckOrder());
}

TEST(FaceDeathTest, TransformOfADisorderedFaceIsAnInvariantFailure)
{
    CFace2 bad = UnitFace(Point(0, 0, -1));
    // EXPECT_DEATH runs the statement in a child process and matches its error output against the
    // text, so the test itself carries on.
    EXPECT_DEATH(bad.Transform(CTransform(), true), "Bad CFace order in CFace2::Transform");
}

TEST(Face, ScaleMinMaxAndBounds)
{
    // Each vertex supplies one minimum and one maximum, so a result copied from a single vertex
    // cannot pass.
    CFace2 f(Point(1, -2, 3), Point(-4, 5, 0), Point(2, 0, -6), Point(0, 0, 1));
    Point min, max;
    f.GetMinMax(min, max);
    EXPECT_EQ(min, Point(-4, -2, -6));
    EXPECT_EQ(max, Point(2, 5, 3));

    f.Scale(2);
    EXPECT_EQ(Point(f[1]), Point(-8, 10, 0));
    EXPECT_EQ(Point(f.Normal()), Point(0, 0, 1));

    // An empty list yields invalid bounds rather than a box at the origin, so callers must test
    // IsValid first.
    EXPECT_FALSE(GetFacesBounds({}).IsValid());
    // The face f has already been doubled here, and its box encloses the unit face, so the union
    // equals the box of f alone.
    const tl::Bounds b = GetFacesBounds({f, UnitFace()});
    EXPECT_EQ(b.GetMin(), Point(-8, -4, -12));
    EXPECT_EQ(b.GetMax(), Point(4, 10, 6));
}

TEST(Face, IndexTrianglesBuildFacesFromAPointList)
{
    // The point at index 0 is a decoy: reading the indices as one-based would pull (9,9,9) into
    // the face.
    const std::vector<Point> pts = {{9, 9, 9}, {0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {4, 0, 0}};
    const IndexTriangle t(1, 2, 3);
    const CFace2 f = t.GetFace(pts);
    EXPECT_EQ(Point(f[0]), Point(0, 0, 0));
    EXPECT_EQ(Point(f[2]), Point(0, 3, 0));
    EXPECT_EQ(Point(f.Normal()), Point(0, 0, 1));
    EXPECT_TRUE(f.CheckOrder());
    EXPECT_EQ(IndexTriangle(1, 3, 2).GetNormal(pts), Pointf(0, 0, -1));
    // Collinear corners give the zero normal, not an error.
    EXPECT_EQ(IndexTriangle(1, 2, 4).GetNormal(pts), Pointf(0, 0, 0));
}

TEST(Face, SegmentAgainstFace)
{
    struct Case
    {
        const char* name;
        CFace2 face;
        Point p0, p1;
        bool hit;
        // Written as soon as the plane point is found in range, even if that point then misses the
        // triangle. It is a hit only when the function returns true.
        Point out;
    };
    const CFace2 collinear(Point(0, 0, 0), Point(1, 0, 0), Point(2, 0, 0), Point(0, 0, 1));
    // Here r is the position along the segment, 0 at p0 and 1 at p1. Ending at z = 0.00005 gives r
    // = 1 / 0.99995, about 1.00005, which is still accepted, and the output is the plane point,
    // not the segment's end. Ending at z = 0.5 gives r = 2 and is refused.
    const std::vector<Case> cases = {
        {"through the face", UnitFace(), {0.25, 0.25, 1}, {0.25, 0.25, -1}, true, {0.25, 0.25, 0}},
        {"stored normal reversed",
         UnitFace(Point(0, 0, -1)),
         {0.25, 0.25, 1},
         {0.25, 0.25, -1},
         true,
         {0.25, 0.25, 0}},
        {"stops at r = 2, output untouched", UnitFace(), {0.25, 0.25, 1}, {0.25, 0.25, 0.5}, false, kUnset},
        {"ends 0.00005 of its length short",
         UnitFace(),
         {0.25, 0.25, 1},
         {0.25, 0.25, 0.00005},
         true,
         {0.25, 0.25, 0}},
        {"plane hit outside the triangle", UnitFace(), {2, 2, 1}, {2, 2, -1}, false, {2, 2, 0}},
        {"on the hypotenuse", UnitFace(), {0.5, 0.5, 1}, {0.5, 0.5, -1}, true, {0.5, 0.5, 0}},
        {"parallel to the face", UnitFace(), {0, 0, 1}, {1, 1, 1}, false, kUnset},
        // Parallel edges would give NaN barycentrics that pass every range test.
        {"degenerate face", collinear, {0.5, 0, 1}, {0.5, 0, -1}, false, {0.5, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point out = kUnset;
        EXPECT_EQ(IntersectSegmentFace(c.face, c.p0, c.p1, out), c.hit);
        ExpectNear(out, c.out, 1e-6);
    }
}

TEST(Plane, FourNumberConstructorNormalises)
{
    // The numbers mean 2z = 4. Dividing by the normal's length 2 gives N = (0,0,1) and P =
    // (0,0,2), while D() is minus N dot P, hence -2.
    const Plane p(0, 0, 2, 4);
    EXPECT_EQ(p.N, Point(0, 0, 1));
    EXPECT_EQ(p.P, Point(0, 0, 2));
    EXPECT_EQ(p.D(), -2.0);

    const Plane def;
    EXPECT_EQ(def.N, Point());
    EXPECT_EQ(def.P, Point());

    std::ostringstream os;
    os << p;
    EXPECT_EQ(os.str(), "Plane: N:<0.000,0.000,1.000> P:<0.000,0.000,2.000>");
}

TEST(Plane, SideDistanceAboveAndBelow)
{
    struct Case
    {
        const char* name;
        Point x;
        int side;
        bool above;
        bool below;
        double distance;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The plane z = 2 with the normal +Z.
    const Plane plane(0, 0, 1, 2);
    // Side has a much tighter tolerance than IsAbove and IsBelow: 0.5e-5 below the plane is
    // already side -1 yet counts as both above and below. NaN also gives side -1 but is neither,
    // so -1 alone does not prove a point is below. Distance is unsigned.
    const std::vector<Case> cases = {
        {"on the plane", {5, 5, 2}, 0, true, true, 0},
        {"0.5e-8 above", {0, 0, 2 + 0.5e-8}, 0, true, true, 0.5e-8},
        {"0.5e-5 below", {0, 0, 2 - 0.5e-5}, -1, true, true, 0.5e-5},
        {"2e-5 below", {0, 0, 2 - 2e-5}, -1, false, true, 2e-5},
        {"well above", {1, 2, 7}, 1, true, false, 5},
        {"well below", {1, 2, -1}, -1, false, true, 3},
        {"NaN", {0, 0, nan}, -1, false, false, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plane.Side(c.x), c.side);
        EXPECT_EQ(plane.IsAbove(c.x), c.above);
        EXPECT_EQ(plane.IsBelow(c.x), c.below);
        // NaN fails a nearness check even against itself, so it needs its own branch.
        if (std::isnan(c.distance))
            EXPECT_TRUE(std::isnan(plane.Distance(c.x)));
        else
            EXPECT_NEAR(plane.Distance(c.x), c.distance, 1e-12);
    }

    // The vertex at z = 2 lies on the plane and does not stop the face from being above. A
    // straddling face is neither above nor below, so one answer is not the negation of the other.
    const CFace2 high(Point(0, 0, 3), Point(1, 0, 2), Point(0, 1, 4), Point(0, 0, 1));
    EXPECT_TRUE(plane.IsFaceAbove(high));
    EXPECT_FALSE(plane.IsFaceBelow(high));
    const CFace2 straddling(Point(0, 0, 3), Point(1, 0, 1), Point(0, 1, 2), Point(0, 0, 1));
    EXPECT_FALSE(plane.IsFaceAbove(straddling));
    EXPECT_FALSE(plane.IsFaceBelow(straddling));
}

TEST(Plane, LineAndThreePlaneIntersections)
{
    struct Case
    {
        const char* name;
        Plane plane;
        Point p0, p1;
        // 1 means a single crossing, 0 parallel and 2 lying in the plane; only 1 writes the
        // output. The line is unbounded, so points at z = 5 and 6 still meet z = 0.
        int result;
        Point out;
    };
    const std::vector<Case> cases = {
        {"crosses x = 1", Plane(1, 0, 0, 1), {0, 0, 0}, {2, 0, 0}, 1, {1, 0, 0}},
        {"hit outside the two points", Plane(0, 0, 1, 0), {0, 0, 5}, {0, 0, 6}, 1, {0, 0, 0}},
        {"oblique plane", Plane(1, 1, 0, 2), {0, 0, 0}, {0, 4, 3}, 1, {0, 2, 1.5}},
        {"parallel", Plane(0, 0, 1, 0), {0, 0, 1}, {1, 1, 1}, 0, kUnset},
        {"lies in the plane", Plane(0, 0, 1, 0), {0, 0, 0}, {1, 1, 0}, 2, kUnset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point out = kUnset;
        EXPECT_EQ(c.plane.IntersectLine(c.p0, c.p1, out), c.result);
        ExpectNear(out, c.out, 1e-12);
    }

    // The three-plane point solves a x + b y + c z + d = 0 for each plane.
    Point corner = kUnset;
    EXPECT_TRUE(Plane::IntersectPlanes(Plane(1, 0, 0, 1), Plane(0, 1, 0, 2), Plane(0, 0, 1, 3), corner));
    ExpectNear(corner, Point(-1, -2, -3), 1e-12);

    Point unchanged = kUnset;
    // The third normal is the sum of the first two, so the planes share no single point.
    EXPECT_FALSE(Plane::IntersectPlanes(Plane(1, 0, 0, 1), Plane(0, 1, 0, 2), Plane(1, 1, 0, 3), unchanged));
    EXPECT_EQ(unchanged, kUnset);
}

TEST(Plane, PlaneAgainstFace)
{
    struct Case
    {
        const char* name;
        Point a, b, c;
        // Tells how many outputs are written, except 3, which means coplanar and writes neither.
        // Edge crossings come in the order AB, AC, BC, and a vertex on the plane precedes the
        // crossing of the opposite edge.
        int result;
        Point out1, out2;
        std::string printed;
    };
    const std::vector<Case> cases = {
        {"A alone below", {0, 0, -1}, {1, 0, 1}, {0, 1, 1}, 2, {0.5, 0, 0}, {0, 0.5, 0}, ""},
        {"B alone below", {0, 0, 1}, {1, 0, -1}, {0, 1, 1}, 2, {0.5, 0, 0}, {0.5, 0.5, 0}, ""},
        {"C alone below", {0, 0, 1}, {1, 0, 1}, {0, 1, -1}, 2, {0, 0.5, 0}, {0.5, 0.5, 0}, ""},
        {"touching at A", {0, 0, 0}, {1, 0, 1}, {0, 1, 1}, 1, {0, 0, 0}, kUnset, ""},
        {"touching at C from below", {1, 0, -1}, {0, 1, -1}, {0, 0, 0}, 1, {0, 0, 0}, kUnset, ""},
        {"A on the plane, B and C across", {0, 0, 0}, {1, 1, 1}, {1, -1, -1}, 2, {0, 0, 0}, {1, 0, 0}, "P"},
        {"edge AB on the plane", {0, 0, 0}, {1, 0, 0}, {0, 1, 1}, 2, {0, 0, 0}, {1, 0, 0}, "E"},
        {"edge BC on the plane", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 2, {1, 0, 0}, {0, 1, 0}, "E"},
        {"all above", {0, 0, 1}, {1, 0, 2}, {0, 1, 3}, 0, kUnset, kUnset, ""},
        {"coplanar", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3, kUnset, kUnset, "COPLANAR\n"},
    };
    const Plane plane(0, 0, 1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point out1 = kUnset, out2 = kUnset;
        // Capture has to be closed in every pass, as GoogleTest allows one stdout capture at a
        // time. Keeping the result in a local lets the assertions run after it ends, so their
        // messages are not swallowed.
        testing::internal::CaptureStdout();
        const int result = Plane::IntersectFace(plane, CFace2(c.a, c.b, c.c, Point(0, 0, 1)), out1, out2);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(result, c.result);
        ExpectNear(out1, c.out1, 1e-12);
        ExpectNear(out2, c.out2, 1e-12);
    }
}

TEST(PlaneDeathTest, FaceWithCoincidentVerticesIsAnInvariantFailure)
{
    // The first two vertices are 1e-6 apart, not identical, and must still count as coincident.
    const CFace2 f(Point(0, 0, 0), Point(0, 0, 0.000001), Point(1, 1, 1), Point(0, 0, 1));
    Point a, b;
    EXPECT_DEATH(Plane::IntersectFace(Plane(0, 0, 1, 0), f, a, b), "p1!=p2");
}

TEST(Plane, ClosestPointOfLinesAndSegmentDistance)
{
    Point out = kUnset;
    EXPECT_TRUE(ClosestPointOfLines({0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, 2, 1}, out));
    ExpectNear(out, Point(0, 0, 0), 1e-12);
    // The result lies on the first line, at z = 0 rather than 2, and may fall beyond the two
    // points given: x = 3 is outside -1 to 1.
    EXPECT_TRUE(ClosestPointOfLines({-1, 5, 0}, {1, 5, 0}, {3, 0, 2}, {3, 1, 2}, out));
    ExpectNear(out, Point(3, 5, 0), 1e-12);

    out = kUnset;
    // Parallel lines, then a first and a second line whose two points coincide; none has a unique
    // answer, and the output must stay untouched.
    EXPECT_FALSE(ClosestPointOfLines({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 1, 0}, out));
    EXPECT_FALSE(ClosestPointOfLines({0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {2, 1, 0}, out));
    EXPECT_FALSE(ClosestPointOfLines({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, out));
    EXPECT_EQ(out, kUnset);

    // The nearest point is clamped to the segment. The first two queries measure to an end, while
    // (1,3,4) projects inside to (1,0,0), giving sqrt(9 + 16) = 5.
    EXPECT_NEAR(SegmentDistance({0, 0, 0}, {1, 0, 0}, {2, 1, 0}), std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(SegmentDistance({0, 0, 0}, {1, 0, 0}, {-3, 4, 0}), 5, 1e-12);
    EXPECT_NEAR(SegmentDistance({0, 0, 0}, {4, 0, 0}, {1, 3, 4}), 5, 1e-12);
    // Ends closer than 1e-5 measure to the first end.
    EXPECT_NEAR(SegmentDistance({0, 0, 0}, {1e-6, 0, 0}, {1e-6, 1, 0}), std::sqrt(1 + 1e-12), 1e-15);
}
