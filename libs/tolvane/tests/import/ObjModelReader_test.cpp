/*
 * Checks how OBJ-style text becomes an ObjModel and how that model becomes mesh objects. Reading
 * is tested at three depths: ReadObjLine splits a stream into lines, ParseObjLine applies one line
 * to a model, and ReadObjModel takes a whole file. BuildObjPolygonModel is then run on models read
 * the same way. Indices count from 1 in the text and from 0 in the model, so "f 1 2 3" is expected
 * as {0, 1, 2}. ParseObjLine needs the same ObjCurrentGroup handed in from line to line, because a
 * face or polyline goes to the group that an earlier line selected.
 */
#include "tolvane/import/ObjModelReader.h"

#include "tolvane/model/PolygonModel2.h"
#include "tolvane/model/PolygonObject.h"

#include "core/test_locale.h"
#include "core/test_temp.h"

#include "tl/core/file_utils.h"
#include "tl/core/str.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kObjDataDir = TEST_DATA_DIR;

using Triangles = std::vector<std::array<int32_t, 3>>;
using Polylines = std::vector<std::vector<int32_t>>;

// Corners keep their stored order, so a comparison also checks the winding: {0, 1, 2} and {2, 1,
// 0} count as different triangles.
Triangles trianglesOf(const ObjGroup& g)
{
    Triangles out;
    for (const IndexTriangle& t : g.triangles) out.push_back({t.a, t.b, t.c});
    return out;
}

// Comparing the whole list checks number, order and spelling of the groups at once. Tests do this
// with ASSERT_EQ before they index m.groups, so that a missing group ends the test instead of
// reading past the end.
std::vector<std::string> groupNames(const ObjModel& m)
{
    std::vector<std::string> names;
    for (const ObjGroup& g : m.groups) names.push_back(g.name);
    return names;
}

// EXPECT is used because gtest's fatal ASSERT macros can only stand in functions returning void.
// After a failed write the path is still returned, and the test goes on with whatever lies there.
std::string tempModel(const std::string& name, const std::string& text)
{
    const std::string path = tl::test::TempPath(name).string();
    EXPECT_TRUE(writeFile(toWide(path), text));
    return path;
}

// Goes through a real file, so the text passes line splitting, line parsing and group selection
// together. A failed read is recorded as a test failure, but the model is returned all the same.
ObjModel readText(const std::string& name, const std::string& text)
{
    ObjModel m;
    EXPECT_TRUE(ReadObjModel(m, tempModel(name, text)));
    return m;
}

// Holds the expected content of model_good.tlq in one place, so that the plain test and the locale
// test demand identical values. A failing ASSERT in here leaves only this function; the calling
// test continues.
void expectGoodModel(const ObjModel& m)
{
    EXPECT_EQ(m.vertices, (std::vector<Point>{
                              {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}, {-0.25, 0.75, 2}}));
    ASSERT_EQ(groupNames(m), (std::vector<std::string>{"DEFAULT", "top"}));
    // v, v/vt, v//vn and v/vt/vn references read alike; of the quad only
    // its first triangle is kept; a comment after a face is ignored.
    EXPECT_EQ(trianglesOf(m.groups[0]), (Triangles{{0, 1, 2}, {0, 2, 3}, {2, 3, 4}}));
    // The closed outline is stored as it is written, with its first index repeated at the end.
    EXPECT_EQ(m.groups[0].polylines, (Polylines{{0, 1, 2, 3, 0}}));
    EXPECT_EQ(trianglesOf(m.groups[1]), (Triangles{{0, 1, 4}, {1, 2, 4}, {3, 0, 4}}));
    EXPECT_EQ(m.groups[1].polylines, (Polylines{{4, 5}}));
}

TEST(ObjModelReaderTest, ReadsVerticesGroupsFacesAndPolylines)
{
    ObjModel m;
    m.vertices.push_back({9, 9, 9}); // emptied first
    ASSERT_TRUE(ReadObjModel(m, kObjDataDir + "/model_good.tlq"));
    expectGoodModel(m);
}

