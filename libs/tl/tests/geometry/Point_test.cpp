/*
 * Pins down the arithmetic and text form of the Point, Pointf and Point2d types, often with the
 * same case run through two or three of them so that they stay in step. Exact comparisons are used
 * where the rounding itself is part of the behaviour, and small tolerances elsewhere. The
 * conversion and text tests fix the float rounding and the stream output character by character,
 * so a change to either shows up here.
 */
#include "tl/geometry/Point.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Runs `f` and returns the C string it throws, or "" when it throws nothing.
template <typename F>
std::string ThrownText(F f)
{
    // Catches thrown C strings only; an exception of another type passes through and fails the
    // test that called it.
    try {
        f();
    } catch (const char* text) {
        return text;
    }
    return "";
}

} // namespace

TEST(Point, NormalizeIsQuietAndMakeUnitThrowsOnZeroLength)
{
    Point p;
    EXPECT_FALSE(p.Normalize());
    EXPECT_EQ(p, Point(0, 0, 0));
    // The message names the type and writes bare numbers, unlike the three decimals of the stream
    // output. The vector must be unchanged after the throw.
    EXPECT_EQ(ThrownText([&] { p.MakeUnit(); }), "ERROR: Point::MakeUnit(), Point=<0,0,0>");
    EXPECT_EQ(p, Point(0, 0, 0));

    Pointf pf;
    EXPECT_FALSE(pf.Normalize());
    EXPECT_EQ(ThrownText([&] { pf.MakeUnit(); }), "ERROR: Pointf::MakeUnit(), Point=<0,0,0>");
    EXPECT_EQ(pf, Pointf(0, 0, 0));

    Point2d p2;
    EXPECT_FALSE(p2.Normalize());
    EXPECT_EQ(ThrownText([&] { p2.MakeUnit(); }), "ERROR: Point2d::MakeUnit(), Point=<0,0>");
    EXPECT_EQ(p2, Point2d(0, 0));

    Point q(3, 0, 4);
    EXPECT_TRUE(q.MakeUnit());
    EXPECT_DOUBLE_EQ(q.x, 0.6);
    EXPECT_EQ(q.y, 0.0);
    EXPECT_DOUBLE_EQ(q.z, 0.8);

    Pointf qf(0, 3, 4);
    EXPECT_TRUE(qf.Normalize());
    EXPECT_FLOAT_EQ(qf.y, 0.6f);
    EXPECT_FLOAT_EQ(qf.z, 0.8f);

    Point2d q2(3, 4);
    EXPECT_TRUE(q2.MakeUnit());
    EXPECT_DOUBLE_EQ(q2.x, 0.6);
    EXPECT_DOUBLE_EQ(q2.y, 0.8);

    // A NaN length is not zero: the division happens and reports success.
    Point n(kNaN, 0, 0);
    // NaN == 0 is false, so the zero check does not stop it, and y becomes 0 / NaN, which is NaN.
    EXPECT_TRUE(n.Normalize());
    EXPECT_TRUE(std::isnan(n.y));
}

TEST(Point, NearnessIsEuclideanWithInclusiveBoundAndNotEquality)
{
    struct Case
    {
        const char* name;
        Point b;
        bool equal;
        bool near;
        bool differs;
    };
    // The last three columns are separate answers. Half the tolerance away a point is neither ==
    // nor !=, because != follows Differs and not the negation of ==. With NaN both distance
    // comparisons are false, so the points are neither near nor different.
    const std::vector<Case> cases = {
        {"identical", {0, 0, 0}, true, true, false},
        {"exactly 1e-5 apart", {0.00001, 0, 0}, false, true, false},
        {"half the tolerance", {0.5e-5, 0, 0}, false, true, false},
        {"twice the tolerance", {2e-5, 0, 0}, false, false, true},
        // Per-axis 0.8e-5 would pass a per-coordinate test; the distance is 1.39e-5.
        {"diagonal beyond tolerance", {0.8e-5, 0.8e-5, 0.8e-5}, false, false, true},
        {"NaN coordinate", {kNaN, 0, 0}, false, false, false},
    };
    const Point a(0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(a == c.b, c.equal);
        EXPECT_EQ(a.IsNear(c.b), c.near);
        EXPECT_EQ(a.Differs(c.b), c.differs);
        EXPECT_EQ(a != c.b, c.differs);

        // As a float 1e-5 becomes about 9.9999997e-6, so the case on the bound stays near after
        // the conversion.
        const Pointf af(a), bf(c.b);
        EXPECT_EQ(af.IsNear(bf), c.near);
        EXPECT_EQ(af.Differs(bf), c.differs);

        // Without z the diagonal case is sqrt(2) * 0.8e-5 = 1.13e-5 apart, still beyond the
        // tolerance, so the same expectations hold in 2D.
        const Point2d a2(a), b2(c.b);
        EXPECT_EQ(a2.IsNear(b2), c.near);
        EXPECT_EQ(a2.Differs(b2), c.differs);
    }
}

