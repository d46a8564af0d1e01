// Every operation that cuts a 3-D part, with a flat, a bull-nose and a ball
// cutter on small parts that show where paths went into the part before:
// walked in steps of the tolerance, no move (rapids included) brings the
// cutter's body into the part by more than the tolerance, and roughing keeps
// the stock to leave within the tolerance.

#include "ops/gouge_checker.h"
#include "ops/setup_fixture.h"

#include "camlib/ops/tlOp2D.h"
#include "camlib/ops/tlOpFinish.h"
#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/ops/tlOpPencil.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/ops/tlOpWaterline.h"
#include "camlib/tools/CTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using droptest::Mesh;

constexpr double kTolerance = 0.01;
constexpr double kStockToLeave = 0.5;

struct Part
{
    std::string name;
    Mesh mesh;
    tl::Bounds stock;
};

// A dome on a plate: a ball's path over it bends between samples.
Part Dome()
{
    Mesh mesh = droptest::SphereMesh(Point(20, 15, 0), 9.0, 24, 48);
    setup_fixture::AddFlat(mesh, 0, 0, 40, 30, 0.0);
    return {"dome", mesh, tl::Bounds(Point(0, 0, -2), Point(40, 30, 10))};
}

// A cone leaning inwards at 60 degrees with a box beside it: leaning walls,
// a crease where they meet the floor and sharp top edges.
Part ConeAndBox()
{
    Mesh mesh = droptest::ConeMesh(Point(14, 15, 0), 8.0, 13.8, 64);
    const Mesh box = droptest::BoxMesh(Point(26, 6, 0), Point(34, 24, 6));
    mesh.insert(mesh.end(), box.begin(), box.end());
    setup_fixture::AddFlat(mesh, 0, 0, 40, 30, 0.0);
    return {"cone and box", mesh, tl::Bounds(Point(0, 0, -1), Point(40, 30, 14))};
}

// A seeded terrain with sharp steps.
Part Terrain()
{
    return {"terrain", droptest::RandomTerrain(7, 24, 18, 1.0),
            tl::Bounds(Point(0, 0, -3), Point(24, 18, 7))};
}

std::vector<Part> Parts()
{
    return {Dome(), ConeAndBox(), Terrain()};
}

struct Tool
{
    std::string name;
    std::shared_ptr<CTool> tool;
};

std::vector<Tool> Tools()
{
    auto bull = setup_fixture::FlatEndMillMM(6.0, 30.0);
    bull->SetCornerRadius(1.0);
    return {{"6 mm flat", setup_fixture::FlatEndMillMM(6.0, 30.0)},
            {"6 mm bull-nose", bull},
            {"3 mm ball", setup_fixture::BallEndMillMM(3.0, 30.0)}};
}

struct Operation
{
    std::string name;
    std::function<std::shared_ptr<CMachineOp3D>()> make;
    double stockToLeave = 0.0;
};

std::shared_ptr<CMachineOp3D> Roughing(bool conformal)
{
    auto op = std::make_shared<tlOpRough>();
    op->SetTolerance(Dimension::FromMM(kTolerance));
    op->SetStepover(Dimension::FromMM(2.5));
    op->SetStepdown(Dimension::FromMM(2.0));
    op->SetStockToLeave(Dimension::FromMM(kStockToLeave));
    op->SetConformal(conformal);
    return op;
}

