/*
 * Checks the plan-view outlines of a set of objects, which are traced from a cell map and so are
 * exact only to within a few cells. The helpers build prisms over known plan polygons,
 * ComputeModelOutlines turns them into outlines, and the results are compared with those polygons
 * using tolerances counted in cells. Outer outlines are expected counter-clockwise and holes
 * clockwise, and support solids must have no influence at all.
 */
#include "tolvane/model/ModelOutline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Objects = std::vector<std::shared_ptr<tlPolygonObject>>;
using Polygon = std::vector<Point2d>;

constexpr int kResolution = 400;

// A prism over a plan polygon (counter-clockwise) from z0 to z1: both caps
// as a fan from `fan` (an index from which every diagonal lies inside) and
// two faces per side.
std::vector<CFace2> Prism(const Polygon& plan, int fan, double z0, double z1)
{
    std::vector<CFace2> faces;
    const int n = static_cast<int>(plan.size());
    auto at = [&plan](int i, double z) { return Point(plan[i].x, plan[i].y, z); };
    // The fan gives n - 2 triangles per cap and the sides add 2n, so a prism has 4n - 4 triangles:
    // 12 over a rectangle, 20 over the L shape.
    for (int k = 1; k + 1 < n; ++k) {
        const int b = (fan + k) % n;
        const int c = (fan + k + 1) % n;
        faces.emplace_back(at(fan, z1), at(b, z1), at(c, z1), Point(0, 0, 1));
        // The last two corners are swapped against the top cap, so that the winding agrees with
        // the downward normal.
        faces.emplace_back(at(fan, z0), at(c, z0), at(b, z0), Point(0, 0, -1));
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        // For a counter-clockwise plan, the side direction crossed with +z points outward: a
        // bottom side running along (1, 0) gives (0, -1). A clockwise plan would turn the wall
        // normals inward.
        Point normal = (at(j, 0) - at(i, 0)).Cross(Point(0, 0, 1));
        normal.Normalize();
        faces.emplace_back(at(i, z0), at(j, z0), at(j, z1), normal);
        faces.emplace_back(at(i, z0), at(j, z1), at(i, z1), normal);
    }
    return faces;
}

Polygon Rect(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

std::shared_ptr<tlPolygonObject> Object(std::vector<CFace2> faces, int type = tlPolygonObject::TYPE_NORMAL)
{
    return std::make_shared<tlPolygonObject>(type, std::move(faces));
}

std::shared_ptr<tlPolygonObject> Block(const Polygon& plan, double z0 = 0, double z1 = 10,
                                       int type = tlPolygonObject::TYPE_NORMAL)
{
    // The caps are fanned from corner 0, which suits any convex plan; a plan with an inner corner
    // should go through Prism with a chosen index.
    return Object(Prism(plan, 0, z0, z1), type);
}

// A horizontal plate [0, 10]^2 at z = 1 with the square hole [4, 6]^2,
// as eight loose triangles.
std::shared_ptr<tlPolygonObject> PlateWithHole()
{
    std::vector<CFace2> faces;
    auto quad = [&faces](double x0, double y0, double x1, double y1) {
        const Point up(0, 0, 1);
        faces.emplace_back(Point(x0, y0, 1), Point(x1, y0, 1), Point(x1, y1, 1), up);
        faces.emplace_back(Point(x0, y0, 1), Point(x1, y1, 1), Point(x0, y1, 1), up);
    };
    quad(0, 0, 10, 4);
    quad(0, 6, 10, 10);
    // The narrow strips meet the wide ones along part of a side only, so (4, 4) is a corner here
    // but a mid-side point there. The hole can therefore be found from the covered area, not from
    // matching triangle edges.
    quad(0, 4, 4, 6);
    quad(6, 4, 10, 6);
    return Object(faces);
}

// Takes the least distance over all sides, with the index wrapping so that the last corner joins
// the first. An empty polygon gives infinity, which fails any tolerance.
double DistanceToBoundary(const Polygon& polygon, const Point2d& p)
{
    double best = INFINITY;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        Point2d closest;
        const double d2 = ClosestPointOnSegment2d(polygon[i], polygon[(i + 1) % polygon.size()], p, closest);
        best = std::min(best, std::sqrt(d2));
    }
    return best;
}

// The outline hugs `polygon`: every outline point lies near its boundary and
// every corner of it has an outline point nearby.
void ExpectFollows(const CPolyline2d& outline, const Polygon& polygon, double tolerance)
{
    for (const Point2d& p : outline.GetPoints())
        EXPECT_LE(DistanceToBoundary(polygon, p), tolerance) << p.x << ", " << p.y;
    // The loop above would accept an outline that covers only one stretch of the boundary. Asking
    // for a point near each corner rules that out.
    for (const Point2d& corner : polygon) {
        double nearest = INFINITY;
        for (const Point2d& p : outline.GetPoints()) nearest = std::min(nearest, p.Distance(corner));
        EXPECT_LE(nearest, tolerance) << "corner " << corner.x << ", " << corner.y;
    }
    // The outline is closed by implication: its first point must not be repeated at the end.
    EXPECT_FALSE(outline.Front().IsNear(outline.Back()));
}

// Size of one map cell for a model whose longer plan side is `side`. A side of 10 gives 10.4 / 400
// = 0.026, so a tolerance of two cells is 0.052.
double CellOf(double side)
{
    return (side + 0.4) / kResolution;
}

