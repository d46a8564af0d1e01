// The finishing strategies on a real part: a binary STL sample of about
// 27,000 triangles that Debian's OpenCASCADE data package installs, scaled
// to 50 by 50 by 32 mm, read and welded as a user's file would be. Every
// move is checked against an independent drop target (the bucket grid, which
// other tests compare with brute-force drops) built from the same mesh.

#include "ops/setup_fixture.h"
#include "ops/traced_path_fixtures.h"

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

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kSamplePart = "/usr/share/opencascade/data/stl/TR12J_OCC.stl";
constexpr double kScale = 0.1;
constexpr double kToleranceMM = 0.05;

// The sample part scaled into millimetres the size of a small job, and its
// drop target built for `tool` as a setup builds it, with the grid or the
// hierarchy.
struct RealPart
{
    CPolygonModel2 model;
    tl::Bounds bounds;

    std::shared_ptr<tl::cl_geometry> Target(const CTool& tool, bool useBvh)
    {
        const droptest::ScopedUseBvh mode(useBvh);
        const double step = tool.MakeDropCutter(1, 0.0).ScallopStep(kToleranceMM);
        return model.CreateClGeometry(tool.GetDiameterMM(), step / 3.0, kToleranceMM, tl::make_progress());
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
    }
    part.model.AddObject(MakeMeshObject(0, faces));
    return true;
}

struct Strategy
{
    std::string name;
    std::function<std::shared_ptr<CMachineOp3D>(const std::shared_ptr<CTool>&)> make;
};

TEST(FinishingRealPart, NoStrategyPutsTheCutterIntoThePart)
{
    RealPart part;
    std::string error;
    ASSERT_TRUE(LoadRealPart(part, error)) << kSamplePart << ": " << error;
    ASSERT_GT(part.model.GetTriangleCount(), 20000);

    const auto tool = setup_fixture::BallEndMillMM(3.0, 40.0);
    const auto target = part.Target(*tool, true);
    const auto reference = part.Target(*tool, false);
    ASSERT_TRUE(target && reference);
    const tl::drop_cutter check = traced_path_fixtures::CheckCutter(*tool, kToleranceMM);

    const Point lo = part.bounds.GetMin(), hi = part.bounds.GetMax();
    const tl::Bounds box(Point(lo.x - 2.0, lo.y - 2.0, lo.z), Point(hi.x + 2.0, hi.y + 2.0, hi.z + 2.0));
    const MachineRegion::Polylines region = setup_fixture::StockRegion(box, 0.0);

    const std::vector<Strategy> strategies = {
        {"waterline",
         [](const std::shared_ptr<CTool>& t) {
             auto op = std::make_shared<tlOpWaterline>();
             op->SetTool(t);
             op->SetTolerance(Dimension::FromMM(kToleranceMM));
             op->SetStepdown(Dimension::FromMM(1.0));
             return std::shared_ptr<CMachineOp3D>(op);
         }},
        {"parallel",
         [](const std::shared_ptr<CTool>& t) {
             auto op = std::make_shared<tlOpParallelFinish>();
             op->SetTool(t);
             op->SetTolerance(Dimension::FromMM(kToleranceMM));
             op->SetStepover(Dimension::FromMM(1.0));
             return std::shared_ptr<CMachineOp3D>(op);
         }},
        {"pencil",
         [](const std::shared_ptr<CTool>& t) {
             auto op = std::make_shared<tlOpPencil>();
             op->SetTool(t);
             op->SetTolerance(Dimension::FromMM(kToleranceMM));
             return std::shared_ptr<CMachineOp3D>(op);
         }},
    };
    for (const Strategy& s : strategies) {
        SCOPED_TRACE(s.name);
        const std::shared_ptr<CMachineOp3D> op = s.make(tool);
        ASSERT_TRUE(op->Calculate(target, std::make_shared<tl::cl_net>(0.001), box, region, Point(0, 0, 0),
                                  tl::make_progress()));
        setup_fixture::MotionRecorder out(hi.z + 10.0);
        ASSERT_TRUE(op->Output(&out, tl::make_progress()));

        int samples = 0, feeds = 0, gouges = 0;
        for (const setup_fixture::Segment& seg : out.segments) {
            if (seg.kind != setup_fixture::Segment::Rapid) ++feeds;
            const double length = std::sqrt((seg.b - seg.a).Dot(seg.b - seg.a));
            const int n = std::max(1, static_cast<int>(std::ceil(length / 0.3)));
            for (int i = 0; i <= n; ++i) {
                const Point tip = seg.a + (seg.b - seg.a) * (static_cast<double>(i) / n);
                tl::cl_point p(Point(tip.x, tip.y, lo.z - 100.0));
                reference->Drop(p, check, false);
                ++samples;
                if (p.z > tip.z + kToleranceMM && ++gouges <= 5)
                    ADD_FAILURE() << "the cutter is " << p.z - tip.z << " mm into the part at " << tip.x
                                  << ", " << tip.y << ", " << tip.z;
            }
        }
        EXPECT_GT(feeds, 20);
        EXPECT_GT(samples, 1000);
        EXPECT_EQ(gouges, 0);
    }
}

} // namespace
