/*
 * Pins down a length type that keeps a number together with its unit, inch or millimetre, and
 * marks an unset length by a sentinel value. The tests fix conversions to the exact double, then
 * build on them for comparison, arithmetic and text in both directions. The default unit is static
 * state shared by the whole process, and the tests that change it finish with millimetres.
 * Printing and parsing run under a scoped locale to show that the decimal mark does not depend on
 * it. Parsing shares one table of cases between narrow and wide text.
 */
#include "tl/core/dimension.h"
#include "tl/core/str.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(Dimension, UnsetSentinelIsTheDocumentedFiniteDouble)
{
    // Comparing bits pins the exact double. The exponent field 0x7fe is the largest a finite
    // number can have, so the sentinel is a negative number of about -1.23e308.
    EXPECT_EQ(std::bit_cast<uint64_t>(TL_UNSET_VALUE), 0xffe5f8bd9e331dd2ull);
    EXPECT_TRUE(std::isfinite(TL_UNSET_VALUE));
    EXPECT_FALSE(Dimension().IsSet());
    EXPECT_TRUE(Dimension(Dimension::MM, 0.0).IsSet());
    EXPECT_TRUE(Dimension(Dimension::MM, -1.0).IsSet());
    // Even NaN counts as set, because just the sentinel means unset.
    EXPECT_TRUE(Dimension(Dimension::MM, std::nan("")).IsSet());
}

TEST(Dimension, ConversionsMultiplyInBothDirections)
{
    EXPECT_EQ(Dimension::InchToMM(1.0), 25.4);
    // The conversion multiplies by the rounded factor 0.03937007874015748, so the result lands one
    // step below 1. Dividing by 25.4 would give exactly 1.0 and fail here.
    EXPECT_EQ(Dimension::MMToInch(25.4), 0.9999999999999999);
    EXPECT_EQ(Dimension::MMToInch(127.0), 127.0 * 0.03937007874015748);
    EXPECT_EQ(Dimension::Convert(2.0, Dimension::MM, Dimension::MM), 2.0);
    EXPECT_EQ(Dimension::Convert(2.0, Dimension::INCH, Dimension::MM), 50.8);
    EXPECT_EQ(Dimension::Convert(25.4, Dimension::MM, Dimension::INCH), 0.9999999999999999);

    Dimension d = Dimension::FromInch(1.0);
    EXPECT_EQ(d.GetInch(), 1.0);
    EXPECT_EQ(d.GetMM(), 25.4);
    EXPECT_EQ(d.Get(true), 25.4);
    // The argument lends its unit and nothing else; its value of 0.0 plays no part.
    EXPECT_EQ(d.GetInUnitsOf(Dimension::FromMM(0.0)), 25.4);
    EXPECT_EQ(d.GetInUnitsOf(Dimension::FromInch(0.0)), 1.0);
    d.ConvertTo(Dimension::FromMM(3.0));
    EXPECT_TRUE(d.IsMM());
    EXPECT_EQ(d.GetVal(), 25.4);
    EXPECT_EQ(d.ConvertToInchIf(false).GetVal(), 25.4);
    // A round trip is not exact: 1 inch became 25.4 mm above and comes back one step smaller.
    EXPECT_EQ(d.ConvertToInchIf(true).GetVal(), 0.9999999999999999);
    EXPECT_TRUE(d.IsInch());
    EXPECT_EQ(d.ConvertToMMIf(true).GetUnits(), Dimension::MM);

    // The setters replace number and unit together, without converting what was there.
    d.SetInch(2.0);
    EXPECT_TRUE(d.IsInch());
    EXPECT_EQ(d.GetVal(), 2.0);
    d.SetMM(3.0);
    EXPECT_TRUE(d.IsMM());
    EXPECT_EQ(d.GetVal(), 3.0);
    EXPECT_EQ(Dimension::Millimetres(4.0).GetVal(), Dimension::FromMM(4.0).GetVal());
}

TEST(Dimension, UnsetValuesPassThroughConversionsUnscaled)
{
    for (const Dimension::Units units : {Dimension::INCH, Dimension::MM}) {
        SCOPED_TRACE(units);
        Dimension d(units, TL_UNSET_VALUE);
        // Scaling would destroy the sentinel: times 25.4 it overflows to minus infinity, and times
        // 0.03937 it becomes an ordinary number. Either way IsSet would then report a set length.
        EXPECT_EQ(d.GetMM(), TL_UNSET_VALUE);
        EXPECT_EQ(d.GetInch(), TL_UNSET_VALUE);
        d.ConvertToMM();
        EXPECT_TRUE(d.IsMM());
        EXPECT_FALSE(d.IsSet());
        d.ConvertToInch();
        EXPECT_TRUE(d.IsInch());
        EXPECT_FALSE(d.IsSet());
    }
}

