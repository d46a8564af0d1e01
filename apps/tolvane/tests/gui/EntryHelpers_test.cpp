/*
 * Pins the helpers that turn stored lengths and numbers into field text, and typed text back into
 * millimetres, integers or a refusal. Lengths are millimetres on the inside and are converted by
 * 25.4 when the display unit is inches. Output has a point even under a comma locale, while
 * reading lengths takes a comma as well as a point. The message helpers return empty text when the
 * entry is acceptable, so a caller can show the result as it is.
 */
#include "gui/EntryHelpers.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// The toolkit switches LC_NUMERIC on Linux; every table runs under a comma
// locale so that no text follows it.
class EntryHelpersTest : public ::testing::Test
{
protected:
    // A skip raised in SetUp keeps the test body from running, so a machine without the locale
    // reports a skip and not a pass that proves nothing.
    void SetUp() override
    {
        if (!m_locale.active()) GTEST_SKIP() << "the comma locale is not installed";
    }
    // Built with the fixture, before SetUp, and alive until the test ends. The tables call the
    // helpers while they are being filled, so the locale has to be in force by then.
    tl::test::ScopedCommaLocale m_locale;
};

// A count of -1 gives four decimals for inches and three for millimetres or plain numbers, but
// FormatNumber takes -2 as two decimals. FormatLength drops the sign of a value that rounds to
// zero: -0.0004 with three decimals is "0.000". FormatPlainNumber and FormatNumber keep it, giving
// "-0.000" and "-0".
TEST_F(EntryHelpersTest, ShowsLengthsAndNumbersInTheDisplayUnitWithAPoint)
{
    struct Case
    {
        const char* name;
        // Holds the helper's result already, so a single table can mix calls to different helpers.
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"inch default decimals", tlGUI::FormatLength(25.4, false, -1), "1.0000"},
        {"mm default decimals", tlGUI::FormatLength(25.4, true, -1), "25.400"},
        {"mm given decimals", tlGUI::FormatLength(1.23456, true, 1), "1.2"},
        {"tiny negative snapped", tlGUI::FormatLength(-0.000004, true, -1), "0.000"},
        {"negative zero replaced", tlGUI::FormatLength(-0.0004, true, 3), "0.000"},
        {"plain number keeps negative zero", tlGUI::FormatPlainNumber(-0.0004, 3), "-0.000"},
        {"plain number default decimals", tlGUI::FormatPlainNumber(2.5, -1), "2.500"},
        {"zero decimals keeps -0", tlGUI::FormatNumber(-0.3, 0), "-0"},
        {"negative decimals count", tlGUI::FormatNumber(1.5, -2), "1.50"},
        {"real negative stays", tlGUI::FormatNumber(-0.25, 3), "-0.250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.expected);
    }
    EXPECT_EQ(tlGUI::FormatNumberW(1.5, 2), L"1.50");
}

