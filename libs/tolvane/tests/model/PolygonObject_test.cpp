/*
 * Pins down how a triangle mesh object with a type value, a cached box, outline chains and an edge
 * list behaves when it is built, repaired, moved, exported and read back. Small meshes with
 * results worked out by hand go through the operations, and the outcome is read from vertices,
 * boxes and edges. Many cases also look at the change count, the edge ids or the edge list
 * pointer, which tell whether edges were rebuilt, moved in place or left alone. Reading and
 * writing JSON share one Serialize call, where 0 writes and 1 reads, so the damaged-input cases
 * start from a document the object wrote itself.
 */
#include "tolvane/model/PolygonObject.h"

#include "model/mesh_fixtures.h"
#include "tl/core/json_value.h"
#include "tl/geometry/Transform.h"
#include "tl/mesh/FileWriter3d.h"
#include "tl/mesh/IndexedPolygonObject.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using meshfix::Cube;
using meshfix::EdgeSettingsGuard;
using meshfix::Face;

// Compares a float result with a double expectation, one coordinate at a time. The default
// tolerance absorbs float rounding at the magnitudes used here, up to about 12. A NaN coordinate
// fails, since no comparison with NaN holds.
void ExpectNear(const Pointf& got, const Point& want, double tol = 1e-5)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Keeps list order, so comparing two results also checks the number and order of the edges. Ids
// stay equal when edges are moved in place and differ after a rebuild, which makes this the probe
// for telling the two apart.
std::vector<std::string> Ids(const tlPolygonObject& obj)
{
    std::vector<std::string> ids;
    for (const PolygonEdge& e : *obj.GetEdgeList()) ids.push_back(e.id);
    return ids;
}

// Takes a non-const object because the same Serialize call can also read into it; mode 0 fills the
// node. One string then stands for the whole written state, while the change count and the outline
// chains are checked separately where they matter.
std::string JsonText(tlPolygonObject& obj)
{
    json_value node;
    obj.Serialize(0, node);
    std::string text;
    node.write(text);
    return text;
}

CPolylinef Line(std::initializer_list<Pointf> points)
{
    CPolylinef l;
    for (const Pointf& p : points) l.push_back(p);
    return l;
}

