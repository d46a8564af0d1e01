/*
 * Checks a polygon model of solid objects and support struts through edits, size queries, line
 * hits, cloning, JSON storage and its conversion to drop-cutter, CAM and display geometry. The
 * tests build small models with known corners and compare boxes, vertices, triangle counts or the
 * change count. Corners are cached inside the model, so an object altered in place needs
 * ObjectsChanged before the next query. Struts are built against the model and a stock box;
 * Transform moves their triangles, while Translate and Scale leave them where they are. The
 * hierarchy setting is shared by the whole process, so the test that changes it restores it.
 */
#include "tolvane/model/PolygonModel2.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/geometry/polygon_geometry.h"
#include "core/test_locale.h"
#include "dropcutter/drop_reference.h"
#include "model/model_fixtures.h"
#include "model/recording_drop_target.h"
#include "tl/core/json_value.h"
#include "tl/geometry/Transform.h"
#include "tl/mesh/IndexedPolygonObject.h"
#include "tolvane/job/EventWatcher.h"
#include "tolvane/model/MeshBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using tl::test::DropTargetCall;
using tl::test::MakeCube;
using tl::test::RecordingDropTarget;

namespace {

// The tolerance applies to each axis by itself, not to the distance. The checks are non-fatal, so
// one call can report all three coordinates.
void ExpectNear(const Point& actual, const Point& expected, double tol)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// Gives the bare number, so that a test can predict a value such as before + 1.
int Count(const CGeometry& g)
{
    return g.GetChangeCount().GetCount();
}

// Searches all triangles, so a test need not know in what order an edit leaves triangles or
// corners. An object without triangles gives false.
bool HasVertexNear(const tlPolygonObject& obj, const Point& p, double tol)
{
    for (int i = 0; i < obj.GetTriangleCount(); ++i)
        for (int v = 0; v < 3; ++v)
            if (Point(obj.GetTriangle(i)[v]).Distance(p) <= tol) return true;
    return false;
}

// One triangle with corners on the three axes, ordered to agree with its normal.
std::shared_ptr<tlPolygonObject> AxisTriangle(const Point& offset = Point())
{
    // The edge vectors (-1, 1, 0) and (-1, 0, 1) have the cross product (1, 1, 1), which is the
    // direction of the normal passed in. The offset moves the corners but not the normal.
    CFace2 f(Point(1, 0, 0) + offset, Point(0, 1, 0) + offset, Point(0, 0, 1) + offset,
             Point(1, 1, 1) / std::sqrt(3.0));
    return std::make_shared<tlPolygonObject>(0, std::vector<CFace2>{f});
}

// Both ends are given, so this strut can be added whatever the model holds. A free strut has one
// given point and fails when its line meets nothing.
PolygonSupport FixedStrut(const Point& a, const Point& b)
{
    PolygonSupport s;
    s.SetFixed(a, b);
    s.SetSize(0.2, 0.2);
    return s;
}

// The stock box used when struts are added or rebuilt. The fixed struts passed to AddSupport in
// these tests have both ends inside it.
const tl::Bounds kStock(Point(-10, -10, -5), Point(10, 10, 5));

} // namespace

TEST(PolygonModel2Test, NewModelIsEmpty)
{
    CPolygonModel2 model;
    EXPECT_TRUE(model.IsEmpty());
    EXPECT_TRUE(model.IsPoly());
    EXPECT_FALSE(model.Is2D());
    // The nines show that CalcMinMax writes its outputs even for an empty model: it returns true
    // with both corners at the origin. Its result therefore cannot tell an empty model from one at
    // the origin, while GetBounds gives an invalid box.
    Point min(9, 9, 9), max(9, 9, 9);
    EXPECT_TRUE(model.CalcMinMax(min, max));
    EXPECT_EQ(min, Point());
    EXPECT_EQ(max, Point());
    EXPECT_FALSE(model.GetBounds(false).IsValid());
    EXPECT_FALSE(model.CheckModel());
    EXPECT_EQ(model.GetTriangleCount(), 0u);
}

TEST(PolygonModel2Test, SupportSolidsAndStrutsStayOutOfTheCorners)
{
    CPolygonModel2 model;
    // This cube spans 4 to 6 on each axis. Being of support type it makes the model non-empty, yet
    // it counts only in GetBounds(false); the corners stay at the origin.
    model.AddObject(MakeCube(Point(5, 5, 5), 2, tlPolygonObject::TYPE_SUPPORT));
    EXPECT_FALSE(model.IsEmpty());
    Point min, max;
    model.CalcMinMax(min, max);
    EXPECT_EQ(min, Point());
    EXPECT_EQ(max, Point());
    EXPECT_FALSE(model.GetBounds(true).IsValid());
    ExpectNear(model.GetBounds(false).GetMin(), Point(4, 4, 4), 1e-9);

    // An object added after the corners were cached counts at once.
    model.AddObject(MakeCube(Point(0, 0, 0), 2));
    ASSERT_TRUE(model.AddSupport(FixedStrut(Point(-8, 0, 0), Point(-1, 0, 0)), kStock));
    model.CalcMinMax(min, max);
    EXPECT_EQ(min, Point(-1, -1, -1));
    EXPECT_EQ(max, Point(1, 1, 1));
    ExpectNear(model.GetBounds(true).GetMin(), Point(-1, -1, -1), 1e-9);
    // The strut is 0.2 thick, so it pulls just x down to -8. The -1 in y and z still comes from
    // the cube.
    ExpectNear(model.GetBounds(false).GetMin(), Point(-8, -1, -1), 1e-6);

    // Under the identity the mapped box equals the cached one.
    const CTransform identity;
    for (bool exclude : {true, false}) {
        EXPECT_TRUE(model.GetBounds(identity, exclude) == model.GetBounds(exclude));
    }
}

