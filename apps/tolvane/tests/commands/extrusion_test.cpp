/*
 * Checks how flat outlines become triangles and solids: first the tessellator that fills contours,
 * then the functions that extrude outlines into closed bodies, and last the slab and the unit
 * texts made for a drawing. A polygon passes through BeginPolygon, AddContour for its outlines and
 * EndPolygon, in that order. The tessellator is one shared object whose triangle list grows until
 * it is cleared, so the tests empty it and check that the extruding functions leave it empty.
 * Results are judged largely by area, centroids, shared edges and volume, which do not depend on
 * how GLU splits a shape.
 */
#include "commands/extrusion.h"

#include "commands/CCMDExtrude2D.h"
#include "commands/slab_checks.h"

#include "tolvane/model/PolygonModel2.h"

#include <GL/glu.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Triangle = PolygonTessellator::Triangle;

// The points are taken in the given order and the loop is not closed: the edge from the last point
// to the first is implied unless the caller repeats the first point.
CPolyline Loop(const std::vector<std::pair<double, double>>& xy, double z = 0.0)
{
    CPolyline loop;
    for (const auto& [x, y] : xy) loop.AddPoint(x, y, z);
    return loop;
}

// Counter-clockwise square [x0, x1] x [y0, y1]; clockwise when `cw`.
CPolyline Square(double x0, double y0, double x1, double y1, bool cw = false)
{
    CPolyline loop = Loop({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    if (cw) loop.Reverse();
    return loop;
}

// Half the length of the cross product, so never negative and blind to the winding. The corners
// (0,0,0), (1,0,0), (1,1,0) give 0.5.
double Area3d(const Triangle& t)
{
    return 0.5 * (t[1] - t[0]).Cross(t[2] - t[0]).Length();
}

// As the areas carry no sign, triangles lying on top of each other add up and do not cancel, so a
// region covered twice shows as too much area.
double TotalArea(const std::vector<Triangle>& triangles)
{
    double area = 0.0;
    for (const Triangle& t : triangles) area += Area3d(t);
    return area;
}

// The centroid of a triangle with any area lies strictly inside it, so it tells which region the
// triangle belongs to even when its corners lie on the border.
Point Centroid(const Triangle& t)
{
    return (t[0] + t[1] + t[2]) / 3.0;
}

// Compares with IsNear, because a corner computed at a crossing need not match the expected point
// bit for bit.
bool IsCorner(const std::vector<Triangle>& triangles, const Point& p)
{
    for (const Triangle& t : triangles)
        for (const Point& v : t)
            if (v.IsNear(p)) return true;
    return false;
}

// Each test starts and ends with an empty triangle list and the odd rule, as
// every user of the shared tessellator does.
class TessellatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Points to the shared object, which the fixture does not own and must not delete.
        tess = GetTessellator();
        tess->triangles.clear();
        tess->SetWindingRule(GLU_TESS_WINDING_ODD);
    }
    // GoogleTest runs this after a failed ASSERT too, so a test that stops half-way does not pass
    // its triangles or its rule on to the next user.
    void TearDown() override
    {
        tess->triangles.clear();
        tess->SetWindingRule(GLU_TESS_WINDING_ODD);
    }

    // Runs one whole polygon and takes its triangles out of the shared list, so calls in a row do
    // not mix. The list must be empty beforehand, or older triangles come back as part of the
    // result. What AddContour returns is ignored, since some tests pass contours that it refuses.
    std::vector<Triangle> Tessellate(const std::vector<CPolyline>& contours)
    {
        tess->BeginPolygon();
        for (const CPolyline& c : contours) tess->AddContour(c);
        tess->EndPolygon();
        EXPECT_EQ(tess->GetVertexRecordCount(), 0u);
        std::vector<Triangle> result = tess->triangles;
        tess->triangles.clear();
        return result;
    }

    PolygonTessellator* tess = nullptr;
};

