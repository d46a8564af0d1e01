/*
 * Checks how a milling setup stores its operations and how it calculates them. The model tests
 * drive the setters directly and look at order, identity and dirty flags, then a short test covers
 * the polyline helpers that build and clip regions. The calculation tests hand the setup a
 * recording geometry and scripted operations through a small harness. These doubles note what they
 * were given, so a test compares the tolerance, box, region and call order that came out of one
 * Calculate run. Dirty flags tie the two halves together: setters raise them, and a run that
 * succeeds on an operation lowers them.
 */
#include "core/test_wait.h"
#include "setup/setup_test_ops.h"

#include "camlib/dropcutter/drop_cutter.h"
#include "camlib/setup/C3AxisSetup.h"
#include "camlib/setup/SetupRegion.h"
#include "camlib/tools/Stock.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using setup_test::Behaviour;
using setup_test::MakeOp;
using setup_test::RecordingGeometry;
using setup_test::ScriptedOp2D;
using setup_test::ScriptedOp3D;

// The depth of 12.7 is part of the contract with the tests: the JSON test reads it back, and the
// "same maximum depth" case sets this very number to show that nothing changes. The stock is left
// at its default.
std::shared_ptr<C3AxisSetup> MakeSetup()
{
    auto setup = C3AxisSetup::Create(L"Top Setup");
    setup->SetMaxDepth(12.7);
    return setup;
}

// Only for setups filled with ScriptedOp3D. The result of the cast is dereferenced without a
// check, so an operation of another type would end in a null pointer.
std::vector<std::string> Tags(const cam_setup& setup)
{
    std::vector<std::string> tags;
    for (const auto& op : setup.GetMachineOps())
        tags.push_back(std::dynamic_pointer_cast<ScriptedOp3D>(op)->tag);
    return tags;
}

// Tests that look for a change call this after adding their operations, because a newly made
// operation is already dirty and would hide the effect under test.
void ClearAllDirty(const cam_setup& setup)
{
    for (const auto& op : setup.GetMachineOps()) op->ClearDirty();
}

// Answers false for a setup without operations, while AllDirty answers true for the same setup.
// Checks that rely on either need at least one operation to mean anything.
bool AnyDirty(const cam_setup& setup)
{
    for (const auto& op : setup.GetMachineOps())
        if (op->IsDirty()) return true;
    return false;
}

// Used next to AnyDirty with the same expected value, which rules out a setter that marks just
// some of the operations.
bool AllDirty(const cam_setup& setup)
{
    for (const auto& op : setup.GetMachineOps())
        if (!op->IsDirty()) return false;
    return true;
}

// With x0 < x1 and y0 < y1 the corners run counter-clockwise, at z = 0.
CPolyline Rect(double x0, double y0, double x1, double y1)
{
    CPolyline p;
    p.AddPoint(x0, y0, 0);
    p.AddPoint(x1, y0, 0);
    p.AddPoint(x1, y1, 0);
    p.AddPoint(x0, y1, 0);
    p.Close();
    return p;
}

// ---- the model ----------------------------------------------------------------------------

