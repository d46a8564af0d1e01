/*
 * Tests how a loop of points becomes a hole record and how records of the same bore are joined.
 * FitHole gets exact, oval, lumpy and noisy loops placed on either side of its limits for point
 * count, box shape and roundness. MergeDuplicateHoles gets lists of records, and Merge is also
 * called directly to show what it keeps and what it combines. Circle, Lumpy and Hole build the
 * inputs, while Spread measures a loop so that a tolerance can be set right at the limit.
 */
#include "camlib/geometry/hole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

// `points` distinct points on a circle (first repeated at the end).
CPolylinef Circle(double radius, double z, int points, double cx = 0.0, double cy = 0.0)
{
    CPolylinef c;
    for (int i = 0; i <= points; ++i) {
        // The modulo makes the last angle exactly 0 again, so the closing point equals the first
        // one bit for bit; the sine of a rounded 2 pi would not be exactly 0. The loop thus holds
        // points + 1 entries, nine for Circle(2, 0, 8).
        const double a = 2.0 * kPi * (i % points) / points;
        c.push_back(Pointf(Point(cx + radius * std::cos(a), cy + radius * std::sin(a), z)));
    }
    return c;
}

// 12 points alternating between radius 1.0 and 1.1 about the origin: a
// square box 2.0 by 2.2 centred on the origin, distance spread 0.1.
CPolylinef Lumpy()
{
    CPolylinef c;
    for (int i = 0; i < 12; ++i) {
        const double r = i % 2 ? 1.1 : 1.0;
        const double a = 2.0 * kPi * i / 12;
        c.push_back(Pointf(Point(r * std::cos(a), r * std::sin(a), 0.0)));
    }
    return c;
}

