/*
 * Checks a JSON decoder in two ways: through its C-style callback table and through json_value,
 * the tree type that parses and writes text. The table tests plug in counted nodes, so any handle
 * the decoder makes and fails to give back shows up in one global counter, which each
 * TrackedDecode resets before it decodes. The json_value tests are mostly lists of texts with the
 * expected tree, double, or error message and byte offset. Others write values out and read them
 * back, or check that a failed parse leaves the target as it was. Several hold a locale guard
 * while they run, so that number text is checked under that locale too.
 */
#include "tl/core/json_decoder.h"
#include "tl/core/json_value.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A decoder table whose handles are counted nodes, so a test can see that a
// failed decoding hands back everything it made, exactly once.
struct Node
{
    // Owns the items of an array or the member values of an object. Keys are not kept here,
    // because addKeyNode destroys them.
    std::vector<std::unique_ptr<Node>> children;
    std::u16string text;
    bool isString = false;
};

// Nodes made and not yet destroyed. It is shared by all callbacks and set to zero by each
// TrackedDecode, so its value means something only while a single TrackedDecode is in use.
int g_liveNodes = 0;

// Every new node must pass through here, since destroy() takes one off the count for each node it
// deletes. A node created without it would push the count below the true number.
Node* track(Node* n)
{
    ++g_liveNodes;
    return n;
}

// Frees a whole subtree, children first. release() empties each owning pointer before the
// recursive call, so the later delete of the parent finds only null pointers in its vector; with
// get() instead, each child would be deleted twice and the second time without being counted.
void destroy(Node* n)
{
    for (auto& child : n->children) destroy(child.release());
    --g_liveNodes;
    delete n;
}

// Serves directly as the callback for true, false, null, objects and arrays, and the number
// callbacks forward to it. The values are dropped because these tests count handles; the numbers
// themselves are checked through json_value.
void* makeNode()
{
    return track(new Node);
}
void* makeIntNode(int32_t)
{
    return makeNode();
}
void* makeLongNode(int64_t)
{
    return makeNode();
}
void* makeBigIntegerNode(const char*, const char*)
{
    return makeNode();
}
void* makeDoubleNode(double)
{
    return makeNode();
}
// The range is half open: last points one past the final unit, so equal pointers give an empty
// string. The units are copied, and the node does not depend on the decoder's buffer afterwards.
void* makeStringNode(const json_unit_t* first, const json_unit_t* last)
{
    Node* n = track(new Node);
    n->isString = true;
    n->text.assign(first, last);
    return n;
}
// Ownership of the item moves to the array here. From this call on it is freed with its parent,
// and handing it to releaseNode as well would destroy it twice.
void addItemNode(void* array, void* item)
{
    static_cast<Node*>(array)->children.emplace_back(static_cast<Node*>(item));
}
// Takes over both handles: the key is destroyed at once and the value is stored like an array
// item. A decoded member therefore leaves one live node behind, not two, and the count in the
// success test relies on this.
void addKeyNode(void* object, void* key, void* value)
{
    destroy(static_cast<Node*>(key));
    addItemNode(object, value);
}
// The decoder's way to hand back a handle it will not return. It frees everything already attached
// to that handle, so a partly filled array needs one call, not one per item.
void releaseNode(void* n)
{
    destroy(static_cast<Node*>(n));
}

// Runs one decoding over a counted table and owns the resulting root. Copying an instance would
// make two destructors free the same root, so the tests only build it in place.
struct TrackedDecode
{
    explicit TrackedDecode(const std::string& text) : TrackedDecode(text, text.size()) {}
    // The length is separate from the text so that a test can end the input early. The whole table
    // has to be filled before JSON_DecodeObject runs, as decoding happens inside this constructor.
    TrackedDecode(const std::string& text, size_t length)
    {
        g_liveNodes = 0;
        table.new_string = makeStringNode;
        table.object_add_key = addKeyNode;
        table.array_add_item = addItemNode;
        table.new_true = table.new_false = table.new_null = table.new_object = table.new_array = makeNode;
        table.new_int = makeIntNode;
        table.new_long = makeLongNode;
        table.new_big_integer = makeBigIntegerNode;
        table.new_double = makeDoubleNode;
        table.release_object = releaseNode;
        table.malloc = std::malloc;
        table.free = std::free;
        table.realloc = std::realloc;
        // Non-null markers in both error fields show whether the decoder really writes them:
        // success has to turn them into null, and failure into a message and a position.
        table.error_text = "stale";
        table.error_position = "stale";
        root = static_cast<Node*>(JSON_DecodeObject(&table, text.c_str(), length));
        // Points into the caller's string, not a copy. Subtracting it from error_position gives a
        // byte offset only while that string is alive, so tests that check offsets keep the text
        // in a variable.
        start = text.c_str();
    }
    ~TrackedDecode()
    {
        // Root is null after a failed decoding and after a test has destroyed the tree itself.
        // Such a test must set it to null, or the tree would be freed again here.
        if (root) destroy(root);
    }
    __JSONObjectDecoder table{};
    Node* root = nullptr;
    const char* start = nullptr;
};

