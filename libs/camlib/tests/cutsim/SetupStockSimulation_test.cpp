// The simulated stock of a setup: replayed from the operations' stored moves
// over the untouched stock box, in the setup's program-zero frame.

#include "ops/machine_op_fixtures.h"
#include "ops/setup_fixture.h"

#include "camlib/cutsim/SetupStockSimulation.h"
#include "camlib/paths/CMove.h"
#include "camlib/setup/C3AxisSetup.h"
#include "camlib/tools/Stock.h"
#include "tl/core/dimension.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using op_fixtures::FixtureOp3D;

// A 60 x 40 x 20 block whose program zero sits on its top, at the front
// left corner: in that frame the stock spans z -20..0.
std::shared_ptr<C3AxisSetup> BlockSetup()
{
    auto setup = C3AxisSetup::Create(L"Top Setup");
    setup->SetStock(CRectStock::Make(Point(100, 50, 0), Point(160, 90, 20)));
    setup->SetProgramZero(CProgramZero::FromOrigin(Point(100, 50, 20)));
    return setup;
}

// A slot 5 deep along y = 20 from x = 10 to x = 50 with a 6 mm flat mill.
std::shared_ptr<FixtureOp3D> SlotOp()
{
    auto op = std::make_shared<FixtureOp3D>();
    op->SetTool(setup_fixture::FlatEndMillMM(6.0));
    op->SetMoves({CRapidMove::Make(Pointf(10, 20, 5)), CPlungeMove::Make(-5.0),
                  CMultiLinearMove::Make(Pointf(50, 20, -5)), CRetractMove::Make()});
    return op;
}

// The block with the slot operation, its moves dropped unless `withSlot`,
// unticked unless `enabled` and hidden from the list unless `visible`.
std::shared_ptr<C3AxisSetup> SlotSetup(bool withSlot, bool enabled = true, bool visible = true)
{
    auto setup = BlockSetup();
    auto op = SlotOp();
    if (!withSlot) op->SetMoves({});
    op->SetEnabled(enabled);
    op->SetVisible(visible);
    setup->AddMachineOp(op);
    return setup;
}

tl::Bounds VertexBounds(const std::vector<CFace2>& faces)
{
    tl::Bounds box;
    for (const CFace2& f : faces)
        for (int i = 0; i < 3; ++i) box.Extend(Point(f[i]));
    return box;
}

// The height of the topmost face above the plan point (x, y); NaN where no
// face lies over it.
double HeightAt(const std::vector<CFace2>& faces, double x, double y)
{
    double top = std::numeric_limits<double>::quiet_NaN();
    for (const CFace2& f : faces) {
        const Point a(f[0]), b(f[1]), c(f[2]);
        const double d = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (std::abs(d) < 1e-12) continue;
        const double u = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / d;
        const double v = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / d;
        if (u < -1e-9 || v < -1e-9 || u + v > 1 + 1e-9) continue;
        const double z = a.z + u * (b.z - a.z) + v * (c.z - a.z);
        if (std::isnan(top) || z > top) top = z;
    }
    return top;
}

TEST(SetupStockSimulation, ShowsTheStockAsTheSetupLeavesItInProgramZeroFrame)
{
    struct Case
    {
        std::string name;
        bool withSlot;
        bool enabled;
        bool visible;
        double slotFloor; // lowest point inside the slot's middle
    };
    const std::vector<Case> cases = {
        {"a setup without moves keeps the whole block", false, true, true, 0.0},
        {"a slot is cut down to its floor", true, true, true, -5.0},
        {"an unticked operation is cut too", true, false, true, -5.0},
        {"an operation hidden in the list is cut too", true, true, false, -5.0},
        {"an unticked and hidden operation is cut too", true, false, false, -5.0},
    };
    const double kTolerance = 0.1; // three cells of the grid
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto setup = SlotSetup(c.withSlot, c.enabled, c.visible);
        const auto progress = tl::make_progress();
        std::vector<CFace2> faces;
        ASSERT_TRUE(SimulateSetupStock(*setup, 5.0, Dimension::MM, progress, faces));
        ASSERT_FALSE(faces.empty());
        // The list's flags are the user's: the simulation leaves them.
        EXPECT_EQ(setup->GetMachineOp(0)->IsEnabled(), c.enabled);
        EXPECT_EQ(setup->GetMachineOp(0)->IsVisible(), c.visible);
        const tl::Bounds box = VertexBounds(faces);
        EXPECT_NEAR(box.GetMin().x, 0.0, kTolerance);
        EXPECT_NEAR(box.GetMin().y, 0.0, kTolerance);
        EXPECT_NEAR(box.GetMin().z, -20.0, kTolerance);
        EXPECT_NEAR(box.GetMax().x, 60.0, kTolerance);
        EXPECT_NEAR(box.GetMax().y, 40.0, kTolerance);
        EXPECT_NEAR(box.GetMax().z, 0.0, kTolerance);
        for (double x : {20.0, 30.0, 40.0}) {
            EXPECT_NEAR(HeightAt(faces, x, 20.0), c.slotFloor, kTolerance) << x;
            // Beside the slot the top is untouched.
            EXPECT_NEAR(HeightAt(faces, x, 24.0), 0.0, kTolerance) << x;
            EXPECT_NEAR(HeightAt(faces, x, 16.0), 0.0, kTolerance) << x;
        }
        // Beyond its ends too.
        EXPECT_NEAR(HeightAt(faces, 5.0, 20.0), 0.0, kTolerance);
        EXPECT_NEAR(HeightAt(faces, 55.0, 20.0), 0.0, kTolerance);
        tl::progress::name_ptr name;
        EXPECT_DOUBLE_EQ(progress->fraction(name), 1.0);
    }
}

