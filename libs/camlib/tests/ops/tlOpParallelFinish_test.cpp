/*
 * Checks a parallel finishing operation from its settings, through its separate path steps, to
 * whole toolpaths on simple solids. The settings tests work on operations directly or through JSON
 * text. The step tests feed hand-made dropped paths or regions to one function at a time and
 * compare masks, runs or areas. The whole calculations build a setup, let Calculate fill the
 * operation and then replay its output through a motion recorder, so they judge the resulting feed
 * and rapid segments. A setup's geometry is shared by the calculations that use it, which is why
 * some tests probe it afterwards for leftover temporary walls.
 */
#include "camlib/ops/tlOpParallelFinish.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/clGeometry.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/ops/OpRegistry.h"
#include "camlib/tools/CTool.h"
#include "core/test_locale.h"
#include "ops/gouge_checker.h"
#include "ops/setup_fixture.h"
#include "paths/recording_output.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"
#include "tl/geometry/clipper_poly2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using setup_fixture::Mesh;
using setup_fixture::Segment;

// Comparisons with NaN are false, so a check written as "value <= 0" lets it through. The setter
// cases use it to show that such input is refused as well.
constexpr double kFinishNaN = std::numeric_limits<double>::quiet_NaN();

using droptest::ScopedUseBvh;

// ---- dropped paths made by hand ------------------------------------------------------

// Points of a dropped path with their flags; they live as long as the
// fixture.
class PathFixture
{
public:
    // A flag decides which of the point's setters Add calls. Flat, Marked and Masked points carry
    // a stored normal z of 1, Normal takes the caller's value, and NoNormal leaves the stored
    // value untouched.
    enum Flag
    {
        Flat,     // contact with a horizontal surface
        Normal,   // contact with the stored normal z below
        Marked,   // the drop found nothing (or a strut)
        NoNormal, // contact without a stored normal
        Masked,   // already masked
    };

    // Builds the point in the fixture's list and appends its address to the path, so the order of
    // the calls is the order along the path. normalZ counts for the flag Normal alone; with
    // another flag it is ignored.
    tl::cl_point* Add(double x, double y, double z, Flag flag = Flat, double normalZ = 1.0)
    {
        tl::cl_point& p = m_points.emplace_back(Point(x, y, z));
        p.SetMarked(flag == Marked);
        // A marked point gets an upright normal too, so a step that masks it does so because of
        // the mark and not because the normal is missing or steep.
        if (flag != NoNormal) p.SetHeight(flag == Normal ? normalZ : 1.0);
        if (flag == Masked) p.SetExcluded(true);
        m_path.push_back(&p);
        return &p;
    }
    tlOpParallelFinish::PointList& Path() { return m_path; }

private:
    // The path stores addresses of these points. A std::list leaves its elements in place while it
    // grows, whereas a vector could move them and leave the earlier pointers dangling. A copied
    // fixture would still point into the original's list.
    std::list<tl::cl_point> m_points;
    tlOpParallelFinish::PointList m_path;
};

// Gives one flag per point in path order, so a whole mask can be compared with a literal list and
// a failure prints both.
std::vector<bool> MaskedFlags(const tlOpParallelFinish::PointList& path)
{
    std::vector<bool> flags;
    for (const tl::cl_point* p : path) flags.push_back(p->IsExcluded());
    return flags;
}

// The runs as lists of x coordinates.
std::vector<std::vector<double>> RunXs(const std::vector<tlOpParallelFinish::PointList>& runs)
{
    std::vector<std::vector<double>> xs;
    for (const auto& run : runs) {
        // The rounding makes exact comparison with literals possible: 3.4 kept as a float is about
        // 3.4000001, times 1000 rounds to 3400, and 3400 / 1000 is the double 3.4 again. A run
        // without points would show up as an empty inner list.
        auto& r = xs.emplace_back();
        // Points hold floats: compare at a thousandth.
        for (const tl::cl_point* p : run) r.push_back(std::round(p->x * 1000.0) / 1000.0);
    }
    return xs;
}

// ---- whole calculations -------------------------------------------------------------

/// The moves of an operation as tip motion.
struct FinishMotion
{
    // The complete motion in output order, rapids included; the gouge check needs it because a
    // rapid or a plunge can hit the part as well.
    std::vector<Segment> segments;
    /// Every feed segment.
    std::vector<Segment> feeds;
};

// Replays the operation's moves into a fresh recorder, so it can be called repeatedly on one
// operation. An operation without moves gives an empty motion, which several tests rely on.
FinishMotion Record(tlOpParallelFinish& op, double retractHeight)
{
    setup_fixture::MotionRecorder recorder(retractHeight);
    // Puts the recorder at the retract height before the first rapid.
    recorder.Retract();
    // An operation that was never calculated, or whose calculation failed, is expected to report
    // success here as well. EXPECT is used because ASSERT can't be used in a function that returns
    // a value.
    EXPECT_TRUE(op.Output(&recorder, tl::make_progress()));
    FinishMotion m;
    m.segments = recorder.segments;
    for (const Segment& s : recorder.segments)
        if (s.kind == Segment::Feed) m.feeds.push_back(s);
    return m;
}

// Hands the parts of a setup to the operation. The setup is const, but the geometry is reached
// through a pointer, so whatever a calculation left in it would be seen by the next one on the
// same setup.
bool Calculate(tlOpParallelFinish& op, const setup_fixture::Setup& s,
               const std::shared_ptr<tl::progress>& progress)
{
    return op.Calculate(s.geometry, s.net, s.box, s.region, s.zero, progress);
}

// Goes through the public setters, so their rules apply: a step over that isn't positive and
// finite would leave the default in place, and a tolerance below 0.001 mm would be raised. The
// direction is stored unchecked, which lets a test pass 5.
std::shared_ptr<tlOpParallelFinish> MakeOp(const std::shared_ptr<CTool>& tool, double stepoverMM,
                                           double toleranceMM, int32_t direction)
{
    auto op = std::make_shared<tlOpParallelFinish>();
    op->SetTool(tool);
    op->SetStepover(Dimension::FromMM(stepoverMM));
    op->SetTolerance(Dimension::FromMM(toleranceMM));
    op->SetDirection(direction);
    return op;
}

tl::Bounds Stock(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return tl::Bounds(Point(x0, y0, z0), Point(x1, y1, z1));
}

} // namespace

// ---- the operation's settings ---------------------------------------------------------