TEST(ModelOutlineTest, CubeAndLShapeGiveOneCounterClockwiseOutline)
{
    struct Case
    {
        std::string name;
        Polygon plan;
        int fan;
        double area;
    };
    // For the L shape the fan starts at index 3, the inner corner (10, 10), from which both arms
    // can be reached without leaving the plan.
    const std::vector<Case> cases = {
        {"cube", Rect(0, 0, 10, 10), 0, 100.0},
        {"L shape", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, 3, 300.0},
        {"offset box", Rect(-35, 12, -5, 17), 0, 150.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto object = Object(Prism(c.plan, c.fan, -3, 7));
        const tl::Bounds box = object->GetBounds();
        const double cell = CellOf(std::max(box.GetSize().x, box.GetSize().y));
        const std::vector<CPolyline2d> outlines = ComputeModelOutlines({object}, kResolution);
        ASSERT_EQ(outlines.size(), 1u);
        EXPECT_EQ(outlines[0].GetOrientation(), 1);
        ExpectFollows(outlines[0], c.plan, 2 * cell);
        // A straight side is one segment after simplification.
        EXPECT_LE(outlines[0].Size(), static_cast<int>(c.plan.size()) + 1);
        // The allowance equals a band two cells wide along the perimeter of the bounding box. For
        // the cube it is 4 * 0.026 * 20 = 2.08 on an area of 100.
        EXPECT_NEAR(outlines[0].Area(), c.area, 4 * cell * (box.GetSize().x + box.GetSize().y));
    }
}

TEST(ModelOutlineTest, HolesGapsAndOverlaps)
{
    struct Case
    {
        std::string name;
        Objects objects;
        int counterClockwise;
        int clockwise;
    };
    // The gap between the blocks is 1 wide, about 38 cells of 0.026, so it cannot close through
    // the rounding to cells.
    const std::vector<Case> cases = {
        {"plate with a hole", {PlateWithHole()}, 1, 1},
        {"two blocks with a gap", {Block(Rect(0, 0, 4, 10)), Block(Rect(5, 0, 10, 10))}, 2, 0},
        {"two overlapping blocks", {Block(Rect(0, 0, 6, 10)), Block(Rect(5, 2, 10, 8))}, 1, 0},
        {"a cap counts",
         {Block(Rect(0, 0, 4, 10)), Block(Rect(5, 0, 10, 10), 0, 1, tlPolygonObject::TYPE_CAP)},
         2,
         0},
        {"a support solid does not",
         {Block(Rect(0, 0, 4, 10)), Block(Rect(5, 0, 10, 10), 0, 10, tlPolygonObject::TYPE_SUPPORT)},
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CPolyline2d> outlines = ComputeModelOutlines(c.objects, kResolution);
        int ccw = 0;
        int cw = 0;
        for (const CPolyline2d& outline : outlines) {
            ccw += outline.GetOrientation() == 1 ? 1 : 0;
            cw += outline.GetOrientation() == -1 ? 1 : 0;
        }
        EXPECT_EQ(ccw, c.counterClockwise);
        EXPECT_EQ(cw, c.clockwise);
        // The total must equal the two counts together, so an outline whose orientation is neither
        // 1 nor -1 fails here.
        EXPECT_EQ(outlines.size(), static_cast<std::size_t>(c.counterClockwise + c.clockwise));
    }

    const std::vector<CPolyline2d> plate = ComputeModelOutlines({PlateWithHole()}, kResolution);
    ASSERT_EQ(plate.size(), 2u);
    // Picks the hole by its orientation, since the order of the outlines is not something to rely
    // on.
    const CPolyline2d& hole = plate[0].GetOrientation() == -1 ? plate[0] : plate[1];
    // Drawn triangle sides cover the cells they touch, so a hole shrinks by
    // up to a cell on each side besides the half-cell of tracing.
    ExpectFollows(hole, Rect(4, 4, 6, 6), 3 * CellOf(10));
}

TEST(ModelOutlineTest, SupportSolidNeitherAddsAnOutlineNorWidensTheMap)
{
    const auto part = Block(Rect(0, 0, 10, 10));
    // If this solid counted toward the map, the longer side would grow from 10 to 102 and a cell
    // from 0.026 to 0.256. Every outline point would shift, which the exact comparison below would
    // show.
    const auto support = Block(Rect(100, 0, 102, 2), -5, 30, tlPolygonObject::TYPE_SUPPORT);
    const std::vector<CPolyline2d> alone = ComputeModelOutlines({part}, kResolution);
    const std::vector<CPolyline2d> withSupport = ComputeModelOutlines({support, part}, kResolution);
    ASSERT_EQ(alone.size(), 1u);
    ASSERT_EQ(withSupport.size(), 1u);
    ASSERT_EQ(withSupport[0].Size(), alone[0].Size());
    for (int i = 0; i < alone[0].Size(); ++i) EXPECT_EQ(withSupport[0][i], alone[0][i]);
    // The objects are only read.
    EXPECT_EQ(support->GetType(), tlPolygonObject::TYPE_SUPPORT);
    EXPECT_EQ(part->GetTriangleCount(), 12);
}

TEST(ModelOutlineTest, NothingToDrawOrTooLargeAMapGivesNoOutline)
{
    struct Case
    {
        std::string name;
        Objects objects;
        int resolution;
    };
    const auto support = Block(Rect(0, 0, 1, 1), 0, 1, tlPolygonObject::TYPE_SUPPORT);
    // Each case must end in an empty list. That includes a resolution of INT_MAX, where a failed
    // allocation must not reach the caller as an exception.
    const std::vector<Case> cases = {
        {"no objects", {}, kResolution},
        {"supports only", {support}, kResolution},
        {"object without triangles", {std::make_shared<tlPolygonObject>(0)}, kResolution},
        {"map beyond memory", {Block(Rect(0, 0, 10, 10))}, INT_MAX},
        {"zero resolution", {Block(Rect(0, 0, 10, 10))}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ComputeModelOutlines(c.objects, c.resolution).empty());
    }
}

} // namespace