// The type is one number: 0 plain, 1 hovered, 2 selected, 3 both, 4 support, 5 cap. Hover and
// selection act like two bits, but only within 0 to 3, so a support solid or a cap ignores them.
// Switching support on or off replaces the whole value: a selected object (2) that is unsupported
// becomes 0 and loses its selection.
TEST(PolygonObject, HoverAndSelectionLiveInTheTypeValue)
{
    struct Case
    {
        std::string name;
        int start;
        std::function<void(tlPolygonObject&)> change;
        int result;
    };
    const std::vector<Case> cases = {
        {"hover a support solid", 4, [](tlPolygonObject& o) { o.SetHovered(true); }, 4},
        {"select a cap", 5, [](tlPolygonObject& o) { o.SetSelected(true); }, 5},
        {"unsupport a selected object", 2, [](tlPolygonObject& o) { o.SetSupport(false); }, 0},
        {"support a hovered object", 1, [](tlPolygonObject& o) { o.SetSupport(true); }, 4},
        {"select then hover", 0,
         [](tlPolygonObject& o) {
             o.SetSelected(true);
             o.SetHovered(true);
         },
         3},
        {"deselect a hovered selection", 3, [](tlPolygonObject& o) { o.SetSelected(false); }, 1},
        {"unhover a hovered selection", 3, [](tlPolygonObject& o) { o.SetHovered(false); }, 2},
        {"select twice", 1,
         [](tlPolygonObject& o) {
             o.SetSelected(true);
             o.SetSelected(true);
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlPolygonObject o(c.start);
        c.change(o);
        EXPECT_EQ(o.GetType(), c.result);
        // The three queries follow from the number alone. A cap (5) answers no to all of them,
        // including IsSupport.
        EXPECT_EQ(o.IsHovered(), c.result == 1 || c.result == 3);
        EXPECT_EQ(o.IsSelected(), c.result == 2 || c.result == 3);
        EXPECT_EQ(o.IsSupport(), c.result == 4);
        // Type changes are not geometry changes, so the change count must stay at zero.
        EXPECT_EQ(o.GetChangeCount(), 0);
    }
}

// The cached box must be exactly what extending a box by every vertex gives,
// down to NaN and signed-zero corners.
TEST(PolygonObject, BoundsAreThoseOfEveryVertex)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto face = [](Pointf a, Pointf b, Pointf c) {
        return CFace2(Point(a), Point(b), Point(c), Point(0, 0, 1));
    };
    struct Case
    {
        std::string name;
        std::vector<CFace2> faces;
    };
    const std::vector<Case> cases = {
        {"cube", Cube(Point(-1, 2, -3), Point(4, 5, 6))},
        {"one triangle", {face({1, 2, 3}, {-1, 5, 0}, {2, -7, 9})}},
        {"NaN in the first vertex",
         {face({nan, 0, 0}, {1, 1, 1}, {-1, 2, 3}), face({5, 5, 5}, {6, 5, 5}, {5, 6, 5})}},
        {"NaN later", {face({0, 0, 0}, {1, nan, 1}, {-1, 2, 3}), face({5, 5, nan}, {6, 5, 5}, {5, 6, 5})}},
        {"signed zeros", {face({-0.0f, 0, -0.0f}, {0, -0.0f, 0}, {-0.0f, -0.0f, 0})}},
    };
    // Compares bit patterns because == would hide the two cases of interest: NaN never equals
    // itself, and -0.0 equals 0.0.
    auto bits = [](const Point& p) {
        return std::vector<uint64_t>{std::bit_cast<uint64_t>(p.x), std::bit_cast<uint64_t>(p.y),
                                     std::bit_cast<uint64_t>(p.z)};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tl::Bounds expected;
        // Extends in face order and then vertex order. With NaN or signed zeros the outcome of a
        // minimum or maximum can depend on the order of its operands, so the reference must see
        // the vertices in a fixed sequence.
        for (const CFace2& f : c.faces)
            for (int k = 0; k < 3; ++k) expected.Extend(Point(f[k]));
        const tlPolygonObject obj(0, c.faces);
        const tl::Bounds got = obj.GetBounds();
        EXPECT_EQ(got.IsValid(), expected.IsValid());
        EXPECT_EQ(bits(got.GetMin()), bits(expected.GetMin()));
        EXPECT_EQ(bits(got.GetMax()), bits(expected.GetMax()));
    }
}

TEST(PolygonObject, ConstructionAndDeepCopy)
{
    // The constructor takes open chains before closed ones, but the edge list holds the closed
    // loops first. That is why entry 0 has four points, entry 1 starts at x = 5 and the two-point
    // open chain comes last.
    const std::vector<CPolylinef> open = {Line({{0, 0, 0}, {1, 0, 0}})};
    const std::vector<CPolylinef> closed = {Line({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 0, 1}}),
                                            Line({{5, 5, 5}, {6, 5, 5}, {5, 6, 5}, {5, 5, 5}})};
    tlPolygonObject obj(0, Cube(), open, closed);
    EXPECT_EQ(obj.GetTriangleCount(), 12);
    EXPECT_EQ(obj.GetBounds(), tl::Bounds(Point(0, 0, 0), Point(1, 1, 1)));
    const PolygonEdgeListPtr edges = obj.GetEdgeList();
    ASSERT_EQ(edges->size(), 3u);
    EXPECT_EQ((*edges)[0].Size(), 4);
    EXPECT_EQ((*edges)[1].Front().x, 5.0f);
    EXPECT_EQ((*edges)[2].Size(), 2);

    obj.SetName(L"Teil \u00e4");
    // Gives the object a change count of 1, so the clone below shows that the count is copied
    // rather than restarted. The edge ids are copied as well, though the list itself must be a
    // separate one.
    obj.Scale(2, 2, 2);
    const auto copy = obj.Clone();
    EXPECT_EQ(Ids(*copy), Ids(obj));
    EXPECT_EQ(copy->GetName(), L"Teil \u00e4");
    EXPECT_EQ(copy->GetChangeCount(), 1);
    EXPECT_NE(copy->GetEdgeList(), obj.GetEdgeList());
    // Writes through the copy's triangle and edge references. If either were shared, the original
    // would show x = 99 or an empty edge list.
    copy->GetTriangle(0)[0].x = 99;
    copy->GetEdgeList()->clear();
    EXPECT_EQ(obj.GetTriangle(0)[0].x, 0.0f);
    EXPECT_EQ(obj.GetEdgeList()->size(), 3u);

    // The shift applies to the new object only: its box starts at x = 10 while the source stays at
    // 0.
    const auto moved = obj.CloneTranslated(10, 0, 0);
    EXPECT_EQ(obj.GetBounds().GetMin().x, 0.0);
    EXPECT_EQ(moved->GetBounds().GetMin().x, 10.0);

    const tlPolygonObject empty(5);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.GetBounds().IsValid());
    EXPECT_TRUE(empty.GetEdgeList()->empty());
    EXPECT_EQ(empty.GetName(), L"");
}