TEST(ParallelFinishOperation, NewOperationHasItsDefaults)
{
    // Creates the operation by its key instead of by its constructor, so the test also covers that
    // the key leads to this class.
    RegisterBuiltinMachineOps();
    const std::shared_ptr<CMachineOp> created = CMachineOp::Create("parallelfinish");
    ASSERT_TRUE(created);
    const auto* op = dynamic_cast<const tlOpParallelFinish*>(created.get());
    ASSERT_NE(op, nullptr);

    EXPECT_TRUE(op->IsDirty());
    EXPECT_TRUE(op->IsEnabled());
    EXPECT_TRUE(op->IsVisible());
    EXPECT_TRUE(op->Is3D());
    EXPECT_TRUE(op->IsNotRoughing());
    EXPECT_STREQ(op->GetTypeName(), "parallelfinish");
    EXPECT_STREQ(op->GetDefaultsKey(), "parallelFinishDefaults");
    EXPECT_EQ(op->GetName(), L"Parallel Finish");
    EXPECT_EQ(op->GetFeedRate(), Dimension(Dimension::INCH, 1.0));
    EXPECT_EQ(op->GetPlungeRate(), Dimension(Dimension::INCH, 1.0));
    // In millimetres this is 0.0254, and the step over of 0.1 inch is 2.54. The setter test below
    // expects these two numbers whenever a value is refused or left alone.
    EXPECT_EQ(op->GetTolerance(), Dimension(Dimension::INCH, 0.001));
    EXPECT_EQ(op->GetStepover(), Dimension(Dimension::INCH, 0.1));
    EXPECT_EQ(op->GetRPM(), 5000);
    EXPECT_EQ(op->GetDirection(), 0);
    // -1 means that no angle is tested, which is different from 0, where anything but a level
    // surface would be too steep.
    EXPECT_EQ(op->GetMaxAngle(), -1.0);
    EXPECT_FALSE(op->GetLimitSurfaceAngle());
    EXPECT_FALSE(op->GetDontMachineTop());
    // A new operation already owns a usable tool. One that is read from JSON without a tool
    // doesn't, as the failure test further down shows.
    ASSERT_TRUE(op->GetToolConst());
    EXPECT_TRUE(op->GetToolConst()->IsValid());
    EXPECT_FALSE(op->GetRegion().HasOuters());
}

