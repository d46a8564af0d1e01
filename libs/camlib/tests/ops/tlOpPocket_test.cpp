/*
 * Checks the pocket operation by its written output, not its internals. The tests build a pocket,
 * run Calculate, which must come before Written can yield passes, and then compare the recorded
 * passes with geometry worked out separately from the same outlines. The rest covers the dirty
 * flag, failed runs and the stored JSON form. Helpers in the unnamed namespace supply a common
 * box, cutter and pair of outlines, so the expected numbers in all tests rest on those few values.
 */
#include "camlib/ops/tlOpPocket.h"

#include "ops/op2d_fixtures.h"
#include "pocketing/zigzag_checks.h"

#include "camlib/ops/OpRegistry.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"
#include "tl/geometry/clipper_poly2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using op2d_test::MakeMMTool;
using op2d_test::Square;
using op2d_test::Written;

namespace {

// Cutter radius in millimetres; MakePocket doubles it for the tool diameter, so the geometric
// checks and the tool cannot drift apart.
constexpr double kRadius = 3.0;
// The top at z 0 and the bottom at z -10 bound the cutting depth, and the level tables below are
// worked out from these two heights.
const tl::Bounds kBox(Point(-5, -5, -10), Point(65, 65, 0));

// A 60 mm square pocket at depth z with a 10 mm square island in its middle.
std::vector<ContourRef> SquareWithIsland(double z)
{
    return {ContourRef(Square(0, 0, 60, 60, z)), ContourRef(Square(25, 25, 35, 35, z))};
}

// A stepdown of 0 or less is not passed on, so the operation keeps its never-set state. That state
// is distinct from a step of zero and gives a single pass to full depth.
tlOpPocket MakePocket(double z, double stepdown)
{
    tlOpPocket op;
    op.SetTool(MakeMMTool(2 * kRadius));
    op.SetStepoverMM(2.5);
    if (stepdown > 0) op.SetStepdownMM(stepdown);
    for (const ContourRef& c : SquareWithIsland(z)) op.AddContour(c);
    return op;
}

CPolyline Outline(double x0, double y0, double x1, double y1)
{
    return CPolyline(Square(x0, y0, x1, y1, 0));
}

// Cutter-centre paths of one depth (every pass whose plunge is at z).
std::vector<CPolyline> PathsAt(const op2d_test::PassOutput& out, double z)
{
    std::vector<CPolyline> paths;
    for (const op2d_test::Pass& pass : out.passes) {
        // Level heights come out of a division, so they are matched with a small tolerance instead
        // of exactly.
        if (std::fabs(pass.plungeZ - z) > 1e-9) continue;
        CPolyline p;
        // The path is made of the feed points alone. The plunge position adds nothing, because the
        // first feed point has the same x and y, as the level test below checks.
        for (const Point& f : pass.feeds) p.push_back(f);
        paths.push_back(p);
    }
    return paths;
}

} // namespace

