/*
 * Checks HalfEdgeMesh, an incremental Delaunay mesh that starts as one outer triangle and grows by
 * inserting points and the crossings of segments with its edges. InsertPoint may move the point it
 * is given, and the mesh stores the moved one, so the tests collect the point after the call and
 * look vertices up by exact coordinates. After the insertions the faces and edges are read back
 * and checked against the collected vertices plus the outer corners. The last tests exercise
 * geometric predicates and a corner-sharing helper on hand-made points and edges, without a mesh.
 */
#include "tl/geometry/HalfEdgeMesh.h"

#include "tl/geometry/intersections.h"

#include "geometry/delaunay_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using delaunay_test::ExpectDelaunay;
using delaunay_test::Orient;
using delaunay_test::Tri;

namespace {

// A triangle with its corners rotated so that the smallest (x, y) comes
// first, to compare faces whatever corner a scan starts from.
using Key = std::array<std::pair<double, double>, 3>;

// Rotating keeps the winding, so a face and its reverse get different keys: (1, 0), (0, 1), (0, 0)
// becomes (0, 0), (1, 0), (0, 1), while the reverse becomes (0, 0), (0, 1), (1, 0). Heights are
// left out of the key.
Key MakeKey(const PointTriangle& t)
{
    Key k = {{{t[0].x, t[0].y}, {t[1].x, t[1].y}, {t[2].x, t[2].y}}};
    std::rotate(k.begin(), std::min_element(k.begin(), k.end()), k.end());
    return k;
}

std::set<Key> Faces(HalfEdgeMesh& mesh, bool leaveOutOuter)
{
    std::vector<PointTriangle> tris;
    mesh.GetTriangles(tris, leaveOutOuter);
    std::set<Key> keys;
    for (const PointTriangle& t : tris) keys.insert(MakeKey(t));
    // The set merges equal faces, so a smaller set means that the mesh reported a face twice.
    EXPECT_EQ(keys.size(), tris.size());
    return keys;
}

// A large counter-clockwise triangle around the box [lo, hi]^2.
std::array<Point, 3> OuterAround(double lo, double hi)
{
    // For the box [0, 1]^2 m is 100 and the corners are (-100, -100), (201, -100) and (-100, 201).
    // The long side is then x + y = 101, far beyond the box corner (1, 1). hi must exceed lo, or
    // the three corners fall together.
    const double m = 100.0 * (hi - lo);
    return {Point(lo - m, lo - m, 0), Point(hi + 2 * m, lo - m, 0), Point(lo - m, hi + 2 * m, 0)};
}

// Checks the whole mesh: the faces inside the outer triangle are the
// Delaunay triangulation of the vertices and the outer corners, counter-
// clockwise; one more face, the outside, runs clockwise around the outer
// triangle. `vertices` are the stored (moved) inserted points.
void ExpectValidMesh(HalfEdgeMesh& mesh, const std::array<Point, 3>& outer,
                     const std::vector<Point>& vertices)
{
    // The outer corners take indices 0 to 2 and the inserted vertices follow from 3 on; the tests
    // for >= 3 below rely on this order.
    std::vector<Point> pts(outer.begin(), outer.end());
    pts.insert(pts.end(), vertices.begin(), vertices.end());
    std::map<std::pair<double, double>, int> index;
    // The lookup needs the exact stored coordinates, so a caller must pass points as InsertPoint
    // left them. Two vertices at the same x and y would share an entry and fail the size check
    // that follows.
    for (int i = 0; i < static_cast<int>(pts.size()); ++i) index[{pts[i].x, pts[i].y}] = i;
    ASSERT_EQ(index.size(), pts.size());

    std::vector<PointTriangle> faces;
    mesh.GetTriangles(faces, false);
    std::vector<Tri> inner;
    int outside = 0;
    for (const PointTriangle& f : faces) {
        Tri t{};
        for (int k = 0; k < 3; ++k) {
            const auto it = index.find({f[k].x, f[k].y});
            ASSERT_NE(it, index.end()) << f[k];
            t[k] = it->second;
            // Looking up by x and y says nothing about z, so the height is compared separately.
            EXPECT_EQ(f[k].z, pts[t[k]].z);
        }
        // The winding alone tells the outside face from the others. Its corners are compared as a
        // set because the scan may start at any of them.
        if (Orient(f[0], f[1], f[2]) < 0) {
            ++outside;
            EXPECT_EQ(std::set<int>(t.begin(), t.end()), std::set<int>({0, 1, 2}));
        } else {
            inner.push_back(t);
        }
    }
    EXPECT_EQ(outside, 1);
    std::vector<int> all(pts.size());
    for (int i = 0; i < static_cast<int>(pts.size()); ++i) all[i] = i;
    ExpectDelaunay(pts, all, inner, false);

    // The faces without an outer corner, and the edges without one, each
    // edge once per direction.
    std::set<Key> expectedInner;
    std::set<std::pair<int, int>> expectedEdges;
    for (const Tri& t : inner) {
        // An edge is expected when both its ends are inserted vertices, even if the third corner
        // of the triangle is an outer one. The triangles on its two sides both add it, and the set
        // merges the repeats.
        for (int k = 0; k < 3; ++k)
            if (t[k] >= 3 && t[(k + 1) % 3] >= 3) {
                expectedEdges.insert({t[k], t[(k + 1) % 3]});
                expectedEdges.insert({t[(k + 1) % 3], t[k]});
            }
        if (t[0] >= 3 && t[1] >= 3 && t[2] >= 3)
            expectedInner.insert(MakeKey({pts[t[0]], pts[t[1]], pts[t[2]]}));
    }
    EXPECT_EQ(Faces(mesh, true), expectedInner);
    // A multiset keeps repeats, so the size comparison at the end catches an edge visited twice in
    // the same direction, which the set of distinct edges would hide.
    std::multiset<std::pair<int, int>> edges;
    mesh.GetEdges([&](const Point& a, const Point& b) {
        edges.insert({index.at({a.x, a.y}), index.at({b.x, b.y})});
    });
    const std::set<std::pair<int, int>> distinctEdges(edges.begin(), edges.end());
    EXPECT_EQ(distinctEdges, expectedEdges);
    EXPECT_EQ(edges.size(), expectedEdges.size());
}

// Every vertex of the mesh but the outer ones, read back from its faces.
std::vector<Point> StoredVertices(HalfEdgeMesh& mesh, const std::array<Point, 3>& outer)
{
    // For use after InsertSegment, when the caller does not know which points were added. Since
    // the list comes from the mesh itself, a check against it proves a valid triangulation but not
    // that a particular point was inserted.
    std::vector<PointTriangle> faces;
    mesh.GetTriangles(faces, false);
    std::map<std::pair<double, double>, Point> found;
    for (const PointTriangle& f : faces)
        for (const Point& p : f) found.emplace(std::make_pair(p.x, p.y), p);
    std::vector<Point> out;
    for (const auto& [xy, p] : found)
        if (!(p == outer[0] || p == outer[1] || p == outer[2])) out.push_back(p);
    return out;
}

} // namespace

