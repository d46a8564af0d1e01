/*
 * Tests the pencil finishing operation, which runs a ball-end cutter along the inside corners of a
 * part. The parameter tests drive setters, cloning and JSON directly on an operation. The
 * calculation tests go through RunPencil, which sets up the operation, builds the setup from its
 * tool, calculates, and replays the output into a recorder. The resulting PencilRun holds the
 * operation, its inputs and the recorded motion, so a test can compare cut points with the part's
 * rectangles, hand the motion to a gouge checker, or calculate again on the same inputs. Check ok
 * before trusting the motion.
 */
#include "camlib/ops/tlOpPencil.h"

#include "core/test_locale.h"
#include "ops/gouge_checker.h"
#include "ops/setup_fixture.h"
#include "ops/traced_path_fixtures.h"
#include "paths/recording_output.h"

#include "camlib/ops/OpRegistry.h"
#include "camlib/tools/CTool.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using setup_fixture::Mesh;
using setup_fixture::MotionRecorder;
using setup_fixture::Segment;
using traced_path_fixtures::ScopedTranslation;

// In millimetres. It is given to both the operation and the setup, and it is also the depth a
// gouge check lets the cutter go into the part.
constexpr double kPencilTolerance = 0.02;
// The ball's diameter in millimetres, not its radius: the tests halve it, so the tool centre
// belongs 1.5 mm from a wall.
constexpr double kBall = 3.0;

// Turns a JSON value into text so that whole documents can be compared with one string test, or
// parsed again to get an independent copy.
std::string PencilText(const json_value& value)
{
    std::string text;
    value.write(text);
    return text;
}

// XY distance from (x, y) to the rectangle's outline.
double PencilDistanceToRect(const Point& p, const tl::Bounds& r)
{
    const Point lo = r.GetMin(), hi = r.GetMax();
    // How far p lies beyond the rectangle on each axis, or zero when it is between the two sides.
    // With sides at 0 and 10, x = 13 gives 3, while x = 4 gives max(-4, 0, -6) = 0.
    const double dx = std::max({lo.x - p.x, 0.0, p.x - hi.x});
    const double dy = std::max({lo.y - p.y, 0.0, p.y - hi.y});
    // Outside past a corner both parts count, so 3 beyond in X and 4 beyond in Y is 5 away. Past a
    // single side the other part is zero and the result is the plain gap.
    if (dx > 0.0 || dy > 0.0) return std::hypot(dx, dy);
    // Inside, the nearest side decides. The result has no sign, so a caller can't tell from it
    // which side of the outline p is on.
    return std::min({p.x - lo.x, hi.x - p.x, p.y - lo.y, hi.y - p.y});
}

// The corners of the rectangle grown by `d` (shrunk when negative), walked
// every `step` along its outline.
std::vector<Point> AlongRect(const tl::Bounds& r, double d, double z, double step)
{
    // Only X and Y of the rectangle matter here; the points all get the height z. A negative d
    // moves both corners inwards.
    const Point lo = r.GetMin() - Point(d, d, 0), hi = r.GetMax() + Point(d, d, 0);
    const std::vector<Point> c = {Point(lo.x, lo.y, z), Point(hi.x, lo.y, z), Point(hi.x, hi.y, z),
                                  Point(lo.x, hi.y, z)};
    std::vector<Point> out;
    for (int i = 0; i < 4; ++i) {
        const Point a = c[i], b = c[(i + 1) % 4];
        // Rounding up keeps the spacing at or below step: a 10 mm side with step 3 gets 4 points
        // 2.5 mm apart. A side of no length gives n = 0, so the loop and its division are skipped.
        const int n = static_cast<int>(std::ceil(a.Distance(b) / step));
        // k stops before n, leaving the end corner to the next side, so no corner is listed twice.
        for (int k = 0; k < n; ++k) out.push_back(a + (b - a) * (double(k) / n));
    }
    return out;
}

// One pencil calculation as a setup would run it, and the tool's motion.
struct PencilRun
{
    // Held by pointer, so a test can still change or recalculate the operation through a const
    // PencilRun, and copies of the run share the same operation.
    std::shared_ptr<tlOpPencil> op;
    // Kept after the first calculation because some tests calculate again with the same geometry,
    // net, box and region.
    setup_fixture::Setup setup;
    // The result of Calculate. RunPencil doesn't assert it, so the tests do that before they look
    // at the motion.
    bool ok = false;
    std::vector<Segment> segments;

