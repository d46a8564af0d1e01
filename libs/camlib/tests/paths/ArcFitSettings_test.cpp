/*
 * Runs sampled polylines through the arc fitter and checks the moves that the linker gives back.
 * AddLine and AddArc build the input point by point, Emit fits it and collects the moves, and
 * playing those moves into a recording output yields a list of calls to inspect. PlayLinearized
 * also has the arcs recorded as short feeds, so that ExpectFaithful can measure the written path
 * against the input in both directions. The tests cover which shapes become arcs, the direction,
 * height and end points of those arcs, and the path written when fitting is switched off.
 */
#include "camlib/paths/ArcFitSettings.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/paths/CMove.h"
#include "camlib/paths/PathLinker.h"
#include "paths/link_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using linktest::Call;
using linktest::FeedsOf;
using linktest::Play;

namespace {

using MoveList = std::vector<std::shared_ptr<CMove>>;

constexpr double kPi = 3.141592653589793;
constexpr double kTolerance = 0.01;
constexpr double kArcTolerance = 0.01;
constexpr double kReferenceRadius = 3.0; // radii 1.5 to 300, arcs at least 3 long

// Appends points to `p` unless the first one repeats its last point.
void Append(CPolyline& p, const Point& q)
{
    // The size is tested first because an empty polyline has no last point to compare with.
    // Without the comparison, a joint where one shape starts at the end of the previous one would
    // be stored twice.
    if (p.Size() == 0 || !(p.Back() == q)) p.AddPoint(q);
}

// Samples the segment a-b at most `spacing` apart, both ends included.
void AddLine(CPolyline& p, const Point& a, const Point& b, double spacing = 0.5)
{
    // At least one step is taken, so a segment shorter than the spacing still gets both ends. From
    // (0, 0) to (10, 0) at 0.5 this makes 20 steps and 21 points.
    const int n = std::max(1, static_cast<int>(std::ceil(a.Distance(b) / spacing)));
    for (int i = 0; i <= n; ++i) Append(p, a + (b - a) * (double(i) / n));
}

// Samples the arc about `c` of radius r from angle a0 to a1 (degrees; a1 <
// a0 is clockwise) at most `spacing` apart, both ends included.
void AddArc(CPolyline& p, const Point& c, double r, double a0, double a1, double spacing = 0.15,
            double zRise = 0.0)
{
    // The step count follows from the arc length: 90 degrees at radius 5 is 7.854 long, which at
    // 0.15 rounds up to 53 steps. Taking the absolute sweep makes this work for clockwise arcs
    // too.
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(a1 - a0) * kPi / 180.0 * r / spacing)));
    for (int i = 0; i <= n; ++i) {
        // Each angle is computed from a0 and i, so rounding errors do not add up along the arc.
        // The height rises evenly with i and ends zRise above the centre's.
        const double a = (a0 + (a1 - a0) * i / n) * kPi / 180.0;
        Append(p, Point(c.x + r * std::cos(a), c.y + r * std::sin(a), c.z + zRise * i / n));
    }
}

// The default height tolerance is practically zero, so a test that wants an arc through slightly
// rising points has to pass a larger one.
MoveList Emit(const CPolyline& polyline, double zTolerance = 1e-8)
{
    PathLinker linker;
    AddArcFittedPath(polyline, kTolerance, kArcTolerance, zTolerance, kReferenceRadius, linker);
    MoveList moves;
    linker.Emit(moves);
    return moves;
}

linktest::RecordingOutput PlayLinearized(const MoveList& moves)
{
    linktest::RecordingOutput out;
    // Has to be set before the moves are played. The arc calls stay in the record beside their
    // feeds, so ArcsOf works on this output as well.
    out.linearizeArcs = true;
    for (const auto& m : moves) m->Output(&out);
    return out;
}

std::vector<Call> ArcsOf(const linktest::RecordingOutput& out)
{
    std::vector<Call> arcs;
    for (const Call& c : out.calls)
        if (c.kind == Call::Arc) arcs.push_back(c);
    return arcs;
}

// Looks at XY alone and in single precision, because moves store their points as floats and a
// coordinate such as 0.1 does not come back as the same double.
bool SameAsFloat(const Point& a, const Point& b)
{
    return float(a.x) == float(b.x) && float(a.y) == float(b.y);
}

bool IsPolylinePoint(const CPolyline& p, const Point& q)
{
    for (int i = 0; i < p.Size(); ++i)
        if (SameAsFloat(p[i], q)) return true;
    return false;
}

