/*
 * Checks the two decisions behind typing a dimension: which key codes get into the field, and
 * which message the finished text earns. Both tests walk a table of cases. The message test hands
 * the text, a bound dimension, an optional range and an optional policy to a single call, so its
 * rows also settle which complaint wins when several could apply. An empty message means the text
 * is accepted.
 */
#include "gui/DimensionValidator.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The letters let through are those of "in" and "mm" in either case, so 'e' is refused and no
// exponent can be typed. Editing keys must pass too: 8 and 127 are control codes, while 313 and
// 314 lie above the character range. Refusing every code beyond ASCII would therefore block the
// arrows, yet 233 has to be refused.
TEST(DimensionValidatorKeys, LetsOnlyTheCharactersOfALengthThrough)
{
    struct Case
    {
        const char* name;
        int key;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"digit", '7', true},
        {"point", '.', true},
        {"comma", ',', true},
        {"minus", '-', true},
        {"blank", ' ', true},
        {"i", 'i', true},
        {"N", 'N', true},
        {"m", 'm', true},
        {"e", 'e', false},
        {"c", 'c', false},
        {"h", 'h', false},
        {"plus", '+', false},
        {"backspace", 8, true},
        {"delete", 127, true},
        {"arrow (WXK_LEFT)", 314, true},
        {"home (WXK_HOME)", 313, true},
        {"non-ASCII letter", 233, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsDimensionKeyAllowed(c.key), c.allowed);
    }
}

// Texts as a user types them, under the comma locale the toolkit sets.
TEST(DimensionValidatorCheck, AcceptsLengthsAndExplainsRefusals)
{
    tl::test::ScopedCommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "the comma locale is not installed";
    // The table rows keep the addresses of these two policies, so both must outlive it.
    const PositiveDimPolicy positive;
    const PositiveOrZeroDimPolicy positiveOrZero;
    struct Case
    {
        const char* name;
        wxString text;
        Dimension bound;
        bool useRange;
        // Read only when useRange is true. Rows without a range pass 0 and 0, and "3" is still
        // accepted there.
        double min, max;
        // Null means no rule about the sign, which is why "-3" passes in a plain field.
        const DimensionValidatorPolicyImpl* policy;
        // Opens the policy's message. When it is empty the typed text in double quotes takes its
        // place, as in "0" value must be greater than zero.
        wxString fieldName;
        wxString expected; // empty: accepted
    };
    const Dimension mm = Dimension::FromMM(5);
    const Dimension inch = Dimension::FromInch(1);
    // Text that is no length is reported as such before a policy is asked, so "mm" under the
    // positive policy is not called zero. Range limits are inclusive: 10 passes and 10.0001 does
    // not. In the 250 character case the quote keeps "11." and 77 zeros, 80 characters in all, and
    // then the ellipsis.
    const std::vector<Case> cases = {
        {"number in a mm field", "3", mm, false, 0, 0, nullptr, "", ""},
        {"inches typed in a mm field", "3 in", mm, false, 0, 0, nullptr, "", ""},
        {"decimal comma with unit", "25,4mm", inch, false, 0, 0, nullptr, "", ""},
        {"negative without policy", "-3", mm, false, 0, 0, nullptr, "", ""},
        {"empty text", "", mm, false, 0, 0, nullptr, "", "'' is not a dimension"},
        {"not a length", "abc", mm, false, 0, 0, nullptr, "", "'abc' is not a dimension"},
        {"range upper limit", "10", mm, true, 1, 10, nullptr, "", ""},
        {"range above", "10.0001", mm, true, 1, 10, nullptr, "",
         "'10.0001' should be between 1.0000 and 10.0000"},
        {"range compares the typed number", "0,5 in", mm, true, 1, 10, nullptr, "",
         "'0,5 in' should be between 1.0000 and 10.0000"},
        {"positive refuses zero", "0", mm, false, 0, 0, &positive, "Diameter",
         "Diameter value must be greater than zero."},
        {"positive quotes the text without a name", "0", mm, false, 0, 0, &positive, "",
         "\"0\" value must be greater than zero."},
        // Junk is no length, not a length of zero.
        {"positive reports junk as no length", "mm", mm, false, 0, 0, &positive, "Diameter",
         "'mm' is not a dimension"},
        {"zero or more reports junk as no length", "in", mm, false, 0, 0, &positiveOrZero, "",
         "'in' is not a dimension"},
        {"zero allowed", "0", mm, false, 0, 0, &positiveOrZero, "Depth", ""},
        // Pasted text is quoted with its first 80 characters only.
        {"pasted text of 60,000 letters", wxString(60000, 'a'), mm, false, 0, 0, nullptr, "",
         "'" + wxString(80, 'a') + wxString::FromUTF8("\u2026") + "' is not a dimension"},
        {"number of 250 characters out of range", "11." + wxString(247, '0'), mm, true, 1, 10, nullptr, "",
         "'11." + wxString(77, '0') + wxString::FromUTF8("\u2026") +
             "' should be between 1.0000 and 10.0000"},
        {"pasted junk with a policy", wxString(60000, 'x'), mm, false, 0, 0, &positive, "",
         "'" + wxString(80, 'x') + wxString::FromUTF8("\u2026") + "' is not a dimension"},
        {"below zero refused", "-0.1", mm, false, 0, 0, &positiveOrZero, "Depth",
         "Depth value must be zero or greater."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            DimensionValidationMessage(c.text, c.bound, c.useRange, c.min, c.max, c.policy, c.fieldName),
            c.expected);
    }
}

} // namespace
