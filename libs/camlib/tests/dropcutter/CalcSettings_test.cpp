/*
 * Pins down the starting values of the shared CalcSettings and how its setters treat what they are
 * given. The settings are static, so a change made in one test would show in the next. Each test
 * that changes a setting therefore puts it back before it ends, and the first test relies on that
 * if it runs later in the same process. The checks are EXPECTs, which don't leave the test on a
 * failure, so the restoring lines still run.
 */
#include "camlib/dropcutter/CalcSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

TEST(CalcSettings, StartValues)
{
    struct Case
    {
        // Whole numbers and switches are widened to double so that one table holds every kind of
        // setting; true becomes 1.
        std::string name;
        double value;
        double expected;
    };
    const std::vector<Case> cases = {
        {"min bucket cells", double(CalcSettings::GetMinBucketCells()), 30},
        {"max bucket cells", double(CalcSettings::GetMaxBucketCells()), 500},
        {"use bvh", double(CalcSettings::GetUseBvh()), 1},
        {"steep angle", CalcSettings::GetSteepAngle(), 2.0},
        {"slope limit", CalcSettings::GetSlopeLimit(), 11.0},
        {"step divisor", CalcSettings::GetStepDivisor(), 5.0},
        {"simplify factor", CalcSettings::GetSimplifyFactor(), 0.2},
        {"min path factor", CalcSettings::GetMinPathFactor(), 1.0},
        {"bend angle", CalcSettings::GetBendAngle(), 15.0},
        {"depth factor", CalcSettings::GetDepthFactor(), 2.0},
        {"link clearance in inches", CalcSettings::GetLinkClearance().GetInch(), 0.1},
        {"top margin", CalcSettings::GetTopMargin(), 1e-6},
        {"arc fit min points", double(CalcSettings::GetArcFitMinPoints()), 12},
        {"arc fit min length", CalcSettings::GetArcFitMinLength(), 1.0},
        {"arc fit min angle", CalcSettings::GetArcFitMinAngle(), 15.0},
        {"arc fit min radius", CalcSettings::GetArcFitMinRadius(), 0.5},
        {"arc fit max radius", CalcSettings::GetArcFitMaxRadius(), 100.0},
        {"small facets as points", double(CalcSettings::GetSmallFacetsAsPoints()), 1},
        {"relief as points", double(CalcSettings::GetReliefAsPoints()), 1},
        {"relief points min cells", double(CalcSettings::GetReliefPointsMinCells()), 300},
        {"rough rise factor", CalcSettings::GetRoughRiseFactor(), 250.0},
        {"rough probe factor", CalcSettings::GetRoughProbeFactor(), 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared exactly, with no tolerance: a setting must return the very double its literal
        // gives, so 0.1 inch may not take a detour through another unit.
        EXPECT_EQ(c.value, c.expected);
    }
    EXPECT_TRUE(CalcSettings::GetLinkClearance().IsInch());
}

TEST(CalcSettings, ClampedSetters)
{
    struct Case
    {
        std::string name;
        std::function<void(int)> set;
        std::function<int()> get;
        int given;
        // What the getter must return after given is set: the floor when given lies below it (1
        // becomes 3), otherwise given itself (40 stays 40).
        int stored;
    };
    const std::vector<Case> cases = {
        {"min bucket cells", CalcSettings::SetMinBucketCells, CalcSettings::GetMinBucketCells, 1, 3},
        {"min bucket cells above the floor", CalcSettings::SetMinBucketCells, CalcSettings::GetMinBucketCells,
         40, 40},
        {"max bucket cells", CalcSettings::SetMaxBucketCells, CalcSettings::GetMaxBucketCells, 2, 4},
        {"arc fit min points", CalcSettings::SetArcFitMinPoints, CalcSettings::GetArcFitMinPoints, 5, 10},
        {"relief cells are not clamped", CalcSettings::SetReliefPointsMinCells,
         CalcSettings::GetReliefPointsMinCells, -7, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = c.get();
        c.set(c.given);
        EXPECT_EQ(c.get(), c.stored);
        // Restoring through the clamping setter works because the starting values lie above their
        // floors, such as 30 against 3; the next check confirms it.
        c.set(before);
        EXPECT_EQ(c.get(), before);
    }
}

TEST(CalcSettings, UseBvhSwitchAndUnclampedDoubles)
{
    CalcSettings::SetUseBvh(false);
    EXPECT_FALSE(CalcSettings::GetUseBvh());
    CalcSettings::SetUseBvh(true);
    EXPECT_TRUE(CalcSettings::GetUseBvh());

    // A negative limit must come back as it was set, neither clamped nor made positive.
    CalcSettings::SetSlopeLimit(-3.5);
    EXPECT_EQ(CalcSettings::GetSlopeLimit(), -3.5);
    // Must equal the slope limit listed in StartValues.
    CalcSettings::SetSlopeLimit(11.0);
}

TEST(CalcSettings, LinkClearanceIsACopy)
{
    Dimension copy = CalcSettings::GetLinkClearance();
    // Changes the local object; the getter must still give 0.1 afterwards.
    copy.SetVal(5.0);
    EXPECT_EQ(CalcSettings::GetLinkClearance().GetInch(), 0.1);

    // The unit is stored with the number, so 3 mm reads back as exactly 3.0 and is not turned into
    // inches.
    CalcSettings::SetLinkClearance(Dimension(Dimension::MM, 3.0));
    EXPECT_TRUE(CalcSettings::GetLinkClearance().IsMM());
    EXPECT_EQ(CalcSettings::GetLinkClearance().GetMM(), 3.0);
    CalcSettings::SetLinkClearance(Dimension(Dimension::INCH, 0.1));
}

} // namespace