// Difference between the largest and smallest distance from the origin, so it suits only loops
// centred there. It reads the stored float coordinates, whose rounding makes the result differ
// slightly from the nominal 0.1 of Lumpy.
double Spread(const CPolylinef& loop)
{
    double lo = 1e300, hi = 0.0;
    for (int i = 0; i < loop.Size(); ++i) {
        const double r = std::hypot(double(loop[i].x), double(loop[i].y));
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    return hi - lo;
}

TEST(Hole, NewRecordDefaults)
{
    const hole h;
    EXPECT_EQ(h.p, Point2d(0, 0));
    EXPECT_TRUE(h.enabled);
    EXPECT_EQ(h.type, 0);
    EXPECT_TRUE(h.profiles.empty());
}

TEST(Hole, FitHoleAcceptsOnlyRoundLoops)
{
    CPolylinef tilted = Circle(3, 0, 32, 10, -4);
    // Heights run from 1.0 to 1.0 + 0.1 * 32 = 4.2 over the 33 entries. They affect only zmin and
    // zmax, not whether the loop counts as round.
    for (int i = 0; i < tilted.Size(); ++i) tilted[i].z = static_cast<float>(1.0 + 0.1 * i);
    CPolylinef oval;
    for (int i = 0; i < 32; ++i) {
        const double a = 2.0 * kPi * i / 32;
        oval.push_back(Pointf(Point(3.2 * std::cos(a), 3.0 * std::sin(a), 0)));
    }
    CPolylinef withNan = Circle(3, 0, 32);
    // One bad coordinate has to be enough for a refusal. Comparisons with NaN are false, so a
    // limit tested the wrong way round would let it through.
    withNan[5].x = std::numeric_limits<float>::quiet_NaN();
    const CPolylinef lumpy = Lumpy();
    const double spread = Spread(lumpy);

    struct Case
    {
        std::string name;
        CPolylinef loop;
        double tolerance;
        int minPoints;
        bool accepted;
        Point2d centre;
        double diameter;
        double zmin;
        double zmax;
    };
    // The oval's box is 6.4 by 6.0, a difference of 0.4. That exceeds 20 * 0.005 = 0.1, but not 20
    // * 0.021 = 0.42, so the second oval gets as far as the roundness check and fails there with a
    // spread of about 0.2. The lumpy pair shows that a spread equal to the tolerance is still
    // accepted.
    const std::vector<Case> cases = {
        {"circle of 32 points", Circle(3, 1, 32), 0.005, 10, true, {0, 0}, 6.0, 1.0, 1.0},
        {"off-centre circle with a z range", tilted, 0.005, 10, true, {10, -4}, 6.0, 1.0, 4.2},
        {"exactly the minimum point count", Circle(2, 0, 8), 0.005, 9, true, {0, 0}, 4.0, 0, 0},
        {"nine points against a minimum of ten", Circle(2, 0, 8), 0.005, 10, false, {}, 0, 0, 0},
        {"box wider than deep by more than 20 x tol", oval, 0.005, 10, false, {}, 0, 0, 0},
        {"oval whose box passes fails on roundness", oval, 0.021, 10, false, {}, 0, 0, 0},
        {"spread of exactly the tolerance", lumpy, spread, 10, true, {0, 0}, 2.1, 0, 0},
        {"spread just over the tolerance and over 2 %", lumpy, spread * 0.999, 10, false, {}, 0, 0, 0},
        {"non-finite point", withNan, 0.005, 10, false, {}, 0, 0, 0},
        {"empty loop with no minimum", CPolylinef(), 0.005, 0, false, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hole h;
        // Values unlike the defaults show which fields FitHole leaves alone: enabled and type in
        // every case, and zmin too when the loop is refused.
        h.enabled = false;
        h.type = 3;
        h.zmin = -7;
        const bool accepted = FitHole(h, c.loop, c.tolerance, c.minPoints);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_FALSE(h.enabled);
        EXPECT_EQ(h.type, 3);
        if (!c.accepted) {
            EXPECT_DOUBLE_EQ(h.zmin, -7);
            EXPECT_TRUE(h.profiles.empty());
            continue;
        }
        EXPECT_NEAR(h.p.x, c.centre.x, 1e-5);
        EXPECT_NEAR(h.p.y, c.centre.y, 1e-5);
        EXPECT_NEAR(h.diameter, c.diameter, 1e-5);
        EXPECT_NEAR(h.zmin, c.zmin, 1e-5);
        EXPECT_NEAR(h.zmax, c.zmax, 1e-5);
        ASSERT_EQ(h.profiles.size(), 1u);
        // The loop is kept whole as the profile, including a repeated closing point.
        EXPECT_EQ(h.profiles[0].Size(), c.loop.Size());
    }
}

// Edge loops as a mesh gives them: points of a circle with every radius and
// height off by a seeded random amount, the loop closed by its first point.
TEST(Hole, FitHoleOnNoisyCircles)
{
    struct Case
    {
        std::string name;
        double radius;
        int points;
        double noise;
        double tolerance;
        bool accepted;
    };
    // In the second case the spread can reach 0.4, three times the tolerance, yet that is only 1.6
    // % of the radius 25 and the loop is accepted. In the last case it can reach 0.3, which is 10
    // % of the radius 3, and the loop is refused.
    const std::vector<Case> cases = {
        {"fine noise on a small hole", 1.5, 40, 0.001, 0.005, true},
        {"noise far over the tolerance but under 1 % of a large bore", 25.0, 200, 0.2, 0.127, true},
        {"coarse noise on a small hole", 1.5, 40, 0.1, 0.005, false},
        {"noise over 2 % of the radii", 3.0, 64, 0.15, 0.127, false},
    };
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE(c.name + ", seed " + std::to_string(seed));
            std::mt19937 random(seed);
            std::uniform_real_distribution<double> off(-c.noise, c.noise);
            std::uniform_real_distribution<double> depth(-2.0, 0.0);
            const Point2d centre(12.5, -7.25);
            CPolylinef loop;
            // Kept as float like the stored points, so the z range can be compared exactly further
            // down.
            float zlo = 1e30f, zhi = -1e30f;
            for (int i = 0; i < c.points; ++i) {
                const double a = 2.0 * kPi * i / c.points;
                const double r = c.radius + off(random);
                // Only the depth is drawn inside this call; the radius was drawn in the statement
                // before. The unspecified order in which arguments are evaluated therefore cannot
                // change the random sequence.
                const Pointf p(Point(centre.x + r * std::cos(a), centre.y + r * std::sin(a), depth(random)));
                loop.push_back(p);
                zlo = std::min(zlo, p.z);
                zhi = std::max(zhi, p.z);
            }
            loop.push_back(loop[0]);

            hole h;
            ASSERT_EQ(FitHole(h, loop, c.tolerance, 10), c.accepted);
            if (!c.accepted) continue;
            // The error allowed grows with the noise: for the large bore the centre may be off by
            // 0.2 and the diameter by 0.8.
            EXPECT_LE(h.p.Distance(centre), c.noise + 1e-5);
            EXPECT_NEAR(h.diameter, 2.0 * c.radius, 4.0 * c.noise + 1e-5);
            EXPECT_EQ(h.zmin, zlo);
            EXPECT_EQ(h.zmax, zhi);
        }
    }
}