// The cutter centre stays one radius inside the square and one radius off
// the island, never enters the island, reaches both walls and leaves no
// part of the pocket unswept.
TEST(tlOpPocket, ClearsTheSquareAroundTheIslandOneRadiusFromEveryWall)
{
    // Depth 6 with a step of 2.5 needs 2.4 steps, rounded up to three passes of 2 mm. The deepest
    // one, at -6, is the one examined.
    tlOpPocket op = MakePocket(-6.0, 2.5);
    ASSERT_TRUE(op.Calculate(kBox, Point(), tl::make_progress()));
    EXPECT_FALSE(op.IsDirty());
    const op2d_test::PassOutput out = Written(op);
    EXPECT_EQ(out.calls.front(), "Comment 'pocket'");
    EXPECT_EQ(out.stray, 0);
    const std::vector<CPolyline> paths = PathsAt(out, -6.0);
    ASSERT_FALSE(paths.empty());

    const CPolyline square = Outline(0, 0, 60, 60);
    const CPolyline island = Outline(25, 25, 35, 35);
    const double eps = 0.01;
    // The region is 0.01 larger than the exact one: the square shrinks by 2.99 instead of 3, and
    // the island grows by 2.99. A path lying exactly on the 3 mm line is then clearly inside, and
    // rounding in the clipper cannot fail it.
    const clipper_poly2 allowed = clipper_poly2(square)
                                      .Offset(-(kRadius - eps))
                                      .Difference(clipper_poly2(island).Offset(kRadius - eps));
    const clipper_poly2 islandArea(island);
    // Starting far above any real distance makes the final comparison fail if no path point is
    // ever measured.
    double nearestWall = 1e9, nearestIsland = 1e9;
    for (const CPolyline& path : paths) {
        for (int i = 1; i < path.Size(); ++i) {
            // The length outside the region is the full length minus the part inside. Measuring
            // whole segments matters, since a segment with two valid ends could still cut across
            // the island.
            const double length = path[i].DistanceXY(path[i - 1]);
            // Clipping works at 0.001, so each end may move by that much.
            EXPECT_LT(length - op2d_test::LengthInside(path[i - 1], path[i], allowed), 0.005)
                << "segment " << i << " leaves the pocket minus the tool radius";
            EXPECT_LT(op2d_test::LengthInside(path[i - 1], path[i], islandArea), 0.005);
        }
        // Starts at 0, unlike the segment loop, so that the first point of a path is measured too.
        for (int i = 0; i < path.Size(); ++i) {
            nearestWall = std::min(nearestWall, square.DistanceXY(path[i]));
            nearestIsland = std::min(nearestIsland, island.DistanceXY(path[i]));
        }
    }
    // The region check above only keeps paths from coming too close. These two also fail when the
    // paths stay too far away, since the smallest distance must lie between 2.99 and 3.01.
    EXPECT_NEAR(nearestWall, kRadius, eps);
    EXPECT_NEAR(nearestIsland, kRadius, eps);

    // Uses the exact radius this time: these are the positions the cutter centre may take.
    const clipper_poly2 centreRegion =
        clipper_poly2(square).Offset(-kRadius).Difference(clipper_poly2(island).Offset(kRadius));
    // Samples lie 0.5 mm apart from 3.25 up to just under 57, the span the centre can reach inside
    // the square.
    for (double x = kRadius + 0.25; x < 60 - kRadius; x += 0.5) {
        for (double y = kRadius + 0.25; y < 60 - kRadius; y += 0.5) {
            const Point p(x, y, 0);
            // A probe 0.01 long stands in for a point-in-region test. If less than half of it is
            // inside, the sample belongs to the island's surroundings and is skipped.
            if (op2d_test::LengthInside(p, p + Point(0.01, 0, 0), centreRegion) < 0.005) continue;
            // A sample counts as cut when some path passes within one cutter radius of it.
            EXPECT_LE(zigzag_test::DistanceToPaths(p, paths), kRadius)
                << "(" << x << ", " << y << ") left uncut";
        }
    }
}

// Climb milling with a clockwise spindle: whatever wall the cutter runs
// along, the material lies on its right; the rings run counter-clockwise
// along the outside and clockwise around the island.
TEST(tlOpPocket, RunsAlongEveryWallWithTheMaterialOnTheRight)
{
    tlOpPocket op = MakePocket(-6.0, 2.5);
    ASSERT_TRUE(op.Calculate(kBox, Point(), tl::make_progress()));
    const std::vector<CPolyline> paths = PathsAt(Written(op), -6.0);
    const std::vector<CPolyline> walls = {Outline(0, 0, 60, 60), Outline(25, 25, 35, 35)};
    int wallSegments[2] = {0, 0};
    for (const CPolyline& path : paths) {
        for (int i = 1; i < path.Size(); ++i) {
            const Point a = path[i - 1], b = path[i];
            // Very short segments have no dependable direction, so their side test would mean
            // little.
            if (a.DistanceXY(b) < 0.01) continue;
            // The middle is used because the ends often sit at corners, where the nearest wall
            // point is ambiguous.
            const Point mid = (a + b) * 0.5;
            for (int w = 0; w < 2; ++w) {
                Point nearest;
                double distance = 0;
                walls[w].ClosestPointFraction(mid, nearest, distance);
                // Inner rings and links lie farther from the wall and may run either way, so just
                // the segments about one radius away are judged.
                if (distance > kRadius + 0.05) continue;
                ++wallSegments[w];
                // A negative cross product means the wall is on the right. Along the bottom edge
                // at y 3, moving in +x, the direction is (1, 0) and the wall lies at (0, -3) from
                // the middle, which gives 1 * -3 - 0 * 0 = -3.
                EXPECT_LT((b - a).CrossZ(nearest - mid), 0.0)
                    << "wall " << w << " on the left at segment " << i;
            }
        }
    }
    // Without these counts the test would pass when no segment ran along a wall at all.
    EXPECT_GT(wallSegments[0], 0);
    EXPECT_GT(wallSegments[1], 0);
}

