/*
 * Exercises a drilling operation from its stored hole locations to the cycles it writes. Locations
 * are added in model coordinates; Calculate moves them into the program frame, keeps those inside
 * the region and orders them, and Output then writes a comment followed by a rapid, a drill cycle
 * and a retract for each hole. A recorder takes those calls as text, so tests compare whole
 * sequences or read the order from the rapids. Output replays the last calculation, so a test
 * calculates again after a change that marks the operation dirty. Further tests cover names,
 * cancelling, cloning and the JSON form.
 */
#include "camlib/ops/tlOpDrilling.h"

#include "core/test_locale.h"
#include "paths/recording_output.h"

#include "camlib/ops/OpRegistry.h"
#include "camlib/paths/MachineRegion.h"
#include "camlib/tools/CTool.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"
#include "tl/geometry/Transform.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using test_output::CommentingOutput;

// Records drill cycles apart from plain plunges, and can cancel the run at
// its first rapid.
class DrillRecorder : public CommentingOutput
{
public:
    // The number is written in its shortest form, so -8.0 is recorded as "Drill -8", the form the
    // expected sequences use.
    void Drill(double z) override { calls.push_back(fmt::format("Drill {}", z)); }
    void RapidXY(Point p) override
    {
        // The base class records the move before the kill, so the rapid that triggers a cancel
        // still appears in the calls.
        CommentingOutput::RapidXY(p);
        rapids.push_back(p);
        if (killOnRapid) killOnRapid->kill();
    }

    // The points are kept beside the text so that coordinates can be compared as numbers.
    std::vector<Point> rapids;
    // Null lets the run go through. To cancel, it must be the same progress object that is handed
    // to Output, because that is the one the operation watches.
    std::shared_ptr<tl::progress> killOnRapid;
};

// The hook is global, so it has to be removed even when a test ends early, or later tests would
// see translated names. The destructor installs an empty hook rather than the previous one, so two
// of these must not be nested.
struct ScopedTranslation
{
    explicit ScopedTranslation(tl::TranslationHook hook) { tl::SetTranslationHook(std::move(hook)); }
    ~ScopedTranslation() { tl::SetTranslationHook({}); }
};

MachineRegion::Polylines Square(double lo, double hi)
{
    // The fifth point repeats the first to close the outline.
    const CPolylinef square(Pointf(Point(lo, lo, 0)), Pointf(Point(hi, lo, 0)), Pointf(Point(hi, hi, 0)),
                            Pointf(Point(lo, hi, 0)), Pointf(Point(lo, lo, 0)));
    return MachineRegion::Polylines(std::vector<CPolylinef>{square});
}

// Drilling needs neither of the two leading pointers nor a filled box, so only the region, the
// zero and the progress vary. The default progress is created anew for each call, so a cancelled
// one does not leak into the next calculation.
bool Calculate(tlOpDrilling& op, const MachineRegion::Polylines& region, Point zero = Point(0, 0, 0),
               std::shared_ptr<tl::progress> progress = tl::make_progress())
{
    return op.Calculate(nullptr, nullptr, tl::Bounds(), region, zero, progress);
}

// Expects the output to run to its end, so it does not suit cancelled output. The result has one
// comment and three calls per hole: 4 entries for one hole, 7 for two.
std::vector<std::string> Written(tlOpDrilling& op)
{
    DrillRecorder out;
    EXPECT_TRUE(op.Output(&out, tl::make_progress()));
    return out.calls;
}

// The XY order in which the holes are drilled, read from the output.
std::vector<std::string> DrilledXY(tlOpDrilling& op)
{
    std::vector<std::string> order;
    DrillRecorder out;
    op.Output(&out, tl::make_progress());
    // Searching backwards from position 0 tests for the prefix alone. "RapidXY " has 8 characters,
    // so cutting them off leaves the point, such as "(1, 0, -1)".
    for (const std::string& call : out.calls)
        if (call.rfind("RapidXY", 0) == 0) order.push_back(call.substr(8));
    return order;
}

