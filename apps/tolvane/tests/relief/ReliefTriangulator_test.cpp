// The reduced triangulation of a relief: the mesh it builds follows the
// relief within the tolerance with fewer triangles than the grid, covers the
// relief's rectangle exactly, stops when asked, and is written to STL and
// DXF files that read back.
#include "relief/ReliefTriangulator.h"

#include "relief/relief_fixtures.h"

#include "tolvane/import/StlReader.h"

#include "tl/core/str.h"
#include "tl/geometry/Polyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using relief_test::ReliefOf;

/// The height of the triangle under (x, y), or NaN when none covers it.
double MeshHeight(const std::vector<PointTriangle>& triangles, double x, double y)
{
    for (const PointTriangle& t : triangles) {
        const double d = (t[1].y - t[2].y) * (t[0].x - t[2].x) + (t[2].x - t[1].x) * (t[0].y - t[2].y);
        if (std::fabs(d) < 1e-12) continue;
        const double a = ((t[1].y - t[2].y) * (x - t[2].x) + (t[2].x - t[1].x) * (y - t[2].y)) / d;
        const double b = ((t[2].y - t[0].y) * (x - t[2].x) + (t[0].x - t[2].x) * (y - t[2].y)) / d;
        const double c = 1.0 - a - b;
        const double eps = -1e-4;
        if (a >= eps && b >= eps && c >= eps) return a * t[0].z + b * t[1].z + c * t[2].z;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// Insertion moves each point by up to 5e-6 to step off degenerate places,
// so the rectangle's area is met to a few of those along its sides.
constexpr double kArea = 1e-3;

double Area(const std::vector<PointTriangle>& triangles)
{
    double area = 0.0;
    for (const PointTriangle& t : triangles) area += (t[1] - t[0]).CrossZ(t[2] - t[0]) / 2.0;
    return area;
}

struct Surface
{
    const char* name;
    int w;
    int h;
    double cell;
    double (*z)(int, int);
    double tolerance;
};

const Surface kSurfaces[] = {
    {"dome", 41, 31, 0.5,
     [](int i, int j) {
         const double x = (i - 20) / 20.0, y = (j - 15) / 15.0;
         return 5.0 * std::max(0.0, 1.0 - x * x - y * y);
     },
     0.2},
    {"step", 30, 20, 1.0, [](int i, int) { return i < 12 ? 0.0 : 4.0; }, 0.05},
    {"ramp", 25, 25, 2.0, [](int i, int j) { return 0.1 * i + 0.3 * j; }, 0.01},
};

TEST(ReliefTriangulator, TheMeshFollowsTheReliefWithinTheToleranceOverItsWholeRectangle)
{
    for (const Surface& s : kSurfaces) {
        SCOPED_TRACE(s.name);
        const auto relief = ReliefOf(s.w, s.h, s.z, s.cell);
        ReliefTriangulator triangulator(*relief);
        EXPECT_TRUE(triangulator.Build(s.tolerance, nullptr));
        const std::vector<PointTriangle> triangles = triangulator.GetTriangles();
        EXPECT_LT(triangles.size(), 2u * (s.w - 1) * (s.h - 1)) << "fewer triangles than the full grid";
        // The triangles tile the rectangle: no gap, no overlap, nothing outside.
        EXPECT_NEAR(Area(triangles), (s.w - 1) * s.cell * (s.h - 1) * s.cell, kArea);
        for (const PointTriangle& t : triangles)
            for (const Point& p : t) {
                EXPECT_GE(p.x, -1e-4);
                EXPECT_LE(p.x, (s.w - 1) * s.cell + 1e-4);
                EXPECT_GE(p.y, -1e-4);
                EXPECT_LE(p.y, (s.h - 1) * s.cell + 1e-4);
            }
        // The outline forced in last takes its heights from the edges it
        // crosses, which may run to the enclosing triangle: next to the
        // border the mesh is held only to the relief's height range.
        double inner = 0.0, border = 0.0;
        for (int j = 0; j < s.h; ++j)
            for (int i = 0; i < s.w; ++i) {
                const double z = MeshHeight(triangles, i * s.cell, j * s.cell);
                ASSERT_FALSE(std::isnan(z)) << "grid point " << i << ", " << j << " not covered";
                const double error = std::fabs(z - relief->GetHeight(i, j));
                const bool nearBorder = i < 2 || j < 2 || i > s.w - 3 || j > s.h - 3;
                (nearBorder ? border : inner) = std::max(nearBorder ? border : inner, error);
            }
        EXPECT_LE(inner, s.tolerance + 1e-5);
        EXPECT_LE(border, triangulator.GetHeightRange());
    }
}

TEST(ReliefTriangulator, AFlatReliefKeepsOnlyItsCorners)
{
    const auto relief = ReliefOf(20, 10, [](int, int) { return 0.0; });
    ReliefTriangulator triangulator(*relief);
    EXPECT_TRUE(triangulator.Build(0.2, nullptr));
    EXPECT_EQ(triangulator.GetInsertedCount(), 4);
    EXPECT_EQ(triangulator.GetLargestError(), 0.0);
    EXPECT_EQ(triangulator.GetTriangles().size(), 2u);
    EXPECT_NEAR(Area(triangulator.GetTriangles()), 19.0 * 9.0, kArea);
}

TEST(ReliefTriangulator, ABuildStoppedEarlyKeepsItsLargestErrorAndStillCoversTheRectangle)
{
    const Surface& dome = kSurfaces[0];
    const auto relief = ReliefOf(dome.w, dome.h, dome.z, dome.cell);
    ReliefTriangulator triangulator(*relief);
    int polls = 0;
    EXPECT_FALSE(triangulator.Build(0.01, [&](int round) {
        EXPECT_EQ(round, polls);
        return ++polls <= 5;
    }));
    EXPECT_EQ(polls, 6);
    EXPECT_EQ(triangulator.GetInsertedCount(), 4 + 5);
    EXPECT_GT(triangulator.GetLargestError(), 0.01);
    EXPECT_LE(triangulator.GetLargestError(), triangulator.GetHeightRange());
    EXPECT_NEAR(Area(triangulator.GetTriangles()), 20.0 * 15.0, kArea);
    EXPECT_FALSE(triangulator.GetWireframe().empty());
    for (const CPolylinef& line : triangulator.GetWireframe()) EXPECT_EQ(line.Size(), 2);
}

TEST(ReliefTriangulator, InsertionsStopPastAQuarterOfTheGridPoints)
{
    // A checkerboard leaves an error at almost every point for a tolerance
    // this small, so only the insertion limit ends the build.
    const auto relief = ReliefOf(12, 12, [](int i, int j) { return (i + j) % 2 ? 1.0 : 0.0; });
    ReliefTriangulator triangulator(*relief);
    EXPECT_TRUE(triangulator.Build(1e-4, nullptr));
    // Rounds 0 to 36 insert (leaving once the round count exceeds 144 / 4).
    EXPECT_LE(triangulator.GetInsertedCount(), 4 + 37);
    EXPECT_GT(triangulator.GetInsertedCount(), 4 + 30);
}

class TriangleFileTest : public relief_test::TempDir
{};

TEST_F(TriangleFileTest, TheMeshIsWrittenAsStlOrDxfAndReadsBack)
{
    const Surface& step = kSurfaces[1];
    const auto relief = ReliefOf(step.w, step.h, step.z, step.cell);
    ReliefTriangulator triangulator(*relief);
    triangulator.Build(step.tolerance, nullptr);
    const std::vector<PointTriangle> triangles = triangulator.GetTriangles();

    ASSERT_EQ(WriteTriangleFile(WPath("step.STL"), triangles), TriangleFileResult::Written);
    std::vector<CFace2> faces;
    ASSERT_TRUE(ReadBinaryStl(WPath("step.STL"), faces, 1000000).success);
    ASSERT_EQ(faces.size(), triangles.size());
    Point lo(1e9, 1e9, 1e9), hi(-1e9, -1e9, -1e9);
    for (const CFace2& face : faces)
        for (int v = 0; v < 3; ++v) {
            const Pointf p = face[v];
            lo = Point(std::min(lo.x, double(p.x)), std::min(lo.y, double(p.y)), std::min(lo.z, double(p.z)));
            hi = Point(std::max(hi.x, double(p.x)), std::max(hi.y, double(p.y)), std::max(hi.z, double(p.z)));
        }
    EXPECT_NEAR(lo.x, 0.0, 1e-4);
    EXPECT_NEAR(hi.x, 29.0, 1e-4);
    EXPECT_NEAR(lo.y, 0.0, 1e-4);
    EXPECT_NEAR(hi.y, 19.0, 1e-4);
    EXPECT_NEAR(lo.z, 0.0, 1e-4);
    EXPECT_NEAR(hi.z, 4.0, 1e-4);

    ASSERT_EQ(WriteTriangleFile(WPath("step.dxf"), triangles), TriangleFileResult::Written);
    std::ifstream dxf(Path("step.dxf"));
    std::string line;
    std::size_t faces3d = 0;
    while (std::getline(dxf, line)) faces3d += line == "3DFACE\r";
    EXPECT_EQ(faces3d, triangles.size());
}

TEST_F(TriangleFileTest, FilesThatCannotBeWrittenAreToldApart)
{
    const std::vector<PointTriangle> one = {{Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0)}};
    struct Case
    {
        const char* name;
        std::wstring path;
        TriangleFileResult expected;
    };
    const Case cases[] = {
        {"another extension", WPath("mesh.obj"), TriangleFileResult::BadExtension},
        {"no such folder", WPath("missing/mesh.stl"), TriangleFileResult::CannotOpen},
        {"a full disk", WPath("full.stl"), TriangleFileResult::WriteFailed},
    };
    std::filesystem::create_symlink("/dev/full", Path("full.stl"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteTriangleFile(c.path, one), c.expected);
    }
}

} // namespace