std::string CompactDecodedText(const json_value& v)
{
    std::string out;
    v.write_compact(out);
    return out;
}

// Kind and value, exactly (a double's sign included), recursively.
void expectSameTree(const json_value& actual, const json_value& expected)
{
    // The kinds are compared first, with ASSERT, so that the getters below run only on nodes of
    // matching kind. An ASSERT leaves just this call; after a mismatch in a nested item the caller
    // goes on with its next item, and one difference can therefore report several failures.
    ASSERT_EQ(actual.is_valid(), expected.is_valid());
    ASSERT_EQ(actual.is_null(), expected.is_null());
    ASSERT_EQ(actual.is_bool(), expected.is_bool());
    ASSERT_EQ(actual.is_int(), expected.is_int());
    ASSERT_EQ(actual.is_uint(), expected.is_uint());
    ASSERT_EQ(actual.is_double(), expected.is_double());
    ASSERT_EQ(actual.is_string(), expected.is_string());
    ASSERT_EQ(actual.is_array(), expected.is_array());
    ASSERT_EQ(actual.is_object(), expected.is_object());
    ASSERT_EQ(actual.is_big_integer(), expected.is_big_integer());
    if (expected.is_double()) {
        double a = 0, e = 0;
        actual.get_double(a, false);
        expected.get_double(e, false);
        EXPECT_EQ(a, e);
        // Needed next to the equality check because 0.0 == -0.0 is true, and the cases for minus
        // zero would otherwise accept a plain zero.
        EXPECT_EQ(std::signbit(a), std::signbit(e));
    } else if (expected.is_string()) {
        std::string a, e;
        actual.get_string(a);
        expected.get_string(e);
        EXPECT_EQ(a, e);
    } else if (expected.is_array()) {
        ASSERT_EQ(actual.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) expectSameTree(actual.item(i), expected.item(i));
    } else if (expected.is_object()) {
        ASSERT_EQ(actual.member_count(), expected.member_count());
        for (int i = 0; i < expected.member_count(); ++i) {
            // Keys are compared index by index, so two objects with the same members in a
            // different order do not count as equal.
            ASSERT_EQ(actual.key_at(i), expected.key_at(i));
            expectSameTree(actual.get(actual.key_at(i)), expected.get(expected.key_at(i)));
        }
    } else {
        // Whatever is left, such as bools, integers, big integers and null, is compared by its
        // compact text. For a big integer this means digit by digit, leading zeros included.
        EXPECT_EQ(CompactDecodedText(actual), CompactDecodedText(expected));
    }
}

json_value str(const std::string& bytes)
{
    return json_value(bytes);
}

json_value ints(std::initializer_list<int32_t> values)
{
    // The tag makes the node an array from the start, so ints({}) is an empty array and not a
    // default node without a kind.
    json_value v(json_value::array_tag{});
    for (int32_t x : values) v.push_back(x);
    return v;
}

// Takes the digits as text because the values used with it do not fit either 32-bit form, and the
// tests expect the written digits back unchanged.
json_value big(const std::string& digits)
{
    json_value v;
    v.set_big_integer(digits);
    return v;
}

json_value member(const char* key, json_value value)
{
    json_value v;
    v[key] = value;
    return v;
}

