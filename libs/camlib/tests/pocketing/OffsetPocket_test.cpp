/*
 * Exercises OffsetPocket, which clears a pocket with rings stepped inward from its walls and links
 * them into chains that run from the deepest ring out to the wall. A job is built from contours,
 * its settings are changed as plain fields, and Run fills paths, grouped by separate pocket, and
 * sets done. The tests measure the chains: distance from the centre, direction, and length left
 * after clipping. Later tests call the building blocks directly: OffsetRings, ring_node,
 * StartAtFlattestVertex and LinkChain. Refused or cancelled runs must return false and leave the
 * output as it was.
 */
#include "camlib/pocketing/OffsetPocket.h"

#include "tl/geometry/clipper_poly2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

// Closed counter-clockwise rectangle.
CPolyline2d OffsetRect(double x0, double y0, double x1, double y1)
{
    CPolyline2d p;
    // The first corner is repeated at the end because a closed polyline here carries its closing
    // point.
    p.Add(x0, y0).Add(x1, y0).Add(x1, y1).Add(x0, y1).Add(x0, y0);
    return p;
}

// Takes each corner once and leaves the closing to Close, so a list must not repeat its first
// point.
CPolyline2d Outline(std::initializer_list<Point2d> points)
{
    CPolyline2d p;
    for (const Point2d& q : points) p.Add(q);
    p.Close();
    return p;
}

// The larger of the x and y distances. On a square ring around the centre this is the same at
// corners and along edges: (91, 50) and (91, 91) are both 41 from (50, 50), which is inset 9 in a
// 100 square.
double Chebyshev(const Point2d& p, const Point2d& centre)
{
    return std::max(std::fabs(p.x - centre.x), std::fabs(p.y - centre.y));
}

// A joined chain is a run of closed rings, each entered by a straight link
// from the end of the one before; split it back into those rings.
std::vector<CPolyline2d> SplitRings(const CPolyline2d& path)
{
    std::vector<CPolyline2d> rings;
    int i = 0;
    while (i < path.Size()) {
        // The smallest closed ring is a triangle of four points, so the closing point is at index
        // i + 3 at the earliest.
        int j = i + 3;
        while (j < path.Size() && !(path[j] == path[i])) ++j;
        // Points left at the end without a matching closing point are not a ring and are left out.
        if (j >= path.Size()) break;
        CPolyline2d ring;
        for (int k = i; k <= j; ++k) ring.Add(path[k]);
        rings.push_back(ring);
        // The next ring starts one past the closing point; the segment between these two points is
        // the link and belongs to neither ring.
        i = j + 1;
    }
    return rings;
}

// Closed counter-clockwise polygon of 360 vertices on the circle.
CPolyline2d Circle(const Point2d& centre, double r)
{
    // One vertex per degree. At radius 50 the middle of a chord lies only about 0.002 inside the
    // true circle, so radii can later be compared after rounding to whole numbers.
    CPolyline2d p;
    for (int i = 0; i < 360; ++i) {
        const double a = i * 3.141592653589793 / 180.0;
        p.Add(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
    }
    p.Close();
    return p;
}

double MaxRadius(const CPolyline2d& ring, const Point2d& centre)
{
    double m = 0.0;
    for (int i = 0; i < ring.Size(); ++i) m = std::max(m, ring[i].Distance(centre));
    return m;
}

// Half the side of the smallest square around the given centre that holds the ring, used to tell a
// small inner pocket from rings that go around it.
double HalfWidth(const CPolyline2d& ring, const Point2d& centre)
{
    double m = 0.0;
    for (int i = 0; i < ring.Size(); ++i) m = std::max(m, Chebyshev(ring[i], centre));
    return m;
}

std::vector<CPolyline2d> AllPaths(const OffsetPocket& job)
{
    // Drops the grouping but keeps the order, for checks that apply to all paths alike.
    std::vector<CPolyline2d> all;
    for (const auto& group : job.paths) all.insert(all.end(), group.begin(), group.end());
    return all;
}

// Every path, links included, must stay inside the area the pocket leaves
// for a cutter of radius r: the region offset inward by r (less a little for
// the integer rounding of the offsets).
void ExpectInsideInset(const clipper_poly2& region, double r, const std::vector<CPolyline2d>& paths)
{
    // With r = 3 the region shrinks by 2.99, which puts a ring at exactly 3.0 a hundredth inside
    // the border. On the border itself, rounding could clip parts of it away.
    const clipper_poly2 inset = region.Offset(-(r - 0.01));
    ASSERT_FALSE(inset.IsEmpty());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Clipping keeps only the parts inside the inset, so the pieces add up to the full length
        // just when nothing sticks out. This also catches a link that cuts across an island, which
        // a test of vertices alone would miss.
        double inside = 0.0;
        for (const CPolyline2d& piece : inset.ClipPolyline(paths[i])) inside += piece.Length();
        EXPECT_NEAR(inside, paths[i].Length(), 1e-3) << "path " << i;
    }
}

