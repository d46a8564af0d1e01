/*
 * Checks how a triangle mesh is split into flat horizontal regions and what the mesh records about
 * them. A mesh is built from a bare triangle list or from a model, FindFlatRegions searches it,
 * and the tests read the returned count, the region list and the marks left on faces and vertices.
 * One test calls GrowFlatRegion with a chosen seed instead. The same cosine tolerance and least
 * area are passed throughout, so the case tables bracket both limits.
 */
#include "tolvane/model/FeatureMesh.h"

#include "model/mesh_fixtures.h"

#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using meshfix::Face;

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// A triangle in the plane z = 0 with the right angle at (x, y), legs `a`
// long, and the given normal.
CFace2 Corner(double x, double y, double a, const Point& normal = Point(0, 0, 1))
{
    // A negative `a` sends both legs toward -x and -y. The winding stays counter-clockwise,
    // because the cross product of the legs is a * a, and the area stays a * a / 2.
    return CFace2(Point(x, y, 0), Point(x + a, y, 0), Point(x, y + a, 0), normal);
}

// Leans the unit normal toward +x. Corner keeps its points in z = 0, so in the tilted cases the
// stored normal alone decides flatness.
Point Tilted(double degrees)
{
    return Point(std::sin(degrees * kDegree), 0, std::cos(degrees * kDegree));
}

int Regions(const std::vector<CFace2>& triangles)
{
    FeatureMesh mesh = FeatureMesh::FromTriangles(triangles);
    return mesh.FindFlatRegions(FlatFaceCosTolerance(), kFlatRegionMinArea);
}

TEST(FeatureMeshTest, FindsTheStepTopsAndTheBottomOfASteppedBlock)
{
    auto model = std::make_shared<CPolygonModel2>();
    model->AddObject(MakeMeshObject(0, meshfix::SteppedBlock()));
    FeatureMesh mesh = FeatureMesh::FromModel(*model);
    ASSERT_EQ(mesh.faces.size(), 20u);
    ASSERT_EQ(mesh.FindFlatRegions(FlatFaceCosTolerance(), kFlatRegionMinArea), 3);

    struct Expected
    {
        double area;
        double z;
        double normalZ;
    };
    // In the order of their first face: the bottom, then the high and the
    // low step.
    const Expected expected[] = {{200, 0, -1}, {100, 10, 1}, {100, 5, 1}};
    for (size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const FeatureRegion& region = mesh.regions[r];
        EXPECT_EQ(region.tag, 0);
        EXPECT_NEAR(region.area, expected[r].area, 1e-9);
        // The face numbers of a region are used on the object's own triangle list too, so the mesh
        // has to keep the triangles in the order of the model's single object.
        const auto triangles = model->GetObjects()[0]->GetTriangles();
        for (const int32_t f : region.faces) {
            EXPECT_EQ(mesh.faces[static_cast<size_t>(f)].region, static_cast<int32_t>(r));
            EXPECT_NEAR(mesh.faces[static_cast<size_t>(f)].normal.z, expected[r].normalZ, 1e-6);
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(triangles[static_cast<size_t>(f)][k].z, expected[r].z);
        }
    }
    // The walls belong to no region, and no growth leaves a flag behind.
    int unassigned = 0;
    for (const FeatureFace& face : mesh.faces) {
        unassigned += face.region == -1;
        EXPECT_EQ(face.visited, 0);
    }
    EXPECT_EQ(unassigned, 20 - 6);
    for (const FeatureVertex& vertex : mesh.vertices) EXPECT_EQ(vertex.visited, 0);
}

TEST(FeatureMeshTest, FlatnessAreaAndWeldingDecideTheRegions)
{
    struct Case
    {
        std::string name;
        std::vector<CFace2> triangles;
        int regions;
    };
    // Two right triangles of area 0.06 each: only together do they reach
    // the least region area, so one region means they were joined.
    const auto pair = [](double x) {
        // A leg of sqrt(0.12) gives 0.12 / 2 = 0.06. The first triangle lies in the negative
        // quadrant and the second in the positive one, so at x = 0 they share just the right-angle
        // corner.
        return std::vector<CFace2>{Corner(0, 0, -std::sqrt(0.12)), Corner(x, 0, std::sqrt(0.12))};
    };
    // The two weld cases show that nearness does not decide: corners 0.0008 apart join, while
    // corners 0.0002 apart do not. That fits rounding to steps of 0.001, where 0.0006 and 0.0014
    // both give 0.001 but 0.0004 gives 0.
    const Case cases[] = {
        {"upward face", {Corner(0, 0, 1)}, 1},
        {"downward face", {Corner(0, 0, 1, Point(0, 0, -1))}, 1},
        {"tilted 0.005 degree is flat", {Corner(0, 0, 1, Tilted(0.005))}, 1},
        {"tilted 0.02 degree is not flat", {Corner(0, 0, 1, Tilted(0.02))}, 0},
        {"vertical face", {Face(Point(0, 0, 0), Point(1, 0, 0), Point(1, 0, 1))}, 0},
        {"area 0.09 is too small", {Corner(0, 0, std::sqrt(0.18))}, 0},
        {"area 0.2 is enough", {Corner(0, 0, std::sqrt(0.4))}, 1},
        {"triangles touching at one corner join", pair(0), 1},
        {"triangles apart stay apart", pair(0.01), 0},
        {"corners 0.0006 and 0.0014 weld",
         {Corner(0.0006, 0, -std::sqrt(0.12)), Corner(0.0014, 0, std::sqrt(0.12))},
         1},
        {"corners 0.0004 and 0.0006 stay apart",
         {Corner(0.0004, 0, -std::sqrt(0.12)), Corner(0.0006, 0, std::sqrt(0.12))},
         0},
        {"unit cube: top and bottom", meshfix::Cube(), 2},
        {"no triangles", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Regions(c.triangles), c.regions);
    }
}

TEST(FeatureMeshTest, ASeedOutsideTheVerticesGrowsNothing)
{
    FeatureMesh mesh = FeatureMesh::FromTriangles({Corner(0, 0, 1)});
    EXPECT_FALSE(mesh.GrowFlatRegion(-1, FlatFaceCosTolerance(), kFlatRegionMinArea));
    // One triangle has vertices 0 to 2, so 3 is the first seed past the end. The valid seed comes
    // last to show that the refused calls left the mesh usable.
    EXPECT_FALSE(mesh.GrowFlatRegion(3, FlatFaceCosTolerance(), kFlatRegionMinArea));
    EXPECT_TRUE(mesh.GrowFlatRegion(0, FlatFaceCosTolerance(), kFlatRegionMinArea));
    EXPECT_TRUE(mesh.regions.size() == 1u && mesh.regions[0].faces.size() == 1u);
}

} // namespace