TEST(JsonDecoder, AcceptedTexts)
{
    struct Case
    {
        const char* name;
        std::string text;
        json_value expected;
    };
    // The rows fix how lenient the decoder is. A number ends at the first character that cannot
    // continue it, so 12abc gives 12, and text after the root value is ignored. Integers take the
    // first form that fits: int32, then uint32, then the digits as text; -4294967295 has low 32
    // bits equal to 1, so a wrapped result would show as 1. Characters beyond 16 bits become two
    // surrogates of three bytes each: U+1F600 is D83D and DE00, stored as ED A0 BD and ED B8 80. A
    // lone byte 80 is read as U+0080, giving C2 80.
    const std::vector<Case> cases = {
        {"blanks before, a word after", "  {\"a\":1} trailing", member("a", json_value(int32_t(1)))},
        {"int", "5", json_value(int32_t(5))},
        {"digits then letters", "12abc", json_value(int32_t(12))},
        {"lone minus", "-", json_value(int32_t(0))},
        {"leading zero", "01", json_value(int32_t(1))},
        {"point without fraction", "1.", json_value(1.0)},
        {"fraction without integer digits", "-.5", json_value(-0.5)},
        {"exponent", "1e3", json_value(1000.0)},
        {"signed upper-case exponent", "1E+2", json_value(100.0)},
        {"negative exponent", "2e-1", json_value(0.2)},
        {"exponent without digits", "3e", json_value(3.0)},
        // Zero stays zero however far the exponent reaches.
        {"zero with an exponent past the range", "0e999", json_value(0.0)},
        {"minus zero with an exponent past the range", "-0.0e999", json_value(-0.0)},
        {"zero with an exponent below the range", "0e-999", json_value(0.0)},
        {"zero with more exponent digits than a double holds", "0e" + std::string(400, '9'), json_value(0.0)},
        {"exponent past the range", "1e400", json_value(HUGE_VAL)},
        {"exponent below the range", "-1e-400", json_value(-0.0)},
        {"minus zero int", "-0", json_value(int32_t(0))},
        {"minus zero double", "-0.0", json_value(-0.0)},
        {"every fraction digit counts", "0.1234567891", json_value(0.1234567891)},
        {"largest int", "2147483647", json_value(int32_t(2147483647))},
        {"one past the int range", "2147483648", json_value(uint32_t(2147483648u))},
        {"negative int", "-2147483647", json_value(int32_t(-2147483647))},
        {"int minimum", "-2147483648", json_value(int32_t(INT32_MIN))},
        {"unsigned maximum", "4294967295", json_value(uint32_t(4294967295u))},
        // Integers neither 32-bit form holds keep their text, never a
        // wrapped value that reads as a small number.
        {"one past the unsigned range", "4294967296", big("4294967296")},
        {"one below the int range", "-2147483649", big("-2147483649")},
        {"negative whose low bits are 1", "-4294967295", big("-4294967295")},
        {"past 64 bits", "18446744073709551617", big("18446744073709551617")},
        {"leading zeros kept", "-0004294967297", big("-0004294967297")},
        {"leading zeros of a small int", "000000000000000000000007", json_value(int32_t(7))},
        {"double past 63 bits", "10000000000000000000.000000", json_value(1e19)},
        {"double past 64 bits", "-100000000000000000000000.5", json_value(-100000000000000008388608.0)},
        {"written double", "-123.456789", json_value(-123.456789)},
        {"trailing comma in array", "[1,2,]", ints({1, 2})},
        {"empty array with blanks", "[ \t\r\n]", ints({})},
        {"trailing comma in object", "{\"a\":1,}", member("a", json_value(int32_t(1)))},
        {"repeated key keeps the last", "{\"k\":1,\"k\":2}", member("k", json_value(int32_t(2)))},
        {"literals", "[true,false,null]",
         [] {
             // Built by hand because the items differ in kind, while ints() holds only int32_t
             // values.
             json_value v;
             v.push_back(true);
             v.push_back(false);
             v.push_back(std::make_unique<json_value>(json_value::null_tag{}));
             return v;
         }()},
        {"nothing required after a literal", "nullx", json_value(json_value::null_tag{})},
        {"raw TAB and line feed", "\"a\tb\nc\"", str("a\tb\nc")},
        {"simple escapes", "\"\\\"\\/\\\\\\b\\f\\n\\r\\t\"", str("\"/\\\b\f\n\r\t")},
        {"unicode escape", "\"\\u00e9\"", str("\xC3\xA9")},
        {"upper-case hex", "\"\\u00C9\"", str("\xC3\x89")},
        {"escaped pair as two three-byte sequences", "\"\\ud83d\\ude00\"", str("\xED\xA0\xBD\xED\xB8\x80")},
        {"four-byte UTF-8 as two three-byte sequences", "\"\xF0\x9F\x98\x80\"",
         str("\xED\xA0\xBD\xED\xB8\x80")},
        {"well-formed UTF-8 byte for byte", "\"\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF\"",
         str("\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF")},
        {"encoded surrogate kept", "\"\xED\xA0\xBD\"", str("\xED\xA0\xBD")},
        {"lone continuation byte", "\"\x80\"", str("\xC2\x80")},
        {"lone low surrogate escape", "\"\\ude00\"", str("\xED\xB8\x80")},
        {"characters between the halves come first", "\"\\ud83dx\\ude00\"", str("x\xED\xA0\xBD\xED\xB8\x80")},
        {"pending high surrogate dropped at the end", "\"a\\ud83d\"", str("a")},
        {"escaped zero", "\"a\\u0000b\"", str(std::string("a\0b", 3))},
        {"empty key", "{\"\":1}", member("", json_value(int32_t(1)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a value that is not the expected one in any row, so a parse that returns
        // true without storing its result is caught.
        json_value v(int32_t(99));
        ASSERT_TRUE(v.parse(c.text));
        expectSameTree(v, c.expected);
    }
}

// Digits and an exponent that bring each other back into the double range
// give that number, not the infinity or zero of the exponent alone.
TEST(JsonDecoder, ExponentBeyondTheRangeMeetsItsDigits)
{
    struct Case
    {
        const char* name;
        std::string text;
        double expected;
    };
    // In the first row the text is 10^300 times 10^-330, which is 1e-30, although 10^-330 alone is
    // below the smallest double. The second is -1e-9 times 1e316, or -1e307, although 1e316 alone
    // would be infinite.
    const std::vector<Case> cases = {
        {"many integer digits, exponent below the range", "1" + std::string(300, '0') + "e-330", 1e-30},
        {"small fraction, exponent past the range", "-0.000000001e316", -1e307},
        {"exponent just past one step", "2.5e-301", 2.5e-301},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value v;
        ASSERT_TRUE(v.parse(c.text));
        double got = 0.0;
        ASSERT_TRUE(v.get_double(got, false));
        // The quotient is compared because the expected values run from about 1e-301 to 1e307,
        // where no single absolute tolerance would fit. A wrong sign gives a quotient near -1 and
        // fails as well.
        EXPECT_NEAR(got / c.expected, 1.0, 1e-12);
    }
}

// A number is the double nearest to its text, whatever the digits: summed
// digit by digit, 1e23 came out one double off and the text written for it
// read back as yet another.
TEST(JsonDecoder, NumbersReadAsTheNearestDouble)
{
    struct Case
    {
        const char* name;
        std::string text;
        double expected; // the compiler reads the literal correctly rounded
    };
    // Many rows sit next to a rounding boundary. 9007199254740993 lies exactly between the doubles
    // ending in 992 and 994 and goes to the even one, 992; a single 1 after 500 more zeros puts it
    // above the middle, so the answer is 994 and no digit may be ignored. Half of the smallest
    // subnormal is about 2.47032822920623272e-324, so the text ending in 328 rounds up to 5e-324
    // and the one ending in 327 down to zero.
    const std::vector<Case> cases = {
        {"1e23", "1e23", 1e23},
        {"upper neighbour of 1e23 as written", "100000000000000008388608.000000", 100000000000000008388608.0},
        {"1e23 as written", "99999999999999991611392.000000", 99999999999999991611392.0},
        {"2^53 + 1 ties to even", "9007199254740993.0", 9007199254740992.0},
        {"just past the tie", "9007199254740993." + std::string(500, '0') + "1", 9007199254740994.0},
        {"thirty digits", "123456789012345678901234567890.0", 123456789012345678901234567890.0},
        {"tenth", "0.1", 0.1},
        {"seventeen significant digits", "0.30000000000000004", 0.30000000000000004},
        {"largest double", "1.7976931348623157e308", 1.7976931348623157e308},
        {"rounds down to the largest double", "1.7976931348623158e308", 1.7976931348623157e308},
        {"smallest normal", "2.2250738585072014e-308", 2.2250738585072014e-308},
        {"largest subnormal", "2.2250738585072009e-308", 2.2250738585072009e-308},
        {"between subnormal and normal", "2.2250738585072011e-308", 2.2250738585072011e-308},
        {"smallest subnormal", "5e-324", 5e-324},
        {"rounds up to the smallest subnormal", "2.4703282292062328e-324", 5e-324},
        {"negative smallest subnormal", "-4.9406564584124654e-324", -5e-324},
        {"fixed-point smallest subnormal", "0." + std::string(323, '0') + "5", 5e-324},
        {"leading zeros", "000.000125", 0.000125},
        {"upper-case exponent with a plus", "6.02214076E+23", 6.02214076e23},
        // Past the double range a number is infinite and below it zero, each
        // with its sign, as before.
        {"rounds up past the largest double", "1.7976931348623159e308", HUGE_VAL},
        {"integer digits past the range", "-1" + std::string(400, '0') + ".5", -HUGE_VAL},
        {"exponent past the range", "2e999", HUGE_VAL},
        {"rounds down to zero", "2.4703282292062327e-324", 0.0},
        {"negative below the range", "-0.00001e-320", -0.0},
        {"leading fraction zeros below the range", "0." + std::string(400, '0') + "1e70", 0.0},
        {"exponent past the range of any count", "-1e99999999999999999999999", -HUGE_VAL},
        {"digits and exponent meet in range", "0." + std::string(400, '0') + "25e400", 0.25},
    };
    // Stays in scope to the end of the test, so every parse below runs under it. The assertion
    // makes the test fail when the guard could not take effect, instead of passing without having
    // checked anything under that locale.
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value v;
        ASSERT_TRUE(v.parse(c.text));
        double got = 0.0;
        ASSERT_TRUE(v.get_double(got, false)) << "a double node";
        // Comparing bits demands the exact double and also tells -0.0 from 0.0, which several rows
        // at the lower end of the range depend on.
        EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(c.expected))
            << std::setprecision(17) << got << " for " << c.expected;
    }
}

// The double a writer writes, six decimals of the value, reads back as that
// very double, so a second save writes the same text: the hard cases, a
// sweep of random bit patterns and one of lengths as files hold them. Read
// digit by digit, a large number came back another double at every save.
TEST(JsonDecoder, WrittenDoublesReadBackAsWrittenAndWriteTheSameTextAgain)
{
    std::vector<double> values = {
        0.0,
        -0.0,
        1e23,
        100000000000000008388608.0,
        9007199254740993.0,
        5e-324,
        2.2250738585072011e-308,
        1.7976931348623157e308,
        -1.7976931348623157e308,
        0.1,
        1.0 / 3.0,
        123456789012345678901234567890.0,
        1e-7,
        0.0000005,
        123.4567895,
        1.0000005,
        8589934592.0078125, // a tie at six decimals, above 2^33
        4503599627370495.5,
    };
    // A constant seed gives the same bit patterns on every run, so a failure can be repeated.
    std::mt19937_64 random(20261217);
    while (values.size() < 10000) {
        // Any 64-bit pattern is taken as a double, which spreads the values over all exponents
        // rather than evenly over a range. Infinities and NaNs are skipped, as the loop needs a
        // numeric difference. The listed values count towards the 10000.
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value)) values.push_back(value);
    }
    // Values of everyday size, which random bit patterns seldom produce. They bring the total to
    // 20000, and each is tested in both layouts.
    std::uniform_real_distribution<double> lengths(-2000.0, 2000.0);
    while (values.size() < 20000) values.push_back(lengths(random));

    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    const auto written = [](double value, bool indented) {
        std::string text;
        if (indented)
            json_value(value).write(text);
        else
            json_value(value).write_compact(text);
        return text;
    };
    for (const bool indentedLayout : {true, false}) {
        SCOPED_TRACE(indentedLayout ? "indented" : "compact");
        for (const double value : values) {
            const std::string text = written(value, indentedLayout);
            json_value back;
            ASSERT_TRUE(back.parse(text)) << text;
            double read = 0.0;
            ASSERT_TRUE(back.get_double(read, false)) << text;
            // Half a unit of the sixth decimal is the most that writing can lose; the second term
            // allows for rounding in large values. For example, 1e-7 is written as zero and comes
            // back 1e-7 away, which is within 0.5e-6.
            ASSERT_LE(std::abs(read - value), 0.5e-6 + std::abs(value) * DBL_EPSILON)
                << std::setprecision(17) << value << " written as " << text;
            // Digits the six decimals hold exactly come back bit for bit.
            if (std::abs(value) >= 0x1p53) {
                // From 2^53 upwards every double is a whole number, so its six decimals are all
                // zero and the text holds the exact value. Nothing is lost in writing, and any
                // difference must come from reading.
                ASSERT_EQ(std::bit_cast<uint64_t>(read), std::bit_cast<uint64_t>(value)) << text;
            }
            const std::string again = written(read, indentedLayout);
            // The first save may round, but the rounded value has to be stable: 1.0 / 3.0 becomes
            // 0.333333, and that number must be written as 0.333333 again. Parsing the second text
            // then has to give the same bits, so later saves change nothing.
            ASSERT_EQ(again, text) << std::setprecision(17) << value << " read back as " << read;
            json_value twice;
            ASSERT_TRUE(twice.parse(again));
            double readAgain = 0.0;
            ASSERT_TRUE(twice.get_double(readAgain, false));
            ASSERT_EQ(std::bit_cast<uint64_t>(readAgain), std::bit_cast<uint64_t>(read)) << text;
        }
    }
}