TEST(tlOpPocket, CutsEveryPathFromTheBoxTopDownToTheOutlines)
{
    struct Case
    {
        const char* name;
        double outlineZ;
        double stepdown; // 0: never set
        std::vector<double> levels;
    };
    // The number of passes is the depth divided by the step, rounded up, and the passes are equal.
    // Outlines at -12 are clipped to the box bottom at -10, giving 10 / 2.5 = 4 passes. Outlines
    // at 3 are clipped to the top at 0, where one pass is still cut.
    const std::vector<Case> cases = {
        {"uneven steps", -6.0, 2.5, {-2.0, -4.0, -6.0}},
        {"outlines below the box stop at its bottom", -12.0, 2.5, {-2.5, -5.0, -7.5, -10.0}},
        {"outlines above the box top: one pass at the top", 3.0, 2.5, {0.0}},
        {"step down never set: one pass", -6.0, 0.0, {-6.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpPocket op = MakePocket(c.outlineZ, c.stepdown);
        ASSERT_TRUE(op.Calculate(kBox, Point(), tl::make_progress()));
        const op2d_test::PassOutput out = Written(op);
        ASSERT_FALSE(out.passes.empty());
        // Each path contributes one pass per level, so the total must be a whole multiple of the
        // level count.
        ASSERT_EQ(out.passes.size() % c.levels.size(), 0u);
        for (std::size_t i = 0; i < out.passes.size(); ++i) {
            const op2d_test::Pass& pass = out.passes[i];
            // One path is cut through all its levels before the next begins. With three levels,
            // passes 0, 1 and 2 are at -2, -4 and -6, and pass 3 is back at -2.
            const double z = c.levels[i % c.levels.size()];
            EXPECT_NEAR(pass.plungeZ, z, 1e-9);
            EXPECT_TRUE(pass.retracted);
            ASSERT_GE(pass.feeds.size(), 2u);
            EXPECT_NEAR(pass.start.x, pass.feeds.front().x, 1e-4);
            EXPECT_NEAR(pass.start.y, pass.feeds.front().y, 1e-4);
            // The depth stays constant along a pass; the cutter goes down in the plunge, not while
            // feeding.
            for (const Point& f : pass.feeds) EXPECT_NEAR(f.z, z, 1e-6);
        }
    }
}

TEST(tlOpPocket, OutlinesAreMovedIntoTheProgramZeroFrame)
{
    tlOpPocket atOrigin = MakePocket(-6.0, 2.5);
    ASSERT_TRUE(atOrigin.Calculate(kBox, Point(), tl::make_progress()));
    tlOpPocket shifted = MakePocket(-6.0, 2.5);
    // The zero point is subtracted from the outlines: x drops by 10, y by 20, and z -6 becomes -6
    // - (-1) = -5.
    ASSERT_TRUE(shifted.Calculate(kBox, Point(10, 20, -1), tl::make_progress()));
    const op2d_test::PassOutput a = Written(atOrigin), b = Written(shifted);
    // The outlines drop to z -5 in the shifted frame, so the levels differ;
    // the plan view is the same, moved.
    ASSERT_FALSE(a.feeds.empty());
    // Index 0 holds the unshifted run and index 1 the shifted one. Comparing the lowest
    // coordinates avoids matching points one by one, which would fail because the levels differ.
    double minX[2] = {1e9, 1e9}, minY[2] = {1e9, 1e9}, minZ[2] = {1e9, 1e9};
    for (int k = 0; k < 2; ++k) {
        for (const Point& p : (k == 0 ? a : b).feeds) {
            minX[k] = std::min(minX[k], p.x);
            minY[k] = std::min(minY[k], p.y);
            minZ[k] = std::min(minZ[k], p.z);
        }
    }
    EXPECT_NEAR(minX[1], minX[0] - 10, 1e-3);
    EXPECT_NEAR(minY[1], minY[0] - 20, 1e-3);
    EXPECT_NEAR(minZ[0], -6.0, 1e-6);
    EXPECT_NEAR(minZ[1], -5.0, 1e-6);
}

// A failed calculation keeps nothing of an earlier one and stays dirty; an
// operation read without a tool refuses to cut with a tool of no size.
TEST(tlOpPocket, FailsWithoutAUsableToolOrWhenCancelled)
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
        tlOpPocket op = MakePocket(-6.0, 2.5);
        // The first run has to succeed, so that there are results for the failed run to discard.
        ASSERT_TRUE(op.Calculate(kBox, Point(), tl::make_progress()));
        op.SetTool(c.tool);
        op2d_test::ExpectFailedRun(op, kBox, c.kill);
    }

    tlOpPocket stored = MakePocket(-6.0, 2.5);
    json_value j = stored.ToJson();
    // Creating the operation from this JSON still works; the refusal comes later, from Calculate.
    j["tool"].clear();
    const auto read = CMachineOp::CreateFromJson(j);
    ASSERT_TRUE(read);
    auto* pocket = dynamic_cast<tlOpPocket*>(read.get());
    ASSERT_NE(pocket, nullptr);
    EXPECT_FALSE(pocket->Calculate(kBox, Point(), tl::make_progress()));
    EXPECT_TRUE(pocket->IsDirty());
}

