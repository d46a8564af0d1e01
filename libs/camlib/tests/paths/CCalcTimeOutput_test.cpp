/*
 * Checks the output that writes nothing and instead adds up rapid length, feed length and
 * machining time. Each case sets the rates, plays a few moves and compares the three totals;
 * further tests cover arcs, the calls that have no effect on the totals, and the reset. Lengths
 * build up from the previous position, so the first move after construction or a reset counts
 * nothing.
 */
#include "camlib/paths/CCalcTimeOutput.h"

#include "camlib/tools/CTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct Totals
{
    double rapid;
    double feed;
    double time;
};

// Plunges, drills and retracts count as feed length. Plunges and drills take the plunge rate,
// retracts the feed rate.
TEST(CCalcTimeOutput, SumsDistancesAndTimesPerMoveKind)
{
    struct Case
    {
        std::string name;
        std::function<void(CCalcTimeOutput&)> moves;
        Totals expected;
    };
    const std::vector<Case> cases = {
        {"the first move only positions", [](CCalcTimeOutput& o) { o.Feed(Point(10, 0, 0)); }, {0, 0, 0}},
        {"worked example: retract, rapid, plunge, feed, retract",
         [](CCalcTimeOutput& o) {
             // This retract only sets the starting height of 5. The rapid then counts 100, and the
             // feed length is 5 down, 50 across and 5 up, so 60.
             o.Retract();
             o.RapidXY(Point(100, 0, 5));
             o.Plunge(0);
             o.Feed(Point(100, 50, 0));
             o.Retract();
         },
         {100, 60, 5.0 / 250 + 50.0 / 1000 + 5.0 / 1000}},
        {"feed rate 0 adds length but no time",
         [](CCalcTimeOutput& o) {
             o.SetFeedrate(0);
             // Only positions; the next feed is the 3-4-5 triangle scaled to length 50. Its time
             // stays 0 instead of being divided by a zero rate.
             o.Feed(Point(0, 0, 0));
             o.Feed(Point(30, 40, 0));
         },
         {0, 50, 0}},
        {"a rapid in XY takes the point's height",
         [](CCalcTimeOutput& o) {
             o.Rapid(Point(0, 0, 5));
             // Moves from height 5 to 20, which adds 15 to the rapid length; the plunge then
             // starts from 20.
             o.RapidXY(Point(0, 0, 20));
             o.Plunge(10);
         },
         {15, 10, 10.0 / 250}},
        {"a drill counts as a plunge",
         [](CCalcTimeOutput& o) {
             o.Rapid(Point(0, 0, 5));
             o.Drill(-5);
         },
         {0, 10, 10.0 / 250}},
        {"a rapid in Z and rotary indexing",
         [](CCalcTimeOutput& o) {
             o.Rapid(Point(1, 1, 0));
             o.Rotate(90);
             o.SetSpindleSpeed(0);
             o.RapidZ(7);
         },
         {7, 0, 0}},
        {"a feed-rate change applies to the following feeds",
         [](CCalcTimeOutput& o) {
             o.Feed(Point(0, 0, 0));
             o.Feed(Point(100, 0, 0));
             o.SetFeedrate(500);
             o.Feed(Point(200, 0, 0));
         },
         {0, 200, 100.0 / 1000 + 100.0 / 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCalcTimeOutput out;
        // Set before the case runs, so that a case can override a rate.
        out.SetUnits(1);
        out.SetRetractHeight(5);
        out.SetFeedrate(1000);
        out.SetPlungeRate(250);
        c.moves(out);
        EXPECT_NEAR(out.GetRapidLength(), c.expected.rapid, 1e-12);
        EXPECT_NEAR(out.GetFeedLength(), c.expected.feed, 1e-12);
        EXPECT_NEAR(out.GetTime(), c.expected.time, 1e-12);
    }
}

TEST(CCalcTimeOutput, ArcsAreFollowedAlongTheirChords)
{
    CCalcTimeOutput out;
    out.SetFeedrate(100);
    // Positions at the arc's start, so the arc alone is counted. Its chords fall slightly short of
    // the true 15.708, hence the wider tolerance below.
    out.Feed(Point(10, 0, 0));
    out.Arc(Point(0, 0, 0), Point(10, 0, 0), Point(0, 10, 0), true);
    const double quarter = std::numbers::pi * 10 / 2;
    EXPECT_NEAR(out.GetFeedLength(), quarter, 1e-3);
    EXPECT_NEAR(out.GetTime(), out.GetFeedLength() / 100, 1e-12);
}

TEST(CCalcTimeOutput, OriginResetAndTheIgnoredCalls)
{
    CCalcTimeOutput out;
    out.SetFeedrate(10);
    out.SetPlungeRate(10);
    out.SetOrigin(Point(100, 0, 10));
    out.Feed(Point(100, 0, 10));
    out.Plunge(0);
    EXPECT_DOUBLE_EQ(out.GetFeedLength(), 10.0);

    EXPECT_TRUE(out.SupportsRotary());
    EXPECT_FALSE(out.WantsHeader());
    EXPECT_TRUE(out.SetTool(CTool::MakeDefault()));
    EXPECT_TRUE(out.Comment("text"));
    EXPECT_TRUE(out.Begin());
    EXPECT_TRUE(out.Finish());
    out.SetRetractHeight(3);
    EXPECT_EQ(out.GetRetractHeight(), 3.0);

    EXPECT_TRUE(out.Reset());
    EXPECT_EQ(out.GetTime(), 0.0);
    EXPECT_EQ(out.GetFeedLength(), 0.0);
    // Had the old position at (100, 0, 0) survived the reset, this feed would count 100.
    out.Feed(Point(200, 0, 0));
    EXPECT_EQ(out.GetFeedLength(), 0.0) << "after a reset the next move only positions";
}

} // namespace