OffsetPocket MakeJob(const std::vector<CPolyline2d>& contours, double firstOffset, double stepover)
{
    // Tolerance, direction and progress keep the defaults checked in the first test.
    OffsetPocket job(contours);
    job.firstOffset = firstOffset;
    job.stepover = stepover;
    return job;
}

TEST(OffsetPocketTest, ConstructionDefaults)
{
    const OffsetPocket job({OffsetRect(0, 0, 10, 10)});
    EXPECT_EQ(job.firstOffset, 3.0);
    EXPECT_EQ(job.stepover, 6.0);
    EXPECT_EQ(job.tolerance, 0.002);
    EXPECT_FALSE(job.clockwiseOuters);
    // A progress object exists from construction, so a caller can cancel a job before running it.
    ASSERT_TRUE(job.progress);
    EXPECT_EQ(job.contours.size(), 1u);
    EXPECT_TRUE(job.paths.empty());
    EXPECT_FALSE(job.done);
}

TEST(OffsetPocketTest, SquareRingInsets)
{
    struct Case
    {
        const char* name;
        double firstOffset;
        double stepover;
        std::vector<double> insets;
    };
    // The square is 50 deep. From 3 by 6 the rings reach 45; the next, 51, is gone, so the first
    // offset is tried once more and gives 45 + 3 = 48. With first offset 0 the last ring is 48 and
    // a further 0 adds nothing. From 6 by 4 the last ring is 46, since 50 leaves no area, and 6 is
    // not below 4, so no retry follows.
    const std::vector<Case> cases = {
        {"first offset 0", 0.0, 6.0, {0, 6, 12, 18, 24, 30, 36, 42, 48}},
        {"retry of the first offset where a stepover vanishes", 3.0, 6.0, {3, 9, 15, 21, 27, 33, 39, 45, 48}},
        {"no retry when the first offset is not below the stepover",
         6.0,
         4.0,
         {6, 10, 14, 18, 22, 26, 30, 34, 38, 42, 46}},
    };
    const Point2d centre(50, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OffsetPocket job = MakeJob({OffsetRect(0, 0, 100, 100)}, c.firstOffset, c.stepover);
        ASSERT_TRUE(job.Run());
        EXPECT_TRUE(job.done);
        ASSERT_EQ(job.paths.size(), 1u);
        ASSERT_EQ(job.paths[0].size(), 1u);
        const CPolyline2d& path = job.paths[0][0];

        // Insets are collected as whole thousandths so that tiny float differences fall together,
        // and in a set so that the vertices of one ring count once. Comparing sets finds both
        // missing and extra rings.
        std::set<long> seen;
        for (int i = 0; i < path.Size(); ++i)
            seen.insert(std::lround(1000 * (50 - Chebyshev(path[i], centre))));
        std::set<long> expected;
        for (double inset : c.insets) expected.insert(std::lround(1000 * inset));
        EXPECT_EQ(seen, expected);

        // The chain begins on the deepest ring and ends on the one nearest the wall.
        EXPECT_NEAR(Chebyshev(path.Front(), centre), 50 - c.insets.back(), 1e-9);
        EXPECT_NEAR(Chebyshev(path.Back(), centre), 50 - c.insets.front(), 1e-9);
        for (int i = 1; i < path.Size(); ++i) {
            const double a = Chebyshev(path[i - 1], centre);
            const double b = Chebyshev(path[i], centre);
            // Two neighbouring points at different distances from the centre form a link. The
            // limit of 1.5 steps leaves room for a diagonal between corners, 6 * 1.41 = 8.5
            // against 9, but not for a link across the pocket.
            if (std::fabs(a - b) > 1e-9) {
                EXPECT_LT(path[i - 1].Distance(path[i]), 1.5 * c.stepover) << i;
                EXPECT_GT(b, a) << "rings run from the centre outwards, at " << i;
            }
        }
        for (const CPolyline2d& ring : SplitRings(path)) EXPECT_EQ(ring.GetOrientation(), 1);
    }
}