std::vector<Operation> Operations()
{
    const Dimension tol = Dimension::FromMM(kTolerance);
    return {
        {"parallel",
         [tol] {
             auto op = std::make_shared<tlOpParallelFinish>();
             op->SetTolerance(tol);
             op->SetStepover(Dimension::FromMM(1.0));
             return std::shared_ptr<CMachineOp3D>(op);
         }},
        {"waterline",
         [tol] {
             auto op = std::make_shared<tlOpWaterline>();
             op->SetTolerance(tol);
             op->SetStepdown(Dimension::FromMM(1.0));
             return std::shared_ptr<CMachineOp3D>(op);
         }},
        {"pencil",
         [tol] {
             auto op = std::make_shared<tlOpPencil>();
             op->SetTolerance(tol);
             return std::shared_ptr<CMachineOp3D>(op);
         }},
        {"combined finishing",
         [tol] {
             auto op = std::make_shared<tlOpFinish>();
             op->SetTolerance(tol);
             op->SetStepover(Dimension::FromMM(1.0));
             op->SetStepdown(Dimension::FromMM(1.0));
             return std::shared_ptr<CMachineOp3D>(op);
         }},
        {"cutout",
         [tol] {
             auto op = std::make_shared<tlOp2D>();
             op->SetTolerance(tol);
             op->SetStepdown(Dimension::FromMM(2.0));
             return std::shared_ptr<CMachineOp3D>(op);
         }},
        {"roughing", [] { return Roughing(false); }, kStockToLeave},
        {"conformal roughing", [] { return Roughing(true); }, kStockToLeave},
    };
}

void CheckOperation(const Operation& operation, const Part& part, const Tool& tool)
{
    const std::shared_ptr<CMachineOp3D> op = operation.make();
    op->SetTool(tool.tool);
    const setup_fixture::Setup setup =
        setup_fixture::MakeSetup(part.mesh, part.stock, *tool.tool, kTolerance, 4.0);
    ASSERT_TRUE(
        op->Calculate(setup.geometry, setup.net, setup.box, setup.region, setup.zero, tl::make_progress()));
    setup_fixture::MotionRecorder out(part.stock.GetMax().z + 5.0);
    out.Retract();
    ASSERT_TRUE(op->Output(&out, tl::make_progress()));
    const gouge::Checker checker(part.mesh, gouge::BodyOf(*tool.tool, operation.stockToLeave));
    const gouge::Report report = checker.Walk(out.segments, kTolerance);
    EXPECT_LE(report.worst, kTolerance + 1e-6) << report.Describe();
}

// Each operation on the parts and with the cutters that showed it cutting
// in or leaving short stock. Each is a case of its own, so a test runner can
// run them side by side.
struct TrustCase
{
    const char* name;
    const char* operation;
    const char* part;
    const char* tool;
};

const TrustCase kTrustCases[] = {
    {"ParallelTerrainFlat", "parallel", "terrain", "6 mm flat"},
    {"ParallelDomeBall", "parallel", "dome", "3 mm ball"},
    {"WaterlineConeAndBoxBall", "waterline", "cone and box", "3 mm ball"},
    {"PencilConeAndBoxBall", "pencil", "cone and box", "3 mm ball"},
    {"CombinedFinishingDomeBall", "combined finishing", "dome", "3 mm ball"},
    {"CutoutConeAndBoxFlat", "cutout", "cone and box", "6 mm flat"},
    {"RoughingDomeFlat", "roughing", "dome", "6 mm flat"},
    {"RoughingConeAndBoxBullNose", "roughing", "cone and box", "6 mm bull-nose"},
    {"RoughingDomeBall", "roughing", "dome", "3 mm ball"},
    {"ConformalRoughingConeAndBoxFlat", "conformal roughing", "cone and box", "6 mm flat"},
};

class ToolpathTrustOf : public ::testing::TestWithParam<TrustCase>
{};

TEST_P(ToolpathTrustOf, NoMoveEntersThePartByMoreThanTheTolerance)
{
    const TrustCase& c = GetParam();
    const std::vector<Part> parts = Parts();
    const std::vector<Tool> tools = Tools();
    const std::vector<Operation> operations = Operations();
    auto find = [](const auto& list, const std::string& name) {
        return *std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.name == name; });
    };
    CheckOperation(find(operations, c.operation), find(parts, c.part), find(tools, c.tool));
}