std::shared_ptr<CTool> MetricDrill(double shaftMM, int rpm)
{
    auto tool = std::make_shared<CTool>();
    // Unit 1 makes the lengths that follow millimetres, which is why a 6.35 shaft reads back as
    // 6.35 mm.
    tool->SetUnits(1);
    tool->SetToolNumber(7);
    tool->SetDiameter(shaftMM);
    tool->SetShaftDiameter(shaftMM);
    tool->SetFluteLength(30);
    tool->SetOverallLength(70);
    tool->SetTaperAngle(0);
    tool->SetRPM(rpm);
    return tool;
}

std::string Compact(const json_value& value)
{
    std::string text;
    value.write_compact(text);
    return text;
}

} // namespace

TEST(tlOpDrilling, NewOperationAndItsSetters)
{
    tlOpDrilling op;
    EXPECT_STREQ(op.GetTypeName(), "drilling");
    EXPECT_STREQ(op.GetDefaultsKey(), "drillingDefaults");
    EXPECT_TRUE(op.IsNotRoughing());
    EXPECT_TRUE(op.IsDirty());
    EXPECT_TRUE(op.IsEnabled());
    EXPECT_TRUE(op.IsVisible());
    EXPECT_FALSE(op.IsSpotDrill());
    EXPECT_FALSE(op.GetTool());
    EXPECT_TRUE(op.GetLocations().empty());
    EXPECT_EQ(op.GetRPM(), 5000);
    EXPECT_DOUBLE_EQ(op.GetPlungeRate().GetMM(), 25.4);
    EXPECT_DOUBLE_EQ(op.GetFeedRate().GetMM(), 25.4);
    EXPECT_DOUBLE_EQ(op.GetTolerance().GetMM(), 0.0254);

    // Rates, speed and flags leave a calculated operation clean.
    op.AddLocation(1, 1, -2);
    ASSERT_TRUE(Calculate(op, Square(0, 10)));
    ASSERT_FALSE(op.IsDirty());
    // Feed and plunge rate are one value in this operation: setting either is seen through the
    // other.
    op.SetFeedRateMM(300);
    EXPECT_DOUBLE_EQ(op.GetPlungeRate().GetMM(), 300);
    op.SetPlungeRateMM(250);
    EXPECT_DOUBLE_EQ(op.GetFeedRate().GetMM(), 250);
    op.SetRPM(1200);
    op.SetEnabled(false);
    op.SetEnabled(true);
    op.SetVisible(false);
    op.SetVisible(true);
    EXPECT_TRUE(op.SetRegion(Square(100, 200)));
    op.ClearRegion();
    EXPECT_FALSE(op.IsDirty());
    // One hole still gives the comment and its three calls, so the moves survived the changes
    // above.
    EXPECT_EQ(Written(op).size(), 4u);

    struct Case
    {
        std::string name;
        std::function<void(tlOpDrilling&)> change;
    };
    // The cases run on the same operation and build on each other: "no tool" takes away the tool
    // the case before it set, so their order matters.
    const std::vector<Case> shaping = {
        {"tool", [](tlOpDrilling& o) { o.SetTool(MetricDrill(5, 3000)); }},
        {"no tool", [](tlOpDrilling& o) { o.SetTool(nullptr); }},
        {"tolerance", [](tlOpDrilling& o) { o.SetTolerance(Dimension::FromMM(0.05)); }},
        {"location", [](tlOpDrilling& o) { o.AddLocation(2, 2, -1); }},
        {"spot drill", [](tlOpDrilling& o) { o.SetSpotDrill(true); }},
    };
    for (const Case& c : shaping) {
        SCOPED_TRACE(c.name);
        // Calculating before each change makes the operation clean again; otherwise the first case
        // would leave it dirty and the rest would pass without proving anything.
        ASSERT_TRUE(Calculate(op, Square(0, 10)));
        c.change(op);
        EXPECT_TRUE(op.IsDirty());
    }

    // Setting a tool copies its speed into the operation. A later SetRPM overrides that copy, and
    // removing the tool leaves the speed as it was.
    op.SetTool(MetricDrill(5, 3000));
    EXPECT_EQ(op.GetRPM(), 3000);
    op.SetRPM(800);
    op.SetTool(nullptr);
    EXPECT_EQ(op.GetRPM(), 800);
    // Half a micron is raised to the lower limit of 0.001 mm.
    op.SetTolerance(Dimension::FromMM(0.0005));
    EXPECT_DOUBLE_EQ(op.GetTolerance().GetMM(), 0.001);
}

