// The move recorder of the cut simulation: positions, feeds, actions and the
// cutter built from each tool.

#include "camlib/cutsim/CutsimActionOutput.h"

#include "camlib/tools/CTool.h"
#include "tl/cutsim/CutSimulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// In this file units 1 stands for millimetres and 0 for inches; lengths are in the tool's own unit
// and the taper is in degrees.
std::shared_ptr<CTool> Tool(int32_t units, double diameter, double corner, double shaft, double flutes,
                            double taper = 0.0)
{
    auto t = std::make_shared<CTool>();
    t->SetUnits(units);
    t->SetDiameter(diameter);
    t->SetCornerRadius(corner);
    t->SetShaftDiameter(shaft);
    t->SetFluteLength(flutes);
    t->SetTaperAngle(taper);
    return t;
}

TEST(CutsimActionOutput, RecordsMotionsIntoTheNewestAction)
{
    CutsimActionOutput out(Point(0, 0, -10), Point(50, 40, 5), 1);
    // The start height is the stock top, z = 5, and the first retract height is twice that.
    EXPECT_EQ(out.GetPosition(), Point(0, 0, 5));
    EXPECT_EQ(out.GetRetractHeight(), 10.0);
    // Before the first tool: the position moves, nothing is recorded.
    out.Rapid(Point(3, 4, 20));
    // Although unrecorded, this move sets the XY position (6, 4) at which the first recorded
    // retract must appear.
    out.Feed(Point(6, 4, 1));
    // Set ahead of the tool, because the action opened by SetTool is expected to carry this index.
    out.SetOperation(2);
    out.SetFeedrate(500);
    ASSERT_TRUE(out.SetTool(Tool(1, 6, 0, 6, 20)));
    // The height counts from the stock top: 5 + 3 puts the retract at z = 8.
    out.SetRetractHeight(3);
    out.Retract();
    // The z of -99 must be ignored; the expected move stays at 8.
    out.RapidXY(Point(10, 10, -99));
    out.RapidZ(2);
    out.Plunge(-1);
    out.Drill(-2);
    out.Feed(Point(12, 10, -2));
    // A feed rate of 0 must be recorded as 0 and stay distinct from a rapid, which is marked by
    // -1.
    out.SetFeedrate(0);
    out.Feed(Point(14, 10, -2));
    // Neither this call nor the spindle speed may add a move, which the count of seven below would
    // reveal.
    out.Comment("ignored");
    out.SetSpindleSpeed(1000);
    std::vector<CutsimAction> actions;
    out.TakeActions(actions);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].operationIndex, 2);
    EXPECT_EQ(actions[0].cutter.kind, 0);
    EXPECT_EQ(actions[0].cutter.radius, 3.0);
    struct Expected
    {
        std::string name;
        Pointf p;
        float feed;
    };
    const std::vector<Expected> expected = {
        {"retract to the stock top plus 3", {6, 4, 8}, -1.0f},
        {"rapid in XY", {10, 10, 8}, -1.0f},
        {"rapid in Z", {10, 10, 2}, -1.0f},
        {"plunge", {10, 10, -1}, 500.0f},
        {"drill plunges", {10, 10, -2}, 500.0f},
        {"feed", {12, 10, -2}, 500.0f},
        {"feed at rate 0", {14, 10, -2}, 0.0f},
    };
    // Has to be an ASSERT, since the loop indexes moves by the expected count.
    ASSERT_EQ(actions[0].moves.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_TRUE(actions[0].moves[i].position == expected[i].p);
        EXPECT_EQ(actions[0].moves[i].feed, expected[i].feed);
    }
    // Taking the actions also empties the recorder, so a second call yields none.
    std::vector<CutsimAction> again;
    out.TakeActions(again);
    EXPECT_TRUE(again.empty());
}