TEST(Dimension, DefaultUnitAppliesToEveryLengthMadeWithoutOne)
{
    // The order matters: false comes last, which leaves millimetres as the default for tests that
    // run later.
    for (const bool inch : {true, false}) {
        SCOPED_TRACE(inch ? "inch" : "mm");
        Dimension::SetDefaultUnits(inch);
        const Dimension::Units expected = inch ? Dimension::INCH : Dimension::MM;
        EXPECT_EQ(Dimension().GetUnits(), expected);
        EXPECT_EQ(Dimension(2.0).GetUnits(), expected);
        EXPECT_EQ(Dimension::Zero().GetUnits(), expected);
        EXPECT_EQ(Dimension::Zero().GetVal(), 0.0);
        // A unit number that is neither inch nor millimetre falls back to the default unit.
        EXPECT_EQ(Dimension(static_cast<Dimension::Units>(7), 1.0).GetUnits(), expected);
        EXPECT_EQ(Dimension(Dimension::MM, 1.0).GetUnits(), Dimension::MM);
        EXPECT_EQ(Dimension(Dimension::INCH, 1.0).GetUnits(), Dimension::INCH);
        Dimension later;
        // SetVal fills in the number and keeps the unit that the length got when it was made.
        later.SetVal(1.0);
        EXPECT_TRUE(later.IsSet());
        EXPECT_EQ(later.GetUnits(), expected);
    }
}

TEST(Dimension, ComparisonsUseExactInchValues)
{
    const Dimension inch = Dimension::FromInch(1.0);
    const Dimension mm = Dimension::FromMM(25.4);
    // 25.4 mm converts to 0.9999999999999999 in, so it is not equal to 1 inch but just below it.
    // Code that wants the two to match has to use ApproxEqual.
    EXPECT_FALSE(inch == mm);
    EXPECT_TRUE(inch != mm);
    EXPECT_TRUE(inch > mm);
    EXPECT_TRUE(mm < inch);
    EXPECT_TRUE(mm <= inch);
    EXPECT_TRUE(inch >= mm);
    EXPECT_TRUE(inch.ApproxEqual(mm, 1e-8));
    EXPECT_TRUE(mm.ApproxEqual(inch, 1e-8));
    // The tolerance is taken in millimetres here. As doubles, 25.5 - 25.4 comes out slightly above
    // 0.1 and fails, while 0.09 passes on the next line. In inches the gap would be about 0.004
    // and would pass.
    EXPECT_FALSE(mm.ApproxEqual(Dimension::FromMM(25.5), 0.1));
    EXPECT_TRUE(mm.ApproxEqual(Dimension::FromMM(25.49), 0.1));

    const Dimension unsetMM(Dimension::MM, TL_UNSET_VALUE);
    const Dimension unsetInch(Dimension::INCH, TL_UNSET_VALUE);
    // The units differ, but the sentinel is not scaled, so two unset lengths are equal.
    EXPECT_TRUE(unsetMM == unsetInch);
    // Ordering does not treat unset specially: the sentinel takes part as a number, and it lies
    // below even -1e300 mm.
    EXPECT_TRUE(unsetMM < Dimension::FromMM(-1e300));
}

