/*
 * Checks the search for circular arcs in polylines, on inputs whose centre, radius and sweep are
 * known in advance. Arc() samples a circle and Fitter() supplies the usual limits; FitArc takes a
 * polyline and a start index, returns whether it found an acceptable arc and describes it in a
 * FittedArc with inclusive point indices. The first two tests run tables of accepted and rejected
 * inputs. The later ones cover the moving start, limits derived from a reference length, and the
 * static one-call form.
 */
#include "tl/geometry/ArcFitter.h"

#include "geometry/polyline_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// Points on the circle about (cx, cy) from startDeg, every stepDeg degrees
// (negative: clockwise) for `count` points, at height z.
CPolyline Arc(double cx, double cy, double r, double startDeg, double stepDeg, int count, double z = 0.0)
{
    CPolyline p;
    // The points span count - 1 steps, so 181 points at 0.5 degrees cover exactly 90 degrees and
    // end at index 180.
    for (int i = 0; i < count; ++i) {
        const double a = (startDeg + i * stepDeg) * kPi / 180.0;
        p.AddPoint(cx + r * std::cos(a), cy + r * std::sin(a), z);
    }
    return p;
}

// The fitter of the typical caller: tol 0.001, zTol 1e-8, 12 points, 15
// degrees, no length limit, radii 1 to 100.
ArcFitter Fitter()
{
    // The arguments are tol, zTol, minPoints, minRadius, maxRadius, minLength and minAngle, in
    // that order.
    return ArcFitter(0.001, 1e-8, 12, 1.0, 100.0, 0.0, 15.0);
}

} // namespace

