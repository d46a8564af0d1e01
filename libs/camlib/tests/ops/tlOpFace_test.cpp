/*
 * Checks the facing operation from its settings to the written motion. Settings go in as a record,
 * through single setters or as stored JSON; Calculate then lays passes over a stock box, and the
 * output repeats each pass at every depth level. The path tests look both at the polylines the
 * operation holds and at the passes recorded from its output. Others pin the dirty flag, cloning,
 * refused values and failed runs. The cancel test shares file-level state with a global step hook,
 * which has to be installed and removed around its one calculation.
 */
#include "camlib/ops/tlOpFace.h"

#include "ops/op2d_fixtures.h"

#include "camlib/ops/OpRegistry.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "camlib/tools/MachineDefinition.h"
#include "camlib/tools/Material.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using op2d_test::MakeMMTool;
using op2d_test::Written;

namespace {

// The top lies at z 0, so cut levels come out as negative heights, and a 2 mm facing depth ends
// well above the bottom at -10.
const tl::Bounds kStock(Point(0, 0, -10), Point(100, 50, 0));

FaceSettings Settings(double stepover, double stepdown, double maxDepth, double toolDiameter)
{
    // Fields not assigned here keep their FaceSettings defaults; a test that needs another feed,
    // tolerance or angle sets it on the returned record.
    FaceSettings s;
    s.stepover = stepover;
    s.stepdown = stepdown;
    s.maxDepth = maxDepth;
    s.tool = MakeMMTool(toolDiameter);
    return s;
}

// Heights of the levels the first pass is cut at.
std::vector<double> FirstPassLevels(const op2d_test::PassOutput& out, std::size_t levelsPerPass)
{
    // Relies on the output listing all levels of one path before the next path begins, so the
    // first entries belong to the first path. With fewer passes than asked for the result is
    // shorter, which callers catch by comparing sizes before they index.
    std::vector<double> z;
    for (std::size_t i = 0; i < levelsPerPass && i < out.passes.size(); ++i)
        z.push_back(out.passes[i].plungeZ);
    return z;
}

} // namespace

// The facing passes of a 100 by 50 stock run right across it, one step over
// apart, and together with the cutter's width they leave no strip uncut.
TEST(tlOpFace, PassesCoverTheStockOneStepoverApart)
{
    // A line at height y clears y - 3 to y + 3. To reach both edges of the 50 mm stock, the lowest
    // line may lie no higher than 3 and the highest no lower than 47.
    const double stepover = 3.0, radius = 3.0;
    tlOpFace op;
    op.SetSettings(Settings(stepover, 1.0, 2.0, 2 * radius));
    ASSERT_TRUE(op.Calculate(kStock, Point(), tl::make_progress()));
    EXPECT_FALSE(op.IsDirty());

    std::vector<double> ys;
    for (const CPolyline& pass : op.GetPasses()) {
        for (int i = 0; i < pass.Size(); ++i) {
            EXPECT_GE(pass[i].x, -1e-6);
            EXPECT_LE(pass[i].x, 100 + 1e-6);
            EXPECT_GE(pass[i].y, -1e-6);
            EXPECT_LE(pass[i].y, 50 + 1e-6);
        }
        // A polyline may join several cutting lines. Segments that change y are the links between
        // them and are skipped; each of the others has to span x 0 to 100 and adds its y to the
        // list.
        for (int i = 1; i < pass.Size(); ++i) {
            const Point a = pass[i - 1], b = pass[i];
            if (std::fabs(a.y - b.y) > 1e-9) continue;
            EXPECT_NEAR(std::min(a.x, b.x), 0.0, 1e-6);
            EXPECT_NEAR(std::max(a.x, b.x), 100.0, 1e-6);
            ys.push_back(a.y);
        }
    }
    ASSERT_FALSE(ys.empty());
    std::sort(ys.begin(), ys.end());
    EXPECT_LE(ys.front(), radius);
    EXPECT_GE(ys.back(), 50 - radius);
    // Sorting first makes the check independent of cutting order. A line cut twice would show as a
    // gap of 0, a missing one as a gap of 6.
    for (std::size_t i = 1; i < ys.size(); ++i) EXPECT_NEAR(ys[i] - ys[i - 1], stepover, 1e-6);
}