TEST(HalfEdgeMesh, NewMeshIsTheOuterTriangle)
{
    const Point a(0, 0, 1), b(10, 0, 2), c(5, 8, 3);
    HalfEdgeMesh mesh(a, b, c);
    int edges = 0;
    mesh.GetEdges([&](const Point&, const Point&) { ++edges; });
    // Each edge of the new mesh touches an outer corner, and GetEdges leaves those out.
    EXPECT_EQ(edges, 0);
    std::vector<PointTriangle> tris;
    EXPECT_EQ(mesh.GetTriangles(tris, true), 0);
    // The inside of the triangle and the outside around it, which has the same corners in reverse
    // order.
    EXPECT_EQ(mesh.GetTriangles(tris, false), 2);
    ASSERT_EQ(tris.size(), 2u);
    EXPECT_EQ(MakeKey(tris[0]), MakeKey({a, b, c}));
    EXPECT_EQ(MakeKey(tris[1]), MakeKey({a, c, b}));
    ExpectValidMesh(mesh, {a, b, c}, {});
}

TEST(HalfEdgeMesh, InsertionListsTheTrianglesAroundTheNewVertex)
{
    const auto outer = OuterAround(0, 1);
    HalfEdgeMesh mesh(outer[0], outer[1], outer[2]);
    const Point original(0.25, 0.5, 7.0);
    // InsertPoint writes the stored position back into its argument, so a copy is passed and the
    // original is kept to measure the move.
    Point p = original;
    std::vector<PointTriangle> listed;
    ASSERT_TRUE(mesh.InsertPoint(p, &listed));
    EXPECT_LE(std::fabs(p.x - original.x), 5e-6);
    EXPECT_LE(std::fabs(p.y - original.y), 5e-6);
    EXPECT_EQ(p.z, 7.0);
    // The first point splits the outer triangle into three, one for each of its sides.
    ASSERT_EQ(listed.size(), 3u);
    for (const PointTriangle& t : listed) {
        EXPECT_EQ(t[0], p);
        EXPECT_LT(Orient(t[0], t[1], t[2]), 0);
    }
    ExpectValidMesh(mesh, outer, {p});

    // Each later insertion lists exactly the faces it created or changed.
    std::vector<Point> vertices = {p};
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 150; ++i) {
        const std::set<Key> before = Faces(mesh, false);
        Point q(u(rng), u(rng), u(rng));
        // Emptied so that triangles of the previous insertion cannot count for this one.
        listed.clear();
        ASSERT_TRUE(mesh.InsertPoint(q, &listed));
        vertices.push_back(q);
        const std::set<Key> after = Faces(mesh, false);
        std::set<Key> changed;
        // Faces present now but not before the call are the ones this insertion made. Comparing
        // keys makes this independent of the order in which the mesh lists its faces.
        for (const Key& k : after)
            if (!before.count(k)) changed.insert(k);
        std::set<Key> reported;
        for (const PointTriangle& t : listed) {
            EXPECT_EQ(t[0], q);
            EXPECT_LT(Orient(t[0], t[1], t[2]), 0);
            // Listed clockwise, stored counter-clockwise.
            reported.insert(MakeKey({t[0], t[2], t[1]}));
        }
        EXPECT_EQ(reported, changed);
    }
    ExpectValidMesh(mesh, outer, vertices);
}

