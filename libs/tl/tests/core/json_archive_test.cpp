/*
 * Tests that pin down how values move in and out of a json_value through steps that take a
 * direction, so that one routine can both save and load a record. The tests build a node or parse
 * one from text, run a step or converter, then check the result, the value left in the target and
 * often the node's compact text. Round trips go through real text, because text keeps fewer digits
 * than memory and a node may look different once decoded. Much of the checking concerns failure:
 * some reads return false, those built on float throw json_archive_error, and what remains in the
 * target differs from step to step. The tests share no state beyond the helpers at the top, so
 * they can run in any order.
 */
#include "tl/core/json_archive.h"

#include "core/test_locale.h"
#include "tl/core/dimension.h"
#include "tl/core/json_value.h"
#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Polyline2d.h"
#include "tl/geometry/Primitives.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

// The steps take the direction as a plain int. 1 reads, while the values 0, 2 and 3 used in these
// tests all write.
constexpr int kRead = 1;
constexpr int kWrite = 0;

// A text that does not parse is reported together with the text itself, but the check is not
// fatal: the test goes on with whatever v then holds.
json_value parsed(const std::string& text)
{
    json_value v;
    EXPECT_TRUE(v.parse(text)) << text;
    return v;
}

// Comparing the whole text shows members that were added, dropped or left over, which checking
// single members would miss.
std::string CompactArchiveText(const json_value& v)
{
    std::string out;
    v.write_compact(out);
    return out;
}

// The document as another process would see it: written as text by either
// writer and decoded again.
json_value throughText(const json_value& doc, bool indented)
{
    std::string text;
    if (indented)
        EXPECT_TRUE(doc.write(text));
    else
        EXPECT_TRUE(doc.write_compact(text));
    // The result is built from the text alone, so nothing that exists only in doc's memory can
    // help a later read succeed.
    return parsed(text);
}

// A record with one member per scalar step, read and written by one routine
// the way the system's records are.
struct Scalars
{
    double d = 0.0;
    float f = 0.0f;
    int32_t i = 0;
    uint32_t u = 0;
    bool b = false;
    uint8_t byte = 0;
    int32_t flag = 0;
    std::string narrow;
    std::wstring wide;
    Dimension length{Dimension::INCH, 0.0};

    bool Serialize(json_value& node, int direction)
    {
        // The call stands to the left of "&& ok" in the lines below so that it runs even after an
        // earlier member failed. With the operands swapped, the first failure would skip the
        // remaining members in both directions.
        bool ok = node["double"].serialize(direction, d);
        ok = node["float"].serialize(direction, f) && ok;
        ok = node["int"].serialize(direction, i) && ok;
        ok = node["unsigned"].serialize(direction, u) && ok;
        ok = node["bool"].serialize(direction, b) && ok;
        ok = node["byte"].serialize(direction, byte) && ok;
        // The as_flag argument selects the form that stores this int32_t as true or false instead
        // of as a number.
        ok = node["flag"].serialize(direction, flag, json_value::as_flag) && ok;
        ok = node["narrow"].serialize(direction, narrow) && ok;
        ok = node["wide"].serialize(direction, wide) && ok;
        ok = node["length"].serialize(direction, length) && ok;
        return ok;
    }
};

// Floating-point members are compared exactly. This works because the test values survive their
// text form: 0.1f is written as 0.100000 and narrows back to the same float, and lengths need no
// more than four decimals.
void expectSame(const Scalars& got, const Scalars& want)
{
    EXPECT_EQ(got.d, want.d);
    EXPECT_EQ(got.f, want.f);
    EXPECT_EQ(got.i, want.i);
    EXPECT_EQ(got.u, want.u);
    EXPECT_EQ(got.b, want.b);
    EXPECT_EQ(got.byte, want.byte);
    EXPECT_EQ(got.flag, want.flag);
    EXPECT_EQ(got.narrow, want.narrow);
    EXPECT_EQ(got.wide, want.wide);
    EXPECT_EQ(got.length.GetVal(), want.length.GetVal());
    EXPECT_EQ(got.length.GetUnits(), want.length.GetUnits());
}

TEST(JsonArchive, ScalarRecordRoundTripsThroughText)
{
    struct Case
    {
        const char* name;
        Scalars value;
    };
    std::vector<Case> cases(3);
    cases[0].name = "typical";
    cases[0].value.d = 12.5;
    cases[0].value.f = 0.1f;
    cases[0].value.i = -7;
    cases[0].value.u = 42;
    cases[0].value.b = true;
    cases[0].value.byte = 200;
    cases[0].value.flag = 1;
    // Quotes and a backslash have to be escaped by the writer and restored by the parser.
    cases[0].value.narrow = "Roughing \"pass\" \\ 1";
    cases[0].value.wide = L"Fr\u00e4se \u2300 6";
    cases[0].value.length = Dimension(Dimension::MM, 25.4);
    cases[1].name = "extremes";
    cases[1].value.d = -1e9;
    cases[1].value.f = -3.25f;
    cases[1].value.i = INT32_MAX;
    // This value passes through the document as the int -1 and must come back as 4294967295.
    cases[1].value.u = UINT32_MAX;
    cases[1].value.b = false;
    cases[1].value.byte = 255;
    cases[1].value.flag = 0;
    // The length is given because the text holds a zero byte, where a plain C string would end.
    // The six bytes are a, zero, newline, b and the two bytes of one UTF-8 character.
    cases[1].value.narrow = std::string("a\0\nb\xC3\xA9", 6);
    cases[1].value.length = Dimension(Dimension::INCH, -0.125);
    // The narrow and wide texts stay at their empty defaults, so reading has to replace "old" in
    // the target with an empty string.
    cases[2].name = "zeros and empty texts";
    cases[2].value.d = 0.0;
    cases[2].value.length = Dimension(Dimension::MM, 0.0);

    for (const Case& c : cases) {
        for (const bool indented : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (indented ? ", indented" : ", compact"));
            // Serialize takes its members by non-const reference in both directions, so writing
            // needs a copy of the const case.
            Scalars source = c.value;
            json_value doc;
            ASSERT_TRUE(source.Serialize(doc, kWrite));
            json_value back = throughText(doc, indented);
            Scalars target;
            // The target starts with values that differ from those expected in at least one case.
            // A step that reported success without assigning would leave 99 where the third case
            // wants 0.
            target.d = 99.0;
            target.i = 99;
            target.flag = 1;
            target.narrow = "old";
            EXPECT_TRUE(target.Serialize(back, kRead));
            expectSame(target, c.value);
        }
    }
}

