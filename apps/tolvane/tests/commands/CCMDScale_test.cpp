// The arithmetic of the scale and size commands: the scaled box checked
// against the machine, and the sizing factor with its refusals.
#include "commands/CCMDScale.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace {

// A negative factor swaps the order of the corners: x -10 and 300 times -1 become 10 and -300.
// They have to be sorted again per axis, or the box would have its minimum above its maximum.
TEST(ScaleArithmetic, ScaledBoxHoldsBothCornersWhateverTheSigns)
{
    struct Case
    {
        const char* name;
        double sx, sy, sz;
        Point min, max;
    };
    const std::vector<Case> cases = {
        {"doubled", 2, 2, 2, {-20, 0, 0}, {600, 400, 100}},
        {"identity", 1, 1, 1, {-10, 0, 0}, {300, 200, 50}},
        {"mirrored in X", -1, 1, 0.5, {-300, 0, 0}, {10, 200, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tl::Bounds box = ScaledBox(Point(-10, 0, 0), Point(300, 200, 50), c.sx, c.sy, c.sz);
        EXPECT_EQ(box.GetMin(), c.min);
        EXPECT_EQ(box.GetMax(), c.max);
    }
}

// The factor is wanted / current, both in millimetres: 25400 / 80 = 317.5. A current extent that
// is zero, negative, infinite or not a number gives no factor. The result is checked as well:
// 1e-310 is a valid positive extent, but 1e10 / 1e-310 exceeds the largest double.
TEST(ScaleArithmetic, SizeFactorRefusesAPartWithoutExtent)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        double current, wanted;
        std::optional<double> factor;
    };
    const std::vector<Case> cases = {
        {"halved", 80, 40, 0.5},
        {"grown", 80, 160, 2},
        {"to the smallest length", 80, 0.01, 0.01 / 80},
        {"to 1000 in from 80 mm", 80, 25400, 317.5},
        {"flat along the axis", 0, 40, std::nullopt},
        {"negative extent (empty box)", -1, 40, std::nullopt},
        {"not a number", std::nan(""), 40, std::nullopt},
        {"infinite extent", inf, 40, std::nullopt},
        {"factor beyond double", 1e-310, 1e10, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> factor = SizeFactor(c.current, c.wanted);
        // Must be an ASSERT: it leaves the test on a mismatch, so the expected factor is never
        // read below when it is empty.
        ASSERT_EQ(factor.has_value(), c.factor.has_value());
        if (factor) {
            EXPECT_DOUBLE_EQ(*factor, *c.factor);
        }
    }
}

TEST(ScaleArithmetic, ExtentAlongEachAxis)
{
    const tl::Bounds box(Point(-1, 2, 3), Point(9, 22, 33));
    EXPECT_EQ(ExtentAlong(box, 0), 10);
    EXPECT_EQ(ExtentAlong(box, 1), 20);
    EXPECT_EQ(ExtentAlong(box, 2), 30);
    // Axes are numbered 0 to 2 for x, y and z; an index past them yields 0, an extent that
    // SizeFactor refuses.
    EXPECT_EQ(ExtentAlong(box, 3), 0);
    EXPECT_EQ(ExtentAlong(tl::Bounds(), 0), 0) << "an empty part has no extent";
}

} // namespace