TEST(Point, FloatConversionRoundsToNearestAndWidensExactly)
{
    const Pointf f(Point(0.1, 0.2, 0.3));
    const Point back(f);
    // The double values of the floats nearest to 0.1, 0.2 and 0.3; widening must not bring the
    // lost digits back.
    EXPECT_EQ(back.x, 0.10000000149011612);
    EXPECT_EQ(back.y, 0.20000000298023224);
    EXPECT_EQ(back.z, 0.30000001192092896);

    // The double scalar is rounded to float before the float products.
    const Pointf scaled = Pointf(1, 3, 0) * 0.1;
    EXPECT_EQ(scaled.x, 0.1f);
    EXPECT_EQ(scaled.y, 3.0f * 0.1f);
    Pointf inPlace(1, 0, 0);
    inPlace *= 0.1;
    EXPECT_EQ(inPlace.x, 0.1f);

    const Point2d flat(Point(1, 2, 3));
    EXPECT_EQ(flat, Point2d(1, 2));
    EXPECT_EQ(Point::FromXY(Point2d(4, 5)), Point(4, 5, 0));
    const double arr[2] = {7, 8};
    EXPECT_EQ(Point2d(arr), Point2d(7, 8));
}

TEST(Point, RotationsAreRightHandedAndKeepRoundingResidue)
{
    Point p(1, 0, 0);
    p.RotateZDeg(90);
    // The cosine of the double nearest to pi / 2 is this residue and not 0. The exact comparison
    // fails if the rotation starts snapping small values to zero.
    EXPECT_EQ(p.x, 6.123233995736766e-17);
    EXPECT_EQ(p.y, 1.0);
    EXPECT_EQ(p.z, 0.0);

    const Point y(0, 1, 0);
    // RotatedX returns a turned copy, whereas the Rotate methods change the point itself.
    const Point r = y.RotatedX(kPi / 2);
    EXPECT_EQ(y, Point(0, 1, 0));
    EXPECT_EQ(r.x, 0.0);
    EXPECT_NEAR(r.y, 6.1e-17, 1e-18);
    EXPECT_EQ(r.z, 1.0);

    // About Y, +Z turns towards +X.
    const Point zy = Point(0, 0, 1).RotatedY(kPi / 2);
    EXPECT_NEAR(zy.x, 1.0, 1e-15);
    EXPECT_NEAR(zy.z, 0.0, 1e-15);

    // Both new coordinates come from the old ones.
    Point q(1, 1, 0);
    // x becomes 1 * 0 - 1 * 1 = -1 and y becomes 1 * 1 + 1 * 0 = 1. Using the new x for y would
    // give -1.
    q.RotateZ(kPi / 2);
    EXPECT_NEAR(q.x, -1.0, 1e-15);
    EXPECT_NEAR(q.y, 1.0, 1e-15);

    Point2d q2(1, 1);
    q2.RotateDeg(90);
    EXPECT_NEAR(q2.x, -1.0, 1e-15);
    EXPECT_NEAR(q2.y, 1.0, 1e-15);

    Pointf f(0, 1, 0);
    f.RotateXDeg(90);
    // The expected value takes the cosine in double and rounds it to float at the end.
    EXPECT_EQ(f.y, static_cast<float>(std::cos(kPi / 2)));
    EXPECT_EQ(f.z, 1.0f);
}

TEST(Point, CoordFallsBackToX)
{
    const Point p(1, 2, 3);
    EXPECT_EQ(p.Coord(1), 2);
    EXPECT_EQ(p.Coord(2), 3);
    // 3 and -1 are out of range and give x like 0 does, without an error.
    for (int axis : {0, 3, -1}) EXPECT_EQ(p.Coord(axis), 1) << axis;
}

TEST(Point, DistancesAndProducts)
{
    EXPECT_EQ(Point(1, 0, 0).Cross(Point(0, 1, 0)), Point(0, 0, 1));
    // 2 * 3 - 0 * 0; the heights 7 and -1 take no part.
    EXPECT_EQ(Point(2, 0, 7).CrossZ(Point(0, 3, -1)), 6.0);
    EXPECT_EQ(Point(1, 1, 0).DistanceXY(Point(4, 5, 100)), 5.0);
    EXPECT_EQ(Point(1, 1, 0).DistanceSquaredXY(Point(4, 5, 100)), 25.0);
    EXPECT_EQ(Point(0, 0, 0).Distance(Point(2, 3, 6)), 7.0);

    EXPECT_EQ(Point2d(3, 4).Length(), 5.0);
    EXPECT_EQ(Point2d(1, 1).Distance(Point(4, 5, 100)), 5.0);
    EXPECT_EQ(Point2d(1, 1).Distance(4.0, 5.0), 5.0);
    EXPECT_EQ(Point2d(2, 0).Cross(Point2d(0, 3)), 6.0);

    EXPECT_EQ(Pointf(1, 1, 9).DistanceXY(Pointf(4, 5, -9)), 5.0);
    EXPECT_EQ(Pointf(0, 0, 0).Distance(Pointf(2, 3, 6)), 7.0);
}

