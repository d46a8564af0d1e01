/*
 * Checks where the sampling calls of a drop target place their points along lines, segments,
 * polylines and ready lists, and what height each point ends with. The surface is a plain height
 * function wrapped in HeightTarget, so an expected z follows from x alone. Several tests walk a
 * table of cases, build a fresh path for each and compare counts, positions and heights. The last
 * test kills the progress object during a drop, which needs serial loops so that the number of
 * finished drops is known.
 */
#include "camlib/dropcutter/DropCutterTarget.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "dropcutter/drop_test_targets.h"
#include "tl/core/ArenaAllocator.h"
#include "tl/core/progress.h"
#include "tl/geometry/Polyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using tl::test::HeightTarget;

const tl::drop_cutter kCutter(3, 3, 0, 10, 3, 0);

// A ramp z = x / 10 that only exists for x >= 0.
double Ramp(double x, double)
{
    // -1000 lies below the -5 that the path tests start from, so a drop there cannot raise the
    // point.
    return x >= 0 ? x / 10 : -1000;
}

TEST(DropCutterTargetTest, SteepAngleIsTakenFromTheSettingsAtConstruction)
{
    const double saved = CalcSettings::GetSteepAngle();
    // The setting is global, so the old value goes back right after the constructor has run and
    // before the checks; a failing check then cannot leave 10 degrees behind for other tests.
    CalcSettings::SetSteepAngle(10.0);
    const HeightTarget target(Ramp);
    CalcSettings::SetSteepAngle(saved);
    EXPECT_DOUBLE_EQ(target.GetSteepAngle(), 10.0 * 3.141592653589793 / 180);
    EXPECT_DOUBLE_EQ(target.GetCosSteepAngle(), std::cos(10.0 * 3.141592653589793 / 180));
    const HeightTarget later(Ramp);
    EXPECT_DOUBLE_EQ(later.GetCosSteepAngle(), std::cos(saved * 3.141592653589793 / 180));
}

TEST(DropCutterTargetTest, DropLineSamplesEvenlyWithBothEnds)
{
    struct Case
    {
        std::string name;
        Point end;
        double step;
        std::size_t samples;
    };
    // The counts fit n = ceil(length / step + 1) intervals and n + 1 samples: length 5 with step 2
    // gives 4 intervals of 1.25. The spacing is thus finer than the step asked for, and a zero or
    // negative step gives n = 1.
    const std::vector<Case> cases = {
        {"length 10, step 1: n = 11", Point(10, 0, 0), 1.0, 12},
        {"diagonal length 5, step 2: n = ceil(3.5) = 4", Point(3, 4, 0), 2.0, 5},
        {"zero length: n = 1, both samples at the start", Point(0, 0, 0), 1.0, 2},
        {"zero step: only the two ends", Point(10, 0, 0), 0.0, 2},
        {"negative step: only the two ends", Point(10, 0, 0), -1.0, 2},
    };
    const HeightTarget target(Ramp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArenaAllocator arena(1 << 16);
        cam::DropCutterTarget::PointList path;
        target.DropLine(arena, path, Point(0, 0, 0), c.end, c.step, kCutter, -5.0);
        ASSERT_EQ(path.size(), c.samples);
        const double n = static_cast<double>(c.samples - 1);
        std::size_t i = 0;
        for (const tl::cl_point* p : path) {
            const double f = static_cast<double>(i++) / n;
            EXPECT_NEAR(p->x, c.end.x * f, 1e-6);
            EXPECT_NEAR(p->y, c.end.y * f, 1e-6);
            EXPECT_NEAR(p->z, p->x / 10, 1e-6);
        }
        EXPECT_NEAR(path.back()->x, c.end.x, 1e-6);
    }
}

TEST(DropCutterTargetTest, DropSegmentStepsExactlyFromTheStart)
{
    struct Case
    {
        std::string name;
        double length;
        double step;
        std::size_t samples;
    };
    // Unlike DropLine, the step is kept exact and the rest of the length is left over: 10.5 with
    // step 1 gives floor(10.5) + 1 = 11 samples, at 0 to 10.
    const std::vector<Case> cases = {
        {"length 10, step 1: ends exactly at the end", 10.0, 1.0, 11},
        {"length 10.5, step 1: the last sample at 10", 10.5, 1.0, 11},
        {"length 0.5, step 1: the start only", 0.5, 1.0, 1},
        {"zero length", 0.0, 1.0, 1},
        {"zero step: the start only", 10.0, 0.0, 1},
    };
    const HeightTarget target(Ramp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A point already in the row, at a place no sample can have, shows whether DropSegment
        // clears or overwrites.
        std::vector<tl::cl_point> row(1, tl::cl_point(Point(-7, -7, -7)));
        // Along -y so that the direction, not just x, is followed.
        target.DropSegment(row, Point(2, 0, 0), Point(2, -c.length, 0), c.step, kCutter, -5.0);
        ASSERT_EQ(row.size(), c.samples + 1) << "appended after what was there";
        EXPECT_EQ(row[0].x, -7.0f);
        for (std::size_t i = 1; i < row.size(); ++i) {
            EXPECT_NEAR(row[i].x, 2.0, 1e-6);
            EXPECT_NEAR(row[i].y, -c.step * static_cast<double>(i - 1), 1e-5);
            EXPECT_NEAR(row[i].z, 0.2, 1e-6);
        }
    }
}

