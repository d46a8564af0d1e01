/*
 * Checks how a triangle list becomes a polygon object: corners are welded on a grid, unusable
 * triangles are dropped, feature edges are traced, and round loops among those edges are reported
 * as holes. MakeMeshObject also edits the list it is given, so several tests read that list after
 * the call as a second result. The edge angle, the finder switch and the triangle limit are
 * settings outside the object; a test that changes them first creates an EdgeSettingsGuard and
 * sets them before building.
 */
#include "tolvane/model/MeshBuilder.h"

#include "model/mesh_fixtures.h"
#include "tl/geometry/Transform.h"
#include "tl/mesh/IndexedPolygonObject.h"
#include "tl/mesh/VertexHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using meshfix::Cube;
using meshfix::EdgeSettingsGuard;
using meshfix::Face;

// Collects the distinct end points by exact float value. The 12 edges of a cube have 24 ends,
// which fall together into 8 corners only if edges meeting at a corner carry identical
// coordinates.
std::set<std::tuple<float, float, float>> EndPoints(const tlPolygonObject& obj)
{
    std::set<std::tuple<float, float, float>> ends;
    for (const PolygonEdge& e : *obj.GetEdgeList()) {
        ends.emplace(e.Front().x, e.Front().y, e.Front().z);
        ends.emplace(e.Back().x, e.Back().y, e.Back().z);
    }
    return ends;
}

TEST(MeshBuilder, ClosedCubeHasTwelveFeatureEdgesAndNoLoop)
{
    std::vector<CFace2> faces = Cube();
    const auto obj = MakeMeshObject(0, faces);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetType(), 0);
    EXPECT_EQ(obj->GetTriangleCount(), 12);
    EXPECT_EQ(faces.size(), 12u);
    EXPECT_EQ(obj->ToIndexed()->GetVertexCount(), 8u);
    EXPECT_TRUE(obj->GetClosedLoops().empty());
    EXPECT_EQ(obj->GetOpenChains().size(), 12u);

    // Every corner is a junction: twelve two-point cube edges, no diagonals.
    const PolygonEdgeListPtr edges = obj->GetEdgeList();
    ASSERT_EQ(edges->size(), 12u);
    for (const PolygonEdge& e : *edges) {
        ASSERT_EQ(e.Size(), 2);
        // A face diagonal of the unit cube would measure about 1.414, so the length check would
        // catch one that slipped in as a feature edge.
        EXPECT_NEAR(e.Front().Distance(e.Back()), 1.0, 1e-6);
    }
    EXPECT_EQ(EndPoints(*obj).size(), 8u);
    EXPECT_EQ(obj->GetBounds(), tl::Bounds(Point(0, 0, 0), Point(1, 1, 1)));

    std::vector<hole> holes;
    FindHoles(obj, holes, 0.0001, 0.005);
    EXPECT_TRUE(holes.empty());
}

TEST(MeshBuilder, OpenCubeHasOneBoundaryLoopOfFourEdges)
{
    EdgeSettingsGuard guard;
    std::vector<CFace2> faces = Cube(Point(0, 0, 0), Point(1, 1, 1), false);

    // With folds too steep to count, only the open rim is a feature edge.
    SetPolygonEdgeAngle(91.0);
    // The cube's folds are 90 degrees, just under the 91 set above. This object and the later one
    // come from the same ten triangles, so the angle alone accounts for their different edges.
    const auto rimOnly = MakeMeshObject(0, faces);
    ASSERT_EQ(rimOnly->GetTriangleCount(), 10);
    EXPECT_TRUE(rimOnly->GetOpenChains().empty());
    const std::vector<CPolylinef> loops = rimOnly->GetClosedLoops();
    ASSERT_EQ(loops.size(), 1u);
    // A closed loop repeats its first point at the end, so four edges give five points.
    ASSERT_EQ(loops[0].Size(), 5);
    for (int i = 0; i < loops[0].Size(); ++i) EXPECT_FLOAT_EQ(loops[0][i].z, 1.0f);

    // With the default angle the rim edges are among the twelve cube edges.
    SetPolygonEdgeAngle(20.0);
    const auto all = MakeMeshObject(0, faces);
    // With the folds counted, an upright edge meets the rim at each corner, so the rim comes as
    // four single edges beside four uprights and four bottom edges.
    int rimEdges = 0;
    for (const PolygonEdge& e : *all->GetEdgeList())
        if (e.Front().z == 1.0f && e.Back().z == 1.0f) ++rimEdges;
    EXPECT_EQ(all->GetEdgeList()->size(), 12u);
    EXPECT_EQ(rimEdges, 4);
}

