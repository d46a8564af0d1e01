/*
 * Exercises the waterline finishing operation at three depths: its settings and stored JSON form,
 * its static contour steps on hand-made points, and whole calculations on simple meshes. The whole
 * runs go through Calculate, which configures an operation, builds a setup around its tool, runs
 * it and replays the output into a recorder. The checks then read the recorded segments, so they
 * judge the motion that is written out as well as the flags and moves the operation keeps.
 * Expected values come from plain geometry, such as a ball rolling on a sphere, or from
 * LevelHeights, which has a table test of its own. Most cases sit in tables whose name is put in a
 * scoped trace, so a failure tells which row broke.
 */
#include "camlib/ops/tlOpWaterline.h"

#include "core/test_locale.h"
#include "ops/gouge_checker.h"
#include "ops/setup_fixture.h"
#include "paths/recording_output.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/ops/OpRegistry.h"
#include "camlib/paths/CMove.h"
#include "camlib/tools/CTool.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <list>
#include <string>
#include <vector>

namespace {

using setup_fixture::Mesh;
using setup_fixture::MotionRecorder;
using setup_fixture::Segment;

constexpr double kWaterlineNaN = std::numeric_limits<double>::quiet_NaN();
// In millimetres. It serves both as the tolerance the runs calculate with and as the slack the
// checks allow, so tightening it changes the toolpaths and the assertions together.
constexpr double kWaterlineTolerance = 0.02;
// One millimetre keeps the expected levels easy to work out: a stock from 0 to 12 is cut at 11, 10
// and so on down to 0.
constexpr double kStepdown = 1.0;

// Turns a JSON value into its text, so that two operations can be compared as strings without
// naming each member.
std::string WaterlineText(const json_value& value)
{
    std::string text;
    value.write(text);
    return text;
}

// An operation with every stored parameter away from its default.
std::shared_ptr<tlOpWaterline> ConfiguredWaterline()
{
    auto op = std::make_shared<tlOpWaterline>();
    auto tool = setup_fixture::BallEndMillMM(3.0);
    // The spindle speed is set on the tool because the operation takes it over in SetTool. This is
    // where the 16000 that the round trip expects comes from.
    tool->SetRPM(16000);
    op->SetTool(tool);
    op->SetStepdown(Dimension::FromMM(0.3));
    op->SetTolerance(Dimension::FromMM(0.015));
    op->SetFeedRateMM(1500.5);
    op->SetPlungeRateMM(400.25);
    op->SetMinAngle(30.5);
    op->SetFullRetractsOnly(true);
    op->SetDepthFirst(false);
    op->SetHelixAngle(2.5);
    op->SetAdaptiveStep(2);
    op->SetEnableArcFit(true);
    op->SetArcFitTolerance(Dimension::FromMM(0.04));
    op->SetEnabled(false);
    op->SetName(L"Waterline the walls");
    return op;
}

// Restores the identity translation when a test ends, also on failure.
struct ScopedWaterlineTranslation
{
    // The destructor installs an empty hook and not the one that was active before, so two of
    // these must not be nested: the inner one would end the outer one's effect too.
    explicit ScopedWaterlineTranslation(tl::TranslationHook hook) { tl::SetTranslationHook(std::move(hook)); }
    ~ScopedWaterlineTranslation() { tl::SetTranslationHook({}); }
};

// One waterline calculation on a mesh as a setup would run it, and the
// tool's motion written out.
struct WaterlineRun
{
    std::shared_ptr<tlOpWaterline> op;
    setup_fixture::Setup setup;
    bool ok = false;
    std::vector<Segment> segments;
    double retract = 0.0;

    // The end point of each feed segment, in cutting order. The point where a plunge lands is not
    // included unless a later feed returns to it, and the climbing links of a depth-first run are
    // included because they are feeds as well.
    std::vector<Point> FeedPoints() const
    {
        std::vector<Point> points;
        for (const Segment& s : segments)
            if (s.kind == Segment::Feed) points.push_back(s.b);
        return points;
    }
    // Counts the entries into the material. A path that starts from the retract height has one
    // plunge, while a pass reached through a link has none, so this tells linked passes from
    // separate ones.
    int Plunges() const
    {
        return static_cast<int>(std::count_if(segments.begin(), segments.end(),
                                              [](const Segment& s) { return s.kind == Segment::Plunge; }));
    }
};

// Success is stored and not asserted, so each test decides what a result means. The tolerance
// argument goes to the operation and to the setup alike; a configure callback that changed only
// the operation's tolerance would leave the two out of step.
WaterlineRun Calculate(const Mesh& mesh, const tl::Bounds& stock,
                       const std::function<void(tlOpWaterline&)>& configure, double margin = 0.0,
                       Point zero = Point(0, 0, 0), double tolerance = kWaterlineTolerance)
{
    WaterlineRun run;
    run.op = std::make_shared<tlOpWaterline>();
    run.op->SetTool(setup_fixture::BallEndMillMM(3.0));
    run.op->SetTolerance(Dimension::FromMM(tolerance));
    run.op->SetStepdown(Dimension::FromMM(kStepdown));
    // Runs after the common settings so that it can override them, and before the setup is built
    // because that needs the final tool. Passing nullptr keeps the common settings.
    if (configure) configure(*run.op);
    run.setup = setup_fixture::MakeSetup(mesh, stock, *run.op->GetTool(), tolerance, margin);
    run.ok = run.op->Calculate(run.setup.geometry, run.setup.net, run.setup.box, run.setup.region, zero,
                               tl::make_progress());
    // The retract height is 5 mm above the stock: a stock top of 12 gives 17. The tests compare
    // plunge starts and the last move with it.
    run.retract = stock.GetMax().z + 5.0;
    MotionRecorder recorder(run.retract);
    // The setup's writer retracts before the first operation it writes.
    recorder.Retract();
    run.op->Output(&recorder, tl::make_progress());
    run.segments = recorder.segments;
    return run;
}

// The gouge check every 3-D operation answers to: no move brings the cutter
// into the part by more than the tolerance, measured normal to the surface.
void ExpectNoGouge(const Mesh& mesh, const WaterlineRun& run, double tolerance = kWaterlineTolerance)
{
    // All recorded segments are walked, rapids, plunges and retracts included, so a bad move
    // between two cuts counts just as much as a bad cut.
    const gouge::Report report =
        gouge::Checker(mesh, gouge::BodyOf(*run.op->GetTool())).Walk(run.segments, tolerance);
    // Without samples the worst depth would say nothing, so an empty walk must fail here and not
    // pass the next check.
    EXPECT_GT(report.samples, 0);
    EXPECT_LE(report.worst, tolerance + 1e-6) << report.Describe();
}

// The triangles of a binary STL file in the tests' data folder; an empty
// mesh when the file cannot be read whole.
Mesh ReadBinaryStl(const std::string& name)
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
    char header[80];
    std::uint32_t count = 0;
    // The triangle count follows the 80-byte header as a little-endian 32-bit number and is read
    // straight into memory, so this relies on a little-endian machine.
    if (!in.read(header, sizeof header) || !in.read(reinterpret_cast<char*>(&count), sizeof count)) return {};
    Mesh mesh;
    for (std::uint32_t i = 0; i < count; ++i) {
        char record[50];
        // A file that ends early gives up the triangles read so far. A partial mesh would have
        // holes and could let a gouge check pass, whereas the caller can test for an empty mesh.
        if (!in.read(record, sizeof record)) return {};
        // The twelve floats fill 48 of the 50 bytes in a record; the last two are not used. The
        // first three floats are the facet normal, which is skipped, so the corners start at index
        // 3.
        float v[12];
        std::memcpy(v, record, sizeof v);
        mesh.push_back({Point(v[3], v[4], v[5]), Point(v[6], v[7], v[8]), Point(v[9], v[10], v[11])});
    }
    return mesh;
}

