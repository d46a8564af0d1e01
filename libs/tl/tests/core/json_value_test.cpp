/*
 * Checks a JSON tree node through its public calls: which kind it has, what its typed getters
 * convert or refuse, and how lookup, copying, assignment and removal change the tree. The getter
 * tests run tables of rows against a preset destination, so a refused read shows up as an
 * unchanged value. The tree tests build nodes with arrayOf and objectWith and compare the text
 * from compact. That text leaves out undefined nodes, so member counts are checked as well where
 * such nodes matter. The last test expects the process to die on broken preconditions.
 */
#include "tl/core/dimension.h"
#include "tl/core/json_value.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

json_value arrayOf(std::initializer_list<int32_t> values)
{
    // Starting from an explicit array keeps the result an array even for an empty list; a default
    // node would stay undefined until the first push_back.
    json_value v(json_value::array_tag{});
    for (int32_t x : values) v.push_back(x);
    return v;
}

json_value objectWith(const char* key, int32_t value)
{
    json_value v;
    // operator[] turns the undefined node into an object and adds the member as undefined; set_int
    // then gives that member its value.
    v[key].set_int(value);
    return v;
}

// Text form for comparing whole trees. An undefined node yields an empty string, because
// write_compact appends nothing for it.
std::string compact(const json_value& v)
{
    std::string out;
    v.write_compact(out);
    return out;
}

