/*
 * Checks the six planes and the eye point that CViewFrustum derives from a projection and a
 * model-view matrix. The helpers build column-major matrices, Update turns them into planes, and
 * Corner intersects three planes so that the result can be compared with known corners. Update
 * must run before any getter, since the getters throw until then. The cases go from a plain cube
 * through a centred perspective to an off-centre one seen by a moved camera.
 */
#include "tl/geometry/ViewFrustum.h"

#include "tl/core/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using tlGL::CViewFrustum;

namespace {

// A point that no case expects, so an output that was never written shows up.
const Point kUnset(99, 99, 99);

// Column-major, as OpenGL hands matrices out.
struct GlMatrix
{
    // Row r, column c is at m[c * 4 + r], which puts a translation into elements 12 to 14.
    double m[16];
};

GlMatrix Identity()
{
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

// The perspective projection of glFrustum(l, r, b, t, n, f).
GlMatrix Frustum(double l, double r, double b, double t, double n, double f)
{
    // Entries not set below stay zero. The bounds of each pair must differ, as their differences
    // are divisors.
    GlMatrix p{};
    p.m[0] = 2 * n / (r - l);
    p.m[5] = 2 * n / (t - b);
    p.m[8] = (r + l) / (r - l);
    p.m[9] = (t + b) / (t - b);
    p.m[10] = -(f + n) / (f - n);
    p.m[11] = -1;
    p.m[14] = -2 * f * n / (f - n);
    return p;
}

GlMatrix Translate(double x, double y, double z)
{
    GlMatrix t = Identity();
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    return t;
}

void ExpectNear(const Point& actual, const Point& expected, double tol = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

Point Corner(const Plane& a, const Plane& b, const Plane& c)
{
    Point p = kUnset;
    // A failed intersection does not stop the test, but the returned kUnset makes the caller's
    // comparison fail too.
    EXPECT_TRUE(Plane::IntersectPlanes(a, b, c, p));
    return p;
}

} // namespace

TEST(ViewFrustum, GettersThrowUntilTheFirstUpdate)
{
    CViewFrustum f;
    EXPECT_FALSE(f.IsInitialized());
    Point eye;
    // Each name doubles as the method name in the expected message. The lambdas refer to f and
    // eye, so the same list serves again after the update.
    const std::vector<std::pair<std::string, std::function<void()>>> getters = {
        {"GetNearPlane", [&] { f.GetNearPlane(); }},  {"GetFarPlane", [&] { f.GetFarPlane(); }},
        {"GetTopPlane", [&] { f.GetTopPlane(); }},    {"GetBottomPlane", [&] { f.GetBottomPlane(); }},
        {"GetLeftPlane", [&] { f.GetLeftPlane(); }},  {"GetRightPlane", [&] { f.GetRightPlane(); }},
        {"GetEyePoint", [&] { f.GetEyePoint(eye); }},
    };
    for (const auto& [name, call] : getters) {
        SCOPED_TRACE(name);
        try {
            call();
            // Reached only if the getter returned normally.
            ADD_FAILURE() << "no exception";
        } catch (const tl::Exception& e) {
            EXPECT_EQ(e.message, "tlGL::CViewFrustum::" + name + "() - Frustum not initialized");
        }
    }

    EXPECT_TRUE(f.Update(Identity().m, Identity().m));
    EXPECT_TRUE(f.IsInitialized());
    for (const auto& [name, call] : getters) {
        SCOPED_TRACE(name);
        // This includes GetEyePoint, which reports a missing eye point through its return value
        // and not by throwing.
        EXPECT_NO_THROW(call());
    }
}

TEST(ViewFrustum, IdentityMatricesGiveTheUnitCube)
{
    CViewFrustum f;
    f.Update(Identity().m, Identity().m);

    struct Case
    {
        const char* name;
        Plane plane;
        Point normal;
    };
    // Quadruples near (0,0,1,1), far (0,0,-1,1), top (0,-1,0,1), bottom
    // (0,1,0,1), left (1,0,0,1), right (-1,0,0,1): normals point inwards and
    // the stored point is the normal itself (d / L = 1).
    const std::vector<Case> cases = {
        {"near", f.GetNearPlane(), {0, 0, 1}}, {"far", f.GetFarPlane(), {0, 0, -1}},
        {"top", f.GetTopPlane(), {0, -1, 0}},  {"bottom", f.GetBottomPlane(), {0, 1, 0}},
        {"left", f.GetLeftPlane(), {1, 0, 0}}, {"right", f.GetRightPlane(), {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(c.plane.N, c.normal);
        ExpectNear(c.plane.P, c.normal);
    }

    const Plane n = f.GetNearPlane(), fa = f.GetFarPlane(), t = f.GetTopPlane(), l = f.GetLeftPlane(),
                r = f.GetRightPlane();
    // The corners show where the planes lie: the near plane is z = -1, although its stored P is
    // (0, 0, 1).
    ExpectNear(Corner(n, t, l), Point(-1, 1, -1));
    ExpectNear(Corner(fa, t, l), Point(-1, 1, 1));
    ExpectNear(Corner(n, t, r), Point(1, 1, -1));
    ExpectNear(Corner(fa, t, r), Point(1, 1, 1));

    // A parallel projection has no eye point; the two top edges are parallel.
    Point eye = kUnset;
    EXPECT_FALSE(f.GetEyePoint(eye));
    // On failure the caller's point must be left as it was.
    EXPECT_EQ(eye, kUnset);
}

TEST(ViewFrustum, PerspectiveProjection)
{
    CViewFrustum f;
    f.Update(Frustum(-1, 1, -1, 1, 1, 10).m, Identity().m);

    const Plane n = f.GetNearPlane(), fa = f.GetFarPlane();
    ExpectNear(n.N, Point(0, 0, -1));
    ExpectNear(n.P, Point(0, 0, 1));
    // Rows 3 and 2 of the projection differ by (0, 0, 2/9, 20/9). Dividing by the length 2/9 gives
    // the normal (0, 0, 1) and d / L = 10, so P is (0, 0, 10) while the plane itself is z = -10.
    ExpectNear(fa.N, Point(0, 0, 1));
    ExpectNear(fa.P, Point(0, 0, 10));

    const Plane t = f.GetTopPlane(), b = f.GetBottomPlane(), l = f.GetLeftPlane(), r = f.GetRightPlane();
    ExpectNear(Corner(n, t, l), Point(-1, 1, -1));
    ExpectNear(Corner(n, b, r), Point(1, -1, -1));
    // Far is ten times near, so the far corners are the near ones scaled by ten.
    ExpectNear(Corner(fa, t, l), Point(-10, 10, -10));
    ExpectNear(Corner(fa, b, r), Point(10, -10, -10));

    Point eye = kUnset;
    EXPECT_TRUE(f.GetEyePoint(eye));
    ExpectNear(eye, Point(0, 0, 0));
}

TEST(ViewFrustum, ModelViewMovesTheFrustumIntoTheWorld)
{
    // The camera sits at z = 5 looking down -z, the volume is off-centre.
    CViewFrustum f;
    // The unequal bounds expose code that assumes a symmetric volume.
    f.Update(Frustum(-1, 3, -2, 1, 1, 10).m, Translate(2, 0, -5).m);

    Point eye = kUnset;
    EXPECT_TRUE(f.GetEyePoint(eye));
    ExpectNear(eye, Point(-2, 0, 5));

    const Plane n = f.GetNearPlane(), fa = f.GetFarPlane(), t = f.GetTopPlane(), l = f.GetLeftPlane();
    // World corners are eye-space corners minus the translation (2, 0, -5): (-1, 1, -1) becomes
    // (-3, 1, 4), and the far corner (-10, 10, -10) becomes (-12, 10, -5).
    ExpectNear(Corner(n, t, l), Point(-3, 1, 4));
    ExpectNear(Corner(fa, t, l), Point(-12, 10, -5));
}