TEST(MeshBuilder, RingHoleIsFoundWithItsDiameterAndDepth)
{
    std::vector<CFace2> faces = meshfix::Ring(3.0, 10.0, 5.0, 32);
    const auto obj = MakeMeshObject(0, faces);
    // The inner and the outer circle each appear at the bottom and at the top, which makes four
    // loops.
    ASSERT_EQ(obj->GetClosedLoops().size(), 4u);

    std::vector<hole> holes;
    FindHoles(obj, holes, 0.0001, 0.005);
    // Sorting by diameter puts the bore first, so the checks below do not depend on the order in
    // which holes are found.
    std::sort(holes.begin(), holes.end(),
              [](const hole& a, const hole& b) { return a.diameter < b.diameter; });
    // The outer rim is round too; telling bores from rims is left to the drill
    // command's cutter test.
    ASSERT_EQ(holes.size(), 2u);
    EXPECT_NEAR(holes[0].diameter, 6.0, 1e-4);
    EXPECT_NEAR(holes[0].p.x, 0.0, 1e-5);
    EXPECT_NEAR(holes[0].p.y, 0.0, 1e-5);
    EXPECT_NEAR(holes[0].zmin, 0.0, 1e-6);
    EXPECT_NEAR(holes[0].zmax, 5.0, 1e-6);
    // The bottom and top rims of the bore share one axis and are merged into a single hole, which
    // keeps both loops as profiles and spans z 0 to 5.
    EXPECT_EQ(holes[0].profiles.size(), 2u);
    EXPECT_NEAR(holes[1].diameter, 20.0, 1e-4);

    // The same object again adds nothing new: its holes merge with the list.
    FindHoles(obj, holes, 0.0001, 0.005);
    ASSERT_EQ(holes.size(), 2u);
    // The hole count stays at two, but the profiles pile up: four loops from each of the two calls
    // make eight. A caller that repeats an object must not take the profile count for a number of
    // distinct rims.
    EXPECT_EQ(holes[0].profiles.size() + holes[1].profiles.size(), 8u);
}

