/*
 * Tests the 2D cutout operation at three levels: its settings and stored form, the helpers that
 * filter and process traced paths, and whole calculations on small meshes. A whole calculation
 * goes through RunCutout, which configures an operation, builds a setup for its tool, calculates,
 * and plays the output into a recorder. The tests then read the recorded rapids, plunges and feeds
 * from the returned CutoutRun, checking heights, counts, direction and order. The same run keeps
 * its operation and setup, so a test can calculate again on them.
 */
#include "camlib/ops/tlOp2D.h"

#include "core/test_locale.h"
#include "ops/gouge_checker.h"
#include "ops/setup_fixture.h"
#include "ops/traced_path_fixtures.h"
#include "paths/recording_output.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/clGeometry.h"
#include "camlib/ops/OpRegistry.h"
#include "camlib/tools/CTool.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <list>
#include <set>
#include <string>
#include <vector>

namespace {

using setup_fixture::Mesh;
using setup_fixture::MotionRecorder;
using setup_fixture::Segment;
using traced_path_fixtures::ScopedTranslation;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// In mm. It serves as the operation's tolerance, the tolerance the geometry is built with and the
// allowance in the gouge check, so changing it moves all three together.
constexpr double kTolerance = 0.02;
// In mm, so the cutter's centre should run 1.5 mm from a vertical wall.
constexpr double kToolDiameter = 3.0;

std::string Op2DText(const json_value& value)
{
    // The writer puts its result in a caller's string; this wrapper returns it so that tests can
    // search and compare the text.
    std::string text;
    value.write(text);
    return text;
}

// XY distance from (x, y) to the rectangle's outline.
double DistanceToRect(double x, double y, const Point& lo, const Point& hi)
{
    // Each term is zero while the point is within the rectangle's span on that axis. For (-9.5, 0)
    // against x from -8 to 8, dx is max(1.5, 0, -17.5) = 1.5 and dy is 0, which gives 1.5.
    const double dx = std::max({lo.x - x, 0.0, x - hi.x});
    const double dy = std::max({lo.y - y, 0.0, y - hi.y});
    if (dx > 0.0 || dy > 0.0) return std::hypot(dx, dy);
    // Inside, the nearest edge counts and the result is positive as well. A point 1.5 mm inside
    // therefore reads the same as one 1.5 mm outside, and callers must tell the two apart
    // themselves.
    return std::min({x - lo.x, hi.x - x, y - lo.y, hi.y - y});
}

// Twice the signed area of the XY polygon through the points.
double SignedArea(const std::vector<Point>& pts)
{
    // Shoelace sum, positive when the points run counterclockwise seen from +z. The unit square
    // (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0 = 2. An empty list gives 0.
    double area = 0.0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Point& a = pts[i];
        // The modulo joins the last point to the first, so callers need not repeat the starting
        // point.
        const Point& b = pts[(i + 1) % pts.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area;
}

// One cutout calculation as a setup would run it, and the tool's motion.
struct CutoutRun
{
    std::shared_ptr<tlOp2D> op;
    // Kept with the operation so that a test can call Calculate again on the same geometry and
    // net.
    setup_fixture::Setup setup;
    bool ok = false;
    std::vector<Segment> segments;
    // Height in mm that the recorder was given; Retracts compares against this exact value.
    double retract = 0.0;

    // The horizontal feeds at height z, in order.
    std::vector<Segment> FeedsAt(double z) const
    {
        // Both ends must lie at z, which leaves out ramps that merely start or finish at that
        // level.
        std::vector<Segment> out;
        for (const Segment& s : segments)
            if (s.kind == Segment::Feed && std::abs(s.a.z - z) < 1e-6 && std::abs(s.b.z - z) < 1e-6)
                out.push_back(s);
        return out;
    }
    // The heights of the horizontal feeds, lowest first.
    std::vector<double> FeedLevels() const
    {
        // Heights are rounded to a millionth of a mm before they enter the set; otherwise rounding
        // noise would make one level count as several.
        std::set<double> levels;
        for (const Segment& s : segments)
            if (s.kind == Segment::Feed && std::abs(s.a.z - s.b.z) < 1e-9)
                levels.insert(std::round(s.a.z * 1e6) / 1e6);
        return std::vector<double>(levels.begin(), levels.end());
    }
    int Count(Segment::Kind kind) const
    {
        return static_cast<int>(std::count_if(segments.begin(), segments.end(),
                                              [&](const Segment& s) { return s.kind == kind; }));
    }
    // Rises to the retract height.
    int Retracts() const
    {
        // Only a vertical rapid that starts below the retract height counts, so travel at that
        // height and sideways rapids are left out.
        return static_cast<int>(std::count_if(segments.begin(), segments.end(), [&](const Segment& s) {
            return s.kind == Segment::Rapid && s.b.z == retract && s.a.z < retract && s.a.x == s.b.x &&
                   s.a.y == s.b.y;
        }));
    }
};

// Runs one calculation with a 3 mm flat end mill and a 2 mm step down. A null configure leaves
// those values as they are, and maxDepth is handed to MakeSetup. A failed calculation still
// returns a run, so tests check ok before they trust the segments.
CutoutRun RunCutout(const Mesh& mesh, const tl::Bounds& stock,
                    const std::function<void(tlOp2D&)>& configure = nullptr, double maxDepth = -1.0)
{
    CutoutRun run;
    run.op = std::make_shared<tlOp2D>();
    run.op->SetTool(setup_fixture::FlatEndMillMM(kToolDiameter));
    run.op->SetTolerance(Dimension::FromMM(kTolerance));
    run.op->SetStepdown(Dimension::FromMM(2.0));
    // Must come after the settings above, so that a test can override them, and before MakeSetup,
    // which reads the operation's tool.
    if (configure) configure(*run.op);
    run.setup = setup_fixture::MakeSetup(mesh, stock, *run.op->GetTool(), kTolerance, 0.0, maxDepth);
    run.ok = run.op->Calculate(run.setup.geometry, run.setup.net, run.setup.box, run.setup.region, Point(),
                               tl::make_progress());
    // 5 mm above the stock: for kBoxStock, whose top is at 6, the tool retracts to 11.
    run.retract = stock.GetMax().z + 5.0;
    MotionRecorder recorder(run.retract);
    recorder.Retract();
    run.op->Output(&recorder, tl::make_progress());
    run.segments = recorder.segments;
    return run;
}

// A box 16 by 10 mm and 6 mm high. With the 2 mm step down it takes exactly three levels, a count
// several tests rely on.
const Point kBoxLo(-8, -5, 0);
const Point kBoxHi(8, 5, 6);
// Leaves 6 mm beside the box on all four sides, room enough for the 3 mm cutter, and shares the
// box's top and bottom.
const tl::Bounds kBoxStock(Point(-14, -11, 0), Point(14, 11, 6));

// A frame: a block with a square hole through it, wide enough for the tool.
Mesh FrameMesh()
{
    Mesh mesh;
    // The outline is 24 by 20 mm and the hole 10 by 8 mm. In the hole the centre of the 3 mm
    // cutter can still follow a 7 by 5 mm rectangle, so an inner contour exists.
    const tl::Bounds outer(Point(-12, -10, 0), Point(12, 10, 5));
    const tl::Bounds hole(Point(-5, -4, 0), Point(5, 4, 5));
    setup_fixture::AddFlatRing(mesh, outer, hole, 5.0);
    setup_fixture::AddWalls(mesh, setup_fixture::RectLoop(outer, true), 0.0, 5.0);
    setup_fixture::AddWalls(mesh, setup_fixture::RectLoop(hole, false), 0.0, 5.0);
    return mesh;
}

} // namespace

// ---- parameters and stored form -------------------------------------------------------

TEST(CutoutOperation, NewOperationHasItsDefaults)
{
    // The expected defaults are inch values converted to mm: a step down of 0.1 inch is 2.54 mm
    // and a tolerance of 0.001 inch is 0.0254 mm. A new operation starts out dirty because it has
    // not been calculated yet.
    tlOp2D op;
    EXPECT_TRUE(op.IsDirty());
    EXPECT_TRUE(op.IsEnabled());
    EXPECT_TRUE(op.IsVisible());
    EXPECT_TRUE(op.Is3D());
    EXPECT_TRUE(op.IsNotRoughing());
    EXPECT_STREQ(op.GetTypeName(), "twod");
    EXPECT_STREQ(op.GetDefaultsKey(), "twoDFinishDefaults");
    EXPECT_EQ(op.GetDefaultName(), L"2D Cutout");
    EXPECT_NEAR(op.GetFeedRate().GetMM(), 5 * 25.4, 1e-9);
    EXPECT_NEAR(op.GetPlungeRate().GetMM(), 2 * 25.4, 1e-9);
    EXPECT_NEAR(op.GetRampRate().GetMM(), 2 * 25.4, 1e-9);
    EXPECT_NEAR(op.GetTolerance().GetMM(), 0.0254, 1e-12);
    EXPECT_NEAR(op.GetStepdown().GetMM(), 2.54, 1e-12);
    EXPECT_NEAR(op.GetArcFitTolerance().GetMM(), 0.0254, 1e-12);
    EXPECT_DOUBLE_EQ(op.GetRampAngle(), 3.0);
    EXPECT_FALSE(op.GetRampEntry());
    EXPECT_TRUE(op.GetClimb());
    EXPECT_FALSE(op.GetFullRetractsOnly());
    EXPECT_FALSE(op.GetEnableArcFit());
    ASSERT_TRUE(op.GetToolConst());
    EXPECT_EQ(op.GetToolConst()->GetToolNumber(), 101);
    EXPECT_NEAR(op.GetToolConst()->GetDiameterMM(), 0.125 * 25.4, 1e-9);
    EXPECT_TRUE(op.GetMoves().empty());

    // Creating by type name goes through the registry; the cast proves that the name leads to this
    // class and not to another operation.
    const auto created = CMachineOp::Create("twod");
    ASSERT_TRUE(created);
    EXPECT_NE(dynamic_cast<tlOp2D*>(created.get()), nullptr);
}

// Unusable values are handled in two ways. Ramp angles and tolerances below their limits are moved
// to the nearest allowed value, while NaN angles and step downs that are zero, negative or NaN are
// ignored and the old value stays.
TEST(CutoutOperation, SettersKeepUsableValues)
{
    struct Case
    {
        std::string name;
        std::function<void(tlOp2D&)> set;
        double stepdownMM;
        double rampAngle;
        double toleranceMM;
        // Expected dirty state after the setter. An ignored value leaves the operation clean, a
        // clamped one marks it dirty, and a new feed rate does not ask for a recalculation.
        bool dirty;
    };
    const double defStep = 2.54, defAngle = 3.0, defTol = 0.0254;
    const std::vector<Case> cases = {
        {"ramp angle below 1", [](tlOp2D& o) { o.SetRampAngle(0.5); }, defStep, 1.0, defTol, true},
        {"ramp angle above 89", [](tlOp2D& o) { o.SetRampAngle(90.0); }, defStep, 89.0, defTol, true},
        {"ramp angle NaN", [](tlOp2D& o) { o.SetRampAngle(kNaN); }, defStep, defAngle, defTol, false},
        {"step down 0", [](tlOp2D& o) { o.SetStepdown(Dimension::FromMM(0.0)); }, defStep, defAngle, defTol,
         false},
        {"step down negative", [](tlOp2D& o) { o.SetStepdown(Dimension::FromMM(-1.0)); }, defStep, defAngle,
         defTol, false},
        {"step down NaN", [](tlOp2D& o) { o.SetStepdown(Dimension::FromMM(kNaN)); }, defStep, defAngle,
         defTol, false},
        {"step down positive", [](tlOp2D& o) { o.SetStepdown(Dimension::FromMM(0.4)); }, 0.4, defAngle,
         defTol, true},
        {"tolerance 0", [](tlOp2D& o) { o.SetTolerance(Dimension::FromMM(0.0)); }, defStep, defAngle, 0.001,
         true},
        {"feed rate", [](tlOp2D& o) { o.SetFeedRateMM(800.0); }, defStep, defAngle, defTol, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOp2D op;
        // A new operation is already dirty, so without this the dirty check could not show what
        // the setter did.
        op.ClearDirty();
        c.set(op);
        EXPECT_NEAR(op.GetStepdown().GetMM(), c.stepdownMM, 1e-12);
        EXPECT_DOUBLE_EQ(op.GetRampAngle(), c.rampAngle);
        EXPECT_NEAR(op.GetTolerance().GetMM(), c.toleranceMM, 1e-12);
        EXPECT_EQ(op.IsDirty(), c.dirty);
    }
}

// Covers both a null pointer and a tool as its default constructor leaves it. After either call
// the operation must hold a valid tool, so later code can dereference it.
TEST(CutoutOperation, InvalidToolIsReplacedByTheDefault)
{
    tlOp2D op;
    op.SetTool(nullptr);
    ASSERT_TRUE(op.GetToolConst());
    EXPECT_TRUE(op.GetToolConst()->IsValid());
    op.SetTool(std::make_shared<CTool>());
    EXPECT_TRUE(op.GetToolConst()->IsValid());
}

// A clone is a new operation with its own uuid and needs calculating, even when its source is
// clean. The full-retracts setting is not carried over, unlike in the JSON round trip, which keeps
// both it and the uuid.
TEST(CutoutOperation, CloneCopiesTheCuttingParameters)
{
    tlOp2D op;
    auto tool = setup_fixture::FlatEndMillMM(6.0);
    op.SetTool(tool);
    op.SetStepdown(Dimension::FromMM(1.5));
    op.SetRampAngle(7.0);
    op.SetRampEntry(true);
    op.SetClimb(false);
    op.SetFullRetractsOnly(true);
    op.SetName(L"cut free");
    // Makes the source clean, so the dirty flag on the copy must come from cloning and cannot be
    // inherited.
    op.ClearDirty();
    const auto copy = std::dynamic_pointer_cast<tlOp2D>(op.Clone());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->GetUuid(), op.GetUuid());
    EXPECT_TRUE(copy->IsDirty());
    // Compares pointers: the clone shares the tool object, so a change made through one
    // operation's tool is seen by the other.
    EXPECT_EQ(copy->GetToolConst(), tool);
    EXPECT_NEAR(copy->GetStepdown().GetMM(), 1.5, 1e-12);
    EXPECT_DOUBLE_EQ(copy->GetRampAngle(), 7.0);
    EXPECT_TRUE(copy->GetRampEntry());
    EXPECT_FALSE(copy->GetClimb());
    EXPECT_FALSE(copy->GetFullRetractsOnly());
}

TEST(CutoutOperation, JsonRoundTripKeepsEverySetting)
{
    // Under a locale with a decimal comma, number formatting that follows the locale would write
    // 0,75 and break the JSON. The guard has to be active for the test to mean anything, hence the
    // assertion after it.
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    tlOp2D original;
    auto tool = setup_fixture::FlatEndMillMM(4.0);
    tool->SetRPM(14000);
    original.SetTool(tool);
    original.SetTolerance(Dimension::FromMM(0.015));
    original.SetFeedRateMM(1500.5);
    original.SetPlungeRateMM(400.25);
    original.SetRampRate(Dimension::FromMM(300.5));
    original.SetStepdown(Dimension::FromMM(0.75));
    original.SetRampAngle(4.5);
    original.SetRampEntry(true);
    original.SetClimb(false);
    original.SetFullRetractsOnly(true);
    original.SetEnableArcFit(true);
    original.SetArcFitTolerance(Dimension::FromMM(0.05));
    original.SetEnabled(false);
    original.SetName(L"Cut it out");

    const json_value stored = original.ToJson();
    EXPECT_TRUE(stored.get("displayMM").is_valid());
    const std::string text = Op2DText(stored);
    EXPECT_NE(text.find("\"type\":\"twod\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"stepdown\":0.75"), std::string::npos) << text;

    // Reads back from the text and not from the stored value, so that number parsing is also tried
    // under the comma locale.
    json_value parsed;
    ASSERT_TRUE(parsed.parse(text));
    const auto created = CMachineOp::CreateFromJson(parsed);
    ASSERT_TRUE(created);
    const auto* copy = dynamic_cast<const tlOp2D*>(created.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetUuid(), original.GetUuid());
    EXPECT_EQ(copy->GetName(), L"Cut it out");
    EXPECT_NEAR(copy->GetTolerance().GetMM(), 0.015, 1e-12);
    EXPECT_NEAR(copy->GetFeedRate().GetMM(), 1500.5, 1e-9);
    EXPECT_NEAR(copy->GetPlungeRate().GetMM(), 400.25, 1e-9);
    EXPECT_NEAR(copy->GetRampRate().GetMM(), 300.5, 1e-9);
    EXPECT_NEAR(copy->GetStepdown().GetMM(), 0.75, 1e-12);
    EXPECT_NEAR(copy->GetArcFitTolerance().GetMM(), 0.05, 1e-12);
    EXPECT_DOUBLE_EQ(copy->GetRampAngle(), 4.5);
    EXPECT_EQ(copy->GetRPM(), 14000);
    EXPECT_TRUE(copy->GetRampEntry());
    EXPECT_FALSE(copy->GetClimb());
    EXPECT_TRUE(copy->GetFullRetractsOnly());
    EXPECT_TRUE(copy->GetEnableArcFit());
    EXPECT_FALSE(copy->IsEnabled());
    ASSERT_TRUE(copy->GetToolConst());
    EXPECT_NEAR(copy->GetToolConst()->GetDiameterMM(), 4.0, 1e-12);
    // Writing the copy again must give identical text, which also covers stored members that have
    // no check of their own above.
    EXPECT_EQ(Op2DText(copy->ToJson()), text);
}

// Sets apart two outcomes of FromJson. A value that is out of range is corrected or ignored and
// reading still succeeds; a missing member or an unconvertible type makes it return false, except
// for the uuid, which may be absent.
TEST(CutoutOperation, ReadingKeepsUnusableValuesOutAndReportsMissingMembers)
{
    const json_value full = tlOp2D().ToJson();
    struct Case
    {
        std::string name;
        std::string key;
        std::string replacement; // JSON text; empty removes the member
        bool ok;
        // Run on the operation after reading, whatever FromJson returned; null when only the
        // return value matters.
        std::function<void(const tlOp2D&)> check;
    };
    const std::vector<Case> cases = {
        {"step down 0 keeps the old step", "stepdown", "0", true,
         [](const tlOp2D& o) { EXPECT_NEAR(o.GetStepdown().GetMM(), 2.54, 1e-12); }},
        {"tolerance 0 is raised", "tolerance", "0", true,
         [](const tlOp2D& o) { EXPECT_NEAR(o.GetTolerance().GetMM(), 0.001, 1e-12); }},
        {"ramp angle 0.5 becomes 1", "rampAngle", "0.5", true,
         [](const tlOp2D& o) { EXPECT_DOUBLE_EQ(o.GetRampAngle(), 1.0); }},
        {"numbers as text are converted", "stepdown", "\"1.25\"", true,
         [](const tlOp2D& o) { EXPECT_NEAR(o.GetStepdown().GetMM(), 1.25, 1e-12); }},
        {"missing step down", "stepdown", "", false, nullptr},
        {"missing climb", "climb", "", false, nullptr},
        {"arc-fit tolerance as text is not converted", "arcFitTolerance", "\"0.5\"", false,
         [](const tlOp2D& o) { EXPECT_NEAR(o.GetArcFitTolerance().GetMM(), 0.0254, 1e-12); }},
        {"missing uuid does not count", "uuid", "", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value value;
        // Parsing the full text anew gives each case an untouched copy, so an edit for one case
        // cannot reach the next.
        ASSERT_TRUE(value.parse(Op2DText(full)));
        if (c.replacement.empty()) {
            value.remove_member(c.key);
        } else {
            json_value v;
            ASSERT_TRUE(v.parse(c.replacement));
            value[c.key] = v;
        }
        // A fresh operation holds the defaults, which is why a rejected step down of 0 is expected
        // to leave 2.54.
        tlOp2D op;
        EXPECT_EQ(op.FromJson(value), c.ok);
        if (c.check) c.check(op);
    }
}

TEST(CutoutOperation, ReadWithoutToolDoesNotCalculate)
{
    json_value value = tlOp2D().ToJson();
    value.remove_member("tool");
    tlOp2D op;
    // The result is not checked, since this test is about the state left behind: an operation
    // without a tool. Calculate must be tried before GetTool is called, because GetTool itself
    // puts the default tool in place.
    op.FromJson(value);
    const Mesh mesh = droptest::BoxMesh(kBoxLo, kBoxHi);
    const auto setup =
        setup_fixture::MakeSetup(mesh, kBoxStock, *setup_fixture::FlatEndMillMM(3.0), kTolerance);
    EXPECT_FALSE(
        op.Calculate(setup.geometry, setup.net, setup.box, setup.region, Point(), tl::make_progress()));
    EXPECT_TRUE(op.IsDirty());
    EXPECT_TRUE(op.GetMoves().empty());
    // Asked for, the tool is repaired to the default, and then it calculates.
    EXPECT_TRUE(op.GetTool()->IsValid());
}

// ---- traced path processing ----------------------------------------------------------------

TEST(CutoutPathProcessing, SliceFilterRemovesPointsOutsideOrAbove)
{
    const MachineRegion::Polylines setupRegion =
        setup_fixture::StockRegion(tl::Bounds(Point(0, 0, 0), Point(10, 10, 5)), 0);
    const MachineRegion::Polylines own =
        setup_fixture::StockRegion(tl::Bounds(Point(0, 0, 0), Point(5, 5, 5)), 0);
    // An empty own region sets no limit: with it, (7, 7) passes on the setup region alone.
    const MachineRegion::Polylines none;
    struct Case
    {
        std::string name;
        Point p;
        const MachineRegion::Polylines* ownRegion;
        Point zero;
        bool removed;
    };
    // The top is inclusive: z = 5 stays and 5.01 goes. The zero is added to the point before the
    // own region is tested. With zero (4, 4), the point (2, 2) is tested at (6, 6), outside the 5
    // mm square; with (-4, -4), (7, 7) is tested at (3, 3), inside it.
    const std::vector<Case> cases = {
        {"inside, below the top", Point(7, 7, 1), &none, Point(), false},
        {"at the top", Point(7, 7, 5), &none, Point(), false},
        {"above the top", Point(7, 7, 5.01), &none, Point(), true},
        {"outside the setup region", Point(11, 7, 1), &none, Point(), true},
        {"outside the own region", Point(7, 7, 1), &own, Point(), true},
        {"inside the own region", Point(2, 2, 1), &own, Point(), false},
        {"own region tested in job coordinates", Point(2, 2, 1), &own, Point(4, 4, 0), true},
        {"own region tested in job coordinates, inside", Point(7, 7, 1), &own, Point(-4, -4, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filter borrows pointers to the regions, so they must outlive it. It returns true for
        // a point to be removed, as a remove_if predicate does.
        const SliceFilter filter{&setupRegion, c.ownRegion, c.zero, 5.0};
        EXPECT_EQ(filter(tl::cl_point(c.p)), c.removed);
    }
}

TEST(CutoutPathProcessing, ClosesDropsOrientsAndMarksChains)
{
    // A box standing on the floor; probes off the box find nothing.
    const Mesh mesh = droptest::BoxMesh(kBoxLo, kBoxHi);
    auto tool = setup_fixture::FlatEndMillMM(kToolDiameter);
    const auto geometry = setup_fixture::BuildGeometry(mesh, *tool, kTolerance);
    const tl::drop_cutter cutter = tool->MakeDropCutter(1, 0.0);
    const double R = cutter.MaxRadius();
    // Larger than the 0.2 gap between the ends of the loops below, so the number of points decides
    // whether they are closed.
    const double J = 0.5;

    auto chainOf = [](const std::vector<Point>& pts) {
        std::list<tl::cl_point> chain;
        for (const Point& p : pts) chain.emplace_back(p);
        return chain;
    };
    // An open loop far from the part whose ends are 0.2 apart.
    auto loop = [](int points) {
        std::vector<Point> pts;
        const std::vector<Point> corners = {Point(20, 20, 0), Point(26, 20, 0), Point(26, 26, 0),
                                            Point(20, 26, 0)};
        for (int i = 0; i < points - 1; ++i) {
            // Walks the square by sides: the whole part of t picks the side and the fraction the
            // place on it. For loop(6), i = 1 gives t = 0.8 and the point (24.8, 20), while i = 2
            // gives t = 1.6 and (26, 23.6).
            const double t = 4.0 * i / (points - 1);
            const int k = static_cast<int>(t);
            const Point a = corners[k % 4], b = corners[(k + 1) % 4];
            pts.push_back(a + (b - a) * (t - k));
        }
        pts.push_back(Point(20, 20.2, 0));
        return pts;
    };
    // Along the box's north side at the tool radius: the probe towards the
    // box rests on it, the other finds nothing.
    const double alongY = kBoxHi.y + R;
    std::vector<Point> westward, eastward, onTop;
    // x runs from -6 to 6, inside the box's -8 to 8, so probes along the side do not slip past a
    // corner.
    for (int i = 0; i <= 10; ++i) {
        eastward.push_back(Point(-6 + i * 1.2, alongY, 0));
        onTop.push_back(Point(-6 + i * 1.2, 0, 6));
    }
    // The same points in reverse order. Only the direction differs, so any difference in the
    // result comes from the orientation step.
    westward.assign(eastward.rbegin(), eastward.rend());
    const std::vector<Point> zigzag = {Point(0, 0, 6),   Point(20, 20, 0), Point(24, 20, 0),
                                       Point(24, 24, 0), Point(28, 24, 0), Point(28, 28, 0)};

    struct Case
    {
        std::string name;
        std::vector<Point> chain;
        bool kept;
        // Tells whether processing closed the chain, not whether the path is a ring: a chain that
        // arrives with coinciding ends reports false.
        bool closed;
        bool outline;
        Point front; // expected first point of the kept path
    };
    // The two zigzag cases bracket the share of missing probes that makes an outline: 3 of 4
    // segments, or 75 percent, is too few and 4 of 5, or 80 percent, is enough. The straight
    // chains do the same for length, at 0.9 and 1.0 times the tool radius.
    const std::vector<Case> cases = {
        {"six points near the ends are closed", loop(6), true, true, true, Point(20, 20, 0)},
        {"five points near the ends stay open", loop(5), true, false, true, Point(20, 20, 0)},
        {"shorter than the tool radius is dropped",
         {Point(30, 30, 0), Point(30 + R * 0.9, 30, 0)},
         false,
         false,
         false,
         Point()},
        {"exactly the tool radius is kept",
         {Point(30, 30, 0), Point(30 + R, 30, 0)},
         true,
         false,
         true,
         Point(30, 30, 0)},
        {"part on the right keeps its direction", eastward, true, false, true, eastward.front()},
        {"part on the left is reversed", westward, true, false, true, westward.back()},
        {"on the part is no outline", onTop, true, false, false, onTop.front()},
        // Each segment is probed at its first point: the first on the box,
        // the others in the open.
        {"three of four segments missing is no outline", std::vector<Point>(zigzag.begin(), zigzag.end() - 1),
         true, false, false, zigzag.front()},
        {"four of five segments missing is an outline", zigzag, true, false, true, zigzag.front()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = ProcessTracedPath(chainOf(c.chain), cutter, geometry, 0.0, kTolerance, R, J);
        // A null record means that the chain was dropped.
        ASSERT_EQ(record != nullptr, c.kept);
        if (!record) continue;
        EXPECT_EQ(record->closed, c.closed);
        EXPECT_EQ(record->outline, c.outline);
        // The first point also gives the direction away: a reversed open chain starts at what was
        // its last point.
        EXPECT_LT(record->path.Front().DistanceXY(c.front), 1e-4);
        if (c.closed) {
            EXPECT_TRUE(record->path.Front().IsNear(record->path.Back()));
        }
    }

    // Ends that already coincide are not closed again.
    std::vector<Point> ring = loop(8);
    // Eight points would be enough for closing, so only the coinciding ends can be the reason that
    // nothing is added.
    ring.back() = ring.front();
    const auto record = ProcessTracedPath(chainOf(ring), cutter, geometry, 0.0, kTolerance, R, J);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->closed);
}

// ---- calculation ----------------------------------------------------------------------------

TEST(CutoutCalculation, CutsAroundABoxInLevelsWithoutLifting)
{
    const Mesh mesh = droptest::BoxMesh(kBoxLo, kBoxHi);
    const CutoutRun run = RunCutout(mesh, kBoxStock);
    ASSERT_TRUE(run.ok);
    EXPECT_FALSE(run.op->IsDirty());
    ASSERT_FALSE(run.segments.empty());
    // RunCutout does not set this value. It ends at twice the tolerance, 0.04 mm, and not at the
    // default of 0.0254.
    EXPECT_NEAR(run.op->GetArcFitTolerance().GetMM(), 2 * kTolerance, 1e-12);

    // 6 mm in steps of at most 2 mm: levels at 4, 2 and 0.
    const std::vector<double> levels = run.FeedLevels();
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_NEAR(levels[0], 0.0, 1e-6);
    EXPECT_NEAR(levels[1], 2.0, 1e-6);
    EXPECT_NEAR(levels[2], 4.0, 1e-6);
    // One closed contour: the linker's entry plunge to the top of the box,
    // one plunge per level and a single retract at the end.
    EXPECT_EQ(run.Count(Segment::Plunge), 1 + 3);
    // No plunge goes deeper into the stock than one step down, the entry
    // included.
    for (const Segment& s : run.segments) {
        // Depth is measured from the box top when a plunge starts above it, since the travel
        // through air cuts nothing. A plunge from 6 to 4 counts as 2 mm.
        if (s.kind == Segment::Plunge && s.b.z < kBoxHi.z) {
            EXPECT_LE(std::min(s.a.z, kBoxHi.z) - s.b.z, 2.0 + 1e-6) << test_output::Str(s.b);
        }
    }
    // A closed contour ends where it began, so the tool can go down to the next level in place
    // without lifting.
    EXPECT_EQ(run.Retracts(), 1);

    // The cutter runs along the box's sides at its radius, on all four.
    const double R = kToolDiameter / 2.0;
    // The spacing of the traced points, used as slack because the contour between two points may
    // stray from the exact offset by up to that order.
    const double step = run.op->GetToolConst()->MakeDropCutter(1, 0.0).ScallopStep(kTolerance);
    std::vector<Point> loop;
    bool sides[4] = {false, false, false, false};
    for (const Segment& s : run.FeedsAt(0.0)) {
        loop.push_back(s.a);
        EXPECT_NEAR(DistanceToRect(s.a.x, s.a.y, kBoxLo, kBoxHi), R, step + kTolerance)
            << test_output::Str(s.a);
        // DistanceToRect cannot tell inside from outside, so each side also needs a point well
        // beyond it, more than 0.75 mm out. This also proves that the contour goes all the way
        // round.
        sides[0] |= s.a.x < kBoxLo.x - R / 2;
        sides[1] |= s.a.x > kBoxHi.x + R / 2;
        sides[2] |= s.a.y < kBoxLo.y - R / 2;
        sides[3] |= s.a.y > kBoxHi.y + R / 2;
    }
    EXPECT_TRUE(sides[0] && sides[1] && sides[2] && sides[3]);
    // Climb cutting keeps the part on the right: clockwise around it.
    EXPECT_LT(SignedArea(loop), 0.0);
}

TEST(CutoutCalculation, ConventionalCuttingRunsTheOtherWay)
{
    const Mesh mesh = droptest::BoxMesh(kBoxLo, kBoxHi);
    const CutoutRun run = RunCutout(mesh, kBoxStock, [](tlOp2D& o) { o.SetClimb(false); });
    ASSERT_TRUE(run.ok);
    std::vector<Point> loop;
    for (const Segment& s : run.FeedsAt(0.0)) loop.push_back(s.a);
    // Makes sure that there is a real contour before its direction is judged. Conventional cutting
    // keeps the part on the left, so the area turns positive.
    ASSERT_GT(loop.size(), 4u);
    EXPECT_GT(SignedArea(loop), 0.0);
}

TEST(CutoutCalculation, OpenContoursRetractAfterEveryLevel)
{
    // The part runs off the stock in y: its outline is two open lines.
    const Mesh mesh = droptest::BoxMesh(Point(-8, -20, 0), Point(8, 20, 6));
    // The stock ends at y = -11 and 11 while the part reaches -20 and 20, so only the two long
    // sides can be cut, each as a line with loose ends.
    const CutoutRun run = RunCutout(mesh, kBoxStock);
    ASSERT_TRUE(run.ok);
    ASSERT_EQ(run.FeedLevels().size(), 3u);
    // Two open contours of three levels each, each level entered and left
    // on its own.
    EXPECT_EQ(run.Count(Segment::Plunge), 2 * (1 + 3));
    EXPECT_EQ(run.Retracts(), 2 * 3);
    // From the second level on, a feed down to just above the previous
    // level comes before the plunge.
    int approaches = 0;
    // Starts at 1 because each plunge is judged together with the move before it.
    for (std::size_t i = 1; i < run.segments.size(); ++i) {
        const Segment& s = run.segments[i];
        if (s.kind == Segment::Plunge && run.segments[i - 1].kind == Segment::Feed) {
            ++approaches;
            EXPECT_GT(run.segments[i - 1].b.z, s.b.z);
            EXPECT_LE(run.segments[i - 1].b.z, 6.0 + 1e-9);
        }
    }
    // Two contours with two levels each below the first; the first level has no previous level to
    // approach.
    EXPECT_EQ(approaches, 4);
}

TEST(CutoutCalculation, InnerContoursAreCutBeforeTheOuter)
{
    const Mesh mesh = FrameMesh();
    const CutoutRun run = RunCutout(mesh, tl::Bounds(Point(-16, -14, 0), Point(16, 14, 5)));
    ASSERT_TRUE(run.ok);
    const std::vector<Segment> bottom = run.FeedsAt(0.0);
    ASSERT_FALSE(bottom.empty());
    // The cutter's centre stays within the hole's walls there and runs outside the frame for the
    // outer contour, so this one test separates the two.
    auto inHole = [](const Point& p) { return std::abs(p.x) < 5 && std::abs(p.y) < 4; };
    EXPECT_TRUE(inHole(bottom.front().a));
    EXPECT_FALSE(inHole(bottom.back().b));
    // Everything of the hole comes before anything of the outside.
    bool outside = false;
    // Once set it is never cleared, so a single hole feed after the first outside feed fails the
    // test.
    for (const Segment& s : run.segments) {
        if (s.kind != Segment::Feed) continue;
        if (!inHole(s.b))
            outside = true;
        else
            EXPECT_FALSE(outside) << "hole cut after the outline at " << test_output::Str(s.b);
    }
}

TEST(CutoutCalculation, RampedEntriesDescendAtTheRampAngle)
{
    struct Case
    {
        std::string name;
        Mesh mesh;
        double angle;
    };
    // A 2 mm level at 10 degrees needs 2 / tan(10°), about 11 mm of ramp, against a contour of
    // some 61 mm, so the ramp ends within the first turn.
    const std::vector<Case> cases = {
        {"a contour longer than its ramps", droptest::BoxMesh(kBoxLo, kBoxHi), 10.0},
        // About 17 mm round a 2 mm post against 38 mm of ramp per level: the
        // ramp winds round the contour twice or more.
        {"a ramp longer than its contour", droptest::BoxMesh(Point(-1, -1, 0), Point(1, 1, 6)), 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CutoutRun run = RunCutout(c.mesh, kBoxStock, [&](tlOp2D& o) {
            o.SetRampEntry(true);
            o.SetRampAngle(c.angle);
        });
        ASSERT_TRUE(run.ok);
        ASSERT_EQ(run.FeedLevels().size(), 3u);
        // One plunge to the top of the box, then no more plunges: every
        // descent is a feed no steeper than the ramp angle.
        EXPECT_EQ(run.Count(Segment::Plunge), 1);
        // Sums all downward feeds. A total of exactly 6 mm, three levels of 2, shows that the
        // ramps reach the bottom and that no height is descended twice.
        double descent = 0.0;
        for (const Segment& s : run.segments) {
            if (s.kind != Segment::Feed || s.b.z >= s.a.z) continue;
            descent += s.a.z - s.b.z;
            // Allowed drop for the distance travelled in XY: at 10 degrees, 1 mm along allows
            // about 0.176 mm down. A vertical feed travels 0 in XY and would fail here.
            EXPECT_LE(s.a.z - s.b.z,
                      s.a.DistanceXY(s.b) * std::tan(c.angle * 3.141592653589793 / 180.0) + 1e-6)
                << test_output::Str(s.a);
        }
        EXPECT_NEAR(descent, 6.0, 1e-6);
    }
}

TEST(CutoutCalculation, ContoursAtTheTopOfTheBoxAreSkipped)
{
    // The part stands above the stock and the box has no depth: the foot of
    // the part lies at the top of the box, where there is nothing to cut.
    const Mesh mesh = droptest::BoxMesh(Point(-8, -5, 0), Point(8, 5, 10));
    // Plunged and ramped entries are both tried, since each must leave out a contour that has no
    // depth below it.
    for (bool ramp : {false, true}) {
        SCOPED_TRACE(ramp ? "ramped" : "plunged");
        const CutoutRun run = RunCutout(
            mesh, kBoxStock, [&](tlOp2D& o) { o.SetRampEntry(ramp); }, 0.0);
        // Having nothing to cut is a success with no moves, not an error.
        EXPECT_TRUE(run.ok);
        EXPECT_TRUE(run.op->GetMoves().empty());
    }
}

TEST(CutoutCalculation, NeverCutsIntoTheNamedParts)
{
    const setup_fixture::PocketPart pocket;
    struct Case
    {
        std::string name;
        Mesh mesh;
        tl::Bounds stock;
        bool ramp;
    };
    const std::vector<Case> cases = {
        {"sphere", droptest::SphereMesh(Point(0, 0, 0), 10.0, 24, 48),
         tl::Bounds(Point(-15, -15, 0), Point(15, 15, 10)), false},
        {"cone", droptest::ConeMesh(Point(0, 0, 0), 10.0, 12.0, 48),
         tl::Bounds(Point(-15, -15, 0), Point(15, 15, 12)), true},
        {"sharp box", droptest::BoxMesh(kBoxLo, kBoxHi), kBoxStock, true},
        {"pocket with an island", setup_fixture::PocketIslandMesh(pocket),
         tl::Bounds(Point(-6, -6, 0), Point(66, 46, 20)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CutoutRun run = RunCutout(c.mesh, c.stock, [&](tlOp2D& o) { o.SetRampEntry(c.ramp); });
        ASSERT_TRUE(run.ok);
        ASSERT_FALSE(run.segments.empty());
        // Walks the recorded motion with the body of the tool actually used and compares it with
        // the mesh, independently of how the operation computed its path.
        const gouge::Report report =
            gouge::Checker(c.mesh, gouge::BodyOf(*run.op->GetToolConst())).Walk(run.segments, kTolerance);
        // Without samples the worst depth would say nothing, and the next check could pass on an
        // empty walk.
        EXPECT_GT(report.samples, 0);
        EXPECT_LE(report.worst, kTolerance + 1e-6) << report.Describe();
    }
}

TEST(CutoutCalculation, ARegionWithNoRoomBesideThePartIsReported)
{
    // The stock is the part's own footprint: the cutter has nowhere to go.
    const Mesh mesh = droptest::BoxMesh(kBoxLo, kBoxHi);
    // Capturing must start before the run, because the message is written during the calculation.
    // It is ended before the first assertion, since a failed ASSERT returns at once and would
    // leave stdout captured for later tests.
    testing::internal::CaptureStdout();
    const CutoutRun run = RunCutout(mesh, tl::Bounds(kBoxLo, kBoxHi));
    const std::string log = testing::internal::GetCapturedStdout();
    // The lack of room is only reported in the log; the calculation still succeeds, with no moves.
    ASSERT_TRUE(run.ok);
    EXPECT_TRUE(run.op->GetMoves().empty());
    EXPECT_NE(log.find("2D Cutout: the region leaves the cutter no room"), std::string::npos) << log;
}

TEST(CutoutCalculation, CancelledRunIsNotSuccess)
{
    const Mesh mesh = droptest::BoxMesh(kBoxLo, kBoxHi);
    CutoutRun run = RunCutout(mesh, kBoxStock);
    ASSERT_TRUE(run.ok);
    ASSERT_FALSE(run.op->GetMoves().empty());

    // Killed before the run starts.
    const auto killed = tl::make_progress();
    killed->kill();
    // The operation still holds the moves of the successful run, so the checks below show that a
    // cancelled run also throws away the old result.
    EXPECT_FALSE(run.op->Calculate(run.setup.geometry, run.setup.net, run.setup.box, run.setup.region,
                                   Point(), killed));
    EXPECT_TRUE(run.op->IsDirty());
    EXPECT_TRUE(run.op->GetMoves().empty());

    // Killed once under way; the net from the first run is reused, so the
    // tracing and cutting must see the cancel.
    ASSERT_TRUE(run.op->Calculate(run.setup.geometry, run.setup.net, run.setup.box, run.setup.region, Point(),
                                  tl::make_progress()));
    const auto progress = tl::make_progress();
    // Uses the translation hook as a signal: when the calculation asks for this text it has
    // already begun, and the progress is killed at that moment. The callback captures progress by
    // reference, so progress is declared first and outlives the hook.
    ScopedTranslation killOnChild([&](const std::string& text) {
        if (text == "Cutout Toolpath") progress->kill();
        return std::wstring(text.begin(), text.end());
    });
    EXPECT_FALSE(run.op->Calculate(run.setup.geometry, run.setup.net, run.setup.box, run.setup.region,
                                   Point(), progress));
    EXPECT_TRUE(run.op->IsDirty());
    EXPECT_TRUE(run.op->GetMoves().empty());
}

TEST(CutoutCalculation, OutputWritesOnlyWhenEnabledAndVisible)
{
    const Mesh mesh = droptest::BoxMesh(kBoxLo, kBoxHi);
    const CutoutRun run = RunCutout(mesh, kBoxStock);
    ASSERT_TRUE(run.ok);
    test_output::CommentingOutput out;
    EXPECT_TRUE(run.op->Output(&out, tl::make_progress()));
    ASSERT_FALSE(out.calls.empty());
    // The operation's name goes out as a comment before any other call.
    EXPECT_EQ(out.calls.front(), "Comment '2D Cutout'");
    run.op->SetVisible(false);
    // A second recorder starts empty, so any call in it comes from the hidden operation. Output
    // still returns true, because writing nothing is the expected result there.
    test_output::CommentingOutput silent;
    EXPECT_TRUE(run.op->Output(&silent, tl::make_progress()));
    EXPECT_TRUE(silent.calls.empty());
}