TEST(tlOpDrilling, DefaultNames)
{
    // With a decimal comma active, a name formatted through the C locale would read "6,350 Drill".
    tl::test::ScopedCommaLocale comma;
    ASSERT_TRUE(comma.active());
    // The brackets show which names went through translation: the fixed words do, while a name
    // built from a shaft size comes out without them. Widening the text character by character is
    // enough here because it is plain ASCII.
    const ScopedTranslation translation(
        [](const std::string& t) { return L"[" + std::wstring(t.begin(), t.end()) + L"]"; });

    // The default tool measures in inches, so a shaft of 0.25 must show as 0.250 and not be
    // converted to 6.350.
    auto inchDrill = CTool::MakeDefault();
    inchDrill->SetShaftDiameter(0.25);
    struct Case
    {
        std::string name;
        std::shared_ptr<CTool> tool;
        bool spot;
        std::wstring expected;
    };
    const std::vector<Case> cases = {
        {"millimetre shaft", MetricDrill(6.35, 5000), false, L"6.350 Drill"},
        {"inch shaft in its own unit", inchDrill, false, L"0.250 Drill"},
        {"spot drill", MetricDrill(6.35, 5000), true, L"[Spot Drill]"},
        {"no tool", nullptr, false, L"[Drill]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpDrilling op;
        op.SetTool(c.tool);
        op.SetSpotDrill(c.spot);
        EXPECT_EQ(op.GetDefaultName(), c.expected);
        // No name was set, so GetName falls back to the default one.
        EXPECT_EQ(op.GetName(), c.expected);
    }
}

TEST(tlOpDrilling, DrillingOrder)
{
    struct Case
    {
        std::string name;
        std::vector<Point2d> holes;
        std::vector<std::string> order;
    };
    // The first hole is found by a scan that moves on only to a hole that is strictly lower and
    // not further right, so (0, 5) does not displace (5, 0). After that a later hole moves forward
    // only when it is strictly nearer to the hole before: (1, 0) and (-1, 0) are both 1 away from
    // (0, 0) and keep their given order.
    const std::vector<Case> cases = {
        {"first stays, nearest next", {{0, 0}, {10, 0}, {1, 0}}, {"(0, 0, -1)", "(1, 0, -1)", "(10, 0, -1)"}},
        {"lower left first", {{5, 5}, {0, 0}}, {"(0, 0, -1)", "(5, 5, -1)"}},
        {"higher to the left is not first", {{5, 0}, {0, 5}}, {"(5, 0, -1)", "(0, 5, -1)"}},
        {"straight below is first", {{5, 0}, {5, -1}}, {"(5, -1, -1)", "(5, 0, -1)"}},
        {"equally near does not swap",
         {{0, 0}, {1, 0}, {-1, 0}},
         {"(0, 0, -1)", "(1, 0, -1)", "(-1, 0, -1)"}},
        {"shuffled row",
         {{0, 0}, {9, 0}, {5, 0}, {2, 0}, {7, 0}},
         {"(0, 0, -1)", "(2, 0, -1)", "(5, 0, -1)", "(7, 0, -1)", "(9, 0, -1)"}},
        // The first-hole scan moves only to a hole strictly lower: (0, 0) is
        // not lower than (3, 0), so (3, 0) starts.
        {"start found by the scan, not the lowest leftmost",
         {{3, 3}, {0, 3}, {3, 0}, {0, 0}, {1, 0}},
         {"(3, 0, -1)", "(1, 0, -1)", "(0, 0, -1)", "(0, 3, -1)", "(3, 3, -1)"}},
        {"single hole", {{4, 4}}, {"(4, 4, -1)"}},
        {"no hole", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpDrilling op;
        for (const Point2d& p : c.holes) op.AddLocation(p.x, p.y, -1);
        // The region covers every hole in the table, so a missing one would point to the ordering
        // and not to clipping.
        ASSERT_TRUE(Calculate(op, Square(-20, 20)));
        EXPECT_EQ(DrilledXY(op), c.order);
        // The ordering must work on a copy: the stored locations keep the sequence in which they
        // were added.
        ASSERT_EQ(op.GetLocations().size(), c.holes.size());
        for (std::size_t i = 0; i < c.holes.size(); ++i) {
            EXPECT_EQ(op.GetLocations()[i].x, c.holes[i].x);
            EXPECT_EQ(op.GetLocations()[i].y, c.holes[i].y);
        }
    }
}

// The visiting order written out literally: the first-hole scan, then
// rescans from the start after every swap until a scan swaps nothing.
std::vector<Point2d> ReferenceOrder(std::vector<Point2d> w)
{
    const std::size_t n = w.size();
    // Nothing to order, and the swap of the first element below would be out of range for an empty
    // list.
    if (n < 2) return w;
    std::size_t best = 0;
    // The comparison is against the best hole so far, not the first one, so the result depends on
    // the input order. Equal X is accepted, equal Y is not.
    for (std::size_t j = 1; j < n; ++j)
        if (w[best].x >= w[j].x && w[best].y > w[j].y) best = j;
    std::swap(w[0], w[best]);
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // Ending this loop after a swap makes the next scan start again at k = 1. It finishes
        // because a swap strictly shortens the distance at k and leaves the holes before k alone.
        for (std::size_t k = 1; k < n && !swapped; ++k) {
            const double d = w[k - 1].Distance(w[k]);
            // The first nearer hole is taken, not the nearest. For the row 0, 9, 5, 2, 7 the swaps
            // give 0 5 9 2 7, then 0 2 9 5 7, then 0 2 5 9 7, and finally 0 2 5 7 9. With ties
            // this can lead to another order than picking the nearest hole directly.
            for (std::size_t l = k + 1; l < n; ++l) {
                if (w[k - 1].Distance(w[l]) < d) {
                    std::swap(w[k], w[l]);
                    swapped = true;
                    break;
                }
            }
        }
    }
    return w;
}

// Scattered and grid patterns (the grid full of equal distances): the
// written order is the literal one, and every hole is, among itself and
// those after it, the nearest to the one before.
TEST(tlOpDrilling, OrderMatchesTheLiteralRescanOnPatterns)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Even seeds give grids and odd ones scattered points, three patterns of each.
        const bool grid = seed % 2 == 0;
        std::uniform_int_distribution<int> cell(0, 7);
        std::uniform_real_distribution<double> spot(0.0, 50.0);
        std::vector<Point2d> holes;
        tlOpDrilling op;
        for (int i = 0; i < 45; ++i) {
            // Multiples of 2.5 and of 1/64 in this range have exact binary forms, so the
            // coordinates can be compared for equality later. The grid has only 64 positions for
            // 45 holes, so the same spot may be drawn twice, which gives distances of zero.
            const Point2d p =
                grid ? Point2d(cell(random) * 2.5, cell(random) * 2.5)
                     : Point2d(std::round(spot(random) * 64) / 64, std::round(spot(random) * 64) / 64);
            holes.push_back(p);
            op.AddLocation(p.x, p.y, -3);
        }
        ASSERT_TRUE(Calculate(op, Square(-1, 100)));
        DrillRecorder out;
        ASSERT_TRUE(op.Output(&out, tl::make_progress()));
        std::vector<Point2d> drilled;
        // With the zero at the origin the rapids carry the model's own coordinates and can be
        // compared with the holes directly.
        for (const Point& p : out.rapids) drilled.emplace_back(p.x, p.y);

        const std::vector<Point2d> expected = ReferenceOrder(holes);
        ASSERT_EQ(drilled.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(drilled[i].x, expected[i].x) << "hole " << i;
            EXPECT_EQ(drilled[i].y, expected[i].y) << "hole " << i;
        }
        // This property does not rely on ReferenceOrder, so it would also catch a mistake made in
        // both versions. Equal distances are allowed because a tie does not cause a swap.
        for (std::size_t k = 1; k < drilled.size(); ++k)
            for (std::size_t l = k + 1; l < drilled.size(); ++l)
                EXPECT_LE(drilled[k - 1].Distance(drilled[k]), drilled[k - 1].Distance(drilled[l]));
    }
}