TEST(JsonArchive, ScalarStepsWriteTheseNodes)
{
    struct Case
    {
        const char* name;
        // Each function declares its own typed variable, since the type of the argument picks the
        // overload under test.
        std::function<bool(json_value&)> write;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"double",
         [](json_value& n) {
             double v = 2.5;
             return n.serialize(kWrite, v);
         },
         "2.500000"},
        {"float widened",
         [](json_value& n) {
             // The float is written through its double value, roughly 0.1000000015, and the six
             // decimals hide the difference.
             float v = 0.1f;
             return n.serialize(kWrite, v);
         },
         "0.100000"},
        {"unsigned maximum is the int -1",
         [](json_value& n) {
             // 4294967295 does not fit a signed 32-bit int, so the same bits are stored as -1.
             uint32_t v = UINT32_MAX;
             return n.serialize(kWrite, v);
         },
         "-1"},
        {"byte",
         [](json_value& n) {
             uint8_t v = 200;
             return n.serialize(kWrite, v);
         },
         "200"},
        {"flag 1",
         [](json_value& n) {
             int32_t v = 1;
             return n.serialize(kWrite, v, json_value::as_flag);
         },
         "true"},
        {"flag other than 1",
         [](json_value& n) {
             // Writing compares with 1 instead of testing for nonzero, so 5 becomes false.
             int32_t v = 5;
             return n.serialize(kWrite, v, json_value::as_flag);
         },
         "false"},
        {"wide text as UTF-8",
         [](json_value& n) {
             std::wstring v = L"\u00e9";
             return n.serialize(kWrite, v);
         },
         "\"\xC3\xA9\""},
        {"length with four decimals and unit",
         [](json_value& n) {
             // Lengths are stored as text with the unit beside the number, which lets reading
             // restore the unit as well as the value.
             Dimension v(Dimension::INCH, 0.1);
             return n.serialize(kWrite, v);
         },
         "\"0.1000 in\""},
        {"any direction other than 1 writes",
         [](json_value& n) {
             int32_t v = 3;
             return n.serialize(2, v);
         },
         "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The node starts as an object with a member. A scalar write must replace all of it, so
        // any trace of "old" in the text fails the case.
        json_value node(json_value::object_tag{});
        node["old"].set_int(1);
        EXPECT_TRUE(c.write(node));
        EXPECT_EQ(CompactArchiveText(node), c.text);
    }
}

TEST(JsonArchive, UnsignedAndByteStepsReadBack)
{
    json_value doc = parsed(R"({"minus one":-1,"big":300,"text":"17","obj":{}})");
    uint32_t u = 0;
    // The opposite of the write case: the int -1 is taken as unsigned and gives 4294967295.
    EXPECT_TRUE(doc["minus one"].serialize(kRead, u));
    EXPECT_EQ(u, 4294967295u);

    uint8_t byte = 9;
    // An integer too large for a byte is not refused. It keeps its low eight bits and the read
    // succeeds: 300 - 256 = 44.
    EXPECT_TRUE(doc["big"].serialize(kRead, byte));
    EXPECT_EQ(byte, 44);
    EXPECT_TRUE(doc["text"].serialize(kRead, byte));
    EXPECT_EQ(byte, 17);
    // An object cannot be converted to a number and neither can an absent member. Both reads
    // return false and leave the 17 from the line before.
    EXPECT_FALSE(doc["obj"].serialize(kRead, byte));
    EXPECT_EQ(byte, 17);
    EXPECT_FALSE(doc["absent"].serialize(kRead, byte));
    EXPECT_EQ(byte, 17);
}