TEST(JsonDecoder, RefusedTextsReportMessageAndPosition)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* message;
        int position; // offset of the reported byte in the text
    };
    const char* const expected = "Expected object or value";
    // The offset depends on the kind of failure. Errors within a string report its opening quote,
    // wherever the bad byte is. A missing comma or colon, or a wrong letter in a literal, reports
    // the byte that did not fit, or the end of the text. "Expected object or value" reports the
    // byte before the offending one, or 0 at the start: in two blanks and an x, the x is at 2 and
    // the result is 1. The A after the lead byte C3 is spelled \x41 because a plain A would be
    // read as another hex digit.
    const std::vector<Case> cases = {
        {"empty text", "", expected, 0},
        {"byte-order mark", "\xEF\xBB\xBF{}", expected, 0},
        {"stray byte after blanks", "  x", expected, 1},
        {"leading comma in array", "[,1]", expected, 0},
        {"missing comma in array", "[1 2]", "Unexpected character in found when decoding array value", 3},
        {"unclosed array", "[1,2", "Unexpected character in found when decoding array value", 4},
        {"unquoted key", "{a:1}", expected, 0},
        {"number key", "{1:2}", "Key name of object must be 'string' when decoding 'object'", 1},
        {"array key", "{[\"a\"]:1}", "Key name of object must be 'string' when decoding 'object'", 5},
        {"object key", "{{\"a\":1}:1}", "Key name of object must be 'string' when decoding 'object'", 7},
        {"missing colon", "{\"a\" 1}", "No ':' found when decoding object value", 5},
        {"missing member value", "{\"a\":}", expected, 4},
        {"missing comma in object", "{\"a\":1 \"b\":2}",
         "Unexpected character in found when decoding object value", 7},
        {"lone brace", "{", expected, 0},
        {"unclosed object", "{\"a\":[1]", "Unexpected character in found when decoding object value", 8},
        {"short true", "tru", "Unexpected character found when decoding 'true'", 3},
        {"wrong letter in false", "faLse", "Unexpected character found when decoding 'false'", 2},
        {"short null", "nul", "Unexpected character found when decoding 'null'", 3},
        {"unmatched quote", "[\"abc", "Unmatched ''\"' when when decoding 'string'", 1},
        {"zero byte inside a string", std::string("\"a\0b\"", 5),
         "Unmatched ''\"' when when decoding 'string'", 0},
        {"unpaired high surrogate", "\"\\ud83dx\\u0041\"", "Unpaired high surrogate when decoding 'string'",
         0},
        {"two high surrogates", "\"\\ud83d\\ud83d\"", "Unpaired high surrogate when decoding 'string'", 0},
        {"overlong 2", "\"\xC0\x80\"", "Overlong 2 byte UTF-8 sequence detected when decoding 'string'", 0},
        {"overlong 3", "\"\xE0\x80\x80\"", "Overlong 3 byte UTF-8 sequence detected when encoding string", 0},
        {"overlong 4", "\"\xF0\x80\x80\x80\"",
         "Overlong 4 byte UTF-8 sequence detected when decoding 'string'", 0},
        {"invalid lead byte", " \"\xF8\"", "Invalid UTF-8 sequence length when decoding 'string'", 1},
        {"ASCII after a lead byte", "\"\xC3\x41\"", "Invalid octet in UTF-8 sequence when decoding 'string'",
         0},
        {"text ends inside a sequence", "\"\xE2\x82",
         "Invalid octet in UTF-8 sequence when decoding 'string'", 0},
        {"unknown escape", "\"\\x\"", "Unrecognized escape sequence when decoding 'string'", 0},
        {"text ends after a backslash", "\"\\", "Unterminated escape sequence when decoding 'string'", 0},
        {"bad hex digit", "\"\\u12G4\"",
         "Unexpected character in unicode escape sequence when decoding 'string'", 0},
        {"text ends in a unicode escape", "\"\\u12",
         "Unterminated unicode escape sequence when decoding 'string'", 0},
        {"failure deep inside", "{\"a\":[1,{\"b\":[tx]}]}", "Unexpected character found when decoding 'true'",
         15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            TrackedDecode d(c.text);
            // A null root means TrackedDecode has nothing to free, so the live count checked below
            // reflects only what the decoder itself released.
            EXPECT_EQ(d.root, nullptr);
            ASSERT_NE(d.table.error_text, nullptr);
            EXPECT_STREQ(d.table.error_text, c.message);
            EXPECT_EQ(d.table.error_position - d.start, c.position);
            EXPECT_EQ(g_liveNodes, 0) << "every value made was handed back";
        }
        // The same text goes through json_value, which replaces the detailed message with one
        // general error and must keep the earlier value, 99.
        json_value v(int32_t(99));
        std::wstring error = L"none";
        EXPECT_FALSE(v.parse(c.text, error));
        EXPECT_EQ(error, L"No JSON decoded");
        EXPECT_EQ(CompactDecodedText(v), "99");
    }
}