TEST(MeshBuilder, FindHolesWalksTheEdgeList)
{
    struct Case
    {
        std::string name;
        std::vector<CPolylinef> edges;
        std::size_t holes;
    };
    const std::vector<Case> cases = {
        {"one circle of 32 points", {meshfix::Circle(3, 1, 32)}, 1},
        {"an outline of 4 points", {meshfix::Circle(3, 1, 3)}, 0},
        {"no edges", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The object has no triangles, so the edge list set below is all that the hole search can
        // draw on.
        auto obj = std::make_shared<tlPolygonObject>(0);
        auto list = MakeEdgeList();
        for (const CPolylinef& e : c.edges) list->emplace_back(e);
        obj->SetEdgeList(list);
        std::vector<hole> holes;
        FindHoles(obj, holes, 0.0001, 0.005);
        ASSERT_EQ(holes.size(), c.holes);
        if (c.holes == 1) {
            EXPECT_NEAR(holes[0].diameter, 6.0, 1e-5);
            // A single flat loop gives a hole without depth, with both ends at the loop's own
            // height.
            EXPECT_DOUBLE_EQ(holes[0].zmin, 1.0);
            EXPECT_DOUBLE_EQ(holes[0].zmax, 1.0);
        }
    }

    // An object without edges still merges the list it is handed.
    std::vector<hole> holes(2);
    // Two holes that are equal in everything collapse to one. The null object afterwards has to be
    // accepted and leave the list as it is.
    for (hole& h : holes) h.diameter = 6;
    auto cleared = std::make_shared<tlPolygonObject>(0);
    cleared->Clear();
    FindHoles(cleared, holes, 0.0001, 0.005);
    EXPECT_EQ(holes.size(), 1u);
    FindHoles(nullptr, holes, 0.0001, 0.005);
    EXPECT_EQ(holes.size(), 1u);
}

// Welding goes by the node of the 0.0025 grid, not by distance.
TEST(MeshBuilder, CollapsedTrianglesLeaveTheCallersList)
{
    const CFace2 good = Face(Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0));
    // Divided by 0.0025, the x values are 0.504 and 1.496. Both round to node 1, so the triangle
    // collapses although these corners are 0.00248 apart.
    const CFace2 sameNode = Face(Point(0.00126, 0, 0), Point(0.00374, 0, 0), Point(0, 1, 0));
    // Here x / 0.0025 is 0.496 and 0.504, which round to nodes 0 and 1. The corners are only
    // 0.00002 apart, yet the triangle stays.
    const CFace2 neighbourNodes = Face(Point(0.00124, 0, 0), Point(0.00126, 0, 0), Point(0, 1, 0));
    const CFace2 allEqual = Face(Point(5, 5, 5), Point(5, 5, 5), Point(5, 5, 5));
    // The dropped triangles stand first and in the middle, so both survivors have to move forward,
    // and they must keep their order.
    std::vector<CFace2> faces = {sameNode, good, allEqual, neighbourNodes};

    const auto obj = MakeMeshObject(0, faces);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0][1], good[1]);
    EXPECT_EQ(faces[1][0], neighbourNodes[0]);
    ASSERT_EQ(obj->GetTriangleCount(), 2);
    // The object keeps the coordinates as given, not those of the grid node: 0.00124 is not
    // snapped to 0.
    EXPECT_EQ(obj->GetTriangle(1)[0], neighbourNodes[0]);
    // Vertices met only in removed triangles do not reach the bounds.
    EXPECT_EQ(obj->GetBounds(), tl::Bounds(Point(0, 0, 0), Point(1, 1, 0)));
}

// Untrusted files: corners that cannot be welded drop their triangle; an
// input with nothing left gives an empty object, never a crash.
TEST(MeshBuilder, UnusableCoordinatesAreDroppedNotFatal)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float fmax = std::numeric_limits<float>::max();
    // Spoils one coordinate of one corner in an otherwise good triangle, so a drop can come from
    // nothing else.
    auto with = [](float x) {
        CFace2 f = Face(Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0));
        f[1].x = x;
        return f;
    };
    struct Case
    {
        std::string name;
        std::vector<CFace2> faces;
        std::size_t kept;
    };
    // The range cases follow from the grid index x / 0.0025 having to fit a 32-bit int, whose
    // largest value is 2147483647: 6e6 gives 2.4e9 and is dropped, 5e6 gives 2.0e9 and stays.
    // Cube()[0] is a good companion that shows one bad triangle does not take others with it. In
    // the last case 1.001 / 0.0025 = 400.4 rounds to the node of 1.
    const std::vector<Case> cases = {
        {"empty list", {}, 0},
        {"NaN corner", {with(nan), Cube()[0]}, 1},
        {"infinite corner", {with(-inf), Cube()[0]}, 1},
        {"largest float", {with(fmax), Cube()[0]}, 1},
        {"beyond the grid's integer range", {with(6e6f), Cube()[0]}, 1},
        {"just inside the range", {with(5e6f), Cube()[0]}, 2},
        {"NaN everywhere", {Face(Point(nan, nan, nan), Point(nan, nan, nan), Point(nan, nan, nan))}, 0},
        {"every triangle collapsed", {Face(Point(1, 1, 1), Point(1, 1, 1.001), Point(1, 1.001, 1))}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, because the builder shrinks its list and FindEdgeOutlines below needs
        // the case's full input, bad triangles included.
        std::vector<CFace2> faces = c.faces;
        const auto obj = MakeMeshObject(0, faces);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(faces.size(), c.kept);
        EXPECT_EQ(obj->GetTriangleCount(), static_cast<int>(c.kept));
        EXPECT_EQ(obj->GetBounds().IsValid(), c.kept > 0);
        if (c.kept == 0) {
            EXPECT_TRUE(obj->GetEdgeList()->empty());
            EXPECT_FALSE(obj->Transform(CTransform(), true));
            EXPECT_FALSE(obj->CheckModel());
        }

        // The leftover entry proves that the output lists are cleared: with nothing kept, `open`
        // has to come back empty.
        std::vector<CPolylinef> open = {CPolylinef()};
        std::vector<CPolylinef> closed;
        FindEdgeOutlines(c.faces, open, closed);
        EXPECT_EQ(open.empty() && closed.empty(), c.kept == 0);
    }
}