TEST(Dimension, ArithmeticWorksInTheLeftOperandsUnit)
{
    struct Case
    {
        const char* name;
        Dimension result;
        Dimension::Units units;
        double value;
    };
    // The right operand is brought to the left one's unit first: 10 mm minus 1 in is 10 - 25.4 =
    // -15.4 mm. The product follows the same rule, 10 * 25.4 = 254, and is still labelled mm
    // rather than an area.
    const Dimension oneInch = Dimension::FromInch(1.0);
    const Dimension tenMM = Dimension::FromMM(10.0);
    const std::vector<Case> cases = {
        {"inch plus mm", oneInch + Dimension::FromMM(25.4), Dimension::INCH, 2.0},
        {"mm minus inch", tenMM - oneInch, Dimension::MM, -15.4},
        {"mm times inch", tenMM * oneInch, Dimension::MM, 254.0},
        {"times a number", oneInch * 3.0, Dimension::INCH, 3.0},
        {"divided by a number", tenMM / 4.0, Dimension::MM, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.GetUnits(), c.units);
        EXPECT_NEAR(c.result.GetVal(), c.value, 1e-12);
    }
    // A length divided by a length is a plain number: 50.8 mm / 25.4 mm = 2.
    EXPECT_NEAR(Dimension::FromMM(50.8) / oneInch, 2.0, 1e-12);
    Dimension sum = tenMM;
    sum += oneInch;
    EXPECT_TRUE(sum.IsMM());
    EXPECT_NEAR(sum.GetVal(), 35.4, 1e-12);

    // An unset right operand is not checked; it takes part as the sentinel.
    const Dimension unset(Dimension::MM, TL_UNSET_VALUE);
    // 10 is far too small to change a double of this size, so the sum equals the sentinel and
    // reads as unset again.
    EXPECT_EQ((tenMM + unset).GetVal(), 10.0 + TL_UNSET_VALUE);
}

TEST(DimensionDeathTest, UnsetLeftOperandsAndOutputAssert)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Dimension unset(Dimension::MM, TL_UNSET_VALUE);
    const Dimension one = Dimension::FromMM(1.0);
    EXPECT_DEATH(unset + one, "val_ != TL_UNSET_VALUE");
    EXPECT_DEATH(unset - one, "val_ != TL_UNSET_VALUE");
    EXPECT_DEATH(unset * one, "val_ != TL_UNSET_VALUE");
    EXPECT_DEATH(unset / one, "val_ != TL_UNSET_VALUE");
    EXPECT_DEATH(unset * 2.0, "val_ != TL_UNSET_VALUE");
    EXPECT_DEATH(unset / 2.0, "val_ != TL_UNSET_VALUE");
    // The compound operator changes its left operand, so the block works on a copy that is not
    // const.
    EXPECT_DEATH(
        {
            Dimension d = unset;
            d += one;
        },
        "val_ != TL_UNSET_VALUE");
    EXPECT_DEATH(unset.ToString(2, true), "val_ != TL_UNSET_VALUE");
    EXPECT_DEATH(unset.ToWString(2, true), "val_ != TL_UNSET_VALUE");
    EXPECT_DEATH(unset.ApproxEqual(one, 1.0), "val_ != TL_UNSET_VALUE");
    // The pattern may match anywhere in the message, so val_ alone would fit here too. The prefix
    // pins that the argument was refused and not the left operand.
    EXPECT_DEATH(one.ApproxEqual(unset, 1.0), "other.val_ != TL_UNSET_VALUE");
}

TEST(Dimension, TextOutputRoundsHalfAwayAndAlwaysUsesAPoint)
{
    struct Case
    {
        const char* name;
        Dimension value;
        // -1 selects the persisted form, which prints four decimals, as in 25.4000 mm.
        int decimals;
        bool withUnit;
        std::string text;
    };
    // 1.25 has an exact binary form, so rounding it to one decimal is a true tie: half to even
    // would print 1.2, half away from zero prints 1.3. A negative number that rounds to zero must
    // lose its sign, so -0.0001 prints as 0.00.
    const std::vector<Case> cases = {
        {"whole inch", Dimension::FromInch(1.0), 0, true, "1 in"},
        {"three decimals", Dimension::FromInch(1.0), 3, false, "1.000"},
        {"mm with unit", Dimension::FromMM(25.4), 3, true, "25.400 mm"},
        {"mm rounded to whole", Dimension::FromMM(25.4), 0, true, "25 mm"},
        {"persisted form", Dimension::FromMM(25.4), -1, true, "25.4000 mm"},
        {"persisted form, no rounding step", Dimension::FromInch(0.12345), -1, true, "0.1235 in"},
        {"half away from zero", Dimension::FromMM(1.25), 1, false, "1.3"},
        {"negative half away from zero", Dimension::FromMM(-1.25), 1, false, "-1.3"},
        {"rounds to zero without a sign", Dimension::FromMM(-0.0001), 2, false, "0.00"},
        {"negative zero at four places", Dimension::FromMM(-0.00001), -1, false, "0.0000"},
        {"negative zero itself", Dimension::FromMM(-0.0), 0, true, "0 mm"},
        {"large value", Dimension::FromMM(123456.5), 1, true, "123456.5 mm"},
    };
    tl::test::ScopedCommaLocale guard;
    // Stops the test when the locale is not in force, since a pass without it would say nothing
    // about the decimal mark.
    ASSERT_TRUE(guard.active());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.ToString(c.decimals, c.withUnit), c.text);
        EXPECT_EQ(c.value.ToWString(c.decimals, c.withUnit), toWide(c.text));
    }
    std::ostringstream out;
    // The stream operator prints two decimals and the unit.
    out << Dimension::FromMM(3.14159);
    EXPECT_EQ(out.str(), "3.14 mm");
}