TEST(JsonDecoder, SuccessClearsTheErrorFieldsAndOwnsEverything)
{
    TrackedDecode d("{\"a\":[1,2.5,\"x\",{\"k\":null}],\"b\":true}");
    ASSERT_NE(d.root, nullptr);
    EXPECT_EQ(d.table.error_text, nullptr);
    EXPECT_EQ(d.table.error_position, nullptr);
    // The eight are the root object, the array, 1, 2.5, "x", the inner object, its null, and true.
    // The three keys a, k and b were made too, but addKeyNode destroyed them.
    EXPECT_EQ(g_liveNodes, 8); // the keys were consumed
    destroy(d.root);
    d.root = nullptr;
    EXPECT_EQ(g_liveNodes, 0);
}

TEST(JsonDecoder, NestingDepthIsBounded)
{
    const auto nested = [](int depth) {
        return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
    };
    json_value v;
    // The limit itself is still accepted; the first refused depth is one more, tested below.
    ASSERT_TRUE(v.parse(nested(JSON_MAX_DEPTH)));
    int depth = 0;
    const json_value* p = &v;
    // Walks down through the first item of each array and counts levels. For [[]] the outer array
    // gives 1, the inner one gives 2 and, being empty, ends the loop before item(0) is asked for.
    while (p->is_array()) {
        ++depth;
        if (p->size() == 0) break;
        p = &p->item(0);
    }
    EXPECT_EQ(depth, JSON_MAX_DEPTH);

    // Hostile text: far deeper than any stack could recurse.
    for (const std::string& text : {nested(JSON_MAX_DEPTH + 1), std::string(1000000, '['), [] {
                                        // Covers nesting through objects, where each level also
                                        // has a key. This text and the run of brackets are never
                                        // closed, while the one just past the limit is balanced,
                                        // so only its depth can make it fail.
                                        std::string s;
                                        for (int i = 0; i < 200000; ++i) s += "{\"a\":";
                                        return s;
                                    }()}) {
        TrackedDecode d(text);
        EXPECT_EQ(d.root, nullptr);
        EXPECT_NE(d.table.error_text, nullptr);
        // All containers opened before the failure must have been released, however many levels
        // were already open.
        EXPECT_EQ(g_liveNodes, 0);
        json_value w(int32_t(1));
        EXPECT_FALSE(w.parse(text));
        EXPECT_EQ(CompactDecodedText(w), "1");
    }
}