INSTANTIATE_TEST_SUITE_P(Operations, ToolpathTrustOf, ::testing::ValuesIn(kTrustCases),
                         [](const ::testing::TestParamInfo<TrustCase>& info) { return info.param.name; });

// ---- small parts that each show one way moves went wrong before -----------------

struct Motion
{
    std::shared_ptr<CMachineOp3D> op;
    std::vector<setup_fixture::Segment> segments;
};

// Calculates `op` with `tool` on the part in a setup with the given margin
// around the stock and records its motion.
Motion Record(const std::shared_ptr<CMachineOp3D>& op, const std::shared_ptr<CTool>& tool, const Mesh& mesh,
              const tl::Bounds& stock, double margin = 4.0)
{
    Motion run{op, {}};
    op->SetTool(tool);
    const setup_fixture::Setup setup = setup_fixture::MakeSetup(mesh, stock, *tool, kTolerance, margin);
    EXPECT_TRUE(
        op->Calculate(setup.geometry, setup.net, setup.box, setup.region, setup.zero, tl::make_progress()));
    setup_fixture::MotionRecorder out(stock.GetMax().z + 5.0);
    out.Retract();
    EXPECT_TRUE(op->Output(&out, tl::make_progress()));
    run.segments = out.segments;
    return run;
}

TEST(ToolpathTrust, WaterlineKeepsToTheToleranceWhereADomeStandsAlmostUpright)
{
    // The foot of a faceted dome: the traced passes' error and their
    // simplification add up there, each of them within the tolerance.
    const Mesh dome = droptest::SphereMesh(Point(10, 10, 0), 8.0, 24, 48);
    const tl::Bounds stock(Point(0, 0, 0), Point(20, 20, 3));
    struct Case
    {
        std::string tool;
        double stepdown;
    };
    const std::vector<Case> cases = {{"6 mm flat", 1.0}, {"6 mm bull-nose", 0.25}};
    const std::vector<Tool> tools = Tools();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        const Tool& tool =
            *std::find_if(tools.begin(), tools.end(), [&](const Tool& t) { return t.name == c.tool; });
        auto op = std::make_shared<tlOpWaterline>();
        op->SetTolerance(Dimension::FromMM(kTolerance));
        op->SetStepdown(Dimension::FromMM(c.stepdown));
        const Motion run = Record(op, tool.tool, dome, stock);
        ASSERT_FALSE(run.segments.empty());
        const gouge::Report report =
            gouge::Checker(dome, gouge::BodyOf(*tool.tool)).Walk(run.segments, kTolerance);
        EXPECT_LE(report.worst, kTolerance + 1e-6) << report.Describe();
    }
}

// The lowest height at which a feed move passes the cutter's edge over `p`
// (within `reach` of the tool's axis in plan); +infinity when none does.
double LowestCutOver(const std::vector<setup_fixture::Segment>& moves, const Point& p, double reach)
{
    double lowest = std::numeric_limits<double>::infinity();
    for (const setup_fixture::Segment& s : moves) {
        if (s.kind != setup_fixture::Segment::Feed) continue;
        const Point ab = s.b - s.a;
        const double l2 = ab.x * ab.x + ab.y * ab.y;
        const double t =
            l2 > 0.0 ? std::clamp(((p.x - s.a.x) * ab.x + (p.y - s.a.y) * ab.y) / l2, 0.0, 1.0) : 0.0;
        const Point q = s.a + ab * t;
        if (std::hypot(q.x - p.x, q.y - p.y) < reach) lowest = std::min(lowest, q.z);
    }
    return lowest;
}