struct ParseCase
{
    const char* name;
    std::string text;
    // Passed on to FromString; when false, a number without a unit is refused.
    bool allowNoUnit;
    bool ok;
    Dimension::Units units; // when ok
    double value;           // when ok
};

const std::vector<ParseCase>& parseCases()
{
    // Built on the first call and then shared, so the narrow and the wide run see the same cases.
    static const std::vector<ParseCase> cases = {
        {"upper-case unit, trailing blank", "1.0 IN ", false, true, Dimension::INCH, 1.0},
        {"mixed-case inch", "1.023 INch ", false, true, Dimension::INCH, 1.023},
        {"leading blanks, no space", "  1.023mm ", false, true, Dimension::MM, 1.023},
        {"negative", "  -1.023mm ", false, true, Dimension::MM, -1.023},
        {"no integer digits", "  .023mm ", false, true, Dimension::MM, 0.023},
        {"negative whole", "  -1mm ", false, true, Dimension::MM, -1.0},
        {"plain inch", "0.250000 in", false, true, Dimension::INCH, 0.25},
        {"plus sign", "+0.250000 in", false, true, Dimension::INCH, 0.25},
        {"plus and point", "+.250000 in", false, true, Dimension::INCH, 0.25},
        {"plus and comma", "+,250000 in", false, true, Dimension::INCH, 0.25},
        {"minus and point", "-.250000 in", false, true, Dimension::INCH, -0.25},
        {"minus and comma", "-,250000 in", false, true, Dimension::INCH, -0.25},
        {"decimal comma", "1,023mm", false, true, Dimension::MM, 1.023},
        {"ends in its decimal mark", "1. mm", false, true, Dimension::MM, 1.0},
        {"tab after the unit", "1 mm\t", false, true, Dimension::MM, 1.0},
        {"upper-case MM", "2MM", false, true, Dimension::MM, 2.0},
        {"unit required", "1.023", false, false, Dimension::MM, 0},
        {"unit optional, kept", "1.023", true, true, Dimension::MM, 1.023},
        {"whole number", "198789", true, true, Dimension::MM, 198789.0},
        {"whole number in blanks", "  198789  ", true, true, Dimension::MM, 198789.0},
        {"unit given though optional", "2 in", true, true, Dimension::INCH, 2.0},
    };
    return cases;
}

const std::vector<std::string>& rejectedTexts()
{
    // The near misses mark the edges of the grammar. A single space may stand between number and
    // unit, but not two and not a tab, although a tab after the unit is accepted. An exponent is
    // refused here, although parseNumberC reads one.
    static const std::vector<std::string> texts = {
        "1.023 2mm", "1..023 2mm", "1.023 mn", " - 1.023mm", "1.023  mm",
        "1.023\tmm", "1e3 mm",     "1 inches", "mm",         "",
        "1,5,2 mm",  "1 mm mm",    "- 1 mm",   "1 cm",       "\xC3\xA9 mm",
    };
    return texts;
}

// Runs the tables for one text type. The convert function turns the narrow table text into that
// type, and its return type selects the FromString overload under test.
template <class Text>
void checkParsing(Text (*convert)(const std::string&))
{
    for (const ParseCase& c : parseCases()) {
        SCOPED_TRACE(c.name);
        // Starts from 7 mm, so a refused text that still touched the value would show. A number
        // without a unit is expected in millimetres, the unit d already has.
        Dimension d(Dimension::MM, 7.0);
        // A failed ASSERT leaves just this helper and not the test that called it, so the wide run
        // still follows a failed narrow one.
        ASSERT_EQ(d.FromString(convert(c.text), c.allowNoUnit), c.ok);
        EXPECT_EQ(d.GetUnits(), c.ok ? c.units : Dimension::MM);
        EXPECT_EQ(d.GetVal(), c.ok ? c.value : 7.0);
    }
    for (const std::string& text : rejectedTexts()) {
        SCOPED_TRACE(text);
        for (const bool allowNoUnit : {false, true}) {
            // Starts in inches this time, so a refused text that had already switched the unit to
            // millimetres would be noticed.
            Dimension d(Dimension::INCH, 7.0);
            EXPECT_FALSE(d.FromString(convert(text), allowNoUnit));
            EXPECT_TRUE(d.IsInch());
            EXPECT_EQ(d.GetVal(), 7.0);
        }
    }
}

