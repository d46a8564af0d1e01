/*
 * Checks the strategies that join the end of one pass to the start of the next without a full
 * retract. Link either returns true and fills the polyline, or returns false and leaves it empty,
 * and the tests check both halves of that rule. The direct linker looks at distances alone, while
 * the parallel and clearance linkers also need a LinkContext with a target surface and a region.
 * MakeContext builds that context over small meshes, and MaxGouge measures how far a finished link
 * cuts into them.
 */
#include "camlib/paths/LinkMethod.h"

#include "camlib/paths/MachineRegion.h"
#include "dropcutter/drop_test_targets.h"
#include "paths/link_fixtures.h"
#include "tl/geometry/Polyline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using linktest::Join;
using linktest::MakeTarget;
using linktest::MaxGouge;
using linktest::Plate;
using linktest::Rectangle;

namespace {

const tl::drop_cutter kBall(1.0, 1.0, 1.0, 5.0, 1.0, 0.0);

// A context over `mesh` with a ball of radius 1, a working box from z -1 to
// `top` and the region `region`.
LinkContext MakeContext(const droptest::Mesh& mesh, const MachineRegion::Polylines* region, double top)
{
    LinkContext ctx;
    ctx.m_target = MakeTarget(mesh);
    // Keeps the address and not a copy, so the region must outlive the context; the tests hold it
    // in a local variable for that reason.
    ctx.m_region = region;
    ctx.m_floorZ = -1.0;
    ctx.m_topZ = top;
    ctx.m_simplifyTolerance = 0.002;
    ctx.m_cutter = kBall;
    ctx.m_refineStep = 0.02;
    ctx.m_dropStep = 0.25;
    return ctx;
}

// Leaves out the height, since the parallel linker may lift the ends of a link.
void ExpectSameXY(const Point& a, const Point& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
}

} // namespace

// Even a link from a point to itself is refused.
TEST(LinkMethodTest, NoLinkerNeverLinks)
{
    CPolyline out;
    EXPECT_FALSE(NoLinker::Make()->Link(Point(0, 0, 0), Point(0, 0, 0), out));
    EXPECT_EQ(out.Size(), 0);
}