TEST(PolygonObject, CheckModelRepairsOrderAndDropsBadTriangles)
{
    const CFace2 good = Face(Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0));
    // Two equal corners span no area, so this triangle has no usable normal and must be dropped.
    const CFace2 twoEqual(Point(2, 0, 0), Point(2, 0, 0), Point(3, 1, 0), Point(0, 0, 1));
    // The corners run counter-clockwise seen from +Z, which gives a normal of +Z, yet the stored
    // normal says -Z. The repair trusts the stored direction and swaps the first two corners
    // instead of turning the normal round.
    const CFace2 flipped(Point(0, 0, 1), Point(1, 0, 1), Point(0, 1, 1), Point(0, 0, -1));
    tlPolygonObject obj(0, {good, twoEqual, flipped});
    const std::vector<std::string> before = Ids(obj);

    ASSERT_TRUE(obj.CheckModel());
    ASSERT_EQ(obj.GetTriangleCount(), 2);
    // Dropping one triangle and reordering another in the same pass counts as a single change. The
    // flipped triangle also moves from index 2 to index 1, because the dropped one stood before
    // it.
    EXPECT_EQ(obj.GetChangeCount(), 1);
    const CFace2& fixed = obj.GetTriangle(1);
    EXPECT_EQ(fixed[0], flipped[1]);
    EXPECT_EQ(fixed[1], flipped[0]);
    ExpectNear(fixed.Normal(), Point(0, 0, -1));
    EXPECT_TRUE(fixed.CheckOrder());
    // The edges were rebuilt from the (empty) outline lists.
    EXPECT_TRUE(obj.GetEdgeList()->empty());

    // A clean pass changes nothing and keeps the edge list itself.
    tlPolygonObject clean(0, {good}, {Line({{0, 0, 0}, {1, 0, 0}})}, {});
    const PolygonEdgeListPtr list = clean.GetEdgeList();
    ASSERT_TRUE(clean.CheckModel());
    EXPECT_EQ(clean.GetChangeCount(), 0);
    EXPECT_EQ(clean.GetEdgeList(), list);

    // A normal of the right direction but length 7 is brought to unit length; the corner order is
    // already right.
    CFace2 unitless = good;
    unitless.Normal() = Pointf(0, 0, 7);
    tlPolygonObject scaledNormal(0, {unitless});
    ASSERT_TRUE(scaledNormal.CheckModel());
    ExpectNear(scaledNormal.GetNormal(0), Point(0, 0, 1));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    CFace2 notFinite = good;
    notFinite[2].y = nan;
    // True means there were triangles to check, not that some are left: here both are dropped and
    // the result is still true. An object that starts out empty returns false.
    tlPolygonObject allBad(0, {twoEqual, notFinite});
    EXPECT_TRUE(allBad.CheckModel());
    EXPECT_TRUE(allBad.IsEmpty());

    tlPolygonObject none(0);
    EXPECT_FALSE(none.CheckModel());
}