TEST(PolygonModel2Test, CornersFollowObjectsChangedInPlaceOrReplaced)
{
    CPolygonModel2 model;
    model.AddObject(MakeCube(Point(0, 0, 0), 2));
    Point min, max;
    // This first query fills the cache. Without it the later result would be computed afresh and
    // would not show that ObjectsChanged discards old corners.
    model.CalcMinMax(min, max);

    // A placement baked into the object is invisible to the cached corners
    // until the model is told.
    const std::shared_ptr<tlPolygonObject> cube = model.GetObject(0);
    ObjectTransform lift;
    lift.AddTranslation(0, 0, 10);
    cube->SetTransform(lift);
    // ApplyTransform puts the move into the object's own triangles, so the cube that spanned -1 to
    // 1 in z now spans 9 to 11.
    cube->ApplyTransform();
    model.ObjectsChanged();
    model.CalcMinMax(min, max);
    EXPECT_EQ(min, Point(-1, -1, 9));

    // The old object is found by its pointer, and no ObjectsChanged call follows: ReplaceObject
    // must discard the cached corners itself. The new cube's lowest z is -5 - 1 = -6.
    ASSERT_TRUE(model.ReplaceObject(cube, MakeCube(Point(0, 0, -5), 2)));
    model.CalcMinMax(min, max);
    EXPECT_EQ(min, Point(-1, -1, -6));
    EXPECT_EQ(model.GetObjectCount(), 1);
}