// Values that change where the cutter goes make the calculated moves stale; feeds, spindle speed,
// the enabled and visible flags and clearing the results do not. A refused value still marks the
// operation dirty: a step over of 0 and a null tool keep the old setting but set the flag.
TEST(ParallelFinishOperation, OnlySettersThatShapeTheToolpathMarkItDirty)
{
    struct Case
    {
        std::string name;
        std::function<void(tlOpParallelFinish&)> set;
        bool dirty;
    };
    // Three points are enough, since nothing is calculated with this region. The region case
    // captures it by reference, so it has to outlive the loop over the cases.
    const MachineRegion::Polylines square({CPolylinef(Pointf(0, 0, 0), Pointf(1, 0, 0), Pointf(1, 1, 0))});
    const std::vector<Case> cases = {
        {"step over", [](auto& op) { op.SetStepover(Dimension::FromMM(2)); }, true},
        {"invalid step over", [](auto& op) { op.SetStepover(Dimension::FromMM(0)); }, true},
        {"maximum angle", [](auto& op) { op.SetMaxAngle(30); }, true},
        {"limit surface angle", [](auto& op) { op.SetLimitSurfaceAngle(true); }, true},
        {"direction", [](auto& op) { op.SetDirection(1); }, true},
        {"don't machine top", [](auto& op) { op.SetDontMachineTop(true); }, true},
        {"tolerance", [](auto& op) { op.SetTolerance(Dimension::FromMM(0.01)); }, true},
        {"tool", [](auto& op) { op.SetTool(setup_fixture::BallEndMillMM(3)); }, true},
        {"no tool", [](auto& op) { op.SetTool(nullptr); }, true},
        {"region", [&](auto& op) { op.SetRegion(square); }, true},
        {"clear region", [](auto& op) { op.ClearRegion(); }, true},
        {"feed rate", [](auto& op) { op.SetFeedRateMM(500); }, false},
        {"plunge rate", [](auto& op) { op.SetPlungeRateMM(100); }, false},
        {"spindle speed", [](auto& op) { op.SetRPM(9000); }, false},
        {"enabled", [](auto& op) { op.SetEnabled(false); }, false},
        {"visible", [](auto& op) { op.SetVisible(false); }, false},
        {"results", [](auto& op) { op.ClearResults(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpParallelFinish op;
        // A new operation starts dirty. Without this call the cases that expect a clean operation
        // would fail and the others would pass whatever their setter did.
        op.ClearDirty();
        c.set(op);
        EXPECT_EQ(op.IsDirty(), c.dirty);
    }
}

TEST(ParallelFinishOperation, ToolSetterTakesTheSpindleSpeedAndKeepsATool)
{
    tlOpParallelFinish op;
    const auto tool = setup_fixture::BallEndMillMM(3);
    // The speed differs from the default of 5000, so the check below can pass only if SetTool
    // copied it from the tool.
    tool->SetRPM(12345);
    op.SetTool(tool);
    EXPECT_EQ(op.GetTool(), tool);
    EXPECT_EQ(op.GetRPM(), 12345);
    // A null tool is ignored as a value: the operation goes on holding the same tool object, which
    // the pointer comparison confirms.
    op.SetTool(nullptr);
    EXPECT_EQ(op.GetTool(), tool);
}

TEST(ParallelFinishOperation, UnusableStepsAndTolerancesNeverReachTheCalculation)
{
    // A tolerance of 0 would remove the refinement floor and a step over of 0
    // or NaN would lay no passes or endless ones: the setters, which the JSON
    // reader goes through, keep the tolerance at 0.001 mm or more and keep
    // the step over as it was.
    struct Case
    {
        std::string name;
        std::function<void(tlOpParallelFinish&)> set;
        // Both results are checked in each case. A case that touches one setting expects the
        // default for the other, so a refused value that disturbed its neighbour would be noticed.
        double toleranceMM;
        double stepoverMM;
    };
    // The defaults in millimetres: 0.001 inch * 25.4 = 0.0254 and 0.1 inch * 25.4 = 2.54.
    const double defaultTol = 0.0254;
    const double defaultStep = 2.54;
    // Turns a JSON text into a setter, so one table covers direct calls and reading. The inner
    // lambda copies the text because the parameter is gone once the outer call returns. A failed
    // ASSERT leaves just the inner lambda, and the checks in the loop still run.
    auto read = [](const std::string& text) {
        return [text](tlOpParallelFinish& op) {
            json_value v;
            ASSERT_TRUE(v.parse(text));
            EXPECT_TRUE(op.FromJson(v));
        };
    };
    const std::vector<Case> cases = {
        {"tolerance 0", [](auto& op) { op.SetTolerance(Dimension::FromMM(0)); }, 0.001, defaultStep},
        {"negative tolerance", [](auto& op) { op.SetTolerance(Dimension::FromMM(-1)); }, 0.001, defaultStep},
        {"NaN tolerance", [](auto& op) { op.SetTolerance(Dimension::FromMM(kFinishNaN)); }, 0.001,
         defaultStep},
        {"step over 0", [](auto& op) { op.SetStepover(Dimension::FromMM(0)); }, defaultTol, defaultStep},
        {"negative step over", [](auto& op) { op.SetStepover(Dimension::FromMM(-3)); }, defaultTol,
         defaultStep},
        {"NaN step over", [](auto& op) { op.SetStepover(Dimension::FromMM(kFinishNaN)); }, defaultTol,
         defaultStep},
        {"infinite step over",
         [](auto& op) { op.SetStepover(Dimension::FromMM(std::numeric_limits<double>::infinity())); },
         defaultTol, defaultStep},
        {"stored tolerance 0", read(R"({"tolerance": 0})"), 0.001, defaultStep},
        {"stored step over 0", read(R"({"stepover": 0})"), defaultTol, defaultStep},
        {"stored step over -1", read(R"({"stepover": -1})"), defaultTol, defaultStep},
        {"stored step over as text nan", read(R"({"stepover": "nan"})"), defaultTol, defaultStep},
        {"stored tolerance as text nan", read(R"({"tolerance": "nan"})"), 0.001, defaultStep},
        {"a usable step over", read(R"({"stepover": 0.5, "tolerance": 0.01})"), 0.01, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpParallelFinish op;
        c.set(op);
        // The defaults are given in inches and read back in millimetres; the small margin absorbs
        // the rounding of that conversion.
        EXPECT_NEAR(op.GetTolerance().GetMM(), c.toleranceMM, 1e-12);
        EXPECT_NEAR(op.GetStepover().GetMM(), c.stepoverMM, 1e-12);
    }
}

TEST(ParallelFinishOperation, JsonRoundTripKeepsEverySetting)
{
    // Runs the round trip under a locale that writes decimals with a comma. If the locale could
    // not be set, the test would pass without having tried this, hence the assertion.
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());

    tlOpParallelFinish op;
    op.SetTool(setup_fixture::BallEndMillMM(6.35));
    // Has to follow SetTool, which overwrites the spindle speed with the tool's own. The values
    // from here to the name differ from those of a new operation, so a member lost on the way
    // would show as its default.
    op.SetRPM(14000);
    op.SetFeedRateMM(1234.5);
    op.SetPlungeRateMM(321.25);
    op.SetTolerance(Dimension::FromMM(0.0125));
    op.SetStepover(Dimension::FromMM(0.75));
    op.SetMaxAngle(42.5);
    op.SetLimitSurfaceAngle(true);
    op.SetDontMachineTop(true);
    op.SetDirection(2);
    op.SetEnabled(false);
    op.SetName(L"Finish the dome");

    std::string text;
    ASSERT_TRUE(op.ToJson().write(text));
    // The number must appear with a decimal point. Written as 1234,5 under the comma locale, it
    // would split into two JSON tokens and the text could not be read back.
    EXPECT_NE(text.find("1234.5"), std::string::npos) << text;
    json_value parsed;
    ASSERT_TRUE(parsed.parse(text));
    std::shared_ptr<CMachineOp> read;
    // The reader makes the object itself from the parsed text, so the cast below also checks that
    // the right class was chosen.
    ASSERT_TRUE(SerializeMachineOp(parsed, 1, read));
    const auto* back = dynamic_cast<const tlOpParallelFinish*>(read.get());
    ASSERT_NE(back, nullptr);

    // Reading gives back settings, not a finished toolpath, so the operation has to count as
    // uncalculated.
    EXPECT_TRUE(back->IsDirty());
    EXPECT_EQ(back->GetUuid(), op.GetUuid());
    EXPECT_EQ(back->GetName(), L"Finish the dome");
    EXPECT_EQ(back->GetRPM(), 14000);
    EXPECT_DOUBLE_EQ(back->GetFeedRate().GetMM(), 1234.5);
    EXPECT_DOUBLE_EQ(back->GetPlungeRate().GetMM(), 321.25);
    EXPECT_DOUBLE_EQ(back->GetTolerance().GetMM(), 0.0125);
    EXPECT_DOUBLE_EQ(back->GetStepover().GetMM(), 0.75);
    EXPECT_EQ(back->GetMaxAngle(), 42.5);
    EXPECT_TRUE(back->GetLimitSurfaceAngle());
    EXPECT_TRUE(back->GetDontMachineTop());
    EXPECT_EQ(back->GetDirection(), 2);
    EXPECT_FALSE(back->IsEnabled());
    ASSERT_TRUE(back->GetToolConst());
    EXPECT_DOUBLE_EQ(back->GetToolConst()->GetDiameterMM(), 6.35);
    EXPECT_TRUE(back->GetToolConst()->IsBallMill());

    std::string again;
    // Writing the copy again must give the same text. This covers members that have no check of
    // their own above, and numbers that would lose digits on the way.
    ASSERT_TRUE(read->ToJson().write(again));
    EXPECT_EQ(again, text);
}

TEST(ParallelFinishOperation, JsonReadingRepairsOrKeepsMembers)
{
    // Members differ in what a missing or unusable value does. The direction falls back to 0,
    // while the angle, the enabled flag and the speed keep what the operation held. That is why
    // the cases about other members also supply direction 1. For angles, 120 becomes 90 and -5
    // becomes 0, but exactly -1 passes through since it switches the angle test off. A speed of
    // 9000.7 is cut to 9000, not rounded to 9001.
    struct Case
    {
        std::string name;
        std::string json;
        int32_t direction;
        double maxAngle;
        bool enabled;
        int32_t rpm;
    };
    // The operation read into starts with direction 1, angle 20, disabled and
    // 7000 rpm.
    const std::vector<Case> cases = {
        {"no direction gives 0", R"({})", 0, 20, false, 7000},
        {"direction 1 kept", R"({"direction": 1})", 1, 20, false, 7000},
        {"direction as text", R"({"direction": "2"})", 2, 20, false, 7000},
        {"direction 5 read as 0", R"({"direction": 5})", 0, 20, false, 7000},
        {"negative direction read as 0", R"({"direction": -1})", 0, 20, false, 7000},
        {"direction of a wrong kind", R"({"direction": [1]})", 0, 20, false, 7000},
        {"angle 120 clamped to 90", R"({"direction": 1, "maxAngle": 120})", 1, 90, false, 7000},
        {"angle -5 clamped to 0", R"({"direction": 1, "maxAngle": -5})", 1, 0, false, 7000},
        {"angle -1, no angle test, kept", R"({"direction": 1, "maxAngle": -1})", 1, -1, false, 7000},
        {"angle of a wrong kind kept", R"({"direction": 1, "maxAngle": {}})", 1, 20, false, 7000},
        {"numbers for flags", R"({"direction": 1, "enabled": 1})", 1, 20, true, 7000},
        {"rpm from a double", R"({"direction": 1, "rpm": 9000.7})", 1, 20, false, 9000},
        {"rpm of a wrong kind kept", R"({"direction": 1, "rpm": [9000]})", 1, 20, false, 7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpParallelFinish op;
        // The starting values differ from the defaults (0, -1, enabled, 5000), so a member that
        // was kept can be told from one that was reset.
        op.SetDirection(1);
        op.SetMaxAngle(20);
        op.SetEnabled(false);
        op.SetRPM(7000);
        json_value v;
        ASSERT_TRUE(v.parse(c.json));
        // A member of the wrong kind is no reason to reject the whole operation: reading succeeds
        // in each of these cases.
        EXPECT_TRUE(op.FromJson(v));
        EXPECT_EQ(op.GetDirection(), c.direction);
        EXPECT_EQ(op.GetMaxAngle(), c.maxAngle);
        EXPECT_EQ(op.IsEnabled(), c.enabled);
        EXPECT_EQ(op.GetRPM(), c.rpm);
    }
}

TEST(ParallelFinishOperation, JsonWritesOnlyKnownDirectionsAndEveryMember)
{
    tlOpParallelFinish op;
    // The setter takes an unknown direction as it is, and the getter returns it. The limit to
    // known values is applied when writing, where 5 becomes 0, and when reading.
    op.SetDirection(5);
    EXPECT_EQ(op.GetDirection(), 5);
    const json_value v = op.ToJson();
    // Starts at a value that is not expected, so the 0 below must have come from the JSON.
    uint32_t direction = 99;
    ASSERT_TRUE(v.get("direction").get_uint(direction, false));
    EXPECT_EQ(direction, 0u);
    for (const char* key : {"type", "tolerance", "stepover", "feedrate", "plungerate", "maxAngle", "enabled",
                            "dontMachineTop", "limitSurfaceAngle", "rpm", "uuid", "description", "tool"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(v.get(key).is_valid());
    }
    std::string type;
    ASSERT_TRUE(v.get("type").get_string(type));
    EXPECT_EQ(type, "parallelfinish");
}

TEST(ParallelFinishOperation, CloneKeepsIdAndSettingsButNotMoves)
{
    const setup_fixture::Setup s =
        setup_fixture::MakeSetup(droptest::BoxMesh(Point(-5, -5, 0), Point(5, 5, 4)),
                                 Stock(-8, -8, 0, 8, 8, 4), *setup_fixture::BallEndMillMM(3), 0.05);
    auto op = MakeOp(setup_fixture::BallEndMillMM(3), 2.0, 0.05, 0);
    op->SetMaxAngle(33);
    op->SetRegion(
        MachineRegion::Polylines({CPolylinef(Pointf(-6, -6, 0), Pointf(6, -6, 0), Pointf(6, 6, 0))}));
    // The original needs real moves first; otherwise an empty clone would prove nothing.
    ASSERT_TRUE(Calculate(*op, s, tl::make_progress()));
    ASSERT_FALSE(Record(*op, 10).feeds.empty());

    const auto copy = std::dynamic_pointer_cast<tlOpParallelFinish>(op->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetUuid(), op->GetUuid());
    EXPECT_EQ(copy->GetMaxAngle(), 33);
    // Compares pointers: the clone shares the tool object with the original, so a change made to
    // that tool is visible through both.
    EXPECT_EQ(copy->GetTool(), op->GetTool());
    EXPECT_EQ(copy->GetRegion().outer.size(), 1u);
    EXPECT_TRUE(Record(*copy, 10).segments.empty());
    // Recording the original once more shows that cloning left its moves in place and did not hand
    // them over.
    EXPECT_FALSE(Record(*op, 10).feeds.empty());
}

// ---- steps on dropped paths -------------------------------------------------------------

TEST(ParallelFinishSteps, MaskSteepMasksWhatIsSteeperThanTheAngle)
{
    using F = PathFixture;
    // The z of a unit normal is the cosine of the surface's angle to the horizontal, so a smaller
    // z means a steeper surface; 30 degrees gives about 0.8660. Near that angle a change of 1e-4
    // in z is about 0.011 degrees, so the two cases that use it sit closely on either side of the
    // limit.
    const double cos30 = std::cos(30.0 * 3.141592653589793 / 180.0);
    // A point can be masked for its own sake, by a mark, a missing normal or a steep one, or
    // because the segment that leads to it is steep. From (1, 0, 0) to (1.5, 0, 1) the slope is
    // atan(1 / 0.5), about 63 degrees, so the end point goes and the start stays. Only on the
    // first segment does the start go too. A move straight up counts as steep, while a repeated
    // point, with neither run nor rise, does not. With the test switched off even marked points
    // stay unmasked.
    struct Case
    {
        std::string name;
        bool limit;
        double angle;
        std::function<void(PathFixture&)> build;
        std::vector<bool> masked;
    };
    const std::vector<Case> cases = {
        {"limit off",
         false,
         30,
         [](F& f) { f.Add(0, 0, 0, F::Marked), f.Add(1, 0, 5), f.Add(2, 0, 5); },
         {false, false, false}},
        {"angle -1 switches the test off",
         true,
         -1,
         [](F& f) { f.Add(0, 0, 0, F::Marked), f.Add(1, 0, 5); },
         {false, false}},
        {"angle 90 switches the test off",
         true,
         90,
         [](F& f) { f.Add(0, 0, 0, F::Marked), f.Add(1, 0, 5); },
         {false, false}},
        {"marked point",
         true,
         30,
         [](F& f) { f.Add(0, 0, 0), f.Add(1, 0, 0, F::Marked), f.Add(2, 0, 0); },
         {false, true, false}},
        {"no stored normal",
         true,
         30,
         [](F& f) { f.Add(0, 0, 0), f.Add(1, 0, 0, F::NoNormal), f.Add(2, 0, 0); },
         {false, true, false}},
        {"normal just steeper than the angle",
         true,
         30,
         [&](F& f) { f.Add(0, 0, 0), f.Add(1, 0, 0, F::Normal, cos30 - 1e-4), f.Add(2, 0, 0); },
         {false, true, false}},
        {"normal just flatter than the angle",
         true,
         30,
         [&](F& f) { f.Add(0, 0, 0), f.Add(1, 0, 0, F::Normal, cos30 + 1e-4), f.Add(2, 0, 0); },
         {false, false, false}},
        {"a climb steeper than the angle masks the point it reaches",
         true,
         30,
         [](F& f) { f.Add(0, 0, 0), f.Add(1, 0, 0), f.Add(1.5, 0, 1), f.Add(2.5, 0, 1); },
         {false, false, true, false}},
        {"a fall steeper than the angle too",
         true,
         30,
         [](F& f) { f.Add(0, 0, 1), f.Add(1, 0, 1), f.Add(1.5, 0, 0), f.Add(2.5, 0, 0); },
         {false, false, true, false}},
        {"a climb of 29 degrees is kept",
         true,
         30,
         [](F& f) { f.Add(0, 0, 0), f.Add(1, 0, std::tan(29.0 * 3.141592653589793 / 180.0)); },
         {false, false}},
        {"the first point goes with a steep first segment",
         true,
         30,
         [](F& f) { f.Add(0, 0, 0), f.Add(0.5, 0, 1), f.Add(1.5, 0, 1); },
         {true, true, false}},
        {"a point straight above the previous one",
         true,
         30,
         [](F& f) { f.Add(0, 0, 0), f.Add(1, 0, 0), f.Add(1, 0, 2), f.Add(2, 0, 2); },
         {false, false, true, false}},
        {"a repeated point",
         true,
         30,
         [](F& f) { f.Add(0, 0, 0), f.Add(0, 0, 0), f.Add(1, 0, 0); },
         {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpParallelFinish op;
        op.SetLimitSurfaceAngle(c.limit);
        op.SetMaxAngle(c.angle);
        PathFixture f;
        c.build(f);
        op.MaskSteep(f.Path());
        EXPECT_EQ(MaskedFlags(f.Path()), c.masked);
    }
    tlOpParallelFinish op;
    op.SetLimitSurfaceAngle(true);
    op.SetMaxAngle(30);
    // A path without points has no first segment to examine, and the step has to accept it.
    tlOpParallelFinish::PointList empty;
    op.MaskSteep(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(ParallelFinishSteps, TopIsClampedAndMaskedWithinTheMargin)
{
    PathFixture f;
    f.Add(0, 0, 9);
    // Floats near 10 lie about 9.54e-7 apart, so this height is stored as roughly 9.99999905. That
    // is still just above the 9.999999 given to MaskTop below, so the point counts as top.
    f.Add(1, 0, 10 - 1e-6);
    f.Add(2, 0, 10);
    f.Add(3, 0, 12);
    tlOpParallelFinish::ClampTop(f.Path(), 10);
    // Kept as floats like the points themselves, so the comparison can be exact.
    std::vector<float> z;
    for (const tl::cl_point* p : f.Path()) z.push_back(p->z);
    EXPECT_EQ(z, (std::vector<float>{9, static_cast<float>(10 - 1e-6), 10, 10}));
    // Clamping comes first: the point at 12 has become 10 by now and is masked along with those
    // that were at the top from the start. The point at 9 is untouched by both steps.
    tlOpParallelFinish::MaskTop(f.Path(), 10 - 1e-6);
    EXPECT_EQ(MaskedFlags(f.Path()), (std::vector<bool>{false, true, true, true}));
}

TEST(ParallelFinishSteps, SplitRunsKeepsLongRunsAndBridgesShortGaps)
{
    using F = PathFixture;
    // The unit for the limits in the cases: a run has to be longer than 2 * 1.0, and a gap has to
    // be shorter than 1.0 to be bridged.
    const double spacing = 1.0;
    // Unmasked points in a row form a run, which is kept with at least three points and enough
    // length: 0, 1, 2 measures 2.0 and is dropped, 0, 1, 2.5 measures 2.5 and stays. A gap is
    // measured between the unmasked points on its two sides: 2.5 to 3.4 is 0.9 and can be bridged,
    // 2.5 to 4.0 is 1.5 and cannot. Bridging joins the later run to the earlier one and leaves the
    // masked point out.
    struct Case
    {
        std::string name;
        std::function<void(PathFixture&)> build;
        // What the callback answers when SplitRuns asks whether a gap may be crossed. It matters
        // only in cases where the gap is short enough and the later run qualifies.
        bool bridgeAllowed;
        std::vector<std::vector<double>> runs;
    };
    // Runs along x at y = 0 unless said otherwise.
    const std::vector<Case> cases = {
        {"one run", [](F& f) { f.Add(0, 0, 0), f.Add(1, 0, 0), f.Add(2.5, 0, 0); }, true, {{0, 1, 2.5}}},
        {"two points are too few", [](F& f) { f.Add(0, 0, 0), f.Add(5, 0, 0); }, true, {}},
        {"not longer than twice the spacing",
         [](F& f) { f.Add(0, 0, 0), f.Add(1, 0, 0), f.Add(2, 0, 0); },
         true,
         {}},
        {"all masked", [](F& f) { f.Add(0, 0, 0, F::Masked), f.Add(1, 0, 0, F::Masked); }, true, {}},
        {"a wide gap starts a new run",
         [](F& f) {
             for (double x : {0.0, 1.0, 2.5}) f.Add(x, 0, 0);
             f.Add(3.0, 0, 0, F::Masked);
             for (double x : {4.0, 5.0, 6.0, 7.0}) f.Add(x, 0, 0);
         },
         true,
         {{0, 1, 2.5}, {4, 5, 6, 7}}},
        {"a gap closer than the spacing is bridged",
         [](F& f) {
             for (double x : {0.0, 1.0, 2.5}) f.Add(x, 0, 0);
             f.Add(2.9, 0, 0, F::Masked);
             for (double x : {3.4, 4.4, 5.4, 6.4}) f.Add(x, 0, 0);
         },
         true,
         {{0, 1, 2.5, 3.4, 4.4, 5.4, 6.4}}},
        {"only after a run of more than 3 points",
         [](F& f) {
             // The point count that decides about bridging is that of the run after the gap. The
             // first run has three points here and in the bridged case above; the second has three
             // here and four there.
             for (double x : {0.0, 1.0, 2.5}) f.Add(x, 0, 0);
             f.Add(2.9, 0, 0, F::Masked);
             for (double x : {3.4, 4.4, 5.5}) f.Add(x, 0, 0);
         },
         true,
         {{0, 1, 2.5}, {3.4, 4.4, 5.5}}},
        {"not when the surface under the bridge rises",
         [](F& f) {
             for (double x : {0.0, 1.0, 2.5}) f.Add(x, 0, 0);
             f.Add(2.9, 0, 0, F::Masked);
             for (double x : {3.4, 4.4, 5.4, 6.4}) f.Add(x, 0, 0);
         },
         false,
         {{0, 1, 2.5}, {3.4, 4.4, 5.4, 6.4}}},
        {"a dropped run does not bridge",
         [](F& f) {
             for (double x : {0.0, 1.0, 2.5}) f.Add(x, 0, 0);
             f.Add(2.9, 0, 0, F::Masked);
             // Four points, but only 0.3 long in total, so the run is dropped before bridging
             // comes into question and its points are not added to the earlier run either.
             for (double x : {3.4, 3.5, 3.6, 3.7}) f.Add(x, 0, 0);
         },
         true,
         {{0, 1, 2.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathFixture f;
        c.build(f);
        std::vector<tlOpParallelFinish::PointList> runs;
        // The callback ignores the two points and gives the case's fixed answer, which separates
        // the rules on distance and count from the look at the surface.
        tlOpParallelFinish::SplitRuns(f.Path(), runs, spacing, [&](const tl::cl_point&, const tl::cl_point&) {
            return c.bridgeAllowed;
        });
        EXPECT_EQ(RunXs(runs), c.runs);
    }

    // A run list carries over from path to path: a later path that starts
    // masked may continue the last run of an earlier one.
    PathFixture first;
    for (double x : {0.0, 1.0, 2.5}) first.Add(x, 0, 0);
    PathFixture second;
    // The last point of the first path is (2.5, 0) and the first unmasked one here is (2.5, 0.5),
    // a distance of 0.5. The run that follows has four points and a length of 3, so it is joined
    // to the earlier one.
    second.Add(2.5, 0.5, 0, F::Masked);
    for (double x : {2.5, 1.5, 0.5, -0.5}) second.Add(x, 0.5, 0);
    std::vector<tlOpParallelFinish::PointList> runs;
    // SplitRuns appends to the list it is given and does not clear it. With no callback a short
    // gap is bridged without further question.
    tlOpParallelFinish::SplitRuns(first.Path(), runs, spacing, nullptr);
    tlOpParallelFinish::SplitRuns(second.Path(), runs, spacing, nullptr);
    EXPECT_EQ(RunXs(runs), (std::vector<std::vector<double>>{{0, 1, 2.5, 2.5, 1.5, 0.5, -0.5}}));
}

TEST(ParallelFinishSteps, IntersectRegionsNarrowsTheSetupRegion)
{
    auto rect = [](double x0, double y0, double x1, double y1) {
        return CPolylinef(Pointf(x0, y0, 0), Pointf(x1, y0, 0), Pointf(x1, y1, 0), Pointf(x0, y1, 0));
    };
    // Adds up the sizes of the outlines. The polygon type counts in thousandths, so its areas are
    // divided by 1000 * 1000; abs is needed because the sign of an area depends on the direction
    // of the outline. The sum equals the covered area only if the outlines don't overlap.
    auto area = [](const std::vector<CPolyline>& list) {
        double a = 0;
        for (const CPolyline& p : list) a += std::abs(clipper_poly2(p).Area()) / 1e6;
        return a;
    };
    // The two regions are not treated alike. An operation without outers of its own takes over
    // those of the setup, but a setup without outers leaves nothing, whatever the operation asks
    // for. Islands of both are collected.
    struct Case
    {
        std::string name;
        MachineRegion::Polylines setup;
        MachineRegion::Polylines op;
        // Islands are not taken out of this area: with a 10 by 10 outer and a 2 by 2 island the
        // expected values are 100 and 4. The united outers give 16 + 16 - 4 = 28; left apart they
        // would add up to 32.
        double outerArea;
        double islandArea;
    };
    const std::vector<Case> cases = {
        {"no own region", MachineRegion::Polylines({rect(0, 0, 10, 10)}), {}, 100, 0},
        {"own region inside", MachineRegion::Polylines({rect(0, 0, 10, 10)}),
         MachineRegion::Polylines({rect(2, 2, 4, 4)}), 4, 0},
        {"own region overlapping", MachineRegion::Polylines({rect(0, 0, 10, 10)}),
         MachineRegion::Polylines({rect(5, 5, 15, 15)}), 25, 0},
        {"two own outers are united", MachineRegion::Polylines({rect(0, 0, 10, 10)}),
         MachineRegion::Polylines({rect(0, 0, 4, 4), rect(2, 2, 6, 6)}), 28, 0},
        {"own islands without outers still cut", MachineRegion::Polylines({rect(0, 0, 10, 10)}),
         MachineRegion::Polylines({}, {rect(2, 2, 4, 4)}), 100, 4},
        {"setup islands cut too", MachineRegion::Polylines({rect(0, 0, 10, 10)}, {rect(1, 1, 2, 2)}),
         MachineRegion::Polylines({}, {rect(5, 5, 7, 7)}), 100, 5},
        {"disjoint regions leave nothing", MachineRegion::Polylines({rect(0, 0, 10, 10)}),
         MachineRegion::Polylines({rect(20, 20, 30, 30)}), 0, 0},
        {"empty setup region", {}, MachineRegion::Polylines({rect(0, 0, 10, 10)}), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPolyline> outers;
        std::vector<CPolyline> islands;
        const auto progress = tl::make_progress();
        IntersectRegions(c.setup, c.op, outers, islands, progress);
        EXPECT_NEAR(area(outers), c.outerArea, 1e-6);
        EXPECT_NEAR(area(islands), c.islandArea, 1e-6);
        for (const CPolyline& p : outers) EXPECT_TRUE(p.IsClosed());
        tl::progress::name_ptr name;
        // The progress must arrive at its end in each case, also where the result is empty.
        EXPECT_DOUBLE_EQ(progress->fraction(name), 1.0);
    }
}

// ---- whole calculations on parts ----------------------------------------------------------

namespace {

// Feed segments that run along one axis for longer than `minLength`: the
// passes themselves, not the short links between them.
std::vector<Segment> Passes(const FinishMotion& m, bool alongX, double minLength)
{
    std::vector<Segment> passes;
    for (const Segment& s : m.feeds) {
        // Only the plan is measured, so a sloping stretch of a pass counts as well. Segments are
        // judged one by one: a pass broken into short pieces by a curved surface may give none
        // that is long enough.
        const double along = std::abs(alongX ? s.b.x - s.a.x : s.b.y - s.a.y);
        const double across = std::abs(alongX ? s.b.y - s.a.y : s.b.x - s.a.x);
        if (along > minLength && across < 1e-6) passes.push_back(s);
    }
    return passes;
}

// The distinct cross coordinates of passes, sorted.
std::vector<double> PassLines(const std::vector<Segment>& passes, bool alongX)
{
    std::vector<double> lines;
    for (const Segment& s : passes) lines.push_back(alongX ? s.a.y : s.a.x);
    // std::unique removes only neighbours that match, so the lines have to be sorted first. The
    // start point can stand for the whole segment because Passes let through only segments with a
    // constant cross coordinate.
    std::sort(lines.begin(), lines.end());
    lines.erase(
        std::unique(lines.begin(), lines.end(), [](double a, double b) { return std::abs(a - b) < 1e-4; }),
        lines.end());
    return lines;
}

// The XY distance from (x, y) to the outline of the plan rectangle `r`.
double DistanceToOutline(const tl::Bounds& r, double x, double y)
{
    const Point lo = r.GetMin(), hi = r.GetMax();
    const bool inside = x >= lo.x && x <= hi.x && y >= lo.y && y <= hi.y;
    // Inside, the nearest side decides, which suits points in the pocket; the code below covers
    // points outside, as seen from the island.
    if (inside) return std::min({x - lo.x, hi.x - x, y - lo.y, hi.y - y});
    // An axis on which the point lies within the rectangle's range contributes 0. For a rectangle
    // from 0 to 10, the point (13, 5) gives 3 and 0, so 3, and (13, 14) gives 3 and 4, so the
    // corner is 5 away.
    const double dx = std::max({lo.x - x, 0.0, x - hi.x});
    const double dy = std::max({lo.y - y, 0.0, y - hi.y});
    return std::hypot(dx, dy);
}

} // namespace

TEST(ParallelFinishCalculation, PassesKeepTheirSpacingInEachDirection)
{
    // Does not divide the width of 20 evenly (20 / 1.7 is about 11.8), so the test also covers a
    // part where whole steps don't fit.
    const double stepover = 1.7;
    const setup_fixture::Setup s =
        setup_fixture::MakeSetup(droptest::BoxMesh(Point(-10, -10, 0), Point(10, 10, 5)),
                                 Stock(-10, -10, 0, 10, 10, 5), *setup_fixture::BallEndMillMM(3), 0.05);
    struct Case
    {
        std::string name;
        int32_t direction;
        bool alongX;
    };
    const std::vector<Case> cases = {{"along X", 0, true}, {"along Y", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = MakeOp(setup_fixture::BallEndMillMM(3), stepover, 0.05, c.direction);
        ASSERT_TRUE(Calculate(*op, s, tl::make_progress()));
        EXPECT_FALSE(op->IsDirty());
        const FinishMotion m = Record(*op, 20);
        // Links between neighbouring passes run across the passes but are far shorter than the 5.1
        // required here, so a long segment in the other direction would be a pass that doesn't
        // belong.
        EXPECT_TRUE(Passes(m, !c.alongX, 3 * stepover).empty());
        const std::vector<double> lines = PassLines(Passes(m, c.alongX, 3 * stepover), c.alongX);
        // Must stop the test when lines are missing, because front() and back() on an empty vector
        // are undefined.
        ASSERT_GE(lines.size(), 10u);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            EXPECT_LE(lines[i] - lines[i - 1], stepover + 1e-4) << "between " << lines[i - 1];
            // The lower bound catches passes that crowd together; at a step over of 1.7 neighbours
            // must be between 0.85 and 1.7 apart.
            EXPECT_GE(lines[i] - lines[i - 1], stepover / 2) << "between " << lines[i - 1];
        }
        EXPECT_LT(lines.front(), -10 + stepover);
        EXPECT_GT(lines.back(), 10 - stepover);
    }
}

TEST(ParallelFinishCalculation, BothDirectionsGiveTheXPassesFirst)
{
    const setup_fixture::Setup s =
        setup_fixture::MakeSetup(droptest::BoxMesh(Point(-10, -10, 0), Point(10, 10, 5)),
                                 Stock(-10, -10, 0, 10, 10, 5), *setup_fixture::BallEndMillMM(3), 0.05);
    // 5 is not a known direction, and the calculation is expected to treat it like 2.
    for (int32_t direction : {2, 5}) {
        SCOPED_TRACE(direction);
        auto op = MakeOp(setup_fixture::BallEndMillMM(3), 2.0, 0.05, direction);
        ASSERT_TRUE(Calculate(*op, s, tl::make_progress()));
        const FinishMotion m = Record(*op, 20);
        // Remembers the last X pass and the first Y pass by their place in the output. The
        // starting values would satisfy the final comparison on their own, so the two counts have
        // to confirm that passes were found.
        std::size_t lastX = 0;
        std::size_t firstY = m.feeds.size();
        int xCount = 0;
        int yCount = 0;
        for (std::size_t i = 0; i < m.feeds.size(); ++i) {
            const Segment& f = m.feeds[i];
            // The comma keeps both assignments under the one condition; a semicolon there would
            // count every feed. The length of 6 is well above the step over of 2, which leaves the
            // links out.
            if (std::abs(f.b.x - f.a.x) > 6 && std::abs(f.b.y - f.a.y) < 1e-6) lastX = i, ++xCount;
            if (std::abs(f.b.y - f.a.y) > 6 && std::abs(f.b.x - f.a.x) < 1e-6)
                firstY = std::min(firstY, i), ++yCount;
        }
        EXPECT_GE(xCount, 8);
        EXPECT_GE(yCount, 8);
        EXPECT_LT(lastX, firstY);
    }
}

TEST(ParallelFinishCalculation, CutterNeverGoesBelowTheSurface)
{
    struct Case
    {
        std::string name;
        Mesh mesh;
        tl::Bounds stock;
        std::shared_ptr<CTool> tool;
        int32_t direction;
    };
    const std::vector<Case> cases = {
        {"sphere", droptest::SphereMesh(Point(0, 0, 0), 8, 16, 32), Stock(-10, -10, -8, 10, 10, 8),
         setup_fixture::BallEndMillMM(3), 0},
        {"cone", droptest::ConeMesh(Point(0, 0, 0), 8, 10, 32), Stock(-10, -10, 0, 10, 10, 10),
         setup_fixture::BallEndMillMM(4), 1},
        {"sharp box", droptest::BoxMesh(Point(-5, -4, 0), Point(5, 4, 6)), Stock(-8, -7, 0, 8, 7, 6),
         setup_fixture::FlatEndMillMM(3), 2},
        {"pocket and island", setup_fixture::PocketIslandMesh(), Stock(0, 0, 0, 60, 40, 20),
         setup_fixture::BallEndMillMM(3), 0},
    };
    const double tolerance = 0.05;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setup, the operation and the checker have to be given the same tool and tolerance,
        // or the check would measure a cutter other than the one the path was made for.
        const setup_fixture::Setup s = setup_fixture::MakeSetup(c.mesh, c.stock, *c.tool, tolerance);
        auto op = MakeOp(c.tool, 1.5, tolerance, c.direction);
        ASSERT_TRUE(Calculate(*op, s, tl::make_progress()));
        const FinishMotion m = Record(*op, c.stock.GetMax().z + 5);
        // A path with hardly any motion would pass the gouge check without meaning anything.
        ASSERT_GT(m.feeds.size(), 20u);
        // Walks every recorded segment, not just the feeds, against the original mesh and not
        // against the operation's own idea of the surface.
        const gouge::Report report =
            gouge::Checker(c.mesh, gouge::BodyOf(*c.tool)).Walk(m.segments, tolerance);
        EXPECT_GT(report.samples, 100);
        EXPECT_LE(report.worst, tolerance + 1e-6) << report.Describe();
    }
}

TEST(ParallelFinishCalculation, TopOfTheBoxIsLeftOutOnRequest)
{
    const setup_fixture::Setup s =
        setup_fixture::MakeSetup(droptest::BoxMesh(Point(-5, -5, 0), Point(5, 5, 4)),
                                 Stock(-8, -8, 0, 8, 8, 4), *setup_fixture::BallEndMillMM(3), 0.05);
    for (bool leaveTop : {false, true}) {
        SCOPED_TRACE(leaveTop);
        auto op = MakeOp(setup_fixture::BallEndMillMM(3), 1.0, 0.05, 0);
        op->SetDontMachineTop(leaveTop);
        ASSERT_TRUE(Calculate(*op, s, tl::make_progress()));
        int onTop = 0;
        // Binding the loop to a member of the returned value keeps the whole temporary alive until
        // the loop ends. Going through a function that returns a reference would not do so before
        // C++23.
        for (const Segment& f : Record(*op, 10).feeds) {
            const Point mid = (f.a + f.b) * 0.5;
            // Counts feeds with both ends at the top height of 4 and the middle at least 1 inside
            // the box's edges, so contact with the rim isn't counted. The window is 8 wide and the
            // passes 1 apart, so about eight could fall into it; asking for five leaves room for
            // where they start.
            if (std::min(f.a.z, f.b.z) > 4 - 1e-4 && std::abs(mid.x) < 4 && std::abs(mid.y) < 4) ++onTop;
        }
        if (leaveTop)
            EXPECT_EQ(onTop, 0);
        else
            EXPECT_GE(onTop, 5);
    }
}

TEST(ParallelFinishCalculation, SurfaceAngleLimitKeepsTheCutterOffWallsInBothDropModes)
{
    // With the limit on, the temporary walls 0.1 diameters (0.3) off the
    // pocket's and island's sides lift a cutter that comes nearer than that
    // and the climb masks it, so the pass points on the pocket floor keep
    // clear of the sides (by the radius plus 0.3 along a side; round the
    // island's corners the two shifted walls leave a gap). Without the limit
    // the passes reach the radius.
    const setup_fixture::PocketPart part;
    const auto tool = setup_fixture::BallEndMillMM(3);
    struct Case
    {
        std::string name;
        bool useBvh;
        bool limit;
        // The bounds follow from the ball radius of 1.5. Without the limit the nearest floor point
        // should be 1.5 from a side; with it 1.5 + 0.3 = 1.8, less round the island's corners,
        // hence 1.65. The upper bound makes sure the passes do come that close and don't just stay
        // away.
        double nearestLow;
        double nearestHigh;
    };
    const std::vector<Case> cases = {
        {"grid, limit on", false, true, 1.65, 1.85},
        {"hierarchy, limit on", true, true, 1.65, 1.85},
        {"grid, limit off", false, false, 1.48, 1.6},
        {"hierarchy, limit off", true, false, 1.48, 1.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the setup is built and in force until the end of the case, so the setup, the
        // calculation and the probe below run in the same mode.
        const ScopedUseBvh mode(c.useBvh);
        const setup_fixture::Setup s = setup_fixture::MakeSetup(setup_fixture::PocketIslandMesh(part),
                                                                Stock(0, 0, 0, 60, 40, 20), *tool, 0.02);
        auto op = MakeOp(tool, 0.5, 0.02, 0);
        op->SetLimitSurfaceAngle(c.limit);
        // Given in all four cases; without the limit flag the angle has no effect.
        op->SetMaxAngle(30);
        ASSERT_TRUE(Calculate(*op, s, tl::make_progress()));
        double nearest = std::numeric_limits<double>::infinity();
        int onFloor = 0;
        for (const Segment& f : Record(*op, 25).feeds)
            for (const Point& p : {f.a, f.b}) {
                // Feeds on the walls, the rims and the top are left out, since a distance from the
                // sides means something only for a cutter standing on the floor.
                if (std::abs(p.z - part.floor) > 1e-3) continue;
                ++onFloor;
                nearest = std::min({nearest, DistanceToOutline(part.pocket, p.x, p.y),
                                    DistanceToOutline(part.island, p.x, p.y)});
            }
        // Without floor points the distance would still be infinite and would pass the lower
        // bound.
        EXPECT_GT(onFloor, 20);
        EXPECT_GE(nearest, c.nearestLow);
        EXPECT_LE(nearest, c.nearestHigh);

        // The walls are gone once the calculation is over.
        tl::cl_point probe(Point(part.pocket.GetMin().x + 1.6, 20, 0));
        // The probe stands 1.6 from the pocket's side. A radius of 1.5 clears the real wall by
        // 0.1, but a forgotten wall 0.3 further in would be only 1.3 away and would keep the
        // cutter off the floor.
        s.geometry->Drop(probe, tool->MakeDropCutter(1, 0.0), false);
        EXPECT_NEAR(probe.z, part.floor, 1e-4);
    }
}

TEST(ParallelFinishCalculation, FailuresLeaveTheOperationDirty)
{
    const setup_fixture::Setup s =
        setup_fixture::MakeSetup(droptest::BoxMesh(Point(-5, -5, 0), Point(5, 5, 4)),
                                 Stock(-8, -8, 0, 8, 8, 4), *setup_fixture::BallEndMillMM(3), 0.05);

    // Read without a tool: no zero-size cutter is dropped.
    tlOpParallelFinish withoutTool;
    json_value v;
    ASSERT_TRUE(v.parse(R"({"stepover": 1})"));
    ASSERT_TRUE(withoutTool.FromJson(v));
    // Confirms the starting point of the case: reading JSON without a tool replaces the valid one
    // of a new operation by one that can't be used.
    ASSERT_FALSE(withoutTool.GetToolConst()->IsValid());
    EXPECT_FALSE(Calculate(withoutTool, s, tl::make_progress()));
    EXPECT_TRUE(withoutTool.IsDirty());
    EXPECT_TRUE(Record(withoutTool, 10).segments.empty());

    // Without part geometry.
    auto withoutGeometry = MakeOp(setup_fixture::BallEndMillMM(3), 1.0, 0.05, 0);
    // Called directly because the helper takes the geometry from the setup, and here it has to be
    // null while the other arguments stay valid.
    EXPECT_FALSE(withoutGeometry->Calculate(nullptr, s.net, s.box, s.region, s.zero, tl::make_progress()));
    EXPECT_TRUE(withoutGeometry->IsDirty());

    // Cancelled, with and without the temporary walls: not a success, and
    // the walls are removed all the same.
    for (bool limit : {false, true}) {
        SCOPED_TRACE(limit);
        auto op = MakeOp(setup_fixture::BallEndMillMM(3), 1.0, 0.05, 2);
        op->SetLimitSurfaceAngle(limit);
        const auto progress = tl::make_progress();
        // Cancels before the start, so the calculation meets the request at its first check.
        progress->kill();
        EXPECT_FALSE(Calculate(*op, s, progress));
        EXPECT_TRUE(op->IsDirty());
        tl::cl_point probe(Point(-6.6, 0, 0));
        // The same idea as in the pocket test: the probe is 1.6 from the box's side at x = -5 and
        // passes it with a radius of 1.5, while a wall left behind at -5.3 would be 1.3 away and
        // hold it up.
        s.geometry->Drop(probe, setup_fixture::BallEndMillMM(3)->MakeDropCutter(1, 0.0), false);
        EXPECT_LT(probe.z, 1.0);
    }
}

TEST(ParallelFinishCalculation, RegionsThatLeaveNothingGiveNoMovesAndSucceed)
{
    const setup_fixture::Setup s =
        setup_fixture::MakeSetup(droptest::BoxMesh(Point(-5, -5, 0), Point(5, 5, 4)),
                                 Stock(-8, -8, 0, 8, 8, 4), *setup_fixture::BallEndMillMM(3), 0.05);
    auto op = MakeOp(setup_fixture::BallEndMillMM(3), 1.0, 0.05, 0);
    // Lies wholly outside the stock, which ends at 8, so nothing is left after it is cut with the
    // setup's region.
    op->SetRegion(MachineRegion::Polylines(
        {CPolylinef(Pointf(20, 20, 0), Pointf(30, 20, 0), Pointf(30, 30, 0), Pointf(20, 30, 0))}));
    // An empty result is not a failure: the operation becomes clean and is not calculated again,
    // unlike after a cancelled run. Not even a rapid is written for it.
    EXPECT_TRUE(Calculate(*op, s, tl::make_progress()));
    EXPECT_FALSE(op->IsDirty());
    EXPECT_TRUE(Record(*op, 10).segments.empty());
}