TEST(HalfEdgeMesh, SquareAndCentreGiveFourTriangles)
{
    const auto outer = OuterAround(0, 2);
    HalfEdgeMesh mesh(outer[0], outer[1], outer[2]);
    std::vector<Point> vertices;
    // p is a copy because InsertPoint may move it. Both diagonals of the square pass through (1,
    // 1), so the last point falls on the edge that already divides the square, up to the move, and
    // must split the triangles on both sides of it.
    for (Point p : {Point(0, 0, 0), Point(2, 0, 0), Point(2, 2, 0), Point(0, 2, 0), Point(1, 1, 5)}) {
        ASSERT_TRUE(mesh.InsertPoint(p));
        vertices.push_back(p);
    }
    std::vector<PointTriangle> tris;
    ASSERT_EQ(mesh.GetTriangles(tris, true), 4);
    for (const PointTriangle& t : tris) {
        EXPECT_GT(Orient(t[0], t[1], t[2]), 0);
        EXPECT_TRUE(t[0] == vertices[4] || t[1] == vertices[4] || t[2] == vertices[4]);
    }
    ExpectValidMesh(mesh, outer, vertices);
}

TEST(HalfEdgeMesh, PointSetsStayDelaunay)
{
    for (const auto& set : delaunay_test::TestPointSets()) {
        SCOPED_TRACE(set.name);
        // One range serves both axes because OuterAround takes a square box.
        double lo = 1e300, hi = -1e300;
        for (const Point& p : set.points) {
            lo = std::min({lo, p.x, p.y});
            hi = std::max({hi, p.x, p.y});
        }
        const auto outer = OuterAround(lo, hi);
        HalfEdgeMesh mesh(outer[0], outer[1], outer[2]);
        std::vector<Point> vertices;
        for (Point p : set.points) {
            const Point original = p;
            ASSERT_TRUE(mesh.InsertPoint(p));
            EXPECT_LE(std::fabs(p.x - original.x), 5e-6);
            EXPECT_LE(std::fabs(p.y - original.y), 5e-6);
            EXPECT_EQ(p.z, original.z);
            vertices.push_back(p);
        }
        ExpectValidMesh(mesh, outer, vertices);
    }
}

