/*
 * Pins down the exact bytes that the two JSON writers produce. Scalars must come out the same from
 * both; objects differ, as the indented writer adds tabs and line breaks and the compact one
 * doesn't. The helpers indented and CompactWrittenText start from an empty string, while separate
 * tests cover appending and the result for undefined nodes. Readers of the written text may depend
 * on these bytes, so a layout change shows up here first.
 */
#include "tl/core/json_value.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

std::string indented(const json_value& v)
{
    std::string out;
    v.write(out);
    return out;
}

std::string CompactWrittenText(const json_value& v)
{
    std::string out;
    v.write_compact(out);
    return out;
}

TEST(JsonWriter, ScalarsAreWrittenAlikeByBothWriters)
{
    struct Case
    {
        const char* name;
        json_value node;
        std::string text;
    };
    // Doubles get six decimals and no exponent, so 1e-7 is written as 0.000000 and can't be read
    // back. A tie in decimal is settled by the stored binary value: 123.4567895 lies just below
    // the half and goes down, 1.0000005 just above and goes up. In text, quote, backslash and the
    // zero byte are escaped; other control bytes pass through raw, as does the lone surrogate ED
    // A0 BD.
    const std::vector<Case> cases = {
        {"int", json_value(int32_t(7)), "7"},
        {"negative int", json_value(int32_t(-5)), "-5"},
        {"int minimum", json_value(int32_t(INT32_MIN)), "-2147483648"},
        {"null", json_value(json_value::null_tag{}), "null"},
        {"true", json_value(true), "true"},
        {"false", json_value(false), "false"},
        {"unsigned maximum", json_value(uint32_t(4294967295u)), "4294967295"},
        {"unsigned above the int range", json_value(uint32_t(3000000000u)), "3000000000"},
        {"double tenth", json_value(0.1), "0.100000"},
        {"rounds by the stored binary value down", json_value(123.4567895), "123.456789"},
        {"rounds by the stored binary value up", json_value(1.0000005), "1.000001"},
        {"negative zero", json_value(-0.0), "-0.000000"},
        {"no exponent for large values", json_value(1e20), "100000000000000000000.000000"},
        {"tiny value", json_value(1e-7), "0.000000"},
        {"negative", json_value(-2.5), "-2.500000"},
        {"NaN becomes null", json_value(std::numeric_limits<double>::quiet_NaN()), "null"},
        {"infinity becomes null", json_value(std::numeric_limits<double>::infinity()), "null"},
        {"quote then backslash", json_value("\"\\"), "\"\\\"\\\\\""},
        {"raw line feed and control byte", json_value("a\nb\x01"), "\"a\nb\x01\""},
        {"UTF-8 goes out unchanged", json_value("\xC3\xA9\xED\xA0\xBD"), "\"\xC3\xA9\xED\xA0\xBD\""},
        {"zero byte is escaped", json_value(std::string("a\0b", 3)), "\"a\\u0000b\""},
        {"slash is not escaped", json_value("a/b"), "\"a/b\""},
        {"big integer as it was spelled",
         [] {
             // A big integer has no plain constructor argument here, so a lambda builds it in
             // place. Its digits are kept as spelled, leading zeros included.
             json_value v;
             v.set_big_integer("-0012345678901234567890123");
             return v;
         }(),
         "-0012345678901234567890123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(indented(c.node), c.text);
        EXPECT_EQ(CompactWrittenText(c.node), c.text);
    }
    // Guards the heavily escaped expectation above: two outer quotes plus two escaped characters
    // of two bytes each make 6.
    EXPECT_EQ(std::string("\"\\\"\\\\\"").size(), 6u);
}

TEST(JsonWriter, UndefinedIsSkippedEverywhere)
{
    std::string out = "keep";
    // Undefined is reported by a false result and must not add even a part of a text to the
    // output.
    EXPECT_FALSE(json_value().write(out));
    EXPECT_FALSE(json_value().write_compact(out));
    EXPECT_EQ(out, "keep");

    json_value list;
    list.push_back(int32_t(1));
    // The comma has to depend on what was written before, not on the index; otherwise the skipped
    // item would leave "[1,,2]".
    list.push_back(json_value());
    list.push_back(int32_t(2));
    EXPECT_EQ(indented(list), "[1,2]");
    EXPECT_EQ(CompactWrittenText(list), "[1,2]");

    json_value holes;
    holes.push_back(json_value());
    holes.push_back(json_value());
    EXPECT_EQ(CompactWrittenText(holes), "[]");

    json_value object;
    (void)object["gone"];
    EXPECT_EQ(indented(object), "{\n}\n");
    EXPECT_EQ(CompactWrittenText(object), "{}");
    std::string nested;
    // The second argument sets the depth: at 2 the closing brace is preceded by two tabs, while at
    // the default depth it has none.
    object.write(nested, 2);
    EXPECT_EQ(nested, "{\n\t\t}\n");
}

json_value workedExample()
{
    // Members are added in the order d, b, a, so the expected a, b, d shows sorting rather than
    // insertion order.
    json_value doc;
    doc["d"].set_bool(true);
    json_value& c = doc["b"]["c"];
    c.push_back(int32_t(1));
    c.push_back(2.5);
    c.push_back("x");
    doc["a"].set_int(1);
    return doc;
}

TEST(JsonWriter, LayoutsMatchTheDocumentedBytes)
{
    const json_value doc = workedExample();
    EXPECT_EQ(CompactWrittenText(doc), "{\"a\":1,\"b\":{\"c\":[1,2.500000,\"x\"]},\"d\":true}");
    // A nested object ends with its own line break, which pushes the following comma onto a line
    // by itself. Arrays stay on one line, and a nested closing brace is indented like the members
    // it closes.
    EXPECT_EQ(indented(doc), "{\n"
                             "\"a\":1,\n"
                             "\"b\":{\n"
                             "\t\"c\":[1,2.500000,\"x\"]\n"
                             "\t}\n"
                             ",\n"
                             "\"d\":true\n"
                             "}\n");

    json_value objects;
    objects.push_back(json_value());
    // The undefined item becomes an object through operator[] on the reference that item()
    // returns.
    objects.item(0)["a"].set_int(1);
    objects.push_back(json_value());
    objects.item(1)["b"].set_int(2);
    // The array adds no line breaks of its own, yet its objects are one level deeper, so their
    // members and closing braces carry one tab.
    EXPECT_EQ(indented(objects), "[{\n"
                                 "\t\"a\":1\n"
                                 "\t}\n"
                                 ",{\n"
                                 "\t\"b\":2\n"
                                 "\t}\n"
                                 "]");
    EXPECT_EQ(CompactWrittenText(objects), "[{\"a\":1},{\"b\":2}]");
}

TEST(JsonWriter, KeysAreEscapedAndInByteOrder)
{
    json_value doc;
    doc["z"].set_int(1);
    doc["a\"q"].set_int(2);
    doc["\xC3\xA9"].set_int(3);
    // Escaping affects only the output. The order follows the raw keys, whose first bytes are
    // 0x61, 0x7A and 0xC3.
    EXPECT_EQ(CompactWrittenText(doc), "{\"a\\\"q\":2,\"z\":1,\"\xC3\xA9\":3}");
}

TEST(JsonWriter, AppendsToExistingText)
{
    std::string out = "prefix:";
    EXPECT_TRUE(json_value(int32_t(1)).write(out));
    EXPECT_TRUE(json_value(int32_t(2)).write_compact(out));
    // Neither writer clears the string or ends a scalar with a line break, so 1 and 2 stand
    // directly side by side.
    EXPECT_EQ(out, "prefix:12");
}

TEST(JsonWriter, NumbersIgnoreTheProcessLocale)
{
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    json_value doc;
    doc["x"].set_double(2.5);
    // A seven-digit number would also reveal thousands separators, if the locale were to add any.
    doc["n"].set_int(-1234567);
    EXPECT_EQ(CompactWrittenText(doc), "{\"n\":-1234567,\"x\":2.500000}");
    EXPECT_EQ(indented(doc), "{\n\"n\":-1234567,\n\"x\":2.500000\n}\n");
}

} // namespace
