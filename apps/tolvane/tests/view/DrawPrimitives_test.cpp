/*
 * Checks the triangles and polylines that the shape builders write into a caller's vector, using
 * plain arithmetic on the coordinates that come back. Many checks index the output by position, so
 * they fix the order in which pieces are emitted as well as their number. Relief triangulation is
 * checked in the same way. The last two tests work through the shared scene registry instead, so
 * they remove the handles they added, and the marker test also puts back the global full-marker
 * setting it switches.
 */
#include "relief/ReliefModel.h"
#include "view/DrawPrimitives.h"
#include "view/GLEngine.h"
#include "view/RenderStandard.h"

#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"
#include "tl/geometry/Transform.h"
#include "tolvane/job/Job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Leaves x out, so the result is a radius only for shapes whose axis is the world X axis, as in
// the cylinder and arrow tests.
double DistanceToXAxis(const Pointf& p)
{
    return std::hypot(p.y, p.z);
}

TEST(DrawPrimitives, CylinderHasSidesAndCapsOfTheGivenRadius)
{
    std::vector<CFace2> tris;
    // With n = 8 the 32 triangles fall into fixed ranges: 0 to 15 are the sides, 16 to 23 the cap
    // at p1 and 24 to 31 the cap at p0. The indices below depend on that order.
    AddCylinder(Point(0, 0, 0), Point(10, 0, 0), 2.0, 8, tris);
    ASSERT_EQ(tris.size(), 32u) << "2 n side and 2 n cap triangles";
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE("side triangle " + std::to_string(i));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(DistanceToXAxis(tris[i][k]), 2.0, 1e-5);
        const Pointf& n = tris[i].Normal();
        EXPECT_NEAR(n.x, 0.0, 1e-6) << "side normals are radial";
        EXPECT_NEAR(n.Length(), 1.0, 1e-6);
    }
    // Caps: the first at p1 faces away from p0, the second at p0 away from p1.
    EXPECT_NEAR(tris[16].Normal().x, 1.0, 1e-6);
    EXPECT_NEAR(tris[16][0].x, 10.0, 1e-6);
    EXPECT_NEAR(tris[24].Normal().x, -1.0, 1e-6);
    EXPECT_NEAR(tris[24][0].x, 0.0, 1e-6);
}

TEST(DrawPrimitives, ArrowShaftAndHead)
{
    std::vector<CFace2> tris;
    // Each capped cone of 60 steps takes 4 x 60 = 240 triangles, the shaft first and the head
    // after it. For a length of 20 and a size of 1.0 the shaft stops at x = 16 and the widest part
    // of the head has radius 2.
    AddArrow(Point(0, 0, 0), Point(20, 0, 0), 1.0, tris);
    ASSERT_EQ(tris.size(), 480u) << "two capped cones of 60 steps";
    double shaftEnd = 0.0;
    double headRadius = 0.0;
    for (std::size_t i = 0; i < 240; ++i)
        for (int k = 0; k < 3; ++k) shaftEnd = std::max(shaftEnd, static_cast<double>(tris[i][k].x));
    for (std::size_t i = 240; i < tris.size(); ++i)
        for (int k = 0; k < 3; ++k) headRadius = std::max(headRadius, DistanceToXAxis(tris[i][k]));
    EXPECT_NEAR(shaftEnd, 16.0, 1e-5);
    EXPECT_NEAR(headRadius, 2.0, 1e-5);
}