std::string asNarrow(const std::string& text)
{
    return text;
}
std::wstring asWide(const std::string& text)
{
    return toWide(text);
}

TEST(Dimension, FromStringAcceptsTheGrammarWhateverTheLocale)
{
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    {
        SCOPED_TRACE("narrow");
        checkParsing<std::string>(asNarrow);
    }
    {
        SCOPED_TRACE("wide");
        checkParsing<std::wstring>(asWide);
    }
}

TEST(Dimension, FromStringRefusesHugeTextWithoutCrashing)
{
    Dimension d(Dimension::MM, 7.0);
    // A matcher that recurses for each character could overrun the stack on a million of them. The
    // expected answer is a plain refusal, with d still at 7 mm afterwards.
    EXPECT_FALSE(d.FromString(std::string(1000000, '1') + " mm", false));
    EXPECT_FALSE(d.FromString(std::wstring(1000000, L'1') + L" mm", false));
    EXPECT_FALSE(d.FromString(std::string(1000000, ' '), true));
    EXPECT_EQ(d.GetVal(), 7.0);
    EXPECT_FALSE(containsDimension(std::string(1000000, '1') + " mm"));
    // A long but sane text still parses.
    EXPECT_TRUE(d.FromString("   " + std::string(200, '0') + "1.5 mm  ", false));
    // The 200 leading zeros add length but no value, so the result is exactly 1.5.
    EXPECT_EQ(d.GetVal(), 1.5);
}

TEST(Dimension, ContainsDimensionNeedsExactlyNumberAndUnit)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool expected;
    };
    // This check is stricter than FromString: no blanks around the text, a point as the only
    // decimal mark, and a fixed set of spellings for the unit. So a trailing blank after "1 mm"
    // fails here, while FromString accepts blanks there.
    const std::vector<Case> cases = {
        {"number, space, unit", "1 mm", true},
        {"no space", "-1.5in", true},
        {"point first", ".5inch", true},
        {"listed capitalised form", "2 Inch", true},
        {"listed mixed form", "2 iN", true},
        {"unlisted capitalisation", "1 INCH", false},
        {"trailing blank", "1 mm ", false},
        {"leading blank", " 1 mm", false},
        {"comma", "1,5 mm", false},
        {"two spaces", "1  mm", false},
        {"no unit", "1", false},
        {"no number", "mm", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(containsDimension(c.text), c.expected);
    }
}

TEST(Dimension, ParseNumberCReadsTheLeadingNumberWithPointOrComma)
{
    struct Case
    {
        const char* name;
        std::string text;
        double expected;
    };
    // Reading stops where the number ends, so "  +2.5mm" gives 2.5. A result of 0.0 is ambiguous:
    // it stands for no number, for a value too small for a double, or for a real zero. A value
    // that is too large gives HUGE_VAL.
    const std::vector<Case> cases = {
        {"comma", "1,5", 1.5},
        {"point", "1.5", 1.5},
        {"sign, blanks and trailing text", "  +2.5mm", 2.5},
        {"comma after the sign", "-,25", -0.25},
        {"exponent", "1e3", 1000.0},
        {"trailing point", "3.", 3.0},
        {"no number", "abc", 0.0},
        {"empty", "", 0.0},
        {"two signs", "+-1", 0.0},
        {"too large", "1e999", HUGE_VAL},
        {"too small", "1e-999", 0.0},
    };
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseNumberC(c.text), c.expected);
    }
}

TEST(DimensionSelfCheck, BothChecksPassAndLeaveMillimetres)
{
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    // Set to inches first, so that the millimetre default seen after Run must come from Run
    // itself. The same is done again before the wide check.
    Dimension::SetDefaultUnits(true);
    tDimensionTest narrow;
    EXPECT_TRUE(narrow.Run());
    EXPECT_TRUE(Dimension().IsMM());
    Dimension::SetDefaultUnits(true);
    tWDimensionTest wide;
    EXPECT_TRUE(wide.Run());
    EXPECT_TRUE(Dimension().IsMM());
}

} // namespace