// Compares bit for bit, which is stricter than comparing coordinates: 0 and -0 would differ. The
// empty case is settled first, since data() of an empty vector may be null and memcmp must not be
// given that.
bool SameTriangles(const std::vector<CFace2>& a, const std::vector<CFace2>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(CFace2)) == 0);
}

// Copies the edges into plain nested vectors, so that one == compares the number of edges, their
// order and each of their points.
std::vector<std::vector<Pointf>> EdgePoints(const tlPolygonObject& obj)
{
    std::vector<std::vector<Pointf>> out;
    for (const PolygonEdge& e : *obj.GetEdgeList()) {
        std::vector<Pointf>& points = out.emplace_back();
        for (int i = 0; i < e.Size(); ++i) points.push_back(e[i]);
    }
    return out;
}

// A ring of a few hundred triangles with collapsed and unweldable triangles
// spread through it, some in runs, so that removals fall on every kind of
// position in the list, the first and the last included.
std::vector<CFace2> RingWithBadTriangles()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<CFace2> ring = meshfix::Ring(3.0, 5.0, 2.0, 40);
    const CFace2 collapsed = Face(Point(7, 7, 7), Point(7.001, 7, 7), Point(0, 0, 9));
    CFace2 unweldable = Face(Point(0, 0, 9), Point(1, 0, 9), Point(0, 1, 9));
    unweldable[2].z = nan;
    std::vector<CFace2> faces;
    // Index 0 puts a collapsed triangle at the very front, and the push after the loop puts one at
    // the end. Index 98 satisfies both conditions (98 = 14 * 7 and 98 % 31 = 5), so there two bad
    // triangles of different kinds stand side by side.
    for (std::size_t i = 0; i < ring.size(); ++i) {
        if (i % 7 == 0) faces.push_back(collapsed);
        if (i % 31 == 5 || i % 31 == 6) faces.push_back(unweldable);
        faces.push_back(ring[i]);
    }
    faces.push_back(collapsed);
    return faces;
}

// The kept triangles written out plainly: one triangle at a time, corners 0,
// 1 and 2 in order, kept when the three indices differ and all were welded.
std::vector<CFace2> KeptByOneByOneWelding(const std::vector<CFace2>& faces)
{
    VertexHash hash(0.0025, 50000);
    std::vector<CFace2> kept;
    for (const CFace2& f : faces) {
        const int a = hash.FindOrAdd(Point(f[0]));
        const int b = hash.FindOrAdd(Point(f[1]));
        const int c = hash.FindOrAdd(Point(f[2]));
        // Different indices are not enough: the triangle with the NaN corner has three separate
        // corners and has to be caught by IsWelded.
        if (a != b && b != c && a != c && hash.IsWelded(a) && hash.IsWelded(b) && hash.IsWelded(c))
            kept.push_back(f);
    }
    return kept;
}