// The written path (arcs as fine feeds) enters at the polyline's first point
// and leaves at its last, exactly as floats; its arcs start and end on
// polyline points (or where two halves of a full circle meet); and the path
// and the polyline lie within the tolerances of each other, heights included.
void ExpectFaithful(const CPolyline& polyline, const linktest::RecordingOutput& out)
{
    const std::vector<Call> arcs = ArcsOf(out);
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        // The two halves of a full circle meet opposite the start, which need not be a sample:
        // radius 10 at spacing 0.15 gives 419 steps, so 180 degrees falls between points 209 and
        // 210. An end shared with the neighbouring arc is therefore accepted as it is.
        const bool startShared = i > 0 && arcs[i - 1].p == arcs[i].start;
        const bool endShared = i + 1 < arcs.size() && arcs[i + 1].start == arcs[i].p;
        EXPECT_TRUE(startShared || IsPolylinePoint(polyline, arcs[i].start)) << "arc " << i;
        EXPECT_TRUE(endShared || IsPolylinePoint(polyline, arcs[i].p)) << "arc " << i;
    }

    // Stops this helper before the fixed indices below can run past a short record.
    ASSERT_GE(out.calls.size(), 3u);
    EXPECT_EQ(out.calls[0].kind, Call::RapidXY);
    EXPECT_TRUE(SameAsFloat(out.calls[0].p, polyline.Front()));
    EXPECT_FLOAT_EQ(out.calls[1].p.z, polyline.Front().z);
    // The final call is the retract, so the one before it holds the point where cutting ends.
    const Call& last = out.calls[out.calls.size() - 2];
    EXPECT_EQ(out.calls.back().kind, Call::Retract);
    EXPECT_TRUE(SameAsFloat(last.p, polyline.Back()));

    // Fitting and simplification can each move the path, so their tolerances add up; the last term
    // leaves room for float rounding and for the chords that stand in for the arcs.
    const double within = kArcTolerance + kTolerance * CalcSettings::GetSimplifyFactor() + 1e-3;
    CPolyline written;
    // The entry point is put together from two calls: XY from the rapid and the height from the
    // call after it.
    written.AddPoint(Point(out.calls[0].p.x, out.calls[0].p.y, out.calls[1].p.z));
    for (const Call& call : out.calls)
        if (call.kind == Call::Feed) written.AddPoint(call.p);
    // Both directions are needed. This loop finds input that the written path skips; the next one
    // finds places where the written path strays from the input.
    for (int i = 0; i < polyline.Size(); ++i)
        EXPECT_LT(written.Distance(polyline[i]), within) << "input point " << i;
    for (int i = 0; i < written.Size(); ++i)
        EXPECT_LT(polyline.Distance(written[i]), within) << "written point " << i;
}

} // namespace

// Each shape lists the directions of the arcs it must yield, so an empty list means that the path
// stays straight feeds.
TEST(ArcFitSettingsTest, SampledShapes)
{
    struct Case
    {
        std::string name;
        CPolyline polyline;
        std::vector<bool> arcsCcw; // one entry per arc move, in order
    };
    std::vector<Case> cases;
    {
        Case c{"straight line", {}, {}};
        AddLine(c.polyline, Point(0, 0, 0), Point(20, 5, 0));
        cases.push_back(c);
    }
    {
        Case c{"line, rounded corner, line", {}, {true}};
        AddLine(c.polyline, Point(0, 0, 0), Point(10, 0, 0));
        AddArc(c.polyline, Point(10, 5, 0), 5, -90, 0);
        AddLine(c.polyline, Point(15, 5, 0), Point(15, 15, 0));
        cases.push_back(c);
    }
    {
        Case c{"clockwise arc", {}, {false}};
        AddArc(c.polyline, Point(0, 0, 2), 8, 90, -60);
        cases.push_back(c);
    }
    {
        Case c{"full circle", {}, {true, true}};
        AddArc(c.polyline, Point(0, 0, 1), 10, 0, 360);
        // The sine of 360 degrees is not exactly zero in floating point, so the last sample is
        // overwritten to close the circle exactly.
        c.polyline.Back() = c.polyline.Front();
        cases.push_back(c);
    }
    {
        Case c{"arc, line, arc the other way", {}, {true, false}};
        AddArc(c.polyline, Point(0, 5, 0), 5, -90, 0);
        AddLine(c.polyline, Point(5, 5, 0), Point(5, 10, 0));
        AddArc(c.polyline, Point(10, 10, 0), 5, 180, 90);
        cases.push_back(c);
    }
    {
        Case c{"radius below the smallest", {}, {}};
        // Half a turn at radius 1 is 3.14 long, enough for the minimum length of 3, so it is the
        // radius, below 1.5, that rules out an arc.
        AddArc(c.polyline, Point(0, 0, 0), 1, 0, 180, 0.1);
        cases.push_back(c);
    }
    {
        Case c{"sweep below the smallest angle", {}, {}};
        // Radius 50 is within the limits and 10 degrees of it are 8.73 long, so neither radius nor
        // length explains the refusal; the small sweep does.
        AddArc(c.polyline, Point(0, 0, 0), 50, 0, 10, 0.2);
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const linktest::RecordingOutput out = PlayLinearized(Emit(c.polyline));
        const std::vector<Call> arcs = ArcsOf(out);
        // An assertion rather than an expectation, because the loop below indexes both lists with
        // the same counter.
        ASSERT_EQ(arcs.size(), c.arcsCcw.size());
        for (std::size_t i = 0; i < arcs.size(); ++i) EXPECT_EQ(arcs[i].ccw, c.arcsCcw[i]) << "arc " << i;
        ExpectFaithful(c.polyline, out);
    }
}