TEST(DropCutterTargetTest, DropPolylineDensifiesLongSegmentsOnly)
{
    struct Case
    {
        std::string name;
        double length;
        double step;
        int inserted;
    };
    // A segment is cut into c = round(length / step) equal parts, which inserts c - 1 points: 3.4
    // gives 3 parts of about 1.133, so parts may be longer than the step.
    const std::vector<Case> cases = {
        {"3.4 long, step 1: c = 3", 3.4, 1.0, 2},
        {"1.2 long, step 1: c = 1", 1.2, 1.0, 0},
        {"exactly one step long is not split", 1.0, 1.0, 0},
        {"2.6 long, step 1: c = 3", 2.6, 1.0, 2},
        {"zero step adds nothing", 3.4, 0.0, 0},
    };
    const HeightTarget target(Ramp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline line;
        line.AddPoint(0, 0, 0);
        line.AddPoint(c.length, 0, 0);
        // At 0.5 this second segment is shorter than the step of 1, so the inserted points must
        // all belong to the first segment.
        line.AddPoint(c.length, 0.5, 0);
        const auto progress = tl::make_progress();
        EXPECT_TRUE(target.DropPolyline(line, kCutter, -5.0, c.step, progress));
        ASSERT_EQ(line.Size(), 3 + c.inserted);
        const double parts = c.inserted + 1;
        for (int i = 0; i <= c.inserted; ++i) {
            EXPECT_NEAR(line[i].x, c.length * i / parts, 1e-6);
        }
        for (int i = 0; i < line.Size(); ++i) {
            EXPECT_NEAR(line[i].z, line[i].x / 10, 1e-6);
        }
        std::shared_ptr<std::wstring> name;
        EXPECT_DOUBLE_EQ(progress->fraction(name), 1.0);
    }
}

TEST(DropCutterTargetTest, DropPathDropsEveryPointInOrderAndKeepsMisses)
{
    // Several chunks of 1000 with a short last one; points left of x = 0 touch
    // nothing and keep the start height.
    ArenaAllocator arena(1 << 20);
    cam::DropCutterTarget::PointList path;
    // Three chunks of 1000 and one of 501, with x running from -5 to 30, so the first 500 points
    // miss.
    const int n = 3501;
    for (int i = 0; i < n; ++i) path.push_back(NewClPoint(arena, tl::cl_point(Point(i * 0.01 - 5, 1, 99))));
    const HeightTarget target(Ramp);
    const auto progress = tl::make_progress();
    progress->set_steps(n);
    EXPECT_TRUE(target.DropPath(path, kCutter, -5.0, progress));
    EXPECT_EQ(target.Drops(), n);
    int i = 0;
    for (const tl::cl_point* p : path) {
        const double x = i++ * 0.01 - 5;
        ASSERT_NEAR(p->x, x, 1e-5);
        if (p->x >= 0) {
            EXPECT_NEAR(p->z, x / 10, 1e-6);
        } else {
            EXPECT_EQ(p->z, -5.0f);
        }
    }
    std::shared_ptr<std::wstring> name;
    EXPECT_DOUBLE_EQ(progress->fraction(name), 1.0);

    cam::DropCutterTarget::PointList empty;
    EXPECT_TRUE(target.DropPath(empty, kCutter, 0.0, tl::make_progress()));
}

// Runs the loops in order on this thread for as long as it lives.
class ScopedSerial
{
public:
    ScopedSerial() { setenv("TL_SERIAL", "1", 1); }
    // The variable belongs to the whole process, so it is removed in the destructor, which also
    // runs when a failed ASSERT returns early from the test.
    ~ScopedSerial() { unsetenv("TL_SERIAL"); }
};

TEST(DropCutterTargetTest, CancelledPathDropsStillReportSuccessAndLeaveTheRestUndropped)
{
    // The progress is killed by the first drop; the chunk under way finishes
    // (1000 points), later chunks do nothing.
    const ScopedSerial serial;
    {
        ArenaAllocator arena(1 << 20);
        cam::DropCutterTarget::PointList path;
        for (int i = 0; i < 2500; ++i)
            path.push_back(NewClPoint(arena, tl::cl_point(Point(i * 0.01, 0, 50))));
        HeightTarget target(Ramp);
        const auto progress = tl::make_progress();
        progress->set_steps(2500);
        target.onDrop = [&] { progress->kill(); };
        EXPECT_TRUE(target.DropPath(path, kCutter, -5.0, progress));
        EXPECT_TRUE(progress->is_killed());
        EXPECT_EQ(target.Drops(), 1000);
        int i = 0;
        for (const tl::cl_point* p : path) {
            if (i++ < 1000) {
                EXPECT_NEAR(p->z, p->x / 10, 1e-6);
            } else {
                // 50 is the height the points were made with, not the start height -5: a skipped
                // chunk is not even reset to the start.
                EXPECT_EQ(p->z, 50.0f);
            }
        }
    }
    {
        CPolyline line;
        line.AddPoint(0, 0, 7);
        // 24.99 / 0.01 makes 2499 parts, hence 2500 points. They are all inserted although the
        // drops are cancelled, and an undropped one keeps the height of the line it was cut from,
        // here 7.
        line.AddPoint(24.99, 0, 7);
        HeightTarget target(Ramp);
        const auto progress = tl::make_progress();
        target.onDrop = [&] { progress->kill(); };
        EXPECT_TRUE(target.DropPolyline(line, kCutter, -5.0, 0.01, progress));
        EXPECT_TRUE(progress->is_killed());
        EXPECT_EQ(target.Drops(), 1000);
        ASSERT_EQ(line.Size(), 2500);
        EXPECT_NEAR(line[999].z, line[999].x / 10, 1e-6);
        EXPECT_EQ(line[1000].z, 7.0);
    }
}

} // namespace