TEST(CamSetup, NewSetupHoldsTheDefaultsAndWritesAnEmptyToolpathList)
{
    const auto setup = MakeSetup();
    EXPECT_EQ(setup->GetDescription(), L"Top Setup");
    EXPECT_EQ(setup->GetMargin(), 0.0);
    EXPECT_TRUE(setup->GetWholeStock());
    EXPECT_EQ(setup->GetMachineOpCount(), 0u);
    EXPECT_FALSE(setup->GetProgramZero().HasRotation());
    // The default stock is a cube from 0 to 20. The "equal stock" case and the reversed-corner
    // test build the same box by hand, so a new default has to be carried over there too.
    const tl::Bounds stock = setup->GetStock()->GetBounds();
    EXPECT_EQ(stock.GetMin(), Point(0, 0, 0));
    EXPECT_EQ(stock.GetMax(), Point(20, 20, 20));

    json_value json;
    setup->ToJson(json);
    // The output variables start at values other than the expected ones, so a getter that leaves
    // its argument untouched cannot pass.
    double depth = 0.0;
    bool whole = false;
    std::wstring description;
    EXPECT_TRUE(json.get("maxDepth").get_double(depth, false));
    EXPECT_EQ(depth, 12.7);
    EXPECT_TRUE(json.get("machineEntireStock").get_bool(whole, false));
    EXPECT_TRUE(whole);
    EXPECT_TRUE(json.get("description").get_wstring(description));
    EXPECT_EQ(description, L"Top Setup");
    EXPECT_TRUE(json.get("machineMargin").is_double());
    // With no operations the key must still be there as an array of size 0, not be left out.
    EXPECT_TRUE(json.get("toolpaths").is_array());
    EXPECT_EQ(json.get("toolpaths").size(), 0);

    setup->AddMachineOp(MakeOp<ScriptedOp3D>("a", 6, 0.1));
    setup->AddMachineOp(MakeOp<ScriptedOp3D>("b", 6, 0.1));
    // Writes into the json value that already holds the empty list, so this also shows that a
    // second ToJson updates the earlier entry.
    setup->ToJson(json);
    EXPECT_EQ(json.get("toolpaths").size(), 2);
}

// An operation is recognised by its uuid when it is added, but by the object itself when it is
// removed. A refused add is not without effect: the stored operation takes over the state of the
// newcomer.
TEST(CamSetup, AddingTheSameOperationOrItsUuidAgainIsRefused)
{
    const auto setup = MakeSetup();
    const auto a = MakeOp<ScriptedOp3D>("a", 6, 0.1);
    EXPECT_TRUE(setup->AddMachineOp(a));
    EXPECT_FALSE(setup->AddMachineOp(a));
    EXPECT_EQ(setup->GetMachineOpCount(), 1u);

    // Cleared here so that the dirty flag seen on this operation further down can only come from
    // the refused add of the twin.
    a->ClearDirty();
    const auto twin = MakeOp<ScriptedOp3D>("twin", 6, 0.1);
    twin->SetId(a->GetUuid());
    twin->SetName(L"Renamed");
    EXPECT_TRUE(twin->IsDirty());
    EXPECT_FALSE(setup->AddMachineOp(twin));
    ASSERT_EQ(setup->GetMachineOpCount(), 1u);
    // The stored object stays the same one, so pointers held elsewhere remain valid, while its
    // name now comes from the twin.
    EXPECT_EQ(setup->GetMachineOp(0), a);
    EXPECT_EQ(a->GetName(), L"Renamed");
    EXPECT_TRUE(a->IsDirty());

    // The twin carries the uuid of the stored operation and is still not accepted for removal.
    EXPECT_FALSE(setup->RemoveMachineOp(twin));
    // Index 1 is one past the single entry. The lookup answers null instead of throwing.
    EXPECT_EQ(setup->GetMachineOp(1), nullptr);
    EXPECT_TRUE(setup->RemoveMachineOp(a));
    EXPECT_EQ(setup->GetMachineOpCount(), 0u);
}