TEST(SetupStockSimulation, FacesCarryTheNormalOfTheirWinding)
{
    const std::vector<tri> one = {tri(Point(0, 0, 0), Point(2, 0, 0), Point(0, 3, 0))};
    const std::vector<CFace2> lit = FacesFromStockMesh(one);
    ASSERT_EQ(lit.size(), 1u);
    // (c - b) x (a - b) = (-2, 3, 0) x (-2, 0, 0) = (0, 0, 6): not normalised.
    EXPECT_FLOAT_EQ(lit[0].Normal().x, 0.0f);
    EXPECT_FLOAT_EQ(lit[0].Normal().y, 0.0f);
    EXPECT_FLOAT_EQ(lit[0].Normal().z, 6.0f);
}

TEST(SetupStockSimulation, ACancelShowsNothing)
{
    struct Case
    {
        std::string name;
        bool withSlot;
    };
    const std::vector<Case> cases = {
        {"cancelled while recording the moves", true},
        {"cancelled with nothing to replay", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto setup = SlotSetup(c.withSlot);
        const auto progress = tl::make_progress();
        progress->kill();
        std::vector<CFace2> faces = {CFace2()};
        EXPECT_FALSE(SimulateSetupStock(*setup, 5.0, Dimension::MM, progress, faces));
        EXPECT_TRUE(faces.empty());
    }
}

TEST(SetupStockSimulation, CancelBetweenBatchesOfMoves)
{
    // Many short moves in small batches: the cancel is seen after the batch in
    // which it came, and no mesh is made.
    auto setup = BlockSetup();
    auto op = std::make_shared<FixtureOp3D>();
    op->SetTool(setup_fixture::FlatEndMillMM(6.0));
    std::vector<std::shared_ptr<CMove>> moves = {CRapidMove::Make(Pointf(5, 5, 5)), CPlungeMove::Make(-1.0)};
    for (int i = 0; i < 200; ++i)
        moves.push_back(
            CMultiLinearMove::Make(Pointf(static_cast<float>(5 + (i % 50)), 5.0f + i / 50, -1.0f)));
    op->SetMoves(moves);
    setup->AddMachineOp(op);

    static std::shared_ptr<tl::progress> s_root;
    static int s_steps = 0;
    s_root = tl::make_progress();
    s_steps = 0;
    // Kill on the first progress update of the replay stage.
    tl::progress::set_step_hook([] {
        if (++s_steps == 205) s_root->kill();
    });
    std::vector<CFace2> faces;
    SetupStockSimulationLimits limits;
    limits.movesPerBatch = 10;
    const bool shown = SimulateSetupStock(*setup, 5.0, Dimension::MM, s_root, faces, limits);
    tl::progress::set_step_hook(nullptr);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(faces.empty());
    s_root.reset();
}

TEST(SetupStockSimulation, InchJobs)
{
    // An inch job: box and moves in inches, the tool in millimetres.
    auto setup = C3AxisSetup::Create(L"Top Setup");
    setup->SetStock(CRectStock::Make(Point(0, 0, 0), Point(4, 2, 1)));
    setup->SetProgramZero(CProgramZero::FromOrigin(Point(0, 0, 1)));
    auto op = std::make_shared<FixtureOp3D>();
    op->SetTool(setup_fixture::FlatEndMillMM(6.35));
    op->SetMoves({CRapidMove::Make(Pointf(1, 1, 0.2f)), CPlungeMove::Make(-0.25),
                  CMultiLinearMove::Make(Pointf(3, 1, -0.25f))});
    setup->AddMachineOp(op);
    std::vector<CFace2> faces;
    ASSERT_TRUE(SimulateSetupStock(*setup, 0.2, Dimension::INCH, tl::make_progress(), faces));
    EXPECT_NEAR(HeightAt(faces, 2.0, 1.0), -0.25, 0.005);
    // The slot is a quarter inch wide: 0.2 off its centre line the top stands.
    EXPECT_NEAR(HeightAt(faces, 2.0, 1.2), 0.0, 0.005);
    EXPECT_NEAR(HeightAt(faces, 2.0, 0.8), 0.0, 0.005);
}

} // namespace