TEST(PolygonObject, GeometryChangesAndTheirChangeCounts)
{
    // The box of this triangle runs from -1 to 1 in x and y, so its centre is the origin and a
    // turn about either point gives the same corners.
    const std::vector<CFace2> tri = {Face(Point(1, 0, 0), Point(0, 1, 0), Point(-1, -1, 0))};
    {
        tlPolygonObject obj(0, tri);
        // A positive angle turns clockwise seen from +Z: (1, 0, 0) goes to (0, -1, 0) and (0, 1,
        // 0) to (1, 0, 0). A rotation raises the change count by 2, as does a translation, whereas
        // Scale and Transform raise it by 1.
        ASSERT_TRUE(obj.RotateZ(90));
        EXPECT_EQ(obj.GetChangeCount(), 2);
        ExpectNear(obj.GetTriangle(0)[0], Point(0, -1, 0));
        ExpectNear(obj.GetTriangle(0)[1], Point(1, 0, 0));
        EXPECT_TRUE(obj.GetTriangle(0).CheckOrder());
    }
    {
        tlPolygonObject obj(0, tri, {Line({{1, 0, 0}, {0, 1, 0}})}, {});
        // Taken before the move, since Translate rebuilds the edge list and hands out new ids. The
        // outline chains must move along with the triangles, or the rebuilt edge would lie at the
        // old place: (1, 0, 0) plus (1, 2, 3) is (2, 2, 3).
        const std::string oldId = Ids(obj).at(0);
        ASSERT_TRUE(obj.Translate(1, 2, 3));
        EXPECT_EQ(obj.GetChangeCount(), 2);
        ExpectNear(obj.GetTriangle(0)[0], Point(2, 2, 3));
        EXPECT_EQ(obj.GetBounds().GetMax().z, 3.0);
        ASSERT_EQ(obj.GetOpenChains().at(0).Size(), 2);
        ExpectNear(obj.GetOpenChains()[0][0], Point(2, 2, 3));
        ASSERT_EQ(obj.GetEdgeList()->size(), 1u);
        EXPECT_NE(Ids(obj)[0], oldId);
    }
    {
        // Mirroring leaves the normals for the next CheckModel.
        const CFace2 wall = Face(Point(0, 0, 0), Point(1, 0, 0), Point(0, 0, 1));
        tlPolygonObject obj(0, {wall}, {Line({{0, 0, 1}, {1, 0, 1}})}, {});
        const std::vector<std::string> ids = Ids(obj);
        // Negating z reverses the winding of the wall: by the right-hand rule its corners pointed
        // to -Y before and point to +Y after. The stored normal stays as it was, so CheckOrder
        // fails until a repair runs. Unlike a translation, scaling moves the edge points in place
        // and keeps their ids.
        obj.Scale(1, 1, -1);
        EXPECT_EQ(obj.GetChangeCount(), 1);
        ExpectNear(obj.GetTriangle(0)[2], Point(0, 0, -1));
        EXPECT_EQ(obj.GetNormal(0), wall.Normal());
        EXPECT_FALSE(obj.GetTriangle(0).CheckOrder());
        EXPECT_EQ(Ids(obj), ids);
        ExpectNear(obj.GetEdgeList()->at(0).Front(), Point(0, 0, -1));
        EXPECT_EQ(obj.GetBounds().GetMin().z, -1.0);
    }
    {
        // An object without triangles is left alone instead of tripping the
        // order invariant of the triangle transform.
        tlPolygonObject obj(0);
        CTransform t;
        t.SetOrigin(Point(1, 0, 0));
        EXPECT_FALSE(obj.Transform(t, true));
        EXPECT_FALSE(obj.RotateX(90));
        EXPECT_FALSE(obj.Translate(1, 1, 1));
        EXPECT_EQ(obj.GetChangeCount(), 0);
        EXPECT_TRUE(obj.GetEdgeList()->empty());
    }
}

// The flag picks the direction: true applies t, false its inverse. Forward, this t sends (x, y, z)
// to (10 + y, -x, z), so the unit cube lands at x 10 to 11 and y -1 to 0.
TEST(PolygonObject, TransformMapsForwardAndBack)
{
    CTransform t;
    t.SetRotation(Point(0, 0, 1), 3.141592653589793 / 2);
    t.SetOrigin(Point(10, 0, 0));
    tlPolygonObject obj(0, Cube(), {}, {Line({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}})});
    const tl::Bounds before = obj.GetBounds();
    ASSERT_TRUE(obj.Transform(t, true));
    EXPECT_EQ(obj.GetChangeCount(), 1);
    EXPECT_EQ(obj.GetBounds(), tl::Bounds(Point(10, -1, 0), Point(11, 0, 1)));
    // Passing t measures the moved object in the frame it came from, without changing it, so the
    // box equals the one taken before the move.
    EXPECT_EQ(obj.GetBounds(t), before);
    ASSERT_TRUE(obj.Transform(t, false));
    EXPECT_EQ(obj.GetBounds(), before);
    // Closed loops must follow both moves. Point 1 goes from (1, 0, 0) to (10, -1, 0) and back
    // again.
    ExpectNear(obj.GetClosedLoops().at(0)[1], Point(1, 0, 0));
}