// The target index counts positions in the list as it was before the move. Moving 1 to 3 puts "1"
// in front of "3" and gives 0, 2, 1, 3, 4, so the moved entry ends up at index 2.
TEST(CamSetup, MovingAnOperationInsertsItBeforeTheEntryAtTheTarget)
{
    struct Case
    {
        std::string name;
        int from;
        int to;
        bool moved;
        std::vector<std::string> order;
    };
    // With five entries a target of 5 is valid and means the end, while 6 is refused. Moving to
    // the own index or the one after it changes nothing and answers false, just like an index out
    // of range.
    const std::vector<Case> cases = {
        {"one to two: already there", 1, 2, false, {"0", "1", "2", "3", "4"}},
        {"one to three", 1, 3, true, {"0", "2", "1", "3", "4"}},
        {"three to the front", 3, 0, true, {"3", "0", "1", "2", "4"}},
        {"first to the end", 0, 5, true, {"1", "2", "3", "4", "0"}},
        {"past the end", 0, 6, false, {"0", "1", "2", "3", "4"}},
        {"negative from", -1, 2, false, {"0", "1", "2", "3", "4"}},
        {"onto itself", 2, 2, false, {"0", "1", "2", "3", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto setup = MakeSetup();
        for (int i = 0; i < 5; ++i) setup->AddMachineOp(MakeOp<ScriptedOp3D>(std::to_string(i), 6, 0.1));
        ClearAllDirty(*setup);
        EXPECT_EQ(setup->MoveMachineOp(c.from, c.to), c.moved);
        EXPECT_EQ(Tags(*setup), c.order);
        // Order does not affect the result of a single operation, so even a successful move must
        // not force a recalculation.
        EXPECT_FALSE(AnyDirty(*setup));
    }
}

// Depth, margin, whole-stock flag and stock are compared with the stored value first. Program zero
// and regions are not compared: setting them marks the operations dirty even if the value is the
// same as before.
TEST(CamSetup, SettersMarkOperationsDirtyOnlyWhereTheSpecifiedRuleSaysSo)
{
    using Setter = void (*)(cam_setup&);
    struct Case
    {
        std::string name;
        Setter set;
        bool dirty;
    };
    // NaN counts as a new depth because it compares unequal to any number, itself included. The
    // stock cases differ only in the top height, 20 against 21, so the comparison has to look at z
    // as well.
    const std::vector<Case> cases = {
        {"same maximum depth", [](cam_setup& s) { s.SetMaxDepth(12.7); }, false},
        {"new maximum depth", [](cam_setup& s) { s.SetMaxDepth(10.0); }, true},
        {"NaN maximum depth", [](cam_setup& s) { s.SetMaxDepth(std::nan("")); }, true},
        {"same margin", [](cam_setup& s) { s.SetMargin(0.0); }, false},
        {"new margin", [](cam_setup& s) { s.SetMargin(2.0); }, true},
        {"same whole-stock flag", [](cam_setup& s) { s.SetWholeStock(true); }, false},
        {"new whole-stock flag", [](cam_setup& s) { s.SetWholeStock(false); }, true},
        {"same program zero", [](cam_setup& s) { s.SetProgramZero(CProgramZero()); }, true},
        {"empty regions again", [](cam_setup& s) { s.SetRegions({}, {}); }, true},
        {"equal stock", [](cam_setup& s) { s.SetStock(CRectStock::Make(Point(0, 0, 0), Point(20, 20, 20))); },
         false},
        {"other stock", [](cam_setup& s) { s.SetStock(CRectStock::Make(Point(0, 0, 0), Point(20, 20, 21))); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto setup = MakeSetup();
        setup->AddMachineOp(MakeOp<ScriptedOp3D>("a", 6, 0.1));
        setup->AddMachineOp(MakeOp<ScriptedOp3D>("b", 6, 0.1));
        ClearAllDirty(*setup);
        c.set(*setup);
        // Both helpers must agree with the table: two operations are present, and a setter either
        // marks both or neither.
        EXPECT_EQ(AnyDirty(*setup), c.dirty);
        EXPECT_EQ(AllDirty(*setup), c.dirty);
    }
}

TEST(CamSetup, AnEqualStockKeepsTheStoredObject)
{
    const auto setup = MakeSetup();
    const auto before = setup->GetStock();
    // The corners are given in reverse order but span the same box as the default stock. The call
    // reports success although the new object is dropped and the stored pointer stays.
    EXPECT_TRUE(setup->SetStock(CRectStock::Make(Point(20, 20, 20), Point(0, 0, 0))));
    EXPECT_EQ(setup->GetStock(), before);
}

TEST(CamSetup, ToleranceReachesEveryOperationInMillimetres)
{
    const auto setup = MakeSetup();
    setup->AddMachineOp(MakeOp<ScriptedOp3D>("a", 6, 0.1));
    // A 2-D operation is mixed in because the tolerance must not stop at the 3-D ones.
    setup->AddMachineOp(MakeOp<ScriptedOp2D>("b", 6, 0.1));
    setup->SetTolerance(0.04);
    for (const auto& op : setup->GetMachineOps()) EXPECT_DOUBLE_EQ(op->GetTolerance().GetMM(), 0.04);
}

// ---- region pieces ------------------------------------------------------------------------

TEST(SetupRegion, CornerArcsAndClipping)
{
    CPolyline arc;
    // Centre (10, 0, 3), radius 5, from 0 to 90 degrees in 25 steps. That makes 26 points, since
    // both ends are included: the first at (15, 0), the last at (10, 5). The height of the centre
    // is kept throughout.
    AppendCornerArc(Point(10, 0, 3), 5.0, 0, 90, 25, arc);
    ASSERT_EQ(arc.Size(), 26);
    EXPECT_NEAR(arc[0].x, 15.0, 1e-12);
    EXPECT_NEAR(arc[25].y, 5.0, 1e-12);
    EXPECT_NEAR(arc[25].x, 10.0, 1e-12);
    for (int i = 0; i < arc.Size(); ++i) EXPECT_EQ(arc[i].z, 3.0);
    CPolyline corner;
    // Radius 0 must give one point, the centre, and not 26 copies of it. A sharp corner then stays
    // a single vertex.
    AppendCornerArc(Point(1, 2, 3), 0.0, 0, 90, 25, corner);
    ASSERT_EQ(corner.Size(), 1);
    EXPECT_EQ(corner[0], Point(1, 2, 3));

    // A square half over the region, a two-point line and a square inside
    // the cut.
    std::vector<CPolylinef> list = {CPolylinef(Rect(5, 5, 15, 15)),
                                    CPolylinef(Pointf(0, 0, 0), Pointf(1, 1, 0)),
                                    CPolylinef(Rect(1, 1, 2, 2))};
    const clipper_poly2 region(Rect(0, 0, 10, 10));
    const clipper_poly2 cut(Rect(0, 0, 3, 3));
    // The list is changed in place. The first square loses what lies beyond 10 and shrinks from
    // 5..15 to 5..10, the two-point line is dropped, and the small square disappears because the
    // cut from 0 to 3 covers it.
    ClipPolylinesToRegion(list, region, cut);
    ASSERT_EQ(list.size(), 1u);
    tl::Bounds box;
    for (int i = 0; i < list[0].Size(); ++i) box.Extend(Point(list[0][i]));
    EXPECT_NEAR(box.GetMin().x, 5.0, 1e-3);
    EXPECT_NEAR(box.GetMax().x, 10.0, 1e-3);
    EXPECT_NEAR(box.GetMax().y, 10.0, 1e-3);
}

// ---- the calculation ----------------------------------------------------------------------

struct Calc
{
    // Each Calc owns a new geometry and a new progress tree, so the counters and the fraction read
    // after a run belong to that run alone.
    std::shared_ptr<RecordingGeometry> geometry = std::make_shared<RecordingGeometry>(setup_test::Block());
    std::shared_ptr<tl::progress> root = tl::make_progress();
    int code = -1;
    std::string error;
    bool result = false;

    // Calculate reports in three ways: the return value, the code and the error text. The tests
    // check them separately because they do not always move together.
    void Run(cam_setup& setup) { result = setup.Calculate(geometry, root, &code, &error); }
    // The tree hands back a name along with the fraction; it is not needed here. Tests expect 1.0
    // after failures too, so that a caller waiting on the tree sees it finish.
    double Fraction()
    {
        tl::progress::name_ptr name;
        return root->fraction(name);
    }
};

TEST(CamSetupCalculate, NoOperationsOrNothingDirty)
{
    {
        SCOPED_TRACE("no operations");
        const auto setup = MakeSetup();
        Calc calc;
        calc.Run(*setup);
        EXPECT_FALSE(calc.result);
        // An empty setup has its own code, which sets it apart from a setup with nothing left to
        // do.
        EXPECT_EQ(calc.code, cam_setup::kNoOperations);
        EXPECT_EQ(calc.Fraction(), 1.0);
        EXPECT_EQ(calc.geometry->builds, 0);
    }
    {
        SCOPED_TRACE("every operation clean or disabled");
        const auto setup = MakeSetup();
        const auto clean = MakeOp<ScriptedOp3D>("clean", 6, 0.1);
        const auto disabled = MakeOp<ScriptedOp3D>("disabled", 6, 0.1);
        disabled->SetEnabled(false);
        setup->AddMachineOp(clean);
        setup->AddMachineOp(disabled);
        // Comes after the add, so that the flag is down when the run starts whatever adding does
        // to it.
        clean->ClearDirty();
        Calc calc;
        calc.Run(*setup);
        EXPECT_TRUE(calc.result);
        // The run counts as successful here and yet the code is kOther, not kSuccess. Code that
        // asks whether a calculation worked has to use the return value.
        EXPECT_EQ(calc.code, cam_setup::kOther);
        EXPECT_EQ(calc.Fraction(), 1.0);
        EXPECT_EQ(calc.geometry->builds, 0);
        EXPECT_EQ(clean->seen.calls + disabled->seen.calls, 0);
        // A disabled operation is skipped, not treated as done: it keeps its dirty flag and so
        // remains due for calculation.
        EXPECT_TRUE(disabled->IsDirty());
    }
}

TEST(CamSetupCalculate, SharedTargetTakesTheFinestToleranceWithinLimits)
{
    struct Case
    {
        std::string name;
        std::vector<double> tolerances;
        double expected;
    };
    // The smallest tolerance wins and is then held between 0.0025 and 0.25. For 0.1 and 0.001 the
    // minimum is 0.001, which is raised to 0.0025; a lone 0.5 is lowered to 0.25.
    const std::vector<Case> cases = {
        {"finest of two", {0.1, 0.01}, 0.01},
        {"not below 0.0025", {0.1, 0.001}, 0.0025},
        {"not above 0.25", {0.5}, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto setup = MakeSetup();
        for (double t : c.tolerances) setup->AddMachineOp(MakeOp<ScriptedOp3D>("op", 6, t));
        Calc calc;
        calc.Run(*setup);
        EXPECT_TRUE(calc.result);
        EXPECT_EQ(calc.code, cam_setup::kSuccess);
        EXPECT_DOUBLE_EQ(calc.geometry->tolerance, c.expected);
        EXPECT_EQ(calc.Fraction(), 1.0);
    }
}

TEST(CamSetupCalculate, TargetIsSizedForTheLargestToolAndSampledForTheSmallest)
{
    const auto setup = MakeSetup();
    const auto first = MakeOp<ScriptedOp3D>("first", 6, 0.05);
    first->SetTool(setup_test::Tool(6, 8));
    const auto small = MakeOp<ScriptedOp3D>("small", 3, 0.05);
    const auto last = MakeOp<ScriptedOp3D>("last", 6, 0.05);
    last->SetTool(setup_test::Tool(6, 12));
    for (const auto& op : {first, small, last}) setup->AddMachineOp(op);
    Calc calc;
    calc.Run(*setup);
    EXPECT_TRUE(calc.result);
    EXPECT_DOUBLE_EQ(calc.geometry->maxToolSize, 8.0);
    // The finest detail follows from the smallest tool: a third of the scallop step that the size
    // 3 tool leaves at tolerance 0.05. It is worked out with the real drop cutter, so the
    // expectation follows changes to the step formula.
    const double step = setup_test::Tool(3)->MakeDropCutter(1, 0.0).ScallopStep(0.05);
    EXPECT_DOUBLE_EQ(calc.geometry->minFeature, step / 3.0);
}

TEST(CamSetupCalculate, OperationsGetTheBoxTheFrameOriginAndTheRegion)
{
    const auto setup = MakeSetup();
    setup->SetStock(CRectStock::Make(Point(-5, -5, 0), Point(65, 45, 25)));
    setup->SetProgramZero(CProgramZero::FromOrigin(Point(-5, -5, 25)));
    // Turning this off makes the region follow the part instead of the stock. The box given to the
    // operations still comes from the stock, so the two have different extents below.
    setup->SetWholeStock(false);
    setup->SetMargin(2.0);
    setup->SetMaxDepth(10.0);
    const auto op3 = MakeOp<ScriptedOp3D>("3d", 6, 0.05);
    const auto op2 = MakeOp<ScriptedOp2D>("2d", 6, 0.05);
    setup->AddMachineOp(op3);
    setup->AddMachineOp(op2);
    Calc calc;
    calc.Run(*setup);
    ASSERT_TRUE(calc.result) << calc.error;

    // The stock box in the frame is (0, 0, -25) to (70, 50, 0).
    for (const auto* seen : {&op3->seen, &op2->seen}) {
        EXPECT_EQ(seen->calls, 1);
        EXPECT_EQ(seen->zero, Point(-5, -5, 25));
        // The margin widens the stock box sideways: 0 - 2 = -2 at the low side of x and 50 + 2 =
        // 52 at the high side of y.
        EXPECT_NEAR(seen->box.GetMin().x, -2.0, 1e-12);
        EXPECT_NEAR(seen->box.GetMax().y, 52.0, 1e-12);
        // The depth limit of 10 cuts the box off above the stock bottom at -25. The top stays at
        // 0, so the margin is not applied in z.
        EXPECT_NEAR(seen->box.GetMin().z, -10.0, 1e-12);
        EXPECT_NEAR(seen->box.GetMax().z, 0.0, 1e-12);
    }
    EXPECT_TRUE(op3->seen.hadTarget);
    EXPECT_FALSE(op3->IsDirty());
    EXPECT_FALSE(op2->IsDirty());
    // Not whole stock: the region is the part outline (in the frame
    // (5, 5)-(65, 45)) grown by the margin, traced at the depth limit.
    EXPECT_EQ(calc.geometry->outlineZ, -10.0);
    const tl::Bounds region = op3->seen.region.GetBounds();
    // The outline of the part runs from 5 to 65 in x and up to 45 in y; with the margin of 2 that
    // gives 3, 67 and 47.
    EXPECT_NEAR(region.GetMin().x, 3.0, 0.05);
    EXPECT_NEAR(region.GetMax().x, 67.0, 0.05);
    EXPECT_NEAR(region.GetMax().y, 47.0, 0.05);
}

TEST(CamSetupCalculate, RegionFromTheStockTheBoundariesAndTheKeepOuts)
{
    struct Case
    {
        std::string name;
        bool wholeStock;
        bool with3D;
        double margin;
        std::vector<CPolyline> boundaries;
        std::vector<CPolyline> keepOuts;
        // Only x and y are compared, which is why z is 0 in the table. The program zero is left at
        // its default, so the numbers are the same in the stock and in the frame.
        tl::Bounds expectedBox;
        std::size_t outers;
        std::size_t inners;
        int outerPoints; // -1: not checked
    };
    // The boundary case is an intersection: (-10, -10)-(30, 20) with the stock (0, 0)-(60, 40)
    // leaves (0, 0)-(30, 20). A keep-out becomes an inner loop only when the part outline is used
    // and a 3-D operation is present. Five points are the four corners plus the closing one.
    const std::vector<Case> cases = {
        {"whole stock, margin 0: the four corners",
         true,
         true,
         0.0,
         {},
         {},
         {Point(0, 0, 0), Point(60, 40, 0)},
         1,
         0,
         5},
        {"whole stock, margin 5: rounded corners",
         true,
         true,
         5.0,
         {},
         {},
         {Point(-5, -5, 0), Point(65, 45, 0)},
         1,
         0,
         -1},
        {"whole stock ignores keep-outs",
         true,
         true,
         0.0,
         {},
         {Rect(10, 10, 20, 20)},
         {Point(0, 0, 0), Point(60, 40, 0)},
         1,
         0,
         5},
        {"2-D operations only ignore keep-outs",
         false,
         false,
         0.0,
         {},
         {Rect(10, 10, 20, 20)},
         {Point(0, 0, 0), Point(60, 40, 0)},
         1,
         0,
         5},
        {"a boundary narrows the stock",
         true,
         true,
         0.0,
         {Rect(-10, -10, 30, 20)},
         {},
         {Point(0, 0, 0), Point(30, 20, 0)},
         1,
         0,
         5},
        {"part outline with a keep-out",
         false,
         true,
         0.0,
         {},
         {Rect(10, 10, 20, 20)},
         {Point(0, 0, 0), Point(60, 40, 0)},
         1,
         1,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto setup = MakeSetup();
        setup->SetStock(CRectStock::Make(Point(0, 0, 0), Point(60, 40, 20)));
        setup->SetWholeStock(c.wholeStock);
        setup->SetMargin(c.margin);
        setup->SetRegions(c.boundaries, c.keepOuts);
        // The typed pointer is kept beside the base pointer because the recorded region is read
        // through it later. It stays null in the 2-D case, which leaves the loop before that read.
        std::shared_ptr<CMachineOp> op;
        std::shared_ptr<ScriptedOp3D> op3;
        if (c.with3D) {
            op3 = MakeOp<ScriptedOp3D>("3d", 6, 0.05);
            op = op3;
        } else {
            op = MakeOp<ScriptedOp2D>("2d", 6, 0.05);
        }
        setup->AddMachineOp(op);
        // A 3-D operation shows the region it was given.
        const auto probe = MakeOp<ScriptedOp3D>("probe", 6, 0.05);
        // Enabled only together with the other 3-D operation. In the 2-D case an enabled probe
        // would itself be a 3-D operation and undo the condition under test.
        probe->SetEnabled(c.with3D);
        setup->AddMachineOp(probe);
        Calc calc;
        calc.Run(*setup);
        ASSERT_TRUE(calc.result) << calc.error;
        if (!c.with3D) {
            // With 2-D work alone the geometry is still built once, but no part outline may be
            // traced. This is how the case shows that the keep-outs play no part.
            EXPECT_EQ(calc.geometry->builds, 1);
            EXPECT_EQ(calc.geometry->outlines, 0);
            continue;
        }
        const MachineRegion::Polylines& region = op3->seen.region;
        EXPECT_EQ(region.outer.size(), c.outers);
        EXPECT_EQ(region.inner.size(), c.inners);
        const tl::Bounds box = region.GetBounds();
        EXPECT_NEAR(box.GetMin().x, c.expectedBox.GetMin().x, 0.05);
        EXPECT_NEAR(box.GetMin().y, c.expectedBox.GetMin().y, 0.05);
        EXPECT_NEAR(box.GetMax().x, c.expectedBox.GetMax().x, 0.05);
        EXPECT_NEAR(box.GetMax().y, c.expectedBox.GetMax().y, 0.05);
        if (c.outerPoints >= 0 && !region.outer.empty()) {
            EXPECT_EQ(region.outer[0].Size(), c.outerPoints);
        }
        // More than 40 points can only come from arcs at the corners; a plain rectangle would have
        // 5 and still match the box.
        if (c.margin > 0.0 && !region.outer.empty()) {
            EXPECT_GT(region.outer[0].Size(), 40);
        }
    }
}

TEST(CamSetupCalculate, AFailureStopsTheLoopAndLeavesTheRestDirty)
{
    struct Case
    {
        std::string name;
        Behaviour behaviour;
        int code;
        std::string error;
    };
    // The text of a caught exception reaches the caller unchanged. A plain false and a lack of
    // memory leave it empty, and the latter is told apart by its code.
    const std::vector<Case> cases = {
        {"answers false", Behaviour::Fail, cam_setup::kOther, ""},
        {"throws a standard exception", Behaviour::ThrowRuntimeError, cam_setup::kOther, "operation broke"},
        {"throws the toolkit's exception", Behaviour::ThrowToolkitException, cam_setup::kOther,
         "CZData::GetData- x > Width or < 0"},
        {"runs out of memory", Behaviour::ThrowBadAlloc, cam_setup::kOutOfMemory, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared by the three operations, which add their tag when they are run. It must outlive
        // the calculation because they hold its address.
        std::vector<std::string> order;
        const auto setup = MakeSetup();
        const auto a = MakeOp<ScriptedOp3D>("a", 6, 0.1, &order);
        const auto b = MakeOp<ScriptedOp3D>("b", 6, 0.1, &order);
        const auto after = MakeOp<ScriptedOp3D>("after", 6, 0.1, &order);
        b->behaviour = c.behaviour;
        for (const auto& op : {a, b, after}) setup->AddMachineOp(op);
        Calc calc;
        calc.Run(*setup);
        EXPECT_FALSE(calc.result);
        EXPECT_EQ(calc.code, c.code);
        EXPECT_EQ(calc.error, c.error);
        EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
        // The operation that finished before the failure keeps its result and stays clean, so a
        // later run can begin with the one that failed.
        EXPECT_FALSE(a->IsDirty());
        EXPECT_TRUE(b->IsDirty());
        EXPECT_TRUE(after->IsDirty());
        EXPECT_EQ(calc.Fraction(), 1.0);
    }
}

TEST(CamSetupCalculate, AFailedGeometryBuildEndsWithACompleteTree)
{
    struct Case
    {
        std::string name;
        bool refuse;
        bool outOfMemory;
        int code;
    };
    const std::vector<Case> cases = {
        {"the builder gives nothing", true, false, cam_setup::kOther},
        {"the builder runs out of memory", false, true, cam_setup::kOutOfMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto setup = MakeSetup();
        const auto op = MakeOp<ScriptedOp3D>("a", 6, 0.1);
        setup->AddMachineOp(op);
        Calc calc;
        // Both switches are set before the run: one makes the builder return nothing, the other
        // makes it throw. Either way the operation must not be started without a geometry.
        calc.geometry->refuse = c.refuse;
        calc.geometry->throwOutOfMemory = c.outOfMemory;
        calc.Run(*setup);
        EXPECT_FALSE(calc.result);
        EXPECT_EQ(calc.code, c.code);
        EXPECT_EQ(op->seen.calls, 0);
        EXPECT_TRUE(op->IsDirty());
        EXPECT_EQ(calc.Fraction(), 1.0);
    }
}

TEST(CamSetupCalculate, ACancelDuringAnOperationLeavesItAndTheRestDirty)
{
    // The outcome must not depend on whether the operation reacts to the cancel. One that runs on
    // to its end after the kill is still left dirty, since the run it belonged to was cancelled.
    for (Behaviour behaviour : {Behaviour::WaitForCancel, Behaviour::IgnoreCancel}) {
        SCOPED_TRACE(behaviour == Behaviour::WaitForCancel ? "stops at the cancel" : "ignores the cancel");
        std::vector<std::string> order;
        const auto setup = MakeSetup();
        const auto first = MakeOp<ScriptedOp3D>("first", 6, 0.1, &order);
        const auto second = MakeOp<ScriptedOp3D>("second", 6, 0.1, &order);
        first->behaviour = behaviour;
        setup->AddMachineOp(first);
        setup->AddMachineOp(second);
        Calc calc;
        // Declared before the thread, whose lambda captures it by reference.
        std::atomic<bool> returned{false};
        std::thread canceller([&] {
            // Also ends when the calculation returned without starting the
            // operation, and kills at the limit, so that no fault hangs the
            // run.
            tl::test::WaitUntil([&] { return first->started || returned; });
            calc.root->kill();
        });
        calc.Run(*setup);
        // Set before the join. If the calculation came back without starting the operation, the
        // waiting thread would otherwise sit there until its time limit.
        returned = true;
        // A std::thread that is still joinable when it is destroyed terminates the program.
        // Joining here also ends the use of the captured locals before the checks read them.
        canceller.join();
        EXPECT_TRUE(first->started) << "the first operation never started";
        EXPECT_FALSE(calc.result);
        // A cancel has no code of its own and looks like any other failure to the caller.
        EXPECT_EQ(calc.code, cam_setup::kOther);
        EXPECT_EQ(order, std::vector<std::string>{"first"});
        EXPECT_TRUE(first->IsDirty());
        EXPECT_TRUE(second->IsDirty());
    }
}

} // namespace