// After the step the variable holds 0 or 1 whichever way it ran and whether or not it succeeded.
// It is reduced by comparing with 1, so writing 7 also changes the caller's variable to 0.
TEST(JsonArchive, FlagStepLeavesOneOrZero)
{
    struct Case
    {
        const char* name;
        int direction;
        const char* node;
        // The starting value matters when a read fails: 1 stays 1, but 7 is still turned into 0
        // although nothing was read.
        int32_t before;
        bool result;
        int32_t after;
    };
    const std::vector<Case> cases = {
        {"write 1", kWrite, "null", 1, true, 1},
        {"write 7 becomes 0", kWrite, "null", 7, true, 0},
        {"read true", kRead, "true", 0, true, 1},
        {"read false", kRead, "false", 1, true, 0},
        {"read a number with conversion", kRead, "2", 0, true, 1},
        {"read zero", kRead, "0.0", 1, true, 0},
        {"failed read keeps 1", kRead, "\"yes\"", 1, false, 1},
        {"failed read turns 7 into 0", kRead, "\"yes\"", 7, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value doc = parsed(std::string("{\"v\":") + c.node + "}");
        int32_t value = c.before;
        // On reading, a number counts as true when it is not zero, so 2 gives 1. On writing, 7
        // gives 0, so the two directions treat numbers differently.
        EXPECT_EQ(doc["v"].serialize(c.direction, value, json_value::as_flag), c.result);
        EXPECT_EQ(value, c.after);
    }
}

// Conversion is one-sided. Text can be read as a number, but the number 3 is not accepted as text,
// and "12.5" is no length because it lacks a unit.
TEST(JsonArchive, FailedScalarReadsKeepTheValue)
{
    json_value doc = parsed(R"({"obj":{},"arr":[1],"num":3,"dim":"12.5"})");
    double d = 1.5;
    EXPECT_FALSE(doc["obj"].serialize(kRead, d));
    EXPECT_FALSE(doc["absent"].serialize(kRead, d));
    EXPECT_EQ(d, 1.5);
    int32_t i = 4;
    EXPECT_FALSE(doc["arr"].serialize(kRead, i));
    EXPECT_EQ(i, 4);
    std::string s = "keep";
    EXPECT_FALSE(doc["num"].serialize(kRead, s));
    EXPECT_EQ(s, "keep");
    std::wstring w = L"keep";
    EXPECT_FALSE(doc["num"].serialize(kRead, w));
    EXPECT_EQ(w, L"keep");
    Dimension length(Dimension::MM, 3.0);
    EXPECT_FALSE(doc["dim"].serialize(kRead, length));
    EXPECT_EQ(length.GetVal(), 3.0);
}

// Unlike the double step, which returns false, the float step reports an unreadable node by
// throwing. Callers that only look at the result would miss this.
TEST(JsonArchive, FloatStepThrowsWhenItCannotRead)
{
    json_value doc = parsed(R"({"text":"2.5","obj":{}})");
    float f = 7.0f;
    EXPECT_TRUE(doc["text"].serialize(kRead, f));
    EXPECT_EQ(f, 2.5f);
    for (const char* key : {"obj", "absent"}) {
        SCOPED_TRACE(key);
        f = 7.0f;
        try {
            doc[key].serialize(kRead, f);
            // Reached only when the step returns normally, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const json_archive_error& e) {
            EXPECT_EQ(e.message(), L"Cannot Read Double");
        }
        // The exception leaves before f is assigned, so the old value survives.
        EXPECT_EQ(f, 7.0f);
    }
}

TEST(JsonArchive, ExpectStepsRecogniseTheirValue)
{
    struct Case
    {
        const char* name;
        const char* node;
        bool intMatches;
        bool textMatches;
    };
    // Expected: the int 12 and the text "ABCD".
    const std::vector<Case> cases = {
        {"the int", "12", true, false},
        {"the int as a double", "12.0", true, false},
        {"another int", "13", false, false},
        {"the text", "\"ABCD\"", false, true},
        {"a text differing in the last byte", "\"ABCE\"", false, false},
        {"a longer text", "\"ABCDE\"", false, false},
        {"numeric text converts to the int", "\"12\"", true, false},
        {"an object", "{}", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value doc = parsed(std::string("{\"v\":") + c.node + "}");
        const std::string before = CompactArchiveText(doc);
        // The int comparison follows number conversion, so 12.0 and the text "12" both match 12.
        // The text comparison covers the whole length, so "ABCDE" does not match "ABCD".
        EXPECT_EQ(doc["v"].serialize_expect(kRead, 12), c.intMatches);
        EXPECT_EQ(doc["v"].serialize_expect(kRead, "ABCD"), c.textMatches);
        // Checking for an expected value must leave the document as it was, even after a mismatch.
        EXPECT_EQ(CompactArchiveText(doc), before);
    }
    json_value doc;
    // When writing, the same call stores the expected value, so a record can put its version and
    // marker in one routine that later verifies them.
    EXPECT_TRUE(doc["version"].serialize_expect(kWrite, 12));
    EXPECT_TRUE(doc["marker"].serialize_expect(kWrite, "ABCD"));
    json_value back = throughText(doc, false);
    EXPECT_TRUE(back["version"].serialize_expect(kRead, 12));
    EXPECT_TRUE(back["marker"].serialize_expect(kRead, "ABCD"));
}

TEST(JsonArchive, ArrayStepWritesEmptyAndReadsOnlyArrays)
{
    json_value doc = parsed(R"({"a":[1,2],"o":{"x":1}})");
    // Reading only confirms that the node is an array. Its two items stay in place for the caller
    // to go through.
    EXPECT_TRUE(doc["a"].serialize_array(kRead));
    EXPECT_EQ(doc["a"].size(), 2);
    EXPECT_FALSE(doc["o"].serialize_array(kRead));
    EXPECT_TRUE(doc["o"].is_object());
    // Writing empties the node whatever it held, so the array with items and the object both end
    // as [].
    EXPECT_TRUE(doc["a"].serialize_array(kWrite));
    EXPECT_TRUE(doc["o"].serialize_array(kWrite));
    EXPECT_EQ(CompactArchiveText(doc), R"({"a":[],"o":[]})");
}

TEST(JsonArchive, Base64StepsRoundTripArbitraryBytes)
{
    // All 256 byte values are used, including zero and those above 127, which would show up any
    // handling of the data as a C string or as plain text.
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(char(i));
    // The vector gets the bytes in reverse and is cut to 100, so it runs from 255 down to 156 and
    // cannot be mistaken for the string.
    std::vector<uint8_t> vec(bytes.rbegin(), bytes.rend());
    vec.resize(100);

    json_value doc;
    EXPECT_TRUE(doc["s"].serialize_base64(kWrite, bytes));
    EXPECT_TRUE(doc["v"].serialize_base64(kWrite, vec));
    std::string written;
    EXPECT_TRUE(doc["e"].serialize_base64(kWrite, written));
    EXPECT_EQ(CompactArchiveText(doc["e"]), "\"\"");

    json_value back = throughText(doc, true);
    std::string s = "old";
    std::vector<uint8_t> v = {1, 2, 3};
    EXPECT_TRUE(back["s"].serialize_base64(kRead, s));
    EXPECT_TRUE(back["v"].serialize_base64(kRead, v));
    EXPECT_EQ(s, bytes);
    EXPECT_EQ(v, vec);
    // At this point s holds 256 bytes, so this shows that an empty text clears the target and
    // counts as success.
    EXPECT_TRUE(back["e"].serialize_base64(kRead, s));
    EXPECT_EQ(s, "");

    json_value bad = parsed(R"({"n":5,"junk":"YW I="})");
    s = "keep";
    v = {9};
    EXPECT_FALSE(bad["n"].serialize_base64(kRead, s));
    EXPECT_FALSE(bad["n"].serialize_base64(kRead, v));
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(v, std::vector<uint8_t>{9});
    // The outcome is the single byte 'a', which the two characters before the space stand for.
    // What follows the space adds nothing, yet the read succeeds and the former 9 is replaced.
    EXPECT_TRUE(bad["junk"].serialize_base64(kRead, v));
    EXPECT_EQ(v, std::vector<uint8_t>{'a'});
}

// One member per geometry step, as a record of the system holds them.
struct Shapes
{
    Point p;
    Pointf pf;
    Point2d p2;
    tl::Bounds box;
    CFace2 face;
    CPolyline line;
    CPolylinef linef;
    CPolyline2d line2d;

    bool Serialize(json_value& node, int direction)
    {
        // A failed member does not stop the ones after it, with two exceptions: the face and the
        // float-based steps can throw while reading, which leaves this function at once.
        bool ok = node["point"].serialize(direction, p);
        ok = node["pointf"].serialize(direction, pf) && ok;
        ok = node["point2d"].serialize(direction, p2) && ok;
        ok = node["box"].serialize(direction, box) && ok;
        ok = node["face"].serialize(direction, face) && ok;
        ok = node["line"].serialize(direction, line) && ok;
        ok = node["linef"].serialize(direction, linef) && ok;
        ok = node["line2d"].serialize(direction, line2d) && ok;
        return ok;
    }
};

template <typename PolylineT>
void expectSamePoints(const PolylineT& got, const PolylineT& want)
{
    // A size mismatch returns from this helper before any index could run past the shorter line.
    // The calling test itself goes on.
    ASSERT_EQ(got.Size(), want.Size());
    for (int i = 0; i < got.Size(); ++i) EXPECT_TRUE(got[i] == want[i]) << "point " << i;
}

// Coordinates are exact in six decimals, so the text round trip must give
// them back exactly.
TEST(JsonArchive, GeometryRecordRoundTripsThroughTextUnderACommaLocale)
{
    // The guard has to live until the end of the test, since both writing and parsing must keep
    // the decimal point while the locale uses a comma.
    tl::test::ScopedCommaLocale guard;
    // Without an active comma locale the checks below would pass and prove nothing, so the test
    // stops here.
    ASSERT_TRUE(guard.active());

    struct Case
    {
        const char* name;
        Shapes value;
    };
    std::vector<Case> cases(2);
    Shapes& typical = cases[0].value;
    cases[0].name = "typical";
    typical.p = Point(1.5, -2.25, 1000.125);
    typical.pf = Pointf(0.1f, -0.5f, 3.0f);
    // 0.000001 is the smallest step that six decimals can hold.
    typical.p2 = Point2d(-7.75, 0.000001);
    // The corners are mixed per axis. The box sorts them into min (-1, 0.5, 1) and max (3, 2, 4),
    // and those are what gets written.
    typical.box = tl::Bounds(Point(3, 2, 1), Point(-1, 0.5, 4));
    typical.face = CFace2(Point(0, 0, 0), Point(10.5, 0, 0), Point(0, 2.2, 0), Point(0, 0, 1));
    typical.line.AddPoint(0, 0, 0);
    typical.line.AddPoint(1.125, 2, -3);
    // The last point repeats the first, so the line is closed. Both copies must survive the round
    // trip.
    typical.line.AddPoint(0, 0, 0);
    typical.linef = CPolylinef(Pointf(1, 2, 3), Pointf(0.3f, 0.7f, -0.9f));
    typical.line2d.Add(0, 0).Add(5.5, 0).Add(5.5, 2.25);
    cases[1].name = "empty polylines and a valid box";
    // The box is set explicitly because a default one would not come back as it was: it is written
    // as two zero corners and read as a valid box.
    cases[1].value.box = tl::Bounds(Point(-1, -1, -1), Point(1, 1, 1));

    for (const Case& c : cases) {
        for (const bool indented : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (indented ? ", indented" : ", compact"));
            Shapes source = c.value;
            json_value doc;
            ASSERT_TRUE(source.Serialize(doc, kWrite));
            json_value back = throughText(doc, indented);
            Shapes target;
            // The targets start with points of their own. In the case with empty polylines,
            // reading must remove them, not append to them.
            target.p = Point(9, 9, 9);
            target.line.AddPoint(9, 9, 9);
            target.linef.AddPoint(9, 9, 9);
            target.line2d.AddPoint(9, 9);
            EXPECT_TRUE(target.Serialize(back, kRead));
            EXPECT_TRUE(target.p == c.value.p);
            EXPECT_TRUE(target.pf == c.value.pf);
            EXPECT_TRUE(target.p2 == c.value.p2);
            EXPECT_TRUE(target.box.IsValid());
            EXPECT_TRUE(target.box.GetMin() == c.value.box.GetMin());
            EXPECT_TRUE(target.box.GetMax() == c.value.box.GetMax());
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(target.face[k] == c.value.face[k]) << "vertex " << k;
            EXPECT_TRUE(target.face.Normal() == c.value.face.Normal());
            expectSamePoints(target.line, c.value.line);
            expectSamePoints(target.linef, c.value.linef);
            expectSamePoints(target.line2d, c.value.line2d);
        }
    }
}

TEST(JsonArchive, GeometryStepsWriteTheseForms)
{
    json_value node;
    Point p(1, 2, 3);
    EXPECT_TRUE(node.serialize(kWrite, p));
    EXPECT_EQ(CompactArchiveText(node), R"({"x":1.000000,"y":2.000000,"z":3.000000})");

    // Writing a point sets its coordinates as members and leaves others, such as "id", in place.
    // The face and polyline steps below replace the whole node instead.
    json_value withOther = parsed(R"({"id":7})");
    Point2d p2(0.5, -1);
    EXPECT_TRUE(withOther.serialize(kWrite, p2));
    EXPECT_EQ(CompactArchiveText(withOther), R"({"id":7,"x":0.500000,"y":-1.000000})");

    tl::Bounds empty;
    json_value box;
    EXPECT_TRUE(box.serialize(kWrite, empty));
    EXPECT_EQ(CompactArchiveText(box), R"({"max":{"x":0.000000,"y":0.000000,"z":0.000000},)"
                                       R"("min":{"x":0.000000,"y":0.000000,"z":0.000000}})");
    // An empty box cannot be told from a box of size zero once written. Reading gives a valid box
    // at the origin, so the emptiness is lost.
    tl::Bounds back(Point(5, 5, 5), Point(6, 6, 6));
    EXPECT_TRUE(throughText(box, false).serialize(kRead, back));
    EXPECT_TRUE(back.IsValid());
    EXPECT_TRUE(back.GetSize() == Point(0, 0, 0));
    EXPECT_TRUE(back.GetMin() == Point(0, 0, 0));

    CFace2 face(Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1), Point(0, 0, -1));
    json_value faceNode = parsed(R"({"stale":1})");
    EXPECT_TRUE(faceNode.serialize(kWrite, face));
    // The four items are the three vertices followed by the normal, and the former "stale" member
    // is gone.
    EXPECT_EQ(faceNode.size(), 4);
    EXPECT_EQ(CompactArchiveText(faceNode.item(3)), R"({"x":0.000000,"y":0.000000,"z":-1.000000})");

    CPolyline2d line;
    line.Add(1, 2);
    json_value lineNode = parsed("[5,6]");
    EXPECT_TRUE(lineNode.serialize(3, line));
    EXPECT_EQ(CompactArchiveText(lineNode), R"([{"x":1.000000,"y":2.000000}])");
}