// Each facing path is taken down through all its levels before the next one
// starts, every level entered from the retract height at the path's start.
TEST(tlOpFace, CutsEveryPathThroughItsLevelsInTurn)
{
    tlOpFace op;
    // 2.0 / 0.7 is about 2.86, which rounds up to three levels of 2/3 mm each, so no level is
    // deeper than the step asked for.
    op.SetSettings(Settings(6.0, 0.7, 2.0, 6.0));
    ASSERT_TRUE(op.Calculate(kStock, Point(), tl::make_progress()));
    const op2d_test::PassOutput out = Written(op);

    EXPECT_EQ(out.calls.front(), "Comment 'Facing'");
    EXPECT_EQ(out.stray, 0);
    const std::vector<CPolyline>& paths = op.GetPasses();
    ASSERT_FALSE(paths.empty());
    // One recorded pass for each path and level: path p takes entries 3p to 3p + 2, so path 2 at
    // level 1 is entry 7.
    ASSERT_EQ(out.passes.size(), paths.size() * 3);
    const double levels[] = {-2.0 / 3.0, -4.0 / 3.0, -2.0};
    for (std::size_t p = 0; p < paths.size(); ++p) {
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message() << "path " << p << " level " << k);
            const op2d_test::Pass& pass = out.passes[p * 3 + k];
            EXPECT_TRUE(pass.retracted);
            EXPECT_NEAR(pass.start.x, paths[p].Front().x, 1e-4);
            EXPECT_NEAR(pass.start.y, paths[p].Front().y, 1e-4);
            EXPECT_NEAR(pass.plungeZ, levels[k], 1e-9);
            // As many feeds as the path has points, all at the level's own height: the path is
            // followed flat, with no point dropped.
            ASSERT_EQ(static_cast<int>(pass.feeds.size()), paths[p].Size());
            for (const Point& f : pass.feeds) EXPECT_NEAR(f.z, levels[k], 1e-5);
        }
    }
}