TEST(tlOpDrilling, MovesInTheProgramFrameInsideTheRegion)
{
    tlOpDrilling op;
    op.AddLocation(15, 25, -3);
    op.AddLocation(40, 40, -3);
    op.AddLocation(12, 22, 0.5);
    // The zero is subtracted first and the region is tested in the program frame. (15, 25, -3)
    // becomes (5, 5, -8) and (12, 22, 0.5) becomes (2, 2, -4.5), both inside 0..10; (40, 40)
    // becomes (30, 20) and is dropped. (2, 2) is lower and further left, so it is drilled first.
    ASSERT_TRUE(Calculate(op, Square(0, 10), Point(10, 20, 5)));
    EXPECT_FALSE(op.IsDirty());
    const std::vector<std::string> expected = {
        "Comment 'Drilling'",
        "RapidXY (2, 2, -4.5)",
        "Drill -4.5",
        "Retract",
        "RapidXY (5, 5, -8)",
        "Drill -8",
        "Retract",
    };
    EXPECT_EQ(Written(op), expected);
    // The stored locations stay in model coordinates and still include the hole the region left
    // out, so another setup or region can use them.
    ASSERT_EQ(op.GetLocations().size(), 3u);
    EXPECT_EQ(op.GetLocations()[1].x, 40);
    EXPECT_EQ(op.GetLocations()[0].z, -3);

    op.SetSpotDrill(true);
    ASSERT_TRUE(Calculate(op, Square(0, 10), Point(10, 20, 5)));
    EXPECT_EQ(Written(op).front(), "Comment 'Spot Drilling'");

    // Finding no hole in the region is a valid result, not a failure: the operation becomes clean
    // and writes only its comment. An empty region likewise lets no hole through.
    ASSERT_TRUE(Calculate(op, Square(100, 110)));
    EXPECT_FALSE(op.IsDirty());
    EXPECT_EQ(Written(op), std::vector<std::string>{"Comment 'Spot Drilling'"});
    ASSERT_TRUE(Calculate(op, MachineRegion::Polylines()));
    EXPECT_EQ(Written(op).size(), 1u);
}