TEST(DrawPrimitives, CubeWindsAndPointsInward)
{
    std::vector<CFace2> tris;
    // Three different centre coordinates make a mix-up of axes show: the corners must lie at x -1
    // or 3, y 0 or 4 and z 1 or 5.
    const Point c(1, 2, 3);
    AddCube(c, 4.0, tris);
    ASSERT_EQ(tris.size(), 12u);
    for (std::size_t i = 0; i < tris.size(); ++i) {
        SCOPED_TRACE("triangle " + std::to_string(i));
        const Point a(tris[i][0]), b(tris[i][1]), d(tris[i][2]);
        const Point centroid = (a + b + d) / 3.0;
        const Point n(tris[i].Normal());
        // The two checks work as a pair. Flipping both winding and normal fails this one, and
        // flipping just one of them fails the next.
        EXPECT_GT(n.Dot(c - centroid), 0.0) << "normal towards the centre";
        EXPECT_GT((b - a).Cross(d - a).Dot(n), 0.0) << "winding agrees with the normal";
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(std::abs(tris[i][k].x - c.x), 2.0, 1e-6);
            EXPECT_NEAR(std::abs(tris[i][k].y - c.y), 2.0, 1e-6);
            EXPECT_NEAR(std::abs(tris[i][k].z - c.z), 2.0, 1e-6);
        }
    }
}

TEST(DrawPrimitives, RingStartsWhereTheAxisPerturbationPutsIt)
{
    // The ring's first direction depends on which coordinate is nudged to
    // make a vector that is not parallel to the axis: x for an axis along Y,
    // y for every other axis.
    struct Case
    {
        std::string name;
        Point normal;
        Point firstRingPoint;
    };
    const std::vector<Case> cases = {
        {"axis along Y nudges x", {0, 1, 0}, {-1, 0, 0}},
        {"axis along Z nudges y", {0, 0, 1}, {0, -1, 0}},
        {"axis along X nudges y", {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<CFace2> tris;
        AddDisc(Point(0, 0, 0), k.normal, 1.0, 4, tris);
        ASSERT_EQ(tris.size(), 4u);
        // The third vertex of the first triangle is compared. Four steps put neighbouring ring
        // points a quarter turn apart, so a ring starting at another step cannot pass within the
        // tolerance.
        EXPECT_TRUE(Point(tris[0][2]).IsNear(k.firstRingPoint));
        EXPECT_TRUE(Point(tris[0].Normal()).IsNear(k.normal));
    }
}

TEST(DrawPrimitives, ZeroLengthAxisIsRefused)
{
    std::vector<CFace2> tris;
    // Equal end points give no axis direction. What is thrown is a plain const char*, so a handler
    // for std::exception would not catch it.
    EXPECT_THROW(AddCylinder(Point(1, 1, 1), Point(1, 1, 1), 1.0, 8, tris), const char*);
}

TEST(DrawPrimitives, FlatShapesAndOutlines)
{
    std::vector<CFace2> quad;
    AddQuadXY(Point(0, 0, 5), Point(4, 2, 5), quad);
    ASSERT_EQ(quad.size(), 2u);
    // The second triangle starts at the far corner of the quad, and the normal is +Z.
    EXPECT_EQ(Point(quad[1][0]), Point(4, 2, 5));
    EXPECT_EQ(Point(quad[0].Normal()), Point(0, 0, 1));

    std::vector<CPolylinef> lines;
    AddRectangleOutline(Point(0, 0, 1), Point(4, 2, 1), lines);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].Size(), 5);
    // Points 1 and 3 settle the direction of travel: the outline goes along y first, then x, and
    // the fifth point closes it.
    EXPECT_EQ(Point(lines[0][1]), Point(0, 2, 1));
    EXPECT_EQ(Point(lines[0][3]), Point(4, 0, 1));

    lines.clear();
    AddCrossedRectangle(Point(0, 0, 1), Point(4, 2, 1), lines);
    // Entry 0 is followed by the two middle lines, first the one at x = 4 / 2 = 2, then the one at
    // y = 2 / 2 = 1.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Point(lines[1][0]), Point(2, 0, 1));
    EXPECT_EQ(Point(lines[1][1]), Point(2, 2, 1));
    EXPECT_EQ(Point(lines[2][0]), Point(0, 1, 1));
    EXPECT_EQ(Point(lines[2][1]), Point(4, 1, 1));

    lines.clear();
    AddBoxEdges(Point(0, 0, 0), Point(4, 2, 3), lines);
    // Twelve edges fit in six polylines: a closed loop at the top, a closed loop at the bottom,
    // then four uprights whose ends differ only in z.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].Size(), 5);
    EXPECT_EQ(lines[0][0].z, 3.0f);
    EXPECT_EQ(lines[1][0].z, 0.0f);
    for (int i = 2; i < 6; ++i) {
        ASSERT_EQ(lines[i].Size(), 2);
        EXPECT_EQ(lines[i][0].x, lines[i][1].x);
        EXPECT_EQ(lines[i][0].y, lines[i][1].y);
    }
}