TEST(PolygonObject, PlacementIsBakedInByApplyTransform)
{
    {
        // With no placement set, ApplyTransform still counts a change and recomputes normals from
        // the corners. The slanted normal (0.6, 0, 0.8) has unit length and agrees roughly with
        // the winding, so only a real recomputation turns it into (0, 0, 1).
        CFace2 tilted = Face(Point(0, 0, 0), Point(2, 0, 0), Point(0, 2, 0));
        tilted.Normal() = Pointf(0.6f, 0, 0.8f);
        tlPolygonObject obj(0, {tilted});
        obj.ApplyTransform();
        EXPECT_EQ(obj.GetChangeCount(), 1);
        EXPECT_EQ(obj.GetTriangle(0)[1], tilted[1]);
        ExpectNear(obj.GetNormal(0), Point(0, 0, 1));
    }
    tlPolygonObject obj(0, Cube(Point(0, 0, 0), Point(2, 2, 2)), {Line({{0, 0, 0}, {2, 0, 0}})}, {});
    const std::vector<std::string> ids = Ids(obj);
    ObjectTransform placement;
    placement.SetRotationZ(90);
    placement.SetTranslation(Point(10, 0, 0));
    // Setting a placement stores it beside the vertices: the change count and GetBounds stay as
    // they were, and only the placed queries take it into account.
    obj.SetTransform(placement);
    EXPECT_EQ(obj.GetChangeCount(), 0);

    // The turn is about the centre of the box, so the 2 by 2 footprint stays where it is and only
    // the shift by 10 shows. A turn about the origin would give another box.
    const tl::Bounds placed = obj.GetTransformedBounds();
    EXPECT_EQ(placed, tl::Bounds(Point(10, 0, 0), Point(12, 2, 2)));
    EXPECT_EQ(obj.GetBounds(), tl::Bounds(Point(0, 0, 0), Point(2, 2, 2)));

    int visited = 0;
    obj.ForEachPlacedTriangle([&](const Pointf& a, const Pointf& b, const Pointf& c, const Pointf& n) {
        ++visited;
        // Placed normals must be turned with the corners; if they kept their old direction,
        // CheckOrder would fail on the side faces.
        EXPECT_NEAR(n.Length(), 1.0, 1e-6);
        EXPECT_TRUE(CFace2(Point(a), Point(b), Point(c), Point(n)).CheckOrder());
    });
    EXPECT_EQ(visited, 12);

    obj.ApplyTransform();
    EXPECT_EQ(obj.GetChangeCount(), 1);
    EXPECT_EQ(obj.GetBounds(), placed);
    // The placement has to be cleared once it is in the vertices, or the next placed query would
    // apply it a second time.
    EXPECT_EQ(obj.GetTransform().rotZ, 0.0);
    EXPECT_EQ(Ids(obj), ids);
    // (0,0,0) turns about the centre (1,1) to (2,0), then moves by 10 in x.
    ExpectNear(obj.GetEdgeList()->at(0).Front(), Point(12, 0, 0));
    // The placement turns counter-clockwise, the opposite sense to RotateZ. The end (2, 0, 0) is
    // (1, -1) from the centre, turns to (1, 1), which is (2, 2, 0), and moves to (12, 2, 0).
    ExpectNear(obj.GetOpenChains().at(0).Back(), Point(12, 2, 0));
}

TEST(PolygonObject, EdgeListLifecycle)
{
    tlPolygonObject obj(0, Cube(), {Line({{0, 0, 0}, {1, 0, 0}})}, {});
    EXPECT_EQ(obj.Clear(), 1);
    EXPECT_TRUE(obj.IsEmpty());
    EXPECT_FALSE(obj.GetBounds().IsValid());
    // After Clear the getter still returns a list, never null, but one that is not tied to the
    // object. An edge added to it does not show up in the next call.
    const PolygonEdgeListPtr detached = obj.GetEdgeList();
    ASSERT_NE(detached, nullptr);
    EXPECT_TRUE(detached->empty());
    detached->emplace_back();
    EXPECT_TRUE(obj.GetEdgeList()->empty());
    std::vector<CPolylinef> polylines;
    obj.GetEdges(polylines);
    EXPECT_TRUE(polylines.empty());

    // The outline lists survive Clear; the next build uses them.
    obj.BuildEdges(false);
    ASSERT_EQ(obj.GetEdgeList()->size(), 1u);

    tlPolygonObject other(0, Cube(Point(5, 5, 5), Point(6, 6, 6)), {Line({{1, 0, 0}, {1, 1, 0}})}, {});
    // Appending takes over the other object's triangles and open chains and leaves the edge list
    // empty until the next build. Appending an object to itself must work although the source
    // grows while it is read: 12 triangles become 24, and the two chains, its own and the appended
    // one, become four.
    obj.Append(other);
    obj.Append(obj);
    EXPECT_EQ(obj.GetTriangleCount(), 24);
    EXPECT_EQ(obj.GetOpenChains().size(), 4u);
    EXPECT_EQ(obj.GetChangeCount(), 3);
    // The cube dropped by Clear must leave no trace in the box, even though its outline chain is
    // still there.
    EXPECT_EQ(obj.GetBounds(), tl::Bounds(Point(5, 5, 5), Point(6, 6, 6)));
    EXPECT_TRUE(obj.GetEdgeList()->empty());
}