// Every feed point lies on one of the levels.
void ExpectFeedsAtLevels(const WaterlineRun& run, const std::vector<double>& levels)
{
    // Only fits runs without links. A link climbs one and a half step downs, so its end lies
    // halfway between two levels, 0.5 mm from either with a step of 1, and would fail here.
    for (const Point& p : run.FeedPoints()) {
        const auto nearest = std::min_element(levels.begin(), levels.end(), [&](double a, double b) {
            return std::abs(a - p.z) < std::abs(b - p.z);
        });
        // An empty list of levels makes the search return its end, which must be caught before the
        // iterator is read.
        ASSERT_NE(nearest, levels.end());
        ASSERT_NEAR(p.z, *nearest, kWaterlineTolerance) << test_output::Str(p);
    }
}

// The slope travels in the point's height field, separate from z. The slope split reads it from
// there, while the tests that only look at positions leave it at zero.
tl::cl_point Pt(double x, double y, double z = 0.0, double slope = 0.0)
{
    tl::cl_point p{Point(x, y, z)};
    p.SetHeight(slope);
    return p;
}

// Reduces contour points to plain positions, so comparisons ignore the slope and can be printed
// and matched as vectors.
std::vector<Point> Points(const std::list<tl::cl_point>& contour)
{
    return std::vector<Point>(contour.begin(), contour.end());
}

} // namespace

// ---- parameters and stored form -------------------------------------------------------

TEST(WaterlineOperation, NewOperationHasItsDefaults)
{
    // Created by its type name and then cast, so the test also proves that the name is registered
    // and leads to this class.
    const std::shared_ptr<CMachineOp> created = CMachineOp::Create("waterline");
    ASSERT_TRUE(created);
    const auto* op = dynamic_cast<const tlOpWaterline*>(created.get());
    ASSERT_NE(op, nullptr);

    // A new operation has no toolpath yet, so it has to start dirty to be calculated.
    EXPECT_TRUE(op->IsDirty());
    EXPECT_TRUE(op->IsEnabled());
    EXPECT_TRUE(op->IsVisible());
    EXPECT_TRUE(op->Is3D());
    EXPECT_TRUE(op->IsNotRoughing());
    EXPECT_STREQ(op->GetTypeName(), "waterline");
    EXPECT_STREQ(op->GetDefaultsKey(), "waterlineFinishDefaults");
    EXPECT_EQ(op->GetName(), L"Waterline Finishing");

    // The defaults are held in inches. The step down of 0.1 inch is 2.54 mm, the value that the
    // later tests expect whenever an unusable step is refused.
    EXPECT_EQ(op->GetStepdown(), Dimension(Dimension::INCH, 0.1));
    EXPECT_EQ(op->GetFeedRate(), Dimension(Dimension::INCH, 1.0));
    EXPECT_EQ(op->GetPlungeRate(), Dimension(Dimension::INCH, 1.0));
    EXPECT_EQ(op->GetTolerance(), Dimension(Dimension::INCH, 0.001));
    EXPECT_EQ(op->GetArcFitTolerance(), Dimension(Dimension::INCH, 0.0005));
    EXPECT_DOUBLE_EQ(op->GetMinAngle(), 45.0);
    EXPECT_EQ(op->GetRPM(), 5000);
    EXPECT_TRUE(op->GetDepthFirst());
    EXPECT_FALSE(op->GetFullRetractsOnly());
    EXPECT_EQ(op->GetAdaptiveStep(), 0);
    EXPECT_FALSE(op->GetEnableArcFit());
    EXPECT_DOUBLE_EQ(op->GetHelixAngle(), 0.0);
    EXPECT_FALSE(op->GetRegion().HasOuters());
    ASSERT_TRUE(op->GetToolConst());
    EXPECT_TRUE(op->GetToolConst()->IsValid());
    EXPECT_TRUE(op->GetMoves().empty());
}

