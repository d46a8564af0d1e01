/*
 * Runs contour operations on square outlines and measures the passes they write. The helpers build
 * an operation with a 6 mm tool, wrap an outline together with its flip flag, and turn the feeds
 * of a pass back into a polyline. The geometry tests add contours, calculate inside a fixed box
 * whose top is at Z 0, then let Written split the output into passes to check distance, side,
 * direction, height and order. The other tests cover failed runs, the JSON form and the step
 * settings.
 */
#include "camlib/ops/tlOpContour.h"

#include "ops/op2d_fixtures.h"

#include "camlib/ops/OpRegistry.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using op2d_test::MakeMMTool;
using op2d_test::Square;
using op2d_test::Written;

namespace {

constexpr double kContourRadius = 3.0;
// The top at Z 0 is the height from which passes are counted down. Sideways the box leaves 10 mm
// around the 60 mm square, so a path one radius outside it, from -3 to 63, still fits.
const tl::Bounds kContourBox(Point(-10, -10, -10), Point(70, 70, 0));

tlOpContour MakeContour(double stepdown)
{
    tlOpContour op;
    op.SetTool(MakeMMTool(2 * kContourRadius));
    // Zero means the setter is not called at all, which lets a test see an operation whose step
    // down was never set.
    if (stepdown > 0) op.SetStepdownMM(stepdown);
    return op;
}

ContourRef Ref(const CPolylinef& path, bool flip)
{
    ContourRef ref(path);
    ref.m_flip = flip;
    return ref;
}

CPolyline ToPolyline(const op2d_test::Pass& pass)
{
    CPolyline p;
    for (const Point& f : pass.feeds) p.push_back(f);
    return p;
}

} // namespace