// Flat chains are joined among themselves first; steep ones afterwards join
// the flat chains still open.
TEST(PolygonObject, BuildEdgesJoinsFlatChainsThenSteepOnes)
{
    // The first three chains are flat and form a closed triangle. The fourth is flat but stays
    // open, and the fifth climbs from its end to z = 3, which makes it the steep one.
    const std::vector<CPolylinef> open = {Line({{0, 0, 0}, {1, 0, 0}}), Line({{1, 0, 0}, {1, 1, 0}}),
                                          Line({{1, 1, 0}, {0, 0, 0}}), Line({{5, 0, 0}, {6, 0, 0}}),
                                          Line({{6, 0, 0}, {6, 0, 3}})};
    const std::vector<CPolylinef> closed = {Line({{9, 9, 9}, {10, 9, 9}, {9, 10, 9}, {9, 9, 9}})};
    tlPolygonObject obj(0, {}, open, closed);
    EXPECT_EQ(obj.GetEdgeList()->size(), 6u);
    const std::string firstId = Ids(obj)[0];
    // Without the flag an existing list is kept as it is, ids included. With it the list is built
    // anew and the chains are joined.
    obj.BuildEdges(false);
    EXPECT_EQ(Ids(obj)[0], firstId);

    obj.BuildEdges(true);
    const PolygonEdgeListPtr edges = obj.GetEdgeList();
    ASSERT_EQ(edges->size(), 3u);
    EXPECT_NE((*edges)[0].id, firstId);
    EXPECT_EQ((*edges)[0].Front().x, 9.0f);
    // Joining flat chains keeps both copies of a shared point, so three chains of two points give
    // six. A steep chain is attached without the repeated point, so the last edge has 2 + 2 - 1 =
    // 3 points.
    EXPECT_EQ((*edges)[1].Size(), 6);
    EXPECT_EQ((*edges)[1].Front(), (*edges)[1].Back());
    ASSERT_EQ((*edges)[2].Size(), 3);
    EXPECT_EQ((*edges)[2].Back(), Pointf(6, 0, 3));
    // Joining works on copies: the five open chains remain as input for a later build.
    EXPECT_EQ(obj.GetOpenChains().size(), 5u);
}

TEST(PolygonObject, IntersectLinePicksTheNearestAndFarthestHits)
{
    const tlPolygonObject cube(0, Cube(Point(-0.5, -0.5, -0.5), Point(0.5, 0.5, 0.5)));
    // The two points define an endless line, not a segment, and hits are ordered by t along it.
    // From z = 10 towards z = 9 the top face is hit at t = 9.5 and the bottom at t = 10.5, both
    // past the second point. The offset (0.1, 0.2) keeps the line off the diagonals where two
    // triangles meet.
    Point first(7, 7, 7), last(7, 7, 7);
    ASSERT_TRUE(cube.IntersectLine(Point(0.1, 0.2, 10), Point(0.1, 0.2, 9), first, last));
    ExpectNear(Pointf(first), Point(0.1, 0.2, 0.5));
    ExpectNear(Pointf(last), Point(0.1, 0.2, -0.5));

    // Seen from below, the hits behind a (negative t) come first.
    ASSERT_TRUE(cube.IntersectLine(Point(0.1, 0.2, 0), Point(0.1, 0.2, -1), first, last));
    ExpectNear(Pointf(first), Point(0.1, 0.2, 0.5));
    ExpectNear(Pointf(last), Point(0.1, 0.2, -0.5));

    // A line that misses must leave both outputs alone, so they start at a value no hit on this
    // cube could produce.
    Point untouched(7, 7, 7), alsoUntouched(7, 7, 7);
    EXPECT_FALSE(cube.IntersectLine(Point(5, 5, 10), Point(5, 5, 9), untouched, alsoUntouched));
    EXPECT_EQ(untouched, Point(7, 7, 7));
    EXPECT_EQ(alsoUntouched, Point(7, 7, 7));
}

