// The check that a simulated cut never goes below the part must find a cut
// into the part, a roughing pass that eats its stock to leave and a ball
// that dips into a face, and must not flag a cutter that runs beside a wall
// or above the top.

#include "cutsim/sim_cut_check.h"

#include "dropcutter/drop_fixtures.h"
#include "ops/setup_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using setup_fixture::Segment;

// A block 20 x 10 x 10 mm standing in a stock 40 x 30 x 12 mm.
const tl::Bounds kStockBlock(Point(-10, -10, 0), Point(30, 20, 12));
droptest::Mesh SimBlock()
{
    return droptest::BoxMesh(Point(0, 0, 0), Point(20, 10, 10));
}

TEST(PartTop, IsTheHighestFaceAboveAPoint)
{
    const simcheck::PartTop top(SimBlock());
    EXPECT_DOUBLE_EQ(top.At(5, 5), 10.0);
    EXPECT_DOUBLE_EQ(top.At(20, 10), 10.0) << "a corner belongs to the top";
    EXPECT_TRUE(std::isinf(top.At(-0.5, 5)));
    EXPECT_DOUBLE_EQ(top.LowestWithin(19.99, 5, 0.02), -std::numeric_limits<double>::infinity())
        << "beside the wall the lowest top within the tolerance is off the part";
}

TEST(SimCutCheck, FindsCutsBelowThePartAndOnlyThose)
{
    struct Case
    {
        const char* name;
        bool ball;
        /// The cutter's tip runs along y = `y` across the stock at height `z`.
        double y;
        double z;
        double leave;
        /// The depth expected below the allowed height (less or equal 0: clean).
        double depth;
        bool cutsOverPart = true;
    };
    constexpr double kTol = 0.02;
    const Case cases[] = {
        {"flat above the top", false, 5, 10.5, 0.0, -0.5 - kTol},
        {"flat on the top", false, 5, 10.0, 0.0, -kTol},
        {"flat into the top", false, 5, 9.5, 0.0, 0.5 - kTol},
        {"roughing eats its stock to leave", false, 5, 10.1, 0.25, 0.15 - kTol},
        {"roughing keeps its stock to leave", false, 5, 10.3, 0.25, -0.05 - kTol},
        {"ball into the top", true, 5, 9.7, 0.0, 0.3 - kTol},
        // The 6 mm cutter's side touches the wall at y = 0 and goes down to
        // the floor: the part's top keeps the stock's 2 mm above it.
        {"flat beside the wall", false, -3, 1.0, 0.0, -2.0 - kTol, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simcheck::ToolRun run{c.ball ? setup_fixture::BallEndMillMM(6.0) : setup_fixture::FlatEndMillMM(6.0),
                              {}};
        run.motion = {{Point(-20, c.y, 20), Point(-20, c.y, c.z), Segment::Plunge},
                      {Point(-20, c.y, c.z), Point(40, c.y, c.z), Segment::Feed},
                      {Point(40, c.y, c.z), Point(40, c.y, 20), Segment::Rapid}};
        const simcheck::Report report = simcheck::CutBelowPart(SimBlock(), kStockBlock, {run}, c.leave, kTol);
        ASSERT_TRUE(report.error.empty()) << report.error;
        EXPECT_GT(report.measured, 10000) << report.Describe();
        EXPECT_EQ(report.cut > 0, c.cutsOverPart) << report.Describe();
        // The grid stores heights in single precision.
        EXPECT_NEAR(report.worst, c.depth, 1e-3) << report.Describe();
    }
}

TEST(SimCutCheck, RapidsCutOnlyWhereTheyMeetTheStock)
{
    struct Case
    {
        const char* name;
        Point from, to;
        bool cuts;
    };
    const Case cases[] = {
        {"a rapid above the stock", Point(-20, 5, 15), Point(40, 5, 13), false},
        {"a rapid down through the part", Point(-20, 5, 20), Point(40, 5, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simcheck::ToolRun run{setup_fixture::FlatEndMillMM(6.0), {{c.from, c.to, Segment::Rapid}}};
        // An empty run after it changes nothing.
        const simcheck::Report report =
            simcheck::CutBelowPart(SimBlock(), kStockBlock, {run, {run.tool, {}}}, 0.0, 0.02);
        ASSERT_TRUE(report.error.empty()) << report.error;
        EXPECT_EQ(report.cut > 0, c.cuts) << report.Describe();
        if (c.cuts)
            EXPECT_GT(report.worst, 1.0) << report.Describe();
        else
            EXPECT_NEAR(report.worst, 10.0 - 0.02 - 12.0, 1e-3) << "the stock top stands 2 mm above the part";
    }
}

} // namespace