TEST(JsonValue, EachConstructorGivesOneKind)
{
    struct Case
    {
        const char* name;
        json_value node;
        int kind; // index into the tests below
    };
    // Kind -1 marks the default node: no k in the loop below equals it, so that row expects all
    // eight tests to be false.
    const std::vector<Case> cases = {
        {"default", json_value(), -1},
        {"null", json_value(json_value::null_tag{}), 0},
        {"bool", json_value(true), 1},
        {"int", json_value(int32_t(-4)), 2},
        {"unsigned", json_value(uint32_t(4)), 3},
        {"double", json_value(2.5), 4},
        {"narrow string", json_value(std::string("x")), 5},
        {"string literal is a string, not a bool", json_value("x"), 5},
        {"wide string", json_value(L"x"), 5},
        {"array", json_value(json_value::array_tag{}), 6},
        {"object", json_value(json_value::object_tag{}), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool tests[] = {c.node.is_null(),   c.node.is_bool(),   c.node.is_int(),   c.node.is_uint(),
                              c.node.is_double(), c.node.is_string(), c.node.is_array(), c.node.is_object()};
        // Comparing each test with k == c.kind also catches a node that answers to two kinds. For
        // int 4 bytes wide with value -4, kind is 2, so is_uint and is_double must stay false.
        for (int k = 0; k < 8; ++k) EXPECT_EQ(tests[k], k == c.kind) << "test " << k;
        EXPECT_EQ(c.node.is_valid(), c.kind >= 0);
    }
}

TEST(JsonValue, StringsKeepBytesAndWideTextIsStoredAsUtf8)
{
    json_value v;
    // The explicit length 4 carries the text past its zero byte. 0xFF can't occur in valid UTF-8,
    // so getting it back shows that narrow text is stored without checking or recoding.
    v.set_string(std::string("a\0b\xFF", 4));
    std::string narrow;
    ASSERT_TRUE(v.get_string(narrow));
    EXPECT_EQ(narrow, std::string("a\0b\xFF", 4));

    // U+00E9 takes two bytes in UTF-8 (C3 A9) and U+20AC three (E2 82 AC), so the narrow getter
    // must see five bytes and the wide one the two characters again.
    v.set_wstring(std::wstring(L"\u00e9\u20ac"));
    ASSERT_TRUE(v.get_string(narrow));
    EXPECT_EQ(narrow, "\xC3\xA9\xE2\x82\xAC");
    std::wstring wide;
    ASSERT_TRUE(v.get_wstring(wide));
    EXPECT_EQ(wide, L"\u00e9\u20ac");

    // A number isn't turned into text by the wide getter, and the refused read must leave the
    // destination alone.
    json_value number(int32_t(3));
    wide = L"keep";
    EXPECT_FALSE(number.get_wstring(wide));
    EXPECT_EQ(wide, L"keep");
}

// One table per getter; a failed read must leave the preset destination.
TEST(JsonValue, GetIntConversions)
{
    struct Case
    {
        const char* name;
        json_value node;
        bool convert;
        bool ok;
        int32_t expected;
    };
    // Holds a number first and text afterwards. Converting "a" must give 0, not the earlier 3, so
    // no trace of the old number may show through.
    json_value text3;
    text3.set_int(3);
    text3.set_string("a");
    // The two ends of the range differ for doubles: 2147483647.5 is refused although its floor
    // would fit, while -1e10 and NaN succeed with INT32_MIN. Text saturates at both ends instead.
    // Fractions go down, not towards zero, so -2.5 gives -3.
    const std::vector<Case> cases = {
        {"int without conversion", json_value(int32_t(-7)), false, true, -7},
        {"double refused without conversion", json_value(1.0), false, false, 0},
        {"bool true", json_value(true), true, true, 1},
        {"unsigned in range", json_value(uint32_t(2147483647u)), true, true, 2147483647},
        {"unsigned above the int range", json_value(uint32_t(3000000000u)), true, false, 0},
        {"double at the limit", json_value(2147483647.0), true, true, 2147483647},
        {"double just above the limit", json_value(2147483647.5), true, false, 0},
        {"negative double floors", json_value(-2.5), true, true, -3},
        {"double below the range", json_value(-1e10), true, true, INT32_MIN},
        {"NaN", json_value(kNaN), true, true, INT32_MIN},
        {"leading digits of text", json_value("12abc"), true, true, 12},
        {"text without digits", json_value("abc"), true, true, 0},
        {"text after a number was overwritten", text3, true, true, 0},
        {"text after a number, no conversion", text3, false, false, 0},
        {"signed text with blanks", json_value("  -42 mm"), true, true, -42},
        {"text above the range saturates", json_value("99999999999"), true, true, INT32_MAX},
        {"text below the range saturates", json_value("-99999999999"), true, true, INT32_MIN},
        {"null", json_value(json_value::null_tag{}), true, false, 0},
        {"array", arrayOf({1}), true, false, 0},
        {"undefined", json_value(), true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 12345 is not the expected value of any row, so a refused read that still wrote something
        // would be noticed.
        int32_t dst = 12345;
        EXPECT_EQ(c.node.get_int(dst, c.convert), c.ok);
        EXPECT_EQ(dst, c.ok ? c.expected : 12345);
    }
}

TEST(JsonValue, GetUintConversions)
{
    struct Case
    {
        const char* name;
        json_value node;
        bool convert;
        bool ok;
        uint32_t expected;
    };
    // Converted results match the signed ones with their bits read as unsigned. -1.5 floors to -2,
    // which reads as 4294967294, and NaN becomes INT32_MIN, which reads as 2147483648. The same
    // rule explains why 3000000000.0 is refused although it would fit 32 unsigned bits: it lies
    // above the int range.
    const std::vector<Case> cases = {
        {"unsigned without conversion", json_value(uint32_t(4294967295u)), false, true, 4294967295u},
        {"int refused without conversion", json_value(int32_t(1)), false, false, 0},
        {"int -1 keeps its bits", json_value(int32_t(-1)), true, true, 4294967295u},
        {"double -1.0", json_value(-1.0), true, true, 4294967295u},
        {"double -1.5 floors", json_value(-1.5), true, true, 4294967294u},
        {"double above the int range", json_value(3000000000.0), true, false, 0},
        {"NaN", json_value(kNaN), true, true, 2147483648u},
        {"bool", json_value(true), true, true, 1},
        {"text -1", json_value("-1"), true, true, 4294967295u},
        {"object", objectWith("a", 1), true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t dst = 12345;
        EXPECT_EQ(c.node.get_uint(dst, c.convert), c.ok);
        EXPECT_EQ(dst, c.ok ? c.expected : 12345u);
    }
}

TEST(JsonValue, GetDoubleConversions)
{
    struct Case
    {
        const char* name;
        json_value node;
        bool convert;
        bool ok;
        double expected;
    };
    // Unsigned values must arrive without passing through a signed int, which would make
    // 4294967295 into -1. Text is read up to the first character that can't continue a number, so
    // " -1.5e2x" gives -150 and "2,5" gives 2.
    const std::vector<Case> cases = {
        {"double without conversion", json_value(0.25), false, true, 0.25},
        {"int refused without conversion", json_value(int32_t(1)), false, false, 0},
        {"unsigned above the int range as it is", json_value(uint32_t(3000000000u)), true, true,
         3000000000.0},
        {"unsigned maximum as it is", json_value(uint32_t(4294967295u)), true, true, 4294967295.0},
        {"bool", json_value(true), true, true, 1.0},
        {"int", json_value(int32_t(-3)), true, true, -3.0},
        {"leading number of text", json_value("7abc"), true, true, 7.0},
        {"fraction and exponent", json_value(" -1.5e2x"), true, true, -150.0},
        {"comma is not a decimal mark", json_value("2,5"), true, true, 2.0},
        {"text without a number", json_value("x"), true, true, 0.0},
        {"overflowing text", json_value("1e400"), true, true, HUGE_VAL},
        {"underflowing text", json_value("-1e-400"), true, true, -0.0},
        {"null", json_value(json_value::null_tag{}), true, false, 0},
    };
    // The rows are already built here, so it is the reads that run under the comma locale. Without
    // an active locale the "2,5" row would prove little, hence the assertion.
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double dst = 12345.0;
        EXPECT_EQ(c.node.get_double(dst, c.convert), c.ok);
        EXPECT_EQ(dst, c.ok ? c.expected : 12345.0);
    }
}

TEST(JsonValue, GetBoolConversions)
{
    struct Case
    {
        const char* name;
        json_value node;
        bool convert;
        bool ok;
        bool expected;
    };
    // Numbers are true when they differ from zero, which holds for NaN too. Unlike the number
    // getters, this one refuses text even with conversion on, so "true" isn't read.
    const std::vector<Case> cases = {
        {"bool without conversion", json_value(true), false, true, true},
        {"int refused without conversion", json_value(int32_t(1)), false, false, false},
        {"int 7", json_value(int32_t(7)), true, true, true},
        {"int 0", json_value(int32_t(0)), true, true, false},
        {"unsigned with only the top bit", json_value(uint32_t(0x80000000u)), true, true, true},
        {"double 0.0", json_value(0.0), true, true, false},
        {"NaN counts as true", json_value(kNaN), true, true, true},
        {"the text true", json_value("true"), true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With only one preset, a refused read that wrote that same value would go unnoticed;
        // trying both false and true exposes it.
        for (const bool preset : {false, true}) {
            bool dst = preset;
            EXPECT_EQ(c.node.get_bool(dst, c.convert), c.ok);
            EXPECT_EQ(dst, c.ok ? c.expected : preset);
        }
    }
}

TEST(JsonValue, KeysComeInByteOrderWhateverTheInsertionOrder)
{
    json_value v;
    for (const char* key : {"b", "a", "B", "ab", "\xC3\xA9", "z"}) v[key].set_int(1);
    // Bytes compare as unsigned: "B" (0x42) precedes "a" (0x61), a prefix precedes the longer
    // "ab", and 0xC3 comes after "z" (0x7A). Signed characters would put the last key first.
    const std::vector<std::string> expected = {"B", "a", "ab", "b", "z", "\xC3\xA9"};
    ASSERT_EQ(v.member_count(), int(expected.size()));
    for (int i = 0; i < v.member_count(); ++i) EXPECT_EQ(v.key_at(i), expected[size_t(i)]) << i;
    // An index outside the members, or a node that isn't an object, gives an empty key rather than
    // an assertion, unlike item().
    EXPECT_EQ(v.key_at(v.member_count()), "");
    EXPECT_EQ(v.key_at(-1), "");
    EXPECT_EQ(json_value(int32_t(1)).key_at(0), "");
}

TEST(JsonValue, ReadOnlyLookupNeverChangesTheNode)
{
    struct Case
    {
        const char* name;
        json_value node;
    };
    const std::vector<Case> cases = {
        {"int", json_value(int32_t(5))},
        {"array", arrayOf({1, 2})},
        {"object without the key", objectWith("y", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = compact(c.node);
        const json_value& found = c.node.get("x");
        // A failed lookup returns a reference to one shared undefined node, so the addresses are
        // compared and not just the kinds.
        EXPECT_EQ(&found, &json_value::undefined_value());
        EXPECT_FALSE(found.is_valid());
        EXPECT_EQ(compact(c.node), before);
        EXPECT_FALSE(c.node.has_member("x"));
    }
    const json_value object = objectWith("x", 9);
    int32_t x = 0;
    EXPECT_TRUE(object.get(std::string("x")).get_int(x, false));
    EXPECT_EQ(x, 9);
}

TEST(JsonValue, MutatingLookupAndPushBackReplaceTheKind)
{
    json_value array = arrayOf({1, 2});
    // On a node of another kind the non-const operator[] drops the content and starts an object.
    // The array's 1 and 2 are gone afterwards; code that only wants to look should use get().
    json_value& x = array["x"];
    EXPECT_FALSE(x.is_valid());
    EXPECT_TRUE(array.is_object());
    // size() counts array items and member_count() object members, so the new object reports 0 and
    // 1.
    EXPECT_EQ(array.size(), 0);
    EXPECT_EQ(array.member_count(), 1);
    EXPECT_TRUE(array.has_member("x"));
    // The member exists but is still undefined, so the writer skips it.
    EXPECT_EQ(compact(array), "{}");

    json_value object = objectWith("a", 1);
    // The reverse replacement: push_back on an object discards its members and begins an array.
    object.push_back(int32_t(4));
    EXPECT_TRUE(object.is_array());
    EXPECT_EQ(object.member_count(), 0);
    EXPECT_EQ(compact(object), "[4]");

    json_value list;
    // A literal must reach a text overload. Its pointer would otherwise convert to bool by a
    // standard conversion, which C++ prefers over building a std::string, and the list would begin
    // with true.
    list.push_back("text");
    list.push_back(std::string("s"));
    list.push_back(1.5);
    list.push_back(true);
    list.push_back(json_value(int32_t(3)));
    list.push_back(std::make_unique<json_value>(json_value::null_tag{}));
    EXPECT_EQ(compact(list), "[\"text\",\"s\",1.500000,true,3,null]");
}

TEST(JsonValue, SetMemberReplacesAndRemoveMemberReports)
{
    json_value v = objectWith("k", 1);
    // Setting an existing key replaces its value, so the count stays at 1 instead of growing to 2.
    v.set_member("k", std::make_unique<json_value>(int32_t(2)));
    EXPECT_EQ(v.member_count(), 1);
    EXPECT_EQ(compact(v), "{\"k\":2}");

    EXPECT_FALSE(v.remove_member("absent"));
    EXPECT_EQ(v.member_count(), 1);
    EXPECT_TRUE(v.remove_member("k"));
    EXPECT_EQ(v.member_count(), 0);
    EXPECT_FALSE(v.remove_member("k"));
}

TEST(JsonValue, DeepCopyIsIndependentAndKeepsUndefinedMembers)
{
    json_value original;
    original["list"] = arrayOf({1, 2});
    original["inner"]["n"].set_double(0.5);
    (void)original["hole"];

    // Comparing the compact texts can't reveal a lost "hole", since undefined members aren't
    // written. The count of 3 and has_member cover that.
    json_value copy(original);
    EXPECT_EQ(copy.member_count(), 3);
    EXPECT_TRUE(copy.has_member("hole"));
    EXPECT_FALSE(copy.get("hole").is_valid());
    EXPECT_EQ(compact(copy), compact(original));

    // Changes made at two depths of the copy must not reach the original, which would happen if
    // any child node were shared.
    copy["list"].item(0).set_int(99);
    copy["inner"]["n"].set_string("changed");
    EXPECT_EQ(compact(original), "{\"inner\":{\"n\":0.500000},\"list\":[1,2]}");

    json_value assigned(int32_t(7));
    assigned = original;
    EXPECT_EQ(compact(assigned), compact(original));
    EXPECT_EQ(assigned.member_count(), 3);
}

TEST(JsonValue, AssigningFromItselfOrItsOwnPartsIsSafe)
{
    json_value v;
    v["a"] = arrayOf({1, 2});
    json_value& self = v;
    // Clearing the target before reading the source would leave nothing to copy here, because both
    // are the same node.
    v = self;
    EXPECT_EQ(compact(v), "{\"a\":[1,2]}");

    // The source lives inside the target, which the assignment clears.
    v = v["a"];
    EXPECT_EQ(compact(v), "[1,2]");
    // v is [1,2] at this point and item 1 is a child of the array being replaced, so its value 2
    // has to outlive that array.
    v = v.item(1);
    EXPECT_EQ(compact(v), "2");

    json_value list = arrayOf({1});
    // The pushed value is the list as it was before the call, [1], giving [1,[1]].
    list.push_back(list);
    EXPECT_EQ(compact(list), "[1,[1]]");
    json_value scalar(int32_t(5));
    // push_back replaces a scalar by an array, so the 5 must be copied before the node changes its
    // kind; otherwise the array would not hold it.
    scalar.push_back(scalar);
    EXPECT_EQ(compact(scalar), "[5]");
}

TEST(JsonValue, SwapExchangesEverything)
{
    json_value a = objectWith("a", 1);
    // The two nodes differ in kind, so the kind has to change places together with the content.
    json_value b(2.5);
    a.swap(b);
    EXPECT_EQ(compact(a), "2.500000");
    EXPECT_EQ(compact(b), "{\"a\":1}");
}

TEST(JsonValue, LengthsAreStoredWithFourDecimalsAndAUnit)
{
    json_value v;
    v.set_dimension(Dimension::FromMM(25.4));
    std::string text;
    ASSERT_TRUE(v.get_string(text));
    EXPECT_EQ(text, "25.4000 mm");
    v.set_dimension(Dimension::FromInch(0.125));
    ASSERT_TRUE(v.get_string(text));
    EXPECT_EQ(text, "0.1250 in");

    // Starting in inches shows that a successful read replaces the unit as well as the value. The
    // text needs no four decimals to be readable.
    Dimension d = Dimension::FromInch(3.0);
    EXPECT_TRUE(json_value("25.4 mm").get_dimension(d));
    EXPECT_TRUE(d.IsMM());
    EXPECT_EQ(d.GetVal(), 25.4);

    const Dimension before = Dimension::FromInch(3.0);
    // Three refusals: text without a unit, a plain number instead of text, and a unit with no
    // number before it. Each must leave both unit and value as they were.
    for (const json_value& bad : {json_value("25.4"), json_value(25.4), json_value("abc mm")}) {
        d = before;
        EXPECT_FALSE(bad.get_dimension(d));
        EXPECT_TRUE(d.IsInch());
        EXPECT_EQ(d.GetVal(), 3.0);
    }
}

// An integer the decoder met that neither 32-bit form holds: every reader
// refuses it as it refuses a missing value, never a wrapped or cut number.
TEST(JsonValue, BigIntegersReadAsNothing)
{
    // Cut to 32 bits, the first three would all become 1 and the last 2147483647: 4294967297 is
    // 2^32 + 1, for instance. The presets of 7 tell such a wrapped result from an untouched one.
    for (const char* digits : {"4294967297", "-4294967295", "18446744073709551617", "-2147483649"}) {
        SCOPED_TRACE(digits);
        json_value big;
        big.set_big_integer(digits);
        const json_value copy(big);
        // The copy goes through the same checks as the source, so copying must keep this kind as
        // well.
        for (const json_value* node : {static_cast<const json_value*>(&big), &copy}) {
            EXPECT_TRUE(node->is_big_integer());
            EXPECT_TRUE(node->is_valid());
            EXPECT_FALSE(node->is_int() || node->is_uint() || node->is_double() || node->is_string());
            for (const bool convert : {false, true}) {
                int32_t i = 7;
                uint32_t u = 7;
                double d = 7.0;
                bool b = true;
                EXPECT_FALSE(node->get_int(i, convert));
                EXPECT_FALSE(node->get_uint(u, convert));
                EXPECT_FALSE(node->get_double(d, convert));
                EXPECT_FALSE(node->get_bool(b, convert));
                EXPECT_EQ(i, 7);
                EXPECT_EQ(u, 7u);
                EXPECT_EQ(d, 7.0);
                EXPECT_TRUE(b);
            }
            std::string text;
            EXPECT_FALSE(node->get_string(text));
        }
        int32_t i = 7;
        // The serialize calls refuse the value too, and must change neither i nor the node.
        EXPECT_FALSE(big.serialize(1, i));
        EXPECT_FALSE(big.serialize_expect(1, 0));
        EXPECT_EQ(i, 7);
        EXPECT_TRUE(big.is_big_integer()) << "a failed read leaves the node";
    }
}

TEST(JsonValueDeathTest, InvariantBreachesAssert)
{
    // The threadsafe style runs the test binary anew for each death test instead of continuing in
    // a plain fork, which is slower but doesn't depend on threads that are already running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    json_value list = arrayOf({1, 2});
    // The patterns quote the text of the asserted condition, so rewording that condition means
    // changing them too. Parentheses are escaped because the pattern is a regular expression.
    EXPECT_DEATH(list.item(2), "index >= 0 && index < size\\(\\)");
    EXPECT_DEATH(list.item(-1), "index >= 0 && index < size\\(\\)");
    // A const reference selects the const overload of item(), which needs its own bounds check.
    const json_value& constList = list;
    EXPECT_DEATH(constList.item(5), "index >= 0 && index < size\\(\\)");
    json_value v;
    EXPECT_DEATH(v.set_dimension(Dimension()), "val_ != TL_UNSET_VALUE");
    // set_member demands an object and doesn't convert an array, in contrast to operator[].
    EXPECT_DEATH(list.set_member("k", std::make_unique<json_value>(true)), "TYPE_OBJECT");
    // Needed is at least one digit after an optional minus, with nothing else around it; neither
    // blanks nor a fraction are accepted.
    for (const char* notDigits : {"", "-", "12a", "1.5", " 1"})
        EXPECT_DEATH(v.set_big_integer(notDigits), "find_first_not_of");
}

} // namespace
