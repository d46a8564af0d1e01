/*
 * Checks the shape a drop_cutter derives from its six constructor lengths: top radius, tip radius,
 * corner radius, flute length, shank radius and offset. Derived values are read back as a
 * cutter_profile and compared with tabulated numbers or with geometric conditions such as
 * tangency. Other tests cover equality, the scallop step and an input that ends the process. The
 * tests share no state, so they can run in any order.
 */
#include "camlib/dropcutter/drop_cutter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Returning the profile by value lets a test pass a temporary cutter and keep the result after
// that cutter is gone.
tl::cutter_profile Profile(const tl::drop_cutter& c)
{
    tl::cutter_profile p;
    c.GetProfile(p);
    return p;
}

TEST(DropCutterShape, ConstructionOfEveryKind)
{
    // Rows fill these fields by position, so adding or moving a field means changing every row as
    // well.
    struct Case
    {
        std::string name;
        double R, b, c, L, S, o;
        // expected
        double radius, shank, corner, flat, coneTangent, cornerHeight, coneHeight, flute;
        bool tapered, hasCorner;
    };
    const double taperR = 2.0 + 10.0 * std::tan(10.0 * std::numbers::pi / 180.0);
    // Angle above horizontal of the line from the tip edge (2, 0) to the top edge (taperR, 10),
    // here 80 degrees. The corner arc ends where its slope reaches this angle: for corner 0.5 that
    // is radius 1.5 + 0.492 = 1.992 at height 0.413, leaving 9.587 of the 10 for the cone.
    const double a = std::atan2(10.0, taperR - 2.0);
    // In each row corner height and cone height add up to the flute length, also without a taper.
    // Inputs that don't fit are corrected, not rejected: corner 5 on tip 3 becomes 3, and top
    // radius 1 or shank 1 is raised to 3.
    const std::vector<Case> cases = {
        {"flat end mill", 3, 3, 0, 12, 3, 0, 3, 3, 0, 3, 3, 0, 12, 12, false, false},
        {"ball end mill", 3, 3, 3, 12, 3, 0, 3, 3, 3, 0, 3, 3, 9, 12, false, true},
        {"bull nose", 3, 3, 1, 12, 4, 0.2, 3, 4, 1, 2, 3, 1, 11, 12, false, true},
        {"corner larger than tip becomes a ball", 3, 3, 5, 12, 3, 0, 3, 3, 3, 0, 3, 3, 9, 12, false, true},
        {"top radius below tip radius is raised", 1, 3, 0, 12, 3, 0, 3, 3, 0, 3, 3, 0, 12, 12, false, false},
        {"shank narrower than flutes is widened", 3, 3, 0, 12, 1, 0, 3, 3, 0, 3, 3, 0, 12, 12, false, false},
        {"tapered flat end mill", taperR, 2, 0, 10, taperR, 0, taperR, taperR, 0, 2, 2, 0, 10, 10, true,
         false},
        {"tapered bull nose", taperR, 2, 0.5, 10, 6, 0, taperR, 6, 0.5, 1.5, 1.5 + 0.5 * std::sin(a),
         0.5 - 0.5 * std::cos(a), 10 - 0.5 * (1 - std::cos(a)), 10, true, true},
        {"v-bit", 5, 0, 0, 5, 5, 0, 5, 5, 0, 0, 0, 0, 5, 5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tl::drop_cutter cutter(c.R, c.b, c.c, c.L, c.S, c.o);
        const tl::cutter_profile p = Profile(cutter);
        EXPECT_NEAR(p.radius_, c.radius, 1e-12);
        EXPECT_NEAR(p.shankRadius_, c.shank, 1e-12);
        EXPECT_NEAR(p.cornerRadius_, c.corner, 1e-12);
        EXPECT_NEAR(p.flatRadius_, c.flat, 1e-12);
        EXPECT_NEAR(p.coneTangentRadius_, c.coneTangent, 1e-12);
        EXPECT_NEAR(p.cornerHeight_, c.cornerHeight, 1e-12);
        EXPECT_NEAR(p.coneHeight_, c.coneHeight, 1e-12);
        EXPECT_NEAR(p.fluteLength_, c.flute, 1e-12);
        EXPECT_NEAR(p.offset_, c.o, 1e-12);
        EXPECT_EQ(p.tapered_, c.tapered);
        EXPECT_EQ(p.hasCorner_, c.hasCorner);
        EXPECT_DOUBLE_EQ(cutter.GetRadius(), c.radius);
        // The shank can be the widest part: the bull nose row has radius 3 and shank 4, so its
        // reach is 4.
        EXPECT_DOUBLE_EQ(cutter.MaxRadius(), std::max(c.radius, c.shank));
        EXPECT_DOUBLE_EQ(cutter.GetOffset(), c.o);
    }
}

TEST(DropCutterShape, TaperedBallConeIsTangentToTheBallAndReachesTheTopEdge)
{
    // Passing b as both tip and corner radius makes the ball, which leaves no flat.
    const double R = 4.0, b = 1.5, L = 20.0;
    const tl::cutter_profile p = Profile(tl::drop_cutter(R, b, b, L, R, 0.0));
    EXPECT_TRUE(p.tapered_);
    EXPECT_TRUE(p.hasCorner_);
    EXPECT_DOUBLE_EQ(p.flatRadius_, 0.0);
    EXPECT_NEAR(p.cornerHeight_ + p.coneHeight_, L, 1e-12);
    // The tangent point lies on the ball (centre at height b on the axis) ...
    const double tx = p.coneTangentRadius_, tz = p.cornerHeight_;
    EXPECT_NEAR(tx * tx + (tz - b) * (tz - b), b * b, 1e-12);
    // ... and the cone line from it to the top edge (R, L) is perpendicular
    // to the ball's radius there.
    const double lx = R - tx, lz = L - tz;
    // A zero dot product means the two directions are perpendicular.
    EXPECT_NEAR(lx * tx + lz * (tz - b), 0.0, 1e-9);
}

TEST(DropCutterShape, UntaperedCutterKeepsANonPositiveFluteLength)
{
    // Equal top and tip radii mean no taper, so a zero flute length is accepted and kept as it is.
    const tl::cutter_profile p = Profile(tl::drop_cutter(2, 2, 0, 0, 2, 0));
    EXPECT_DOUBLE_EQ(p.fluteLength_, 0.0);
    EXPECT_FALSE(p.tapered_);
}

TEST(DropCutterShapeDeathTest, TaperedCutterWithoutFluteLengthIsAnInternalError)
{
    // Top radius 3 over tip 2 needs a cone, which has no height at flute length 0. The message is
    // matched as a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(tl::drop_cutter(3, 2, 0, 0, 3, 0), "ERROR in drop_cutter\\(\\) Flute Length <= 0");
}

TEST(DropCutterShape, DefaultCutterIsAllZero)
{
    const tl::drop_cutter c;
    EXPECT_EQ(c.GetRadius(), 0.0);
    EXPECT_EQ(c.MaxRadius(), 0.0);
    EXPECT_EQ(c.GetOffset(), 0.0);
    EXPECT_TRUE(c == tl::drop_cutter());
}

TEST(DropCutterShape, EqualityComparesEveryLengthAndFlag)
{
    EXPECT_TRUE(tl::drop_cutter(3, 3, 1, 12, 4, 0.1) == tl::drop_cutter(3, 3, 1, 12, 4, 0.1));
    EXPECT_FALSE(tl::drop_cutter(3, 3, 1, 12, 4, 0.1) == tl::drop_cutter(3, 3, 1, 12, 4, 0.2));
    EXPECT_FALSE(tl::drop_cutter(3, 3, 1, 12, 4, 0.1) == tl::drop_cutter(3, 3, 1, 12, 5, 0.1));
    EXPECT_TRUE(tl::drop_cutter(3, 3, 1, 12, 4, 0.1) != tl::drop_cutter(3, 3, 1.5, 12, 4, 0.1));
}

TEST(DropCutterShape, ScallopStep)
{
    struct Case
    {
        std::string name;
        tl::drop_cutter cutter;
        double h;
        double step;
    };
    const double vq = 0.01 * 10.0 / 5.0; // h * coneHeight / radius of a 5 wide, 10 high v-bit
    // Round and flat ends expect half of sqrt(2 * r * h - h * h). With r = 1 and h = 5 the root
    // would be negative; the expected 0.5 is what h = 1 gives. For the pointed cone, h = 6 would
    // give 6 * 10 / 5 = 12, but the step stops at the cone height, 10.
    const std::vector<Case> cases = {
        {"ball", tl::drop_cutter(3, 3, 3, 12, 3, 0), 0.01, 0.5 * std::sqrt(0.06 - 0.0001)},
        {"zero height counts as 0.001", tl::drop_cutter(3, 3, 3, 12, 3, 0), 0.0,
         0.5 * std::sqrt(0.006 - 0.000001)},
        {"flat end uses its flat radius", tl::drop_cutter(3, 3, 0, 12, 3, 0), 0.01,
         0.5 * std::sqrt(0.06 - 0.0001)},
        {"bull nose is limited by the larger of corner and flat", tl::drop_cutter(3, 3, 1, 12, 3, 0), 0.01,
         0.5 * std::sqrt(2 * 2 * 0.01 - 0.0001)},
        {"pointed cone", tl::drop_cutter(5, 0, 0, 10, 5, 0), 0.01, vq},
        {"pointed cone deeper than the cone", tl::drop_cutter(5, 0, 0, 10, 5, 0), 6.0, 10.0},
        {"scallop deeper than the radius", tl::drop_cutter(1, 1, 1, 4, 1, 0), 5.0, 0.5},
        {"zero radius falls back to h", tl::drop_cutter(0, 0, 0, 1, 0, 0), 0.25, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.cutter.ScallopStep(c.h), c.step, 1e-12);
    }
}

} // namespace