TEST(Point, DistanceToSegmentClampsAndReportsFootAndParameter)
{
    struct Case
    {
        const char* name;
        Point p;
        double distance;
        Point foot;
        double t;
    };
    const Point a(0, 0, 0), b(4, 0, 0);
    // The unclamped parameter is the dot product with b over 16. For (-3, 4, 0) it is -12 / 16 and
    // is raised to 0, for (7, 0, 4) it is 28 / 16 and is lowered to 1, and for (1, 3, 4) it is 4 /
    // 16 = 0.25. Each of these is 5 from its foot.
    const std::vector<Case> cases = {
        {"before the start", {-3, 4, 0}, 5.0, a, 0.0},
        {"beyond the end", {7, 0, 4}, 5.0, b, 1.0},
        {"over the middle", {1, 3, 4}, 5.0, {1, 0, 0}, 0.25},
        {"on the segment", {2, 0, 0}, 0.0, {2, 0, 0}, 0.5},
    };
    const double tol = 1e-12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point foot;
        double t = -1;
        EXPECT_NEAR(a.DistanceToSegment(b, c.p, &foot, &t), c.distance, tol);
        EXPECT_NEAR(foot.Distance(c.foot), 0.0, tol);
        EXPECT_NEAR(t, c.t, tol);
        // The foot and the parameter are optional outputs.
        EXPECT_NEAR(a.DistanceToSegment(b, c.p), c.distance, tol);

        const Point2d a2(a), b2(b), p2(c.p);
        Point2d foot2;
        double t2 = -1;
        // Dropping z shortens some distances, from 5 to 3 over the middle, so the expected value
        // is worked out from the flattened foot.
        EXPECT_NEAR(a2.DistanceToSegment(b2, p2, &foot2, &t2), Point2d(c.foot).Distance(p2), tol);
        EXPECT_NEAR(foot2.Distance(Point2d(c.foot)), 0.0, tol);
        EXPECT_NEAR(t2, c.t, tol);
    }

    // A zero-length segment is NaN, which a caller's running minimum skips.
    EXPECT_TRUE(std::isnan(a.DistanceToSegment(a, Point(1, 0, 0))));
    EXPECT_TRUE(std::isnan(Point2d(1, 1).DistanceToSegment(Point2d(1, 1), Point2d(0, 0))));
}

TEST(Point, TextFormHasThreeDecimalsAndLeavesPrecisionAtThree)
{
    std::ostringstream os;
    os << Point(1, 2.5, -3);
    EXPECT_EQ(os.str(), "<1.000,2.500,-3.000>");
    os << 0.123456;
    // The precision of 3 stays set on the stream: at the default of six digits this number would
    // print as 0.123456.
    EXPECT_EQ(os.str(), "<1.000,2.500,-3.000>0.123");

    std::ostringstream of;
    of << Pointf(0.1f, 0, 1) << Point2d(-1.25, 2);
    EXPECT_EQ(of.str(), "<0.100,0.000,1.000><-1.250,2.000>");
}

TEST(Point, TextFormIgnoresCommaLocales)
{
    tl::test::ScopedCommaLocale guard;
    // Without a comma locale the test would prove nothing, so it fails here instead of passing.
    ASSERT_TRUE(guard.active());
    std::ostringstream os;
    // A German locale writes a decimal comma and groups thousands with dots; the 1000 below checks
    // that no grouping gets in.
    os.imbue(std::locale("de_DE.UTF-8"));
    os << Point(1.5, -2.25, 1000) << Pointf(0.5f, 0, 0) << Point2d(3.125, 0);
    EXPECT_EQ(os.str(), "<1.500,-2.250,1000.000><0.500,0.000,0.000><3.125,0.000>");
}

namespace {

// Kept out of line so the compiler sees two neighbouring conversions, the
// pattern its vectorizer once rounded away.
[[gnu::noinline]] Point WidenedFromFloats(double x, double y)
{
    return Point(Pointf(static_cast<float>(x), static_cast<float>(y), 0.0f));
}

} // namespace

TEST(Point, FloatRoundingSurvivesOptimisation)
{
    const double x = 8.6017653797772322;
    const double y = 19.708066092161765;
    const Point p = WidenedFromFloats(x, y);
    // Each expected value is converted on its own here, so it does not depend on how the two
    // conversions inside the helper are combined.
    EXPECT_EQ(p.x, static_cast<double>(static_cast<float>(x)));
    EXPECT_EQ(p.y, static_cast<double>(static_cast<float>(y)));
    // Shows that x really loses digits as a float; otherwise the comparison of p.x above would
    // pass even with the rounding left out.
    EXPECT_NE(p.x, x);
}