TEST(ToolpathTrust, RoughingCutsTheLastLevelDownToTheFootOfEveryWall)
{
    // A block standing on the stock's bottom: only the last level reaches the
    // foot of its walls, so nothing below cleans up what that level leaves.
    const tl::Bounds block(Point(12, 10, 0), Point(28, 20, 8));
    const Mesh mesh = droptest::BoxMesh(block.GetMin(), block.GetMax());
    const tl::Bounds stock(Point(0, 0, 0), Point(40, 30, 8));
    const auto tool = setup_fixture::FlatEndMillMM(6.0, 30.0);
    for (const bool conformal : {false, true}) {
        SCOPED_TRACE(conformal ? "conformal roughing" : "roughing");
        const Motion run = Record(Roughing(conformal), tool, mesh, stock);
        ASSERT_FALSE(run.segments.empty());
        const gouge::Report report =
            gouge::Checker(mesh, gouge::BodyOf(*tool, kStockToLeave)).Walk(run.segments, kTolerance);
        EXPECT_LE(report.worst, kTolerance + 1e-6) << report.Describe();

        // Beside the walls, from just outside the stock to leave to short of
        // the next pass a step over away, the last level cuts.
        double lastLevel = std::numeric_limits<double>::infinity();
        for (const setup_fixture::Segment& s : run.segments)
            if (s.kind == setup_fixture::Segment::Feed) lastLevel = std::min({lastLevel, s.a.z, s.b.z});
        double worst = -std::numeric_limits<double>::infinity();
        Point where;
        for (const double d : {kStockToLeave + 0.3, 1.5, 2.2}) {
            const Point lo = block.GetMin() - Point(d, d, 0), hi = block.GetMax() + Point(d, d, 0);
            const std::vector<Point> corners = {lo, Point(hi.x, lo.y, 0), hi, Point(lo.x, hi.y, 0)};
            for (std::size_t k = 0; k < corners.size(); ++k) {
                const Point a = corners[k], b = corners[(k + 1) % corners.size()];
                const int n = static_cast<int>(std::ceil(a.DistanceXY(b) / 0.25));
                for (int i = 0; i <= n; ++i) {
                    const Point p = a + (b - a) * (static_cast<double>(i) / n);
                    const double left = LowestCutOver(run.segments, p, 3.0 - 0.05) - lastLevel;
                    if (left > worst) {
                        worst = left;
                        where = p;
                    }
                }
            }
        }
        EXPECT_LE(worst, kTolerance) << "left standing at " << where.x << ", " << where.y;
    }
}

TEST(ToolpathTrust, CutoutEntersAContourOnALipFromAbove)
{
    // A block with a lip along its foot, narrower than a quarter of the
    // cutter's radius: a little beside it the cutter finds nothing, so the
    // lip's edge is an outline of its own, high up, that the stock's edge
    // leaves open. Each
    // level enters it from above; an approach down to the level's own height
    // went into the lip before climbing back to it.
    Mesh mesh = droptest::BoxMesh(Point(0, 0.5, 0), Point(30, 10, 10));
    const Mesh lip = droptest::BoxMesh(Point(0, 0, 0), Point(30, 0.5, 6));
    mesh.insert(mesh.end(), lip.begin(), lip.end());
    const auto tool = setup_fixture::FlatEndMillMM(6.0, 30.0);
    auto op = std::make_shared<tlOp2D>();
    op->SetTolerance(Dimension::FromMM(kTolerance));
    op->SetStepdown(Dimension::FromMM(2.0));
    const Motion run = Record(op, tool, mesh, tl::Bounds(Point(-8, -8, 0), Point(20, 18, 10)), 0.0);
    const bool onTheLip =
        std::any_of(run.segments.begin(), run.segments.end(), [](const setup_fixture::Segment& s) {
            return s.kind == setup_fixture::Segment::Feed && std::abs(s.a.z - 6.0) < 1e-3 &&
                   std::abs(s.b.z - 6.0) < 1e-3 && std::abs(s.a.y + 2.5) < 0.05;
        });
    ASSERT_TRUE(onTheLip);
    const gouge::Report report = gouge::Checker(mesh, gouge::BodyOf(*tool)).Walk(run.segments, kTolerance);
    EXPECT_LE(report.worst, kTolerance + 1e-6) << report.Describe();
}

} // namespace