TEST(JsonDecoder, LongStringsOutgrowTheLocalBuffer)
{
    // Past the 65,536 units kept locally, with multi-byte characters and a
    // second string after the first.
    std::string big;
    for (int i = 0; i < 40000; ++i) big += (i % 2) ? "\xC3\xA9" : "ab";
    // The second string is the first plus an x, so a result left over from the first would be
    // noticed, and the short third one shows that a long string leaves nothing behind for the
    // next.
    const std::string text = "[\"" + big + "\",\"" + big + "x\",\"tail\"]";
    json_value v;
    ASSERT_TRUE(v.parse(text));
    ASSERT_EQ(v.size(), 3);
    std::string s;
    ASSERT_TRUE(v.item(0).get_string(s));
    EXPECT_EQ(s, big);
    // The same variable is used again on purpose: the comparison holds only if get_string replaces
    // the previous content instead of adding to it.
    ASSERT_TRUE(v.item(1).get_string(s));
    EXPECT_EQ(s, big + "x");
    ASSERT_TRUE(v.item(2).get_string(s));
    EXPECT_EQ(s, "tail");
}

TEST(JsonDecoder, DecodingStopsAtTheGivenLength)
{
    // A length shorter than the text is treated as the end of the text.
    const std::string text = "\"abcdef\"";
    // Four bytes are the quote and abc. The closing quote at offset 7 is really in memory, so
    // finding it would mean the decoder had read past the given length.
    TrackedDecode d(text, 4);
    EXPECT_EQ(d.root, nullptr);
    EXPECT_STREQ(d.table.error_text, "Unmatched ''\"' when when decoding 'string'");
    EXPECT_EQ(d.table.error_position - d.start, 0);
}