TEST(ArcFitSettingsTest, NoArcAcrossAHeightChange)
{
    // One circle in XY, its second half 0.5 higher.
    CPolyline p;
    AddArc(p, Point(0, 0, 0), 5, 0, 45);
    // Each half is 3.93 long, enough for an arc of its own. An arc carried across the step would
    // have a single height and leave points of the other half 0.5 away from it.
    AddArc(p, Point(0, 0, 0.5), 5, 45, 90);
    const linktest::RecordingOutput out = PlayLinearized(Emit(p));
    EXPECT_GE(out.Count(Call::Arc), 1);
    ExpectFaithful(p, out);
}

// A second lap lies on top of the first, so the distance checks cannot notice a lost turn. The
// angle is therefore summed along the written path as well.
TEST(ArcFitSettingsTest, RunsCirclingMoreThanOnceKeepEveryTurn)
{
    struct Case
    {
        std::string name;
        double degrees;
    };
    const std::vector<Case> cases = {
        {"a turn and a half", 540},
        {"a closed circle with an overlap", 400},
        {"two whole turns", 720},
    };
    // Angle a path turns through about the origin.
    const auto turnOf = [](const std::vector<Point>& path) {
        double turn = 0.0;
        for (std::size_t i = 1; i < path.size(); ++i) {
            const Point& u = path[i - 1];
            const Point& v = path[i];
            // The cross and dot products give the signed angle between neighbouring points. It is
            // unambiguous while a step stays below half a turn, which is why the sum needs arcs
            // played as short feeds: 540 degrees then adds up to 540 and not to 180.
            turn += std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
        }
        return turn;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline p;
        AddArc(p, Point(0, 0, 0), 5, 0, c.degrees);
        const linktest::RecordingOutput out = PlayLinearized(Emit(p));
        EXPECT_GE(out.Count(Call::Arc), 3);
        ExpectFaithful(p, out);
        std::vector<Point> written = {p.Front()};
        for (const Call& call : out.calls)
            if (call.kind == Call::Feed) written.push_back(call.p);
        EXPECT_NEAR(turnOf(written) * 180.0 / kPi, c.degrees, 1.0);
    }
}

TEST(ArcFitSettingsTest, FullCircleIsTwoHalves)
{
    CPolyline circle;
    AddArc(circle, Point(3, 4, 1), 10, 30, 390);
    circle.Back() = circle.Front();
    const std::vector<Call> arcs = ArcsOf(Play(Emit(circle)));
    ASSERT_EQ(arcs.size(), 2u);
    const Point a = circle.Front();
    // Mirroring the start through the centre gives the opposite point: (11.66, 9) about (3, 4)
    // becomes (-5.66, -1).
    const Point o = Point(3, 4, 1) * 2.0 - a;
    EXPECT_TRUE(SameAsFloat(arcs[0].start, a));
    EXPECT_NEAR(arcs[0].p.DistanceXY(o), 0.0, 1e-3);
    EXPECT_EQ(arcs[1].start, arcs[0].p);
    EXPECT_TRUE(SameAsFloat(arcs[1].p, a));
    EXPECT_EQ(arcs[0].centre, arcs[1].centre);
}