    // Points every 0.25 mm along the feeds whose both ends lie within `dz`
    // of height z, in order.
    std::vector<Point> FeedPointsNear(double z, double dz) const
    {
        std::vector<Point> out;
        for (const Segment& s : segments) {
            // Testing both ends drops plunges and climbs that merely pass through the height, so
            // what remains is cutting at that level.
            if (s.kind != Segment::Feed || std::abs(s.a.z - z) > dz || std::abs(s.b.z - z) > dz) continue;
            // At least one step, so a feed of no length still adds its end point and the division
            // below stays valid.
            const int n = std::max(1, static_cast<int>(std::ceil(s.a.Distance(s.b) / 0.25)));
            // Starts at 1 and so leaves out the segment's start: a 1 mm feed gives points at 0.25,
            // 0.5, 0.75 and 1 mm.
            for (int i = 1; i <= n; ++i) out.push_back(s.a + (s.b - s.a) * (double(i) / n));
        }
        return out;
    }
    // Takes just the end of each feed, at any height and in cutting order, which is what the tests
    // on path order need.
    std::vector<Point> FeedPoints() const
    {
        std::vector<Point> out;
        for (const Segment& s : segments)
            if (s.kind == Segment::Feed) out.push_back(s.b);
        return out;
    }
};

// Calculates one operation with the standard ball and tolerance unless configure changes them. The
// margin is passed on to the setup unchanged.
PencilRun RunPencil(const Mesh& mesh, const tl::Bounds& stock,
                    const std::function<void(tlOpPencil&)>& configure = nullptr, double margin = 0.0)
{
    PencilRun run;
    run.op = std::make_shared<tlOpPencil>();
    run.op->SetTool(setup_fixture::BallEndMillMM(kBall));
    run.op->SetTolerance(Dimension::FromMM(kPencilTolerance));
    // Runs after the standard tool and tolerance are set, so it can replace them, and before the
    // setup is made, so the setup is built for the tool that will really cut.
    if (configure) configure(*run.op);
    // The tool is read back from the operation, but the tolerance is not: a configure that sets
    // 0.05 on the operation still gets a setup made with kPencilTolerance.
    run.setup = setup_fixture::MakeSetup(mesh, stock, *run.op->GetTool(), kPencilTolerance, margin);
    run.ok = run.op->Calculate(run.setup.geometry, run.setup.net, run.setup.box, run.setup.region, Point(),
                               tl::make_progress());
    MotionRecorder recorder(stock.GetMax().z + 5.0);
    recorder.Retract();
    // Output runs whether or not the calculation succeeded, so recorded segments alone are no sign
    // of success.
    run.op->Output(&recorder, tl::make_progress());
    run.segments = recorder.segments;
    return run;
}

// Points of `expected` with no point of `found` within `reach` in XY.
int Uncovered(const std::vector<Point>& expected, const std::vector<Point>& found, double reach)
{
    // Compares every expected point with the found ones until one is near enough. Height is
    // ignored, so callers pick points of one level first. With nothing found, all expected points
    // count as missing; with nothing expected, the result is 0.
    int missing = 0;
    for (const Point& e : expected) {
        const bool near =
            std::any_of(found.begin(), found.end(), [&](const Point& f) { return f.DistanceXY(e) <= reach; });
        if (!near) ++missing;
    }
    return missing;
}

// Gives the settings values that differ from a new operation's defaults, so a setting lost in
// cloning or storing shows up as a default in the copy.
tlOpPencil ConfiguredPencil()
{
    tlOpPencil op;
    auto tool = setup_fixture::BallEndMillMM(4.0);
    // The speed is set on the tool and never on the operation. The 18000 expected later therefore
    // also shows that SetTool takes the speed over.
    tool->SetRPM(18000);
    op.SetTool(tool);
    op.SetTolerance(Dimension::FromMM(0.015));
    op.SetFeedRateMM(1200.5);
    op.SetPlungeRateMM(300.25);
    op.SetCutoutOnly(true);
    op.SetEnableArcFit(true);
    op.SetFullRetractsOnly(true);
    op.SetArcFitTolerance(Dimension::FromMM(0.05));
    op.SetEnabled(false);
    op.SetName(L"Corners");
    return op;
}

} // namespace

