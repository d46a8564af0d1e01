/*
 * Checks what the output base class does by itself: splitting an arc into feeds, and the defaults
 * of the calls that a derived output need not override. LinearizeArc is run on a recording output,
 * whose feeds are then tested for count, height, radius, turning direction and distance from the
 * true arc. The defaults are called through a reference to the base class.
 */
#include "camlib/paths/COutput.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/Stock.h"
#include "paths/recording_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using test_output::CommentingOutput;
using test_output::RecordingOutput;

Point OnCircle(const Point& c, double r, double angle, double z)
{
    return {c.x + r * std::cos(angle), c.y + r * std::sin(angle), z};
}

// The counts fit angular steps of acos(1 - tolerance / radius), rounded up, plus one feed for the
// start. Radius 10 at 0.001 steps 0.01414 radians, so a quarter turn takes 111.07 steps, rounded
// up to 112, and 113 feeds. With equal start and end, a counterclockwise arc is a full circle and
// a clockwise one a single feed.
TEST(COutputLinearizeArcTest, FeedCountsAndChordsFollowTheTolerance)
{
    const double pi = std::acos(-1.0);
    const Point c(1.0, 2.0, 3.0);
    // Start and end at another height than the centre: every point must take the centre's.
    const double z = 7.0;
    struct Case
    {
        const char* name;
        double radius;
        double startAngle;
        double endAngle;
        bool ccw;
        double tolerance;
        int feeds;
    };
    const std::vector<Case> cases = {
        {"quarter ccw r10", 10.0, 0.0, pi / 2, true, 0.001, 113},
        {"quarter cw r10", 10.0, 0.0, -pi / 2, false, 0.001, 113},
        {"three quarters cw r10", 10.0, 0.0, pi / 2, false, 0.001, 335},
        {"cw sweep shorter than one step still reaches the end", 10.0, 0.0, -0.01, false, 0.001, 2},
        {"ccw sweep shorter than one step", 10.0, 0.0, 0.01, true, 0.001, 2},
        {"half ccw r10", 10.0, 0.0, pi, true, 0.001, 224},
        {"half cw r10", 10.0, 0.0, pi, false, 0.001, 224},
        {"full ccw r10, start equals end", 10.0, 0.0, 0.0, true, 0.001, 446},
        {"full cw r10, start equals end: a single feed", 10.0, 0.0, 0.0, false, 0.001, 1},
        {"cw start equals end at an odd angle", 3.7, 1.234, 1.234, false, 0.001, 1},
        {"ccw start equals end at an odd angle", 3.7, 1.234, 1.234, true, 0.001, 272},
        {"quarter ccw r0.5", 0.5, 0.0, pi / 2, true, 0.001, 26},
        {"full ccw r0.5", 0.5, pi, pi, true, 0.001, 101},
        {"quarter ccw r1000", 1000.0, 0.0, pi / 2, true, 0.001, 1112},
        {"half cw r1000", 1000.0, pi / 2, -pi / 2, false, 0.001, 2223},
        {"tolerance equal to the radius: 1 radian steps", 10.0, 0.0, pi, true, 10.0, 5},
        {"tolerance above the radius: 1 radian steps", 10.0, 0.0, pi, false, 50.0, 5},
        {"tolerance 0: half radian steps", 10.0, 0.0, pi, true, 0.0, 8},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Point s = OnCircle(c, k.radius, k.startAngle, z);
        const Point e = OnCircle(c, k.radius, k.endAngle, z);
        RecordingOutput out;
        out.LinearizeArc(c, s, e, k.ccw, k.tolerance);
        const std::vector<Point>& f = out.feeds;
        EXPECT_EQ(static_cast<int>(f.size()), k.feeds);
        // The checks below use the first and last feed, which an empty list does not have.
        if (f.empty()) continue;
        EXPECT_EQ(out.calls.size(), f.size());

        // The radius is measured to the end point, as LinearizeArc takes it from there and not
        // from the start.
        const double r = c.DistanceXY(e);
        for (const Point& p : f) {
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            EXPECT_EQ(p.z, c.z);
            EXPECT_NEAR(c.DistanceXY(p), r, 1e-9 * r);
        }
        // The end must be met exactly in XY, not just within rounding, while its height is
        // replaced by the centre's.
        EXPECT_EQ(f.back(), Point(e.x, e.y, c.z));
        EXPECT_NEAR(f.front().DistanceXY(OnCircle(c, r, k.startAngle, c.z)), 0.0, 1e-9 * r);
        for (std::size_t i = 1; i < f.size(); ++i) {
            const Point a = f[i - 1] - c, b = f[i] - c;
            // The cross product of two neighbouring radii is positive for a counterclockwise step,
            // provided the step is below half a turn.
            EXPECT_EQ(a.CrossZ(b) > 0.0, k.ccw) << "step " << i << " turns the wrong way";
            // With a tolerance of zero or at least the radius the steps have a fixed size, so the
            // chord bound does not apply.
            if (k.tolerance > 0.0 && k.tolerance < r) {
                const Point mid = (f[i - 1] + f[i]) / 2.0;
                EXPECT_LE(r - c.DistanceXY(mid), k.tolerance + 1e-9) << "chord " << i << " too long";
            }
        }
    }
}

