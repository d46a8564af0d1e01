// The finishing strategies on a real part: a binary STL sample of about
// 27,000 triangles that Debian's OpenCASCADE data package installs, scaled
// to 50 by 50 by 32 mm, read and welded as a user's file would be. Every
// move is walked in steps of the tolerance and measured against the mesh
// with the gouge checker.

#include "ops/gouge_checker.h"
#include "ops/setup_fixture.h"

#include "camlib/dropcutter/clNet.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/ops/MachineOpBases.h"
#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/ops/tlOpPencil.h"
#include "camlib/ops/tlOpWaterline.h"
#include "camlib/tools/CTool.h"
#include "tl/core/str.h"
#include "tolvane/import/StlReader.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kSamplePart = "/usr/share/opencascade/data/stl/TR12J_OCC.stl";
constexpr double kScale = 0.1;
constexpr double kFinishToleranceMM = 0.05;

// The sample part scaled into millimetres the size of a small job, and its
// drop target built for `tool` as a setup builds it, with the grid or the
// hierarchy.
struct RealPart
{
    CPolygonModel2 model;
    droptest::Mesh mesh;
    tl::Bounds bounds;

    std::shared_ptr<tl::cl_geometry> Target(const CTool& tool, bool useBvh)
    {
        const droptest::ScopedUseBvh mode(useBvh);
        const double step = tool.MakeDropCutter(1, 0.0).ScallopStep(kFinishToleranceMM);
        return model.CreateClGeometry(tool.GetDiameterMM(), step / 3.0, kFinishToleranceMM,
                                      tl::make_progress());
    }
};

bool LoadRealPart(RealPart& part, std::string& error)
{
    std::vector<CFace2> faces;
    const StlReadResult read = ReadBinaryStl(toWide(kSamplePart), faces, 10'000'000);
    if (read.success != 1) {
        error = toNarrow(read.message);
        return false;
    }
    for (CFace2& f : faces) {
        for (int k = 0; k < 3; ++k) {
            f[k] = Pointf(f[k].x * kScale, f[k].y * kScale, f[k].z * kScale);
            part.bounds.Extend(Point(f[k]));
        }
        part.mesh.push_back({Point(f[0]), Point(f[1]), Point(f[2])});
    }
    part.model.AddObject(MakeMeshObject(0, faces));
    return true;
}

// One finishing strategy with one cutter: each is a case of its own, so a
// test runner can run them side by side.
struct FinishCase
{
    const char* name;
    bool ball; // a 3 mm ball, or else a 6 mm flat
    std::function<std::shared_ptr<CMachineOp3D>()> make;
};

std::shared_ptr<CMachineOp3D> Waterline()
{
    auto op = std::make_shared<tlOpWaterline>();
    op->SetStepdown(Dimension::FromMM(1.0));
    return op;
}

std::shared_ptr<CMachineOp3D> Parallel()
{
    auto op = std::make_shared<tlOpParallelFinish>();
    op->SetStepover(Dimension::FromMM(1.0));
    return op;
}

std::shared_ptr<CMachineOp3D> Pencil()
{
    return std::make_shared<tlOpPencil>();
}

// The flat cutter finishes with parallel passes only.
const FinishCase kFinishCases[] = {
    {"BallWaterline", true, Waterline},
    {"BallParallel", true, Parallel},
    {"BallPencil", true, Pencil},
    {"FlatParallel", false, Parallel},
};

class FinishingRealPart : public ::testing::TestWithParam<FinishCase>
{};

TEST_P(FinishingRealPart, NoStrategyPutsTheCutterIntoThePart)
{
    RealPart part;
    std::string error;
    ASSERT_TRUE(LoadRealPart(part, error)) << kSamplePart << ": " << error;
    ASSERT_GT(part.model.GetTriangleCount(), 20000);

    const FinishCase& c = GetParam();
    const std::shared_ptr<CTool> tool =
        c.ball ? setup_fixture::BallEndMillMM(3.0, 40.0) : setup_fixture::FlatEndMillMM(6.0, 40.0);
    const Point lo = part.bounds.GetMin(), hi = part.bounds.GetMax();
    const tl::Bounds box(Point(lo.x - 2.0, lo.y - 2.0, lo.z), Point(hi.x + 2.0, hi.y + 2.0, hi.z + 2.0));
    const MachineRegion::Polylines region = setup_fixture::StockRegion(box, 0.0);

    const auto target = part.Target(*tool, true);
    ASSERT_TRUE(target);
    const gouge::Checker checker(part.mesh, gouge::BodyOf(*tool));
    const std::shared_ptr<CMachineOp3D> op = c.make();
    op->SetTool(tool);
    op->SetTolerance(Dimension::FromMM(kFinishToleranceMM));
    ASSERT_TRUE(op->Calculate(target, std::make_shared<tl::cl_net>(0.001), box, region, Point(0, 0, 0),
                              tl::make_progress()));
    setup_fixture::MotionRecorder out(hi.z + 10.0);
    ASSERT_TRUE(op->Output(&out, tl::make_progress()));

    const gouge::Report report = checker.Walk(out.segments, kFinishToleranceMM);
    const auto feeds = std::count_if(out.segments.begin(), out.segments.end(), [](const auto& seg) {
        return seg.kind != setup_fixture::Segment::Rapid;
    });
    EXPECT_LE(report.worst, kFinishToleranceMM + 1e-6) << report.Describe();
    EXPECT_GT(feeds, 20);
    EXPECT_GT(report.samples, 1000);
}

INSTANTIATE_TEST_SUITE_P(Strategies, FinishingRealPart, ::testing::ValuesIn(kFinishCases),
                         [](const ::testing::TestParamInfo<FinishCase>& info) { return info.param.name; });

} // namespace
