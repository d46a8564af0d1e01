// The side-to-machine table, checked through the geometry's own rotations:
// each side's angles bring that face of the part up to +Z.
#include "dialogs/dlgRotateGeometry.h"

#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Where the geometry's rotations, applied as the rotation command applies
// them (Z, then X, then Y, each only when not zero), take `p` about `centre`.
Point Turned(const Point& p, const Point& centre, const RotationAngles& a)
{
    auto model = std::make_shared<CPolygonModel2>();
    CFace2 face(p, p + Point(1, 0, 0), p + Point(0, 1, 0), Point(0, 0, 1));
    model->AddObject(MakeMeshObject(0, {face}));
    if (a.z != 0.0) model->RotateZ(centre, a.z);
    if (a.x != 0.0) model->RotateX(centre, a.x);
    if (a.y != 0.0) model->RotateY(centre, a.y);
    return Point(model->GetObject(0)->GetTriangles().front()[0]);
}

TEST(SideToMachine, EachSideComesUp)
{
    struct Case
    {
        const char* name;
        int side;
        RotationAngles angles;
        // Where (1, 2, 3) relative to the centre goes.
        Point turned;
    };
    const Case cases[] = {
        {"top stays", 0, {0, 0, 0}, {1, 2, 3}},
        {"bottom: half a turn about X", 1, {180, 0, 0}, {1, -2, -3}},
        {"front: the -Y face comes up", 2, {90, 0, 0}, {1, 3, -2}},
        {"back: the +Y face comes up", 3, {-90, 0, 0}, {1, -3, 2}},
        {"left: the -X face comes up", 4, {0, -90, 0}, {3, 2, -1}},
        {"right: the +X face comes up", 5, {0, 90, 0}, {-3, 2, 1}},
    };
    const Point centre(10, 20, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RotationAngles> angles = SideToMachineAngles(c.side);
        ASSERT_TRUE(angles);
        EXPECT_EQ(angles->x, c.angles.x);
        EXPECT_EQ(angles->y, c.angles.y);
        EXPECT_EQ(angles->z, c.angles.z);
        const Point p = Turned(centre + Point(1, 2, 3), centre, *angles) - centre;
        EXPECT_NEAR(p.x, c.turned.x, 1e-5);
        EXPECT_NEAR(p.y, c.turned.y, 1e-5);
        EXPECT_NEAR(p.z, c.turned.z, 1e-5);
    }
    EXPECT_FALSE(SideToMachineAngles(-1));
    EXPECT_FALSE(SideToMachineAngles(6));
}

TEST(SideToMachine, AnglesApplyZThenXThenY)
{
    // The same two quarter turns in the other order end elsewhere: the
    // order is part of what the user's typed angles mean.
    const Point p(1, 2, 3);
    const Point xThenY = Turned(p, Point(), {90, 90, 0});
    const Point yThenX = Turned(Turned(p, Point(), {0, 90, 0}), Point(), {90, 0, 0});
    EXPECT_NEAR(xThenY.x, 2, 1e-5); // (1,2,3) -X-> (1,3,-2) -Y-> (2,3,1)
    EXPECT_NEAR(xThenY.y, 3, 1e-5);
    EXPECT_NEAR(xThenY.z, 1, 1e-5);
    EXPECT_GT((yThenX - xThenY).Length(), 1);
    // Z comes first: a quarter turn about Z, then about X.
    const Point zThenX = Turned(p, Point(), {90, 0, 90});
    const Point zFirst = Turned(Turned(p, Point(), {0, 0, 90}), Point(), {90, 0, 0});
    EXPECT_NEAR((zThenX - zFirst).Length(), 0, 1e-5);
}

} // namespace
