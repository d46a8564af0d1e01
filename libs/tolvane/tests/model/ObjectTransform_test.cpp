/*
 * Checks the matrix that places an object: the first scale about the origin, the second scale and
 * the rotations about the centre of the given bounds, then the translation. Placements are filled
 * through the setters, turned into a matrix for some bounds, and tried on single points whose
 * images can be worked out by hand. The last test sets the turning sense of a placement against
 * that of a rotation applied to the mesh itself.
 */
#include "tolvane/model/ObjectTransform.h"

#include "model/mesh_fixtures.h"
#include "tolvane/model/PolygonObject.h"

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Multiplies with the point as a column on the right, with w = 1 so that the translation takes
// effect. The values pass through float, which is why the results are compared with a tolerance.
Point Apply(const glm::mat4& m, const Point& p)
{
    const glm::vec4 q =
        m * glm::vec4(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), 1.0f);
    return {q.x, q.y, q.z};
}

ObjectTransform Make(double scale, double scale2, double rx, double ry, double rz, const Point& t)
{
    ObjectTransform o;
    o.SetScale(scale);
    o.SetScale2(scale2);
    o.SetRotation(rx, ry, rz);
    o.SetTranslation(t);
    return o;
}

TEST(ObjectTransform, PlacesPointsAboutTheCentreOfTheBounds)
{
    struct Case
    {
        std::string name;
        ObjectTransform placement;
        tl::Bounds bounds;
        Point in;
        Point out;
    };
    const tl::Bounds unit(Point(-1, -1, -1), Point(1, 1, 1));
    const tl::Bounds box2(Point(0, 0, 0), Point(2, 2, 2));
    // The centre comes from the bounds as passed in, before the first scale. In "both scales" the
    // point 2 becomes 4, and the second scale about 1 gives 1 + 0.5 * (4 - 1) = 2.5; a centre
    // scaled along to 2 would give 3.
    const std::vector<Case> cases = {
        {"translation alone moves every point", Make(1, 1, 0, 0, 0, Point(1, 2, 3)), box2, Point(5, -7, 0.5),
         Point(6, -5, 3.5)},
        {"rotZ 90 turns about the centre, counter-clockwise", Make(1, 1, 0, 0, 90, Point()),
         tl::Bounds(Point(0, 0, 0), Point(2, 2, 0)), Point(2, 1, 0), Point(1, 2, 0)},
        {"first scale acts about the origin", Make(2, 1, 0, 0, 0, Point()), box2, Point(2, 2, 2),
         Point(4, 4, 4)},
        {"second scale acts about the centre", Make(1, 2, 0, 0, 0, Point()), box2, Point(2, 2, 2),
         Point(3, 3, 3)},
        {"both scales", Make(2, 0.5, 0, 0, 0, Point()), box2, Point(2, 2, 2), Point(2.5, 2.5, 2.5)},
        // X first, Z last: Rx takes (0,0,1) to (0,-1,0), then Rz to (1,0,0).
        {"X rotation before Z rotation", Make(1, 1, 90, 0, 90, Point()), unit, Point(0, 0, 1),
         Point(1, 0, 0)},
        {"rotY 90 takes +Z to +X", Make(1, 1, 0, 90, 0, Point()), unit, Point(0, 0, 1), Point(1, 0, 0)},
        {"rotations then translation", Make(1, 1, 0, 0, 90, Point(10, 0, 0)), unit, Point(1, 0, 0),
         Point(10, 1, 0)},
        {"empty bounds centre at the origin", Make(1, 1, 0, 0, 90, Point()), tl::Bounds(), Point(1, 0, 0),
         Point(0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Point got = Apply(c.placement.GetMatrix(c.bounds), c.in);
        EXPECT_NEAR(got.x, c.out.x, 1e-5);
        EXPECT_NEAR(got.y, c.out.y, 1e-5);
        EXPECT_NEAR(got.z, c.out.z, 1e-5);
    }
}

TEST(ObjectTransform, DefaultIsIdentityForAnyBounds)
{
    const ObjectTransform o;
    // The second box has its centre at (48.5, 102, 152.5), so the shift to the centre and back
    // must cancel without any rounding left over for this exact comparison.
    for (const tl::Bounds& b : {tl::Bounds(), tl::Bounds(Point(-3, 4, 5), Point(100, 200, 300))})
        EXPECT_EQ(o.GetMatrix(b), glm::mat4(1.0f));
}

TEST(ObjectTransform, AnglesAccumulateWithoutWrapping)
{
    ObjectTransform o;
    for (int i = 0; i < 8; ++i) o.AddRotation(45, 0, 0);
    // Eight turns of 45 add up to 360 and are stored as such, not brought back to 0.
    EXPECT_DOUBLE_EQ(o.rotX, 360.0);
    const glm::mat4 m = o.GetMatrix(tl::Bounds(Point(0, 0, 0), Point(4, 4, 4)));
    // glm matrices are indexed by column first. The sine of a full turn is not exactly 0 in
    // floating point, hence the tolerance.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(m[c][r], c == r ? 1.0f : 0.0f, 1e-5f);

    o.AddTranslation(Point(1, 2, 3));
    o.AddTranslation(1, 1, 1);
    EXPECT_EQ(o.translation, Point(2, 3, 4));
}

// Geometry rotations and placement rotations turn opposite ways: the same
// +90 about Z sends +X to -Y on the mesh but to +Y in the placement.
TEST(ObjectTransform, RotationSenseIsOppositeToGeometryRotation)
{
    const std::vector<CFace2> tri = {meshfix::Face(Point(1, 0, 0), Point(0, 1, 0), Point(-1, -1, 0))};

    // Rotates the stored corners themselves, whereas the placement below only yields a matrix.
    // Carrying a placement's Z angle over to the mesh therefore needs the opposite sign.
    tlPolygonObject rotated(0, tri);
    ASSERT_TRUE(rotated.RotateZ(90));
    EXPECT_NEAR(rotated.GetTriangle(0)[0].x, 0.0, 1e-6);
    EXPECT_NEAR(rotated.GetTriangle(0)[0].y, -1.0, 1e-6);

    ObjectTransform o;
    o.SetRotationZ(90);
    // These bounds are those of the triangle, and their centre is the origin, so the turn about
    // the centre adds no shift and both results can be compared directly.
    const Point placed = Apply(o.GetMatrix(tl::Bounds(Point(-1, -1, 0), Point(1, 1, 0))), Point(1, 0, 0));
    EXPECT_NEAR(placed.x, 0.0, 1e-6);
    EXPECT_NEAR(placed.y, 1.0, 1e-6);
}

} // namespace