TEST(ArcFitter, FindsSampledArcs)
{
    struct Case
    {
        std::string name;
        CPolyline poly;
        int lastIndex;
        // In radians and signed, positive for counter-clockwise, whereas the fitter's minimum
        // angle is in degrees.
        double sweep;
    };
    // 720 points at 0.5 degrees stop one step short of the start. Close() has to add the point at
    // index 720 that completes the turn, since the table expects that index as the last one.
    CPolyline fullCcw = Arc(3, -2, 10, 30, 0.5, 720);
    fullCcw.Close();
    CPolyline fullCw = Arc(3, -2, 10, 30, -0.5, 720);
    fullCw.Close();
    // The two cases across the +x axis run from -40 to 50 degrees and from 40 to -50, so a sweep
    // taken as a plain difference of angles kept in 0 to 360 would come out wrong.
    const std::vector<Case> cases = {
        {"quarter counter-clockwise", Arc(3, -2, 10, 0, 0.5, 181), 180, kPi / 2},
        {"quarter clockwise", Arc(3, -2, 10, 0, -0.5, 181), 180, -kPi / 2},
        {"across the +x axis", Arc(3, -2, 10, -40, 0.5, 181), 180, kPi / 2},
        {"clockwise across the +x axis", Arc(3, -2, 10, 40, -0.5, 181), 180, -kPi / 2},
        {"full circle counter-clockwise", fullCcw, 720, 2 * kPi},
        {"full circle clockwise", fullCw, 720, -2 * kPi},
        {"on a raised level", Arc(3, -2, 10, 0, 0.5, 181, 7.5), 180, kPi / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FittedArc arc;
        // A failed fit leaves nothing to compare, so the assertion ends the whole test here,
        // including the cases after this one.
        ASSERT_TRUE(Fitter().FitArc(c.poly, 0, arc));
        EXPECT_EQ(arc.firstIndex, 0);
        EXPECT_EQ(arc.lastIndex, c.lastIndex);
        EXPECT_NEAR(arc.sweep, c.sweep, 1e-3);
        EXPECT_EQ(arc.ccw, c.sweep > 0);
        EXPECT_NEAR(arc.centre.x, 3.0, 1e-3);
        EXPECT_NEAR(arc.centre.y, -2.0, 1e-3);
        EXPECT_NEAR(arc.radius, 10.0, 1e-3);
        EXPECT_LT(arc.rms, 1e-3);
        EXPECT_EQ(arc.start, Point2d(c.poly[0]));
        EXPECT_EQ(arc.end, Point2d(c.poly[c.lastIndex]));
    }
}

TEST(ArcFitter, RejectsRunsThatAreNotAcceptableArcs)
{
    struct Case
    {
        std::string name;
        CPolyline poly;
        ArcFitter fitter;
    };
    CPolyline line;
    for (int i = 0; i < 100; ++i) line.AddPoint(i * 0.1, 0.05 * i, 0.0);
    CPolyline rising = Arc(0, 0, 10, 0, 0.5, 181);
    // The quarter is a good arc in plan; the climb of 1e-4 per point, far above the zTol of 1e-8,
    // is what must reject it.
    for (int i = 0; i < rising.Size(); ++i) rising[i].z = i * 1e-4;
    // Most inputs miss one limit narrowly. 29 points sweep 28 x 0.5 = 14 degrees, under 15; a
    // quarter of radius 10 is 15.7 long, under 16. The 1.5 degree arc has no minimum angle to
    // fail, but it bulges only 10 x (1 - cos 0.75 degrees) = 0.00086 from its chord, within tol
    // 0.001, so a straight segment would do.
    const std::vector<Case> cases = {
        {"straight line", line, Fitter()},
        {"straight line, loose limits", line, ArcFitter(0.1, 1.0, 3, 0.0, 1e9, 0.0, 0.0)},
        {"zig-zag", tl::test::ZigZag(60, 0.05, 0.01), Fitter()},
        {"points too far apart for the tolerance", Arc(0, 0, 10, 0, 1.0, 91), Fitter()},
        {"sweep below the minimum angle", Arc(0, 0, 10, 0, 0.5, 29), Fitter()},
        {"sweep a chord would cover", Arc(0, 0, 10, 0, 0.1, 16), ArcFitter(0.001, 1e-8, 12, 1, 100, 0, 0)},
        {"radius above the maximum", Arc(0, 0, 10, 0, 0.5, 181), ArcFitter(0.001, 1e-8, 12, 1, 9, 0, 15)},
        {"radius below the minimum", Arc(0, 0, 10, 0, 0.5, 181), ArcFitter(0.001, 1e-8, 12, 11, 100, 0, 15)},
        {"shorter than the minimum length", Arc(0, 0, 10, 0, 0.5, 181),
         ArcFitter(0.001, 1e-8, 12, 1, 100, 16, 15)},
        {"not on one level", rising, Fitter()},
        {"fewer points than the window", Arc(0, 0, 10, 0, 0.5, 11), Fitter()},
        {"window of two points", Arc(0, 0, 10, 0, 0.5, 181), ArcFitter(0.001, 1e-8, 2, 1, 100, 0, 15)},
        {"empty", CPolyline(), Fitter()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FittedArc arc;
        EXPECT_FALSE(c.fitter.FitArc(c.poly, 0, arc));
    }
}

TEST(ArcFitter, SearchMovesOnToTheFirstAcceptableStart)
{
    const ArcFitter fitter = Fitter();
    FittedArc arc;

    // A start inside the arc gives the rest of it.
    const CPolyline quarter = Arc(0, 0, 10, 0, 0.5, 181);
    ASSERT_TRUE(fitter.FitArc(quarter, 100, arc));
    EXPECT_EQ(arc.firstIndex, 100);
    EXPECT_EQ(arc.lastIndex, 180);
    // Only the six points 175 to 180 are left, fewer than the 12 required.
    EXPECT_FALSE(fitter.FitArc(quarter, 175, arc));

    // A step in z: no arc spans it, the search goes on to the part beyond.
    CPolyline stepped = quarter;
    // Points 0 to 89 sweep 44.5 degrees on their own, yet the result expected below is the run
    // from 90: the level part before the step is not returned as a shorter arc.
    for (int i = 90; i < stepped.Size(); ++i) stepped[i].z = 1.0;
    ASSERT_TRUE(fitter.FitArc(stepped, 0, arc));
    EXPECT_EQ(arc.firstIndex, 90);
    EXPECT_EQ(arc.lastIndex, 180);

    // A straight lead-in that meets the arc tangentially, a clockwise quarter
    // from (-5, 0) to (0, 5), then a straight lead-out at an angle.
    CPolyline joined;
    // The lead-in takes indices 0 to 29 and stops at (-5, -0.3), so the arc's own first point (-5,
    // 0) is index 30 and its last is 30 + 180 = 210.
    for (int i = 0; i < 30; ++i) joined.AddPoint(-5.0, -9.0 + i * 0.3, 0.0);
    const CPolyline quarterCw = Arc(0, 0, 5, 180, -0.5, 181);
    for (int i = 0; i < quarterCw.Size(); ++i) joined.AddPoint(quarterCw[i]);
    // Starting at i = 1 avoids a second copy of the corner (0, 5).
    for (int i = 1; i <= 30; ++i) joined.AddPoint(i * 0.3, 5.0 - i * 0.3, 0.0);
    ASSERT_TRUE(fitter.FitArc(joined, 0, arc));
    EXPECT_EQ(arc.firstIndex, 30);
    EXPECT_EQ(arc.lastIndex, 210);
    EXPECT_FALSE(arc.ccw);
    EXPECT_NEAR(arc.sweep, -kPi / 2, 1e-3);
    EXPECT_FALSE(fitter.FitArc(joined, 211, arc));
}

TEST(ArcFitter, LimitsScaleWithTheReferenceLength)
{
    // The third argument is the reference length. With the default limits it gives a minimum
    // radius of 0.5 x 4 = 2, a maximum radius of 100 x 4 = 400 and a minimum length of 4; the
    // tolerances pass through unscaled.
    const ArcFitter f = ArcFitter::FromLimits(0.002, 1e-8, 4.0);
    EXPECT_EQ(f.tol, 0.002);
    EXPECT_EQ(f.zTol, 1e-8);
    EXPECT_EQ(f.minPoints, 12);
    EXPECT_EQ(f.minRadius, 2.0);
    EXPECT_EQ(f.maxRadius, 400.0);
    EXPECT_EQ(f.minLength, 4.0);
    EXPECT_EQ(f.minAngle, 15.0);

    ArcFitLimits limits;
    limits.minPoints = 20;
    limits.minAngle = 30.0;
    limits.maxRadiusFactor = 2.0;
    const ArcFitter g = ArcFitter::FromLimits(0.001, 0.5, 5.0, limits);
    EXPECT_EQ(g.minPoints, 20);
    EXPECT_EQ(g.minAngle, 30.0);
    EXPECT_EQ(g.maxRadius, 10.0);
    EXPECT_EQ(g.minRadius, 2.5);

    FittedArc arc;
    // The maximum radius is 2 x 5 = 10, so an arc of radius 10 sits right on the limit and must
    // still pass, while 10.5 must not.
    EXPECT_TRUE(g.FitArc(Arc(0, 0, 10, 0, 0.5, 181), 0, arc));
    EXPECT_FALSE(g.FitArc(Arc(0, 0, 10.5, 0, 0.5, 181), 0, arc));
}

TEST(ArcFitter, OneShotEntryUsesATightLevelAndAWideRadiusRange)
{
    FittedArc arc;
    // 3000 points at 0.01 degrees sweep 29.99 degrees, well over the minimum of 15, which leaves
    // the radius limit to decide between the two calls.
    const CPolyline big = Arc(0, 0, 900, 0, 0.01, 3000);
    EXPECT_TRUE(ArcFitter::FitArc(big, 0, arc, 0.01, 12, 1.0, 0.0, 15.0));
    EXPECT_NEAR(arc.radius, 900.0, 0.01);
    EXPECT_FALSE(ArcFitter::FitArc(big, 0, arc, 0.01, 12, 0.8, 0.0, 15.0)) << "900 > 1000 x 0.8";

    CPolyline tilted = Arc(0, 0, 10, 0, 0.5, 181);
    // This call takes no level tolerance. The whole rise is 180 x 1e-7 = 0.000018, far below tol
    // 0.001, so the rejection shows that tol is not applied to z.
    for (int i = 0; i < tilted.Size(); ++i) tilted[i].z = i * 1e-7;
    EXPECT_FALSE(ArcFitter::FitArc(tilted, 0, arc, 0.001, 12, 1.0, 0.0, 15.0));
}