TEST(DrawPrimitives, HatchFillOfASquare)
{
    CPolylinef square;
    for (auto [x, y] : {std::pair{0.f, 0.f}, {10.f, 0.f}, {10.f, 10.f}, {0.f, 10.f}})
        square.AddPoint(x, y, 2.f);
    std::vector<CPolylinef> lines;
    // Measured from the middle line, the hatch lines lie at 0, 2.54 and 5.08 to either side. The
    // next would be at 7.62, beyond the half diagonal of 7.07.
    AddHatchFill(square, 2.54, lines);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].Size(), 5) << "the outline comes first, closed";
    // The square's diagonal is 14.14 long: one side of it crosses the
    // middle, so five hatch lines fit 2.54 apart.
    EXPECT_EQ(lines.size(), 6u);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        SCOPED_TRACE("hatch line " + std::to_string(i));
        ASSERT_EQ(lines[i].Size(), 2);
        const Pointf a = lines[i][0], b = lines[i][1];
        EXPECT_NEAR(std::abs(b.x - a.x), std::abs(b.y - a.y), 1e-4) << "at 45 degrees";
        for (const Pointf& p : {a, b}) {
            // Each end must touch a side of the square, which shows that the lines are clipped to
            // the outline and not merely near it.
            const bool onEdge = std::abs(p.x) < 1e-4 || std::abs(p.x - 10) < 1e-4 || std::abs(p.y) < 1e-4 ||
                                std::abs(p.y - 10) < 1e-4;
            EXPECT_TRUE(onEdge) << p.x << ", " << p.y;
            EXPECT_EQ(p.z, 2.0f);
        }
    }
}

TEST(DrawPrimitives, HatchFillRefusesNothingItCannotFinish)
{
    CPolylinef square(Pointf(0, 0, 0), Pointf(1, 0, 0), Pointf(1, 1, 0), Pointf(0, 1, 0));
    // NaN is listed because every ordered comparison with it is false, so a test such as "spacing
    // <= 0" alone would let it through.
    for (double spacing : {0.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(spacing);
        std::vector<CPolylinef> lines;
        AddHatchFill(square, spacing, lines);
        EXPECT_EQ(lines.size(), 1u) << "the outline alone, and no endless loop";
    }
    std::vector<CPolylinef> none;
    // An empty outline adds nothing at all, not even an empty polyline.
    AddHatchFill(CPolylinef(), 1.0, none);
    EXPECT_TRUE(none.empty());
}

TEST(RenderPass, TriangulateReliefGrid)
{
    struct Case
    {
        std::string name;
        int width;
        int height;
        std::size_t triangles;
    };
    // A grid gives 2 x (width - 1) x (height - 1) triangles: 2 x 2 x 1 = 4 for 3 by 2 points, 2 x
    // 3 x 3 = 18 for 4 by 4. The empty grid needs its own case, since the bare formula would give
    // 2 x -1 x -1 = 2.
    const std::vector<Case> cases = {
        {"3 by 2 points", 3, 2, 4u},
        {"one column", 1, 5, 0u},
        {"empty", 0, 0, 0u},
        {"4 by 4 points", 4, 4, 18u},
    };
    // The x and y steps differ and the height rises with x, so swapped indices change the points,
    // and the upward normals are tested on a slope.
    const auto point = [](int x, int y) { return Point(x * 0.5, y * 0.25, 1.0 + x); };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<CFace2> tris;
        TriangulateRelief(k.width, k.height, point, tris);
        EXPECT_EQ(tris.size(), k.triangles);
        for (const CFace2& t : tris) EXPECT_GT(t.Normal().z, 0.0f) << "faces point up";
    }
    std::vector<CFace2> tris;
    TriangulateRelief(3, 2, point, tris);
    // The first cell is split so that one triangle starts at its corner (0, 0) and the other at
    // the opposite corner (1, 1).
    EXPECT_EQ(Point(tris[0][0]), point(0, 0));
    EXPECT_EQ(Point(tris[1][0]), point(1, 1));

    // A new relief is a grid of 100 by 100 points.
    const tlReliefModel relief;
    std::vector<CFace2> surface;
    TriangulateRelief(relief, surface);
    EXPECT_EQ(surface.size(), 2u * 99 * 99);
    EXPECT_TRUE(Point(surface[1][0]).IsNear(relief.GetGridPoint(1, 1)));
}

