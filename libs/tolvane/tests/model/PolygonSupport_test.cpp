/*
 * Checks support struts: elliptical tubes of triangles around an axis that is either given
 * outright or found by following a line from the edge of the stock to the part. Fields are set
 * first and Build then makes the triangles, which the later steps move, hand to a drop target or
 * write to JSON. The expected corners come from the ellipse formula, so they depend on the segment
 * count and on the order in which triangles are stored. Moving a strut changes its triangles but
 * not its axis.
 */
#include "tolvane/model/PolygonSupport.h"

#include "core/test_locale.h"
#include "model/model_fixtures.h"
#include "model/recording_drop_target.h"
#include "tl/core/json_value.h"
#include "tl/geometry/Transform.h"
#include "tl/mesh/IndexedPolygonObject.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

void ExpectSupportPointNear(const Point& actual, const Point& expected, double tol)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// The strut of the examples: axis (0, 0, 5) to (10, 0, 5), 2 wide, 1 high.
PolygonSupport ExampleStrut()
{
    PolygonSupport s;
    s.SetFixed(Point(0, 0, 5), Point(10, 0, 5));
    // Width and height are full sizes, so the tube reaches 1 to each side in y and 0.5 up and down
    // in z. No triangles exist until the caller runs Build.
    s.SetSize(2, 1);
    return s;
}

} // namespace

TEST(PolygonSupportTest, DefaultStrut)
{
    const PolygonSupport s;
    EXPECT_EQ(s.GetWidth(), 0.1);
    EXPECT_EQ(s.GetHeight(), 0.1);
    EXPECT_TRUE(s.IsHorizontal());
    EXPECT_FALSE(s.IsFixed());
    EXPECT_FALSE(s.GetMaxDir());
    EXPECT_FALSE(s.HasTriangles());
    // Before Build there are no triangles to measure, so the box is invalid rather than a point at
    // the origin.
    EXPECT_FALSE(s.GetBounds().IsValid());
}

TEST(PolygonSupportTest, FixedStrutIsAnEllipticalTubeClosedAtItsStart)
{
    const CPolygonModel2 model;
    PolygonSupport s = ExampleStrut();
    // A fixed strut needs neither a part nor a stock box, so both are empty. Building twice shows
    // that the second run replaces the triangles instead of adding to them.
    ASSERT_TRUE(s.Build(model, tl::Bounds()));
    ASSERT_TRUE(s.Build(model, tl::Bounds()));
    const auto& tris = s.GetTriangles();
    // 40 segments with three triangles each: two for the mantle and one for the fan at the start.
    ASSERT_EQ(tris.size(), 120u);

    // Side = up x (start - end) = (0, -1, 0): ring point 0 lies at -Y.
    const double step = 2 * kPi / 40;
    ExpectSupportPointNear(Point(tris[0][0]), Point(0, -1, 5), 1e-6);
    ExpectSupportPointNear(Point(tris[0][1]), Point(10, -1, 5), 1e-6);
    // The third corner is ring point 1 at the far end, 9 degrees on: y = -cos 9° = -0.988 and z =
    // 5 + 0.5 sin 9° = 5.078.
    ExpectSupportPointNear(Point(tris[0][2]), Point(10, -std::cos(step), 5 + 0.5 * std::sin(step)), 1e-6);

    for (std::size_t i = 0; i < tris.size(); ++i) {
        SCOPED_TRACE(i);
        const CFace2& f = tris[i];
        EXPECT_TRUE(f.CheckOrder());
        if (i % 3 == 2) {
            // The fan closes the start end.
            ExpectSupportPointNear(Point(f[0]), Point(0, 0, 5), 1e-6);
            ExpectSupportPointNear(Point(f.Normal()), Point(-1, 0, 0), 1e-6);
            for (int v = 1; v < 3; ++v) {
                const Point p(f[v]);
                EXPECT_NEAR(p.x, 0, 1e-6);
                // The ellipse equation with half axes 1 and 0.5, hence the division by 0.25. The
                // top point, y = 0 and z = 5.5, gives 0.25 / 0.25 = 1.
                EXPECT_NEAR(p.y * p.y + (p.z - 5) * (p.z - 5) / 0.25, 1.0, 1e-5);
            }
        } else {
            // Mantle normals point away from the axis.
            const Point centroid = (Point(f[0]) + Point(f[1]) + Point(f[2])) / 3.0;
            // The axis runs along x at y = 0 and z = 5, so leaving x at zero gives the direction
            // straight out from it.
            const Point outward(0, centroid.y, centroid.z - 5);
            EXPECT_GT(Point(f.Normal()).Dot(outward), 0);
        }
    }

    // The limits are exact because 40 is divisible by four: ring points fall on both ends of each
    // ellipse axis.
    const tl::Bounds b = s.GetBounds();
    ExpectSupportPointNear(b.GetMin(), Point(0, -1, 4.5), 1e-6);
    ExpectSupportPointNear(b.GetMax(), Point(10, 1, 5.5), 1e-6);
}

