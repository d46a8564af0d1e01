// The texts of the geometry properties dialog, without a window.
#include "dialogs/CdlgGeomProp.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

namespace {

// Compares wide strings made from two corners, in the order minimum, maximum, size, with X, Y, Z
// within each group.
TEST(GeomPropTexts, CornersAndSizesInTheDisplayUnit)
{
    tl::test::ScopedCommaLocale locale; // the mark stays '.' under a comma locale
    struct Case
    {
        const char* name;
        Point min, max;
        int units;
        std::array<std::wstring, 9> expected;
    };
    // In the third case -0.004 rounds to zero and must lose its sign, while -10 keeps it; the
    // sizes come from the unrounded corners, so 5 - (-0.001) is 5.001 and shows as 5.00. In the
    // last case 1.125 is exact in binary, a true tie, so 1.13 proves rounding away from zero where
    // rounding to even would give 1.12.
    const std::vector<Case> cases = {
        {"millimetres, two decimals",
         {0, 0, 0},
         {100, 50, 25.4},
         1,
         {L"0.00 mm", L"0.00 mm", L"0.00 mm", L"100.00 mm", L"50.00 mm", L"25.40 mm", L"100.00 mm",
          L"50.00 mm", L"25.40 mm"}},
        {"inches, three decimals of the converted corners",
         {0, 0, 0},
         {100, 50, 25.4},
         0,
         {L"0.000 in", L"0.000 in", L"0.000 in", L"3.937 in", L"1.969 in", L"1.000 in", L"3.937 in",
          L"1.969 in", L"1.000 in"}},
        {"a tiny negative minimum shows no minus sign",
         {-0.001, -10, -0.004},
         {5, 10, 1},
         1,
         {L"0.00 mm", L"-10.00 mm", L"0.00 mm", L"5.00 mm", L"10.00 mm", L"1.00 mm", L"5.00 mm", L"20.00 mm",
          L"1.00 mm"}},
        {"half rounds away from zero",
         {-1.125, 0, 0},
         {1.125, 0.5, 0},
         1,
         {L"-1.13 mm", L"0.00 mm", L"0.00 mm", L"1.13 mm", L"0.50 mm", L"0.00 mm", L"2.25 mm", L"0.50 mm",
          L"0.00 mm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto texts = GeomPropValueTexts(c.min, c.max, c.units);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(texts[i], c.expected[i]) << "value " << i;
    }
}

// An absent count and a number are different inputs: std::nullopt gives an empty line, while a
// count is written as plain digits followed by the word.
TEST(GeomPropTexts, TriangleLineOnlyForAMeshModel)
{
    EXPECT_EQ(GeomPropTriangleText(12u), L"12 Triangles");
    EXPECT_EQ(GeomPropTriangleText(1234567u), L"1234567 Triangles") << "no thousands separator";
    EXPECT_EQ(GeomPropTriangleText(std::nullopt), L"");
}

} // namespace