TEST(JsonArchive, PointStepReadsEachCoordinateOnItsOwn)
{
    // Coordinates go through number conversion, so the text "2" gives 2 and true gives 1.
    json_value mixed = parsed(R"({"x":1,"y":"2","z":true})");
    Point p(9, 9, 9);
    EXPECT_TRUE(mixed.serialize(kRead, p));
    EXPECT_TRUE(p == Point(1, 2, 1));

    json_value partial = parsed(R"({"x":1})");
    p = Point(9, 8, 7);
    EXPECT_FALSE(partial.serialize(kRead, p));
    // A failed point read is not undone: x has already been replaced by 1, while y and z keep
    // their old 8 and 7.
    EXPECT_TRUE(p == Point(1, 8, 7));
    // Looking up a missing coordinate on reading adds it to the node as an invalid member.
    // has_member then reports it, but the writer leaves it out, so the text is unchanged.
    EXPECT_TRUE(partial.has_member("y"));
    EXPECT_TRUE(partial.has_member("z"));
    EXPECT_FALSE(partial.get("y").is_valid());
    EXPECT_EQ(CompactArchiveText(partial), R"({"x":1})");

    json_value onlyZ = parsed(R"({"z":4})");
    Point2d q(5, 6);
    EXPECT_FALSE(onlyZ.serialize(kRead, q));
    EXPECT_TRUE(q == Point2d(5, 6));

    json_value notObject = parsed("[1,2,3]").item(0);
    p = Point(9, 8, 7);
    EXPECT_FALSE(notObject.serialize(kRead, p));
    EXPECT_TRUE(p == Point(9, 8, 7));
    // The node was the number 1. Asking it for coordinates turned it into an object, although the
    // read failed and the point kept its values.
    EXPECT_TRUE(notObject.is_object());
}