// The depth faced is the smaller of the maximum depth and the box height, split into equal levels
// no deeper than the step down. A box 1.5 deep with a step of 1.0 gives two levels of 0.75. A
// depth of zero still gives one level, at the top face.
TEST(tlOpFace, LevelsRunFromTheTopDownToTheFacingDepthInsideTheBox)
{
    struct Case
    {
        const char* name;
        double boxBottom;
        double maxDepth;
        double stepdown;
        std::vector<double> levels;
    };
    const std::vector<Case> cases = {
        {"box shallower than the depth stops at its bottom", -1.5, 2.0, 1.0, {-0.75, -1.5}},
        {"uneven step gives equal levels", -10.0, 2.0, 0.7, {-2.0 / 3.0, -4.0 / 3.0, -2.0}},
        {"exact multiple", -10.0, 2.0, 1.0, {-1.0, -2.0}},
        {"zero depth gives one level at the top", -10.0, 0.0, 1.0, {0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpFace op;
        op.SetSettings(Settings(6.0, c.stepdown, c.maxDepth, 6.0));
        const tl::Bounds box(Point(0, 0, c.boxBottom), Point(100, 50, 0));
        ASSERT_TRUE(op.Calculate(box, Point(), tl::make_progress()));
        const op2d_test::PassOutput out = Written(op);
        ASSERT_EQ(out.passes.size(), op.GetPasses().size() * c.levels.size());
        // Only the first path's heights are compared; the total count checked above shows that the
        // other paths have the same number of levels on average.
        const std::vector<double> got = FirstPassLevels(out, c.levels.size());
        ASSERT_EQ(got.size(), c.levels.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.levels[i], 1e-9);
    }
}

// A failed calculation keeps nothing of an earlier one and stays dirty.
TEST(tlOpFace, FailsWithoutAUsableToolOrWhenCancelled)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<CTool> tool;
        bool kill;
    };
    // The cancelled case carries a usable 6 mm tool, so that only the cancel can make it fail.
    const std::vector<Case> cases = {
        {"no tool", nullptr, false},
        {"tool without dimensions", std::make_shared<CTool>(), false},
        {"cancelled", MakeMMTool(6.0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpFace op;
        op.SetSettings(Settings(6.0, 1.0, 2.0, 6.0));
        // A good run comes first, so that there are passes which the failing run could wrongly
        // leave behind.
        ASSERT_TRUE(op.Calculate(kStock, Point(), tl::make_progress()));
        FaceSettings s = op.GetSettings();
        s.tool = c.tool;
        op.SetSettings(s);
        op2d_test::ExpectFailedRun(op, kStock, c.kill);
    }
}

TEST(tlOpFace, StoredFormRoundTripsThroughText)
{
    tlOpFace op;
    // Every number here differs from its default, so a field lost in storing or reading shows up
    // as the default instead of passing by chance.
    FaceSettings s = Settings(2.5, 0.75, 3.25, 6.0);
    s.feedrate = 1234.5;
    s.plungerate = 321.25;
    s.tolerance = 0.0125;
    s.rpm = 16500;
    s.entryAngle = 12.5;
    s.extraDistance = 4.5;
    op.SetSettings(s);
    op.SetEnabled(false);
    op.SetName(L"Face the top");
    ContourRef contour(op2d_test::Square(0, 0, 10, 10, -1));
    contour.m_uuid = "LINE-1";
    op.AddContour(contour);

    const json_value stored = op.ToJson();
    // Starting from -1 shows that get_int wrote the 0. The flag is stored as an integer, not as a
    // JSON boolean.
    int32_t enabled = -1;
    EXPECT_TRUE(stored.get("enabled").is_int());
    EXPECT_TRUE(stored.get("enabled").get_int(enabled, false));
    EXPECT_EQ(enabled, 0);

    const auto read = op2d_test::RoundTrip(op);
    ASSERT_TRUE(read);
    auto* face = dynamic_cast<tlOpFace*>(read.get());
    ASSERT_NE(face, nullptr);
    const FaceSettings r = face->GetSettings();
    EXPECT_EQ(r.feedrate, s.feedrate);
    EXPECT_EQ(r.plungerate, s.plungerate);
    EXPECT_EQ(r.tolerance, s.tolerance);
    EXPECT_EQ(r.rpm, s.rpm);
    EXPECT_EQ(r.entryAngle, s.entryAngle);
    EXPECT_EQ(r.stepover, s.stepover);
    EXPECT_EQ(r.stepdown, s.stepdown);
    EXPECT_EQ(r.extraDistance, s.extraDistance);
    EXPECT_EQ(r.maxDepth, s.maxDepth);
    ASSERT_TRUE(r.tool);
    // Compared by content, because the tool read back is rebuilt from text.
    EXPECT_TRUE(r.tool->Equals(*s.tool));
    EXPECT_FALSE(face->IsEnabled());
    EXPECT_EQ(face->GetUuid(), op.GetUuid());
    EXPECT_EQ(face->GetName(), L"Face the top");
    ASSERT_EQ(face->GetContours()->size(), 1u);
    EXPECT_EQ(face->GetContours()->front().m_uuid, "LINE-1");
    // An operation read back has to be calculated before it is clean, even if the stored one had
    // been.
    EXPECT_TRUE(face->IsDirty());
    // Writing it once more has to give the same text, which also covers stored fields not compared
    // one by one above.
    EXPECT_EQ(op2d_test::Compact(face->ToJson()), op2d_test::Compact(stored));
}

// Stored values the levels or the passes cannot work with keep the defaults,
// and the operation still calculates.
TEST(tlOpFace, ReadingKeepsUnusableValuesOutOfTheCalculation)
{
    struct Case
    {
        const char* name;
        const char* json;
        double stepdown;
        double stepover;
        double tolerance;
        int32_t toolNumber;
    };
    const FaceSettings d;
    // Zero or negative steps fall back to the defaults, 1.0 and 3.0, while a zero tolerance is
    // raised to 0.001 instead of returning to 0.025. A step down written as the integer 2 is
    // refused as well. No row names a tool, yet each one ends up with tool 101.
    const std::vector<Case> cases = {
        {"only the type", R"({"type": "face"})", d.stepdown, d.stepover, d.tolerance, 101},
        {"integer step down is not a length", R"({"type": "face", "stepdown": 2})", d.stepdown, d.stepover,
         d.tolerance, 101},
        {"zero steps", R"({"type": "face", "stepdown": 0.0, "stepover": 0.0})", d.stepdown, d.stepover,
         d.tolerance, 101},
        {"negative steps", R"({"type": "face", "stepdown": -1.5, "stepover": -3.0})", d.stepdown, d.stepover,
         d.tolerance, 101},
        {"zero tolerance", R"({"type": "face", "tolerance": 0.0})", d.stepdown, d.stepover, 0.001, 101},
        {"usable values", R"({"type": "face", "stepdown": 0.5, "stepover": 4.0, "tolerance": 0.05})", 0.5,
         4.0, 0.05, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value j;
        ASSERT_TRUE(j.parse(c.json));
        const auto op = CMachineOp::CreateFromJson(j);
        ASSERT_TRUE(op);
        auto* face = dynamic_cast<tlOpFace*>(op.get());
        ASSERT_NE(face, nullptr);
        const FaceSettings s = face->GetSettings();
        EXPECT_EQ(s.stepdown, c.stepdown);
        EXPECT_EQ(s.stepover, c.stepover);
        EXPECT_DOUBLE_EQ(s.tolerance, c.tolerance);
        ASSERT_TRUE(s.tool);
        EXPECT_EQ(s.tool->GetToolNumber(), c.toolNumber);
        EXPECT_TRUE(face->Calculate(kStock, Point(), tl::make_progress()));
        EXPECT_FALSE(Written(*face).passes.empty());
    }
}

namespace {

// The step hook is a plain function; its state is set only while no
// calculation runs.
std::atomic<int> g_steps{0};
// Step at which the hook cancels, counted from 1. The counter is raised before it is compared, so
// 0 never matches on the way up.
int g_killAt = 0;
// Kept at file level because the hook takes no arguments. It has to be set for as long as the hook
// is installed.
std::shared_ptr<tl::progress> g_root;

void KillAtStep()
{
    // Equality makes the cancel fire once while counting goes on, so each step after it still
    // raises the count.
    if (++g_steps == g_killAt) g_root->kill();
}

} // namespace

// A stored step over of 0.0004 mm, raised to 0.001 mm, lays some 100,000
// passes over a 100 by 100 mm block. A cancel made while their crossings
// are built stops the calculation there: no step follows the one that saw
// it (before, the crossings took more than 20 minutes and looked at no
// cancel).
TEST(tlOpFace, AFineStepoverIsCancelledWhileItsPassesAreBuilt)
{
    json_value j;
    ASSERT_TRUE(j.parse(R"({"type":"face","stepover":0.0004})"));
    const auto op = CMachineOp::CreateFromJson(j);
    ASSERT_TRUE(op);
    auto* face = dynamic_cast<tlOpFace*>(op.get());
    ASSERT_NE(face, nullptr);
    // A positive step over that is too small is raised to 0.001; it does not fall back to the
    // default as zero does.
    EXPECT_DOUBLE_EQ(face->GetSettings().stepover, 0.001);

    const tl::Bounds block(Point(0, 0, -10), Point(100, 100, 0));
    // The progress, counter and limit are set before the hook goes in, and the hook is taken out
    // before the progress is released, so the hook never meets a null pointer.
    g_root = tl::make_progress();
    g_steps = 0;
    g_killAt = 20;
    tl::progress::set_step_hook(&KillAtStep);
    const bool calculated = face->Calculate(block, Point(), g_root);
    tl::progress::set_step_hook(nullptr);
    g_root.reset();
    EXPECT_FALSE(calculated);
    // Equality checks both sides: a lower count would mean that the cancel never fired, a higher
    // one that work went on after it.
    EXPECT_EQ(g_steps.load(), g_killAt) << "steps went on after the cancel";
    EXPECT_TRUE(face->IsDirty());
}

// The other tests measure against a default record: its values are pinned
// here, as the facing dialog and the stored jobs expect them.
TEST(FaceSettings, DefaultsAndASharedTool)
{
    const FaceSettings d;
    EXPECT_EQ(d.feedrate, 1000.0);
    EXPECT_EQ(d.plungerate, 300.0);
    EXPECT_EQ(d.tolerance, 0.025);
    EXPECT_EQ(d.rpm, 10000);
    EXPECT_EQ(d.entryAngle, 0.0);
    EXPECT_EQ(d.stepover, 3.0);
    EXPECT_EQ(d.stepdown, 1.0);
    EXPECT_EQ(d.extraDistance, 0.0);
    EXPECT_EQ(d.maxDepth, 2.0);
    EXPECT_EQ(d.tool, nullptr);
    const FaceSettings copy = d;
    EXPECT_EQ(copy.tool, nullptr);

    // Copies share the tool: a change through one is seen through the other.
    FaceSettings withTool;
    withTool.tool = MakeMMTool(6.0);
    FaceSettings other;
    // Assignment to an existing record has to share the tool just as copy construction does.
    other = withTool;
    EXPECT_EQ(other.tool, withTool.tool);
    other.tool->SetToolNumber(42);
    EXPECT_EQ(withTool.tool->GetToolNumber(), 42);
}

TEST(tlOpFace, SettersKeepUnusableValuesOut)
{
    // NaN compares false with everything, so a check such as "value <= 0" would let it through; a
    // range check has to be written so that NaN fails it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    tlOpFace op;
    FaceSettings s = op.GetSettings();
    s.stepover = 0.0;
    s.stepdown = -1.0;
    s.maxDepth = nan;
    s.tolerance = 0.0;
    op.SetSettings(s);
    const FaceSettings r = op.GetSettings();
    EXPECT_EQ(r.stepover, FaceSettings().stepover);
    EXPECT_EQ(r.stepdown, FaceSettings().stepdown);
    EXPECT_EQ(r.maxDepth, FaceSettings().maxDepth);
    EXPECT_DOUBLE_EQ(r.tolerance, 0.001);

    op.SetStepdownMM(nan);
    op.SetStepoverMM(0.0);
    EXPECT_EQ(op.GetStepdown().GetMM(), FaceSettings().stepdown);
    EXPECT_EQ(op.GetStepover().GetMM(), FaceSettings().stepover);
    op.SetStepdownMM(2.5);
    EXPECT_EQ(op.GetStepdown().GetMM(), 2.5);
    EXPECT_TRUE(op.IsDirty());
}

// Setting the depth to the 2.0 it already has is no change, and feed and spindle speed alter the
// output but not the path. Only the new depth of 3.0 makes the operation dirty.
TEST(tlOpFace, DirtyFlagFollowsTheParametersThatShapeThePath)
{
    tlOpFace op;
    op.SetSettings(Settings(6.0, 1.0, 2.0, 6.0));
    ASSERT_TRUE(op.Calculate(kStock, Point(), tl::make_progress()));

    op.SetMaxDepth(2.0);
    op.SetFeedRateMM(2000.0);
    op.SetRPM(12000);
    EXPECT_FALSE(op.IsDirty());
    op.SetMaxDepth(3.0);
    EXPECT_TRUE(op.IsDirty());

    ASSERT_TRUE(op.Calculate(kStock, Point(), tl::make_progress()));
    // The clone takes over the identifier and the clean flag but not the passes, so a clean flag
    // on a clone does not mean that it has anything to write.
    const auto clone = op.Clone();
    EXPECT_EQ(clone->GetUuid(), op.GetUuid());
    EXPECT_FALSE(clone->IsDirty());
    EXPECT_TRUE(Written(*clone).passes.empty());
    EXPECT_FALSE(Written(op).passes.empty());
}

TEST(tlOpFace, FeedsAndSpeedsComeFromTheToolWhenTheyCanBeSolved)
{
    const MachineDefinition machine;
    const auto tool = MakeMMTool(6.35);
    tlOpFace op;
    op.ApplyFeedsAndSpeedsForTool(machine, Material("Test", "Example", 0.0005, 400.0, 300.0, 0.25, 0.01, 3.0),
                                  tool);
    // The expected values come from the same solver with the same arguments, so this pins how they
    // are handed over, not the formula. The cast for the speed drops any fraction.
    const FeedsAndSpeeds fs = CalculateFeedsAndSpeedsForTool(
        machine, Material("Test", "Example", 0.0005, 400.0, 300.0, 0.25, 0.01, 3.0), tool, false);
    EXPECT_EQ(op.GetTool(), tool);
    EXPECT_DOUBLE_EQ(op.GetFeedRate().GetMM(), fs.feedrate);
    EXPECT_DOUBLE_EQ(op.GetPlungeRate().GetMM(), fs.plungerate);
    EXPECT_EQ(op.GetRPM(), static_cast<int32_t>(fs.rpm));
    EXPECT_DOUBLE_EQ(op.GetStepover().GetMM(), fs.stepover);
    EXPECT_DOUBLE_EQ(op.GetStepdown().GetMM(), fs.stepdown);

    // A material the solve cannot work with gives no rates: the tool is
    // taken, the cutting data stay as they were instead of becoming 0.
    tlOpFace unsolved;
    const auto other = MakeMMTool(3.0);
    // Apart from its name this is the material used above with 0.0 as its last argument instead of
    // 3.0, and that is what keeps the solve from succeeding.
    unsolved.ApplyFeedsAndSpeedsForTool(
        machine, Material("Test", "Bad", 0.0005, 400.0, 300.0, 0.25, 0.01, 0.0), other);
    EXPECT_EQ(unsolved.GetTool(), other);
    EXPECT_EQ(unsolved.GetFeedRate().GetMM(), FaceSettings().feedrate);
    EXPECT_EQ(unsolved.GetStepdown().GetMM(), FaceSettings().stepdown);
}