TEST(ObjModelReaderTest, NumbersIgnoreTheProcessLocale)
{
    // The guard lives to the end of the test, so both the sample file and the short text below are
    // read under the comma locale. Without the check on active() the test could pass under an
    // ordinary locale and prove nothing.
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    ObjModel m;
    ASSERT_TRUE(ReadObjModel(m, kObjDataDir + "/model_good.tlq"));
    expectGoodModel(m);
    // A decimal comma is not a separator in the file: such a line is skipped.
    const ObjModel comma = readText("comma.tlq", "v 0,5 1 2\nv 0.5 1 2\n");
    // One vertex is left, from the second line. Had "0,5" been read as 0 and 5, or as one half,
    // the first line would have added another.
    EXPECT_EQ(comma.vertices, (std::vector<Point>{{0.5, 1, 2}}));
}

TEST(ObjModelReaderTest, AnyLineEndReadsAlike)
{
    ObjModel m;
    ASSERT_TRUE(ReadObjModel(m, kObjDataDir + "/model_crlf.tlq"));
    EXPECT_EQ(m.vertices.size(), 3u);
    ASSERT_EQ(m.groups.size(), 1u);
    EXPECT_EQ(trianglesOf(m.groups[0]), (Triangles{{0, 1, 2}}));
    EXPECT_EQ(m.groups[0].polylines, (Polylines{{0, 1}}));

    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    // A line end closes a line and does not open a new one, so "a\nb\n" gives two lines, not
    // three. In "a\r\r\nb" the first CR ends "a" by itself and the following CR LF ends an empty
    // line.
    const std::vector<Case> cases = {
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"lone CR", "a\rb", {"a", "b"}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"empty lines", "\n\na", {"", "", "a"}},
        {"no end on the last line", "a\nlast", {"a", "last"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        std::vector<std::string> lines;
        // The same string serves every call, so ReadObjLine has to replace its content. Text left
        // over from "a" would show up in the empty line of the CR CR LF case.
        std::string line;
        while (ReadObjLine(in, line)) lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        // Once the stream is used up, a further call must report the end again and not hand out an
        // empty line.
        EXPECT_FALSE(ReadObjLine(in, line));
    }
}

TEST(ObjModelReaderTest, JunkLinesAreSkippedWithoutStoppingTheReading)
{
    ObjModel m;
    ASSERT_TRUE(ReadObjModel(m, kObjDataDir + "/model_junk.tlq"));
    EXPECT_EQ(m.vertices.size(), 6u);
    ASSERT_EQ(groupNames(m), (std::vector<std::string>{"DEFAULT", "ok_name:1"}));
    EXPECT_TRUE(m.groups[0].triangles.empty());
    EXPECT_TRUE(m.groups[0].polylines.empty());
    // Two equal triangles are expected: reading does not remove repeated faces.
    EXPECT_EQ(trianglesOf(m.groups[1]), (Triangles{{0, 1, 2}, {0, 1, 2}}));
    EXPECT_EQ(m.groups[1].polylines, (Polylines{{0, 1, 2}}));
}

TEST(ObjModelReaderTest, LineCases)
{
    struct Case
    {
        const char* name;
        std::string line;
        size_t vertices; // after three vertices were read
        Triangles triangles;
        Polylines polylines;
    };
    // A vertex line is taken whole or not at all, whereas a polyline drops its bad entries and
    // keeps the rest. In "l 3 junk 0 -1 +2 1/1 4 99999999999" the entries 3, +2 and 1/1 survive as
    // {2, 1, 0}; 0 and -1 are below the first index and 4 is beyond the three vertices. If no
    // entry survives, as in "l 0 4 -2", no polyline is added. A face needs three valid references
    // at its start, and relative indices such as -1 are not supported.
    const std::vector<Case> cases = {
        {"comment", "# f 1 2 3", 3, {}, {}},
        {"normal", "vn 0 0 1", 3, {}, {}},
        {"texture coordinate", "vt 0.5 0.5", 3, {}, {}},
        {"vertex with exponent and signs", "V +1E2 -.5 3e-1", 4, {}, {}},
        {"vertex with a comment after it", "v 1 2 3 # note", 3, {}, {}},
        {"vertex of letters", "v e e e", 3, {}, {}},
        {"vertex of signs", "v - + .", 3, {}, {}},
        {"vertex with two signs", "v +-1 0 0", 3, {}, {}},
        {"vertex out of range", "v 1e999 0 0", 3, {}, {}},
        {"vertex underflowing", "v 1e-999 0 0", 3, {}, {}},
        {"face with padding", "  f   1\t2  3  ", 3, {{0, 1, 2}}, {}},
        {"face with slash tail", "f 1 2 /", 3, {}, {}},
        {"face with empty reference", "f 1 2 /3", 3, {}, {}},
        {"face with missing third", "f 1 2 x", 3, {}, {}},
        {"face index 0", "f 0 1 2", 3, {}, {}},
        {"face beyond the vertices", "f 1 2 4", 3, {}, {}},
        {"face overflowing", "f 1 2 99999999999999999999", 3, {}, {}},
        {"face at the int limit", "f 1 2 2147483648", 3, {}, {}},
        {"relative face", "f -1 -2 -3", 3, {}, {}},
        {"upper-case face", "F 3 2 1", 3, {{2, 1, 0}}, {}},
        {"polyline mixed", "l 3 junk 0 -1 +2 1/1 4 99999999999", 3, {}, {{2, 1, 0}}},
        {"polyline out of range", "l 0 4 -2", 3, {}, {}},
        {"polyline of one", "L 2", 3, {}, {{1}}},
        {"unknown line", "usemtl steel", 3, {}, {}},
        {"binary bytes", std::string("\0\xff\xfe f 1 2 3", 10), 3, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjModel m;
        // With three vertices, 1 to 3 are the valid references and 4 is the first one beyond. Each
        // case starts from a fresh model, so nothing carries over from the line before.
        m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        m.groups.push_back(ObjGroup{"DEFAULT", {}, {}});
        // No "g" line is parsed here, so the fresh state must lead to the existing DEFAULT group.
        ObjCurrentGroup current;
        ParseObjLine(m, current, c.line);
        EXPECT_EQ(m.vertices.size(), c.vertices);
        EXPECT_EQ(trianglesOf(m.groups[0]), c.triangles);
        EXPECT_EQ(m.groups[0].polylines, c.polylines);
    }
}

TEST(ObjModelReaderTest, GroupLinesSelectOrAppendGroups)
{
    // A name of two words makes the "g" line invalid, and the group chosen before it stays
    // current: "f 2 3 1" therefore lands in "first" as {1, 2, 0}. The keyword may be upper case
    // and the name padded with blanks, but names themselves are case-sensitive, so "First" becomes
    // a fourth, empty group.
    const ObjModel m = readText("groups.tlq", "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                              "g first\nf 1 2 3\n"
                                              "g second\nf 3 2 1\n"
                                              "g first\nl 1 2\n"
                                              "g two words\nf 2 3 1\n"
                                              "G  DEFAULT  \nf 1 3 2\n"
                                              "g First\n");
    ASSERT_EQ(groupNames(m), (std::vector<std::string>{"DEFAULT", "first", "second", "First"}));
    EXPECT_EQ(trianglesOf(m.groups[0]), (Triangles{{0, 2, 1}}));
    EXPECT_EQ(trianglesOf(m.groups[1]), (Triangles{{0, 1, 2}, {1, 2, 0}}));
    EXPECT_EQ(m.groups[1].polylines, (Polylines{{0, 1}}));
    EXPECT_EQ(trianglesOf(m.groups[2]), (Triangles{{2, 1, 0}}));

    // Only vertices: the empty default group.
    const ObjModel only = readText("only_vertices.tlq", "v 1 2 3\nv 4 5 6");
    // The last line has no line end and must still give its vertex.
    EXPECT_EQ(only.vertices, (std::vector<Point>{{1, 2, 3}, {4, 5, 6}}));
    ASSERT_EQ(groupNames(only), std::vector<std::string>{"DEFAULT"});
    EXPECT_TRUE(only.groups[0].triangles.empty());
}

TEST(ObjModelReaderTest, ManyGroupsKeepTheirOrderOfFirstAppearance)
{
    // Groups come back in later lines in any order; each keeps the number of
    // its first appearance and collects the faces of all its lines.
    constexpr int kGroups = 3000;
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < kGroups; ++i) text += "g n" + std::to_string(i) + "\nf 1 2 3\n";
    // Walks backwards in steps of 7 from n2999 over n2992 down to n3, so the groups are selected
    // again in an order unlike that of their first appearance.
    for (int i = kGroups - 1; i >= 0; i -= 7) text += "g n" + std::to_string(i) + "\nf 3 2 1\n";
    text += "g DEFAULT\nl 1 2\n";
    const ObjModel m = readText("many_groups.tlq", text);
    ASSERT_EQ(m.groups.size(), static_cast<size_t>(kGroups) + 1);
    EXPECT_EQ(m.groups[0].polylines, (Polylines{{0, 1}}));
    for (int i = 0; i < kGroups; ++i) {
        SCOPED_TRACE(i);
        // Group n0 sits at index 1, because DEFAULT comes first.
        const ObjGroup& g = m.groups[static_cast<size_t>(i) + 1];
        ASSERT_EQ(g.name, "n" + std::to_string(i));
        // Mirrors the backward loop above: n2992 gives 7 % 7 == 0 and was visited twice, n2998
        // gives 1 and was not.
        const bool revisited = (kGroups - 1 - i) % 7 == 0;
        EXPECT_EQ(trianglesOf(g), revisited ? (Triangles{{0, 1, 2}, {2, 1, 0}}) : (Triangles{{0, 1, 2}}));
    }

    // Lines handed in one by one to a model that already has groups find
    // those groups rather than adding a second group of the same name.
    ObjModel prepared;
    prepared.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    prepared.groups = {ObjGroup{"DEFAULT", {}, {}}, ObjGroup{"old", {}, {}}};
    // One object for all the lines below, since it carries the selected group from a "g" line to
    // the lines after it.
    ObjCurrentGroup current;
    for (const char* line :
         {"g new", "f 1 2 3", "g old", "f 3 2 1", "g DEFAULT", "f 2 3 1", "g new", "l 1 3"})
        ParseObjLine(prepared, current, line);
    ASSERT_EQ(groupNames(prepared), (std::vector<std::string>{"DEFAULT", "old", "new"}));
    EXPECT_EQ(trianglesOf(prepared.groups[0]), (Triangles{{1, 2, 0}}));
    EXPECT_EQ(trianglesOf(prepared.groups[1]), (Triangles{{2, 1, 0}}));
    EXPECT_EQ(trianglesOf(prepared.groups[2]), (Triangles{{0, 1, 2}}));
    EXPECT_EQ(prepared.groups[2].polylines, (Polylines{{0, 2}}));
}

TEST(ObjModelReaderTest, VeryLongLinesAreReadWhole)
{
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // A vertex whose last coordinate lies past the first 1,024 characters.
    text += "v 1 1 " + std::string(300000, ' ') + "1\n";
    // A number too large for a double is still no vertex.
    text += "v " + std::string(200000, '1') + " 0 0\n";
    const std::string longName(200000, 'a');
    text += "g " + longName + "\n";
    // However many references follow, a face line yields a single triangle from its first three,
    // here {0, 1, 2}.
    std::string face = "f 1 2 3";
    while (face.size() < 500000) face += " 1/1/1";
    text += face + "\n";
    std::string polyline = "l";
    // Entries alternate between 2 and 1 with uneven spacing, so the stored indices must run 1, 0,
    // 1, 0 and so on.
    for (int i = 0; i < 100000; ++i) polyline += (i % 2 ? " 1" : "    2");
    text += polyline + "\n";
    // References of a face padded or spaced out past 1,024 characters.
    text += "f " + std::string(2000, '0') + "1 2 4\n";
    // "f 4 " and the blanks fill 1,023 characters, which makes the 3 the 1,024th and puts the last
    // reference beyond it.
    text += "f 4 " + std::string(1019, ' ') + "3 2\n";
    // Here the zeros end exactly at character 1,024 and the 4 comes next. A reader that stopped
    // there would see index 0 and drop the face.
    text += "f 1 2 " + std::string(1018, '0') + "4\n";
    // The name has to match in full length to find the earlier group again; otherwise a third
    // group would appear.
    text += "g " + longName + "\nf 4 1 2\n";
    const ObjModel m = readText("long_lines.tlq", text);
    EXPECT_EQ(m.vertices, (std::vector<Point>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}));
    ASSERT_EQ(groupNames(m), (std::vector<std::string>{"DEFAULT", longName}));
    EXPECT_TRUE(m.groups[0].triangles.empty());
    // The order is that of the lines: the long face, the three padded ones, and the face added
    // after the group was selected again.
    EXPECT_EQ(trianglesOf(m.groups[1]), (Triangles{{0, 1, 2}, {0, 1, 3}, {3, 2, 1}, {0, 1, 3}, {3, 0, 1}}));
    ASSERT_EQ(m.groups[1].polylines.size(), 1u);
    EXPECT_EQ(m.groups[1].polylines[0].size(), 100000u);
    EXPECT_EQ(m.groups[1].polylines[0][0], 1);
    EXPECT_EQ(m.groups[1].polylines[0][1], 0);
}

