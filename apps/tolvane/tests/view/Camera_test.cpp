#include "view/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using tlGL::Camera;

namespace {

constexpr double kTol = 1e-4;

void ExpectNear(const Point& got, const Point& want, double tol)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// 800 x 600 pixels (aspect 4/3), zoom 3, turning about the origin at
// distance 10: the view from above shows x in +-4 and y in +-3.
Camera ViewFromAbove()
{
    Camera c;
    c.Resize(800, 600);
    c.Setup();
    return c;
}

TEST(Camera, StartsAtTheDocumentedDefaults)
{
    const Camera c;
    EXPECT_EQ(c.GetZoom(), 3.0);
    EXPECT_EQ(c.GetNear(), 1.0);
    EXPECT_EQ(c.GetFar(), 1000.0);
    EXPECT_EQ(c.GetRotX(), 0.0);
    EXPECT_EQ(c.GetRotZ(), 0.0);
    EXPECT_EQ(c.GetFov(), 14.0);
    EXPECT_EQ(c.GetPan(), Point());
    EXPECT_FALSE(c.IsValid());
}

TEST(Camera, ZoomStepsScaleTheVisibleHeight)
{
    struct Case
    {
        std::string name;
        int prepSteps; // taken first, from the default zoom of 3
        int steps;
        double expected;
        bool staysValid;
    };
    const std::vector<Case> cases = {
        {"no steps change nothing", 0, 0, 3.0, true},
        {"ten steps show 10 % more", 0, 10, 3.3, false},
        {"minus ten steps divide by 1.1", 0, -10, 3.0 / 1.1, false},
        {"a large zoom-in clamps at 0.1", 0, -10000, 0.1, false},
        {"from 0.1 further steps in keep 0.1", -10000, -5, 0.1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Camera c;
        c.Resize(800, 600);
        c.Zoom(k.prepSteps);
        c.Setup();
        c.Zoom(k.steps);
        EXPECT_NEAR(c.GetZoom(), k.expected, 1e-12);
        EXPECT_EQ(c.IsValid(), k.staysValid);
    }
}

TEST(Camera, ZoomAtKeepsThePointUnderTheMouse)
{
    Camera centre = ViewFromAbove();
    centre.ZoomAt(10, 400, 300);
    EXPECT_EQ(centre.GetPan(), Point());

    // Zooming in about a point right of the centre pans the scene left by
    // whole pixels; the point under the mouse stays within a pixel.
    Camera c = ViewFromAbove();
    const Point world(2.0, 0.0, 0.0); // window x = 400 + 2 / 4 * 400 = 600
    ASSERT_NEAR(c.Project(Pointf(world)).x, 600.0, kTol);
    c.ZoomAt(-50, 600, 300);
    c.Setup();
    EXPECT_NEAR(c.Project(Pointf(world)).x, 600.0, 1.0);
    EXPECT_NEAR(c.Project(Pointf(world)).y, 300.0, kTol);
}

TEST(Camera, RotateTurnsByTheWorkedAngle)
{
    // A horizontal motion as long as the window is high turns the view by
    // 300 atan(2 atan(7 degrees in radians)) = 71.55 degrees, whatever the
    // zoom and the width.
    const double expected = 300 * std::atan(2 * std::atan(7 * 3.141592653589793 / 180));
    for (int width : {600, 1200}) {
        for (int zoomSteps : {0, 40}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", zoom steps " + std::to_string(zoomSteps));
            Camera c;
            c.Resize(width, 600);
            c.Zoom(zoomSteps);
            c.Rotate(600, 0);
            EXPECT_NEAR(c.GetRotZ(), expected, 1e-9);
            EXPECT_NEAR(c.GetRotZ(), 71.55, 0.01);
            EXPECT_EQ(c.GetRotX(), 0.0);
            c.Rotate(0, 600);
            EXPECT_NEAR(c.GetRotX(), expected, 1e-9);
        }
    }
}

TEST(Camera, ProjectsWorldPointsWhereTheViewPutsThem)
{
    struct Case
    {
        std::string name;
        double spin;
        double tilt;
        Point world;
        Point window; // x, y from the bottom
    };
    // From above x runs right and y up; from below (tilt 180) y runs down;
    // spun by 90 degrees the world's x axis points up the screen.
    const std::vector<Case> cases = {
        {"origin at the centre", 0, 0, {0, 0, 0}, {400, 300, 0}},
        {"x to the right", 0, 0, {3, 0, 0}, {700, 300, 0}},
        {"y upward", 0, 0, {0, 3, 0}, {400, 600, 0}},
        {"from below y runs down", 0, 180, {0, 3, 0}, {400, 0, 0}},
        {"spun 90 degrees", 90, 0, {3, 0, 0}, {400, 600, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Camera c;
        c.Resize(800, 600);
        c.SetRotation(k.spin, k.tilt);
        const Pointf w = c.Project(Pointf(k.world));
        EXPECT_NEAR(w.x, k.window.x, kTol);
        EXPECT_NEAR(w.y, k.window.y, kTol);
    }
}

TEST(Camera, ViewAxesFollowTheOrientationAndScale)
{
    Camera c = ViewFromAbove();
    const tlGL::ViewAxes above = c.GetViewAxes();
    ExpectNear(above.xAxis, Point(1.0 / 3, 0, 0), 1e-6);
    ExpectNear(above.yAxis, Point(0, 1.0 / 3, 0), 1e-6);
    ExpectNear(above.zAxis, Point(0, 0, 1.0 / 3), 1e-6);
    EXPECT_TRUE(above == c.GetViewAxes());

    c.SetRotation(0, 180);
    c.Setup();
    ExpectNear(c.GetToward(), Point(0, 0, -1.0 / 3), 1e-6);

    Camera zoomed = ViewFromAbove();
    zoomed.Zoom(1);
    zoomed.Setup();
    EXPECT_FALSE(zoomed.GetViewAxes() == above) << "a change of zoom alone is a change of view";

    Camera iso;
    iso.SetIsoView();
    EXPECT_EQ(iso.GetRotX(), -45.0);
    EXPECT_EQ(iso.GetRotZ(), 45.0);
}

TEST(Camera, TurnsAboutTheStockCentre)
{
    Camera c;
    c.Resize(800, 600);
    c.SetPivotBox(tl::Bounds(Point(10, 20, 0), Point(30, 40, 10)));
    c.SetRotation(37, -60);
    const Pointf centre = c.Project(Pointf(20, 30, 5));
    EXPECT_NEAR(centre.x, 400, kTol);
    EXPECT_NEAR(centre.y, 300, kTol);
    // Camera distance: the sum of the box's sides, 50.
    EXPECT_NEAR(c.WorldToEye(Point(20, 30, 5)).z, -50.0, kTol);
    c.SetPivotBox(tl::Bounds());
    c.Setup();
    EXPECT_NEAR(c.WorldToEye(Point(0, 0, 0)).z, -10.0, kTol);
}

TEST(Camera, CenterOnAndFitBox)
{
    Camera c = ViewFromAbove();
    c.SetRotation(30, -50);
    c.CenterOn(Point(5, -7, 2));
    c.Setup();
    const Pointf w = c.Project(Pointf(5, -7, 2));
    EXPECT_NEAR(w.x, 400, 1e-3);
    EXPECT_NEAR(w.y, 300, 1e-3);

    // A 20 by 20 square seen from above is limited by its height: the zoom
    // becomes 10 (half the visible height).
    Camera fit = ViewFromAbove();
    fit.FitBox(Point(-10, -10, -10), Point(10, 10, 10));
    EXPECT_NEAR(fit.GetZoom(), 10.0, 1e-4);
    // A wide box is limited by its width: 40 wide fits 4/3 as aspect.
    Camera wide = ViewFromAbove();
    wide.FitBox(Point(-20, -1, 0), Point(20, 1, 0));
    EXPECT_NEAR(wide.GetZoom(), 15.0, 1e-4);
}

TEST(Camera, PanPixelsMovesTheSceneWithTheMouse)
{
    Camera c = ViewFromAbove();
    c.PanPixels(80, 60);
    c.Setup();
    const Pointf w = c.Project(Pointf(0, 0, 0));
    EXPECT_NEAR(w.x, 480, kTol);
    EXPECT_NEAR(w.y, 360, kTol);
}

TEST(Camera, DepthRangeCoversTheSceneAndTheGridSquare)
{
    // Seen from above at distance 10 with zoom 3, the +-100 square's
    // corners at z = +-1 lie at eye depths 10 -+ 1/3.
    Camera empty = ViewFromAbove();
    empty.UpdateDepthRange(tl::Bounds(), 1.0, 100.0);
    EXPECT_NEAR(empty.GetNear(), 10 - 1.0 / 3, 1e-5);
    EXPECT_NEAR(empty.GetFar(), 10 + 1.0 / 3 + 1, 1e-5);

    Camera tall = ViewFromAbove();
    tall.UpdateDepthRange(tl::Bounds(Point(0, 0, -30), Point(1, 1, 60)), 1.0, 100.0);
    EXPECT_NEAR(tall.GetNear(), 10 - 20.0, 1e-4) << "a near plane behind the eye is allowed";
    EXPECT_NEAR(tall.GetFar(), 10 + 10.0 + 1, 1e-4);
}

TEST(Camera, PickRayAndPickOnPlane)
{
    Camera c = ViewFromAbove();
    Point origin, dir;
    ASSERT_TRUE(c.GetPickRay(600, 150, origin, dir));
    ExpectNear(dir, Point(0, 0, -1), 1e-6);
    EXPECT_NEAR(origin.x, 2.0, 1e-4);
    EXPECT_NEAR(origin.y, 1.5, 1e-4);

    struct Case
    {
        std::string name;
        int x;
        int y;
        Point expected;
    };
    const std::vector<Case> cases = {
        {"centre", 400, 300, {0, 0, 0}},
        {"right and up", 600, 150, {2, 1.5, 0}},
        {"top left corner", 0, 0, {-4, 3, 0}},
    };
    const Plane floor(0, 0, 1, 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Point out;
        ASSERT_TRUE(c.PickOnPlane(k.x, k.y, floor, out));
        ExpectNear(out, k.expected, 1e-4);
    }

    // Looking straight down, the pick line lies in a vertical plane through
    // the centre: true, and the output keeps its value.
    Point untouched(7, 7, 7);
    EXPECT_TRUE(c.PickOnPlane(400, 300, Plane(1, 0, 0, 0), untouched));
    EXPECT_EQ(untouched, Point(7, 7, 7));
    // Parallel to the plane but outside it: false.
    EXPECT_FALSE(c.PickOnPlane(600, 300, Plane(1, 0, 0, 0), untouched));
}

TEST(Camera, PickRayTurnsWithTheView)
{
    Camera c;
    c.Resize(800, 600);
    c.SetRotation(0, -90); // a side view: the eye looks along +y
    c.Setup();
    Point origin, dir;
    ASSERT_TRUE(c.GetPickRay(400, 300, origin, dir));
    ExpectNear(dir, Point(0, 1, 0), 1e-6);
    Point hit;
    ASSERT_TRUE(c.PickOnPlane(600, 150, Plane(0, 1, 0, 0), hit));
    ExpectNear(hit, Point(2, 0, 1.5), 1e-4);
}

} // namespace