TEST(WaterlineOperation, SettersKeepUsableValuesAndMarkDirty)
{
    // Each read function returns a double, the integer adaptive step included, so settings of
    // different types share one table and one comparison.
    struct Case
    {
        const char* name;
        std::function<void(tlOpWaterline&)> set;
        std::function<double(const tlOpWaterline&)> read;
        double expected;
    };
    auto stepdown = [](const tlOpWaterline& op) { return op.GetStepdown().GetMM(); };
    auto minAngle = [](const tlOpWaterline& op) { return op.GetMinAngle(); };
    auto adaptive = [](const tlOpWaterline& op) { return double(op.GetAdaptiveStep()); };
    const double defaultStep = 2.54;
    // Two kinds of bad input are told apart. A finite value outside the range moves to the nearest
    // limit, so a step of -3 becomes the minimum and an angle of 120 becomes 90. A step or angle
    // that is not a number, and a step that is infinite or unset, falls back to the default.
    const std::vector<Case> cases = {
        {"step down kept", [](tlOpWaterline& op) { op.SetStepdown(Dimension::FromMM(0.5)); }, stepdown, 0.5},
        {"step down of zero", [](tlOpWaterline& op) { op.SetStepdown(Dimension::FromMM(0.0)); }, stepdown,
         tlOpWaterline::kMinStepdownMM},
        {"negative step down", [](tlOpWaterline& op) { op.SetStepdown(Dimension::FromMM(-3.0)); }, stepdown,
         tlOpWaterline::kMinStepdownMM},
        {"step down not a number",
         [](tlOpWaterline& op) { op.SetStepdown(Dimension::FromMM(kWaterlineNaN)); }, stepdown, defaultStep},
        {"infinite step down",
         [](tlOpWaterline& op) {
             op.SetStepdown(Dimension::FromMM(std::numeric_limits<double>::infinity()));
         },
         stepdown, defaultStep},
        {"unset step down", [](tlOpWaterline& op) { op.SetStepdown(Dimension()); }, stepdown, defaultStep},
        {"minimum angle above 90", [](tlOpWaterline& op) { op.SetMinAngle(120.0); }, minAngle, 90.0},
        {"negative minimum angle", [](tlOpWaterline& op) { op.SetMinAngle(-5.0); }, minAngle, 0.0},
        {"minimum angle not a number", [](tlOpWaterline& op) { op.SetMinAngle(kWaterlineNaN); }, minAngle,
         45.0},
        {"adaptive step above 3", [](tlOpWaterline& op) { op.SetAdaptiveStep(7); }, adaptive, 3.0},
        {"negative adaptive step", [](tlOpWaterline& op) { op.SetAdaptiveStep(-1); }, adaptive, 0.0},
        {"tolerance below a micron", [](tlOpWaterline& op) { op.SetTolerance(Dimension::FromMM(0.0)); },
         [](const tlOpWaterline& op) { return op.GetTolerance().GetMM(); }, 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpWaterline op;
        // A new operation is already dirty, so without this the dirty check below would pass even
        // if the setter did nothing. The mark is expected even when the value ends up unchanged:
        // an adaptive step of -1 becomes 0, which is also the default.
        op.ClearDirty();
        c.set(op);
        EXPECT_NEAR(c.read(op), c.expected, 1e-12);
        EXPECT_TRUE(op.IsDirty());
    }
}

TEST(WaterlineOperation, RatesFlagsAndNullToolLeaveItClean)
{
    tlOpWaterline op;
    const auto tool = op.GetTool();
    op.ClearDirty();
    // Rates, spindle speed and the two flags leave the operation clean, so changing them does not
    // call for a new calculation.
    op.SetFeedRateMM(900.0);
    op.SetPlungeRateMM(300.0);
    op.SetRPM(12000);
    op.SetEnabled(false);
    op.SetVisible(false);
    EXPECT_FALSE(op.IsDirty());
    // The null tool is not taken over and the previous one stays, yet the call still marks the
    // operation dirty.
    op.SetTool(nullptr);
    EXPECT_EQ(op.GetTool(), tool);
    EXPECT_TRUE(op.IsDirty());

    auto ball = setup_fixture::BallEndMillMM(6.0);
    ball->SetRPM(14000);
    // Replaces the 12000 set on the operation above: a new tool brings its own spindle speed
    // along.
    op.SetTool(ball);
    EXPECT_EQ(op.GetTool(), ball);
    EXPECT_EQ(op.GetRPM(), 14000);
}

TEST(WaterlineOperation, JsonRoundTripKeepsEverySetting)
{
    // With a decimal comma in force, a number written through the locale would come out as
    // 0,300000 and break the JSON. The guard has to live through writing and reading, as both
    // could go wrong.
    tl::test::ScopedCommaLocale guard;
    // Fails where no such locale could be set; otherwise the test would pass there without having
    // tried a decimal comma.
    ASSERT_TRUE(guard.active());
    const auto original = ConfiguredWaterline();
    const json_value stored = original->ToJson();

    for (const char* key : {"type", "tolerance", "stepdown", "feedrate", "plungerate", "rpm", "enabled",
                            "tool", "minAngle", "fullRetractsOnly", "adaptiveStep", "enableArcFit",
                            "arcFitTolerance", "uuid", "depthFirst", "helixAngle", "description"})
        EXPECT_TRUE(stored.get(key).is_valid()) << key;
    const std::string text = WaterlineText(stored);
    EXPECT_NE(text.find("\"stepdown\":0.300000"), std::string::npos) << text;
    EXPECT_NE(text.find("\"type\":\"waterline\""), std::string::npos) << text;

    json_value parsed;
    ASSERT_TRUE(parsed.parse(text));
    // The class to create is chosen from the stored type, so this covers the way back from a file
    // and not just the reading of members.
    const std::shared_ptr<CMachineOp> created = CMachineOp::CreateFromJson(parsed);
    ASSERT_TRUE(created);
    const auto* copy = dynamic_cast<const tlOpWaterline*>(created.get());
    ASSERT_NE(copy, nullptr);

    EXPECT_EQ(copy->GetUuid(), original->GetUuid());
    EXPECT_EQ(copy->GetName(), L"Waterline the walls");
    // Results are not part of the stored form, so an operation that was just read has to be
    // calculated again.
    EXPECT_TRUE(copy->IsDirty());
    EXPECT_NEAR(copy->GetStepdown().GetMM(), 0.3, 1e-12);
    EXPECT_NEAR(copy->GetTolerance().GetMM(), 0.015, 1e-12);
    EXPECT_NEAR(copy->GetFeedRate().GetMM(), 1500.5, 1e-9);
    EXPECT_NEAR(copy->GetPlungeRate().GetMM(), 400.25, 1e-9);
    EXPECT_NEAR(copy->GetArcFitTolerance().GetMM(), 0.04, 1e-12);
    EXPECT_DOUBLE_EQ(copy->GetMinAngle(), 30.5);
    EXPECT_DOUBLE_EQ(copy->GetHelixAngle(), 2.5);
    EXPECT_EQ(copy->GetRPM(), 16000);
    EXPECT_EQ(copy->GetAdaptiveStep(), 2);
    EXPECT_TRUE(copy->GetFullRetractsOnly());
    EXPECT_FALSE(copy->GetDepthFirst());
    EXPECT_TRUE(copy->GetEnableArcFit());
    EXPECT_FALSE(copy->IsEnabled());
    ASSERT_TRUE(copy->GetToolConst());
    EXPECT_NEAR(copy->GetToolConst()->GetDiameterMM(), 3.0, 1e-12);
    // Writing the copy again must give the very same text. This catches a stored member that is
    // lost or altered but not compared one by one above.
    EXPECT_EQ(WaterlineText(copy->ToJson()), text);
}

TEST(WaterlineOperation, ReadingReportsMissingCountedMembers)
{
    const json_value full = ConfiguredWaterline()->ToJson();
    struct Case
    {
        const char* name;
        const char* removed;
        bool expected;
    };
    // A missing member is either counted, which makes FromJson return false, or optional, which
    // does not. The null entry removes nothing and proves that the complete set of keys reads as a
    // success.
    const std::vector<Case> cases = {
        {"nothing missing", nullptr, true},
        {"tolerance", "tolerance", false},
        {"step down", "stepdown", false},
        {"feed rate", "feedrate", false},
        {"plunge rate", "plungerate", false},
        {"spindle speed", "rpm", false},
        {"minimum angle", "minAngle", false},
        {"enabled", "enabled", false},
        {"full retracts", "fullRetractsOnly", false},
        {"adaptive step", "adaptiveStep", false},
        {"arc fitting", "enableArcFit", false},
        {"arc fit tolerance", "arcFitTolerance", false},
        {"depth first is optional", "depthFirst", true},
        {"helix angle is optional", "helixAngle", true},
        {"the id is optional", "uuid", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built up by copying the wanted keys one at a time, so a key that is left out is truly
        // absent and not present with a null value.
        json_value value;
        value.set_object();
        for (const char* key : {"type", "tolerance", "stepdown", "feedrate", "plungerate", "rpm", "enabled",
                                "tool", "minAngle", "fullRetractsOnly", "adaptiveStep", "enableArcFit",
                                "arcFitTolerance", "uuid", "depthFirst", "helixAngle", "description"})
            if (!c.removed || std::string(key) != c.removed) value[key] = full.get(key);
        tlOpWaterline op;
        EXPECT_EQ(op.FromJson(value), c.expected);
        // A missing member does not stop the reading: without the tolerance the step is still read
        // as 0.3. Only when the step itself is absent does the default of 2.54 mm remain.
        EXPECT_NEAR(op.GetStepdown().GetMM(), c.removed && std::string(c.removed) == "stepdown" ? 2.54 : 0.3,
                    1e-12);
    }
}

TEST(WaterlineOperation, ReadingTakesKindsAsStoredFilesHoldThem)
{
    json_value value = ConfiguredWaterline()->ToJson();
    // Stored values pass the same limits as the setters, so 120 degrees is read as 90 and a step
    // of zero as the minimum. A number held as text is converted, and a spindle speed of 9000.7 is
    // cut to 9000, not rounded to 9001.
    value["minAngle"].set_double(120.0);
    value["tolerance"].set_string("0.05");
    value["rpm"].set_double(9000.7);
    value["stepdown"].set_double(0.0);
    // If the integer were converted, this would turn depth first off. It is passed over instead,
    // so the default of true stands, and since the member is optional the reading still succeeds.
    value["depthFirst"].set_int(0);
    tlOpWaterline op;
    EXPECT_TRUE(op.FromJson(value));
    EXPECT_DOUBLE_EQ(op.GetMinAngle(), 90.0);
    EXPECT_NEAR(op.GetTolerance().GetMM(), 0.05, 1e-12);
    EXPECT_EQ(op.GetRPM(), 9000);
    EXPECT_NEAR(op.GetStepdown().GetMM(), tlOpWaterline::kMinStepdownMM, 1e-12);
    EXPECT_TRUE(op.GetDepthFirst()) << "a number is not a stored flag";

    // Not a number gives the default step, unlike the zero above, which gave the minimum. A
    // negative tolerance is raised to one micron.
    value["stepdown"].set_double(kWaterlineNaN);
    value["tolerance"].set_double(-1.0);
    tlOpWaterline other;
    other.FromJson(value);
    EXPECT_NEAR(other.GetStepdown().GetMM(), 2.54, 1e-12);
    EXPECT_NEAR(other.GetTolerance().GetMM(), 0.001, 1e-12);

    value["enabled"].set_int(1);
    EXPECT_FALSE(tlOpWaterline().FromJson(value)) << "the enabled flag is read without conversion";
}

TEST(WaterlineOperation, OperationReadWithoutToolFailsToCalculate)
{
    json_value value = ConfiguredWaterline()->ToJson();
    // A null member leaves the operation holding a tool object that is not valid, not a null
    // pointer, so callers can still ask the tool whether it is usable.
    value["tool"] = json_value();
    tlOpWaterline op;
    op.FromJson(value);
    ASSERT_TRUE(op.GetTool());
    EXPECT_FALSE(op.GetTool()->IsValid());

    const Mesh mesh = droptest::BoxMesh(Point(-5, -5, 0), Point(5, 5, 6));
    // The setup is built with a proper tool, so the operation's own invalid tool is the one thing
    // wrong with the run.
    const auto setup = setup_fixture::MakeSetup(mesh, tl::Bounds(Point(-10, -10, 0), Point(10, 10, 6)),
                                                *setup_fixture::BallEndMillMM(3.0), kWaterlineTolerance);
    EXPECT_FALSE(
        op.Calculate(setup.geometry, setup.net, setup.box, setup.region, Point(), tl::make_progress()));
    EXPECT_TRUE(op.GetMoves().empty());
    EXPECT_TRUE(op.IsDirty());
    // The stored settings had an adaptive step of 2, so the zero shows that the value is reset
    // even when the calculation fails.
    EXPECT_EQ(op.GetAdaptiveStep(), 0);
}

TEST(WaterlineOperation, CloneKeepsIdAndParametersWithoutResults)
{
    const auto original = ConfiguredWaterline();
    // The region is set and compared on its own, in addition to the comparison of the stored text.
    original->SetRegion(
        MachineRegion::Polylines({CPolylinef(Pointf(0, 0, 0), Pointf(1, 0, 0), Pointf(1, 1, 0))}));
    const std::shared_ptr<CMachineOp> clone = original->Clone();
    const auto* copy = dynamic_cast<const tlOpWaterline*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // A clone stands for the same operation and keeps its id; it does not count as a new one.
    EXPECT_EQ(copy->GetUuid(), original->GetUuid());
    EXPECT_EQ(WaterlineText(copy->ToJson()), WaterlineText(original->ToJson()));
    EXPECT_EQ(copy->GetRegion().outer.size(), 1u);
    EXPECT_TRUE(copy->IsDirty());
    EXPECT_TRUE(copy->GetMoves().empty());
}

// ---- steps of the calculation ---------------------------------------------------------

TEST(WaterlineSteps, LevelHeightsStepDownFromTheTop)
{
    struct Case
    {
        const char* name;
        double zMin, zMax, step;
        std::vector<double> expected;
    };
    // The first level lies one step below the top, and the top itself is never a level. From 2.5
    // with a step of 1 the levels are 1.5 and 0.5, as the next, -0.5, would be below the bottom at
    // 0. A level that falls exactly on the bottom counts, so 0 down to -3 ends with -3. Ranges and
    // steps that make no sense give an empty list.
    const std::vector<Case> cases = {
        {"two and a half steps give two levels", 0.0, 2.5, 1.0, {1.5, 0.5}},
        {"a whole multiple reaches the bottom", -3.0, 0.0, 1.0, {-1.0, -2.0, -3.0}},
        {"lower than one step", 0.0, 0.9, 1.0, {}},
        {"empty range", 2.0, 2.0, 1.0, {}},
        {"upside-down range", 3.0, 1.0, 1.0, {}},
        {"step of zero", 0.0, 5.0, 0.0, {}},
        {"step not a number", 0.0, 5.0, kWaterlineNaN, {}},
        {"range not a number", kWaterlineNaN, 5.0, 1.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> levels = tlOpWaterline::LevelHeights(c.zMin, c.zMax, c.step);
        ASSERT_EQ(levels.size(), c.expected.size());
        for (std::size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(levels[i], c.expected[i], 1e-12);
    }
}

TEST(WaterlineSteps, NearlyClosedContoursAreClosed)
{
    struct Case
    {
        const char* name;
        std::list<tl::cl_point> contour;
        std::size_t expectedSize;
    };
    // The ends of the first contour are about 0.071 apart, less than 0.1, so a copy of the first
    // point is added and four points become five. A gap of exactly 0.1 stays open, ends that
    // already match get no second copy, and two points are too few to close.
    const std::vector<Case> cases = {
        {"ends closer than d", {Pt(0, 0), Pt(1, 0), Pt(1, 1), Pt(0.05, 0.05)}, 5},
        {"ends exactly equal", {Pt(0, 0), Pt(1, 0), Pt(1, 1), Pt(0, 0)}, 4},
        {"ends d apart", {Pt(0, 0), Pt(1, 0), Pt(1, 1), Pt(0, 0.1)}, 4},
        {"two points", {Pt(0, 0), Pt(0.05, 0)}, 2},
    };
    // Taken by value because the function edits the contour in place and the table is const.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        tlOpWaterline::CloseNearlyClosed(c.contour, 0.1);
        ASSERT_EQ(c.contour.size(), c.expectedSize);
        if (c.expectedSize == 5) {
            EXPECT_EQ(Point(c.contour.back()), Point(c.contour.front()));
        }
    }
}

TEST(WaterlineSteps, ClosedContoursStartNearTheLowerCorner)
{
    struct Case
    {
        const char* name;
        std::list<tl::cl_point> contour;
        std::vector<Point> expected;
    };
    // A closed contour holds its first point twice, so a rotation has to drop the old repeated end
    // and repeat the new start. The first case keeps its five points and its direction and now
    // begins and ends at (0, 0). An open contour must not be rotated, since that would join its
    // two ends with a cut that was not there.
    const std::vector<Case> cases = {
        {"closed, rotated",
         {Pt(2, 2), Pt(0, 2), Pt(0, 0), Pt(2, 0), Pt(2, 2)},
         {Point(0, 0, 0), Point(2, 0, 0), Point(2, 2, 0), Point(0, 2, 0), Point(0, 0, 0)}},
        {"closed, already at the corner",
         {Pt(0, 0), Pt(2, 0), Pt(2, 2), Pt(0, 0)},
         {Point(0, 0, 0), Point(2, 0, 0), Point(2, 2, 0), Point(0, 0, 0)}},
        {"open, left alone",
         {Pt(2, 2), Pt(0, 2), Pt(0, 0), Pt(2, 0)},
         {Point(2, 2, 0), Point(0, 2, 0), Point(0, 0, 0), Point(2, 0, 0)}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        tlOpWaterline::RotateToCornerStart(c.contour);
        EXPECT_EQ(Points(c.contour), c.expected);
    }
}

TEST(WaterlineSteps, SlopeSplitKeepsSteepRuns)
{
    // Ten points 1 mm apart; slope values below cos 45 degrees are steep.
    auto contour = [](const std::string& pattern) {
        // One character makes one point. An s gets the slope value 0.2, a surface of about 78
        // degrees, and any other character gets 0.9, about 26 degrees, so the two fall clearly on
        // either side of the 45 degree limit.
        std::list<tl::cl_point> points;
        for (std::size_t i = 0; i < pattern.size(); ++i)
            points.push_back(Pt(double(i), 0.0, 0.0, pattern[i] == 's' ? 0.2 : 0.9));
        return points;
    };
    struct Case
    {
        const char* name;
        std::string pattern;
        double radius;
        std::vector<int> sizes;
    };
    // The radius decides whether a gap is bridged. In the pattern with four flat points, each is
    // within 2 mm of a steep one, so a radius of 2 keeps all ten points, while 0.5 leaves two runs
    // of three. The share of steep points matters as well: 8 of 10 keeps the contour whole, but 6
    // of 8, exactly three quarters, does not.
    const std::vector<Case> cases = {
        {"all steep", "ssssssssss", 0.5, {10}},
        {"a long flat run splits", "sssffffsss", 0.5, {3, 3}},
        {"a short flat run is filled", "sssffffsss", 2.0, {10}},
        {"more than three quarters steep stays whole", "ssssffssss", 0.1, {10}},
        {"exactly three quarters steep splits", "sssffsss", 0.1, {3, 3}},
        {"flat ends are dropped", "ffssssffff", 0.1, {4}},
        {"all flat", "ffffffffff", 0.1, {}},
        {"two points give nothing", "ss", 0.1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::list<tl::cl_point> points = contour(c.pattern);
        std::vector<CPolyline> out;
        tlOpWaterline::SplitMasked(points, c.radius, 45.0, out);
        std::vector<int> sizes;
        // Empty polylines in the output are passed over, so the expected sizes list only runs that
        // hold points.
        for (const CPolyline& p : out)
            if (p.Size() > 0) sizes.push_back(p.Size());
        EXPECT_EQ(sizes, c.sizes);
    }
}

TEST(WaterlineSteps, OrientationPutsTheHigherSideOnTheRight)
{
    // A block 10 high; the probe contour runs around it at mid-height, 3 mm
    // away, with the cutter resting on the block on one side and on nothing
    // on the other.
    const Mesh mesh = droptest::BoxMesh(Point(-5, -5, 0), Point(5, 5, 10));
    const auto tool = setup_fixture::BallEndMillMM(3.0);
    const auto geometry = setup_fixture::BuildGeometry(mesh, *tool, kWaterlineTolerance);
    const tl::drop_cutter cutter = tool->MakeDropCutter(1, 0.0);
    auto square = [](bool counterClockwise) {
        // In this order the square runs counter-clockwise seen from above, with the block on its
        // left. Reversing the list puts the block on the right, and because the contour is closed
        // both versions start at the same corner.
        std::list<tl::cl_point> points = {Pt(-6, -6, 5), Pt(6, -6, 5), Pt(6, 6, 5), Pt(-6, 6, 5),
                                          Pt(-6, -6, 5)};
        if (!counterClockwise) points.reverse();
        return points;
    };
    struct Case
    {
        const char* name;
        std::list<tl::cl_point> contour;
        bool reversed;
    };
    // The higher side has to end up on the right, so only the counter-clockwise square is turned.
    // In the last case the first two points coincide, which leaves no corner with a direction on
    // both sides; without a decision the contour stays as it was.
    const std::vector<Case> cases = {
        {"counter-clockwise around the block is turned", square(true), true},
        {"clockwise around the block stays", square(false), false},
        {"no usable corner is a tie", {Pt(-6, -6, 5), Pt(-6, -6, 5), Pt(6, -6, 5)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::list<tl::cl_point> contour = c.contour;
        tlOpWaterline::OrientContour(contour, *geometry, cutter, 0.5);
        std::list<tl::cl_point> expected = c.contour;
        if (c.reversed) expected.reverse();
        EXPECT_EQ(Points(contour), Points(expected));
    }
}

// ---- calculation ----------------------------------------------------------------------

TEST(WaterlineCalculation, PassesFollowTheSphereAtTheirLevels)
{
    const double radius = 10.0;
    const Mesh mesh = droptest::SphereMesh(Point(0, 0, 0), radius, 48, 96);
    const tl::Bounds stock(Point(-15, -15, 0), Point(15, 15, radius));
    const WaterlineRun run = Calculate(mesh, stock, [](tlOpWaterline& op) {
        // Full retracts keep climbing links out of the feeds, and a minimum angle of 0 keeps the
        // shallow passes near the top, which the default of 45 degrees would drop.
        op.SetFullRetractsOnly(true);
        op.SetMinAngle(0.0);
    });
    ASSERT_TRUE(run.ok);
    EXPECT_FALSE(run.op->IsDirty());
    ASSERT_FALSE(run.FeedPoints().empty());

    const std::vector<double> levels = tlOpWaterline::LevelHeights(0.0, radius, kStepdown);
    ExpectFeedsAtLevels(run, levels);
    // The ball's centre stays radius + 1.5 from the sphere's centre; the
    // mesh lies inside the sphere by at most its facet depth.
    const double facetDepth = radius * (1.0 - std::cos(3.141592653589793 / 48.0));
    std::vector<double> seen;
    for (const Point& p : run.FeedPoints()) {
        // The recorded point is the tip of the ball, so its centre is 1.5 higher. At the level z =
        // 5 the centre is at 6.5, and its distance from the axis should be the root of 11.5
        // squared less 6.5 squared, about 9.49.
        const double dz = p.z + 1.5;
        const double expected = std::sqrt(11.5 * 11.5 - dz * dz);
        // The facet depth is about 0.021 mm. Centring the band half of that inside the ideal
        // circle allows the passes to lie a full facet depth plus the tolerance inside it, but
        // only the tolerance outside.
        ASSERT_NEAR(std::hypot(p.x, p.y), expected - facetDepth / 2.0, facetDepth / 2.0 + kWaterlineTolerance)
            << test_output::Str(p);
        // Collects each height once. Levels are 1 mm apart, so a limit of 0.001 joins rounding
        // differences and never two levels.
        if (std::none_of(seen.begin(), seen.end(), [&](double z) { return std::abs(z - p.z) < 1e-3; }))
            seen.push_back(p.z);
    }
    // Every level above the bottom one crosses the sphere (the bottom one
    // lies on the floor of the net).
    EXPECT_EQ(seen.size(), levels.size() - 1);
    // Level by level from the top, one retracted path each.
    for (std::size_t i = 1; i < run.FeedPoints().size(); ++i)
        EXPECT_LE(run.FeedPoints()[i].z, run.FeedPoints()[i - 1].z + 1e-9);
    EXPECT_EQ(run.Plunges(), static_cast<int>(seen.size()));
    EXPECT_EQ(run.op->GetAdaptiveStep(), 0);
    // After the run the arc fit tolerance is twice the tolerance, 0.04 mm, in place of the 0.0127
    // mm that a new operation starts with.
    EXPECT_NEAR(run.op->GetArcFitTolerance().GetMM(), 2.0 * kWaterlineTolerance, 1e-12);
}

TEST(WaterlineCalculation, NeverCutsBelowTheSurface)
{
    const setup_fixture::PocketPart part;
    struct Case
    {
        const char* name;
        Mesh mesh;
        tl::Bounds stock;
        double margin;
        // Has a default so that most rows can leave it out; the last row asks for a finer 0.01 mm.
        double tolerance = kWaterlineTolerance;
    };
    const std::vector<Case> cases = {
        {"sphere", droptest::SphereMesh(Point(0, 0, 0), 10.0, 24, 48),
         tl::Bounds(Point(-14, -14, 0), Point(14, 14, 10)), 0.0},
        {"cone", droptest::ConeMesh(Point(0, 0, 0), 10.0, 12.0, 48),
         tl::Bounds(Point(-14, -14, 0), Point(14, 14, 12)), 0.0},
        {"sharp box", droptest::BoxMesh(Point(-6, -4, 0), Point(6, 4, 8)),
         tl::Bounds(Point(-10, -8, 0), Point(10, 8, 8)), 0.0},
        {"pocket with an island", setup_fixture::PocketIslandMesh(part), part.block, 3.0},
        // The region ends at the block's sides: only the pocket and the
        // island are cut, and nothing may spill over the block's edges.
        {"pocket with an island, no margin", setup_fixture::PocketIslandMesh(part), part.block, 0.0},
        // A steep wall of a real part (CGAL's fan disk at 100 times its size)
        // where the net row at y = 4.669 crosses z = 70 on a straight segment
        // that passes inside the surface: the crossing interpolated on it
        // jutted 0.016 mm into the wall. The stock keeps the net's grid and
        // the levels of the whole part's run.
        {"region of a real part", ReadBinaryStl("fandisk_wall_region.stl"),
         tl::Bounds(Point(61.587177073612914, 3.996647259707182, 54.0),
                    Point(62.993284288586224, 5.402754474680492, 72.0)),
         0.0, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also catches a data file that could not be read, which would otherwise give a run
        // without a part to gouge.
        ASSERT_FALSE(c.mesh.empty());
        // Both orders are needed because depth first adds linking moves between levels, and these
        // could cut into the part even where the passes themselves are fine.
        for (bool depthFirst : {true, false}) {
            SCOPED_TRACE(depthFirst ? "depth first" : "level by level");
            const WaterlineRun run = Calculate(
                c.mesh, c.stock, [&](tlOpWaterline& op) { op.SetDepthFirst(depthFirst); }, c.margin,
                Point(0, 0, 0), c.tolerance);
            ASSERT_TRUE(run.ok);
            // A run that cuts nothing cannot gouge, so it must not count as a pass.
            ASSERT_FALSE(run.FeedPoints().empty());
            ExpectNoGouge(c.mesh, run, c.tolerance);
        }
    }
}

TEST(WaterlineCalculation, DepthFirstFinishesAWallAsOneColumn)
{
    // The wall rises 12 over a run of 10, about 50 degrees, so it is steeper than the default
    // minimum angle of 45 and its passes are kept.
    const Mesh mesh = droptest::ConeMesh(Point(0, 0, 0), 10.0, 12.0, 48);
    const tl::Bounds stock(Point(-14, -14, 0), Point(14, 14, 12));
    // Twelve levels, from 11 down to 0; without the bottom one, eleven passes remain on the wall.
    const std::vector<double> levels = tlOpWaterline::LevelHeights(0.0, 12.0, kStepdown);
    // The bottom level lies on the floor of the net and crosses nothing.
    const int levelsOnTheWall = static_cast<int>(levels.size()) - 1;

    // Depth first: the top pass cannot be linked (its clearance would rise
    // above the box), every lower one is linked to the pass above it.
    const WaterlineRun columns = Calculate(mesh, stock, nullptr);
    ASSERT_TRUE(columns.ok);
    // A link leaving level 11 would rise to 12.5, above the top at 12, so that pass stands alone.
    // From level 10 a link reaches only 11.5, so levels 10 to 1 form one column. That makes two
    // plunges and nine links for eleven passes.
    EXPECT_EQ(columns.Plunges(), 2);
    int links = 0;
    for (const Segment& s : columns.segments) {
        // Passes run level, so a feed that ends higher than it starts is the climbing part of a
        // link. The small margin keeps rounding in z from being counted.
        if (s.kind != Segment::Feed || s.b.z <= s.a.z + 1e-9) continue;
        ++links;
        EXPECT_NEAR(s.b.z - s.a.z, 1.5 * kStepdown, 1e-6) << "a link climbs 1.5 step downs";
    }
    EXPECT_EQ(links, levelsOnTheWall - 2);

    struct Case
    {
        const char* name;
        bool depthFirst;
        bool fullRetractsOnly;
    };
    // Either setting alone must prevent links, so each row turns on just one of them and both
    // expect one plunge per pass.
    const std::vector<Case> cases = {
        {"level by level", false, false},
        {"full retracts only", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WaterlineRun run = Calculate(mesh, stock, [&](tlOpWaterline& op) {
            op.SetDepthFirst(c.depthFirst);
            op.SetFullRetractsOnly(c.fullRetractsOnly);
        });
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(run.Plunges(), levelsOnTheWall);
        ExpectFeedsAtLevels(run, levels);
        const std::vector<Point> feeds = run.FeedPoints();
        for (std::size_t i = 1; i < feeds.size(); ++i) ASSERT_LE(feeds[i].z, feeds[i - 1].z + 1e-9);
        // Each path: rapid across at the retract height, plunge, cut, retract.
        for (std::size_t i = 0; i < run.segments.size(); ++i) {
            if (run.segments[i].kind != Segment::Plunge) continue;
            // Guards the look at the segment before it. A plunge can never come first, because the
            // recorder is retracted before the operation writes.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(run.segments[i - 1].kind, Segment::Rapid);
            EXPECT_NEAR(run.segments[i].a.z, run.retract, 1e-9);
        }
        EXPECT_NEAR(run.segments.back().b.z, run.retract, 1e-9);
    }
}

TEST(WaterlineCalculation, OwnRegionIsTestedInJobCoordinates)
{
    const Mesh mesh = droptest::SphereMesh(Point(0, 0, 0), 10.0, 24, 48);
    const tl::Bounds stock(Point(-14, -14, 0), Point(14, 14, 10));
    // The region reaches to x = 0 in job coordinates, which is x = -5 in the
    // setup's frame with the program zero at x = 5.
    const CPolyline left =
        CPolyline().Add(-50, -50, 0).Add(0, -50, 0).Add(0, 50, 0).Add(-50, 50, 0).Add(-50, -50, 0);
    const WaterlineRun run = Calculate(
        mesh, stock,
        [&](tlOpWaterline& op) {
            op.SetFullRetractsOnly(true);
            op.SetRegion(MachineRegion::Polylines({CPolylinef(left)}));
        },
        0.0, Point(5, 0, 0));
    ASSERT_TRUE(run.ok);
    ASSERT_FALSE(run.FeedPoints().empty());
    // A point of the setup is moved into job coordinates by adding the program zero: x = -5
    // becomes 0, the edge of the region. Testing the region without that shift would let cuts
    // through up to x = 0.
    for (const Point& p : run.FeedPoints()) ASSERT_LE(p.x, -5.0 + 1e-4) << test_output::Str(p);

    // The same run without a region cuts beyond x = 5, which shows that the limit above comes from
    // the region and not from the moved program zero.
    const WaterlineRun unrestricted = Calculate(
        mesh, stock, [](tlOpWaterline& op) { op.SetFullRetractsOnly(true); }, 0.0, Point(5, 0, 0));
    const auto feeds = unrestricted.FeedPoints();
    EXPECT_TRUE(std::any_of(feeds.begin(), feeds.end(), [](const Point& p) { return p.x > 5.0; }));
}

TEST(WaterlineCalculation, BoxLowerThanOneStepGivesAnEmptyToolpath)
{
    const Mesh mesh = droptest::BoxMesh(Point(-6, -4, 0), Point(6, 4, 0.5));
    // With a height of 0.5 and a step of 1 the first level would lie at -0.5, below the bottom, so
    // there are no levels. Having nothing to cut is a success: the operation becomes clean and its
    // toolpath stays empty.
    const WaterlineRun run = Calculate(mesh, tl::Bounds(Point(-10, -8, 0), Point(10, 8, 0.5)), nullptr);
    EXPECT_TRUE(run.ok);
    EXPECT_FALSE(run.op->IsDirty());
    EXPECT_TRUE(run.op->GetMoves().empty());
}

TEST(WaterlineCalculation, CancelledRunIsNotSuccess)
{
    const Mesh mesh = droptest::BoxMesh(Point(-6, -4, 0), Point(6, 4, 8));
    const tl::Bounds stock(Point(-10, -8, 0), Point(10, 8, 8));
    tlOpWaterline op;
    op.SetTool(setup_fixture::BallEndMillMM(3.0));
    op.SetTolerance(Dimension::FromMM(kWaterlineTolerance));
    op.SetStepdown(Dimension::FromMM(kStepdown));
    const auto setup = setup_fixture::MakeSetup(mesh, stock, *op.GetTool(), kWaterlineTolerance);
    // A complete run comes first so that there are moves to lose. The cancelled runs below must
    // drop them, or an old toolpath would pass for the result of new settings.
    ASSERT_TRUE(
        op.Calculate(setup.geometry, setup.net, setup.box, setup.region, Point(), tl::make_progress()));
    ASSERT_FALSE(op.GetMoves().empty());

    // Killed before the run starts.
    const auto killed = tl::make_progress();
    killed->kill();
    EXPECT_FALSE(op.Calculate(setup.geometry, setup.net, setup.box, setup.region, Point(), killed));
    EXPECT_TRUE(op.IsDirty());
    EXPECT_TRUE(op.GetMoves().empty());

    // Killed once the run is under way: the net is reused from the first
    // run, so the levels and their linking see the cancel.
    for (bool depthFirst : {true, false}) {
        SCOPED_TRACE(depthFirst ? "depth first" : "level by level");
        op.SetDepthFirst(depthFirst);
        const auto progress = tl::make_progress();
        // Translation serves as a trigger here: the run asks for this step's text while it works,
        // and the hook kills the progress at that moment. The text must match exactly; if the step
        // were renamed, the run would finish and the check below would fail. The hook refers to
        // the progress object, which is declared before it and so outlives it.
        ScopedWaterlineTranslation killOnLastChild([&](const std::string& text) {
            if (text == "Reordering Toolpath") progress->kill();
            // Widening character by character is enough for the plain ASCII step names, and it
            // keeps each text the same as without a hook.
            return std::wstring(text.begin(), text.end());
        });
        EXPECT_FALSE(op.Calculate(setup.geometry, setup.net, setup.box, setup.region, Point(), progress));
        EXPECT_TRUE(op.IsDirty());
        EXPECT_TRUE(op.GetMoves().empty());
    }
}

TEST(WaterlineCalculation, OutputWritesOnlyWhenEnabledAndVisible)
{
    const Mesh mesh = droptest::BoxMesh(Point(-6, -4, 0), Point(6, 4, 3));
    const WaterlineRun run = Calculate(mesh, tl::Bounds(Point(-10, -8, 0), Point(10, 8, 3)), nullptr);
    ASSERT_TRUE(run.ok);
    // Makes sure there is something to write, so that the silence of the disabled and hidden cases
    // means something.
    ASSERT_FALSE(run.op->GetMoves().empty());

    test_output::CommentingOutput out;
    EXPECT_TRUE(run.op->Output(&out, tl::make_progress()));
    ASSERT_FALSE(out.calls.empty());
    // The comment that opens the output has its own wording and is not the default name, which is
    // "Waterline Finishing".
    EXPECT_EQ(out.calls.front(), "Comment 'Waterline Finish'");

    struct Case
    {
        const char* name;
        bool enabled;
        bool visible;
    };
    for (const Case& c : std::vector<Case>{{"disabled", false, true}, {"hidden", true, false}}) {
        SCOPED_TRACE(c.name);
        // Both flags are set in each case, so one row does not depend on what the row before it
        // left behind.
        run.op->SetEnabled(c.enabled);
        run.op->SetVisible(c.visible);
        test_output::CommentingOutput silent;
        const auto progress = tl::make_progress();
        // Writing nothing is still reported as success, so an operation that is switched off does
        // not look like a failed output.
        EXPECT_TRUE(run.op->Output(&silent, progress));
        EXPECT_TRUE(silent.calls.empty());
    }
}