// Keeps the exported triangles in memory. Each step reports success, so an export is never cut
// short by the writer and the number of recorded faces is the number the object sent.
class RecordingWriter : public tl::FileWriter3d
{
public:
    bool Open(const std::wstring&) override { return true; }
    bool IsOpen() const override { return true; }
    bool AddTriangle(const Point& a, const Point& b, const Point& c, const Point& n) override
    {
        faces.emplace_back(a, b, c, n);
        return true;
    }
    bool Close() override { return true; }
    std::vector<CFace2> faces;
};

TEST(PolygonObject, ExportsTrianglesAndIndexedCopies)
{
    tlPolygonObject obj(0, Cube());
    RecordingWriter writer;
    obj.WriteTriangles(writer);
    ASSERT_EQ(writer.faces.size(), 12u);
    EXPECT_EQ(writer.faces[3][2], obj.GetTriangle(3)[2]);
    EXPECT_EQ(writer.faces[3].Normal(), obj.GetNormal(3));

    int seen = 0;
    // The callback's return value decides whether to go on. It is true for the first four
    // triangles and false for the fifth, so the visit ends with seen at 5.
    obj.ForEachTriangle([&](const CFace2&) { return ++seen < 5; });
    EXPECT_EQ(seen, 5);

    // The flag of the indexed copy depends on the type at the time of the call: a plain object
    // gives an unflagged copy, a cap a flagged one.
    EXPECT_FALSE(obj.ToIndexed()->IsFlagged());
    obj.SetType(tlPolygonObject::TYPE_CAP);
    const auto indexed = obj.ToIndexed();
    EXPECT_TRUE(indexed->IsFlagged());
    EXPECT_EQ(indexed->GetTriangleCount(), 12u);
    // The size is a fixed 256 plus 48 for each triangle: 256 + 576 = 832.
    EXPECT_EQ(obj.GetMemorySize(), 256u + 48u * 12u);
}