hole Hole(double x, double y, double diameter, double zmin, double zmax, int profiles = 1)
{
    hole h;
    h.p = Point2d(x, y);
    h.diameter = diameter;
    h.zmin = zmin;
    h.zmax = zmax;
    // Each profile lies 1 higher than the one before, starting at zmin, so its z tells which one
    // it is after a merge.
    for (int i = 0; i < profiles; ++i) h.profiles.push_back(Circle(diameter / 2, zmin + i, 12, x, y));
    return h;
}

TEST(Hole, MergeDuplicateHolesJoinsRepeatsOnly)
{
    struct Expected
    {
        double x, diameter, zmin, zmax;
        std::size_t profiles;
    };
    struct Case
    {
        std::string name;
        std::vector<hole> holes;
        std::vector<Expected> result;
    };
    const double tol = 0.127;
    // Records join when both centre and diameter agree within the tolerance; their z ranges need
    // not touch, as the loops at 2, 0 and 7 show. The earliest record keeps its place, centre and
    // diameter, and takes on the combined z range and the profiles. A counterbore shares the
    // centre but differs by 4 in diameter, so it stays separate.
    const std::vector<Case> cases = {
        {"empty list", {}, {}},
        {"top and bottom loops of one bore",
         {Hole(0, 0, 6, 5, 5), Hole(0.1, 0, 6.1, 0, 0)},
         {{0, 6, 0, 5, 2}}},
        {"counterbore and its hole stay apart",
         {Hole(0, 0, 6, 0, 5), Hole(0, 0, 10, 4, 5)},
         {{0, 6, 0, 5, 1}, {0, 10, 4, 5, 1}}},
        {"centres just beyond the tolerance",
         {Hole(0, 0, 6, 0, 5), Hole(0.128, 0, 6, 0, 5)},
         {{0, 6, 0, 5, 1}, {0.128, 6, 0, 5, 1}}},
        {"three loops of one hole among others",
         {Hole(0, 0, 6, 2, 2), Hole(20, 0, 3, 0, 1), Hole(0, 0, 6, 0, 0), Hole(0, 0.05, 6, 7, 7)},
         {{0, 6, 0, 7, 3}, {20, 3, 0, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<hole> holes = c.holes;
        // True is expected for the empty list and for lists where nothing is joined, so the result
        // does not tell whether a merge took place.
        EXPECT_TRUE(MergeDuplicateHoles(holes, tol));
        ASSERT_EQ(holes.size(), c.result.size());
        for (std::size_t i = 0; i < holes.size(); ++i) {
            EXPECT_DOUBLE_EQ(holes[i].p.x, c.result[i].x);
            EXPECT_DOUBLE_EQ(holes[i].diameter, c.result[i].diameter);
            EXPECT_DOUBLE_EQ(holes[i].zmin, c.result[i].zmin);
            EXPECT_DOUBLE_EQ(holes[i].zmax, c.result[i].zmax);
            EXPECT_EQ(holes[i].profiles.size(), c.result[i].profiles);
        }
    }
}

TEST(Hole, MergeAppendsTheOtherProfilesAndKeepsIdentity)
{
    hole a = Hole(1, 2, 6, 3, 4);
    a.type = 2;
    a.enabled = false;
    // Centre and diameter are far from those of a: Merge itself does not compare them, so deciding
    // whether two records belong together is up to the caller.
    const hole b = Hole(9, 9, 8, 0, 10, 2);
    a.Merge(b);
    EXPECT_EQ(a.p, Point2d(1, 2));
    EXPECT_DOUBLE_EQ(a.diameter, 6);
    EXPECT_EQ(a.type, 2);
    EXPECT_FALSE(a.enabled);
    EXPECT_DOUBLE_EQ(a.zmin, 0);
    EXPECT_DOUBLE_EQ(a.zmax, 10);
    ASSERT_EQ(a.profiles.size(), 3u);
    // The z values 3, 0 and 1 identify the profiles: a's own comes first, followed by the two of b
    // in their order.
    EXPECT_FLOAT_EQ(a.profiles[0].Front().z, 3.0f);
    EXPECT_FLOAT_EQ(a.profiles[1].Front().z, 0.0f);
    EXPECT_FLOAT_EQ(a.profiles[2].Front().z, 1.0f);
}

} // namespace