TEST(PolygonModel2Test, EveryEditRaisesTheChangeCountExactlyOnce)
{
    struct Case
    {
        std::string name;
        std::function<void(CPolygonModel2&)> edit;
        int raise;
    };
    CTransform shift;
    shift.SetOrigin(Point(1, 0, 0));
    // The third value is the expected rise. An edit that does nothing, such as replacing an object
    // the model does not hold, must leave the count alone, and so must setting the 2D flag. For
    // EditSupport the single rise covers fetching the strut and resizing it together.
    const std::vector<Case> cases = {
        {"AddObject", [](CPolygonModel2& m) { m.AddObject(AxisTriangle()); }, 1},
        {"RemoveObject", [](CPolygonModel2& m) { m.RemoveObject(0); }, 1},
        {"ClearObjects", [](CPolygonModel2& m) { m.ClearObjects(); }, 1},
        {"ReplaceObject", [](CPolygonModel2& m) { m.ReplaceObject(m.GetObject(0), AxisTriangle()); }, 1},
        {"ReplaceObject of a stranger",
         [](CPolygonModel2& m) { EXPECT_FALSE(m.ReplaceObject(AxisTriangle(), AxisTriangle())); }, 0},
        {"ObjectsChanged", [](CPolygonModel2& m) { m.ObjectsChanged(); }, 1},
        {"CheckModel", [](CPolygonModel2& m) { m.CheckModel(); }, 1},
        {"Transform", [&](CPolygonModel2& m) { m.Transform(shift, true); }, 1},
        {"Translate", [](CPolygonModel2& m) { m.Translate(Point(1, 2, 3)); }, 1},
        {"RotateX", [](CPolygonModel2& m) { m.RotateX(Point(), 90); }, 1},
        {"RotateY", [](CPolygonModel2& m) { m.RotateY(Point(), 90); }, 1},
        {"RotateZ", [](CPolygonModel2& m) { m.RotateZ(Point(), 90); }, 1},
        {"Scale", [](CPolygonModel2& m) { m.Scale(2, 2, 2); }, 1},
        {"AddSupport",
         [](CPolygonModel2& m) { m.AddSupport(FixedStrut(Point(-5, 0, 0), Point(0, 0, 0)), kStock); }, 1},
        {"RemoveSupport", [](CPolygonModel2& m) { m.RemoveSupport(0); }, 1},
        {"ClearSupports", [](CPolygonModel2& m) { m.ClearSupports(); }, 1},
        {"RebuildSupports", [](CPolygonModel2& m) { m.RebuildSupports(kStock); }, 1},
        {"EditSupport", [](CPolygonModel2& m) { m.EditSupport(0).SetSize(1, 1); }, 1},
        {"SetIs2D", [](CPolygonModel2& m) { m.SetIs2D(true); }, 0},
        {"RemoveSupportObjects", [](CPolygonModel2& m) { m.RemoveSupportObjects(); }, 0},
        {"GetObjectList", [](CPolygonModel2& m) { m.GetObjectList().clear(); }, 0},
        {"failed AddSupport",
         [](CPolygonModel2& m) {
             // The start at y = 50 is far outside the stock and the cube, so the strut cannot be
             // built and the failed call must not count as an edit.
             PolygonSupport s;
             s.SetFree(Point(0, 50, 0), false);
             m.AddSupport(s, kStock);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPolygonModel2 model;
        model.AddObject(MakeCube(Point(), 1));
        ASSERT_TRUE(model.AddSupport(FixedStrut(Point(-5, 0, 0), Point(-0.5, 0, 0)), kStock));
        // Adding the cube and the strut has already raised the count, so the case is measured from
        // here and not from zero.
        const int before = Count(model);
        c.edit(model);
        EXPECT_EQ(Count(model), before + c.raise);
    }
}

TEST(PolygonModel2Test, NotifyWrappersReachWatchersOncePerEdit)
{
    // Nothing in the test registers the watcher, so constructing it must be enough for it to
    // receive events.
    class Watcher : public CEventWatcher
    {
    public:
        void OnGeometryChanged() override { ++events; }
        int events = 0;
    };
    const std::vector<std::pair<std::string, std::function<bool(CGeometry&)>>> edits = {
        {"translate", [](CGeometry& g) { return g.TranslateAndNotify(Point(1, 0, 0)); }},
        {"rotate x", [](CGeometry& g) { return g.RotateXAndNotify(Point(), 180); }},
        {"rotate y", [](CGeometry& g) { return g.RotateYAndNotify(Point(), 90); }},
        {"rotate z", [](CGeometry& g) { return g.RotateZAndNotify(Point(), -90); }},
        {"scale", [](CGeometry& g) { return g.ScaleAndNotify(2, 2, 2); }},
    };
    CPolygonModel2 model;
    model.AddObject(MakeCube(Point(), 1));
    Watcher watcher;
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        // The edits pile up on one model and one watcher, so both counts are read anew before each
        // edit.
        const int events = watcher.events;
        const ChangeCount before = model.GetChangeCount();
        EXPECT_TRUE(edit(model));
        EXPECT_EQ(watcher.events, events + 1);
        EXPECT_EQ(Count(model), before.GetCount() + 1);
        EXPECT_FALSE(before == model.GetChangeCount());
    }
}

TEST(PolygonModel2Test, RotationsTurnClockwiseSeenFromThePositiveAxis)
{
    struct Case
    {
        std::string name;
        char axis;
        Point centre;
        double degrees;
        Point from;
        Point to;
    };
    // With the right-hand rule a positive quarter turn about z would take (1,0,0) to (0,1,0); here
    // it goes to (0,-1,0). About the centre (1,0,0), the point (2,0,0) has the offset (1,0,0),
    // which turns to (0,-1,0) and lands on (1,-1,0). In the last case the point is the centre
    // itself and must stay; if the centre were ignored it would go to (0,0,-1).
    const std::vector<Case> cases = {
        {"z about origin", 'z', Point(), 90, Point(1, 0, 0), Point(0, -1, 0)},
        {"z about origin, y axis", 'z', Point(), 90, Point(0, 1, 0), Point(1, 0, 0)},
        {"z about (1,0,0)", 'z', Point(1, 0, 0), 90, Point(2, 0, 0), Point(1, -1, 0)},
        {"z about (1,0,0), second", 'z', Point(1, 0, 0), 90, Point(1, 1, 0), Point(2, 0, 0)},
        {"x about origin", 'x', Point(), 90, Point(0, 1, 0), Point(0, 0, -1)},
        {"y about origin", 'y', Point(), 90, Point(1, 0, 0), Point(0, 0, 1)},
        {"x half turn about (0,0,1)", 'x', Point(0, 0, 1), 180, Point(0, 0, 1), Point(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A triangle with one corner at `from`, the other two well away.
        CFace2 f(c.from, c.from + Point(0.3, 0.1, 0.2), c.from + Point(-0.1, 0.4, 0.1), Point(0, 0, 1));
        // The two edges from the first corner rise by 0.2 and 0.1 in z, so the (0,0,1) given above
        // is not the true normal. The face gets its computed normal before an object takes it
        // over.
        f.FixOrder();
        f.CalcNormal();
        CPolygonModel2 model;
        model.AddObject(std::make_shared<tlPolygonObject>(0, std::vector<CFace2>{f}));
        if (c.axis == 'x') model.RotateX(c.centre, c.degrees);
        if (c.axis == 'y') model.RotateY(c.centre, c.degrees);
        if (c.axis == 'z') model.RotateZ(c.centre, c.degrees);
        EXPECT_TRUE(HasVertexNear(*model.GetObject(0), c.to, 1e-5));
    }
}

TEST(PolygonModel2Test, EditsMoveObjectsAndOnlyTransformMovesStruts)
{
    CPolygonModel2 model;
    model.AddObject(MakeCube(Point(10, 0, 0), 2));
    ASSERT_TRUE(model.AddSupport(FixedStrut(Point(0, 0, 0), Point(9, 0, 0)), kStock));
    // A copy of the strut's box, kept so that later steps can show whether the strut has moved.
    const tl::Bounds strutBox = model.GetSupport(0).GetBounds();

    // The cube spans 9 to 11 in x and -1 to 1 in y and z, so the shift takes its lowest corner to
    // (10, 1, 2).
    model.Translate(Point(1, 2, 3));
    Point min, max;
    model.CalcMinMax(min, max);
    ExpectNear(min, Point(10, 1, 2), 1e-6);
    EXPECT_TRUE(model.GetSupport(0).GetBounds() == strutBox);

    // Scaling acts about the origin, not the model's centre.
    model.Scale(2, 1, 1);
    model.CalcMinMax(min, max);
    ExpectNear(min, Point(20, 1, 2), 1e-5);
    ExpectNear(max, Point(24, 3, 4), 1e-5);
    EXPECT_TRUE(model.GetSupport(0).GetBounds() == strutBox);

    CTransform t;
    t.SetOrigin(Point(0, 0, 10));
    // Unlike the two edits before it, this one carries the struts along: the cube's lowest z goes
    // from 2 to 12 and the strut's box rises by the same 10.
    model.Transform(t, true);
    model.CalcMinMax(min, max);
    ExpectNear(min, Point(20, 1, 12), 1e-5);
    ExpectNear(model.GetSupport(0).GetBounds().GetMin(), strutBox.GetMin() + Point(0, 0, 10), 1e-5);
}

TEST(PolygonModel2Test, TransformSkipsEmptyObjectsAndCollapsedStruts)
{
    // Both can come from a job file; neither may trip an invariant.
    CPolygonModel2 model;
    model.AddObject(std::make_shared<tlPolygonObject>(0));
    model.AddObject(AxisTriangle());
    // Both ends are the same point, so the strut has no length. AddSupport still accepts it and
    // keeps it without triangles.
    ASSERT_TRUE(model.AddSupport(FixedStrut(Point(3, 3, 3), Point(3, 3, 3)), kStock));
    CTransform rotation;
    // A positive quarter turn set this way has the same sense as RotateZ: the corner at (1,0,0)
    // goes to (0,-1,0).
    rotation.SetRotation(Point(0, 0, 1), 3.141592653589793 / 2);
    model.Transform(rotation, true);
    EXPECT_TRUE(model.GetObject(0)->IsEmpty());
    EXPECT_TRUE(HasVertexNear(*model.GetObject(1), Point(0, -1, 0), 1e-5));
    EXPECT_FALSE(model.GetSupport(0).HasTriangles());
}

TEST(PolygonModel2Test, RebuildSupportsCarriesOnAfterAFailure)
{
    CPolygonModel2 model;
    model.AddObject(MakeCube(Point(), 1));
    // The free strut is placed between two fixed ones, so that a rebuild which stopped at its
    // failure would leave the third strut unbuilt.
    ASSERT_TRUE(model.AddSupport(FixedStrut(Point(-8, 0, 0.2), Point(-0.5, 0, 0.2)), kStock));
    PolygonSupport free;
    free.SetFree(Point(-5, 0, 0.2), false);
    ASSERT_TRUE(model.AddSupport(free, kStock));
    ASSERT_TRUE(model.AddSupport(FixedStrut(Point(8, 0, 0.2), Point(0.5, 0, 0.2)), kStock));
    const tl::Bounds third = model.GetSupport(2).GetBounds();

    // Moving everything away from y = 0 leaves the free strut's line empty.
    CTransform t;
    t.SetOrigin(Point(0, 5, 0));
    model.Transform(t, true);
    EXPECT_FALSE(model.GetSupport(2).GetBounds() == third);

    const int before = Count(model);
    // The false result reports the free strut, but the other two are rebuilt and the call counts
    // as one edit. The rebuild starts from the points the struts were defined with, which
    // Transform did not move. The third strut therefore returns to its old box around y = 0 while
    // the cube stays at y = 5, and the free strut keeps its place in the list without triangles.
    EXPECT_FALSE(model.RebuildSupports(kStock));
    EXPECT_EQ(Count(model), before + 1);
    ASSERT_EQ(model.GetSupportCount(), 3);
    EXPECT_TRUE(model.GetSupport(0).HasTriangles());
    EXPECT_FALSE(model.GetSupport(1).HasTriangles());
    EXPECT_TRUE(model.GetSupport(2).GetBounds() == third);

    // With no struts there is nothing that can fail, so the result is true and the count stays at
    // zero.
    CPolygonModel2 none;
    EXPECT_TRUE(none.RebuildSupports(kStock));
    EXPECT_EQ(Count(none), 0);
}

TEST(PolygonModel2Test, IntersectLineReportsTheOutermostHits)
{
    CPolygonModel2 model;
    model.AddObject(MakeCube(Point(), 1));
    struct Case
    {
        std::string name;
        Point a;
        Point b;
        bool hit;
        Point first;
        Point last;
    };
    // The points a and b only give a start and a direction; the line runs on past both, and the
    // first hit is the one farthest back along it. The offsets 0.1 and 0.2 keep the line off the
    // diagonals of the cube's faces, so it passes through the inside of triangles and not along a
    // shared edge. Equal points give no direction and count as a miss.
    const std::vector<Case> cases = {
        // Both hits lie beyond b: t = 9.5 and 10.5.
        {"from above", Point(0.1, 0.2, 10), Point(0.1, 0.2, 9), true, Point(0.1, 0.2, 0.5),
         Point(0.1, 0.2, -0.5)},
        // The hit behind a gets a negative t.
        {"from inside", Point(0.1, 0.2, 0), Point(0.1, 0.2, 1), true, Point(0.1, 0.2, -0.5),
         Point(0.1, 0.2, 0.5)},
        {"sideways", Point(-3, 0.1, 0.2), Point(3, 0.1, 0.2), true, Point(-0.5, 0.1, 0.2),
         Point(0.5, 0.1, 0.2)},
        {"misses", Point(2, 2, 10), Point(2, 2, 9), false, {}, {}},
        {"zero length", Point(0.1, 0.2, 10), Point(0.1, 0.2, 10), false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On a miss both outputs must keep the values they had, so a caller may set defaults
        // before the call.
        const Point untouched(7, 7, 7);
        Point first = untouched, last = untouched;
        EXPECT_EQ(model.IntersectLine(c.a, c.b, first, last), c.hit);
        ExpectNear(first, c.hit ? c.first : untouched, 1e-6);
        ExpectNear(last, c.hit ? c.last : untouched, 1e-6);
    }
}

TEST(PolygonModel2Test, CloneSharesNothingAndStartsItsOwnCounter)
{
    CPolygonModel2 model;
    model.AddObject(MakeCube(Point(), 1));
    // Together with AddObject this brings the count to 2, so the clone's zero shows that the
    // counter is not copied.
    model.Translate(Point(1, 0, 0));
    const auto clone = std::dynamic_pointer_cast<CPolygonModel2>(model.Clone());
    ASSERT_TRUE(clone);
    EXPECT_NE(clone->GetId(), model.GetId());
    EXPECT_EQ(Count(*clone), 0);
    EXPECT_FALSE(clone->GetChangeCount() == model.GetChangeCount());
    // Different pointers mean that the clone has its own objects; with shared ones, moving the
    // clone would also move this model's triangles.
    EXPECT_NE(clone->GetObject(0), model.GetObject(0));

    const ChangeCount original = model.GetChangeCount();
    clone->Translate(Point(5, 0, 0));
    EXPECT_TRUE(original == model.GetChangeCount());
    Point min, max;
    model.CalcMinMax(min, max);
    // The original cube, half a unit to each side and moved by 1 in x, still begins at x = 0.5
    // after the clone has moved by 5.
    ExpectNear(min, Point(0.5, -0.5, -0.5), 1e-6);
}

namespace {

// A model with a welded cube and a cap triangle, both with their feature
// edges joined as the job-file reader joins them, and two struts.
CPolygonModel2 SampleModel()
{
    CPolygonModel2 model;
    // The cube is 3 wide around x = 0.25, so its left face is at x = -1.25, exactly where the
    // fixed strut below ends.
    std::vector<CFace2> cube = tl::test::CubeFaces(Point(0.25, -1.5, 2), 3);
    model.AddObject(MakeMeshObject(0, cube));
    std::vector<CFace2> cap = AxisTriangle(Point(5, 5, 0))->GetTriangles();
    model.AddObject(MakeMeshObject(tlPolygonObject::TYPE_CAP, cap));
    // Gives both objects edge lists, so that the round-trip test has edges to compare.
    for (const auto& obj : model.GetObjectList()) obj->BuildEdges(true);
    model.SetIs2D(true);
    // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns a model.
    EXPECT_TRUE(model.AddSupport(FixedStrut(Point(-8, -1.5, 2), Point(-1.25, -1.5, 2)), kStock));
    PolygonSupport free;
    free.SetFree(Point(0.3, -8, 2.1), false);
    free.SetHorizontal(false);
    EXPECT_TRUE(model.AddSupport(free, kStock));
    return model;
}

} // namespace

TEST(PolygonModel2Test, JsonRoundTripGivesTheSameModel)
{
    // In a comma locale, number routines that follow the locale would write 0.25 as 0,25 and
    // damage the JSON. The check on the guard makes the test fail, not pass for nothing, when no
    // such locale could be set.
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());

    CPolygonModel2 model = SampleModel();
    json_value written;
    ASSERT_TRUE(SerializePolygonModel(written, 0, model));
    // The model goes through text and not straight from one node to the other, so the writing and
    // parsing of numbers are tested as well.
    std::string text;
    ASSERT_TRUE(written.write(text));
    json_value parsed;
    ASSERT_TRUE(parsed.parse(text));

    CPolygonModel2 read;
    ASSERT_TRUE(SerializePolygonModel(parsed, 1, read));
    // Reading into a fresh model is not an edit, so its count stays at zero.
    EXPECT_EQ(Count(read), 0);
    EXPECT_TRUE(read.Is2D());
    ASSERT_EQ(read.GetObjectCount(), model.GetObjectCount());
    for (int i = 0; i < model.GetObjectCount(); ++i) {
        SCOPED_TRACE(i);
        const auto& a = *model.GetObject(i);
        const auto& b = *read.GetObject(i);
        EXPECT_EQ(b.GetType(), a.GetType());
        // Fatal, because the loop below indexes both objects by the same triangle number.
        ASSERT_EQ(b.GetTriangleCount(), a.GetTriangleCount());
        for (int t = 0; t < a.GetTriangleCount(); ++t)
            for (int v = 0; v < 3; ++v)
                ExpectNear(Point(b.GetTriangle(t)[v]), Point(a.GetTriangle(t)[v]), 1e-6);
        EXPECT_EQ(b.GetEdgeList()->size(), a.GetEdgeList()->size());
        EXPECT_EQ(b.ToIndexed()->GetVertexCount(), a.ToIndexed()->GetVertexCount());
    }
    // The 36 corners of the cube's 12 triangles weld into 8 vertices. This and the two edge checks
    // make sure that the equal sizes compared above are not two empty or unwelded results.
    EXPECT_EQ(model.GetObject(0)->ToIndexed()->GetVertexCount(), 8u);
    EXPECT_FALSE(model.GetObject(0)->GetEdgeList()->empty());
    EXPECT_FALSE(model.GetObject(1)->GetEdgeList()->empty());

    ASSERT_EQ(read.GetSupportCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const PolygonSupport& a = model.GetSupport(i);
        const PolygonSupport& b = read.GetSupport(i);
        EXPECT_EQ(b.IsFixed(), a.IsFixed());
        EXPECT_EQ(b.IsHorizontal(), a.IsHorizontal());
        ExpectNear(b.GetStart(), a.GetStart(), 1e-6);
        ExpectNear(b.GetEnd(), a.GetEnd(), 1e-6);
        ExpectNear(b.GetRef(), a.GetRef(), 1e-6);
        ASSERT_EQ(b.GetTriangles().size(), a.GetTriangles().size());
        ExpectNear(b.GetBounds().GetMin(), a.GetBounds().GetMin(), 1e-6);
        ExpectNear(b.GetBounds().GetMax(), a.GetBounds().GetMax(), 1e-6);
    }

    Point minA, maxA, minB, maxB;
    model.CalcMinMax(minA, maxA);
    read.CalcMinMax(minB, maxB);
    ExpectNear(minB, minA, 1e-6);
    ExpectNear(maxB, maxA, 1e-6);
}

TEST(PolygonModel2Test, StoredCornersAreRecomputedBeforeUse)
{
    CPolygonModel2 model;
    model.AddObject(MakeCube(Point(), 2));
    json_value doc;
    ASSERT_TRUE(SerializePolygonModel(doc, 0, model));
    // The false corners are finite numbers, so the document still reads, but the box must come
    // from the triangles. The cube of size 2 gives -1 to 1 again.
    doc["min"]["x"].set_double(-100);
    doc["max"]["z"].set_double(100);
    CPolygonModel2 read;
    ASSERT_TRUE(SerializePolygonModel(doc, 1, read));
    Point min, max;
    read.CalcMinMax(min, max);
    EXPECT_EQ(min, Point(-1, -1, -1));
    EXPECT_EQ(max, Point(1, 1, 1));
}

TEST(PolygonModel2Test, BadJsonIsRefusedAndLeavesTheModelAsItWas)
{
    json_value doc;
    {
        CPolygonModel2 sample = SampleModel();
        ASSERT_TRUE(SerializePolygonModel(doc, 0, sample));
        PolygonSupport third;
        // This strut goes straight into the document and is never added to the sample. With it the
        // damaged entry can come after two good struts.
        third.SetFixed(Point(9, 0, 0), Point(2, 0, 0));
        json_value item;
        ASSERT_TRUE(third.Serialize(0, item));
        doc["supports"].push_back(item);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::string name;
        std::function<void(json_value&)> damage;
    };
    // The damage is done in the node tree because JSON text has no way to write NaN or infinity.
    // The triangle value 1e20 would still fit in a float, so it is refused by a tighter limit than
    // float range. Damage late in the document, such as in the third strut, shows that parts
    // already read do not reach the model.
    const std::vector<Case> cases = {
        {"not an object", [](json_value& n) { n.set_array(); }},
        {"is2d is text", [](json_value& n) { n["is2d"].set_string("yes"); }},
        {"min missing", [](json_value& n) { n.remove_member("min"); }},
        {"min is NaN", [&](json_value& n) { n["min"]["y"].set_double(nan); }},
        {"max is infinite", [&](json_value& n) { n["max"]["x"].set_double(inf); }},
        {"max is huge", [](json_value& n) { n["max"]["z"].set_double(1e300); }},
        {"supports not an array", [](json_value& n) { n["supports"].set_int(3); }},
        {"third strut damaged", [](json_value& n) { n["supports"].item(2)["width"].set_object(); }},
        {"objects missing", [](json_value& n) { n.remove_member("objects"); }},
        {"object triangle NaN",
         [&](json_value& n) { n["objects"].item(0)["triangles"].item(4).item(1)["x"].set_double(nan); }},
        {"object triangle huge",
         [](json_value& n) { n["objects"].item(1)["triangles"].item(0).item(2)["y"].set_double(1e20); }},
        {"object triangle truncated",
         [](json_value& n) {
             // The remaining corner is put into a new array before face is overwritten, since
             // assigning to face replaces the node the corner comes from.
             json_value& face = n["objects"].item(0)["triangles"].item(2);
             json_value shortFace{json_value::array_tag{}};
             shortFace.push_back(face.item(0));
             face = shortFace;
         }},
        {"object is a number", [](json_value& n) { n["objects"].item(1).set_double(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value damaged = doc;
        c.damage(damaged);
        CPolygonModel2 model;
        // Keeping the pointer lets the test ask for the very same object afterwards, not just an
        // equal one.
        const auto kept = MakeCube(Point(), 1);
        model.AddObject(kept);
        ASSERT_TRUE(model.AddSupport(FixedStrut(Point(-5, 0, 0), Point(-0.5, 0, 0)), kStock));
        const int count = Count(model);

        EXPECT_FALSE(SerializePolygonModel(damaged, 1, model));
        // The sample was stored with the 2D flag set, so false here shows that not even this flag
        // was taken from the refused document.
        EXPECT_FALSE(model.Is2D());
        ASSERT_EQ(model.GetObjectCount(), 1);
        EXPECT_EQ(model.GetObject(0), kept);
        EXPECT_EQ(model.GetSupportCount(), 1);
        EXPECT_EQ(Count(model), count);
    }

    // The undamaged document with its third strut reads.
    CPolygonModel2 model;
    // Shows that the refusals above come from the damage and not from the strut added by hand.
    EXPECT_TRUE(SerializePolygonModel(doc, 1, model));
    EXPECT_EQ(model.GetSupportCount(), 3);
}

TEST(PolygonModel2Test, DropTargetGetsObjectsThenStrutsThenFinalize)
{
    CPolygonModel2 model;
    model.AddObject(MakeCube(Point(), 2));
    // A sliver narrower than the smallest feature, with a downward normal.
    CFace2 sliver(Point(5, 5, 0), Point(5.0005, 5, 0), Point(5, 5.0005, 0), Point(0, 0, -1));
    model.AddObject(std::make_shared<tlPolygonObject>(0, std::vector<CFace2>{sliver}));
    ASSERT_TRUE(model.AddSupport(FixedStrut(Point(-8, 0, 0), Point(-1, 0, 0)), kStock));

    auto recorder = std::make_shared<RecordingDropTarget>();
    cam::DropTargetSpec spec;
    // Keeps a copy of the request, so that what the model asked for can be checked after the call.
    auto factory = [&](const cam::DropTargetSpec& s) {
        spec = s;
        return recorder;
    };
    const auto target = model.CreateClGeometry(factory, 6.35, 0.002, 0.01, tl::make_progress());
    ASSERT_EQ(target, recorder);

    // Twelve cube triangles and the sliver. The strut's 120 triangles are not in this count,
    // although the bounds sent along do include the strut and so begin at x = -8.
    EXPECT_EQ(spec.count, 13);
    EXPECT_EQ(spec.lineTolerance, 0.01);
    EXPECT_EQ(spec.cellHint, 6.35);
    EXPECT_TRUE(spec.isPolygonModel);
    EXPECT_TRUE(spec.bounds == model.GetBounds(false));
    EXPECT_NEAR(spec.bounds.GetMin().x, -8, 1e-6);

    const auto& calls = recorder->calls;
    // Twelve cube triangles, three sliver points, 120 strut triangles and one closing call make
    // 136. The index checks below depend on this order.
    ASSERT_EQ(calls.size(), 12u + 3u + 120u + 1u);
    EXPECT_EQ(recorder->Count(DropTargetCall::Triangle, false), 12);
    EXPECT_EQ(recorder->Count(DropTargetCall::Point, false), 3);
    EXPECT_EQ(recorder->Count(DropTargetCall::Triangle, true), 120);
    for (int i = 12; i < 15; ++i) {
        EXPECT_EQ(calls[i].kind, DropTargetCall::Point);
        // The sliver's normal points down, but its points must be handed over with an upward one.
        EXPECT_EQ(calls[i].normal, Point(0, 0, 1));
        EXPECT_FALSE(calls[i].temporary);
    }
    EXPECT_EQ(calls[12].points[0], Point(sliver[0]));
    EXPECT_TRUE(calls[15].support);
    EXPECT_EQ(calls.back().kind, DropTargetCall::Finalize);
}

TEST(PolygonModel2Test, CancelledOrFailedDropTargetIsEmpty)
{
    CPolygonModel2 model;
    model.AddObject(MakeCube(Point(), 2));
    model.AddObject(MakeCube(Point(5, 0, 0), 2));
    ASSERT_TRUE(model.AddSupport(FixedStrut(Point(-8, 0, 0), Point(-1, 0, 0)), kStock));

    auto progress = tl::make_progress();
    auto recorder = std::make_shared<RecordingDropTarget>();
    // Cancels from inside the first added triangle. One recorded call means that the model looks
    // at the progress before adding the next triangle, and that it neither adds struts nor
    // finalizes after a cancel.
    recorder->onAdd = [&] { progress->kill(); };
    auto factory = [&](const cam::DropTargetSpec&) { return recorder; };
    EXPECT_EQ(model.CreateClGeometry(factory, 1, 0.002, 0.01, progress), nullptr);
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->Count(DropTargetCall::Triangle, true), 0);

    auto failing = std::make_shared<RecordingDropTarget>();
    // Here all the geometry is added, but a failed finalize must still give null and not a
    // half-ready target.
    failing->finalizeResult = false;
    EXPECT_EQ(model.CreateClGeometry([&](const cam::DropTargetSpec&) { return failing; }, 1, 0.002, 0.01,
                                     tl::make_progress()),
              nullptr);
    // A factory that holds no function must give null, not an exception.
    EXPECT_EQ(model.CreateClGeometry(cam::DropTargetFactory(), 1, 0.002, 0.01, tl::make_progress()), nullptr);
}

TEST(PolygonModel2Test, RealDropTargetDropsLikeBruteForce)
{
    // A sphere resting on a cube, welded into mesh objects; the default drop
    // target, through its grid and through its hierarchy, against every facet,
    // edge and vertex of the model.
    namespace ref = tl::test::reference;
    std::vector<CFace2> sphereFaces;
    for (const ref::Tri& t : ref::Sphere(Point(0, 0, 9), 5, 20, 10)) {
        // The normal follows from the order of the corners, as (b - a) x (c - a), and is scaled to
        // length 1 before the face is built.
        Point n = (t.b - t.a).Cross(t.c - t.a);
        n.Normalize();
        sphereFaces.emplace_back(t.a, t.b, t.c, n);
    }
    CPolygonModel2 model;
    model.AddObject(MakeMeshObject(0, sphereFaces));
    model.AddObject(MakeCube(Point(0, 0, 2), 8));
    ref::Mesh mesh;
    // The reference mesh is read back from the model and not taken from the generator, so both
    // sides work on the corners as stored, after welding and rounding.
    for (const auto& object : model.GetObjects())
        for (int i = 0; i < object->GetTriangleCount(); ++i) {
            const CFace2& f = object->GetTriangle(i);
            mesh.push_back({Point(f[0]), Point(f[1]), Point(f[2])});
        }
    ASSERT_GT(mesh.size(), 300u);

    const bool savedUseBvh = CalcSettings::GetUseBvh();
    for (const bool useBvh : {false, true}) {
        SCOPED_TRACE(useBvh ? "hierarchy" : "grid");
        CalcSettings::SetUseBvh(useBvh);
        const std::shared_ptr<tl::cl_geometry> target =
            model.CreateClGeometry(6, 1e-4, 1e-9, tl::make_progress());
        // Restored directly after the build, before the first assertion that could leave the test
        // early. The UsesBvh check below then also shows that the target keeps the choice it was
        // built with.
        CalcSettings::SetUseBvh(savedUseBvh);
        ASSERT_TRUE(target);
        EXPECT_TRUE(target->IsFinalized());
        EXPECT_EQ(target->UsesBvh(), useBvh);
        for (const ref::NamedCutter& c : ref::CutterKinds()) {
            SCOPED_TRACE(c.name);
            int hits = 0;
            // Off the round numbers, where a rim would graze an edge exactly.
            for (double x = -9.71; x < 10; x += 1.3)
                for (double y = -9.33; y < 10; y += 1.6) {
                    // The start height of -30 is well below the cube's underside at z = -2, so a
                    // hit has to raise the cutter.
                    const ref::ReferenceDrop expected = ref::BruteForceDrop(mesh, c.cutter, x, y, -30, 1e-9);
                    tl::cl_point p(Point(x, y, -30));
                    ASSERT_EQ(target->Drop(p, c.cutter, false), expected.hit) << x << ", " << y;
                    if (!expected.hit) continue;
                    ++hits;
                    // The relative part, 2^-24, is the rounding error of a float: at z = 14 it
                    // allows about 8.3e-7, far more than the fixed 1e-9.
                    ASSERT_NEAR(p.z, expected.z, 1e-9 + std::abs(expected.z) * 0x1p-24) << x << ", " << y;
                }
            // The loops visit 16 x 13 = 208 positions. Without a minimum number of hits the test
            // could pass on positions where both sides miss.
            EXPECT_GT(hits, 60);
        }
    }

    // The factory form still hands back whatever the factory made.
    auto recorder = std::make_shared<RecordingDropTarget>();
    EXPECT_EQ(model.CreateClGeometry([&](const cam::DropTargetSpec&) { return recorder; }, 6, 1e-4, 0.01,
                                     tl::make_progress()),
              recorder);
}

TEST(PolygonModel2Test, CamGeometryHoldsObjectsThenFlaggedStruts)
{
    CPolygonModel2 model = SampleModel();
    const auto source = std::dynamic_pointer_cast<polygon_geometry>(model.CreateCAMGeometry());
    ASSERT_TRUE(source);
    // The cube, the cap and the two struts, in that order. The cap is a solid of its own type, yet
    // it is flagged just as the struts are.
    ASSERT_EQ(source->GetObjectCount(), 4);
    EXPECT_FALSE(source->GetObject(0)->IsFlagged());
    EXPECT_TRUE(source->GetObject(1)->IsFlagged());
    EXPECT_TRUE(source->GetObject(2)->IsFlagged());
    EXPECT_TRUE(source->GetObject(3)->IsFlagged());
    EXPECT_EQ(source->GetObject(0)->GetTriangleCount(), 12u);
    EXPECT_EQ(source->GetObject(2)->GetTriangleCount(), 120u);
}

TEST(PolygonModel2Test, DisplayJsonSplitsModelAndSupportSolids)
{
    CPolygonModel2 model;
    model.AddObject(MakeCube(Point(), 1));
    model.AddObject(AxisTriangle());
    // The type is changed after the object was added, so the split must follow the object's
    // present state.
    model.GetObject(1)->SetSupport(true);
    ASSERT_TRUE(model.AddSupport(FixedStrut(Point(-5, 0, 0), Point(-0.5, 0, 0)), kStock));
    const json_value j = model.GetDisplayJson(2.0);
    std::string type;
    ASSERT_TRUE(j.get("type").get_string(type));
    EXPECT_EQ(type, "polygon");
    EXPECT_EQ(j.get("model").size(), 12);
    // Just the one support triangle: the strut's own triangles appear neither here nor among the
    // 12 of the model.
    EXPECT_EQ(j.get("check_surfaces").size(), 1);
    EXPECT_TRUE(j.get("edges").is_array());
    // No edges were built for these objects, yet the member must be there as an empty array.
    EXPECT_EQ(j.get("edges").size(), 0);
    double x = 0;
    // The first corner of the triangle is at x = 1, so the scale of 2.0 passed to GetDisplayJson
    // gives 2.
    ASSERT_TRUE(j.get("check_surfaces").item(0).item(0).get("x").get_double(x, false));
    EXPECT_EQ(x, 2.0);
}