TEST(PolygonObject, JsonRoundTrip)
{
    // Must be created before the loop, which changes edge settings through free functions and not
    // on the object, so they reach beyond a single case.
    EdgeSettingsGuard guard;
    tlPolygonObject source(tlPolygonObject::TYPE_SELECTED, Cube(Point(0, 0, 0), Point(1, 2, 3)),
                           {Line({{0, 0, 0}, {1, 0, 0}})}, {});
    source.SetName(L"Bracket \u00df");
    json_value node;
    ASSERT_TRUE(source.Serialize(0, node));
    for (const char* key : {"name", "bounds", "type", "triangles", "edges"})
        EXPECT_TRUE(node.has_member(key)) << key;
    EXPECT_EQ(node.get("triangles").size(), 12);
    EXPECT_EQ(node.get("edges").size(), 1);

    struct Case
    {
        std::string name;
        bool finder;
        std::uint32_t limit;
        std::size_t edges;
        bool storedIdsKept;
    };
    // The document holds 12 triangles and one edge. Below the limit, reading discards that edge
    // and searches the mesh; the six results fit a box whose bottom and top each close to a loop,
    // plus four uprights. A limit of 12 is already reached by 12 triangles, so the search is
    // skipped and the stored edge keeps its id. With the finder off, even the stored edge is gone.
    const std::vector<Case> cases = {
        {"edges found again and joined, new ids", true, 1500000, 6, false},
        {"finder off leaves no edges", false, 1500000, 0, false},
        {"at the limit the stored edges stay", true, 12, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFindPolygonEdges(c.finder);
        SetPolygonEdgeTriangleLimit(c.limit);
        tlPolygonObject read(0);
        json_value copy = node;
        ASSERT_TRUE(read.Serialize(1, copy));
        EXPECT_EQ(read.GetName(), L"Bracket \u00df");
        EXPECT_EQ(read.GetType(), tlPolygonObject::TYPE_SELECTED);
        EXPECT_EQ(read.GetBounds(), source.GetBounds());
        // Reading fills the object without counting as a change.
        EXPECT_EQ(read.GetChangeCount(), 0);
        ASSERT_EQ(read.GetTriangleCount(), 12);
        for (int i = 0; i < 12; ++i)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(read.GetTriangle(i)[k], source.GetTriangle(i)[k]);
        EXPECT_EQ(read.GetNormal(7), source.GetNormal(7));
        EXPECT_EQ(read.GetEdgeList()->size(), c.edges);
        EXPECT_EQ(Ids(read) == Ids(source), c.storedIdsKept);
    }
}

TEST(PolygonObject, JsonKeepsStoredBoundsUntilTheNextChange)
{
    tlPolygonObject source(0, Cube());
    json_value node;
    source.Serialize(0, node);
    // Makes the stored box disagree with the vertices, so the check can tell whether the box was
    // taken from the document or recomputed.
    node["bounds"]["max"]["x"].set_double(50.0);
    tlPolygonObject read(0);
    ASSERT_TRUE(read.Serialize(1, node));
    EXPECT_EQ(read.GetBounds().GetMax().x, 50.0);
    // Scaling by one moves no vertex but still discards the cached box, and the real extent of 1
    // comes back.
    read.Scale(1, 1, 1);
    EXPECT_EQ(read.GetBounds().GetMax().x, 1.0);
}

// Job files are untrusted: every damaged form is refused and the object
// keeps exactly what it had.
TEST(PolygonObject, DamagedJsonLeavesTheObjectAsItWas)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::string name;
        std::function<void(json_value&)> damage;
    };
    // Each entry breaks one thing in an otherwise valid document. In a triangle, items 0 to 2 are
    // the corners and item 3 is the normal. Several entries damage a late part, such as triangle
    // 11 or the edges, so that everything before it has already been read when the fault is found;
    // nothing may be stored until the whole document has passed.
    const std::vector<Case> cases = {
        {"not an object", [](json_value& n) { n.set_array(); }},
        {"name is a number", [](json_value& n) { n["name"].set_double(3); }},
        {"bounds missing", [](json_value& n) { n.remove_member("bounds"); }},
        {"bounds corner is NaN", [&](json_value& n) { n["bounds"]["min"]["y"].set_double(nan); }},
        {"type is an array", [](json_value& n) { n["type"].set_array(); }},
        {"triangles is an object", [](json_value& n) { n["triangles"].set_object(); }},
        {"triangle is a number", [](json_value& n) { n["triangles"].item(4).set_int(1); }},
        {"triangle of three points",
         [](json_value& n) {
             // A reference into the document, so the assignment at the end replaces the last
             // triangle in place. The shortened array lacks the normal.
             json_value& t = n["triangles"].item(11);
             json_value shortened(json_value::array_tag{});
             for (int i = 0; i < 3; ++i) shortened.push_back(t.item(i));
             t = shortened;
         }},
        {"vertex coordinate is null", [](json_value& n) { n["triangles"].item(2).item(1)["z"].set_null(); }},
        {"vertex is a string", [](json_value& n) { n["triangles"].item(2).item(0).set_string("p"); }},
        {"vertex coordinate is NaN",
         [&](json_value& n) { n["triangles"].item(0).item(0)["x"].set_double(nan); }},
        {"normal overflows a float",
         [](json_value& n) { n["triangles"].item(0).item(3)["x"].set_double(1e300); }},
        {"edges is a string", [](json_value& n) { n["edges"].set_string("none"); }},
        {"edge without uuid", [](json_value& n) { n["edges"].item(0).remove_member("uuid"); }},
    };

    // Differs from the target in type, name, size and edges, so any value that slipped through
    // would show.
    tlPolygonObject donor(1, Cube(Point(0, 0, 0), Point(3, 3, 3)), {Line({{0, 0, 0}, {3, 0, 0}})}, {});
    donor.SetName(L"donor");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value node;
        ASSERT_TRUE(donor.Serialize(0, node));
        c.damage(node);

        tlPolygonObject target(0, Cube(), {Line({{0, 0, 0}, {0, 1, 0}})}, {});
        target.SetName(L"target");
        // Raises the change count to 1 without moving a vertex. A refused read that reset the
        // count to 0 would otherwise go unnoticed.
        target.Scale(1, 1, 1);
        const std::string before = JsonText(target);
        const std::vector<std::string> ids = Ids(target);
        EXPECT_FALSE(target.Serialize(1, node));
        EXPECT_TRUE(JsonText(target) == before);
        EXPECT_EQ(Ids(target), ids);
        EXPECT_EQ(target.GetChangeCount(), 1);
        EXPECT_EQ(target.GetOpenChains().size(), 1u);
    }
}

} // namespace
