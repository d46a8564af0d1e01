// From a file to moves: a part with a pocket and an island goes through a
// binary STL file, the reader, the welded mesh model and its drop target, and
// is roughed with a 6 mm flat end mill out of a rectangular stock.

#include "ops/gouge_checker.h"
#include "ops/setup_fixture.h"

#include "camlib/dropcutter/clNet.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/tools/CTool.h"
#include "tl/core/str.h"
#include "tl/mesh/FileWriter3d.h"
#include "tolvane/import/StlReader.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Level comments and tip motion of a written toolpath.
class LevelRecorder : public setup_fixture::MotionRecorder
{
public:
    using COutput::Comment;
    using MotionRecorder::MotionRecorder;
    bool Comment(const char* text) override
    {
        const std::string s(text);
        const std::string prefix = "Roughing Level Depth: ";
        if (s.rfind(prefix, 0) == 0) levels.push_back(std::stod(s.substr(prefix.size())));
        return true;
    }
    std::vector<double> levels;
};

std::filesystem::path TempStlPath()
{
    return std::filesystem::temp_directory_path() /
           ("tolvane_pocket_part_" + std::to_string(::getpid()) + ".stl");
}

TEST(RoughingFromStl, PocketPartIsRoughedTopDownWithoutGougingAndTheStockAroundIsCleared)
{
    const setup_fixture::PocketPart part;
    const setup_fixture::Mesh mesh = setup_fixture::PocketIslandMesh(part);
    const std::vector<CFace2> written = setup_fixture::ToFaces(mesh);

    const std::filesystem::path path = TempStlPath();
    const std::wstring widePath = toWide(path.string());
    {
        tl::STLWriter writer;
        ASSERT_TRUE(writer.Open(widePath));
        for (const CFace2& f : written)
            ASSERT_TRUE(writer.AddTriangle(Point(f[0]), Point(f[1]), Point(f[2]), Point(f.Normal())));
        ASSERT_TRUE(writer.Close());
    }
    std::vector<CFace2> faces;
    const StlReadResult read = ReadBinaryStl(widePath, faces, 10'000'000);
    std::filesystem::remove(path);
    ASSERT_EQ(read.success, 1) << toNarrow(read.message);
    ASSERT_EQ(faces.size(), written.size());

    CPolygonModel2 model;
    model.AddObject(MakeMeshObject(0, faces));

    // The drop target as a setup builds it for its smallest tool.
    const auto tool = setup_fixture::FlatEndMillMM(6.0);
    const double tolerance = 0.01;
    const double step = tool->MakeDropCutter(1, 0.0).ScallopStep(tolerance);
    const std::shared_ptr<tl::cl_geometry> geometry =
        model.CreateClGeometry(tool->GetDiameterMM(), step / 3.0, tolerance, tl::make_progress());
    ASSERT_TRUE(geometry);

    const tl::Bounds stock(Point(-5, -5, 0), Point(65, 45, 22));
    const double stockToLeave = 0.25;
    tlOpRough op;
    op.SetTool(tool);
    op.SetTolerance(Dimension::FromMM(tolerance));
    op.SetStepdown(Dimension::FromMM(3.0));
    op.SetStepover(Dimension::FromMM(2.4));
    op.SetStockToLeave(Dimension::FromMM(stockToLeave));
    op.SetConformal(false);
    ASSERT_TRUE(op.Calculate(geometry, std::make_shared<tl::cl_net>(0.001), stock,
                             setup_fixture::StockRegion(stock, 0.0), Point(0, 0, 0), tl::make_progress()));
    EXPECT_FALSE(op.IsDirty());

    LevelRecorder out(30.0);
    ASSERT_TRUE(op.Output(&out, tl::make_progress()));

    // Levels from the top of the stock down to its bottom.
    ASSERT_GE(out.levels.size(), 7u);
    EXPECT_TRUE(std::is_sorted(out.levels.rbegin(), out.levels.rend()));
    EXPECT_LT(out.levels.front(), stock.GetMax().z);
    EXPECT_NEAR(out.levels.back(), stock.GetMin().z, 0.05);

    // The stock to leave is kept within the tolerance, along every move.
    const gouge::Checker checker(mesh, gouge::BodyOf(*tool, stockToLeave));
    const gouge::Report gouge = checker.Walk(out.segments, tolerance);
    EXPECT_GT(gouge.samples, 1000);
    EXPECT_LE(gouge.worst, tolerance + 1e-6) << gouge.Describe();

    // Around the part the lowest level is cut all the way round: feeds at
    // that level pass each side of the block.
    bool west = false, east = false, south = false, north = false;
    const double low = out.levels.back();
    for (const setup_fixture::Segment& s : out.segments) {
        if (s.kind != setup_fixture::Segment::Feed || std::fabs(s.a.z - low) > 1e-3 ||
            std::fabs(s.b.z - low) > 1e-3)
            continue;
        for (const Point& p : {s.a, s.b}) {
            west = west || p.x < part.block.GetMin().x - 3.0;
            east = east || p.x > part.block.GetMax().x + 3.0;
            south = south || p.y < part.block.GetMin().y - 3.0;
            north = north || p.y > part.block.GetMax().y + 3.0;
        }
    }
    EXPECT_TRUE(west && east && south && north);
}

} // namespace