// The square cut on its inside and the island on its outside: each path
// keeps one radius off its outline on the side asked for, is closed, and
// runs counter-clockwise, so the cut inside the square climbs (material on
// the right) and the cut around the island is conventional (island on the
// left).
TEST(tlOpContour, CutsEachOutlineOnItsSideOneRadiusAway)
{
    struct Case
    {
        const char* name;
        CPolylinef outline;
        bool flip;
        bool inside;
    };
    // The third case swaps the X corners, so the outline runs the other way round while flip stays
    // false. The side must follow the flip flag, not the direction in which the outline was drawn.
    const std::vector<Case> cases = {
        {"square, inside", Square(0, 0, 60, 60, -6), false, true},
        {"island, flipped to its outside", Square(25, 25, 35, 35, -6), true, false},
        {"square given clockwise, inside", Square(60, 0, 0, 60, -6), false, true},
        {"square flipped to its outside", Square(0, 0, 60, 60, -6), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpContour op = MakeContour(2.5);
        op.AddContour(Ref(c.outline, c.flip));
        ASSERT_TRUE(op.Calculate(kContourBox, Point(), tl::make_progress()));
        EXPECT_FALSE(op.IsDirty());
        const op2d_test::PassOutput out = Written(op);
        EXPECT_EQ(out.calls.front(), "Comment 'Contour'");
        EXPECT_EQ(out.stray, 0);
        // The paths lie 6 mm below the box top and 6 / 2.5 = 2.4, which rounds up to 3 passes.
        ASSERT_EQ(out.passes.size(), 3u);

        const CPolyline outline(c.outline);
        for (const op2d_test::Pass& pass : out.passes) {
            const CPolyline path = ToPolyline(pass);
            ASSERT_GE(path.Size(), 4);
            EXPECT_TRUE(path.Front().IsNear(path.Back()));
            EXPECT_TRUE(pass.retracted);
            EXPECT_EQ(path.GetOrientation(), 1);
            for (int i = 0; i < path.Size(); ++i) {
                // The distance is taken in XY only because the upper passes run above the
                // outline's own height. It holds at outside corners too, where the path has to
                // stay 3 mm from the corner point.
                EXPECT_NEAR(outline.DistanceXY(path[i]), kContourRadius, 0.01);
                EXPECT_EQ(outline.WindingNumber(path[i]) != 0, c.inside);
            }
            for (int i = 1; i < path.Size(); ++i) {
                const Point a = path[i - 1], b = path[i];
                // A segment this short has no reliable direction, so the side test below would
                // depend on rounding.
                if (a.DistanceXY(b) < 0.01) continue;
                const Point mid = (a + b) * 0.5;
                Point nearest;
                double distance = 0;
                outline.ClosestPointFraction(mid, nearest, distance);
                // A negative cross product puts the nearest outline point to the right of travel.
                // Along the bottom of the square the path runs in +X at y = 3, and the outline
                // lies at (0, -3) from it: 1 * -3 - 0 * 0 = -3, so right. Below the island the
                // offset is (0, 3) and the result is positive, so left.
                const bool materialOnRight = (b - a).CrossZ(nearest - mid) < 0.0;
                EXPECT_EQ(materialOnRight, c.inside) << "segment " << i;
            }
        }
    }
}

TEST(tlOpContour, PassesRunFromTheBoxTopDownToEachPath)
{
    struct Case
    {
        const char* name;
        double pathZ;
        double stepdown; // 0: never set
        std::vector<double> levels;
    };
    // The depth below the box top is split into equal steps no larger than the step down: 5.5 /
    // 2.5 = 2.2 gives 3 passes of 1.833 mm, while 5 / 2.5 gives exactly 2 with no extra one. Above
    // the top the limit is one step down: 1.0 still gets a pass, 2.5 does not.
    const std::vector<Case> cases = {
        {"2.2 step downs give 3 equal passes", -5.5, 2.5, {-5.5 / 3, -11.0 / 3, -5.5}},
        {"exact multiple", -5.0, 2.5, {-2.5, -5.0}},
        {"path at the box top: one pass there", 0.0, 2.5, {0.0}},
        {"less than a step above the top: one pass at its height", 1.0, 2.5, {1.0}},
        {"a step or more above the top: no pass", 2.5, 2.5, {}},
        {"step down never set: one pass", -6.0, 0.0, {-6.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpContour op = MakeContour(c.stepdown);
        op.AddContour(Ref(Square(0, 0, 60, 60, c.pathZ), false));
        ASSERT_TRUE(op.Calculate(kContourBox, Point(), tl::make_progress()));
        const op2d_test::PassOutput out = Written(op);
        ASSERT_EQ(out.passes.size(), c.levels.size());
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            EXPECT_NEAR(out.passes[i].plungeZ, c.levels[i], 1e-5);
            for (const Point& f : out.passes[i].feeds) EXPECT_NEAR(f.z, c.levels[i], 1e-5);
        }
    }
}

// Every pass of one path comes before the next path; the paths are moved
// into the program-zero frame.
TEST(tlOpContour, CutsThePathsInTurnInTheProgramZeroFrame)
{
    tlOpContour op = MakeContour(2.5);
    op.AddContour(Ref(Square(0, 0, 60, 60, -5), false));
    op.AddContour(Ref(Square(25, 25, 35, 35, -5), true));
    ASSERT_TRUE(op.Calculate(kContourBox, Point(10, 20, 0), tl::make_progress()));
    const op2d_test::PassOutput out = Written(op);
    ASSERT_EQ(out.passes.size(), 4u);
    // Subtracting the zero (10, 20) moves the square from 0..60 to -10..50 in X and -20..40 in Y,
    // and the island to 15..25 and 5..15. Each path is 5 mm deep and takes two passes, so passes 0
    // and 1 belong to the square.
    const CPolyline square(Square(-10, -20, 50, 40, 0));
    const CPolyline island(Square(15, 5, 25, 15, 0));
    for (std::size_t i = 0; i < 4; ++i) {
        const CPolyline& outline = i < 2 ? square : island;
        for (const Point& f : out.passes[i].feeds) EXPECT_NEAR(outline.DistanceXY(f), kContourRadius, 0.01);
    }
}

// A failed calculation keeps nothing of an earlier one and stays dirty; an
// operation read without a tool refuses to cut with a tool of no size.
TEST(tlOpContour, FailsWithoutAUsableToolOrWhenCancelled)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<CTool> tool;
        bool kill;
    };
    const std::vector<Case> cases = {
        {"tool without dimensions", std::make_shared<CTool>(), false},
        {"cancelled", MakeMMTool(6.0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpContour op = MakeContour(2.5);
        op.AddContour(Ref(Square(0, 0, 60, 60, -5), false));
        // This run must succeed first: without passes from an earlier result, the failing run
        // would have nothing to drop and the check would prove little.
        ASSERT_TRUE(op.Calculate(kContourBox, Point(), tl::make_progress()));
        op.SetTool(c.tool);
        op2d_test::ExpectFailedRun(op, kContourBox, c.kill);
    }

    json_value j = MakeContour(2.5).ToJson();
    j["tool"].clear();
    const auto read = CMachineOp::CreateFromJson(j);
    ASSERT_TRUE(read);
    // The path gives the run something to cut. With a usable tool a run without paths succeeds, as
    // the step-over test shows, so an empty list would make a poor check here.
    AsMachineOp2D(read.get())->AddContour(Ref(Square(0, 0, 60, 60, -5), false));
    EXPECT_FALSE(AsMachineOp2D(read.get())->Calculate(kContourBox, Point(), tl::make_progress()));
}

TEST(tlOpContour, StoredFormRoundTripsThroughText)
{
    tlOpContour op = MakeContour(1.25);
    op.SetFeedRateMM(800.0);
    op.SetPlungeRateMM(120.0);
    op.SetTolerance(Dimension::FromMM(0.015));
    op.SetRPM(12000);
    op.SetEntryAngle(7.5);
    op.SetEnabled(false);
    op.SetName(L"Outline");
    op.AddContour(Ref(Square(0, 0, 60, 60, -5), false));
    op.AddContour(Ref(Square(25, 25, 35, 35, -5), true));

    const json_value stored = op.ToJson();
    // The flag is stored as a number, not as a JSON boolean, and a setting the operation does not
    // have is left out of the form.
    EXPECT_TRUE(stored.get("enabled").is_int());
    EXPECT_FALSE(stored.has_member("stepover"));

    const auto read = op2d_test::RoundTrip(op);
    ASSERT_TRUE(read);
    auto* contour = dynamic_cast<tlOpContour*>(read.get());
    ASSERT_NE(contour, nullptr);
    // These values are compared exactly, so the text must carry enough digits to give back the
    // same double, even for 0.015, which has no exact binary form.
    EXPECT_EQ(contour->GetStepdown().GetMM(), 1.25);
    EXPECT_EQ(contour->GetFeedRate().GetMM(), 800.0);
    EXPECT_EQ(contour->GetPlungeRate().GetMM(), 120.0);
    EXPECT_EQ(contour->GetTolerance().GetMM(), 0.015);
    EXPECT_EQ(contour->GetRPM(), 12000);
    EXPECT_EQ(contour->GetEntryAngle(), 7.5);
    EXPECT_FALSE(contour->IsEnabled());
    EXPECT_EQ(contour->GetName(), L"Outline");
    EXPECT_EQ(contour->GetUuid(), op.GetUuid());
    ASSERT_EQ(contour->GetContours()->size(), 2u);
    EXPECT_TRUE(contour->GetContours()->back().m_flip);
    // Writing the loaded operation again covers stored members not compared one by one above, such
    // as the tool.
    EXPECT_EQ(op2d_test::Compact(contour->ToJson()), op2d_test::Compact(stored));

    // Loading replaces the list already there.
    tlOpContour other = MakeContour(2.5);
    // Three contours against two stored ones tell the outcomes apart: appending would leave 5, and
    // overwriting only the first entries would leave 3.
    other.AddContour(Ref(Square(0, 0, 5, 5, 0), false));
    other.AddContour(Ref(Square(0, 0, 6, 6, 0), false));
    other.AddContour(Ref(Square(0, 0, 7, 7, 0), false));
    EXPECT_TRUE(other.FromJson(stored));
    EXPECT_EQ(other.GetContours()->size(), 2u);
}

TEST(tlOpContour, UnusableStepsAreKeptOutAndThereIsNoStepover)
{
    struct Case
    {
        const char* name;
        const char* json;
        double stepdown;
    };
    // 2.5 is the value MakeContour sets, so finding it afterwards means the stored step was
    // ignored. Loading still returns true; a bad step does not reject the whole operation.
    const std::vector<Case> cases = {
        {"zero", R"({"stepdown": 0.0})", 2.5},
        {"negative", R"({"stepdown": -2.0})", 2.5},
        {"integer is not a length", R"({"stepdown": 3})", 2.5},
        {"usable", R"({"stepdown": 1.5})", 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpContour op = MakeContour(2.5);
        json_value j;
        ASSERT_TRUE(j.parse(c.json));
        j["tool"] = op.GetTool()->ToJson();
        EXPECT_TRUE(op.FromJson(j));
        EXPECT_EQ(op.GetStepdown().GetMM(), c.stepdown);
    }

    tlOpContour op = MakeContour(2.5);
    // A run without paths succeeds and leaves the operation clean, so a step-over setter that
    // touched anything would show up as dirty.
    ASSERT_TRUE(op.Calculate(kContourBox, Point(), tl::make_progress()));
    op.SetStepoverMM(3.0);
    EXPECT_FALSE(op.IsDirty());
    EXPECT_EQ(op.GetStepover().GetVal(), 0.0);
    EXPECT_TRUE(op.GetStepover().IsInch());
}