// A location is the bottom of a cycle straight down the model's Z into a
// hole that opens upwards. It goes through the setup's whole frame, not only
// its origin; a setup whose cutter comes down another axis (the bottom setup
// of a flip job, a quarter turn of a 4th axis) has no hole of it open
// towards the cutter and drills nothing: the spot shifted by the origin
// alone would lie beside the hole, in solid material or in the air.
TEST(tlOpDrilling, LocationsGoThroughTheSetupsWholeFrame)
{
    const Point origin(10, 20, 5);
    struct Case
    {
        std::string name;
        CProgramZero zero;
        std::vector<std::string> expected;
    };
    // From the origin the hole lies at (5, 5, -8). The quarter turn has X along (0, 1, 0) and Y
    // along (-1, 0, 0), so the new coordinates are 5 and -5 with Z unchanged. Turned over about X
    // the hole would land at (5, -5), which is inside the region, so it is the direction of Z that
    // rules it out and not the clipping.
    const std::vector<Case> cases = {
        {"shifted only",
         CProgramZero::FromOrigin(origin),
         {"Comment 'Drilling'", "RapidXY (5, 5, -8)", "Drill -8", "Retract"}},
        {"turned a quarter about Z",
         CProgramZero::FromAxes(origin, Point(0, 1, 0), Point(-1, 0, 0)),
         {"Comment 'Drilling'", "RapidXY (5, -5, -8)", "Drill -8", "Retract"}},
        {"turned over about X",
         CProgramZero::FromAxes(origin, Point(1, 0, 0), Point(0, -1, 0)),
         {"Comment 'Drilling'"}},
        {"indexed a quarter turn about X", CProgramZero::FromAngle(90, origin), {"Comment 'Drilling'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlOpDrilling op;
        op.AddLocation(15, 25, -3);
        // Passes the full transform, where the plain Calculate takes only an origin and could not
        // express a turn.
        ASSERT_TRUE(op.CalculateInFrame(nullptr, nullptr, tl::Bounds(), Square(-10, 10),
                                        c.zero.GetTransform(), tl::make_progress()));
        EXPECT_FALSE(op.IsDirty());
        EXPECT_EQ(Written(op), c.expected);
        ASSERT_EQ(op.GetLocations().size(), 1u);
        EXPECT_EQ(op.GetLocations()[0].y, 25);
    }
}

TEST(tlOpDrilling, CancelledCalculationStaysDirtyWithoutMoves)
{
    tlOpDrilling op;
    op.AddLocation(1, 1, -2);
    op.AddLocation(3, 1, -2);
    ASSERT_TRUE(Calculate(op, Square(0, 10)));
    ASSERT_EQ(Written(op).size(), 7u);

    auto progress = tl::make_progress();
    // The progress is cancelled before the calculation starts. The earlier successful run left
    // moves behind, so the lone comment below shows that they were dropped and not kept as a stale
    // result.
    progress->kill();
    EXPECT_FALSE(Calculate(op, Square(0, 10), Point(0, 0, 0), progress));
    EXPECT_TRUE(op.IsDirty());
    EXPECT_EQ(Written(op), std::vector<std::string>{"Comment 'Drilling'"});
}

TEST(tlOpDrilling, OutputStopsOnCancelAndSkipsDisabledOrHidden)
{
    tlOpDrilling op;
    op.AddLocation(1, 1, -2);
    op.AddLocation(3, 1, -2);
    ASSERT_TRUE(Calculate(op, Square(0, 10)));

    DrillRecorder out;
    out.killOnRapid = tl::make_progress();
    // The recorder cancels the same progress that Output is given, so the run stops between the
    // rapid and its drill cycle, and Output reports false.
    EXPECT_FALSE(op.Output(&out, out.killOnRapid));
    EXPECT_EQ(out.calls, (std::vector<std::string>{"Comment 'Drilling'", "RapidXY (1, 1, -2)"}));

    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        op.SetEnabled(enabled);
        // The two flags are set opposite to each other, so each pass of the loop has one reason
        // for skipping: first disabled but visible, then enabled but hidden.
        op.SetVisible(!enabled);
        DrillRecorder quiet;
        auto progress = tl::make_progress();
        EXPECT_TRUE(op.Output(&quiet, progress));
        EXPECT_TRUE(quiet.calls.empty());
        tl::progress::name_ptr name;
        // Skipped work must still count as finished, or the overall progress would stop short of
        // the end.
        EXPECT_DOUBLE_EQ(progress->fraction(name), 1.0);
    }
}

TEST(tlOpDrilling, CloneKeepsIdAndParametersWithoutMoves)
{
    tlOpDrilling op;
    op.SetName(L"Holes A");
    op.SetTool(MetricDrill(4, 4000));
    op.SetPlungeRateMM(120);
    op.SetSpotDrill(true);
    op.AddLocation(1, 2, -3);
    ASSERT_TRUE(Calculate(op, Square(0, 10)));

    const auto cloned = op.Clone();
    auto* copy = dynamic_cast<tlOpDrilling*>(cloned.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetUuid(), op.GetUuid());
    EXPECT_EQ(copy->GetName(), L"Holes A");
    // The clone shares the tool object with its source instead of copying it.
    EXPECT_EQ(copy->GetTool(), op.GetTool());
    EXPECT_EQ(copy->GetRPM(), 4000);
    EXPECT_DOUBLE_EQ(copy->GetPlungeRate().GetMM(), 120);
    EXPECT_TRUE(copy->IsSpotDrill());
    // Moves are not cloned, so the copy writes only its comment until it is calculated itself.
    EXPECT_EQ(Written(*copy), std::vector<std::string>{"Comment 'Spot Drilling'"});
    // Adding to the copy shows that the hole lists are separate: the original keeps its single
    // hole and the moves calculated for it.
    copy->AddLocation(5, 5, -1);
    EXPECT_EQ(op.GetLocations().size(), 1u);
    EXPECT_EQ(Written(op).size(), 4u);
}

// Written as a job file writes it (indented text under a comma locale),
// parsed and read back through the registry: the settings and the holes
// come back and the operation drills again.
TEST(tlOpDrilling, StoredFormRoundTripKeepsTheHoles)
{
    tl::test::ScopedCommaLocale comma;
    ASSERT_TRUE(comma.active());

    tlOpDrilling op;
    op.SetTool(MetricDrill(6.35, 1800));
    // Differs from the tool's 1800 on purpose. Setting a tool copies its speed, so loading must
    // not let the tool's value replace the stored one.
    op.SetRPM(2400);
    op.SetPlungeRateMM(152.4);
    op.SetTolerance(Dimension::FromMM(0.02));
    op.SetEnabled(false);
    op.SetSpotDrill(true);
    op.SetName(L"Spot M6 \u00e4");
    // The holes cover a fraction that a comma locale would write as "12,125", a very small value,
    // and a bottom above zero.
    op.AddLocation(12.125, -3.5, -8.25);
    op.AddLocation(0.000125, 100.5, 2);
    op.AddLocation(-7, 7, -0.5);

    const json_value stored = op.ToJson();
    // Feed and plunge share one value, so only the plunge rate is stored. The enabled flag is not
    // written as a JSON boolean.
    EXPECT_FALSE(stored.has_member("feedrate"));
    EXPECT_FALSE(stored.get("enabled").is_bool());
    std::string text;
    ASSERT_TRUE(stored.write(text));
    EXPECT_EQ(text.find("12,125"), std::string::npos);
    json_value parsed;
    ASSERT_TRUE(parsed.parse(text));

    const auto read = CMachineOp::CreateFromJson(parsed);
    ASSERT_TRUE(read);
    auto* back = dynamic_cast<tlOpDrilling*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsDirty());
    EXPECT_EQ(back->GetUuid(), op.GetUuid());
    EXPECT_EQ(back->GetName(), L"Spot M6 \u00e4");
    EXPECT_EQ(back->GetRPM(), 2400);
    EXPECT_NEAR(back->GetPlungeRate().GetMM(), 152.4, 1e-6);
    EXPECT_NEAR(back->GetTolerance().GetMM(), 0.02, 1e-6);
    EXPECT_FALSE(back->IsEnabled());
    EXPECT_TRUE(back->IsSpotDrill());
    ASSERT_TRUE(back->GetTool());
    EXPECT_TRUE(back->GetTool()->Equals(*op.GetTool()));
    EXPECT_NEAR(back->GetTool()->GetShaftDiameterMM(), 6.35, 1e-6);
    ASSERT_EQ(back->GetLocations().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(back->GetLocations()[i].x, op.GetLocations()[i].x, 1e-6);
        EXPECT_NEAR(back->GetLocations()[i].y, op.GetLocations()[i].y, 1e-6);
        EXPECT_NEAR(back->GetLocations()[i].z, op.GetLocations()[i].z, 1e-6);
    }
    // Equal text after a second writing also covers stored members that are not compared above.
    EXPECT_EQ(Compact(back->ToJson()), Compact(stored));

    // The operation was stored disabled, and a disabled one writes nothing, so it has to be
    // enabled before its output can be checked.
    back->SetEnabled(true);
    // Of the three holes, 12.125 lies outside in X and 100.5 in Y, which leaves (-7, 7).
    ASSERT_TRUE(Calculate(*back, Square(-10, 10)));
    EXPECT_EQ(DrilledXY(*back), (std::vector<std::string>{"(-7, 7, -0.5)"}));
}