TEST(tlOpPocket, StoredFormRoundTripsThroughText)
{
    tlOpPocket op = MakePocket(-6.0, 1.75);
    op.SetFeedRateMM(900.0);
    op.SetPlungeRateMM(150.0);
    op.SetTolerance(Dimension::FromMM(0.02));
    op.SetRPM(14000);
    op.SetEnabled(false);
    // The flag is set on the second contour alone, which shows that it is stored per contour.
    op.GetContours()->back().m_flip = true;

    const json_value stored = op.ToJson();
    // The pocket stores this flag as a floating-point number, so a reader that expects an integer
    // or a boolean would miss it.
    EXPECT_TRUE(stored.get("enabled").is_double());
    double number = 0;
    EXPECT_TRUE(stored.get("stepdown").get_double(number, false));
    EXPECT_EQ(number, 1.75);
    EXPECT_TRUE(stored.get("stepover").get_double(number, false));
    EXPECT_EQ(number, 2.5);

    const auto read = op2d_test::RoundTrip(op);
    ASSERT_TRUE(read);
    auto* pocket = dynamic_cast<tlOpPocket*>(read.get());
    ASSERT_NE(pocket, nullptr);
    // Exact comparison is intended: writing to text and parsing back must not change a value.
    EXPECT_EQ(pocket->GetStepdown().GetMM(), 1.75);
    EXPECT_EQ(pocket->GetStepover().GetMM(), 2.5);
    EXPECT_EQ(pocket->GetFeedRate().GetMM(), 900.0);
    EXPECT_EQ(pocket->GetPlungeRate().GetMM(), 150.0);
    EXPECT_EQ(pocket->GetTolerance().GetMM(), 0.02);
    EXPECT_EQ(pocket->GetRPM(), 14000);
    EXPECT_FALSE(pocket->IsEnabled());
    EXPECT_EQ(pocket->GetUuid(), op.GetUuid());
    ASSERT_EQ(pocket->GetContours()->size(), 2u);
    EXPECT_TRUE(pocket->GetContours()->back().m_flip);
    EXPECT_TRUE(pocket->GetTool()->Equals(*op.GetTool()));
    // Comparing the complete text also catches fields that have no check of their own above.
    EXPECT_EQ(op2d_test::Compact(pocket->ToJson()), op2d_test::Compact(stored));

    // The never-set step down survives too (one pass to full depth).
    const auto fresh = op2d_test::RoundTrip(tlOpPocket());
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(AsMachineOp2D(fresh.get())->GetStepdown().IsSet());
}