TEST(JsonDecoder, ParseFormsAndFailureKeepTheNode)
{
    json_value v;
    v["old"].set_int(1);
    // Fails only after the object has been opened, so this shows that a half-read result does not
    // replace the old tree.
    EXPECT_FALSE(v.parse("{"));
    EXPECT_EQ(CompactDecodedText(v), "{\"old\":1}");

    std::wstring error = L"untouched";
    // Success leaves the error string alone, so a caller cannot use its content to tell whether
    // parsing worked; the return value says that.
    EXPECT_TRUE(v.parse(std::string("[1]"), error));
    EXPECT_EQ(error, L"untouched");
    EXPECT_EQ(CompactDecodedText(v), "[1]");

    // Each wide unit gives its low byte.
    std::wstring wide = L"{\"a\":\"\u00c3\u00a9\"}";
    // Index 2 is the letter of the key. 0x141 has the low byte 0x41, so the key reads as A. In the
    // same way the units C3 and A9 in the value become the two UTF-8 bytes of one character.
    wide[2] = wchar_t(0x141); // 'A' in the low byte
    EXPECT_TRUE(v.parse(wide, error));
    EXPECT_EQ(CompactDecodedText(v), "{\"A\":\"\xC3\xA9\"}");
    EXPECT_FALSE(v.parse(std::wstring(L"]"), error));
    EXPECT_EQ(error, L"No JSON decoded");
}