TEST(OffsetPocketTest, IslandRingsComeFirstAndRunAgainstTheOuterRings)
{
    // Concentric circles leave an annulus of width 40: rings at insets 3, 9,
    // 15 and (retry) 18. Outer rings have radii above 30, rings around the
    // island below.
    const Point2d centre(50, 50);
    // The second pass swaps the direction of all rings and must leave the radii and their order
    // alone.
    for (bool clockwiseOuters : {false, true}) {
        SCOPED_TRACE(clockwiseOuters ? "clockwise outers" : "counter-clockwise outers");
        OffsetPocket job = MakeJob({Circle(centre, 50), Circle(centre, 10)}, 3.0, 6.0);
        job.clockwiseOuters = clockwiseOuters;
        ASSERT_TRUE(job.Run());
        ASSERT_EQ(job.paths.size(), 1u);
        ASSERT_EQ(job.paths[0].size(), 2u);

        std::vector<std::vector<double>> radii;
        for (const CPolyline2d& path : job.paths[0]) {
            std::vector<double> r;
            for (const CPolyline2d& ring : SplitRings(path)) {
                const double radius = MaxRadius(ring, centre);
                r.push_back(std::round(radius));
                // Insets from the outer wall give radii 47, 41, 35 and 32, and from the island 13,
                // 19, 25 and 28, so 30 divides the two families.
                const bool outer = radius > 30;
                // The comparison is true for an outer ring with clockwise outers and for an island
                // ring without them; those two run clockwise and the other two counter-clockwise.
                EXPECT_EQ(ring.GetOrientation(), outer == clockwiseOuters ? -1 : 1) << radius;
            }
            radii.push_back(r);
        }
        // The order of the two chains within the group is left open, so they are sorted by their
        // first radius. The order of rings inside a chain still counts.
        std::sort(radii.begin(), radii.end());
        // Both chains start at depth and end at a wall. The deepest island ring, 28, goes in front
        // of the outer chain, and the other island rings form a chain of their own.
        const std::vector<std::vector<double>> expected = {{25, 19, 13}, {28, 32, 35, 41, 47}};
        EXPECT_EQ(radii, expected);
    }
}