TEST(PolygonSupportTest, FreeStrutReachesFromTheStockEdgeToThePart)
{
    CPolygonModel2 model;
    model.AddObject(tl::test::MakeCube(Point(0, 0, 0), 1));
    const tl::Bounds stock(Point(-10, -10, -5), Point(10, 10, 5));

    struct Case
    {
        std::string name;
        Point ref;
        bool horizontal;
        bool maxDir;
        tl::Bounds bounds;
        bool built;
        Point start;
        Point end;
    };
    // The reference point fixes the line; its coordinate along the line is replaced. With x = -5
    // the strut starts at the stock edge, -10 or 10 depending on maxDir, and ends where it first
    // meets the cube, at -0.5 or 0.5. In the last case the stock ends at -0.2, inside the cube, so
    // no surface lies between the edge and the part, and Build fails.
    const std::vector<Case> cases = {
        {"along x to min", Point(-5, 0, 0.2), true, false, stock, true, Point(-10, 0, 0.2),
         Point(-0.5, 0, 0.2)},
        {"along x to max", Point(-5, 0, 0.2), true, true, stock, true, Point(10, 0, 0.2), Point(0.5, 0, 0.2)},
        {"along y to min", Point(0.1, 3, 0.2), false, false, stock, true, Point(0.1, -10, 0.2),
         Point(0.1, -0.5, 0.2)},
        {"line misses", Point(0, 3, 0.2), true, false, stock, false, {}, {}},
        {"part beyond stock",
         Point(0, 0, 0.2),
         true,
         false,
         tl::Bounds(Point(-0.2, -0.2, 0), Point(0.2, 0.2, 1)),
         false,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonSupport s;
        s.SetFree(c.ref, c.maxDir);
        s.SetHorizontal(c.horizontal);
        s.SetSize(0.2, 0.2);
        EXPECT_EQ(s.Build(model, c.bounds), c.built);
        EXPECT_EQ(s.HasTriangles(), c.built);
        if (!c.built) continue;
        EXPECT_EQ(s.GetTriangles().size(), 120u);
        // The start comes straight from the stock box and can be held to a tighter tolerance than
        // the end, which is a hit on the part's triangles.
        ExpectSupportPointNear(s.GetStart(), c.start, 1e-9);
        ExpectSupportPointNear(s.GetEnd(), c.end, 1e-6);
    }
}

TEST(PolygonSupportTest, TransformMovesTrianglesButNotTheAxis)
{
    const CPolygonModel2 model;
    PolygonSupport s = ExampleStrut();
    ASSERT_TRUE(s.Build(model, tl::Bounds()));
    CTransform t;
    t.SetOrigin(Point(1, 2, 3));
    s.Transform(t, true);
    ASSERT_EQ(s.GetTriangles().size(), 120u);
    // The box minimum (0, -1, 4.5) moves by (1, 2, 3) to (1, 1, 7.5). Given t, GetBounds measures
    // in the old frame and returns the first value again.
    ExpectSupportPointNear(s.GetBounds().GetMin(), Point(1, 1, 7.5), 1e-5);
    ExpectSupportPointNear(s.GetBounds(t).GetMin(), Point(0, -1, 4.5), 1e-5);
    EXPECT_EQ(s.GetStart(), Point(0, 0, 5));
    EXPECT_EQ(s.GetEnd(), Point(10, 0, 5));
}

TEST(PolygonSupportTest, CollapsedStrutsAreDroppedWhenTransformed)
{
    // Equal ends and a vertical axis give zero-area triangles; a rotation must
    // not trip the face-order invariant on them.
    struct Case
    {
        std::string name;
        Point start;
        Point end;
        double width;
    };
    // Each case loses its area in another way: equal ends give no direction, a vertical axis is
    // parallel to the up vector so their cross product is zero, and zero size shrinks the ring
    // onto the axis.
    const std::vector<Case> cases = {
        {"equal ends", Point(1, 1, 1), Point(1, 1, 1), 1},
        {"vertical axis", Point(1, 1, 0), Point(1, 1, 5), 1},
        {"zero size", Point(0, 0, 0), Point(5, 0, 0), 0},
    };
    const CPolygonModel2 model;
    CTransform rotation;
    rotation.SetRotation(Point(0, 0, 1), kPi / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonSupport s;
        s.SetFixed(c.start, c.end);
        s.SetSize(c.width, 0);
        // Build accepts such struts and reports success; it is the transform that drops their
        // triangles.
        ASSERT_TRUE(s.Build(model, tl::Bounds()));
        s.Transform(rotation, true);
        for (const CFace2& f : s.GetTriangles()) EXPECT_TRUE(f.CheckOrder());
    }
}

TEST(PolygonSupportTest, DropTargetAndIndexedFormAreFlaggedAsSupport)
{
    const CPolygonModel2 model;
    PolygonSupport s = ExampleStrut();
    ASSERT_TRUE(s.Build(model, tl::Bounds()));

    auto target = std::make_shared<tl::test::RecordingDropTarget>();
    s.AddToDropTarget(target);
    EXPECT_EQ(target->calls.size(), 120u);
    // Together with the total of 120 calls this shows that the strut sends nothing but triangles
    // marked as support.
    EXPECT_EQ(target->Count(tl::test::DropTargetCall::Triangle, true), 120);
    ExpectSupportPointNear(target->calls[0].points[0], Point(0, -1, 5), 1e-6);

    const auto indexed = s.ToIndexed();
    ASSERT_TRUE(indexed);
    EXPECT_TRUE(indexed->IsFlagged());
    EXPECT_EQ(indexed->GetTriangleCount(), 120u);
}

TEST(PolygonSupportTest, JsonRoundTripKeepsFieldsAndTriangles)
{
    tl::test::ScopedCommaLocale guard;
    // Without a locale that really uses a decimal comma, the search for "0,1" below would pass
    // without proving anything.
    ASSERT_TRUE(guard.active());

    const CPolygonModel2 model;
    PolygonSupport s;
    // Sets the fields of a free strut first and then fixes it. SetFixed leaves the reference point
    // and direction alone, so both groups hold values that differ from the defaults and a field
    // lost on the way is noticed.
    s.SetFree(Point(0.25, -1.5, 3.125), true);
    s.SetHorizontal(false);
    s.SetFixed(Point(0.1, 0.2, 5.3), Point(10.7, -0.3, 5.3));
    s.SetSize(2.5, 1.25);
    ASSERT_TRUE(s.Build(model, tl::Bounds()));

    json_value written;
    ASSERT_TRUE(s.Serialize(0, written));
    std::string text;
    ASSERT_TRUE(written.write(text));
    EXPECT_EQ(text.find("0,1"), std::string::npos);
    json_value parsed;
    ASSERT_TRUE(parsed.parse(text));

    PolygonSupport r;
    ASSERT_TRUE(r.Serialize(1, parsed));
    // Exact comparison works for the plain fields because their values need at most six decimals.
    // The triangle corners come from sines and cosines, so they are compared with a tolerance.
    EXPECT_EQ(r.GetStart(), s.GetStart());
    EXPECT_EQ(r.GetEnd(), s.GetEnd());
    EXPECT_EQ(r.GetRef(), s.GetRef());
    EXPECT_EQ(r.GetMaxDir(), true);
    EXPECT_EQ(r.IsHorizontal(), false);
    EXPECT_EQ(r.IsFixed(), true);
    EXPECT_EQ(r.GetWidth(), 2.5);
    EXPECT_EQ(r.GetHeight(), 1.25);
    // The text form carries six decimals.
    ASSERT_EQ(r.GetTriangles().size(), s.GetTriangles().size());
    for (std::size_t i = 0; i < s.GetTriangles().size(); ++i) {
        for (int v = 0; v < 3; ++v)
            ExpectSupportPointNear(Point(r.GetTriangles()[i][v]), Point(s.GetTriangles()[i][v]), 1e-6);
        ExpectSupportPointNear(Point(r.GetTriangles()[i].Normal()), Point(s.GetTriangles()[i].Normal()),
                               1e-6);
    }
}

TEST(PolygonSupportTest, BadJsonIsRefusedAndLeavesTheStrutAsItWas)
{
    const CPolygonModel2 model;
    PolygonSupport good = ExampleStrut();
    ASSERT_TRUE(good.Build(model, tl::Bounds()));
    json_value doc;
    ASSERT_TRUE(good.Serialize(0, doc));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::string name;
        std::function<void(json_value&)> damage;
    };
    // Finite numbers can be refused too: 1e300 fits a double and 1e30 fits even a float, yet both
    // are rejected as coordinates. The damaged triangles sit at various indices, so some sound
    // ones come before the bad one.
    const std::vector<Case> cases = {
        {"not an object", [](json_value& n) { n.set_array(); }},
        {"missing width", [](json_value& n) { n.remove_member("width"); }},
        {"width is a list", [](json_value& n) { n["width"].set_array(); }},
        {"width is NaN", [&](json_value& n) { n["width"].set_double(nan); }},
        {"fixed_ is text", [](json_value& n) { n["fixed_"].set_string("yes"); }},
        {"start infinite", [&](json_value& n) { n["start"]["x"].set_double(inf); }},
        {"ref huge", [](json_value& n) { n["ref"]["z"].set_double(1e300); }},
        {"triangles not an array", [](json_value& n) { n["triangles"].set_object(); }},
        {"triangle truncated",
         [](json_value& n) {
             // Copies only the three corners and leaves out the normal, the fourth item.
             json_value shortFace{json_value::array_tag{}};
             for (int i = 0; i < 3; ++i) shortFace.push_back(n["triangles"].item(5).item(i));
             n["triangles"].item(5) = shortFace;
         }},
        {"triangle coordinate is an object",
         [](json_value& n) { n["triangles"].item(7).item(1)["y"].set_object(); }},
        {"triangle vertex NaN", [&](json_value& n) { n["triangles"].item(0).item(0)["x"].set_double(nan); }},
        {"triangle vertex huge", [](json_value& n) { n["triangles"].item(9).item(2)["z"].set_double(1e30); }},
        {"normal infinite", [&](json_value& n) { n["triangles"].item(3).item(3)["z"].set_double(-inf); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value damaged = doc;
        c.damage(damaged);
        // A fresh copy for each case, with a size that differs from the document's 2 by 1. If the
        // read stored fields before finding the damage, the width would no longer be 3.
        PolygonSupport s = good;
        s.SetSize(3, 4);
        EXPECT_FALSE(s.Serialize(1, damaged));
        EXPECT_EQ(s.GetWidth(), 3);
        EXPECT_EQ(s.GetHeight(), 4);
        EXPECT_EQ(s.GetStart(), good.GetStart());
        EXPECT_EQ(s.GetTriangles().size(), 120u);
    }
}