TEST(tlOpDrilling, ReadingIsLenientAndSkipsUnusableHoles)
{
    struct Case
    {
        std::string name;
        std::string json;
        std::function<void(const tlOpDrilling&)> check;
    };
    // Each document is loaded over an operation that already has a tool, a speed of 5000 and one
    // hole, so a count of 1 means the list was left alone and 0 that it was replaced by an empty
    // one. A wrong kind of value leaves the old setting in place and does not fail the load.
    const std::vector<Case> cases = {
        {"empty object keeps the defaults", "{}",
         [](const tlOpDrilling& o) {
             EXPECT_EQ(o.GetRPM(), 5000);
             EXPECT_DOUBLE_EQ(o.GetPlungeRate().GetMM(), 25.4);
             EXPECT_DOUBLE_EQ(o.GetTolerance().GetMM(), 0.0254);
             EXPECT_TRUE(o.IsEnabled());
             EXPECT_FALSE(o.IsSpotDrill());
             EXPECT_EQ(o.GetLocations().size(), 1u);
             EXPECT_EQ(o.GetUuid().rfind("MOP-", 0), 0u);
         }},
        {"numbers in other kinds", R"({"rpm": "1500", "enabled": 0.0, "spotDrill": 1, "plungerate": 7})",
         [](const tlOpDrilling& o) {
             EXPECT_EQ(o.GetRPM(), 1500);
             EXPECT_FALSE(o.IsEnabled());
             EXPECT_TRUE(o.IsSpotDrill());
             // An integer is accepted as a rate in millimetres here, unlike the contour's step
             // down, which ignores one.
             EXPECT_DOUBLE_EQ(o.GetPlungeRate().GetMM(), 7);
         }},
        {"zero tolerance is raised", R"({"tolerance": 0})",
         [](const tlOpDrilling& o) { EXPECT_DOUBLE_EQ(o.GetTolerance().GetMM(), 0.001); }},
        {"unusable holes are skipped",
         R"({"locations": [{"x": 1, "y": 2, "z": -3}, "junk", {"x": 9}, [4, 5, -6], null, {"x": 1, "y": 1}]})",
         [](const tlOpDrilling& o) {
             // Of the six entries, the complete object and the array of three numbers are kept;
             // the string, the null and the two objects lacking a coordinate are skipped. The
             // count is 2 and not 3 because the list replaces the hole already there.
             ASSERT_EQ(o.GetLocations().size(), 2u);
             EXPECT_EQ(o.GetLocations()[0].y, 2);
             EXPECT_EQ(o.GetLocations()[1].z, -6);
         }},
        {"empty hole list empties", R"({"locations": []})",
         [](const tlOpDrilling& o) { EXPECT_TRUE(o.GetLocations().empty()); }},
        {"hole list of the wrong kind is left", R"({"locations": {"x": 1, "y": 2, "z": 3}})",
         [](const tlOpDrilling& o) { EXPECT_EQ(o.GetLocations().size(), 1u); }},
        {"incomplete tool keeps the tool", R"({"tool": {"diameter": 3}})",
         [](const tlOpDrilling& o) { EXPECT_EQ(o.GetToolConst()->GetShaftDiameter(), 2.5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value value;
        ASSERT_TRUE(value.parse(c.json));
        tlOpDrilling op;
        op.SetTool(MetricDrill(2.5, 9000));
        // The tool has just set the speed to 9000, so it is put back to the default that the empty
        // object case expects.
        op.SetRPM(5000);
        op.AddLocation(8, 8, -1);
        EXPECT_TRUE(op.FromJson(value));
        c.check(op);
    }

    // A null value is accepted as well: loading succeeds and no tool is made up for an operation
    // that had none.
    tlOpDrilling untouched;
    EXPECT_TRUE(untouched.FromJson(json_value()));
    EXPECT_FALSE(untouched.GetTool());
}

TEST(tlOpDrilling, RegisteredUnderItsTypeName)
{
    const auto op = CMachineOp::Create("drilling");
    ASSERT_TRUE(op);
    EXPECT_NE(dynamic_cast<tlOpDrilling*>(op.get()), nullptr);
    EXPECT_TRUE(op->IsDirty());
    // The lookup is case sensitive, and an unknown name gives a null result.
    EXPECT_FALSE(CMachineOp::Create("Drilling"));
}