// Taking the caller's list over is only a cheaper way to the same object.
TEST(MeshBuilder, TakingTheListOverGivesTheSameObject)
{
    EdgeSettingsGuard guard;
    const std::vector<CFace2> input = RingWithBadTriangles();
    const std::vector<CFace2> expected = KeptByOneByOneWelding(input);
    // Guards the test itself: some triangles must have been dropped, and enough must be left for
    // the comparison to mean something.
    ASSERT_LT(expected.size(), input.size());
    ASSERT_GT(expected.size(), 300u);
    for (const bool finder : {true, false}) {
        SCOPED_TRACE(finder ? "edge finder on" : "edge finder off");
        SetFindPolygonEdges(finder);

        std::vector<CFace2> copied = input;
        const auto fromCopy = MakeMeshObject(0, copied);
        std::vector<CFace2> taken = input;
        // An lvalue list is trimmed in place and stays with the caller, while a moved list is
        // consumed and must be empty afterwards.
        const auto fromTaken = MakeMeshObject(0, std::move(taken));

        EXPECT_TRUE(SameTriangles(copied, expected));
        EXPECT_TRUE(SameTriangles(fromCopy->GetTriangles(), expected));
        EXPECT_TRUE(SameTriangles(fromTaken->GetTriangles(), expected));
        EXPECT_TRUE(taken.empty());
        EXPECT_EQ(fromTaken->GetBounds(), fromCopy->GetBounds());
        EXPECT_EQ(EdgePoints(*fromTaken), EdgePoints(*fromCopy));
        EXPECT_EQ(fromCopy->GetEdgeList()->empty(), !finder);
    }
}

TEST(MeshBuilder, FinderSwitchAndTriangleLimit)
{
    EdgeSettingsGuard guard;
    struct Case
    {
        std::string name;
        bool on;
        std::uint32_t limit;
        bool edges;
    };
    // The closed cube has 12 triangles: a mesh at the limit is still searched.
    const std::vector<Case> cases = {
        {"switch off", false, 1500000, false},
        {"limit above the count", true, 13, true},
        {"limit equal to the count", true, 12, true},
        {"limit one below the count", true, 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFindPolygonEdges(c.on);
        SetPolygonEdgeTriangleLimit(c.limit);
        std::vector<CFace2> faces = Cube();
        // This thirteenth triangle has two equal corners and is dropped. With the limit at 12 the
        // edges are still expected, so the limit has to be compared with the 12 triangles kept,
        // not with the 13 handed in.
        faces.push_back(Face(Point(3, 3, 3), Point(3, 3, 3), Point(4, 3, 3)));
        const auto obj = MakeMeshObject(0, faces);
        EXPECT_EQ(obj->GetTriangleCount(), 12);
        EXPECT_EQ(obj->GetEdgeList()->empty(), !c.edges);

        // Both lists start with a leftover entry, because FindEdgeOutlines must empty them even
        // when the switch or the limit stops the search.
        std::vector<CPolylinef> open = {CPolylinef()};
        std::vector<CPolylinef> closed = {CPolylinef()};
        FindEdgeOutlines(faces, open, closed);
        EXPECT_EQ(open.size(), c.edges ? 12u : 0u);
        EXPECT_TRUE(closed.empty());

        std::vector<CPolylinef> keepOpen = {CPolylinef()};
        std::vector<CPolylinef> keepClosed;
        const std::vector<Point> vertices = {Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0)};
        // Twelve copies of one triangle are enough to reach the limit. Unlike FindEdgeOutlines,
        // RunEdgeFinder returns false and leaves the lists alone when the search is not allowed,
        // so the leftover entry survives; when it runs, the entry is cleared and no open chain is
        // found.
        std::vector<IndexTriangle> tris(static_cast<std::size_t>(12), IndexTriangle(0, 1, 2));
        EXPECT_EQ(RunEdgeFinder(vertices, tris, keepOpen, keepClosed), c.edges);
        EXPECT_EQ(keepOpen.size(), c.edges ? 0u : 1u);
    }
}

} // namespace
