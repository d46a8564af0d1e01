/*
 * Covers a tolerant comparison of doubles, a clamp, and the library's own exception type. The
 * comparison and the clamp are run from tables that include NaN and the exact limits.
 */
#include "tl/core/Exception.h"
#include "tl/core/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Numeric, DoubleEqUsesAnAbsoluteStrictTolerance)
{
    struct Case
    {
        const char* name;
        double a;
        double b;
        bool equal;
    };
    // The tolerance is 1e-8 and must be undercut: 5e-9 counts as equal, exactly 1e-8 doesn't. It
    // doesn't grow with the values, so 1e9 and 1e9 + 1e-6 differ. NaN equals nothing, itself
    // included.
    const std::vector<Case> cases = {
        {"identical", 1.0, 1.0, true},
        {"within tolerance", 1.0, 1.0 + 5e-9, true},
        {"outside tolerance", 1.0, 1.0 + 2e-8, false},
        {"unit round trip", 25.4 / 25.4, 1.0, true},
        {"large values, absolute tolerance", 1e9, 1e9 + 1e-6, false},
        {"exactly the tolerance below", 0.0 - 1e-8, 0.0, false},
        {"exactly the tolerance above", 0.0 + 1e-8, 0.0, false},
        {"zero and negative zero", 0.0, -0.0, true},
        {"NaN second", 1.0, nan, false},
        {"NaN first", nan, 1.0, false},
        {"both NaN", nan, nan, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DOUBLE_EQ(c.a, c.b), c.equal);
    }
}

TEST(Numeric, Clamp)
{
    struct Case
    {
        const char* name;
        double value;
        double low;
        double high;
        double result;
    };
    // With crossed bounds the lower one wins: 5 between 10 and 0 gives 10.
    const std::vector<Case> cases = {
        {"inside", 5, 0, 10, 5},         {"below", -1, 0, 10, 0},
        {"above", 11, 0, 10, 10},        {"crossed bounds, low wins", 5, 10, 0, 10},
        {"on the bound", 10, 0, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Clamp(c.value, c.low, c.high), c.result);
    }
    // NaN passes through unclamped. isnan is needed because NaN never compares equal to an
    // expected value.
    EXPECT_TRUE(std::isnan(Clamp(nan, 0, 10)));
}

TEST(Numeric, ExceptionIsNotAStandardException)
{
    bool caughtAsStd = false;
    std::string message;
    try {
        try {
            throw tl::Exception("CPolyline::Trim(), index >= size");
        } catch (const std::exception&) {
            caughtAsStd = true;
        }
    } catch (const tl::Exception& e) {
        message = e.message;
    }
    EXPECT_FALSE(caughtAsStd);
    EXPECT_EQ(message, "CPolyline::Trim(), index >= size");
}

} // namespace
