/*
 * Checks two ways of descending at a limited angle: a ramp laid back and forth along a path, and a
 * helix around a centre. A RampEntry takes its path at construction, its angle may then be
 * changed, and MakeRampEntry fills its ramp between a top and a bottom height. The return value
 * and the ramp are read together: false means the path has too few points, while true with an
 * empty ramp means a plunge. Expected lengths come from the drop divided by Slope, and
 * ExpectDescentToFirstPoint holds the rule that a ramp ends straight below its start.
 */
#include "camlib/pocketing/RampEntry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The short value of pi is part of the expected results. With full pi the run for a drop of 2 at 3
// degrees, about 38.16, would shift by some 3e-5, far more than the 1e-9 tolerances below, so this
// constant has to agree with the one behind the ramps and helixes.
double Slope(double angleDeg)
{
    return std::tan(angleDeg * 3.14159 / 180.0);
}

CPolyline Line(std::initializer_list<Point> points)
{
    CPolyline p;
    for (const Point& q : points) p.push_back(q);
    return p;
}

// Closed square of the given side starting at the origin, at height z.
CPolyline ClosedSquare(double side, double z)
{
    return Line({{0, 0, z}, {side, 0, z}, {side, side, z}, {0, side, z}, {0, 0, z}});
}

// Gives minus infinity for an empty polyline.
double MaxX(const CPolyline& p)
{
    double m = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < p.Size(); ++i) m = std::max(m, p[i].x);
    return m;
}

// The ramp starts at the path's first point at topZ, descends without ever
// climbing and ends at the first point at bottomZ.
void ExpectDescentToFirstPoint(const RampEntry& e, double topZ, double bottomZ)
{
    // A failed ASSERT leaves only this helper and the calling test runs on, so tests that read a
    // fixed ramp point check the size themselves.
    ASSERT_GE(e.ramp.Size(), 2);
    const Point first = e.path.Front();
    EXPECT_NEAR(e.ramp.Front().x, first.x, 1e-9);
    EXPECT_NEAR(e.ramp.Front().y, first.y, 1e-9);
    EXPECT_NEAR(e.ramp.Front().z, topZ, 1e-9);
    EXPECT_NEAR(e.ramp.Back().x, first.x, 1e-9);
    EXPECT_NEAR(e.ramp.Back().y, first.y, 1e-9);
    EXPECT_NEAR(e.ramp.Back().z, bottomZ, 1e-9);
    for (int i = 1; i < e.ramp.Size(); ++i) EXPECT_LE(e.ramp[i].z, e.ramp[i - 1].z + 1e-12) << i;
}

TEST(RampEntryTest, ConstructionCopiesThePathWithDefaults)
{
    const CPolyline path = Line({{0, 0, 0}, {10, 0, 0}});
    const RampEntry e(path);
    // Later tests rely on both defaults: Slope(3.0) gives their expected runs, and 25 decides the
    // number of legs on a closed path.
    EXPECT_EQ(e.angle, 3.0);
    EXPECT_EQ(e.legLength, 25.0);
    EXPECT_EQ(e.path.Size(), 2);
    EXPECT_EQ(e.ramp.Size(), 0);
}