TEST(JsonArchive, PointfStepThrowsAtTheFirstUnreadableCoordinate)
{
    json_value node = parsed(R"({"x":1,"y":"a"})");
    Pointf p(9, 9, 9);
    try {
        node.serialize(kRead, p);
        ADD_FAILURE() << "no exception";
    } catch (const json_archive_error& e) {
        EXPECT_EQ(e.message(), L"Cannot Read Double");
    }
    // Coordinates are read in order: x is stored as 1, the unreadable y is left at 0, not at its
    // old 9, and z is never reached.
    EXPECT_TRUE(p == Pointf(1, 0, 9));
}

TEST(JsonArchive, BoxStepReplacesTheBoxOnlyWhenBothCornersRead)
{
    struct Case
    {
        const char* name;
        const char* node;
        bool result;
        Point min;
        Point max;
    };
    // These corners fill the box before each read and are expected back when it fails. Unlike a
    // single point, a box is never left half read.
    const Point keptMin(-5, -5, -5), keptMax(5, 5, 5);
    const std::vector<Case> cases = {
        {"corners in order",
         R"({"min":{"x":0,"y":1,"z":2},"max":{"x":3,"y":4,"z":5}})",
         true,
         {0, 1, 2},
         {3, 4, 5}},
        {"corners swapped span the same box",
         R"({"min":{"x":3,"y":4,"z":5},"max":{"x":0,"y":1,"z":2}})",
         true,
         {0, 1, 2},
         {3, 4, 5}},
        {"mixed corners",
         R"({"min":{"x":3,"y":1,"z":5},"max":{"x":0,"y":4,"z":2}})",
         true,
         {0, 1, 2},
         {3, 4, 5}},
        {"max lacks z", R"({"min":{"x":0,"y":1,"z":2},"max":{"x":3,"y":4}})", false, keptMin, keptMax},
        {"no max", R"({"min":{"x":0,"y":1,"z":2}})", false, keptMin, keptMax},
        {"not an object", R"([1,2])", false, keptMin, keptMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value node = parsed(c.node);
        tl::Bounds box(keptMin, keptMax);
        // The corners are sorted per axis, so the names min and max in the text do not bind. Mixed
        // corners (3, 1, 5) and (0, 4, 2) give min (0, 1, 2) and max (3, 4, 5).
        EXPECT_EQ(node.serialize(kRead, box), c.result);
        EXPECT_TRUE(box.IsValid());
        EXPECT_TRUE(box.GetMin() == c.min);
        EXPECT_TRUE(box.GetMax() == c.max);
    }
}

TEST(JsonArchive, FaceStepNeedsFourReadableItems)
{
    const CFace2 kept(Point(1, 2, 3), Point(4, 5, 6), Point(7, 8, 9), Point(0, 1, 0));
    const auto same = [](const CFace2& a, const CFace2& b) {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a.Normal() == b.Normal();
    };
    const std::string p0 = R"({"x":1,"y":0,"z":0})", p1 = R"({"x":0,"y":1,"z":0})",
                      p2 = R"({"x":0,"y":0,"z":1})", n = R"({"x":0,"y":0,"z":-1})";
    const CFace2 read(Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1), Point(0, 0, -1));

    struct Case
    {
        const char* name;
        std::string node;
        // There are two kinds of failure: too few items or a node that is no array returns false,
        // while an item with an unreadable coordinate throws.
        bool throws;
        bool result;
        // The face changes only when the step returns true. Items are read before it is replaced,
        // so even a bad fifth item, which would not be used, keeps the old face.
        bool replaced;
    };
    const std::vector<Case> cases = {
        {"four items", "[" + p0 + "," + p1 + "," + p2 + "," + n + "]", false, true, true},
        {"a fifth item is read and ignored", "[" + p0 + "," + p1 + "," + p2 + "," + n + "," + p0 + "]", false,
         true, true},
        {"points as arrays are not points of this form", "[[1,0,0],[0,1,0],[0,0,1],[0,0,-1]]", true, false,
         false},
        {"three items", "[" + p0 + "," + p1 + "," + p2 + "]", false, false, false},
        {"empty array", "[]", false, false, false},
        {"an object", "{" + std::string(R"("a":1)") + "}", false, false, false},
        {"an unreadable coordinate", "[" + p0 + "," + R"({"x":0,"y":{},"z":0})" + "," + p2 + "," + n + "]",
         true, false, false},
        {"an unreadable fifth item", "[" + p0 + "," + p1 + "," + p2 + "," + n + ",{}]", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value node = parsed(c.node);
        CFace2 face = kept;
        // When a case throws there is no return value, so its result column is not checked.
        if (c.throws) {
            EXPECT_THROW(node.serialize(kRead, face), json_archive_error);
        } else {
            EXPECT_EQ(node.serialize(kRead, face), c.result);
        }
        EXPECT_TRUE(same(face, c.replaced ? read : kept));
    }
}

TEST(JsonArchive, PolylineStepsStopAtTheFirstUnreadableItem)
{
    // The middle item lacks y, while the third is readable. The third must not appear in any
    // result.
    const std::string lacksY = R"([{"x":1,"y":2,"z":3},{"x":4,"z":6},{"x":7,"y":8,"z":9}])";

    CPolyline line;
    line.AddPoint(9, 9, 9);
    EXPECT_FALSE(parsed(lacksY).serialize(kRead, line));
    // The old point is gone and the one read before the bad item stays, so a failed read leaves a
    // shortened line.
    ASSERT_EQ(line.Size(), 1);
    EXPECT_TRUE(line[0] == Point(1, 2, 3));

    CPolylinef linef;
    // The float line throws where the double line returns false, but it too keeps the points read
    // before that.
    EXPECT_THROW(parsed(lacksY).serialize(kRead, linef), json_archive_error);
    ASSERT_EQ(linef.Size(), 1);
    EXPECT_TRUE(linef[0] == Pointf(1, 2, 3));

    CPolyline2d line2d;
    EXPECT_FALSE(parsed(R"([{"x":1,"y":2},{"x":4},{"x":7,"y":8}])").serialize(kRead, line2d));
    ASSERT_EQ(line2d.Size(), 1);
    EXPECT_TRUE(line2d[0] == Point2d(1, 2));

    struct Case
    {
        const char* name;
        const char* node;
        bool result;
    };
    const std::vector<Case> cases = {
        {"empty array", "[]", true},
        {"an object", R"({"x":1,"y":2,"z":3})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline l;
        l.AddPoint(9, 9, 9);
        CPolylinef lf;
        lf.AddPoint(9, 9, 9);
        CPolyline2d l2;
        l2.AddPoint(9, 9);
        EXPECT_EQ(parsed(c.node).serialize(kRead, l), c.result);
        EXPECT_EQ(parsed(c.node).serialize(kRead, lf), c.result);
        EXPECT_EQ(parsed(c.node).serialize(kRead, l2), c.result);
        // The lines are emptied in both cases. A node that is no array returns false, yet the old
        // points are already lost.
        EXPECT_EQ(l.Size(), 0);
        EXPECT_EQ(lf.Size(), 0);
        EXPECT_EQ(l2.Size(), 0);
    }
}

TEST(JsonArchive, ConvertersWriteGeometryNodes)
{
    struct Case
    {
        const char* name;
        // The node is made by a json_value constructor that takes the geometry directly, without a
        // direction or a step.
        json_value node;
        std::string text;
    };
    CPolylinef linef(Pointf(1, 2, 3), Pointf(0.5f, 0, -1));
    const std::vector<Case> cases = {
        {"point", json_value(Point(1, 2, 3)), R"({"x":1.000000,"y":2.000000,"z":3.000000})"},
        {"float point", json_value(Pointf(0.5f, -0.25f, 8)), R"({"x":0.500000,"y":-0.250000,"z":8.000000})"},
        {"2-D point", json_value(Point2d(-1, 4)), R"({"x":-1.000000,"y":4.000000})"},
        {"float polyline", json_value(linef),
         R"([{"x":1.000000,"y":2.000000,"z":3.000000},{"x":0.500000,"y":0.000000,"z":-1.000000}])"},
        {"empty float polyline", json_value(CPolylinef()), "[]"},
        {"box", json_value(tl::Bounds(Point(1, 2, 3), Point(0, 5, 1))),
         R"({"max":{"x":1.000000,"y":5.000000,"z":3.000000},"min":{"x":0.000000,"y":2.000000,"z":1.000000}})"},
        {"empty box", json_value(tl::Bounds()),
         R"({"max":{"x":0.000000,"y":0.000000,"z":0.000000},"min":{"x":0.000000,"y":0.000000,"z":0.000000}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompactArchiveText(c.node), c.text);
    }
}

TEST(JsonArchive, FaceConverterScalesVerticesInFloatButNotTheNormal)
{
    const CFace2 face(Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1), Point(0, 0, 1));
    const json_value node(face, 25.4);
    ASSERT_TRUE(node.is_array());
    ASSERT_EQ(node.size(), 4);
    // The scale is narrowed to float before it is applied, giving about 25.3999996 instead of
    // 25.4. The expected vertices have to be built the same way.
    const double scaled = double(25.4f);
    // The last entry is the normal. It is a direction, so it stays (0, 0, 1) while the vertices
    // are scaled.
    const Point want[4] = {{scaled, 0, 0}, {0, scaled, 0}, {0, 0, scaled}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Point p;
        // The node is read directly from memory. Going through text would round to six decimals
        // and hide the float scaling.
        EXPECT_TRUE(node.item(i).get_point(p));
        EXPECT_TRUE(p == want[i]);
    }
}

TEST(JsonArchive, GetPointReadsArraysAndObjects)
{
    struct Case
    {
        const char* name;
        const char* node;
        bool result;
        Point point;
    };
    // Failure has two outcomes. An array or object that does not yield a point sets the target to
    // zero, while a string, number or null leaves this value alone.
    const Point unchanged(9, 8, 7);
    const std::vector<Case> cases = {
        {"array", "[1,2,3]", true, {1, 2, 3}},
        {"array with a fourth item", "[1,2,3,4]", true, {1, 2, 3}},
        {"array with converted items", R"(["1.5",true,-2])", true, {1.5, 1, -2}},
        {"object", R"({"z":3,"x":1,"y":2.5,"w":0})", true, {1, 2.5, 3}},
        {"object lacking z", R"({"x":1,"y":2})", false, {0, 0, 0}},
        {"object with an unreadable member", R"({"x":1,"y":[],"z":3})", false, {0, 0, 0}},
        {"short array", "[1,2]", false, {0, 0, 0}},
        {"empty array", "[]", false, {0, 0, 0}},
        {"array with an object item", "[1,{},3]", false, {0, 0, 0}},
        {"string", R"("1,2,3")", false, unchanged},
        {"number", "5", false, unchanged},
        {"null", "null", false, unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The document is const, so reading goes through get() and cannot add missing members as
        // the serialize steps do.
        const json_value doc = parsed(std::string("{\"v\":") + c.node + "}");
        const std::string before = CompactArchiveText(doc);
        Point p = unchanged;
        EXPECT_EQ(doc.get("v").get_point(p), c.result);
        EXPECT_TRUE(p == c.point);
        Pointf pf{unchanged};
        EXPECT_EQ(doc.get("v").get_point(pf), c.result);
        EXPECT_TRUE(pf == Pointf(c.point));
        EXPECT_EQ(CompactArchiveText(doc), before);
    }
    Pointf narrowed;
    // The double 0.1 from the text is narrowed to the nearest float, which is 0.1f.
    EXPECT_TRUE(parsed("[0.1,0,0]").get_point(narrowed));
    EXPECT_EQ(narrowed.x, 0.1f);
}

TEST(JsonArchive, GetPointsSkipsItemsThatAreNotPoints)
{
    CPolylinef line(Pointf(9, 9, 9), Pointf(8, 8, 8));
    // Items that are no points are passed over without failing the call. Of the five here the
    // first and third remain, and they replace the two points the line had.
    EXPECT_TRUE(parsed(R"([{"x":1,"y":2,"z":3},{"x":"q"},[4,5,6],7,[1]])").get_points(line));
    ASSERT_EQ(line.Size(), 2);
    EXPECT_TRUE(line[0] == Pointf(1, 2, 3));
    EXPECT_TRUE(line[1] == Pointf(4, 5, 6));

    // A node that is no array returns false and keeps the old line, unlike the polyline step of
    // serialize, which empties it.
    EXPECT_FALSE(parsed(R"({"x":1,"y":2,"z":3})").get_points(line));
    EXPECT_EQ(line.Size(), 2);
    EXPECT_TRUE(parsed("[]").get_points(line));
    EXPECT_EQ(line.Size(), 0);

    const CPolylinef source(Pointf(1.5f, 2, 3), Pointf(-4, 0.25f, 6));
    CPolylinef back;
    EXPECT_TRUE(throughText(json_value(source), false).get_points(back));
    expectSamePoints(back, source);
}

// A false result does not mean the box is unchanged. With any object the box is rebuilt and an
// unreadable corner counts as the origin; only a node that is no object leaves it alone.
TEST(JsonArchive, GetBoundsAlwaysRebuildsTheBoxFromAnObject)
{
    struct Case
    {
        const char* name;
        const char* node;
        bool result;
        bool valid;
        Point min;
        Point max;
    };
    const Point keptMin(-5, -5, -5), keptMax(5, 5, 5);
    const std::vector<Case> cases = {
        {"object corners",
         R"({"min":{"x":1,"y":2,"z":3},"max":{"x":4,"y":5,"z":6}})",
         true,
         true,
         {1, 2, 3},
         {4, 5, 6}},
        {"array corners, swapped", R"({"min":[4,5,6],"max":[1,2,3]})", true, true, {1, 2, 3}, {4, 5, 6}},
        {"missing max counts as the origin", R"({"min":[1,2,3]})", false, true, {0, 0, 0}, {1, 2, 3}},
        {"unreadable min counts as the origin",
         R"({"min":[1,2],"max":[-1,-2,-3]})",
         false,
         true,
         {-1, -2, -3},
         {0, 0, 0}},
        {"empty object", "{}", false, true, {0, 0, 0}, {0, 0, 0}},
        {"not an object", "[[1,2,3],[4,5,6]]", false, true, keptMin, keptMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tl::Bounds box(keptMin, keptMax);
        // With min [1,2,3] and no max, the box spans the origin and (1, 2, 3). The given min
        // therefore ends up as the upper corner.
        EXPECT_EQ(parsed(c.node).get_bounds(box), c.result);
        EXPECT_EQ(box.IsValid(), c.valid);
        EXPECT_TRUE(box.GetMin() == c.min);
        EXPECT_TRUE(box.GetMax() == c.max);
    }

    tl::Bounds back;
    const tl::Bounds source(Point(-1.5, 2, 0), Point(3, 4.25, 7));
    EXPECT_TRUE(throughText(json_value(source), true).get_bounds(back));
    EXPECT_TRUE(back.GetMin() == source.GetMin());
    EXPECT_TRUE(back.GetMax() == source.GetMax());
}

} // namespace
