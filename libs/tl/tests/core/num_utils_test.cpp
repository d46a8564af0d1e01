/*
 * Exercises the free functions that turn text into numbers and back, round, convert angles, handle
 * hex and trim blanks. Text parsing is lenient: it takes the longest usable number at the start
 * and gives 0 when there is none. The hex parser is strict and answers a bad character with
 * 0xFFFFFFFF. Functions that exist for more than one string type are run with each type used here,
 * and the decimal mark is checked under a comma locale as well.
 */
#include "tl/core/num_utils.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(NumUtils, ParseDouble)
{
    struct Case
    {
        const char* name;
        std::string text;
        double value;
    };
    // Comma and point are equal as decimal marks, but only the first one counts: "1,234,5" stops
    // at the second comma and gives 1.234. An exponent without digits is dropped, so "1e-" is 1.
    // Blanks may come before the number or after the e, but not between the sign and the first
    // digit. "0e999" must stay 0, though zero times an infinite power would be NaN.
    const std::vector<Case> cases = {
        {"decimal comma", "3,5", 3.5},
        {"decimal point", "3.5", 3.5},
        {"plus sign", "+3.5", 3.5},
        {"leading spaces", "  3.5", 3.5},
        {"leading tab", "\t-0.25", -0.25},
        {"no integer part", "-.5", -0.5},
        {"point without fraction", "5.", 5.0},
        {"fraction only", ".5", 0.5},
        {"leading zeros of the fraction count", "1.05", 1.05},
        {"exponent", "1.5e3", 1500.0},
        {"negative exponent", "1E-2", 0.01},
        {"exponent with blank and sign", "2e +2", 200.0},
        {"bare e ignored", "1e", 1.0},
        {"e with sign only ignored", "1e-", 1.0},
        {"trailing text ignored", "2x", 2.0},
        {"second separator ends the number", "1,234,5", 1.234},
        {"empty", "", 0.0},
        {"no digits before e", "e5", 0.0},
        {"letters", "abc", 0.0},
        {"lone minus", "-", 0.0},
        {"lone point", ".", 0.0},
        {"blank after the sign", "- 5", 0.0},
        {"zero with huge exponent", "0e999", 0.0},
        {"eighteen digits", "123456789012345678", 123456789012345678.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT_DOUBLE_EQ allows a difference of 4 units in the last place, so the parser need
        // not round the last bit perfectly. Both string forms must agree.
        EXPECT_DOUBLE_EQ(parseDouble(c.text), c.value);
        EXPECT_DOUBLE_EQ(parseDouble(c.text.c_str()), c.value);
    }
}

// More digits than a 64-bit integer can hold must neither wrap nor be cut off without scaling:
// forty nines have to come out near 1e40.
TEST(NumUtils, ParseDoubleBeyondEighteenDigitsStaysClose)
{
    struct Case
    {
        const char* name;
        const char* text;
        double value;
    };
    const std::vector<Case> cases = {
        {"twenty integer digits", "12345678901234567890", 12345678901234567890.0},
        {"forty nines", "9999999999999999999999999999999999999999", 1e40},
        {"long fraction", "0.1234567890123456789012345", 0.1234567890123456789012345},
        {"long both", "-98765432109876543210.98765432109876543210",
         -98765432109876543210.98765432109876543210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance grows with the value. For 1e40 it is 1e25, which is still only a few steps
        // between neighbouring doubles.
        EXPECT_NEAR(parseDouble(c.text), c.value, std::abs(c.value) * 1e-15);
    }
    // Too large an exponent gives infinity rather than an error.
    EXPECT_TRUE(std::isinf(parseDouble("1e999")));
    // This exponent doesn't fit 32 bits; if it wrapped, the result could be something other than
    // 0.
    EXPECT_EQ(parseDouble("1e-99999999999"), 0.0);
}

TEST(NumUtils, ParseAndFormatIgnoreTheProcessLocale)
{
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    // A C library parser under this locale would stop at the point and return 3.
    EXPECT_DOUBLE_EQ(parseDouble("3.5"), 3.5);
    EXPECT_DOUBLE_EQ(parseDouble("3,5"), 3.5);
    EXPECT_EQ(floatToString(2.5f, 3), "2.500");
    EXPECT_EQ(floatToString(-1234.5f, 1), "-1234.5");
}

TEST(NumUtils, FloatToString)
{
    struct Case
    {
        const char* name;
        float value;
        int32_t decimals;
        const char* text;
    };
    // Nine decimals show the float's own value: 0.1f is about 0.10000000149, hence 0.100000001. A
    // negative count falls back to six decimals.
    const std::vector<Case> cases = {
        {"two decimals", 1.5f, 2, "1.50"},
        {"no decimals", 2.6f, 0, "3"},
        {"exact float value is rounded", 0.1f, 9, "0.100000001"},
        {"negative count uses six", 1.0f, -1, "1.000000"},
        {"negative", -0.25f, 2, "-0.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(floatToString(c.value, c.decimals), c.text);
    }
}

TEST(NumUtils, CommaToPoint)
{
    EXPECT_EQ(commaToPoint(std::string("1,234,5")), "1.234.5");
    EXPECT_EQ(commaToPoint(std::wstring(L"1,234,5")), L"1.234.5");
    // An array and not a pointer to a literal, since this overload changes the characters in
    // place.
    char text[] = "F1,5 S2,0";
    commaToPoint(text);
    EXPECT_STREQ(text, "F1.5 S2.0");
}

TEST(NumUtils, RoundToHalfAwayFromZero)
{
    struct Case
    {
        const char* name;
        double value;
        int32_t decimals;
        double rounded;
    };
    // Halves move away from zero on both sides, so -2.5 gives -3. Values such as 1.25 and 2.5 are
    // exact in binary and therefore real ties. A negative count rounds left of the point: 1235 at
    // -1 is 123.5 tens, which becomes 124 tens or 1240. 1e300 would overflow a route through
    // 64-bit integers.
    const std::vector<Case> cases = {
        {"half up", 1.25, 1, 1.3},     {"half down for negatives", -1.25, 1, -1.3},
        {"integer half", 2.5, 0, 3.0}, {"negative integer half", -2.5, 0, -3.0},
        {"tens", 1235.0, -1, 1240.0},  {"below half", 1.24, 1, 1.2},
        {"zero", 0.0, 3, 0.0},         {"far beyond 64-bit integers", 1e300, 2, 1e300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(roundTo(c.value, c.decimals), c.rounded);
    }
}

TEST(NumUtils, Angles)
{
    EXPECT_DOUBLE_EQ(degToRad(180.0), TL_PI);
    EXPECT_DOUBLE_EQ(degToRad(90.0), TL_PI / 2);
    EXPECT_DOUBLE_EQ(radToDeg(TL_PI / 4), 45.0);
    // The way there and back must also keep the sign.
    EXPECT_DOUBLE_EQ(radToDeg(degToRad(-30.0)), -30.0);
}

TEST(NumUtils, HexToInt)
{
    struct Case
    {
        const char* name;
        std::string text;
        uint32_t value;
    };
    // Nine digits keep the low 32 bits, so the leading 1 of "123456789" falls away, yet a bad
    // character among dropped digits still fails the whole text. Empty text is 0, not a failure.
    // "ffffffff" gives the same number as a failure, so callers can't tell the two apart by the
    // result.
    const std::vector<Case> cases = {
        {"lower case", "1a", 26},
        {"upper case", "1A", 26},
        {"leading zeros", "001A", 26},
        {"bad leading character", "G1", 0xFFFFFFFF},
        {"bad trailing character", "1G", 0xFFFFFFFF},
        {"nine digits keep the last eight", "123456789", 0x23456789},
        {"bad character among ignored digits", "G123456789", 0xFFFFFFFF},
        {"empty", "", 0},
        {"all ones", "ffffffff", 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hexToInt(c.text), c.value);
        EXPECT_EQ(hexToInt(c.text.c_str()), c.value);
    }
}

TEST(NumUtils, IntToHexAndBytesToHex)
{
    EXPECT_EQ(intToHex(0), "0");
    EXPECT_EQ(intToHex(255), "FF");
    EXPECT_EQ(intToHex(0x1000), "1000");
    EXPECT_EQ(intToHex(0xFFFFFFFF), "FFFFFFFF");
    // intToHex writes no leading zeros, and hexToInt needs none to get the value back.
    for (uint32_t v : {0u, 1u, 0xABCu, 0x7FFFFFFFu, 0xFFFFFFFFu}) EXPECT_EQ(hexToInt(intToHex(v)), v);

    const uint8_t data[] = {0x0A, 0xFF};
    // The separator stands between bytes only, so one byte gets none. Unlike intToHex, each byte
    // keeps two digits: 0x0A is "0A".
    EXPECT_EQ(bytesToHex(data, 2, ":"), "0A:FF");
    EXPECT_EQ(bytesToHex(data, 2), "0AFF");
    EXPECT_EQ(bytesToHex(data, 1, ":"), "0A");
    EXPECT_EQ(bytesToHex(data, 0, ":"), "");
}

TEST(NumUtils, IsDigit)
{
    EXPECT_TRUE(isDigit('5'));
    EXPECT_TRUE(isDigit('0'));
    EXPECT_TRUE(isDigit('9'));
    EXPECT_FALSE(isDigit('a'));
    EXPECT_FALSE(isDigit('.'));
    // Values outside the character range must be answered too, not just real characters.
    EXPECT_FALSE(isDigit(-1));
    EXPECT_FALSE(isDigit(0xB2)) << "superscript two in Latin-1 is no digit";
}

TEST(NumUtils, StripWhitespace)
{
    // Blanks, tabs and line ends go from both ends, while the blank inside "G0 X1" stays.
    std::string n = " \tG0 X1\r\n";
    stripWhitespace(n);
    EXPECT_EQ(n, "G0 X1");
    std::wstring w = L"  mm ";
    stripWhitespace(w);
    EXPECT_EQ(w, L"mm");
    // With nothing to strip, the search for a first and last character to keep must still end
    // cleanly.
    std::string empty;
    stripWhitespace(empty);
    EXPECT_TRUE(empty.empty());
}

} // namespace