TEST(JsonDecoder, WrittenTextReadsBack)
{
    json_value doc;
    doc["int"].set_int(-42);
    doc["intmin"].set_int(INT32_MIN);
    doc["uint top bit"].set_uint(2147483648u);
    doc["uint max"].set_uint(4294967295u);
    doc["big"].set_big_integer("-98765432109876543210");
    doc["double"].set_double(0.1234567);
    doc["whole"].set_double(2.0);
    doc["text"].set_string("q\"b\\s/\n\t\xC3\xA9");
    doc["zero byte"].set_string(std::string("a\0b", 3));
    doc["four-byte"].set_string("\xF0\x9F\x98\x80");
    doc["list"].push_back(true);
    // A default node has no kind and is left out when writing, as is the member named "undefined"
    // that the last access creates. The list thus goes in with four items and comes back with
    // three.
    doc["list"].push_back(json_value());
    doc["list"].push_back(std::make_unique<json_value>(json_value::null_tag{}));
    doc["list"].push_back(json_value(json_value::object_tag{}));
    doc["nested"]["deeper"]["x"].set_double(-0.5);
    (void)doc["undefined"];

    // What should come back, which is not always what went in: 0.1234567 is rounded to six
    // decimals as 0.123457, the four-byte character returns as two three-byte surrogates, and
    // nodes without a kind are gone. Members are added in the same order as above because
    // expectSameTree compares keys by index.
    json_value expected;
    expected["int"].set_int(-42);
    expected["intmin"].set_int(INT32_MIN);
    expected["uint top bit"].set_uint(2147483648u);
    expected["uint max"].set_uint(4294967295u);
    expected["big"].set_big_integer("-98765432109876543210");
    expected["double"].set_double(0.123457);
    expected["whole"].set_double(2.0);
    expected["text"].set_string("q\"b\\s/\n\t\xC3\xA9");
    expected["zero byte"].set_string(std::string("a\0b", 3));
    expected["four-byte"].set_string("\xED\xA0\xBD\xED\xB8\x80");
    expected["list"].push_back(true);
    expected["list"].push_back(std::make_unique<json_value>(json_value::null_tag{}));
    expected["list"].push_back(json_value(json_value::object_tag{}));
    expected["nested"]["deeper"]["x"].set_double(-0.5);

    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    for (const bool indentedLayout : {true, false}) {
        SCOPED_TRACE(indentedLayout ? "indented" : "compact");
        std::string text;
        if (indentedLayout)
            doc.write(text);
        else
            doc.write_compact(text);
        json_value back;
        ASSERT_TRUE(back.parse(text));
        expectSameTree(back, expected);
    }
}

// A caller that cannot take an item writes back the text it came from, so
// each item's text is exactly its bytes in the input.
TEST(JsonDecoder, ParseGivesTheTextOfEachItemOfARootArray)
{
    // Chosen so that splitting at commas or brackets would go wrong: the third item has both
    // inside a string, the second and fourth contain nested ones. Blanks around an item are not
    // part of its text, blanks inside it are, and the comma before the final bracket adds no
    // seventh item.
    const std::string text = "[ 1 ,{\"rpm\" : 1e300, \"serial\":12345678901234567890123 }\n,\"a, ]\""
                             ",[1, [2]],\t-0.50 , null,]";
    // The old entry must disappear, which shows that the list is replaced and not appended to.
    std::vector<std::string> items = {"stale"};
    json_value v;
    ASSERT_TRUE(v.parse(text, items));
    ASSERT_EQ(v.size(), 6);
    const std::vector<std::string> expected = {
        "1",   "{\"rpm\" : 1e300, \"serial\":12345678901234567890123 }", "\"a, ]\"", "[1, [2]]", "-0.50",
        "null"};
    EXPECT_EQ(items, expected);
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i]);
        json_value alone;
        // Each text has to be complete JSON by itself and give the same tree as the item at that
        // index, which ties the texts to the right items as well as to the right bytes.
        ASSERT_TRUE(alone.parse(items[i]));
        expectSameTree(alone, v.item(static_cast<int>(i)));
    }

    // Another root gives no item texts; a failure leaves them as they were.
    ASSERT_TRUE(v.parse("{\"a\":[1,2]}", items));
    EXPECT_TRUE(items.empty());
    items = {"kept"};
    EXPECT_FALSE(v.parse("[1,", items));
    EXPECT_EQ(items, std::vector<std::string>{"kept"});
    // The tree also survives the failure: it is still the object from the parse before, not the
    // array that was begun.
    EXPECT_TRUE(v.is_object());
}

} // namespace
