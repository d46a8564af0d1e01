/*
 * Checks the operation that cuts a rectangle around the edge of the stock in several passes.
 * Settings go in as one structure, Calculate derives the rectangle and the depths from the stock
 * box, and the recorded output is compared with corners and levels worked out by hand. Further
 * tests cover unusable step downs, failed runs, the JSON form and the filtering of values that are
 * not finite.
 */
#include "camlib/ops/tlOpStockEdgePrep.h"

#include "ops/op2d_fixtures.h"

#include "camlib/ops/OpRegistry.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using op2d_test::MakeMMTool;
using op2d_test::Written;

namespace {

// The top is at z 0, so a maximum depth of 2 reaches z -2, and the bottom at -10 limits deeper
// settings.
const tl::Bounds kEdgePrepStock(Point(0, 0, -10), Point(100, 50, 0));

// The margins are left at the defaults of the settings structure, 2 mm in x and y, and the
// expected corners depend on them.
tlOpStockEdgePrep MakePrep(double stepdown, double maxDepth)
{
    tlOpStockEdgePrep op;
    StockEdgePrepSettings s;
    s.stepdown = stepdown;
    s.maxDepth = maxDepth;
    s.tool = MakeMMTool(6.0);
    op.SetSettings(s);
    return op;
}

} // namespace

