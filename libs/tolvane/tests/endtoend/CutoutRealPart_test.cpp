// The cutout on a real part: the base of a sculpted head that Debian's
// OpenCASCADE data package installs as a binary STL, scaled to millimetres
// and cut down to one side of the base so the case stays quick. The cut
// edges and the base's side give outlines that bend between the traced
// points; every move is walked in steps of the tolerance and measured
// against the mesh with the gouge checker.

#include "ops/gouge_checker.h"
#include "ops/setup_fixture.h"

#include "camlib/ops/tlOp2D.h"
#include "camlib/ops/tlOpPencil.h"
#include "camlib/tools/CTool.h"
#include "tl/core/str.h"
#include "tolvane/import/StlReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kHeadPart = "/usr/share/opencascade/data/stl/head.stl";
constexpr double kHeadPartScale = 0.1;
constexpr double kCutoutToleranceMM = 0.01;

std::shared_ptr<CMachineOp3D> Cutout()
{
    auto op = std::make_shared<tlOp2D>();
    op->SetStepdown(Dimension::FromMM(2.0));
    return op;
}

std::shared_ptr<CMachineOp3D> PencilAlongTheOutlines()
{
    return std::make_shared<tlOpPencil>();
}

// The margin moves the net against the part, and with it where the traced
// points fall. The pencil finish cuts the same outlines. Each is a case of
// its own, so a test runner can run them side by side.
struct CutoutCase
{
    const char* name;
    double margin;
    std::shared_ptr<CMachineOp3D> (*make)();
};

const CutoutCase kCutoutCases[] = {
    {"Cutout3_5mmMargin", 3.5, Cutout},
    {"Cutout4mmMargin", 4.0, Cutout},
    {"Cutout5mmMargin", 5.0, Cutout},
    {"Pencil4mmMargin", 4.0, PencilAlongTheOutlines},
};

class CutoutRealPart : public ::testing::TestWithParam<CutoutCase>
{};

TEST_P(CutoutRealPart, OutlinesKeepOutOfThePartBetweenTheirPoints)
{
    std::vector<CFace2> faces;
    const StlReadResult read = ReadBinaryStl(toWide(kHeadPart), faces, 10'000'000);
    ASSERT_EQ(read.success, 1) << kHeadPart << ": " << toNarrow(read.message);

    droptest::Mesh mesh;
    tl::Bounds stock;
    for (const CFace2& f : faces) {
        Point p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = Point(f[k].x * kHeadPartScale, f[k].y * kHeadPartScale, f[k].z * kHeadPartScale);
        const Point centre = (p[0] + p[1] + p[2]) * (1.0 / 3.0);
        if (centre.x > -5.0 || centre.y < -4.0 || centre.y > 7.0) continue;
        mesh.push_back({p[0], p[1], p[2]});
        for (const Point& q : p) stock.Extend(q);
    }
    ASSERT_GT(mesh.size(), 1000u);

    const CutoutCase& c = GetParam();
    const auto tool = setup_fixture::FlatEndMillMM(6.0, 40.0);
    const gouge::Checker checker(mesh, gouge::BodyOf(*tool));
    const std::shared_ptr<CMachineOp3D> op = c.make();
    op->SetTool(tool);
    op->SetTolerance(Dimension::FromMM(kCutoutToleranceMM));
    const setup_fixture::Setup setup =
        setup_fixture::MakeSetup(mesh, stock, *tool, kCutoutToleranceMM, c.margin);
    ASSERT_TRUE(
        op->Calculate(setup.geometry, setup.net, setup.box, setup.region, setup.zero, tl::make_progress()));
    setup_fixture::MotionRecorder out(stock.GetMax().z + 5.0);
    out.Retract();
    ASSERT_TRUE(op->Output(&out, tl::make_progress()));
    ASSERT_GT(out.segments.size(), 100u);
    const gouge::Report report = checker.Walk(out.segments, kCutoutToleranceMM);
    EXPECT_LE(report.worst, kCutoutToleranceMM + 1e-6) << report.Describe();
}

INSTANTIATE_TEST_SUITE_P(Outlines, CutoutRealPart, ::testing::ValuesIn(kCutoutCases),
                         [](const ::testing::TestParamInfo<CutoutCase>& info) { return info.param.name; });

} // namespace