TEST(ObjModelReaderTest, FileThatCannotBeReadGivesAnEmptyModelAndFalse)
{
    // The second path is the data directory itself, a name that exists but holds no lines to read.
    for (const std::string& path : {kObjDataDir + "/no_such_model.tlq", kObjDataDir}) {
        SCOPED_TRACE(path);
        ObjModel m;
        m.vertices.push_back({1, 2, 3});
        m.groups.push_back(ObjGroup{"old", {}, {}});
        EXPECT_FALSE(ReadObjModel(m, path));
        EXPECT_TRUE(m.vertices.empty());
        // A failed read leaves no groups at all, not even DEFAULT. The empty file below is a
        // successful read and does get its DEFAULT group.
        EXPECT_TRUE(m.groups.empty());
    }
    const ObjModel empty = readText("empty.tlq", "");
    EXPECT_TRUE(empty.vertices.empty());
    EXPECT_EQ(groupNames(empty), std::vector<std::string>{"DEFAULT"});
}

TEST(BuildObjPolygonModelTest, EachGroupWithFacesBecomesAMeshObject)
{
    // Vertices 1, 3 and 5 lie on the line x = y, so the third face has no area. It is still kept
    // as a triangle, with a zero normal.
    const ObjModel m = readText("build.tlq", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 2 0\n"
                                             "f 1 2 3\nf 1 3 2\nf 1 3 5\n"
                                             "l 1 2 3 4 1\nl 1 2\n"
                                             "g lines\nl 1 2 3\n"
                                             "g second\nf 1 2 4\n");
    const std::shared_ptr<CPolygonModel2> model = BuildObjPolygonModel(m);
    ASSERT_TRUE(model);
    const auto objects = model->GetObjects();
    ASSERT_EQ(objects.size(), 2u); // the group of polylines only adds nothing
    const tlPolygonObject& first = *objects[0];
    EXPECT_EQ(first.GetType(), tlPolygonObject::TYPE_NORMAL);
    ASSERT_EQ(first.GetTriangleCount(), 3);
    struct Case
    {
        const char* name;
        int triangle;
        Pointf normal;
    };
    const Case cases[] = {
        {"counter-clockwise from +Z", 0, Pointf(0, 0, 1)},
        {"clockwise from +Z", 1, Pointf(0, 0, -1)},
        {"collinear corners", 2, Pointf(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pointf n = first.GetTriangle(c.triangle).Normal();
        EXPECT_FLOAT_EQ(n.x, c.normal.x);
        EXPECT_FLOAT_EQ(n.y, c.normal.y);
        EXPECT_FLOAT_EQ(n.z, c.normal.z);
    }
    // "l 1 2 3 4 1" ends on its first index and becomes a closed loop, which keeps the repeated
    // point and so has 5 points. "l 1 2" stays an open chain.
    ASSERT_EQ(first.GetClosedLoops().size(), 1u);
    EXPECT_EQ(first.GetClosedLoops()[0].Size(), 5);
    ASSERT_EQ(first.GetOpenChains().size(), 1u);
    EXPECT_EQ(first.GetOpenChains()[0].Size(), 2);
    EXPECT_EQ(objects[1]->GetTriangleCount(), 1);
    EXPECT_TRUE(objects[1]->GetClosedLoops().empty() && objects[1]->GetOpenChains().empty());
}

TEST(BuildObjPolygonModelTest, NoFaceGivesNoModel)
{
    // Polylines by themselves are not enough for a model; the result is null.
    EXPECT_FALSE(BuildObjPolygonModel(readText("noface.tlq", "v 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 2 3\n")));
    // Cut off inside its vertex list: the faces name vertices it never got.
    EXPECT_FALSE(BuildObjPolygonModel(readText("cut.tlq", "v 0 0 0\nv 1 0 0\nf 1 2 3\n")));
    // A default-made ObjModel has no groups, unlike one read from a file.
    EXPECT_FALSE(BuildObjPolygonModel(ObjModel()));
}

} // namespace