// ---- parameters and stored form -------------------------------------------------------

TEST(PencilOperation, NewOperationHasItsDefaults)
{
    tlOpPencil op;
    EXPECT_TRUE(op.IsDirty());
    EXPECT_TRUE(op.IsEnabled());
    EXPECT_TRUE(op.IsVisible());
    EXPECT_TRUE(op.Is3D());
    EXPECT_TRUE(op.IsNotRoughing());
    EXPECT_STREQ(op.GetTypeName(), "pencil");
    EXPECT_STREQ(op.GetDefaultsKey(), "pencilFinishDefaults");
    EXPECT_EQ(op.GetDefaultName(), L"Pencil Finish");
    // The defaults are round inch values: 5 inches is 127 mm, 2 inches is 50.8 mm, and the
    // tolerances of 0.0254 mm are a thousandth of an inch.
    EXPECT_NEAR(op.GetFeedRate().GetMM(), 5 * 25.4, 1e-9);
    EXPECT_NEAR(op.GetPlungeRate().GetMM(), 2 * 25.4, 1e-9);
    EXPECT_NEAR(op.GetTolerance().GetMM(), 0.0254, 1e-12);
    EXPECT_NEAR(op.GetArcFitTolerance().GetMM(), 0.0254, 1e-12);
    EXPECT_EQ(op.GetRPM(), 5000);
    EXPECT_FALSE(op.GetCutoutOnly());
    EXPECT_FALSE(op.GetEnableArcFit());
    EXPECT_FALSE(op.GetFullRetractsOnly());
    EXPECT_TRUE(op.GetToolConst());

    // The factory is asked with the same string that GetTypeName returns. The cast proves that it
    // made this class and not just some operation.
    const auto created = CMachineOp::Create("pencil");
    ASSERT_TRUE(created);
    EXPECT_NE(dynamic_cast<tlOpPencil*>(created.get()), nullptr);
}