TEST(CutsimActionOutput, AutomaticRetractStaysAboveTheStockSoRapidsCutNothing)
{
    struct Case
    {
        std::string name;
        int32_t units;
        double retract;
        double expected;
    };
    // Any negative height asks for the automatic one, 2.54 mm or the same length as 0.1 inch. Zero
    // is a real height and must not be treated as automatic.
    const std::vector<Case> cases = {
        {"automatic, millimetres", 1, -1.0, 2.54}, {"automatic, inch", 0, -1.0, 0.1},
        {"any negative height", 1, -4.0, 2.54},    {"zero stays zero", 1, 0.0, 0.0},
        {"a given height", 1, 7.5, 7.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CutsimActionOutput out(Point(0, 0, 0), Point(20, 20, 10), c.units);
        out.SetRetractHeight(c.retract);
        EXPECT_EQ(out.GetRetractHeight(), c.expected);
    }
    // A stock whose top lies below zero: the constructor's 2 x top would sit
    // inside the stock.
    CutsimActionOutput low(Point(0, 0, -20), Point(20, 20, -5), 1);
    EXPECT_EQ(low.GetRetractHeight(), 2.54);

    // Replayed: a retract, a rapid across and a plunge beside the stock cut
    // nothing but the plunge's own hole.
    CutsimActionOutput out(Point(0, 0, 0), Point(20, 20, 10), 1);
    // With the stock top at 10, the automatic height places the retracts at z = 12.54.
    out.SetRetractHeight(-1);
    out.Retract();
    out.SetFeedrate(100);
    out.SetTool(Tool(1, 4, 0, 4, 20));
    out.Retract();
    // The z of 0 would run through the block if RapidXY used it.
    out.RapidXY(Point(18, 18, 0));
    out.Retract();
    out.RapidXY(Point(2, 18, 0));
    std::vector<CutsimAction> actions;
    out.TakeActions(actions);
    CutSimulation sim;
    ASSERT_TRUE(sim.Setup(Point(0, 0, 0), Point(20, 20, 10), 1, 40000));
    sim.SetActions(std::move(actions));
    EXPECT_TRUE(sim.Step(100));
    // Compared exactly, as even a sliver of removed stock would mean that a rapid touched the
    // block.
    EXPECT_EQ(sim.GetRemovedVolumes()[0], 0.0);
}

TEST(CutsimActionOutput, ArcsBecomeFeedsAndAClosedClockwiseArcEndsAtItsEnd)
{
    CutsimActionOutput out(Point(0, 0, 0), Point(20, 20, 10), 1);
    out.SetFeedrate(100);
    out.SetTool(Tool(1, 2, 1, 2, 10));
    // The centre comes first, then start and end: radius 5 about (10, 10), from (15, 10) to (10,
    // 15).
    out.Arc(Point(10, 10, 3), Point(15, 10, 3), Point(10, 15, 3), true);
    // Start and end coincide here, so the angle between them is zero; the points must still be
    // valid numbers and the last one must be (10, 15).
    out.Arc(Point(10, 10, 3), Point(10, 15, 3), Point(10, 15, 3), false);
    std::vector<CutsimAction> actions;
    out.TakeActions(actions);
    ASSERT_EQ(actions.size(), 1u);
    const std::vector<CutsimMove>& m = actions[0].moves;
    ASSERT_GT(m.size(), 10u);
    for (const CutsimMove& move : m) {
        ASSERT_FALSE(std::isnan(move.position.x) || std::isnan(move.position.y));
        // Each recorded point has to lie on the circle itself. The tolerance allows for positions
        // stored as floats.
        EXPECT_NEAR(std::hypot(move.position.x - 10.0, move.position.y - 10.0), 5.0, 1e-5);
        EXPECT_EQ(move.position.z, 3.0f);
        EXPECT_EQ(move.feed, 100.0f);
    }
    EXPECT_NEAR(m.front().position.x, 15.0f, 1e-5);
    EXPECT_NEAR(m.back().position.x, 10.0f, 1e-5);
    EXPECT_NEAR(m.back().position.y, 15.0f, 1e-5);
    // The corner radius of 1 equals half the diameter of 2, which makes the cutter a ball, kind 2.
    EXPECT_EQ(actions[0].cutter.kind, 2);
}

TEST(CutsimActionOutput, CutterShapesFromTools)
{
    struct Case
    {
        std::string name;
        std::shared_ptr<CTool> tool;
        int32_t units;
        // The cases below use 0 for flat, 2 for ball and 3 for bull nose.
        int32_t kind;
        double radius;
        double corner;
        double taperTop; // 0: no taper
    };
    // The shortened pi is part of the expected value: a more exact one shifts the taper top by
    // about 3e-6 over 20 mm of flute, far beyond the 1e-12 allowed below.
    const double t10 = std::tan(10.0 * 3.14159 / 180.0);
    // A taper widens from the tip radius by flute length times tan(10 degrees): 20 * 0.1763 + 3 is
    // about 6.53. A shaft wider than the tip sets the top instead, so a 6 mm shaft gives 3.
    // Without a flute length, three radii stand in, 3 * 3 = 9. The inch tool is converted to the
    // job's unit: 0.125 * 25.4 = 3.175.
    const std::vector<Case> cases = {
        {"ball before flat when both radii are 0", Tool(1, 0, 0, 0, 5), 1, 2, 0.0, 0.0, 0.0},
        {"flat", Tool(1, 6, 0, 6, 20), 1, 0, 3.0, 0.0, 0.0},
        {"bull nose", Tool(1, 6, 1, 6, 20), 1, 3, 3.0, 1.0, 0.0},
        {"inch tool in a millimetre job", Tool(0, 0.25, 0.125, 0.25, 1), 1, 2, 3.175, 3.175, 0.0},
        {"taper with a wider shaft keeps it", Tool(1, 1, 0, 6, 20, 10), 1, 0, 0.5, 0.0, 3.0},
        {"taper with a narrower shaft ends at the flutes", Tool(1, 6, 0, 2, 20, 10), 1, 0, 3.0, 0.0,
         20 * t10 + 3.0},
        {"taper without a shaft diameter ends at the flutes", Tool(1, 1, 0, 0, 20, 10), 1, 0, 0.5, 0.0,
         20 * t10 + 0.5},
        {"no flute length counts three radii", Tool(1, 6, 0, 2, 0, 10), 1, 0, 3.0, 0.0, 9 * t10 + 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CutsimActionOutput out(Point(0, 0, 0), Point(10, 10, 10), c.units);
        out.SetTool(c.tool);
        // The same tool again, to show that an unchanged tool still opens a new action.
        out.SetTool(c.tool);
        std::vector<CutsimAction> actions;
        out.TakeActions(actions);
        ASSERT_EQ(actions.size(), 2u); // a new action per call, even with no moves
        const SimCutter& s = actions[0].cutter;
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_NEAR(s.radius, c.radius, 1e-12);
        EXPECT_NEAR(s.cornerRadius, c.corner, 1e-12);
        // For an untapered cutter only the angle is checked, not the top radius.
        if (c.taperTop > 0) {
            EXPECT_EQ(s.taperAngle, 10.0);
            EXPECT_NEAR(s.taperTopRadius, c.taperTop, 1e-12);
        } else
            EXPECT_EQ(s.taperAngle, 0.0);
    }
}

} // namespace