TEST(LinkMethodTest, DirectLinkerLimits)
{
    struct Case
    {
        std::string name;
        double maxDistance;
        double maxDeltaZ;
        Point to;
        bool links;
    };
    // From here to (4, 5) is 3 in X and 4 in Y, so exactly 5: the limit itself still links. A
    // maximum height difference of zero or less switches that test off.
    const Point from(1, 1, 0);
    const std::vector<Case> cases = {
        {"exactly at the maximum distance", 5.0, -1.0, Point(4, 5, 0), true},
        {"just beyond the maximum distance", 5.0, -1.0, Point(4, 5.001, 0), false},
        {"no height test: any height difference", 5.0, -1.0, Point(2, 2, 100), true},
        {"zero maximum height difference is no test", 5.0, 0.0, Point(2, 2, -100), true},
        {"height difference at the maximum", 5.0, 1.0, Point(2, 2, -1), true},
        {"height difference beyond the maximum", 5.0, 1.0, Point(2, 2, 1.5), false},
        {"only XY counts towards the distance", 1.0, -1.0, Point(1, 1, 30), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline out;
        ASSERT_EQ(DirectLinker::Make(c.maxDistance, c.maxDeltaZ)->Link(from, c.to, out), c.links);
        if (c.links) {
            ASSERT_EQ(out.Size(), 2);
            EXPECT_EQ(out[0], from);
            EXPECT_EQ(out[1], c.to);
        } else {
            EXPECT_EQ(out.Size(), 0);
        }
    }
}

TEST(LinkMethodTest, ParallelLinkerChecksEachAxisOnItsOwn)
{
    const auto region = Rectangle(-50, -50, 50, 50);
    const LinkContext ctx = MakeContext(Plate(-50, -50, 50, 50, 0), &region, 20);
    // Both limits are 5. The move by (5, 5) is 7.07 long in XY and still links, because X and Y
    // are compared separately.
    const auto linker = ParallelPathLinker::Make(&ctx, 5.0, 5.0);
    struct Case
    {
        std::string name;
        Point to;
        bool links;
    };
    const std::vector<Case> cases = {
        {"10 apart in X", Point(10, 0, 0), false},
        {"10 apart in X, same Y", Point(-10, 0, 0), false},
        {"10 apart in Y", Point(0, 10, 0), false},
        {"5 apart in both, over 5 in XY", Point(5, 5, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline out;
        EXPECT_EQ(linker->Link(Point(0, 0, 0), c.to, out), c.links);
        EXPECT_EQ(out.Size() > 0, c.links);
    }
}

// The link height is the surface height, raised to the lower end and then capped at the top. With
// ends at 2 and 5, a surface at 0 gives 2, one at 3 gives 3, and one at 15 under a top of 10 gives
// 10.
TEST(LinkMethodTest, ParallelLinkerHeldBetweenLowerEndAndTop)
{
    struct Case
    {
        std::string name;
        double surfaceZ;
        double top;
        double expectedZ;
    };
    const std::vector<Case> cases = {
        {"surface below both ends: raised to the lower end", 0.0, 20.0, 2.0},
        {"surface above the top height: held at the top", 15.0, 10.0, 10.0},
        {"surface between lower end and top: follows it", 3.0, 10.0, 3.0},
    };
    const auto region = Rectangle(0, 0, 20, 20);
    const Point from(5, 5, 2), to(5, 8, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LinkContext ctx = MakeContext(Plate(0, 0, 20, 20, c.surfaceZ), &region, c.top);
        CPolyline out;
        ASSERT_TRUE(ParallelPathLinker::Make(&ctx, 5, 5)->Link(from, to, out));
        ASSERT_GE(out.Size(), 2);
        ExpectSameXY(out.Front(), from);
        ExpectSameXY(out.Back(), to);
        // This covers the last point too: it has the XY of the target but not its height of 5, so
        // a caller cannot take the link's back for the requested point.
        for (int i = 0; i < out.Size(); ++i) EXPECT_NEAR(out[i].z, c.expectedZ, 1e-6) << "point " << i;
    }
}

TEST(LinkMethodTest, ParallelLinkerFollowsABumpWithoutGouging)
{
    // A dome between two passes of a raster on a plate.
    const droptest::Mesh mesh =
        Join(Plate(0, 0, 20, 20, 0), droptest::SphereMesh(Point(10, 10, -1.5), 2.5, 24, 48));
    const auto region = Rectangle(0, 0, 20, 20);
    const LinkContext ctx = MakeContext(mesh, &region, 20);
    // The two ends share X, so the tight limit of 1 in that axis is met, and the 8 in Y stay below
    // 10.
    const Point from(10, 6, 0), to(10, 14, 0);
    CPolyline out;
    ASSERT_TRUE(ParallelPathLinker::Make(&ctx, 1, 10)->Link(from, to, out));
    ExpectSameXY(out.Front(), from);
    ExpectSameXY(out.Back(), to);
    // The starting value lies below any real gouge, so the first segment replaces it.
    double highest = 0.0, worst = -1e300;
    for (int i = 0; i < out.Size(); ++i) {
        EXPECT_GE(out[i].z, 0.0);
        highest = std::max(highest, out[i].z);
        // Whole segments are measured, because a simplified path could cut into the dome between
        // two points that are themselves clear of it.
        if (i > 0) worst = std::max(worst, MaxGouge(*ctx.m_target, kBall, out[i - 1], out[i], 0.01, -1));
    }
    // The sphere peaks at -1.5 + 2.5 = 1, and the ball's tip reaches that height at the middle.
    // The bound is a little lower, as no sample has to hit the peak.
    EXPECT_GT(highest, 0.9); // the ball rides over the dome
    EXPECT_LT(worst, 0.005);
}

// Both ends of the refused link lie inside a part of the region, but the way between them crosses
// the gap from X 9 to 11. Testing the ends alone would let it through. The distance limits of 20
// are wide enough to play no role.
TEST(LinkMethodTest, SurfaceLinkersRefuseOutsideTheRegion)
{
    // The region leaves out a strip across the middle of the link.
    CPolylinef left(Pointf(0, 0, 0), Pointf(9, 0, 0), Pointf(9, 20, 0), Pointf(0, 20, 0), Pointf(0, 0, 0));
    CPolylinef right(Pointf(11, 0, 0), Pointf(20, 0, 0), Pointf(20, 20, 0), Pointf(11, 20, 0),
                     Pointf(11, 0, 0));
    const MachineRegion::Polylines region(std::vector<CPolylinef>{left, right});
    const LinkContext ctx = MakeContext(Plate(0, 0, 20, 20, 0), &region, 20);
    const std::vector<std::shared_ptr<link_method>> linkers = {ParallelPathLinker::Make(&ctx, 20, 20),
                                                               ClearanceLinker::Make(&ctx, 1.0)};
    for (const auto& linker : linkers) {
        CPolyline out;
        EXPECT_FALSE(linker->Link(Point(5, 5, 0), Point(15, 5, 0), out));
        EXPECT_EQ(out.Size(), 0);
        EXPECT_TRUE(linker->Link(Point(2, 5, 0), Point(7, 8, 0), out)); // inside one part
    }
}

TEST(LinkMethodTest, SurfaceLinkersRefuseWithoutTargetOrRegion)
{
    const auto region = Rectangle(0, 0, 20, 20);
    LinkContext noTarget = MakeContext(Plate(0, 0, 20, 20, 0), &region, 20);
    // Dropping the target leaves the region valid, so each of the two contexts lacks exactly one
    // thing. The link itself is 1 long and within the limits.
    noTarget.m_target.reset();
    const LinkContext noRegion = MakeContext(Plate(0, 0, 20, 20, 0), nullptr, 20);
    for (const LinkContext* ctx : std::vector<const LinkContext*>{&noTarget, &noRegion}) {
        CPolyline out;
        EXPECT_FALSE(ParallelPathLinker::Make(ctx, 20, 20)->Link(Point(5, 5, 0), Point(6, 5, 0), out));
        EXPECT_FALSE(ClearanceLinker::Make(ctx, 1.0)->Link(Point(5, 5, 0), Point(6, 5, 0), out));
        EXPECT_EQ(out.Size(), 0);
    }
}

TEST(LinkMethodTest, ClearanceLinkerLiftsCrossesAndComesDown)
{
    // A low bump under the link stays below the link height.
    const droptest::Mesh mesh =
        Join(Plate(0, 0, 20, 20, 0), droptest::BoxMesh(Point(6, 4, 0), Point(8, 6, 1.2)));
    const auto region = Rectangle(0, 0, 20, 20);
    const LinkContext ctx = MakeContext(mesh, &region, 20);
    // The link height is the higher end plus the clearance: 1 + 1.5 = 2.5, well above the bump at
    // 1.2. The path is straight up, across at 2.5 and straight down to 0.5.
    const Point from(2, 5, 1), to(12, 5, 0.5);
    CPolyline out;
    ASSERT_TRUE(ClearanceLinker::Make(&ctx, 1.5)->Link(from, to, out));
    ASSERT_EQ(out.Size(), 4);
    EXPECT_EQ(out[0], from);
    EXPECT_EQ(out[1], Point(2, 5, 2.5));
    EXPECT_EQ(out[2], Point(12, 5, 2.5));
    EXPECT_EQ(out[3], to);
    for (int i = 1; i < out.Size(); ++i)
        EXPECT_LE(MaxGouge(*ctx.m_target, kBall, out[i - 1], out[i], 0.01, -1), 0.0) << "segment " << i;
}

// The same link, at height 2.5, fails for three reasons: a wall 3 high, a gap from X 6 to 10 where
// a ball of radius 1 finds no support around X 8, and a top at 2.4.
TEST(LinkMethodTest, ClearanceLinkerRefusals)
{
    struct Case
    {
        std::string name;
        droptest::Mesh mesh;
        double top;
    };
    const std::vector<Case> cases = {
        {"a sample higher than the link height",
         Join(Plate(0, 0, 20, 20, 0), droptest::BoxMesh(Point(6, 0, 0), Point(8, 20, 3))), 20.0},
        {"a sample resting on nothing", Join(Plate(0, 0, 6, 20, 0), Plate(10, 0, 20, 20, 0)), 20.0},
        {"the link height above the top", Plate(0, 0, 20, 20, 0), 2.4},
    };
    const auto region = Rectangle(0, 0, 20, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LinkContext ctx = MakeContext(c.mesh, &region, c.top);
        CPolyline out;
        EXPECT_FALSE(ClearanceLinker::Make(&ctx, 1.5)->Link(Point(2, 5, 1), Point(12, 5, 0.5), out));
        EXPECT_EQ(out.Size(), 0);
    }
}

// The link height of 2.5 + 1 = 3.5 exceeds the top of 3, which is known before the surface is
// sampled. The target counts its drops, so the test can tell that the refusal came first.
TEST(LinkMethodTest, ClearanceLinkerAboveTheTopDropsNothing)
{
    auto target = std::make_shared<tl::test::HeightTarget>([](double, double) { return 0.0; });
    const auto region = Rectangle(0, 0, 20, 20);
    LinkContext ctx;
    ctx.m_target = target;
    ctx.m_region = &region;
    ctx.m_topZ = 3.0;
    ctx.m_dropStep = 0.5;
    CPolyline out;
    EXPECT_FALSE(ClearanceLinker::Make(&ctx, 1.0)->Link(Point(1, 1, 2.5), Point(5, 1, 0), out));
    EXPECT_EQ(target->Drops(), 0);
    EXPECT_EQ(out.Size(), 0);
}
