// The tolerance limits of the triangulated export: a value is compared with
// its limits as a length, whatever unit it was typed in, and a value on a
// limit is accepted.
#include "dialogs/dlgTriangulate.h"

#include <gtest/gtest.h>

namespace {

TEST(TriangulateTolerance, ValuesAreComparedWithTheLimitsAsLengths)
{
    const Dimension lower = Dimension::FromMM(0.01);
    const Dimension upper = Dimension::FromMM(10.0);
    struct Case
    {
        const char* name;
        Dimension value;
        ToleranceVerdict expected;
        const wchar_t* message;
    };
    const Case cases[] = {
        {"the upper limit", Dimension::FromMM(10.0), ToleranceVerdict::Accept, L""},
        {"the lower limit", Dimension::FromMM(0.01), ToleranceVerdict::Accept, L""},
        {"just above", Dimension::FromMM(10.001), ToleranceVerdict::AboveUpper,
         L"Tolerance must be less than 10.0000 mm"},
        {"below", Dimension::FromMM(0.005), ToleranceVerdict::BelowLower,
         L"Tolerance must be greater than 0.0100 mm"},
        {"0.01 inch is 0.254 mm", Dimension::FromInch(0.01), ToleranceVerdict::Accept, L""},
        {"half an inch is 12.7 mm", Dimension::FromInch(0.5), ToleranceVerdict::AboveUpper,
         L"Tolerance must be less than 10.0000 mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToleranceVerdict verdict = CheckTolerance(c.value, lower, upper);
        EXPECT_EQ(verdict, c.expected);
        EXPECT_EQ(ToleranceMessage(verdict, lower, upper), c.message);
    }
}

} // namespace
