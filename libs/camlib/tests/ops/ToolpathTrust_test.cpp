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
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using droptest::Mesh;

constexpr double kTolerance = 0.01;
constexpr double kStock = 0.5;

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
    op->SetStockToLeave(Dimension::FromMM(kStock));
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
        {"roughing", [] { return Roughing(false); }, kStock},
        {"conformal roughing", [] { return Roughing(true); }, kStock},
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

TEST(ToolpathTrust, NoMoveEntersThePartByMoreThanTheTolerance)
{
    // Each operation on the parts and with the cutters that showed it
    // cutting in or leaving short stock.
    struct Case
    {
        std::string operation;
        std::string part;
        std::string tool;
    };
    const std::vector<Case> cases = {
        {"parallel", "terrain", "6 mm flat"},        {"parallel", "dome", "3 mm ball"},
        {"waterline", "cone and box", "3 mm ball"},  {"pencil", "cone and box", "3 mm ball"},
        {"combined finishing", "dome", "3 mm ball"}, {"cutout", "cone and box", "6 mm flat"},
        {"roughing", "dome", "6 mm flat"},           {"roughing", "cone and box", "6 mm bull-nose"},
        {"roughing", "dome", "3 mm ball"},           {"conformal roughing", "cone and box", "6 mm flat"},
    };
    const std::vector<Part> parts = Parts();
    const std::vector<Tool> tools = Tools();
    const std::vector<Operation> operations = Operations();
    auto find = [](const auto& list, const std::string& name) {
        return *std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.name == name; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation + " on the " + c.part + " with a " + c.tool);
        CheckOperation(find(operations, c.operation), find(parts, c.part), find(tools, c.tool));
    }
}

} // namespace