TEST(ArcFitSettingsTest, ArcIsWrittenAtTheHeightOfItsFirstPoint)
{
    // The points rise by 0.004 along the arc: within the height tolerance.
    CPolyline p;
    AddLine(p, Point(-5, -5, 1), Point(5, -5, 1));
    AddArc(p, Point(5, 0, 1), 5, -90, 90, 0.15, 0.004);
    const std::vector<Call> arcs = ArcsOf(Play(Emit(p, 0.01)));
    ASSERT_EQ(arcs.size(), 1u);
    int first = -1;
    // The fitted arc may begin a sample before or after the drawn one, so its first point is
    // looked up instead of assumed.
    for (int i = 0; i < p.Size() && first < 0; ++i)
        if (SameAsFloat(p[i], arcs[0].start)) first = i;
    ASSERT_GE(first, 0);
    // Narrowed to float and widened again, as the height is on its way through the move; the exact
    // comparisons below depend on it.
    const double z = double(float(p[first].z));
    EXPECT_EQ(arcs[0].start.z, z);
    EXPECT_EQ(arcs[0].p.z, z);
    EXPECT_EQ(arcs[0].centre.z, z);
    // Makes sure the input really climbs after the arc's first point; on level input the height
    // checks would prove nothing.
    EXPECT_GT(p.Back().z - p[first].z, 0.001);
}

TEST(ArcFitSettingsTest, StraightStretchBetweenArcsStartsAtTheArcEnd)
{
    CPolyline p;
    AddArc(p, Point(0, 5, 0), 5, -90, 0);
    AddLine(p, Point(5, 5, 0), Point(5, 10, 0));
    AddArc(p, Point(10, 10, 0), 5, 180, 90);
    const MoveList moves = Emit(p);
    std::size_t i = 0;
    while (i < moves.size() && !dynamic_cast<const CArcMoveXY*>(moves[i].get())) ++i;
    ASSERT_LT(i + 1, moves.size());
    // Played alone, the arc is the first call and its p is the end point.
    const Point arcEnd = Play({moves[i]}).calls.at(0).p;
    const std::vector<Point> feeds = FeedsOf(*moves[i + 1]);
    ASSERT_GE(feeds.size(), 2u);
    // Compared exactly: the feed move repeats the arc's end, so no gap opens between the two.
    EXPECT_EQ(feeds[0], arcEnd);
}

TEST(ArcFitSettingsTest, ShortAndStraightPolylines)
{
    struct Case
    {
        std::string name;
        CPolyline polyline;
        std::size_t moves; // 0, or the four of one path with one feed move
        int feeds;
    };
    CPolyline one;
    one.Add(1, 1, 1);
    CPolyline two;
    two.Add(0, 0, 0).Add(3, 0, 0);
    CPolyline straight;
    // The diagonal is 14.14 long, so this makes 143 points, of which two must remain.
    AddLine(straight, Point(0, 0, 0), Point(10, 10, 0), 0.1);
    const std::vector<Case> cases = {
        {"one point adds nothing", one, 0, 0},
        {"two points", two, 4, 2},
        {"collinear points simplified to their ends", straight, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MoveList moves = Emit(c.polyline);
        ASSERT_EQ(moves.size(), c.moves);
        if (c.moves == 0) continue;
        ASSERT_TRUE(dynamic_cast<const CMultiLinearMove*>(moves[2].get()));
        EXPECT_EQ(static_cast<int>(FeedsOf(*moves[2]).size()), c.feeds);
    }
}

TEST(ArcFitSettingsTest, SwitchedOffHandsThePolylineOverUnchanged)
{
    CPolyline circle;
    AddArc(circle, Point(0, 0, 0), 10, 0, 360);
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        PathLinker linker;
        // The settings add their path to the linker passed here, so the moves have to be fetched
        // from the linker after AppendMoves.
        ArcFitSettings settings(kTolerance, kArcTolerance, 1e-8, kReferenceRadius, &linker);
        settings.SetEnabled(enabled);
        settings.AppendMoves(circle);
        MoveList moves;
        linker.Emit(moves);
        const linktest::RecordingOutput out = Play(moves);
        if (enabled) {
            EXPECT_EQ(out.Count(Call::Arc), 2);
        } else {
            EXPECT_EQ(out.Count(Call::Arc), 0);
            ASSERT_EQ(moves.size(), 4u);
            const std::vector<Point> feeds = FeedsOf(*moves[2]);
            // With fitting off, simplification is skipped too: all 420 samples must arrive.
            ASSERT_EQ(static_cast<int>(feeds.size()), circle.Size());
            for (int i = 0; i < circle.Size(); ++i) EXPECT_EQ(Pointf(feeds[i]).x, Pointf(circle[i]).x);
        }
    }
}