// A bare number counts in the display unit: "1,5" in inches is 1.5 * 25.4 = 38.1 mm. Reading stops
// after the number, so " mm" behind 12 changes nothing. Text without a number gives 0, the same as
// a typed 0, and a caller who must tell them apart needs HasLeadingNumber.
TEST_F(EntryHelpersTest, ReadsTypedTextIntoMillimetres)
{
    struct Case
    {
        const char* name;
        std::wstring text;
        bool isMM;
        double mm;
    };
    const std::vector<Case> cases = {
        {"comma in mm", L"1,5", true, 1.5},
        {"comma in inches", L"1,5", false, 38.1},
        {"point in inches", L"2.0", false, 50.8},
        {"leading blanks and sign", L"  -3.25", true, -3.25},
        {"trailing unit text ignored", L"12 mm", true, 12.0},
        {"letters only read as 0", L"abc", true, 0.0},
        {"empty reads as 0", L"", false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The inch rows go through a multiplication by 25.4, so the result is compared with a
        // small tolerance.
        EXPECT_NEAR(tlGUI::ParseLength(c.text, c.isMM), c.mm, 1e-9);
    }
}

// NoNumber means that no number starts after the blanks and the sign. NotWhole means that a number
// starts but a fraction, an exponent or other text belongs to the entry, and TooLarge that a whole
// number does not fit an int. Blanks after the digits are allowed, blanks between digits are not:
// "12 000" must not be read as 12.
TEST_F(EntryHelpersTest, ReadsOnlyWholeIntegers)
{
    using tlGUI::WholeNumberText;
    struct Case
    {
        const char* name;
        std::wstring text;
        WholeNumberText read;
        int value;
    };
    const std::vector<Case> cases = {
        {"plain", L"42", WholeNumberText::Whole, 42},
        {"sign and blanks", L"  -7", WholeNumberText::Whole, -7},
        {"blanks after, as pasted", L"12000 \t\r\n", WholeNumberText::Whole, 12000},
        {"plus sign", L"+5", WholeNumberText::Whole, 5},
        {"the int limits", L"-2147483648", WholeNumberText::Whole, INT_MIN},
        {"digits then letters", L"12abc", WholeNumberText::NotWhole, 99},
        {"digits then a blank and digits", L"12 000", WholeNumberText::NotWhole, 99},
        {"decimal point", L"1.5", WholeNumberText::NotWhole, 99},
        {"decimal comma, neither 12000 nor 120005", L"12000,5", WholeNumberText::NotWhole, 99},
        {"a zero fraction", L"12000.0", WholeNumberText::NotWhole, 99},
        {"exponent", L"1e3", WholeNumberText::NotWhole, 99},
        {"fraction only", L" .5", WholeNumberText::NotWhole, 99},
        {"sign then a blank", L"- 5", WholeNumberText::NoNumber, 99},
        {"no digits", L"x", WholeNumberText::NoNumber, 99},
        {"sign only", L"-", WholeNumberText::NoNumber, 99},
        {"empty", L"", WholeNumberText::NoNumber, 99},
        {"blanks only", L" \t ", WholeNumberText::NoNumber, 99},
        {"a character beyond ASCII", L"\u0661\u0662", WholeNumberText::NoNumber, 99},
        {"one past the int limit", L"2147483648", WholeNumberText::TooLarge, 99},
        {"one below the int limit", L"-2147483649", WholeNumberText::TooLarge, 99},
        {"beyond any integer", L"999999999999999999999999", WholeNumberText::TooLarge, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker no accepted row uses. A refused text has to leave the caller's variable alone,
        // so 99 must still be there afterwards.
        int value = 99;
        EXPECT_EQ(tlGUI::ReadWholeNumber(c.text, value), c.read);
        EXPECT_EQ(value, c.value);
        int parsed = 99;
        // ParseInt folds the three refusals into false and keeps the same promise about the
        // untouched variable.
        EXPECT_EQ(tlGUI::ParseInt(c.text, parsed), c.read == WholeNumberText::Whole);
        EXPECT_EQ(parsed, c.value);
    }
    // Each kind of refusal has its own wording, except that a number too large for int gets the
    // range message, since it lies outside any int limits. The limits are inclusive, so " 9 "
    // passes for 1 to 9.
    EXPECT_EQ(tlGUI::IntEntryMessage(L"x", 1, 9, L"Count"), L"Count must be a number");
    EXPECT_EQ(tlGUI::IntEntryMessage(L"1.5", 1, 9, L"Count"), L"Count must be a whole number");
    EXPECT_EQ(tlGUI::IntEntryMessage(L"2147483648", 1, 9, L"Count"), L"Count must be between '1' and '9'");
    EXPECT_EQ(tlGUI::IntEntryMessage(L"10", 1, 9, L"Count"), L"Count must be between '1' and '9'");
    EXPECT_EQ(tlGUI::IntEntryMessage(L" 9 ", 1, 9, L"Count"), L"");
}

// LengthRangeMessage takes a millimetre pair of limits and then an inch pair, and the flag picks
// one. In the first row 50.8 mm is 50.8 / 25.4 = 2 inches, which meets the inch limit 2 and
// passes; against the millimetre limit 10 it would fail. The message prints the limits with the
// unit's default decimals, while NumberRangeMessage is told the count in its second argument.
TEST_F(EntryHelpersTest, RangeChecksCompareInTheDisplayUnitAndNameTheLimits)
{
    struct Case
    {
        const char* name;
        std::wstring message;
        std::wstring expected;
    };
    const std::vector<Case> cases = {
        {"inch display compares 50.8 mm as 2", tlGUI::LengthRangeMessage(50.8, false, 0, 10, 0, 2, L"Depth"),
         L""},
        {"mm limit itself passes", tlGUI::LengthRangeMessage(10, true, 1, 10, 0, 0, L"Depth"), L""},
        {"mm above", tlGUI::LengthRangeMessage(10.5, true, 1, 10, 0, 0, L"Depth"),
         L"Depth must be between '1.000' and '10.000'"},
        {"inch below", tlGUI::LengthRangeMessage(2.54, false, 0, 0, 0.5, 4, L"Feed"),
         L"Feed must be between '0.5000' and '4.0000'"},
        {"number limit passes", tlGUI::NumberRangeMessage(90, 1, 0, 90, L"Angle"), L""},
        {"number above", tlGUI::NumberRangeMessage(90.5, 1, 0, 90, L"Angle"),
         L"Angle must be between '0.0' and '90.0'"},
        {"int below", tlGUI::IntRangeMessage(-1, 0, 24000, L"RPM"), L"RPM must be between '0' and '24000'"},
        {"int limit passes", tlGUI::IntRangeMessage(24000, 0, 24000, L"RPM"), L""},
        {"zero is not positive", tlGUI::PositiveLengthMessage(0, L"Diameter"),
         L"Diameter must be greater than zero"},
        {"positive passes", tlGUI::PositiveLengthMessage(0.001, L"Diameter"), L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message, c.expected);
    }
}

// ParseLength reads "abc" as 0, and 0 lies inside 0 to 5, so a range check alone would accept a
// blank or garbled field. The number test has to come first.
TEST_F(EntryHelpersTest, RefusesEnteredTextWithoutANumberRatherThanReadingItAsZero)
{
    struct Case
    {
        const char* name;
        std::wstring text;
        bool hasNumber;
        std::wstring lengthMessage; // 0..5 mm
    };
    // Text without a number is told so, not given a range it may well hold.
    const std::wstring outOfRange = L"Depth must be between '0.000' and '5.000'";
    const std::wstring noNumber = L"Depth must be a number";
    // A digit must follow the optional blanks, sign and separator: ",5" counts, "." and "e5" do
    // not. Text behind the number does no harm here.
    const std::vector<Case> cases = {
        {"plain number", L"2", true, L""},
        {"leading blanks and a sign", L" \t+0", true, L""},
        {"fraction only, comma", L",5", true, L""},
        {"number then text", L"3mm", true, L""},
        {"number out of range", L"-1", true, outOfRange},
        {"empty", L"", false, noNumber},
        {"blanks only", L"  ", false, noNumber},
        {"sign only", L"-", false, noNumber},
        {"separator only", L".", false, noNumber},
        {"exponent without digits", L"e5", false, noNumber},
        {"letters", L"abc", false, noNumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tlGUI::HasLeadingNumber(c.text), c.hasNumber);
        // Millimetre display uses the limits 0 and 5. The inch pair 0 and 0.2 plays no part, so
        // "2" is accepted.
        EXPECT_EQ(tlGUI::LengthEntryMessage(c.text, true, 0, 5, 0, 0.2, L"Depth"), c.lengthMessage);
    }
}

} // namespace