TEST(PencilOperation, SettersAndTheirDirtyMarks)
{
    struct Case
    {
        std::string name;
        std::function<void(tlOpPencil&)> set;
        // The dirty state expected after the setter has run on an operation that was clean.
        bool dirty;
    };
    const std::vector<Case> cases = {
        {"cutout only", [](tlOpPencil& o) { o.SetCutoutOnly(true); }, true},
        {"arc fitting", [](tlOpPencil& o) { o.SetEnableArcFit(true); }, true},
        {"full retracts only", [](tlOpPencil& o) { o.SetFullRetractsOnly(true); }, true},
        {"tolerance", [](tlOpPencil& o) { o.SetTolerance(Dimension::FromMM(0.05)); }, true},
        {"a null tool still marks dirty", [](tlOpPencil& o) { o.SetTool(nullptr); }, true},
        {"feed rate", [](tlOpPencil& o) { o.SetFeedRateMM(900.0); }, false},
        {"spindle speed", [](tlOpPencil& o) { o.SetRPM(9000); }, false},
        {"clearing the results", [](tlOpPencil& o) { o.ClearResults(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpPencil op;
        // A new operation starts dirty. Without this, the cases expecting true would pass even if
        // the setter did nothing, and those expecting false would fail.
        op.ClearDirty();
        c.set(op);
        EXPECT_EQ(op.IsDirty(), c.dirty);
    }

    tlOpPencil op;
    const auto tool = op.GetToolConst();
    // A null tool is ignored and the current one stays, even though the call marks the operation
    // dirty, as the table above shows.
    op.SetTool(nullptr);
    EXPECT_EQ(op.GetToolConst(), tool);
    // Zero is raised to the smallest tolerance, 0.001 mm, instead of being stored or refused.
    op.SetTolerance(Dimension::FromMM(0.0));
    EXPECT_NEAR(op.GetTolerance().GetMM(), 0.001, 1e-12);
    auto fast = setup_fixture::BallEndMillMM(2.0);
    fast->SetRPM(21000);
    op.SetTool(fast);
    EXPECT_EQ(op.GetRPM(), 21000);
}

TEST(PencilOperation, CloneCopiesEveryParameter)
{
    const tlOpPencil op = ConfiguredPencil();
    const auto copy = std::dynamic_pointer_cast<tlOpPencil>(op.Clone());
    ASSERT_TRUE(copy);
    // A clone is an operation of its own and gets a new identity, unlike one read from JSON, which
    // keeps the stored one.
    EXPECT_NE(copy->GetUuid(), op.GetUuid());
    EXPECT_TRUE(copy->IsDirty());
    EXPECT_TRUE(copy->IsVisible());
    EXPECT_FALSE(copy->IsEnabled());
    EXPECT_EQ(copy->GetToolConst(), op.GetToolConst());
    EXPECT_EQ(copy->GetRPM(), 18000);
    EXPECT_TRUE(copy->GetCutoutOnly());
    EXPECT_TRUE(copy->GetEnableArcFit());
    EXPECT_TRUE(copy->GetFullRetractsOnly());
    EXPECT_NEAR(copy->GetArcFitTolerance().GetMM(), 0.05, 1e-12);
    EXPECT_NEAR(copy->GetTolerance().GetMM(), 0.015, 1e-12);
}

TEST(PencilOperation, JsonRoundTripKeepsEverySetting)
{
    // A locale with a decimal comma could turn 0.05 into 0,05 when numbers are written or read.
    // The assertion makes the test fail where no such locale can be set, instead of passing
    // without having tried it.
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    const tlOpPencil original = ConfiguredPencil();
    const json_value stored = original.ToJson();
    for (const char* key :
         {"type", "enabled", "tolerance", "plungerate", "feedrate", "rpm", "tool", "fullRetractsOnly",
          "enableArcFit", "cutoutOnly", "arcFitTolerance", "uuid", "description"})
        EXPECT_TRUE(stored.get(key).is_valid()) << key;
    const std::string text = PencilText(stored);
    EXPECT_NE(text.find("\"type\":\"pencil\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"arcFitTolerance\":0.05"), std::string::npos) << text;

    json_value parsed;
    ASSERT_TRUE(parsed.parse(text));
    const auto created = CMachineOp::CreateFromJson(parsed);
    ASSERT_TRUE(created);
    const auto* copy = dynamic_cast<const tlOpPencil*>(created.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetUuid(), original.GetUuid());
    EXPECT_EQ(copy->GetName(), L"Corners");
    EXPECT_TRUE(copy->IsDirty());
    EXPECT_NEAR(copy->GetTolerance().GetMM(), 0.015, 1e-12);
    EXPECT_NEAR(copy->GetFeedRate().GetMM(), 1200.5, 1e-9);
    EXPECT_NEAR(copy->GetPlungeRate().GetMM(), 300.25, 1e-9);
    EXPECT_NEAR(copy->GetArcFitTolerance().GetMM(), 0.05, 1e-12);
    EXPECT_EQ(copy->GetRPM(), 18000);
    EXPECT_TRUE(copy->GetCutoutOnly());
    EXPECT_TRUE(copy->GetEnableArcFit());
    EXPECT_TRUE(copy->GetFullRetractsOnly());
    EXPECT_FALSE(copy->IsEnabled());
    ASSERT_TRUE(copy->GetToolConst());
    EXPECT_NEAR(copy->GetToolConst()->GetDiameterMM(), 4.0, 1e-12);
    // Writing the copy again must give the same text, which also covers stored members that have
    // no expectation of their own above.
    EXPECT_EQ(PencilText(copy->ToJson()), text);
}

TEST(PencilOperation, ReadingKeepsUnusableValuesOutAndReportsMissingMembers)
{
    const json_value full = tlOpPencil().ToJson();
    struct Case
    {
        std::string name;
        std::string key;
        std::string replacement; // JSON text; empty removes the member
        // What FromJson should return, which is separate from the values it leaves behind: a junk
        // tool is accepted with true, yet the tool is then not valid.
        bool ok;
        std::function<void(const tlOpPencil&)> check;
    };
    // Replacements are parsed as JSON, so the inner quotes matter. A bare 1 is a number and
    // becomes a true flag, while "0.5" in quotes is a string: it is reported as a failure and the
    // tolerance stays at its default of 0.0254.
    const std::vector<Case> cases = {
        {"tolerance 0 is raised", "tolerance", "0", true,
         [](const tlOpPencil& o) { EXPECT_NEAR(o.GetTolerance().GetMM(), 0.001, 1e-12); }},
        {"flags as numbers are converted", "cutoutOnly", "1", true,
         [](const tlOpPencil& o) { EXPECT_TRUE(o.GetCutoutOnly()); }},
        {"missing feed rate", "feedrate", "", false, nullptr},
        {"missing cutout only", "cutoutOnly", "", false, nullptr},
        {"arc-fit tolerance as text is not converted", "arcFitTolerance", "\"0.5\"", false,
         [](const tlOpPencil& o) { EXPECT_NEAR(o.GetArcFitTolerance().GetMM(), 0.0254, 1e-12); }},
        {"missing description does not count", "description", "", true, nullptr},
        {"junk tool does not count", "tool", "\"junk\"", true,
         [](const tlOpPencil& o) { EXPECT_FALSE(o.GetToolConst()->IsValid()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value value;
        // Parsing the text anew gives each case its own document, so a member removed or replaced
        // in one case can't affect the next.
        ASSERT_TRUE(value.parse(PencilText(full)));
        if (c.replacement.empty()) {
            value.remove_member(c.key);
        } else {
            json_value v;
            ASSERT_TRUE(v.parse(c.replacement));
            value[c.key] = v;
        }
        tlOpPencil op;
        EXPECT_EQ(op.FromJson(value), c.ok);
        // Runs even when reading was expected to fail, since the members that could not be used
        // must still hold sensible values.
        if (c.check) c.check(op);
    }
}

// ---- calculation ----------------------------------------------------------------------------

TEST(PencilCalculation, FindsTheInsideCornersOfAPocketWithAnIsland)
{
    const setup_fixture::PocketPart part;
    const Mesh mesh = setup_fixture::PocketIslandMesh(part);
    // The stock is the block: the region leaves nothing outside the part.
    const PencilRun run = RunPencil(mesh, part.block);
    ASSERT_TRUE(run.ok);
    EXPECT_FALSE(run.op->IsDirty());
    // The test never sets this value. It follows from the run's tolerance, 2 * 0.02 = 0.04 mm, in
    // place of the default 0.0254.
    EXPECT_NEAR(run.op->GetArcFitTolerance().GetMM(), 2 * kPencilTolerance, 1e-12);

    // Where the ball sits in the corner between the floor and a wall: its
    // tip on the floor, one radius from the wall.
    const double R = kBall / 2.0;
    const std::vector<Point> onFloor = run.FeedPointsNear(part.floor, 0.1);
    ASSERT_GT(onFloor.size(), 20u);
    const double reach = 0.5;
    // First direction: no stray cuts on the floor. A point passes if it is about one radius from
    // either outline, so one 1.7 mm from the pocket wall is off by 0.2 and within reach.
    for (const Point& p : onFloor) {
        const double toPocket = std::abs(PencilDistanceToRect(p, part.pocket) - R);
        const double toIsland = std::abs(PencilDistanceToRect(p, part.island) - R);
        EXPECT_LT(std::min(toPocket, toIsland), reach) << test_output::Str(p);
    }
    // Both corners are followed all round, short of the rounded corners.
    auto straight = [&](std::vector<Point> pts, const tl::Bounds& r, double d) {
        // Drops points within 2 * R, here 3 mm, of a side in X and of a side in Y at once, which
        // happens only near a corner. The rectangle is moved by the same d as in AlongRect, so its
        // corners match those of the walked outline.
        std::erase_if(pts, [&](const Point& p) {
            const Point lo = r.GetMin() - Point(d, d, 0), hi = r.GetMax() + Point(d, d, 0);
            const bool nearX = std::min(std::abs(p.x - lo.x), std::abs(p.x - hi.x)) < 2 * R;
            const bool nearY = std::min(std::abs(p.y - lo.y), std::abs(p.y - hi.y)) < 2 * R;
            return nearX && nearY;
        });
        return pts;
    };
    // Second direction: no gaps. The tool centre runs inside the pocket but outside the island, so
    // the pocket outline shrinks by R and the island outline grows by R.
    EXPECT_EQ(
        Uncovered(straight(AlongRect(part.pocket, -R, part.floor, 1.0), part.pocket, -R), onFloor, reach), 0);
    EXPECT_EQ(Uncovered(straight(AlongRect(part.island, R, part.floor, 1.0), part.island, R), onFloor, reach),
              0);

    // None of these runs along the part's edge: cutout only keeps nothing.
    const PencilRun cutout = RunPencil(mesh, part.block, [](tlOpPencil& o) { o.SetCutoutOnly(true); });
    ASSERT_TRUE(cutout.ok);
    EXPECT_TRUE(cutout.op->GetMoves().empty());
}

TEST(PencilCalculation, OutlinePathsComeAfterThePencilPaths)
{
    const setup_fixture::PocketPart part;
    const Mesh mesh = setup_fixture::PocketIslandMesh(part);
    // Wider than the block, so there is room to cut around the part. With the stock equal to the
    // block, cutout only leaves no moves at all.
    const tl::Bounds stock(Point(-8, -8, 0), Point(68, 48, 20));
    const PencilRun run = RunPencil(mesh, stock);
    ASSERT_TRUE(run.ok);
    const std::vector<Point> feeds = run.FeedPoints();
    ASSERT_FALSE(feeds.empty());
    // The first feed is no deeper than the pocket floor and the last is at the block's foot, which
    // fixes the order of the two kinds of path. The second check also shows that an outline
    // exists; without one, the search below would leave an empty range and pass.
    EXPECT_GT(feeds.front().z, part.floor - 0.1);
    EXPECT_NEAR(feeds.back().z, 0.0, 0.1);
    // Once the outline starts, no pencil path follows.
    const auto firstOutline =
        std::find_if(feeds.begin(), feeds.end(), [](const Point& p) { return std::abs(p.z) < 0.1; });
    EXPECT_TRUE(std::none_of(firstOutline, feeds.end(),
                             [&](const Point& p) { return std::abs(p.z - part.floor) < 0.1; }));

    // Cutout only keeps the outline: every cut at the block's foot.
    const PencilRun cutout = RunPencil(mesh, stock, [](tlOpPencil& o) { o.SetCutoutOnly(true); });
    ASSERT_TRUE(cutout.ok);
    const std::vector<Point> outline = cutout.FeedPointsNear(0.0, 0.1);
    ASSERT_GT(outline.size(), 20u);
    EXPECT_TRUE(cutout.FeedPointsNear(part.floor, 0.1).empty());
    // The outline is cut with the ball's centre one radius, 1.5 mm, outside the block.
    for (const Point& p : outline)
        EXPECT_NEAR(PencilDistanceToRect(p, part.block), kBall / 2.0, 0.5) << test_output::Str(p);
}

TEST(PencilCalculation, FullRetractsOnlyNeverLinksOverTheSurface)
{
    const setup_fixture::PocketPart part;
    const Mesh mesh = setup_fixture::PocketIslandMesh(part);
    // Over the pocket floor at the link clearance (0.1 inch).
    const double linkZ = part.floor + 2.54;
    struct Case
    {
        std::string name;
        bool fullRetractsOnly;
        bool linksOverSurface;
    };
    for (const Case& c :
         std::vector<Case>{{"clearance links", false, true}, {"full retracts only", true, false}}) {
        SCOPED_TRACE(c.name);
        const PencilRun run =
            RunPencil(mesh, part.block, [&](tlOpPencil& o) { o.SetFullRetractsOnly(c.fullRetractsOnly); });
        ASSERT_TRUE(run.ok);
        // Without this check, a run that produced nothing would pass the full retracts case.
        ASSERT_FALSE(run.op->GetMoves().empty());
        // A link over the surface is a feed that stays at linkZ, so finding any such feed means
        // links were used. Rapids are not counted.
        EXPECT_EQ(run.FeedPointsNear(linkZ, 0.01).empty(), !c.linksOverSurface);
    }
}

TEST(PencilCalculation, SmoothPartsWithoutCreasesGiveNoPencilPaths)
{
    // A low dome: no concave bend anywhere on the stock.
    const Mesh mesh = droptest::SphereMesh(Point(0, 0, -20), 25.0, 24, 48);
    // The sphere's top is at -20 + 25 = 5, the top of the stock. At height 0 its radius is 15,
    // while the stock's corners are about 14.1 from the centre, so the dome covers the whole stock
    // and its foot adds no corner.
    const PencilRun run = RunPencil(mesh, tl::Bounds(Point(-10, -10, 0), Point(10, 10, 5)));
    // Finding no crease is a valid result: the run succeeds, the operation becomes clean, and the
    // list of moves is just empty.
    ASSERT_TRUE(run.ok);
    EXPECT_FALSE(run.op->IsDirty());
    EXPECT_TRUE(run.op->GetMoves().empty());
}

TEST(PencilCalculation, NeverCutsIntoTheNamedParts)
{
    const setup_fixture::PocketPart pocket;
    struct Case
    {
        std::string name;
        Mesh mesh;
        tl::Bounds stock;
    };
    // The stock reaches 5 to 6 mm past the sphere, cone and box, leaving room to cut around these
    // shapes, which have no pocket to follow.
    const std::vector<Case> cases = {
        {"sphere", droptest::SphereMesh(Point(0, 0, 0), 10.0, 24, 48),
         tl::Bounds(Point(-15, -15, 0), Point(15, 15, 10))},
        {"cone", droptest::ConeMesh(Point(0, 0, 0), 10.0, 12.0, 48),
         tl::Bounds(Point(-15, -15, 0), Point(15, 15, 12))},
        {"sharp box", droptest::BoxMesh(Point(-8, -5, 0), Point(8, 5, 6)),
         tl::Bounds(Point(-14, -11, 0), Point(14, 11, 6))},
        {"pocket with an island", setup_fixture::PocketIslandMesh(pocket),
         tl::Bounds(Point(-6, -6, 0), Point(66, 46, 20))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PencilRun run = RunPencil(c.mesh, c.stock);
        ASSERT_TRUE(run.ok);
        ASSERT_FALSE(run.segments.empty());
        // The checker gets the body of the tool the operation really used and walks all recorded
        // segments, links and retracts included.
        const gouge::Report report = gouge::Checker(c.mesh, gouge::BodyOf(*run.op->GetToolConst()))
                                         .Walk(run.segments, kPencilTolerance);
        // A walk that sampled nothing would report no gouge, so the depth below only means
        // something once this holds.
        EXPECT_GT(report.samples, 0);
        // The cutter may go into the part by the tolerance; the extra 1e-6 only absorbs rounding.
        EXPECT_LE(report.worst, kPencilTolerance + 1e-6) << report.Describe();
    }
}

TEST(PencilCalculation, NeverFeedsDownTheSideOfAWall)
{
    // In each pocket corner the crease along the top edges of the two walls
    // ends a net cell from the start of the floor path and a wall's height
    // above it. There the cutter rests on a wall's top edge, less than its
    // radius from the wall, so a straight feed down to the floor path runs
    // inside that wall. The tracer put both ends into one path (6 mm at
    // 0.01); the direct link joined the two paths (3 mm at 0.05 going down,
    // 5 mm at 0.025 coming up).
    const setup_fixture::PocketPart part;
    const Mesh mesh = setup_fixture::PocketIslandMesh(part);
    struct Case
    {
        std::string name;
        double ball;
        // Used twice: as the operation's own tolerance and as the gouge depth allowed for that
        // case.
        double tolerance;
    };
    const std::vector<Case> cases = {
        {"traced across the corner", 6.0, 0.01},
        {"linked down the corner", 3.0, 0.05},
        {"linked up the corner", 5.0, 0.025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PencilRun run = RunPencil(mesh, part.block, [&](tlOpPencil& o) {
            o.SetTool(setup_fixture::BallEndMillMM(c.ball));
            o.SetTolerance(Dimension::FromMM(c.tolerance));
        });
        ASSERT_TRUE(run.ok);
        // The floor path must be there, since leaving it out would also avoid any gouge in the
        // corner.
        ASSERT_GT(run.FeedPointsNear(part.floor, 0.1).size(), 20u);
        const gouge::Report report =
            gouge::Checker(mesh, gouge::BodyOf(*run.op->GetToolConst())).Walk(run.segments, c.tolerance);
        EXPECT_LE(report.worst, c.tolerance + 1e-6) << report.Describe();
    }
}

TEST(PencilCalculation, ReadWithoutToolFailsAndKeepsTheMoves)
{
    const setup_fixture::PocketPart part;
    const Mesh mesh = setup_fixture::PocketIslandMesh(part);
    PencilRun run = RunPencil(mesh, part.block);
    ASSERT_TRUE(run.ok);
    // A copy of the list, so the comparison at the end would notice if the failed run changed the
    // operation's moves.
    const auto moves = run.op->GetMoves();
    ASSERT_FALSE(moves.empty());

    json_value value = run.op->ToJson();
    value.remove_member("tool");
    // Reading a document without a tool leaves the operation unable to calculate, although it had
    // a working tool before.
    run.op->FromJson(value);
    // A missing tool stops the run before the old moves are dropped. A cancelled run differs: it
    // leaves the list empty.
    EXPECT_FALSE(run.op->Calculate(run.setup.geometry, run.setup.net, run.setup.box, run.setup.region,
                                   Point(), tl::make_progress()));
    EXPECT_TRUE(run.op->IsDirty());
    EXPECT_EQ(run.op->GetMoves(), moves);
}

TEST(PencilCalculation, CancelledRunIsNotSuccess)
{
    const setup_fixture::PocketPart part;
    const Mesh mesh = setup_fixture::PocketIslandMesh(part);
    PencilRun run = RunPencil(mesh, part.block);
    ASSERT_TRUE(run.ok);
    ASSERT_FALSE(run.op->GetMoves().empty());

    const auto killed = tl::make_progress();
    // Killed before the call, so this covers a cancel that is already pending when the calculation
    // starts.
    killed->kill();
    EXPECT_FALSE(run.op->Calculate(run.setup.geometry, run.setup.net, run.setup.box, run.setup.region,
                                   Point(), killed));
    EXPECT_TRUE(run.op->IsDirty());
    EXPECT_TRUE(run.op->GetMoves().empty());

    // Killed once under way, with the net of the first run reused.
    ASSERT_TRUE(run.op->Calculate(run.setup.geometry, run.setup.net, run.setup.box, run.setup.region, Point(),
                                  tl::make_progress()));
    const auto progress = tl::make_progress();
    // Uses the text lookup as a hook: when the calculation asks for this step's text, the progress
    // is killed in mid-run. If the step were renamed, the kill would never happen and the run
    // would succeed, failing the test. The lambda refers to progress, which is declared first and
    // so outlives the hook.
    ScopedTranslation killOnChild([&](const std::string& text) {
        if (text == "Offsetting Surface") progress->kill();
        return std::wstring(text.begin(), text.end());
    });
    EXPECT_FALSE(run.op->Calculate(run.setup.geometry, run.setup.net, run.setup.box, run.setup.region,
                                   Point(), progress));
    EXPECT_TRUE(run.op->IsDirty());
    EXPECT_TRUE(run.op->GetMoves().empty());
}

TEST(PencilCalculation, OutputWritesOnlyWhenEnabledAndVisible)
{
    const setup_fixture::PocketPart part;
    const PencilRun run = RunPencil(setup_fixture::PocketIslandMesh(part), part.block);
    ASSERT_TRUE(run.ok);
    test_output::CommentingOutput out;
    EXPECT_TRUE(run.op->Output(&out, tl::make_progress()));
    ASSERT_FALSE(out.calls.empty());
    // The operation was never named, so the comment that opens the output carries the default
    // name.
    EXPECT_EQ(out.calls.front(), "Comment 'Pencil Finish'");

    // Switching arc fitting changes the stored form, not the moves.
    const auto moves = run.op->GetMoves();
    run.op->SetEnableArcFit(true);
    EXPECT_TRUE(run.op->IsDirty());
    EXPECT_EQ(run.op->GetMoves(), moves);

    // A disabled operation still has its moves but writes no call at all, and Output returns true:
    // being skipped is not an error.
    run.op->SetEnabled(false);
    test_output::CommentingOutput silent;
    EXPECT_TRUE(run.op->Output(&silent, tl::make_progress()));
    EXPECT_TRUE(silent.calls.empty());
}