TEST(RampEntryTest, AngleLimits)
{
    struct Case
    {
        const char* name;
        double angle;
        double storedAngle;
        bool emptyRamp;
    };
    const std::vector<Case> cases = {
        {"zero ramps at the minimum", 0.0, 0.25, false},
        {"negative ramps at the minimum", -10.0, 0.25, false},
        {"not a number ramps at the minimum", std::nan(""), 0.25, false},
        {"steep but below vertical ramps", 89.9, 89.9, false},
        {"vertical plunges", 90.0, 90.0, true},
        {"beyond vertical plunges", 120.0, 120.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path has to hold half of the longest run: a drop of 10 at 0.25 degrees takes about
        // 2292, so the ramp turns near x = 1146, well before the end.
        RampEntry e(Line({{0, 0, 0}, {10000, 0, 0}}));
        e.angle = c.angle;
        EXPECT_TRUE(MakeRampEntry(e, 10.0, 0.0));
        // The limit is written back into the entry: too small an angle or a NaN becomes 0.25,
        // while 90 and above stay as given and yield no ramp.
        EXPECT_EQ(e.angle, c.storedAngle);
        EXPECT_EQ(e.ramp.Size() == 0, c.emptyRamp);
        if (!c.emptyRamp) {
            ExpectDescentToFirstPoint(e, 10.0, 0.0);
            EXPECT_NEAR(e.ramp.LengthXY(), 10.0 / Slope(c.storedAngle), 1e-6);
        }
    }
}

TEST(RampEntryTest, PathOfFewerThanTwoPointsFails)
{
    for (const CPolyline& path : {CPolyline(), Line({{1, 2, 3}})}) {
        RampEntry e(path);
        // An old point is put in so that the size check below proves a failed call clears the
        // ramp.
        e.ramp = Line({{9, 9, 9}});
        EXPECT_FALSE(MakeRampEntry(e, 5.0, 0.0));
        EXPECT_EQ(e.ramp.Size(), 0);
    }
}

TEST(RampEntryTest, OpenPathLongerThanHalfTheRunGoesOutAndBack)
{
    const double run = 2.0 / Slope(3.0);
    RampEntry e(Line({{5, 5, -2}, {505, 5, -2}}));
    ASSERT_TRUE(MakeRampEntry(e, 0.0, -2.0));
    ExpectDescentToFirstPoint(e, 0.0, -2.0);
    ASSERT_EQ(e.ramp.Size(), 3);
    // Half of the 38.16 run is 19.08, so the turn lies at x = 24.08, with half of the drop done.
    EXPECT_NEAR(e.ramp[1].x, 5 + run / 2, 1e-9);
    EXPECT_NEAR(e.ramp[1].z, -1.0, 1e-9);
    EXPECT_NEAR(e.ramp.LengthXY(), run, 1e-9);
}

TEST(RampEntryTest, OpenPathShorterThanHalfTheRunBouncesBetweenItsEnds)
{
    const double run = 1.0 / Slope(3.0);
    RampEntry e(Line({{0, 0, 0}, {2, 0, 0}}));
    ASSERT_TRUE(MakeRampEntry(e, 1.0, 0.0));
    ExpectDescentToFirstPoint(e, 1.0, 0.0);
    EXPECT_NEAR(e.ramp.LengthXY(), run, 1e-9);
    // The far end is met at distances 2 and 6 in the first half, and twice more as the second half
    // retraces it.
    int turnsAtFarEnd = 0;
    for (int i = 0; i < e.ramp.Size(); ++i) {
        EXPECT_GE(e.ramp[i].x, -1e-12);
        EXPECT_LE(e.ramp[i].x, 2.0 + 1e-12);
        if (std::fabs(e.ramp[i].x - 2.0) < 1e-9) ++turnsAtFarEnd;
    }
    // Half the run (9.54) covers the path out, back, out, back and 1.54 more.
    EXPECT_EQ(turnsAtFarEnd, 4);
}

TEST(RampEntryTest, ClosedPathLegs)
{
    struct Case
    {
        const char* name;
        double run;
        // Run divided by an even number of legs; even, so that the last leg comes back to the
        // first point. A run of 95.4 holds three whole legs of 25, raised to four of 23.85; 20
        // holds none and gets two of 10; 110 holds four, stretched to 27.5.
        double leg;
    };
    const std::vector<Case> cases = {
        {"three legs become four", 95.4, 23.85},
        {"run below one leg gives one leg out and one back", 20.0, 10.0},
        {"four legs stay four", 110.0, 27.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double depth = c.run * Slope(3.0);
        RampEntry e(ClosedSquare(100, -depth));
        ASSERT_TRUE(MakeRampEntry(e, 0.0, -depth));
        ExpectDescentToFirstPoint(e, 0.0, -depth);
        // Each leg is shorter than the side of 100, so the ramp shuttles on the bottom edge alone:
        // its greatest x is one leg and y stays 0.
        EXPECT_NEAR(MaxX(e.ramp), c.leg, 1e-9);
        EXPECT_NEAR(e.ramp.LengthXY(), c.run, 1e-9);
        for (int i = 0; i < e.ramp.Size(); ++i) EXPECT_NEAR(e.ramp[i].y, 0.0, 1e-12);
    }
}

TEST(RampEntryTest, ClosedPathShorterThanALegCirclesTheWholePath)
{
    // Run 40 in 2 legs of 20 along a closed path of length 8: each leg goes
    // round the square twice and 4 further.
    const double depth = 40.0 * Slope(3.0);
    RampEntry e(ClosedSquare(2, 0.0));
    ASSERT_TRUE(MakeRampEntry(e, depth, 0.0));
    ExpectDescentToFirstPoint(e, depth, 0.0);
    // The full 40 shows that no length is lost where a leg passes the closing point of the square.
    EXPECT_NEAR(e.ramp.LengthXY(), 40.0, 1e-9);
    for (int i = 0; i < e.ramp.Size(); ++i) {
        const Point& p = e.ramp[i];
        const bool onSquare = std::fabs(p.x) < 1e-9 || std::fabs(p.x - 2) < 1e-9 || std::fabs(p.y) < 1e-9 ||
                              std::fabs(p.y - 2) < 1e-9;
        EXPECT_TRUE(onSquare) << i;
    }
}

TEST(RampEntryTest, EqualHeightsShrinkTheRampToTheFirstPoint)
{
    for (const CPolyline& path : {Line({{3, 4, 1}, {50, 4, 1}}), ClosedSquare(10, 1)}) {
        RampEntry e(path);
        ASSERT_TRUE(MakeRampEntry(e, 1.0, 1.0));
        // No drop means a run of 0, which leaves one point, not the empty ramp that stands for a
        // plunge.
        ASSERT_EQ(e.ramp.Size(), 1);
        EXPECT_EQ(e.ramp[0], path.Front());
    }
}

TEST(RampEntryTest, PathPointsAboveTheFormulaKeepTheirHeight)
{
    // A bump at x = 5 rises above the ramp's height there on both passes.
    RampEntry e(Line({{0, 0, 0}, {5, 0, 0.9}, {100, 0, 0}}));
    // At x = 5 the sloped height is about 0.74 on the way out and 0.26 on the way back, both under
    // 0.9, and the turn at x = 9.54 lies beyond the bump.
    ASSERT_TRUE(MakeRampEntry(e, 1.0, 0.0));
    int bumps = 0;
    for (int i = 0; i < e.ramp.Size(); ++i)
        if (e.ramp[i].x == 5.0) {
            EXPECT_EQ(e.ramp[i].z, 0.9);
            ++bumps;
        }
    EXPECT_EQ(bumps, 2);
}

TEST(RampEntryTest, PathsWithoutPlanLengthOrHeightsNotFinitePlunge)
{
    struct Case
    {
        const char* name;
        CPolyline path;
        double topZ;
    };
    const std::vector<Case> cases = {
        {"open vertical path", Line({{1, 1, 0}, {1, 1, -5}}), 1.0},
        {"closed path of one repeated point", Line({{1, 1, 0}, {1, 1, 0}}), 1.0},
        {"closed path folded onto one point", Line({{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}), 1.0},
        {"top height not a number", Line({{0, 0, 0}, {10, 0, 0}}), std::nan("")},
        {"top height infinite", Line({{0, 0, 0}, {10, 0, 0}}), std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RampEntry e(c.path);
        // Unlike a path of fewer than two points, these succeed: with no XY length to walk, or no
        // finite drop to spread over it, the answer is an empty ramp.
        EXPECT_TRUE(MakeRampEntry(e, c.topZ, 0.0));
        EXPECT_EQ(e.ramp.Size(), 0);
    }
}

TEST(HelixTest, DescendsAroundTheCentreAndEndsThere)
{
    const Point centre(10, 20, -5);
    const double r = 3.0;
    const double t = Slope(3.0);
    // Angle step whose chord strays 0.075 from the circle: for r = 3 it is acos(0.975), about
    // 0.224 rad. The chord is then 0.671 long and drops about 0.035.
    const double dTheta = std::acos((r - 0.075) / r);
    const double stepRise = t * 2 * r * std::sin(dTheta / 2);
    for (bool ccw : {true, false}) {
        SCOPED_TRACE(ccw ? "counter-clockwise" : "clockwise");
        CPolyline out;
        AppendHelix(out, centre, 0.0, 2 * r, 3.0, ccw);
        ASSERT_GT(out.Size(), 10);
        EXPECT_EQ(out.Back(), centre);
        // The last rim point lies in +X from the centre; one straight move from there, sloped like
        // the rest, reaches the centre.
        EXPECT_NEAR(out[out.Size() - 2].x, centre.x + r, 1e-9);
        EXPECT_NEAR(out[out.Size() - 2].y, centre.y, 1e-9);
        // The rim consists of whole steps, so the start may lie above the requested top, but by
        // less than one step.
        EXPECT_GE(out.Front().z, 0.0);
        EXPECT_LT(out.Front().z, stepRise);
        for (int i = 0; i + 1 < out.Size(); ++i) {
            const Point& a = out[i];
            const Point& b = out[i + 1];
            // Leaves out the final move to the centre, which makes no turn; the slope check after
            // this block covers it too.
            if (i + 2 < out.Size()) {
                EXPECT_NEAR(a.DistanceXY(centre), r, 1e-9);
                const double turn = (a - centre).CrossZ(b - centre);
                EXPECT_EQ(turn > 0, ccw) << i;
            }
            EXPECT_NEAR(a.z - b.z, t * a.DistanceXY(b), 1e-9) << i;
        }
    }
}

TEST(HelixTest, RefusedInputsGiveAnEmptyHelix)
{
    struct Case
    {
        const char* name;
        double topZ;
        double diameter;
        double angle;
    };
    // A diameter of 0.075 gives r = 0.0375, where (r - 0.075) / r is -1, the end of the range acos
    // accepts; a smaller radius would have no angle step.
    const std::vector<Case> cases = {
        {"top below the centre", -1.0, 6.0, 3.0},
        {"top at the centre", 0.0, 6.0, 3.0},
        {"zero diameter", 5.0, 0.0, 3.0},
        {"radius at the step limit", 5.0, 0.075, 3.0},
        {"vertical angle", 5.0, 6.0, 90.0},
        {"diameter not a number", 5.0, std::nan(""), 3.0},
        {"top infinite", std::numeric_limits<double>::infinity(), 6.0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with one point, because a refused call has to empty the list it is given, not
        // leave it as it was.
        CPolyline out = Line({{1, 1, 1}});
        AppendHelix(out, Point(0, 0, 0), c.topZ, c.diameter, c.angle, true);
        EXPECT_EQ(out.Size(), 0);
    }
}

TEST(HelixTest, ShallowAnglesUseTheMinimum)
{
    CPolyline low, minimum;
    AppendHelix(low, Point(0, 0, 0), 0.5, 4.0, 0.0, false);
    AppendHelix(minimum, Point(0, 0, 0), 0.5, 4.0, 0.25, false);
    // Without this guard two empty helixes would pass the comparison.
    ASSERT_GT(minimum.Size(), 2);
    ASSERT_EQ(low.Size(), minimum.Size());
    for (int i = 0; i < low.Size(); ++i) EXPECT_EQ(low[i], minimum[i]);
}

} // namespace