TEST(HalfEdgeMesh, RefusedPointsLeaveTheMeshUnchanged)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A small outer triangle with its long side on x + y = 10, so that the cases can reach its
    // edges and corners.
    const std::array<Point, 3> outer = {Point(0, 0, 0), Point(10, 0, 0), Point(0, 10, 0)};
    HalfEdgeMesh mesh(outer[0], outer[1], outer[2]);
    std::vector<Point> vertices;
    for (Point p : {Point(2, 2, 0), Point(4, 1, 0), Point(1, 5, 0)}) {
        ASSERT_TRUE(mesh.InsertPoint(p));
        vertices.push_back(p);
    }
    // A stored vertex moves by at most 7.1e-6 when inserted again, so these
    // stay within 1e-5 of it.
    const Point v = vertices[0];
    struct Case
    {
        std::string name;
        Point point;
    };
    // The second case is sqrt(2^2 + 1^2) * 1e-6 = 2.2e-6 from v; with the largest move of 7.1e-6
    // that makes 9.3e-6, still under 1e-5. The point (8, 8) is outside since 8 + 8 > 10.
    const std::vector<Case> cases = {
        {"an existing vertex", v},
        {"an existing vertex, 2.2e-6 away", v + Point(2e-6, -1e-6, 0)},
        {"outside the outer triangle", {8, 8, 0}},
        {"far outside", {-1e6, 3, 0}},
        {"on an outer edge", {5, 0, 0}},
        {"within 1e-5 of an outer edge", {5, 5e-6, 0}},
        {"on the outer hypotenuse", {5, 5, 0}},
        {"at an outer corner", {10, 0, 0}},
        {"not a number", {nan, 1, 0}},
        {"infinite", {1, inf, 0}},
        {"infinite height", {1, 1, -inf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::set<Key> before = Faces(mesh, false);
        // A copy, since InsertPoint takes its point by non-const reference and the case table is
        // const.
        Point p = c.point;
        std::vector<PointTriangle> listed;
        EXPECT_FALSE(mesh.InsertPoint(p, &listed));
        EXPECT_TRUE(listed.empty());
        EXPECT_EQ(Faces(mesh, false), before);
    }
    // The mesh still takes ordinary points.
    Point q(3, 3, 0);
    ASSERT_TRUE(mesh.InsertPoint(q));
    vertices.push_back(q);
    ExpectValidMesh(mesh, outer, vertices);

    // A segment that runs out across the outer triangle: its crossings with
    // the outer edges are counted but refused.
    EXPECT_GT(mesh.InsertSegment({-5, 1, 0}, {15, 2, 0}), 0);
    // The segment may also have split inner edges at places this test does not compute, so the
    // vertices are read back from the mesh.
    ExpectValidMesh(mesh, outer, StoredVertices(mesh, outer));
}

TEST(HalfEdgeMesh, ClockwiseOrFlatOuterTriangleTakesNoPoint)
{
    struct Case
    {
        std::string name;
        Point a, b, c;
    };
    const std::vector<Case> cases = {
        {"clockwise", {0, 0, 0}, {0, 10, 0}, {10, 0, 0}},
        {"flat", {0, 0, 0}, {5, 5, 0}, {10, 10, 0}},
        {"one point", {1, 1, 0}, {1, 1, 0}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HalfEdgeMesh mesh(c.a, c.b, c.c);
        std::vector<PointTriangle> before, after;
        mesh.GetTriangles(before, false);
        // (2, 2) lies inside the clockwise triangle, (5, 5) on its long side and on the flat one,
        // and (1, 1) at the place of the single-point one.
        for (Point p : {Point(2, 2, 0), Point(5, 5, 0), Point(1, 1, 0)}) EXPECT_FALSE(mesh.InsertPoint(p));
        // The returned count does not matter here; the comparison below shows that the segment
        // left the faces alone.
        mesh.InsertSegment({-20, 3, 0}, {20, 4, 0});
        mesh.GetTriangles(after, false);
        EXPECT_EQ(after, before);
    }
}

TEST(HalfEdgeMesh, CollinearAndStackedPointsKeepAValidMesh)
{
    // Points on one line, points on the edges between them, a second line
    // through the first one's vertex, and points at the place of an existing
    // vertex with another height: none may break the mesh.
    const auto outer = OuterAround(0, 10);
    HalfEdgeMesh mesh(outer[0], outer[1], outer[2]);
    std::vector<Point> vertices;
    // Records the moved point, and only when the mesh took it, so that vertices matches what is
    // stored.
    auto insert = [&](Point p) {
        if (!mesh.InsertPoint(p)) return false;
        vertices.push_back(p);
        return true;
    };
    for (int i = 0; i <= 40; ++i) EXPECT_TRUE(insert(Point(0.25 * i, 0.25 * i, 0)));
    // Halfway between neighbours on the diagonal: i = 0 gives 0.125, between the vertices at 0 and
    // 0.25, so each point falls on an existing edge up to the move.
    for (int i = 0; i < 40; i += 2) EXPECT_TRUE(insert(Point(0.25 * i + 0.125, 0.25 * i + 0.125, 1)));
    for (int i = 1; i <= 10; ++i) EXPECT_TRUE(insert(Point(i, 0, 0)));
    // A copy, because insert appends to vertices and could invalidate a loop running over it.
    const std::vector<Point> stored = vertices;
    for (const Point& v : stored) EXPECT_FALSE(insert(v));
    // Either answer is allowed. A point that is taken lands in vertices, and ExpectValidMesh then
    // fails if it shares x and y with another vertex.
    for (int i = 0; i < 10; ++i) insert(stored[static_cast<std::size_t>(i)] + Point(0, 0, 2));
    ExpectValidMesh(mesh, outer, vertices);
}

TEST(HalfEdgeMesh, InsertSegmentAddsPointsWhereItCrossesEdges)
{
    // Heights on the plane z = 2x + 3y + 1: a point taken from an edge keeps
    // to that plane.
    auto height = [](double x, double y) { return 2 * x + 3 * y + 1; };
    const auto outer = OuterAround(0, 10);
    HalfEdgeMesh mesh(outer[0], outer[1], outer[2]);
    std::vector<Point> vertices;
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(0.0, 10.0);
    for (int i = 0; i < 300; ++i) {
        const double x = u(rng), y = u(rng);
        Point p(x, y, height(x, y));
        ASSERT_TRUE(mesh.InsertPoint(p));
        vertices.push_back(p);
    }

    // A segment inside one triangle crosses nothing.
    std::vector<PointTriangle> listed;
    mesh.GetTriangles(listed, true);
    // Held by value because listed is cleared next. The centroid and the point halfway from it to
    // a corner are both inside the face, so the segment between them meets no edge.
    const PointTriangle face = listed.front();
    listed.clear();
    const Point centre = (face[0] + face[1] + face[2]) / 3.0;
    EXPECT_EQ(mesh.InsertSegment(centre, (centre + face[0]) / 2.0, &listed), 0);
    EXPECT_TRUE(listed.empty());

    const Point a(0.5, 1.0, 0), b(9.5, 8.0, 0);
    const std::int32_t tried = mesh.InsertSegment(a, b, &listed);
    EXPECT_GT(tried, 0);
    EXPECT_FALSE(listed.empty());

    std::vector<Point> all;
    // Each edge comes once per direction, so taking the first end of each visit reaches both ends.
    mesh.GetEdges([&](const Point& p, const Point&) { all.push_back(p); });
    std::set<std::pair<double, double>> known;
    for (const Point& v : vertices) known.insert({v.x, v.y});
    std::set<std::pair<double, double>> added;
    for (const Point& p : all) {
        // Skips the vertices inserted by hand and those already seen; what remains was added by
        // the segment.
        if (known.count({p.x, p.y}) || !added.insert({p.x, p.y}).second) continue;
        vertices.push_back(p);
        // On the segment (up to the location's move) and at the height of
        // the plane.
        Point foot;
        double t = 0;
        double distance = 0;
        // Both the segment and the point are taken at height 0, so the distance is measured in XY.
        // A move of at most 7.1e-6 keeps it under 1e-5.
        ASSERT_TRUE(PointLineDistance3d(a, b, Point(p.x, p.y, 0), distance, &foot, t, true));
        EXPECT_LT(distance, 1e-5);
        // A move of 5e-6 in x and in y shifts the plane by up to 2 * 5e-6 + 3 * 5e-6 = 2.5e-5, so
        // the heights cannot be compared exactly.
        EXPECT_NEAR(p.z, height(p.x, p.y), 1e-4);
    }
    EXPECT_GT(added.size(), 0u);
    // The return value counts refused crossings too, so it is an upper bound for the points added.
    EXPECT_LE(static_cast<std::int32_t>(added.size()), tried);
    ExpectValidMesh(mesh, outer, vertices);
}

TEST(HalfEdgeMesh, InsertSegmentIgnoresCrossingsNearEnds)
{
    const auto outer = OuterAround(0, 4);
    HalfEdgeMesh mesh(outer[0], outer[1], outer[2]);
    std::vector<Point> vertices;
    for (Point p : {Point(0, 0, 0), Point(4, 0, 0), Point(2, 3, 0)}) {
        ASSERT_TRUE(mesh.InsertPoint(p));
        vertices.push_back(p);
    }
    // Short vertical segments across the edge from v0 to v1 (y near 0);
    // nothing else runs near them.
    const Point v0 = vertices[0];
    struct Case
    {
        std::string name;
        Point a, b;
        std::int32_t tried;
    };
    // A crossing is dropped when it is 5e-5 from an end of the segment or of the edge, and counted
    // when it is 3e-4 or more from each of them. The second case is placed relative to v0 because
    // the stored vertex may have moved.
    const std::vector<Case> cases = {
        {"segment ends 5e-5 from the edge", {2, -5e-5, 0}, {2, 5e-5, 0}, 0},
        {"crossing 5e-5 from the edge's end", v0 + Point(5e-5, -3e-4, 0), v0 + Point(5e-5, 3e-4, 0), 0},
        {"clear of every end", {2, -3e-4, 0}, {2, 3e-4, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::set<Key> before = Faces(mesh, false);
        EXPECT_EQ(mesh.InsertSegment(c.a, c.b), c.tried);
        // Ties the two results together: no crossing counted means the same faces, and a counted
        // one must have changed them.
        EXPECT_EQ(Faces(mesh, false) == before, c.tried == 0);
    }
}

TEST(HalfEdgeMesh, Predicates)
{
    const Point o(0, 0, 0), x(1, 0, 0), y(0, 1, 0);
    // TriArea is twice the signed area: this triangle covers 0.5 and gives 1. Swapping two corners
    // flips the sign, and heights play no part.
    EXPECT_EQ(TriArea(o, x, y), 1.0);
    EXPECT_EQ(TriArea(o, y, x), -1.0);
    EXPECT_EQ(TriArea(o, x, Point(2, 0, 5)), 0.0);

    // The unit circle through (1, 0), (0, 1), (-1, 0).
    struct CircleCase
    {
        std::string name;
        Point d;
        bool inside;
    };
    // A point on the circle counts as outside. The point (0.8, -0.8) is 1.13 from the centre, and
    // the 9 in the first case shows that z is ignored.
    const std::vector<CircleCase> circle = {
        {"centre", {0, 0, 9}, true},
        {"just inside", {0, -0.999, 0}, true},
        {"on the circle", {0, -1, 0}, false},
        {"outside", {0.8, -0.8, 0}, false},
        {"far away, large coordinates", {1e6, 1e6, 0}, false},
    };
    for (const CircleCase& c : circle) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InCircle(x, y, Point(-1, 0, 0), c.d), c.inside);
    }

    // One edge from (0, 0) to (4, 0) built by hand; e starts at the first point and e->Sym() at
    // the second. The 3 in z must not affect the predicates.
    QuadEdge q;
    DirectedEdge* e = &q.records[0];
    e->origin = std::make_shared<Point>(0, 0, 0);
    e->Sym()->origin = std::make_shared<Point>(4, 0, 3);
    struct EdgeCase
    {
        std::string name;
        Point p;
        bool on, right, left;
    };
    // The ends have a little slack along the line, as 5e-9 past the end is still on the edge, but
    // 1e-7 to the side is already off it. On the line beyond either end all three answers are
    // false, so "not on" does not imply left or right.
    const std::vector<EdgeCase> edgeCases = {
        {"middle", {2, 0, 7}, true, false, false},
        {"near an end", {4 + 5e-9, 0, 0}, true, false, false},
        {"off the line by 1e-7", {2, 1e-7, 0}, false, false, true},
        {"beyond the end", {5, 0, 0}, false, false, false},
        {"before the start", {-1, 0, 0}, false, false, false},
        {"left", {1, 1, 0}, false, false, true},
        {"right", {1, -1, 0}, false, true, false},
    };
    for (const EdgeCase& c : edgeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OnEdge(c.p, e), c.on);
        EXPECT_EQ(RightOf(c.p, e), c.right);
        EXPECT_EQ(LeftOf(c.p, e), c.left);
    }
}

TEST(HalfEdgeMesh, SharedCornerTriangle)
{
    // Returns a pointer into q, so the QuadEdge has to outlive its use. Records 0 and 2 hold the
    // two ends of the edge.
    auto edge = [](QuadEdge& q, Point o, Point d) {
        q.records[0].origin = std::make_shared<Point>(o);
        q.records[2].origin = std::make_shared<Point>(d);
        return &q.records[0];
    };
    const Point p(0, 0, 0), r(2, 0, 0), s(1, 3, 0);
    struct Case
    {
        std::string name;
        Point bo, bd;
        bool shared;
        Point third;
    };
    // Edge a runs from p to r, and the third corner is the end of b that a does not have: in the
    // second case b runs from s to p, which leaves s. The third case starts b 3e-6 from p, so
    // corners are matched with a tolerance.
    const std::vector<Case> cases = {
        {"b leaves the end of a", r, s, true, s},
        {"b arrives at the start of a", s, p, true, s},
        {"b starts at the start of a", p + Point(3e-6, 0, 0), s, true, s},
        {"no shared corner", Point(5, 5, 0), s, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuadEdge qa, qb;
        DirectedEdge* a = edge(qa, p, r);
        DirectedEdge* b = edge(qb, c.bo, c.bd);
        // Filler that shows whether a refusal leaves the triangle alone.
        PointTriangle t = {Point(9, 9, 9), Point(9, 9, 9), Point(9, 9, 9)};
        ASSERT_EQ(SharedCornerTriangle(a, b, t), c.shared);
        if (c.shared) {
            EXPECT_EQ(t[0], p);
            EXPECT_EQ(t[1], r);
            EXPECT_EQ(t[2], c.third);
        } else {
            EXPECT_EQ(t[0], Point(9, 9, 9));
        }
    }
}