// With a 6 mm tool and 2 mm margins the rectangle lies 1 mm outside the
// stock on every side, runs counter-clockwise from its lower left corner and
// is cut whole at every pass.
TEST(tlOpStockEdgePrep, CutsTheRectangleInsideTheMarginsAtEveryPass)
{
    tlOpStockEdgePrep op = MakePrep(1.0, 2.0);
    // The zero point of (7, 7, 7) has no effect on the result: the corners below are still
    // measured from the stock box.
    ASSERT_TRUE(op.Calculate(kEdgePrepStock, Point(7, 7, 7), tl::make_progress()));
    EXPECT_FALSE(op.IsDirty());

    // The cutter centre lies at radius minus margin outside the stock, 3 - 2 = 1 mm. The first
    // corner is repeated at the end to close the rectangle, hence five points.
    const std::vector<Point> corners = {{-1, -1, 0}, {101, -1, 0}, {101, 51, 0}, {-1, 51, 0}, {-1, -1, 0}};
    const CPolyline& rectangle = op.GetRectangle();
    ASSERT_EQ(rectangle.Size(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(rectangle[i].IsNear(corners[i])) << i;

    const op2d_test::PassOutput out = Written(op);
    EXPECT_EQ(out.calls.front(), "Comment 'Stock Edge Prep'");
    EXPECT_EQ(out.stray, 0);
    ASSERT_EQ(out.passes.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        const op2d_test::Pass& pass = out.passes[k];
        const double z = -1.0 * (k + 1);
        EXPECT_EQ(pass.start.x, -1.0);
        EXPECT_EQ(pass.start.y, -1.0);
        EXPECT_EQ(pass.plungeZ, z);
        EXPECT_TRUE(pass.retracted);
        ASSERT_EQ(pass.feeds.size(), 5u);
        // The rectangle is kept at z 0, and each pass is the same outline lowered to its own
        // depth.
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(pass.feeds[i].IsNear(corners[i] + Point(0, 0, z))) << i;
    }
}

TEST(tlOpStockEdgePrep, PassesRunFromTheTopDownToTheMaximumDepthInsideTheBox)
{
    struct Case
    {
        const char* name;
        double boxBottom;
        double maxDepth;
        double stepdown;
        std::vector<double> levels;
    };
    // Depth is limited to the box first and then split into equal passes, rounded up. A depth of 5
    // with a step of 2 needs 2.5 passes, so three of 5 / 3 mm are cut. A depth of 0 still gives
    // one pass, at the top.
    const std::vector<Case> cases = {
        {"depth beyond the box stops at its bottom", -1.5, 2.0, 2.0, {-1.5}},
        {"zero step down is taken as 1 mm", -10.0, 2.0, 0.0, {-1.0, -2.0}},
        {"negative step down is taken as 1 mm", -10.0, 2.0, -3.0, {-1.0, -2.0}},
        {"2.5 step downs give 3 equal passes", -10.0, 5.0, 2.0, {-5.0 / 3, -10.0 / 3, -5.0}},
        {"zero depth gives one pass at the top", -10.0, 0.0, 2.0, {0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpStockEdgePrep op = MakePrep(c.stepdown, c.maxDepth);
        const tl::Bounds box(Point(0, 0, c.boxBottom), Point(100, 50, 0));
        ASSERT_TRUE(op.Calculate(box, Point(), tl::make_progress()));
        const op2d_test::PassOutput out = Written(op);
        ASSERT_EQ(out.passes.size(), c.levels.size());
        for (std::size_t i = 0; i < c.levels.size(); ++i)
            EXPECT_NEAR(out.passes[i].plungeZ, c.levels[i], 1e-9);
    }
}

// A stored step down of 0 or less never reaches the pass loop as it is.
TEST(tlOpStockEdgePrep, StoredStepDownsOfZeroOrLessCutOneMillimetrePasses)
{
    for (const char* stepdown : {"0.0", "-2.5"}) {
        SCOPED_TRACE(stepdown);
        // The step is replaced in the JSON, so the value arrives by reading and not through
        // SetSettings.
        json_value j = MakePrep(1.0, 2.0).ToJson();
        json_value number;
        // Parsing the text keeps the number in the form a stored file would have.
        ASSERT_TRUE(number.parse(stepdown));
        j["stepdown"] = number;
        const auto read = CMachineOp::CreateFromJson(j);
        ASSERT_TRUE(read);
        ASSERT_TRUE(AsMachineOp2D(read.get())->Calculate(kEdgePrepStock, Point(), tl::make_progress()));
        const op2d_test::PassOutput out = Written(*read);
        ASSERT_EQ(out.passes.size(), 2u);
        EXPECT_EQ(out.passes[0].plungeZ, -1.0);
        EXPECT_EQ(out.passes[1].plungeZ, -2.0);
    }
}

// A failed calculation keeps nothing of an earlier one and stays dirty; an
// operation read without a tool refuses to cut with a tool of no size.
TEST(tlOpStockEdgePrep, FailsWithoutAUsableToolOrWhenCancelled)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<CTool> tool;
        bool kill;
    };
    const std::vector<Case> cases = {
        {"no tool", nullptr, false},
        {"tool without dimensions", std::make_shared<CTool>(), false},
        {"cancelled", MakeMMTool(6.0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpStockEdgePrep op = MakePrep(1.0, 2.0);
        // A successful first run gives the failed one something to discard.
        ASSERT_TRUE(op.Calculate(kEdgePrepStock, Point(), tl::make_progress()));
        // The settings are read, changed and set again as a whole, so everything except the tool
        // stays as it was.
        StockEdgePrepSettings s = op.GetSettings();
        s.tool = c.tool;
        op.SetSettings(s);
        op2d_test::ExpectFailedRun(op, kEdgePrepStock, c.kill);
    }

    json_value j = MakePrep(1.0, 2.0).ToJson();
    j["tool"].clear();
    const auto read = CMachineOp::CreateFromJson(j);
    ASSERT_TRUE(read);
    EXPECT_FALSE(AsMachineOp2D(read.get())->Calculate(kEdgePrepStock, Point(), tl::make_progress()));
    EXPECT_TRUE(read->IsDirty());
}

TEST(tlOpStockEdgePrep, StoredFormRoundTripsThroughText)
{
    tlOpStockEdgePrep op = MakePrep(1.5, 4.5);
    // A negative margin is a legal value and has to survive storing unchanged.
    op.SetMargins(3.25, -1.5);
    op.SetFeedRateMM(700.0);
    op.SetPlungeRateMM(90.0);
    op.SetTolerance(Dimension::FromMM(0.03));
    op.SetStepoverMM(2.75);
    op.SetEntryAngle(5.0);
    op.SetRPM(15000);
    op.SetEnabled(false);
    op.AddContour(ContourRef(op2d_test::Square(0, 0, 10, 10, 0)));

    const json_value stored = op.ToJson();
    // This operation stores the flag as an integer, whereas the pocket operation uses a
    // floating-point number; the two forms are not interchangeable.
    EXPECT_TRUE(stored.get("enabled").is_int());
    const auto read = op2d_test::RoundTrip(op);
    ASSERT_TRUE(read);
    auto* prep = dynamic_cast<tlOpStockEdgePrep*>(read.get());
    ASSERT_NE(prep, nullptr);
    // Comparing the two settings structures field by field shows which value was lost, which the
    // text comparison further down would not.
    const StockEdgePrepSettings a = op.GetSettings(), b = prep->GetSettings();
    EXPECT_EQ(b.feedrate, a.feedrate);
    EXPECT_EQ(b.plungerate, a.plungerate);
    EXPECT_EQ(b.tolerance, a.tolerance);
    EXPECT_EQ(b.rpm, a.rpm);
    EXPECT_EQ(b.entryAngle, a.entryAngle);
    EXPECT_EQ(b.stepover, a.stepover);
    EXPECT_EQ(b.stepdown, a.stepdown);
    EXPECT_EQ(b.maxDepth, a.maxDepth);
    EXPECT_EQ(b.xMargin, 3.25);
    EXPECT_EQ(b.yMargin, -1.5);
    ASSERT_TRUE(b.tool);
    EXPECT_TRUE(b.tool->Equals(*a.tool));
    EXPECT_FALSE(prep->IsEnabled());
    EXPECT_EQ(prep->GetUuid(), op.GetUuid());
    EXPECT_EQ(prep->GetContours()->size(), 1u);
    EXPECT_EQ(op2d_test::Compact(prep->ToJson()), op2d_test::Compact(stored));

    // Loading adds the stored contours to those already present.
    EXPECT_TRUE(prep->FromJson(stored));
    // Loading into an operation that already has contours therefore doubles them, one plus one
    // here, unlike the pocket, which replaces its list.
    EXPECT_EQ(prep->GetContours()->size(), 2u);
}

TEST(tlOpStockEdgePrep, SettersKeepNumbersThatAreNotFiniteOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    tlOpStockEdgePrep op = MakePrep(1.0, 2.0);
    StockEdgePrepSettings s = op.GetSettings();
    s.maxDepth = nan;
    s.stepdown = inf;
    s.xMargin = nan;
    s.tolerance = 0.0;
    // Fields are filtered one at a time: depth, step and x margin keep their old values, while the
    // tolerance of 0 in the same call is raised to 0.001.
    op.SetSettings(s);
    // The two margins are also judged separately, so x becomes 4 although y is infinite and stays
    // at 2.
    op.SetMargins(4.0, inf);
    op.SetMaxDepth(nan);
    const StockEdgePrepSettings r = op.GetSettings();
    EXPECT_EQ(r.maxDepth, 2.0);
    EXPECT_EQ(r.stepdown, 1.0);
    EXPECT_EQ(r.xMargin, 4.0);
    EXPECT_EQ(r.yMargin, 2.0);
    EXPECT_DOUBLE_EQ(r.tolerance, 0.001);
    // With depth 2 and step 1 still in force, the calculation gives two passes as before.
    ASSERT_TRUE(op.Calculate(kEdgePrepStock, Point(), tl::make_progress()));
    EXPECT_EQ(Written(op).passes.size(), 2u);

    // Setting the value already held leaves the finished calculation valid; a different depth does
    // not.
    op.SetMaxDepth(2.0);
    EXPECT_FALSE(op.IsDirty());
    op.SetMaxDepth(3.0);
    EXPECT_TRUE(op.IsDirty());
    const auto clone = op.Clone();
    EXPECT_EQ(clone->GetUuid(), op.GetUuid());
}