TEST_F(TessellatorTest, TessellatesPolygonsIntoTrianglesCoveringTheirArea)
{
    struct Case
    {
        std::string name;
        std::vector<CPolyline> contours;
        // Zero means that the count is not checked, as for the overlapping squares, where just the
        // area is compared.
        std::size_t triangles;
        double area;
    };
    CPolyline closedSquare = Square(0, 0, 1, 1);
    closedSquare.AddPoint(0, 0, 0);
    // An outline of n corners splits into n - 2 triangles, so the L gives 6 - 2 = 4. A hole adds
    // two, so the ring gives 8 + 2 - 2 = 8. The areas: the L is 4 - 1 = 3, the ring 16 - 4 = 12,
    // the overlapping squares 4 + 4 - 2 * 1 = 6, and the bow tie two triangles of area 1 that meet
    // at (1, 1).
    const std::vector<Case> cases = {
        {"square", {Square(0, 0, 1, 1)}, 2, 1.0},
        {"square with repeated closing point", {closedSquare}, 2, 1.0},
        {"clockwise square", {Square(0, 0, 1, 1, true)}, 2, 1.0},
        {"L shape", {Loop({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})}, 4, 3.0},
        {"square with square hole", {Square(0, 0, 4, 4), Square(1, 1, 3, 3, true)}, 8, 12.0},
        {"hole given counter-clockwise too", {Square(0, 0, 4, 4), Square(1, 1, 3, 3)}, 8, 12.0},
        {"square with a point on a side", {Loop({{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}})}, 2, 1.0},
        // Odd winding leaves the 1 x 1 overlap of two 2 x 2 squares empty.
        {"overlapping squares", {Square(0, 0, 2, 2), Square(1, 1, 3, 3)}, 0, 6.0},
        {"bow tie", {Loop({{0, 0}, {2, 2}, {2, 0}, {0, 2}})}, 2, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Triangle> triangles = Tessellate(c.contours);
        if (c.triangles > 0) {
            EXPECT_EQ(triangles.size(), c.triangles);
        }
        EXPECT_NEAR(TotalArea(triangles), c.area, 1e-9);
    }
}

// The area alone would not show where the gap is. Here no triangle may have its centroid inside
// the hole or the overlap.
TEST_F(TessellatorTest, HoleAndOverlapStayEmpty)
{
    const std::vector<Triangle> ring = Tessellate({Square(0, 0, 4, 4), Square(1, 1, 3, 3, true)});
    for (const Triangle& t : ring) {
        const Point c = Centroid(t);
        EXPECT_FALSE(c.x > 1 && c.x < 3 && c.y > 1 && c.y < 3) << c.x << ", " << c.y;
    }

    // The crossings (2, 1) and (1, 2) are vertices made by the combine
    // callback; they are corners of the result and their records are freed.
    const std::vector<Triangle> overlap = Tessellate({Square(0, 0, 2, 2), Square(1, 1, 3, 3)});
    for (const Triangle& t : overlap) {
        const Point c = Centroid(t);
        EXPECT_FALSE(c.x > 1 && c.x < 2 && c.y > 1 && c.y < 2) << c.x << ", " << c.y;
    }
    EXPECT_TRUE(IsCorner(overlap, Point(2, 1, 0)));
    EXPECT_TRUE(IsCorner(overlap, Point(1, 2, 0)));
}

// The second point lies 0.00005 off the line from (0, 0) to (1, 0), which still counts as on it.
// If it were kept, the five corners would give three triangles instead of two.
TEST_F(TessellatorTest, PointOnAStraightSideIsRemovedBeforeTessellation)
{
    const std::vector<Triangle> triangles =
        Tessellate({Loop({{0, 0}, {0.5, 0.00005}, {1, 0}, {1, 1}, {0, 1}})});
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_FALSE(IsCorner(triangles, Point(0.5, 0.00005, 0)));
}

// Each contour must be refused by AddContour, first alone and then beside a good square. The
// refusal covers the whole contour: in the NaN and infinity rows the other three points would
// still form a triangle, yet nothing may be added.
TEST_F(TessellatorTest, DegenerateContoursAddNothingAndLeaveNoRecords)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::string name;
        CPolyline contour;
    };
    const std::vector<Case> cases = {
        {"empty", CPolyline()},
        {"one point", Loop({{1, 1}})},
        {"two distinct points", Loop({{0, 0}, {1, 0}})},
        {"there and back", Loop({{0, 0}, {1, 0}, {0, 0}})},
        {"two points repeated", Loop({{0, 0}, {1, 0}, {0, 0}, {1, 0}, {0, 0}})},
        {"one point repeated", Loop({{2, 2}, {2, 2}, {2, 2}, {2, 2}})},
        {"points within the nearness tolerance", Loop({{0, 0}, {1, 0}, {1, 1e-6}, {1e-6, 0}})},
        {"collinear", Loop({{0, 0}, {1, 0}, {2, 0}, {3, 0}})},
        {"NaN coordinate", Loop({{0, 0}, {1, 0}, {nan, 1}, {0, 1}})},
        {"infinite coordinate", Loop({{0, 0}, {inf, 0}, {1, 1}, {0, 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tess->BeginPolygon();
        EXPECT_FALSE(tess->AddContour(c.contour));
        EXPECT_EQ(tess->GetVertexRecordCount(), 0u);
        // The polygon ends here without a single accepted contour, which must be harmless.
        tess->EndPolygon();
        EXPECT_TRUE(tess->triangles.empty());

        // Beside a good contour it changes nothing.
        const std::vector<Triangle> withSquare = Tessellate({Square(5, 5, 6, 6), c.contour});
        // The count catches a stray triangle of zero area, which the total area below would miss.
        EXPECT_EQ(withSquare.size(), 2u);
        EXPECT_NEAR(TotalArea(withSquare), 1.0, 1e-9);
    }
}

TEST_F(TessellatorTest, ZeroAreaContoursDoNotBreakTheTessellator)
{
    // Three or more distinct collinear points that double back survive the
    // cleaning and reach GLU; it must come back with no area and the
    // tessellator must stay usable.
    const std::vector<CPolyline> contours = {
        Loop({{0, 0}, {2, 0}, {1, 0}}),
        Loop({{0, 0}, {3, 0}, {1, 0}, {2, 0}}),
        Loop({{0, 0}, {1, 1}, {3, 3}, {2, 2}}, 1.0),
    };
    for (const CPolyline& contour : contours) {
        tess->BeginPolygon();
        // Accepted, unlike the collinear row of the refused contours, whose points run in one
        // direction and do not double back.
        EXPECT_TRUE(tess->AddContour(contour));
        tess->EndPolygon();
        EXPECT_EQ(tess->GetVertexRecordCount(), 0u);
        // Triangles without area are allowed here, so their number is not checked.
        EXPECT_NEAR(TotalArea(tess->triangles), 0.0, 1e-9);
        // Needed before the next line, because Tessellate() returns everything in the shared list.
        tess->triangles.clear();
        EXPECT_EQ(Tessellate({Square(0, 0, 1, 1)}).size(), 2u);
    }
}

// GLU keeps pointers to the vertex data until the polygon ends, so the records must outlive
// AddContour: 4 + 4 = 8 before EndPolygon and none after it.
TEST_F(TessellatorTest, VertexRecordsLiveUntilTheEndOfThePolygon)
{
    tess->BeginPolygon();
    EXPECT_TRUE(tess->AddContour(Square(0, 0, 1, 1)));
    EXPECT_TRUE(tess->AddContour(Square(2, 2, 3, 3)));
    EXPECT_EQ(tess->GetVertexRecordCount(), 8u);
    tess->EndPolygon();
    EXPECT_EQ(tess->GetVertexRecordCount(), 0u);
    EXPECT_EQ(tess->triangles.size(), 4u);

    // A polygon that was never ended is dropped by the next BeginPolygon,
    // records included, and the next polygon is unaffected by it.
    tess->triangles.clear();
    tess->BeginPolygon();
    tess->AddContour(Square(0, 0, 10, 10));
    EXPECT_EQ(tess->GetVertexRecordCount(), 4u);
    // The BeginPolygon inside Tessellate() has to drop the unfinished square. If it were still
    // there, the odd rule would leave 100 - 1 = 99 as the area instead of 1.
    const std::vector<Triangle> next = Tessellate({Square(0, 0, 1, 1)});
    EXPECT_EQ(next.size(), 2u);
    EXPECT_NEAR(TotalArea(next), 1.0, 1e-9);
}

TEST_F(TessellatorTest, TrianglesAccumulateAndTheCallersPolylineIsUnchanged)
{
    // Holds a point on a straight side and a repeated closing point, the two things that are
    // cleaned away before tessellation. Cleaning the caller's loop in place would shrink it from
    // six points to four.
    const CPolyline square = Loop({{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
    const CPolyline copy = square;
    tess->BeginPolygon();
    tess->AddContour(square);
    tess->EndPolygon();
    tess->BeginPolygon();
    tess->AddContour(Square(10, 10, 12, 12));
    tess->EndPolygon();

    ASSERT_EQ(tess->triangles.size(), 4u);
    // The squares lie far apart, so the centroids show that the first polygon's triangles come
    // first and the second's are appended after them.
    for (int i = 0; i < 2; ++i) EXPECT_LE(Centroid(tess->triangles[i]).x, 1.0);
    for (int i = 2; i < 4; ++i) EXPECT_GE(Centroid(tess->triangles[i]).x, 10.0);
    ASSERT_EQ(square.Size(), copy.Size());
    for (int i = 0; i < square.Size(); ++i) EXPECT_EQ(square[i], copy[i]);
}

TEST_F(TessellatorTest, FloatLoopInATiltedPlaneKeepsItsHeights)
{
    // A loop in the plane z = x + 2 y, as the capping of a mesh boundary
    // hands over; the closing point repeats the first.
    CPolylinef loop;
    const std::vector<std::pair<float, float>> xy = {{0, 0}, {2, 0}, {2, 1}, {1, 2}, {0, 1}, {0, 0}};
    for (const auto& [x, y] : xy) loop.AddPoint(x, y, x + 2 * y);
    tess->BeginPolygon();
    EXPECT_TRUE(tess->AddContour(loop));
    // Six points go in and five records are made, because the repeated closing point is dropped.
    EXPECT_EQ(tess->GetVertexRecordCount(), 5u);
    tess->EndPolygon();

    ASSERT_EQ(tess->triangles.size(), 3u);
    double planArea = 0.0;
    for (const Triangle& t : tess->triangles) {
        // Each corner must still satisfy the plane's equation, so the heights are neither
        // flattened nor mixed up between points.
        for (const Point& v : t) EXPECT_NEAR(v.z, v.x + 2 * v.y, 1e-6);
        // The area seen along z. Area3d would measure in the tilted plane, where the same region
        // is larger by the square root of 6, about 7.35 instead of 3.
        planArea += 0.5 * std::fabs((t[1] - t[0]).CrossZ(t[2] - t[0]));
    }
    EXPECT_NEAR(planArea, 3.0, 1e-6);
}

// --- ExtrudeLoops ----------------------------------------------------------

std::tuple<float, float, float> Key(const Pointf& p)
{
    // Corners match only if all three floats are equal, so a wall that misses its cap by a
    // rounding error counts as an open edge.
    return {p.x, p.y, p.z};
}

// Every undirected edge is shared by exactly two faces, and each directed
// edge appears once: a closed, consistently oriented surface.
void ExpectClosedAndConsistent(const tlPolygonObject& object)
{
    using VertexKey = std::tuple<float, float, float>;
    // The key keeps the direction, so an edge from a to b and the same edge from b to a are two
    // entries.
    std::map<std::pair<VertexKey, VertexKey>, int> directed;
    for (int i = 0; i < object.GetTriangleCount(); ++i) {
        const CFace2& f = object.GetTriangle(i);
        for (int k = 0; k < 3; ++k) ++directed[{Key(f[k]), Key(f[(k + 1) % 3])}];
    }
    for (const auto& [edge, count] : directed) {
        // A count of two means a doubled face or two neighbours wound in opposite senses. A
        // missing reverse edge means a gap in the surface.
        EXPECT_EQ(count, 1);
        const auto reverse = directed.find({edge.second, edge.first});
        EXPECT_TRUE(reverse != directed.end() && reverse->second == 1);
    }
}

// Signed volume by the divergence theorem; positive when faces point out.
double SignedVolume(const tlPolygonObject& object)
{
    double volume = 0.0;
    for (int i = 0; i < object.GetTriangleCount(); ++i) {
        const CFace2& f = object.GetTriangle(i);
        // The signed volume of the tetrahedron between the face and the origin. What lies outside
        // the body cancels only on a closed surface, so the tests check the edges before they use
        // the sum.
        volume += Point(f[0]).Dot(Point(f[1]).Cross(Point(f[2]))) / 6.0;
    }
    return volume;
}

TEST(ExtrudeLoopsTest, UnitSquareGivesCapsAndOutwardWalls)
{
    const auto object = ExtrudeLoops({Square(0, 0, 1, 1)}, 1.0f, 0.0f);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetType(), tlPolygonObject::TYPE_NORMAL);
    // Two triangles for each cap and two for each of the four sides: 2 + 2 + 4 * 2 = 12.
    ASSERT_EQ(object->GetTriangleCount(), 12);

    int top = 0;
    int bottom = 0;
    for (int i = 0; i < object->GetTriangleCount(); ++i) {
        const CFace2& f = object->GetTriangle(i);
        SCOPED_TRACE(i);
        EXPECT_TRUE(f.CheckOrder());
        const Point n(f.Normal());
        const Point c = (Point(f[0]) + Point(f[1]) + Point(f[2])) / 3.0;
        // The faces of an upright prism have normals that are either vertical or level, so any
        // limit between 0 and 1 sorts caps from walls.
        if (n.z > 0.5) {
            ++top;
            EXPECT_FLOAT_EQ(c.z, 1.0f);
        } else if (n.z < -0.5) {
            ++bottom;
            EXPECT_FLOAT_EQ(c.z, 0.0f);
        } else {
            // A wall's normal points away from the square's centre.
            EXPECT_GT(n.Dot(c - Point(0.5, 0.5, c.z)), 0.0);
        }
    }
    EXPECT_EQ(top, 2);
    EXPECT_EQ(bottom, 2);
    ExpectClosedAndConsistent(*object);
    EXPECT_NEAR(SignedVolume(*object), 1.0, 1e-6);
}

TEST(ExtrudeLoopsTest, GivesClosedSolidsOfTheRightVolume)
{
    struct Case
    {
        std::string name;
        std::vector<CPolyline> loops;
        float top;
        float bottom;
        double volume;
    };
    // Volume is the enclosed area times the height between bottom and top. The ring gives 84 * (5
    // - 2) = 252, the L gives 3 * (0.5 + 1.5) = 6 and the two squares (1 + 4) * 1 = 5.
    const std::vector<Case> cases = {
        {"square with hole",
         {Square(0, 0, 10, 10), Square(3, 3, 7, 7, true)},
         5.0f,
         2.0f,
         (100.0 - 16.0) * 3.0},
        {"L shape", {Loop({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})}, 0.5f, -1.5f, 3.0 * 2.0},
        {"two separate squares", {Square(0, 0, 1, 1), Square(5, 0, 7, 2)}, 1.0f, 0.0f, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto object = ExtrudeLoops(c.loops, c.top, c.bottom);
        ASSERT_TRUE(object);
        ExpectClosedAndConsistent(*object);
        EXPECT_NEAR(SignedVolume(*object), c.volume, 1e-4);
    }

    // Caps of 8 triangles each, walls of 2 triangles per edge of both loops.
    EXPECT_EQ(ExtrudeLoops(cases[0].loops, 1.0f, 0.0f)->GetTriangleCount(), 8 * 2 + 2 * 8);
}

TEST(ExtrudeLoopsTest, LeavesTheSharedTriangleListEmpty)
{
    // Emptied first, so that anything found afterwards was left by ExtrudeLoops.
    GetTessellator()->triangles.clear();
    ExtrudeLoops({Loop({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})}, 1.0f, 0.0f);
    EXPECT_TRUE(GetTessellator()->triangles.empty());
    EXPECT_EQ(GetTessellator()->GetVertexRecordCount(), 0u);
}

// --- ExtrudeClosedCurves and the drawing slab --------------------------------

// A circle of `n` points, counter-clockwise unless `cw`.
CPolyline Circle(double cx, double cy, double r, int n, bool cw = false)
{
    CPolyline loop;
    // Stops before a full turn, so the first point is not repeated at the end.
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        loop.AddPoint(cx + r * std::cos(a), cy + r * std::sin(a), 0.0);
    }
    if (cw) loop.Reverse();
    return loop;
}

// Area of the regular polygon that Circle() draws, made of n triangles with two sides of length r.
// It is less than the circle's: for 64 points and radius 5 about 78.41 against 78.54, a gap the
// volume check would notice.
double PolygonArea(int n, double r)
{
    return 0.5 * n * r * r * std::sin(2.0 * M_PI / n);
}

using slabcheck::ExpectClosed;
using slabcheck::IsCap;
using slabcheck::SlabVolume;

TEST(ExtrudeClosedCurvesTest, BuildsClosedSlabsOfTheRightVolume)
{
    struct Case
    {
        std::string name;
        std::vector<CPolyline> curves;
        double thickness;
        int wallPoints; // the points of the outlines whose walls face out
        double volume;
    };
    // The odd rule fills the island again: 900 - 400 + 100 = 600, times 1.5 gives a volume of 900.
    // Its three squares have 3 * 4 = 12 wall points.
    const std::vector<Case> cases = {
        {"square", {Square(0, 0, 10, 10)}, 2.0, 4, 200.0},
        {"rectangle with a round hole",
         {Square(0, 0, 40, 20), Circle(20, 10, 5, 64, true)},
         3.0,
         4 + 64,
         (800.0 - PolygonArea(64, 5)) * 3.0},
        {"island inside a hole",
         {Square(0, 0, 30, 30), Square(5, 5, 25, 25, true), Square(10, 10, 20, 20)},
         1.5,
         12,
         (900.0 - 400.0 + 100.0) * 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CFace2> faces;
        ExtrudeClosedCurves(c.curves, faces, c.thickness);
        ExpectClosed(faces);
        // The tolerance scales with the volume, one part in a million.
        EXPECT_NEAR(SlabVolume(faces), c.volume, 1e-6 * c.volume);

        int caps = 0;
        for (std::size_t i = 0; i < faces.size(); ++i) {
            const CFace2& f = faces[i];
            EXPECT_TRUE(f.CheckOrder()) << i;
            if (!IsCap(f)) continue;
            // Caps come in pairs: bottom at 0 facing up, then top facing down.
            const bool bottom = caps % 2 == 0;
            // Counts caps only, so walls between them do not upset the pairing of bottom and top.
            ++caps;
            EXPECT_FLOAT_EQ(f.Normal().z, bottom ? 1.0f : -1.0f) << i;
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(f[k].z, bottom ? 0.0f : static_cast<float>(c.thickness));
        }
        // Each outline point starts one edge and each edge has two wall triangles, so the
        // rectangle with the round hole needs 2 * 68 = 136.
        EXPECT_EQ(faces.size() - static_cast<std::size_t>(caps), 2u * static_cast<std::size_t>(c.wallPoints));
        EXPECT_TRUE(GetTessellator()->triangles.empty());
    }
}

TEST(ExtrudeClosedCurvesTest, CurvesThatEncloseNothingAddNoCaps)
{
    struct Case
    {
        std::string name;
        std::vector<CPolyline> curves;
        std::size_t caps;
        std::size_t walls;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, 0, 0},
        {"two points", {Loop({{0, 0}, {1, 0}})}, 0, 0},
        // The odd rule cancels an outline drawn twice; both copies get walls.
        {"one outline twice", {Square(0, 0, 1, 1), Square(0, 0, 1, 1)}, 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The face put in beforehand must survive, which is why the sizes below include 1 and the
        // loop starts at index 1. The outline drawn twice gives 1 + 2 * 4 * 2 = 17 faces.
        std::vector<CFace2> faces(1, CFace2()); // appended to
        ExtrudeClosedCurves(c.curves, faces, 1.0);
        ASSERT_EQ(faces.size(), 1 + c.caps + c.walls);
        for (std::size_t i = 1; i < faces.size(); ++i) EXPECT_FALSE(IsCap(faces[i]));
    }
}

TEST(DrawingSlabTest, OneTwoDimensionalObjectWithTwoEdgesPerOutline)
{
    // The last curve has two points and encloses nothing, yet it gets its pair of edges too: three
    // curves with two edges each make six.
    const std::vector<CPolyline> curves = {Square(0, 0, 40, 20), Circle(20, 10, 5, 32, true),
                                           Loop({{50, 0}, {51, 0}})};
    const auto model = MakeDrawingSlab(curves, 3.0);
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->Is2D());
    ASSERT_EQ(model->GetObjectCount(), 1);
    const auto object = model->GetObjects()[0];
    EXPECT_EQ(object->GetType(), tlPolygonObject::TYPE_NORMAL);
    EXPECT_TRUE(object->GetOpenChains().empty());
    const std::vector<CPolylinef> edges = object->GetClosedLoops();
    ASSERT_EQ(edges.size(), 6u);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        SCOPED_TRACE(i);
        const CPolylinef& edge = edges[i];
        // Edges come in pairs in the order of the curves, bottom before top, so edges 2 and 3
        // belong to curve 1. Each is closed by repeating its first point, hence one point more:
        // five for the square.
        EXPECT_EQ(edge.Size(), curves[i / 2].Size() + 1);
        EXPECT_TRUE(edge.Front() == edge.Back());
        for (int k = 0; k < edge.Size(); ++k) EXPECT_FLOAT_EQ(edge[k].z, i % 2 == 0 ? 0.0f : 3.0f);
    }
    const tl::Bounds bounds = object->GetBounds();
    // Stays 40 although the two-point curve reaches x = 51, so that curve does not count towards
    // the bounds.
    EXPECT_NEAR(bounds.GetSize().x, 40, 1e-5);
    EXPECT_NEAR(bounds.GetSize().z, 3, 1e-5);

    // With no curve that encloses an area there is no model at all, and the caller gets null.
    EXPECT_FALSE(MakeDrawingSlab({Loop({{0, 0}, {1, 0}})}, 3.0));
}

TEST(DrawingSlabTest, UnitChoicesShowTheSizeUnderEitherReading)
{
    using Choices = std::array<std::string, 2>;
    // The flag selects the unit of the text, and each choice reads the same numbers differently.
    // Read as inches and shown in mm, 100 becomes 100 * 25.4 = 2540. Read as mm and shown in
    // inches, it becomes 100 / 25.4, rounded to 3.94.
    EXPECT_EQ(DrawingUnitChoices(100, 50, true),
              (Choices{"File is MM: (100.00, 50.00 mm)", "File is Inch: (2540.00, 1270.00 mm)"}));
    EXPECT_EQ(DrawingUnitChoices(100, 50, false),
              (Choices{"File is MM: (3.94, 1.97 in)", "File is Inch: (100.00, 50.00 in)"}));
}

} // namespace