TEST(COutputLinearizeArcTest, EndSetsTheRadiusAndACentredEndOrStartWritesNothing)
{
    const Point c(0.0, 0.0, 1.0);
    RecordingOutput out;
    // Start at radius 5, end at radius 10: the count is that of a quarter at radius 10, and the
    // first feed lies at (10, 0). The start gives just the direction.
    out.LinearizeArc(c, Point(5.0, 0.0, 1.0), Point(0.0, 10.0, 1.0), true, 0.001);
    ASSERT_EQ(out.feeds.size(), 113u);
    EXPECT_NEAR(out.feeds.front().x, 10.0, 1e-12);
    EXPECT_NEAR(out.feeds.front().y, 0.0, 1e-12);

    RecordingOutput none;
    // A start on the centre has no direction and an end on it has no radius. The second call ends
    // 4 above the centre, so XY alone decides.
    none.LinearizeArc(c, c, Point(0.0, 10.0, 1.0), true, 0.001);
    none.LinearizeArc(c, Point(10.0, 0.0, 1.0), Point(0.0, 0.0, 5.0), false, 0.001);
    none.LinearizeArc(c, c, c, false, 0.001);
    EXPECT_TRUE(none.calls.empty());
}

TEST(COutputTest, BaseClassDefaults)
{
    RecordingOutput plain;
    plain.Drill(-2.5);
    EXPECT_EQ(plain.calls, std::vector<std::string>{"Plunge -2.5"});

    // The base reference reaches both Comment overloads; a derived class that declares one of them
    // would hide the other.
    COutput& base = plain;
    EXPECT_FALSE(base.Comment("dropped"));
    base.Comment(std::string("dropped too"));
    EXPECT_TRUE(base.SetTool(CTool::MakeDefault()));
    EXPECT_TRUE(base.SetStock(CTransform(), nullptr));
    EXPECT_TRUE(base.Begin());
    base.SetBounds(Point(0, 0, 0), Point(1, 1, 1));
    base.SetOperation(3);
    // The single call is still the plunge made by Drill, so none of the defaults above wrote
    // anything.
    EXPECT_EQ(plain.calls.size(), 1u);

    // A string comment reaches the character-pointer override of a derived output.
    CommentingOutput commenting;
    COutput& out = commenting;
    out.Comment(std::string("Roughing level 1"));
    out.Comment(std::string());
    EXPECT_EQ(commenting.calls, (std::vector<std::string>{"Comment 'Roughing level 1'", "Comment ''"}));
}

} // namespace