// Stored steps the clearing or the levels cannot work with keep their
// values, and reading replaces the contour list.
TEST(tlOpPocket, ReadingKeepsUnusableStepsOutOfTheCalculation)
{
    struct Case
    {
        const char* name;
        const char* json;
        double stepover;
        double stepdown;
    };
    // MakePocket starts with both steps at 2.5, so a rejected value shows up as 2.5. A whole
    // number such as 4 is rejected by its JSON type, while 4.0 is accepted.
    const std::vector<Case> cases = {
        {"zero steps", R"({"stepover": 0.0, "stepdown": 0.0})", 2.5, 2.5},
        {"negative steps", R"({"stepover": -1.0, "stepdown": -2.0})", 2.5, 2.5},
        {"integer steps are not lengths", R"({"stepover": 4, "stepdown": 3})", 2.5, 2.5},
        {"usable steps", R"({"stepover": 4.0, "stepdown": 3.0})", 4.0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpPocket op = MakePocket(-6.0, 2.5);
        json_value j;
        ASSERT_TRUE(j.parse(c.json));
        j["tool"] = op.GetTool()->ToJson();
        j["contours"].set_array();
        // The contours come from the operation itself, so appending instead of replacing would
        // leave four of them, not two.
        for (const ContourRef& ref : *op.GetContours()) j["contours"].push_back(ref.ToJson());
        EXPECT_TRUE(op.FromJson(j));
        EXPECT_EQ(op.GetStepover().GetMM(), c.stepover);
        EXPECT_EQ(op.GetStepdown().GetMM(), c.stepdown);
        EXPECT_EQ(op.GetContours()->size(), 2u);
        ASSERT_TRUE(op.Calculate(kBox, Point(), tl::make_progress()));
        EXPECT_FALSE(Written(op).passes.empty());
    }

    tlOpPocket op = MakePocket(-6.0, 2.5);
    json_value withoutContours = op.ToJson();
    // A pocket with no contours is not an error: Calculate succeeds and the output has no passes.
    withoutContours["contours"].clear();
    EXPECT_TRUE(op.FromJson(withoutContours));
    EXPECT_TRUE(op.GetContours()->empty());
    ASSERT_TRUE(op.Calculate(kBox, Point(), tl::make_progress()));
    EXPECT_TRUE(Written(op).passes.empty());
}

TEST(tlOpPocket, ParametersThatShapeThePathMarkItDirty)
{
    tlOpPocket op = MakePocket(-6.0, 2.5);
    ASSERT_TRUE(op.Calculate(kBox, Point(), tl::make_progress()));
    // Feed rate, spindle speed and the enabled flag do not change the geometry, so the calculated
    // path stays valid.
    op.SetFeedRateMM(500.0);
    op.SetRPM(9000);
    op.SetEnabled(true);
    EXPECT_FALSE(op.IsDirty());
    op.SetStepoverMM(2.0);
    EXPECT_TRUE(op.IsDirty());

    ASSERT_TRUE(op.Calculate(kBox, Point(), tl::make_progress()));
    // The clone shares the identifier but not the calculated path, although the source has just
    // been calculated. It needs its own Calculate before it can write passes.
    const auto clone = op.Clone();
    EXPECT_EQ(clone->GetUuid(), op.GetUuid());
    EXPECT_TRUE(Written(*clone).passes.empty());
}