TEST(OffsetPocketTest, PathsStayInsideThePocketLessTheCutterRadius)
{
    struct Case
    {
        const char* name;
        std::vector<CPolyline2d> contours;
        clipper_poly2 region;
        // 0 means the number of paths is not checked for that case.
        std::size_t pathsInFirstGroup;
    };
    const CPolyline2d square = OffsetRect(0, 0, 100, 100);
    const CPolyline2d island = OffsetRect(40, 40, 60, 60);
    const CPolyline2d crossing = OffsetRect(80, 40, 120, 60);
    // Two 40 by 40 squares joined by a neck 10 high. The ring at inset 3 still passes through the
    // neck, 4 high there; the ring at 8 does not and falls into two, which leaves two chains.
    const CPolyline2d dumbbell = Outline({{0, 0},
                                          {40, 0},
                                          {40, 15},
                                          {60, 15},
                                          {60, 0},
                                          {100, 0},
                                          {100, 40},
                                          {60, 40},
                                          {60, 25},
                                          {40, 25},
                                          {40, 40},
                                          {0, 40}});
    const CPolyline2d ell = Outline({{0, 0}, {80, 0}, {80, 30}, {30, 30}, {30, 90}, {0, 90}});
    // Each region is put together with polygon operations instead of being taken from the job, so
    // the check does not lean on the code under test.
    const std::vector<Case> cases = {
        {"square", {square}, clipper_poly2(square), 1},
        {"square with island", {square, island}, clipper_poly2(square).Difference(clipper_poly2(island)), 0},
        {"island given first and clockwise",
         {Outline({{40, 40}, {40, 60}, {60, 60}, {60, 40}}), square},
         clipper_poly2(square).Difference(clipper_poly2(island)),
         0},
        {"island across the outline merges", {square, crossing}, clipper_poly2::Union(square, crossing), 0},
        {"region that splits at depth", {dumbbell}, clipper_poly2(dumbbell), 2},
        {"L shape", {ell}, clipper_poly2(ell), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OffsetPocket job = MakeJob(c.contours, 3.0, 5.0);
        ASSERT_TRUE(job.Run());
        ASSERT_EQ(job.paths.size(), 1u);
        if (c.pathsInFirstGroup) {
            EXPECT_EQ(job.paths[0].size(), c.pathsInFirstGroup);
        }
        // The radius must equal the first offset given to MakeJob above, since that offset is the
        // distance the rings keep from the wall.
        ExpectInsideInset(c.region, 3.0, AllPaths(job));
    }
}

// The second contour reaches out to x = 120 and is joined to the square, so the outermost ring
// goes to 120 - 3 = 117. Within the square alone it would stop at 97.
TEST(OffsetPocketTest, CrossingIslandWidensThePocket)
{
    OffsetPocket job = MakeJob({OffsetRect(0, 0, 100, 100), OffsetRect(80, 40, 120, 60)}, 3.0, 6.0);
    ASSERT_TRUE(job.Run());
    double maxX = 0.0;
    for (const CPolyline2d& p : AllPaths(job))
        for (int i = 0; i < p.Size(); ++i) maxX = std::max(maxX, p[i].x);
    EXPECT_NEAR(maxX, 117.0, 1e-6);
}

// Under plain even-odd counting a second copy would cancel the first. Here the result must match
// that of a single contour point for point.
TEST(OffsetPocketTest, IdenticalCopiesCountOnce)
{
    OffsetPocket once = MakeJob({OffsetRect(0, 0, 50, 30)}, 3.0, 6.0);
    OffsetPocket twice = MakeJob({OffsetRect(0, 0, 50, 30), OffsetRect(0, 0, 50, 30)}, 3.0, 6.0);
    ASSERT_TRUE(once.Run());
    ASSERT_TRUE(twice.Run());
    ASSERT_EQ(once.paths.size(), 1u);
    ASSERT_EQ(twice.paths.size(), once.paths.size());
    ASSERT_EQ(twice.paths[0].size(), once.paths[0].size());
    for (std::size_t i = 0; i < once.paths[0].size(); ++i)
        EXPECT_EQ(twice.paths[0][i].GetPoints(), once.paths[0][i].GetPoints());
}

TEST(OffsetPocketTest, PocketInsideAnIslandFormsItsOwnGroup)
{
    OffsetPocket job = MakeJob(
        {OffsetRect(0, 0, 100, 100), OffsetRect(20, 20, 80, 80), OffsetRect(40, 40, 60, 60)}, 2.0, 4.0);
    // Output is captured around Run alone, because the message about the nested pocket goes to
    // standard output.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(job.Run());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Info: Island with 1 pockets"), std::string::npos) << log;
    ASSERT_EQ(job.paths.size(), 2u);

    const Point2d centre(50, 50);
    int innerGroups = 0;
    for (const auto& group : job.paths) {
        double widest = 0.0;
        for (const CPolyline2d& p : group) widest = std::max(widest, HalfWidth(p, centre));
        // The inner pocket has a half width of 10 and its first ring lies 2 inside, at 8. The
        // outer group reaches 48, so the threshold of 10 picks out the inner one.
        if (widest < 10) ++innerGroups;
    }
    EXPECT_EQ(innerGroups, 1);
    // The island is taken away first and the inner pocket added afterwards; in the other order the
    // difference would remove the inner pocket as well.
    clipper_poly2 region =
        clipper_poly2(OffsetRect(0, 0, 100, 100)).Difference(clipper_poly2(OffsetRect(20, 20, 80, 80)));
    region = region.Union(clipper_poly2(OffsetRect(40, 40, 60, 60)));
    ExpectInsideInset(region, 2.0, AllPaths(job));
}

TEST(OffsetPocketTest, NothingToClear)
{
    struct Case
    {
        const char* name;
        std::vector<CPolyline2d> contours;
    };
    // Nothing to cut counts as success: Run returns true with no paths. The pocket 5 high is only
    // 2.5 deep, less than the default first offset of 3.
    const std::vector<Case> cases = {
        {"no contours", {}},
        {"pocket narrower than the first offset", {OffsetRect(0, 0, 100, 5)}},
        {"outline without area", {Outline({{0, 0}, {10, 0}, {20, 0}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OffsetPocket job(c.contours);
        EXPECT_TRUE(job.Run());
        EXPECT_TRUE(job.done);
        EXPECT_TRUE(job.paths.empty());
    }
}

TEST(OffsetPocketTest, UnusableSettingsAreRefusedInsteadOfLooping)
{
    struct Case
    {
        const char* name;
        double firstOffset;
        double stepover;
        double tolerance;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN needs cases of its own because each ordered comparison with it is false, so a plain test
    // for a stepover of 0 or less lets it through.
    const std::vector<Case> cases = {
        {"zero stepover", 3.0, 0.0, 0.002},
        {"negative stepover", 3.0, -6.0, 0.002},
        {"stepover not a number", 3.0, nan, 0.002},
        {"stepover infinite", 3.0, inf, 0.002},
        {"first offset not a number", nan, 6.0, 0.002},
        {"tolerance not a number", 3.0, 6.0, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OffsetPocket job({OffsetRect(0, 0, 100, 100)});
        job.firstOffset = c.firstOffset;
        job.stepover = c.stepover;
        job.tolerance = c.tolerance;
        // A path put in beforehand shows whether a refused run touches the old result. Run must
        // return false, yet still set done.
        job.paths.push_back({OffsetRect(0, 0, 1, 1)});
        EXPECT_FALSE(job.Run());
        EXPECT_TRUE(job.done);
        EXPECT_EQ(job.paths.size(), 1u);
    }

    std::vector<CPolyline2d> out;
    OffsetRings({ToClipperPath(OffsetRect(0, 0, 100, 100))}, 3.0, 0.0, 0.002, false, out);
    EXPECT_TRUE(out.empty());
}

TEST(OffsetPocketTest, KilledProgressLeavesThePathsUnchanged)
{
    OffsetPocket job({OffsetRect(0, 0, 100, 100)});
    job.paths.push_back({OffsetRect(0, 0, 1, 1)});
    // The cancel comes before Run, so no work may be delivered and the path added above has to
    // survive.
    job.progress->kill();
    EXPECT_FALSE(job.Run());
    EXPECT_TRUE(job.done);
    ASSERT_EQ(job.paths.size(), 1u);
    EXPECT_EQ(job.paths[0].size(), 1u);
}

// Each inward offset rounds to nothing below one unit of the polygon layer
// (0.001); such a stepover must neither loop for ever nor nest rings without
// bound.
TEST(OffsetPocketTest, StepoverBelowThePolygonUnitIsBounded)
{
    struct Case
    {
        const char* name;
        double side;
        bool cleared;
    };
    // The 2.0 square is 1000 units deep, so about 1000 rings are accepted. The 20.0 square would
    // need about 10,000 and is refused. The limit lies somewhere between; the test does not fix
    // where.
    const std::vector<Case> cases = {
        {"narrow pocket: rings one unit apart", 2.0, true},
        {"wide pocket: too many rings, refused", 20.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipperLib::Paths group{ToClipperPath(OffsetRect(0, 0, c.side, c.side))};
        std::vector<CPolyline2d> tiny, unit;
        EXPECT_EQ(OffsetRings(group, 0.0, 1e-4, 0.002, false, tiny), c.cleared);
        if (c.cleared) {
            // A stepover of exactly one unit is the yardstick: the smaller one must give as many
            // chains with as many points, which means it was raised to one unit.
            ASSERT_TRUE(OffsetRings(group, 0.0, 0.001, 0.002, false, unit));
            ASSERT_EQ(tiny.size(), unit.size());
            for (std::size_t i = 0; i < tiny.size(); ++i) EXPECT_EQ(tiny[i].Size(), unit[i].Size());
        } else {
            EXPECT_TRUE(tiny.empty());
        }
    }

    // The whole job gives the same answer.
    OffsetPocket job({OffsetRect(0, 0, 20, 20)});
    // The first offset keeps its default of 3, which leaves a depth of 7 or some 7000 rings, still
    // too many.
    job.stepover = 1e-4;
    EXPECT_FALSE(job.Run());
    EXPECT_TRUE(job.paths.empty());
}

TEST(OffsetPocketTest, RingLoopHonoursACancel)
{
    const auto progress = tl::make_progress();
    // Killed before the call: without the cancel this square would give about a hundred rings, so
    // an empty list shows that the loop looked at the progress.
    progress->kill();
    std::vector<CPolyline2d> out;
    EXPECT_FALSE(OffsetRings({ToClipperPath(OffsetRect(0, 0, 100, 100))}, 0.0, 0.5, 0.002, false, out,
                             progress.get()));
    EXPECT_TRUE(out.empty());
}

TEST(OffsetPocketTest, NullProgressIsReplacedByANewRoot)
{
    OffsetPocket job({OffsetRect(0, 0, 20, 20)});
    job.progress = nullptr;
    EXPECT_TRUE(job.Run());
    EXPECT_TRUE(job.progress);
    EXPECT_EQ(job.paths.size(), 1u);
}

TEST(OffsetPocketTest, RingNodeSortsPathsIntoOutersAndHoles)
{
    // The third path has three points on one line and no area, so it must be dropped, leaving two.
    // Its numbers are integer units of 0.001.
    ClipperLib::Paths paths = {
        ToClipperPath(OffsetRect(0, 0, 10, 10)),
        ToClipperPath(OffsetRect(2, 2, 4, 4), true),
        {{0, 0}, {1000, 0}, {2000, 0}},
    };
    const ring_node ring(paths);
    EXPECT_EQ(ring.level, -1);
    EXPECT_EQ(ring.paths.size(), 2u);
    ASSERT_EQ(ring.outers.size(), 1u);
    // Sorting also turns the paths: the counter-clockwise square is stored clockwise, closed by a
    // repeated first point, and its hole is stored counter-clockwise.
    EXPECT_EQ(ring.outers[0].GetOrientation(), -1);
    EXPECT_TRUE(ring.outers[0].Front() == ring.outers[0].Back());
    ASSERT_EQ(ring.holes.size(), 1u);
    // The hole is filed under index 0, the index of the outer that contains it.
    ASSERT_EQ(ring.holes[0].size(), 1u);
    EXPECT_EQ(ring.holes[0][0].GetOrientation(), 1);
}

TEST(OffsetPocketTest, StartAtFlattestVertex)
{
    struct Case
    {
        const char* name;
        CPolyline2d polyline;
        Point2d start;
    };
    // Flattest means the smallest turn. In the last case the path turns by about 44 degrees at
    // (12, 5) and by 68 or more elsewhere. For the rectangle all corners turn by 90 and the result
    // is (10, 0), so the search begins at the second point and not at the start point.
    const std::vector<Case> cases = {
        {"vertex on a straight edge", Outline({{0, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}}), {5, 10}},
        {"equal corners keep the first in order", OffsetRect(0, 0, 10, 10), {10, 0}},
        {"blunt corner beats sharp ones", Outline({{0, 0}, {10, 0}, {12, 5}, {10, 10}, {0, 10}}), {12, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline2d p = c.polyline;
        StartAtFlattestVertex(p);
        // Moving the start must drop the old closing point and add a new one, so the number of
        // points stays the same.
        EXPECT_EQ(p.Size(), c.polyline.Size());
        EXPECT_EQ(p.Front(), c.start);
        EXPECT_EQ(p.Back(), c.start);
    }
    // An open polyline has a real beginning and end, so it must come back unchanged.
    CPolyline2d open;
    open.Add(0, 0).Add(10, 0).Add(5, 5);
    const CPolyline2d before = open;
    StartAtFlattestVertex(open);
    EXPECT_EQ(open.GetPoints(), before.GetPoints());
}

TEST(OffsetPocketTest, LinkChainPutsTheChainInFrontOfTheRing)
{
    CPolyline2d tail;
    // The tail ends at (5, -2), which is 2 below the bottom edge of the ring. The link is measured
    // from this last point.
    tail.Add(5, 3).Add(5, -2);
    const std::vector<CPolyline2d> chain = {tail};
    {
        SCOPED_TRACE("linked at the nearest point of the ring");
        std::vector<CPolyline2d> target = {OffsetRect(0, 0, 10, 10)};
        ASSERT_TRUE(LinkChain(target, chain, 3.0));
        ASSERT_EQ(target.size(), 2u);
        EXPECT_EQ(target[0].GetPoints(), tail.GetPoints());
        // (5, 0) lies in the middle of an edge, so the ring gets a new vertex there and is turned
        // to start and end on it. Its shape is kept, hence the length of 40.
        EXPECT_EQ(target[1].Front(), Point2d(5, 0));
        EXPECT_EQ(target[1].Back(), Point2d(5, 0));
        EXPECT_NEAR(target[1].Length(), 40.0, 1e-9);
    }
    struct Case
    {
        const char* name;
        std::vector<CPolyline2d> target;
        std::vector<CPolyline2d> chain;
        double x;
    };
    // The gap is exactly 2, so a limit of 2.0 refuses it: the distance has to be below the limit.
    // A target that already holds two polylines is refused as well.
    const std::vector<Case> refused = {
        {"too far", {OffsetRect(0, 0, 10, 10)}, chain, 2.0},
        {"target holding a chain already", {OffsetRect(0, 0, 10, 10), OffsetRect(1, 1, 9, 9)}, chain, 3.0},
        {"empty chain", {OffsetRect(0, 0, 10, 10)}, {}, 3.0},
        {"empty target", {}, chain, 3.0},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // Works on a copy so that the original can show that a refusal changes nothing.
        std::vector<CPolyline2d> target = c.target;
        EXPECT_FALSE(LinkChain(target, c.chain, c.x));
        ASSERT_EQ(target.size(), c.target.size());
        for (std::size_t i = 0; i < target.size(); ++i)
            EXPECT_EQ(target[i].GetPoints(), c.target[i].GetPoints());
    }
}

} // namespace