TEST(DrawPrimitives, ProgramZeroMarkerEndsWithTheDepthRectangle)
{
    std::shared_ptr<CJob> job = CJob::Create();
    job->SetStock(CRectStock::Make(Point(0, 0, 0), Point(100, 50, 20)));
    job->SetProgramZero(Point(10, 5, 20));
    job->SetMaxDepth(8.0);
    const std::shared_ptr<cam_setup> setup = job->GetSetup(0);
    ASSERT_TRUE(setup);

    scene2::registry& registry = scene2::registry::Get();
    const bool full = GetShowFullProgramZero();
    for (bool fullMarker : {false, true}) {
        for (bool interacting : {false, true}) {
            SCOPED_TRACE(std::string(fullMarker ? "full" : "thin") + (interacting ? ", interacting" : ""));
            SetShowFullProgramZero(fullMarker);
            std::vector<int> handles;
            AddProgramZeroMarker(registry, *job, *setup, interacting, handles);
            // Three axes, eight letter strokes and the rectangle.
            ASSERT_EQ(handles.size(), 12u);
            // The rectangle lies in the program-zero frame at stock top
            // minus the depth plus the drawing offset: 20 - 20 - 8 + 0.0025.
            std::vector<int> last{handles.back()};
            // The bounds cover what is still registered, so the other eleven entries go first and
            // the rectangle is measured alone. In the program-zero frame its x range is 0 - 10 =
            // -10 to 100 - 10 = 90.
            handles.pop_back();
            registry.Remove(handles);
            const tl::Bounds box = registry.GetBounds();
            EXPECT_NEAR(box.GetMin().z, -8 + 0.0025, 1e-5);
            EXPECT_NEAR(box.GetMin().x, -10, 1e-5);
            EXPECT_NEAR(box.GetMax().x, 90, 1e-5);
            registry.Remove(last);
        }
    }
    SetShowFullProgramZero(full);
}

TEST(DrawPrimitives, MarkerOutlivesTheViewEngine)
{
    {
        // Constructing an engine makes it the current one, and leaving this block destroys it, so
        // the axes below are built with no engine to ask for a view direction.
        CGLEngine engine;
        engine.GetCamera().Resize(100, 100);
        engine.GetCamera().Setup();
        EXPECT_EQ(GetCurrentGLEngine(), &engine);
    }
    EXPECT_EQ(GetCurrentGLEngine(), nullptr) << "a destroyed engine is not left behind";
    // The letters then face a view from above.
    std::vector<int> handles;
    AddProgramZeroAxesThin(scene2::registry::Get(), CProgramZero(), handles);
    // Three axes and eight letter strokes, without the depth rectangle that makes the full set
    // twelve.
    EXPECT_EQ(handles.size(), 11u);
    scene2::registry::Get().Remove(handles);
}

} // namespace
