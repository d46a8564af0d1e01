/*
 * Runs FacePocketJob on small outlines and checks the zigzag paths it leaves in `paths`. A plain
 * rectangle is compared point by point, while islands, inclined passes and separate pockets go
 * through the shared zigzag checks. The last test covers killed progress, unusable stepovers,
 * outlines that enclose nothing, and repeated runs of one job. Inputs are set before Run, whose
 * result says whether the job succeeded, which is not the same as having found something to cut.
 */
#include "camlib/pocketing/FacingPocket.h"

#include "pocketing/zigzag_checks.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

CPolyline FacingPoly(const std::vector<Point>& points)
{
    CPolyline p;
    for (const Point& q : points) p.push_back(q);
    return p;
}

CPolyline Rect(double x0, double y0, double x1, double y1)
{
    // Lists the four corners counter-clockwise without repeating the first, so the closing edge is
    // left implied.
    return FacingPoly({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
}

CPolyline Reversed(CPolyline p)
{
    // The parameter is a copy, so the caller's outline keeps its direction.
    p.Reverse();
    return p;
}

} // namespace

TEST(FacePocketJob, WorkedRectangle)
{
    // Box y -1..51, remainder of 52 / 6 is 4: passes at y = 1, 7, ..., 49.
    std::vector<Point> expected;
    // Half the remainder, 2, is left at either side of the box: -1 + 2 = 1 and 51 - 2 = 49. The
    // nine passes alternate in direction and give 18 points.
    for (int k = 0; k < 9; ++k) {
        const double y = 1 + 6 * k;
        const bool east = k % 2 == 0;
        expected.emplace_back(east ? 0 : 100, y, 0);
        expected.emplace_back(east ? 100 : 0, y, 0);
    }
    struct Case
    {
        std::string name;
        CPolyline outline;
    };
    const std::vector<Case> cases = {
        {"counter-clockwise", Rect(0, 0, 100, 50)},
        {"clockwise", Reversed(Rect(0, 0, 100, 50))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FacePocketJob job({c.outline});
        EXPECT_TRUE(job.Run());
        EXPECT_EQ(job.paths.size(), 1u);
        // The size check above does not stop the test, so this keeps paths[0] from being read when
        // there is none.
        if (job.paths.size() != 1) continue;
        const CPolyline& path = job.paths[0];
        EXPECT_EQ(path.Size(), 18);
        for (int i = 0; i < path.Size() && i < 18; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(path[i].x, expected[static_cast<std::size_t>(i)].x, 1e-9);
            EXPECT_NEAR(path[i].y, expected[static_cast<std::size_t>(i)].y, 1e-9);
            EXPECT_EQ(path[i].z, 0.0);
        }
        tl::progress::name_ptr name;
        EXPECT_DOUBLE_EQ(job.progress->fraction(name), 1.0);
    }
}

TEST(FacePocketJob, PassesAvoidIslandsAndCoverEveryPocket)
{
    struct Case
    {
        std::string name;
        std::vector<CPolyline> outlines;
        // The pockets the outlines make, as outer outline and islands.
        std::vector<std::pair<CPolyline, std::vector<CPolyline>>> pockets;
        double stepover;
        double angle;
    };
    const CPolyline outer = Rect(0, 0, 100, 50);
    const CPolyline island = Rect(30, 15, 60, 35);
    const std::vector<Case> cases = {
        {"island", {outer, island}, {{outer, {island}}}, 6.0, 0.0},
        {"island, inclined passes", {outer, island}, {{outer, {island}}}, 4.0, 30.0},
        {"two pockets",
         {Rect(0, 0, 40, 30), Rect(60, 0, 90, 45)},
         {{Rect(0, 0, 40, 30), {}}, {Rect(60, 0, 90, 45), {}}},
         5.0,
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FacePocketJob job(c.outlines);
        job.settings.stepover = c.stepover;
        job.settings.angle = c.angle;
        EXPECT_TRUE(job.Run());
        EXPECT_FALSE(job.paths.empty());
        for (const CPolyline& path : job.paths) {
            int homes = 0;
            // An empty text means the check found nothing wrong. Counting the pockets that accept
            // the path, and wanting exactly one, also catches a path that runs from one pocket
            // into another.
            for (const auto& [pocketOuter, islands] : c.pockets)
                if (zigzag_test::CheckInsidePocket({path}, pocketOuter, islands).empty()) ++homes;
            EXPECT_EQ(homes, 1) << "a path outside every pocket";
        }
        // Passes along the lines of the turned frame, wherever they lie: every
        // line piece inside a pocket at a pass position must be cut.
        for (const auto& [pocketOuter, islands] : c.pockets) {
            const auto lines = zigzag_test::CentredPassLines(pocketOuter, c.stepover, c.angle);
            // Takes all the paths of the job together, because an island can split the passes of
            // one pocket over several paths.
            EXPECT_EQ(zigzag_test::CheckPassesCut(job.paths, pocketOuter, islands, lines), "");
        }
    }
}

TEST(FacePocketJob, PassesFollowTheIslandBetweenPasses)
{
    // The pass at y = 25 meets the island [40,60] x [20,30]; the path goes
    // round it (over the top: the walk follows outlines towards +y) and on.
    FacePocketJob job({Rect(0, 0, 100, 50), Rect(40, 20, 60, 30)});
    ASSERT_TRUE(job.Run());
    ASSERT_FALSE(job.paths.empty());
    const CPolyline& path = job.paths[0];
    bool roundTheTop = false;
    for (int i = 1; i < path.Size(); ++i)
        if (path[i - 1].y == 30 && path[i].y == 30 && std::fabs(path[i - 1].x - path[i].x) == 20)
            roundTheTop = true;
    EXPECT_TRUE(roundTheTop);
}

TEST(FacePocketJob, FailuresAndReruns)
{
    {
        SCOPED_TRACE("killed before the pockets are built");
        FacePocketJob job({Rect(0, 0, 100, 50)});
        // A leftover path shows that Run clears old results even when it fails.
        job.paths.push_back(Rect(0, 0, 1, 1));
        job.progress->kill();
        EXPECT_FALSE(job.Run());
        EXPECT_TRUE(job.paths.empty());
    }
    {
        SCOPED_TRACE("caller's progress node killed");
        FacePocketJob job({Rect(0, 0, 100, 50)});
        auto root = tl::make_progress();
        root->split(2);
        // The job gets one child of a split node, and the kill is made on the root, so it has to
        // reach the job from above.
        job.progress = root->child(1);
        root->kill();
        EXPECT_FALSE(job.Run());
        EXPECT_TRUE(job.paths.empty());
    }
    // NaN needs its own case because its comparisons are false: a test for step <= 0 would let it
    // through.
    for (double step : {0.0, -6.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(step);
        FacePocketJob job({Rect(0, 0, 100, 50)});
        job.settings.stepover = step;
        EXPECT_FALSE(job.Run());
        EXPECT_TRUE(job.paths.empty());
    }
    {
        SCOPED_TRACE("nothing enclosed");
        // A two-point line and a rectangle of zero size give no pocket. That counts as success
        // with no paths, unlike the failures above.
        FacePocketJob job({FacingPoly({{0, 0, 0}, {100, 0, 0}}), Rect(5, 5, 5, 5)});
        EXPECT_TRUE(job.Run());
        EXPECT_TRUE(job.paths.empty());
    }
    {
        SCOPED_TRACE("run again");
        FacePocketJob job({Rect(0, 0, 100, 50)});
        ASSERT_TRUE(job.Run());
        const std::vector<CPolyline> first = job.paths;
        job.settings.stepover = 10.0;
        ASSERT_TRUE(job.Run());
        EXPECT_EQ(job.paths.size(), 1u);
        // Wider spacing needs fewer passes, so fewer points also show that the second run replaced
        // the first result.
        EXPECT_LT(job.paths[0].Size(), first[0].Size());
        job.settings.stepover = 6.0;
        ASSERT_TRUE(job.Run());
        ASSERT_EQ(job.paths.size(), first.size());
        // Back at the first stepover, the points must match exactly, so nothing from the run in
        // between may linger in the job.
        for (int i = 0; i < first[0].Size(); ++i) EXPECT_EQ(job.paths[0][i], first[0][i]);
    }
}
