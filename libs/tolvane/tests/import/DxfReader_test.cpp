#include "tolvane/import/DxfReader.h"
#include "tolvane/import/PolylineJoin.h"

#include "core/test_locale.h"
#include "core/test_temp.h"
#include "import/dxf_fixtures.h"

#include "tl/core/file_utils.h"
#include "tl/core/str.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using dxftest::Group;

const std::string kDxfDataDir = TEST_DATA_DIR;

std::wstring dxfDataFile(const std::string& name)
{
    return toWide(kDxfDataDir + "/" + name);
}

// 1-based number of the first line of the file that equals `text`.
int lineOf(const std::string& name, const std::string& text)
{
    std::ifstream in(kDxfDataDir + "/" + name);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        if (trimmed(line) == text) return n;
    return -1;
}

std::vector<std::string> layerNames(const DxfReader& reader)
{
    std::vector<std::string> names;
    for (const DxfEntity& e : reader.Layers()) names.push_back(e.layer);
    return names;
}

std::vector<Point> pointsOf(const CPolyline& p)
{
    std::vector<Point> out;
    for (int i = 0; i < p.Size(); ++i) out.push_back(p[i]);
    return out;
}

void expectEntityFixture(const DxfReader& reader)
{
    EXPECT_TRUE(reader.UnitsKnown());
    EXPECT_TRUE(reader.IsMetric());
    EXPECT_EQ(reader.UnitScale(), 1.0);
    ASSERT_EQ(layerNames(reader), (std::vector<std::string>{"Outline", "Curves", "Marks", "", "0"}));

    const DxfEntity& outline = reader.Layers()[0];
    ASSERT_EQ(outline.polylines.size(), 3u);
    EXPECT_EQ(pointsOf(outline.polylines[0]), (std::vector<Point>{{0, 0, 0}, {10, 0, 0}}));
    EXPECT_EQ(pointsOf(outline.polylines[1]),
              (std::vector<Point>{{0, 30, 0}, {10, 30, 0}, {10, 40, 0}, {0, 40, 0}, {0, 30, 0}}));
    EXPECT_EQ(pointsOf(outline.polylines[2]),
              (std::vector<Point>{{50, 0, 0}, {60, 0, 0}, {60, 10, 0}, {50, 0, 0}}));

    const DxfEntity& marks = reader.Layers()[2];
    EXPECT_EQ(marks.points, (std::vector<Point>{{1.5, 2.5, 0}}));
    EXPECT_TRUE(marks.polylines.empty());
    for (size_t i : {3u, 4u}) {
        EXPECT_TRUE(reader.Layers()[i].polylines.empty());
        EXPECT_TRUE(reader.Layers()[i].points.empty());
    }

    ASSERT_EQ(reader.Blocks().size(), 1u);
    const DxfEntity& block = reader.Blocks()[0];
    EXPECT_EQ(block.name, "Bolt");
    EXPECT_EQ(block.handle, "1F");
    EXPECT_EQ(block.basePoint, Point(1, 2, 0));
    EXPECT_EQ(block.line, lineOf("drawing_entities.dxf", "1F") - 1);
    ASSERT_EQ(block.polylines.size(), 1u);
    EXPECT_EQ(pointsOf(block.polylines[0]), (std::vector<Point>{{0, 0, 0}, {5, 5, 0}}));

    // The INSERT's message carries the line of the entity after it.
    ASSERT_EQ(reader.Errors().size(), 1u);
    const int textLine = lineOf("drawing_entities.dxf", "TEXT") - 1;
    EXPECT_EQ(reader.Errors()[0], L"LINE " + std::to_wstring(textLine) + L": INSERT BLOCK NOT IMPLEMENTED");
    EXPECT_TRUE(reader.Messages().empty());
}

// The outlines of a drawing as the 2-D extrusion takes them: each layer's
// polylines simplified, sorted by whether they close, and joined.
struct Outlines
{
    bool read = false;
    std::vector<CPolyline> closed;
    std::vector<CPolyline> open;
    size_t points = 0;
    std::vector<std::wstring> errors;
    std::vector<std::wstring> messages;
};

Outlines outlinesOf(const std::string& name)
{
    Outlines out;
    DxfReader reader(true);
    out.read = reader.Read(dxfDataFile(name));
    const double tolerance = reader.Tolerance();
    for (const DxfEntity& layer : reader.Layers()) {
        std::vector<CPolyline> closed, open;
        for (CPolyline p : layer.polylines) {
            p.Simplify(tolerance / 5.0);
            (p.Front().DistanceXY(p.Back()) < 1e-5 ? closed : open).push_back(std::move(p));
        }
        JoinPolylines(open, closed, 0.001);
        out.closed.insert(out.closed.end(), closed.begin(), closed.end());
        out.open.insert(out.open.end(), open.begin(), open.end());
        out.points += layer.points.size();
    }
    out.errors = reader.Errors();
    out.messages = reader.Messages();
    return out;
}

TEST(DxfReaderTest, DrawingsFromOtherProgramsGiveTheirOutlines)
{
    struct Case
    {
        const char* name;
        const char* file;
        size_t closed;
        size_t open;
        size_t points;
        std::vector<std::wstring> messages;
        tl::Bounds firstBox;
    };
    const std::vector<Case> cases = {
        // Circle, arc closed by a line, ellipse and point, none with code 30.
        {"2-D entities without z", "drawing_2d_no_z.dxf", 3, 0, 1, {}, tl::Bounds()},
        // The ellipse runs from 270 degrees through 0 to 90: its right half.
        {"ellipse ending below its start",
         "drawing_ellipse_wrap.dxf",
         1,
         0,
         0,
         {},
         tl::Bounds(Point(0, -10, 0), Point(20, 10, 0))},
        {"polyface mesh beside a square",
         "drawing_polyface.dxf",
         1,
         0,
         0,
         {L"LINE 7: Polyface mesh skipped"},
         tl::Bounds(Point(0, 0, 0), Point(5, 5, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outlines o = outlinesOf(c.file);
        ASSERT_TRUE(o.read);
        EXPECT_TRUE(o.errors.empty());
        EXPECT_EQ(o.messages, c.messages);
        EXPECT_EQ(o.closed.size(), c.closed);
        EXPECT_EQ(o.open.size(), c.open);
        EXPECT_EQ(o.points, c.points);
        for (const CPolyline& p : o.closed)
            for (int i = 0; i < p.Size(); ++i) EXPECT_EQ(p[i].z, 0.0);
        if (!c.firstBox.IsValid() || o.closed.empty()) continue;
        const tl::Bounds box = o.closed[0].GetBounds();
        for (const auto& [actual, expected] :
             {std::pair{box.GetMin(), c.firstBox.GetMin()}, std::pair{box.GetMax(), c.firstBox.GetMax()}}) {
            EXPECT_NEAR(actual.x, expected.x, 1e-3);
            EXPECT_NEAR(actual.y, expected.y, 1e-3);
        }
    }
}

TEST(DxfReaderTest, HostileArcsAreRefusedOrBounded)
{
    // An arc of radius 1e300 is refused; arcs of 90,123,456 degrees sweep
    // 336 degrees, and the second copy of each is dropped as a repeat.
    const Outlines huge = outlinesOf("hostile_arc_radius.dxf");
    ASSERT_TRUE(huge.read);
    EXPECT_TRUE(huge.closed.empty() && huge.open.empty());
    ASSERT_EQ(huge.errors.size(), 1u);
    EXPECT_NE(huge.errors[0].find(L"Entity beyond the coordinate limit"), std::wstring::npos);

    const Outlines turns = outlinesOf("hostile_arc_turns.dxf");
    ASSERT_TRUE(turns.read);
    EXPECT_TRUE(turns.errors.empty());
    EXPECT_TRUE(turns.closed.empty());
    ASSERT_EQ(turns.open.size(), 1u);
    const CPolyline& arc = turns.open[0];
    EXPECT_NEAR(arc.Front().x, 10.0, 1e-12);
    const double end = 336.0 * 3.141592653589793 / 180.0;
    EXPECT_NEAR(arc.Back().x, 10.0 * std::cos(end), 1e-9);
    EXPECT_NEAR(arc.Back().y, 10.0 * std::sin(end), 1e-9);
    EXPECT_LT(arc.Size(), 1000);
}

TEST(DxfReaderTest, ReadsEveryEntityKindOfTheFixtureBySegments)
{
    DxfReader reader(true);
    ASSERT_TRUE(reader.Read(dxfDataFile("drawing_entities.dxf")));
    expectEntityFixture(reader);

    const DxfEntity& curves = reader.Layers()[1];
    ASSERT_EQ(curves.polylines.size(), 4u);
    EXPECT_TRUE(curves.circles.empty() && curves.arcs.empty() && curves.ellipses.empty());
    const CPolyline& circle = curves.polylines[0];
    ASSERT_EQ(circle.Size(), 200);
    EXPECT_EQ(circle[0], Point(25, 0, 0));
    const CPolyline& arc = curves.polylines[1];
    ASSERT_EQ(arc.Size(), 200);
    EXPECT_NEAR(arc.Back().x, 0.0, 1e-9);
    EXPECT_NEAR(arc.Back().y, 22.0, 1e-9);
    const CPolyline& ellipse = curves.polylines[2];
    ASSERT_EQ(ellipse.Size(), 200);
    EXPECT_NEAR(ellipse[0].x, 44.0, 1e-12);
    const CPolyline& spline = curves.polylines[3];
    ASSERT_EQ(spline.Size(), 351);
    EXPECT_EQ(spline.Front(), Point(0, 50, 0));
    EXPECT_EQ(spline.Back(), Point(30, 50, 0));
}

TEST(DxfReaderTest, KeepsCurvesAsRecordsWithoutSegmenting)
{
    DxfReader reader(false);
    ASSERT_TRUE(reader.Read(dxfDataFile("drawing_entities.dxf")));
    expectEntityFixture(reader);

    const DxfEntity& curves = reader.Layers()[1];
    ASSERT_EQ(curves.polylines.size(), 1u); // the spline
    ASSERT_EQ(curves.circles.size(), 1u);
    EXPECT_EQ(curves.circles[0].center, Point(20, 0, 0));
    EXPECT_EQ(curves.circles[0].radius, 5.0);
    ASSERT_EQ(curves.arcs.size(), 1u);
    EXPECT_EQ(curves.arcs[0].center, Point(0, 20, 0));
    EXPECT_EQ(curves.arcs[0].extrusion, Point(0, 0, 1));
    EXPECT_EQ(curves.arcs[0].radius, 2.0);
    EXPECT_EQ(curves.arcs[0].startAngle, 0.0);
    EXPECT_EQ(curves.arcs[0].endAngle, 90.0);
    ASSERT_EQ(curves.ellipses.size(), 1u);
    const DxfEllipse& e = curves.ellipses[0];
    EXPECT_EQ(e.center, Point(40, 0, 0));
    EXPECT_EQ(e.ratio, 0.5);
    EXPECT_EQ(e.majorX, 4.0);
    EXPECT_EQ(e.majorY, 0.0);
    EXPECT_EQ(e.startParameter, 0.0);
    EXPECT_EQ(e.endParameter, 6.283185307179586);
}

TEST(DxfReaderTest, NumbersIgnoreTheProcessLocale)
{
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    DxfReader reader(true);
    ASSERT_TRUE(reader.Read(dxfDataFile("drawing_entities.dxf")));
    expectEntityFixture(reader);
    EXPECT_EQ(MakeDxfPair("10", "0.125", 1).value, 0.125);
}

TEST(DxfReaderTest, PairsReadCodesAndValuesAsTheFormatDefines)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        std::string code;
        std::string value;
        int expectedCode;
        double expectedValue;
        std::string expectedText;
    };
    const std::vector<Case> cases = {
        {"padded code and value", "  10 ", "  1.5  ", 10, 1.5, "1.5"},
        {"exponent and sign", "20", "-2.5e2", 20, -250.0, "-2.5e2"},
        {"leading point and plus", "30", "+.5", 30, 0.5, "+.5"},
        {"comma stops the number", "40", "1,5", 40, 1.0, "1,5"},
        {"exponent without digits", "41", "3e", 41, 3.0, "3e"},
        {"no number", "42", "abc", 42, 0.0, "abc"},
        {"flags code 70", "70", "1", 70, 1.0, "1"},
        {"code outside the numeric range", "8", "12", 8, 0.0, "12"},
        {"code 52 has no value", "52", "12", 52, 0.0, "12"},
        {"code stops at junk", "10x", "2", 10, 2.0, "2"},
        {"code without digits", "abc", "SECTION", 0, 0.0, "SECTION"},
        {"negative code", "-1", "x", -1, 0.0, "x"},
        {"overflowing value", "10", "1e999", 10, inf, "1e999"},
        {"underflowing value", "10", "1e-999", 10, 0.0, "1e-999"},
        {"overflowing code", "99999999999", "x", std::numeric_limits<int>::max(), 0.0, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DxfPair p = MakeDxfPair(c.code, c.value, 7);
        EXPECT_EQ(p.code, c.expectedCode);
        EXPECT_EQ(p.value, c.expectedValue);
        EXPECT_EQ(p.text, c.expectedText);
        EXPECT_EQ(p.line, 7);
    }
}

TEST(DxfReaderTest, LineEndingsReadAlike)
{
    const std::vector<Group> groups = {{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "A"},     {10, "1"},
                                       {20, "2"},      {11, "3"},       {21, "4"},   {0, "ENDSEC"}};
    struct Case
    {
        const char* name;
        std::string eol;
        bool dropLastTerminator;
    };
    const std::vector<Case> cases = {
        {"LF", "\n", false},
        {"CR LF", "\r\n", false},
        {"lone CR", "\r", false},
        {"LF, none at end", "\n", true},
        {"CR LF, none at end", "\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = dxftest::Text(groups, c.eol);
        if (c.dropLastTerminator) text.resize(text.size() - c.eol.size());
        const DxfPairQueue pairs = ReadDxfPairs(text);
        ASSERT_EQ(pairs.size(), groups.size());
        EXPECT_EQ(pairs.back().text, "ENDSEC");
        EXPECT_EQ(pairs.back().line, 2 * static_cast<int>(groups.size()) - 1);
        DxfReader reader(true);
        ASSERT_TRUE(reader.ReadText(text));
        ASSERT_EQ(layerNames(reader), std::vector<std::string>{"A"});
        ASSERT_EQ(reader.Layers()[0].polylines.size(), 1u);
        EXPECT_EQ(pointsOf(reader.Layers()[0].polylines[0]), (std::vector<Point>{{1, 2, 0}, {3, 4, 0}}));
    }
    // A code line without its value line is dropped; an empty line is a line.
    EXPECT_EQ(ReadDxfPairs("0\nSECTION\n2").size(), 1u);
    EXPECT_EQ(ReadDxfPairs("0\n\n2\nX\n").size(), 2u);
    EXPECT_TRUE(ReadDxfPairs("").empty());
}

TEST(DxfReaderTest, UnitsComeFromInsunitsThenMeasurement)
{
    struct Case
    {
        const char* name;
        std::vector<Group> header;
        bool known;
        bool metric;
        double scale;
    };
    const std::vector<Case> cases = {
        {"inch", {{9, "$INSUNITS"}, {70, "1"}}, true, false, 25.4},
        {"foot", {{9, "$INSUNITS"}, {70, "2"}}, true, false, 304.8},
        {"millimetre", {{9, "$INSUNITS"}, {70, "4"}}, true, true, 1.0},
        {"centimetre", {{9, "$INSUNITS"}, {70, "5"}}, true, true, 10.0},
        {"metre", {{9, "$INSUNITS"}, {70, "6"}}, true, true, 1000.0},
        {"mil", {{9, "$INSUNITS"}, {70, "9"}}, true, false, 0.0254},
        {"micron", {{9, "$INSUNITS"}, {70, "13"}}, true, true, 0.001},
        {"code read as a number and truncated", {{9, "$INSUNITS"}, {70, "4.9"}}, true, true, 1.0},
        {"millimetre wins over measurement 0",
         {{9, "$INSUNITS"}, {70, "4"}, {9, "$MEASUREMENT"}, {70, "0"}},
         true,
         true,
         1.0},
        {"unitless ignores measurement 1",
         {{9, "$INSUNITS"}, {70, "0"}, {9, "$MEASUREMENT"}, {70, "1"}},
         false,
         false,
         1.0},
        {"unknown code", {{9, "$INSUNITS"}, {70, "3"}}, false, false, 1.0},
        {"huge code", {{9, "$INSUNITS"}, {70, "1e300"}}, false, false, 1.0},
        {"measurement 1 alone", {{9, "$MEASUREMENT"}, {70, "1"}}, true, true, 1.0},
        {"measurement 0 alone", {{9, "$MEASUREMENT"}, {70, "0"}}, true, false, 25.4},
        {"measurement with another code", {{9, "$MEASUREMENT"}, {280, "1"}}, false, false, 1.0},
        {"no variables", {{9, "$ACADVER"}, {1, "AC1015"}}, false, false, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfReader reader(true);
        ASSERT_TRUE(reader.ReadText(dxftest::File({}, c.header)));
        EXPECT_EQ(reader.UnitsKnown(), c.known);
        EXPECT_EQ(reader.IsMetric(), c.metric);
        EXPECT_EQ(reader.UnitScale(), c.scale);
    }

    // A match at the very first pair of the file counts as absent.
    DxfReader first(true);
    first.ReadHeaderVariables(dxftest::Queue({{9, "$INSUNITS"}, {70, "4"}}));
    EXPECT_FALSE(first.UnitsKnown());
    DxfReader second(true);
    second.ReadHeaderVariables(dxftest::Queue({{0, "SECTION"}, {9, "$INSUNITS"}, {70, "4"}}));
    EXPECT_TRUE(second.UnitsKnown());
}

TEST(DxfReaderTest, LayersKeepTheOrderOfFirstUse)
{
    DxfReader reader(true);
    ASSERT_TRUE(reader.ReadText(dxftest::File({{0, "LINE"},
                                               {8, "A"},
                                               {10, "0"},
                                               {20, "0"},
                                               {11, "1"},
                                               {21, "0"},
                                               {0, "LINE"},
                                               {8, "B"},
                                               {10, "5"},
                                               {20, "5"},
                                               {11, "6"},
                                               {21, "5"},
                                               {0, "LINE"},
                                               {8, "A"},
                                               {10, "1"},
                                               {20, "0"},
                                               {11, "2"},
                                               {21, "0"}})));
    ASSERT_EQ(layerNames(reader), (std::vector<std::string>{"A", "B"}));
    const DxfEntity& a = reader.Layers()[0];
    ASSERT_EQ(a.polylines.size(), 2u);
    EXPECT_EQ(a.polylines[0].Front(), Point(0, 0, 0));
    EXPECT_EQ(a.polylines[1].Front(), Point(1, 0, 0));
    EXPECT_TRUE(reader.Errors().empty());
}

TEST(DxfReaderTest, UnlistedEntitiesLeaveOneEmptyLayer)
{
    DxfReader reader(true);
    ASSERT_TRUE(reader.ReadText(dxftest::File({{0, "TEXT"},
                                               {8, "Notes"},
                                               {10, "0"},
                                               {20, "0"},
                                               {1, "Hello"},
                                               {0, "MTEXT"},
                                               {8, "Notes"},
                                               {1, "World"},
                                               {0, "LINE"},
                                               {8, "A"},
                                               {10, "0"},
                                               {20, "0"},
                                               {11, "1"},
                                               {21, "0"}})));
    ASSERT_EQ(layerNames(reader), (std::vector<std::string>{"", "A"}));
    EXPECT_TRUE(reader.Layers()[0].polylines.empty());
    EXPECT_TRUE(reader.Layers()[0].points.empty());
}

TEST(DxfReaderTest, BlockGeometryIsNotExpandedIntoLayers)
{
    const std::string text = dxftest::Text(
        {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"},  {5, "A1"},      {2, "Frame"},    {10, "0"},
         {20, "0"},      {0, "LINE"},   {8, "0"},      {10, "0"},      {20, "0"},       {11, "9"},
         {21, "0"},      {0, "ENDBLK"}, {0, "BLOCK"}, // without a base point: ignored
         {2, "Broken"},  {0, "ENDBLK"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"},
         {5, "B2"},      {2, "Frame"},  {10, "3"},     {20, "4"},      {30, "0"},       {0, "ENDSEC"},
         {0, "EOF"}});
    DxfReader reader(true);
    ASSERT_TRUE(reader.ReadText(text));
    ASSERT_EQ(reader.Blocks().size(), 1u);
    EXPECT_EQ(reader.Blocks()[0].name, "Frame");
    EXPECT_EQ(reader.Blocks()[0].polylines.size(), 1u);
    for (const DxfEntity& layer : reader.Layers()) EXPECT_TRUE(layer.polylines.empty());
    ASSERT_EQ(reader.Errors().size(), 1u);
    EXPECT_EQ(reader.Errors()[0], L"LINE 53: INSERT BLOCK NOT IMPLEMENTED");
}

TEST(DxfReaderTest, SectionsThatAreNotReadAreSkippedWhole)
{
    // Entity-like pairs inside HEADER, TABLES, OBJECTS and unknown sections
    // must not reach the layers; an ENDSEC inside a table ends only the table.
    const std::vector<Group> line = {{0, "LINE"}, {8, "X"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}};
    std::vector<Group> groups;
    auto add = [&](std::initializer_list<Group> g) { groups.insert(groups.end(), g); };
    add({{0, "SECTION"}, {2, "HEADER"}});
    groups.insert(groups.end(), line.begin(), line.end());
    add({{0, "ENDSEC"}, {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "ENDSEC"}});
    groups.insert(groups.end(), line.begin(), line.end());
    add({{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "OBJECTS"}});
    groups.insert(groups.end(), line.begin(), line.end());
    add({{0, "ENDSEC"}, {0, "SECTION"}, {2, "ACDSDATA"}});
    groups.insert(groups.end(), line.begin(), line.end());
    add({{0, "ENDSEC"}, {0, "SECTION"}, {0, "ENDSEC"}, {999, "comment"}, {0, "SECTION"}, {2, "ENTITIES"}});
    add({{0, "POINT"}, {8, "P"}, {10, "1"}, {20, "2"}, {30, "3"}, {0, "ENDSEC"}, {0, "EOF"}});
    DxfReader reader(true);
    ASSERT_TRUE(reader.ReadText(dxftest::Text(groups)));
    ASSERT_EQ(layerNames(reader), std::vector<std::string>{"P"});
    EXPECT_EQ(reader.Layers()[0].points, (std::vector<Point>{{1, 2, 3}}));
}

TEST(DxfReaderTest, TextQuotedInTheLogKeepsItsFirst80CharactersOnly)
{
    const std::string name(60000, 'Q');
    struct Case
    {
        const char* name;
        std::vector<dxftest::Group> groups;
        std::string quoted;
    };
    const std::vector<Case> cases = {
        {"skipped record", {{0, name}, {0, "EOF"}}, "0->"},
        {"unknown section name", {{0, "SECTION"}, {2, name}, {0, "ENDSEC"}, {0, "EOF"}}, "2->"},
        {"insert handle",
         {{0, "SECTION"},
          {2, "ENTITIES"},
          {0, "INSERT"},
          {5, name},
          {8, "0"},
          {2, "B"},
          {10, "0"},
          {20, "0"},
          {0, "ENDSEC"},
          {0, "EOF"}},
         "HANDLE: "},
        {"block handle",
         {{0, "SECTION"},
          {2, "BLOCKS"},
          {0, "BLOCK"},
          {5, name},
          {8, "0"},
          {2, "B"},
          {10, "0"},
          {20, "0"},
          {0, "ENDBLK"},
          {0, "ENDSEC"},
          {0, "EOF"}},
         ", "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfReader reader(true);
        testing::internal::CaptureStdout();
        reader.ReadText(dxftest::Text(c.groups));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_LT(log.size(), 1000u) << log.substr(0, 1000);
        EXPECT_NE(log.find(c.quoted + name.substr(0, 80) + "\xE2\x80\xA6"), std::string::npos)
            << log.substr(0, 1000);
    }
}

TEST(DxfReaderTest, TruncatedFilesFailAndHandOnNothing)
{
    const std::string full = dxftest::File({{0, "LINE"},
                                            {8, "A"},
                                            {10, "0"},
                                            {20, "0"},
                                            {11, "1"},
                                            {21, "0"},
                                            {0, "LWPOLYLINE"},
                                            {8, "A"},
                                            {90, "2"},
                                            {10, "0"},
                                            {20, "0"},
                                            {10, "5"},
                                            {20, "5"}},
                                           {{9, "$INSUNITS"}, {70, "4"}});
    struct Case
    {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"ends after SECTION", "0\nSECTION\n"},
        {"ends after the section name", "0\nSECTION\n2\nENTITIES\n"},
        {"ends inside the header", "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n"},
        {"ends inside a table", "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nENDTAB\n"},
        {"ends inside the blocks", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n"},
        {"ends inside a lightweight polyline", full.substr(0, full.find("5\n20\n5"))},
        {"ends after the last entity", full.substr(0, full.find("0\nENDSEC\n0\nEOF"))},
        {"ends inside an unknown section", "0\nSECTION\n2\nACDSDATA\n0\nX\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfReader reader(true);
        EXPECT_FALSE(reader.ReadText(c.text));
        EXPECT_TRUE(reader.Layers().empty());
        EXPECT_TRUE(reader.Blocks().empty());
        EXPECT_FALSE(reader.UnitsKnown());
        ASSERT_FALSE(reader.Errors().empty());
        EXPECT_NE(reader.Errors().back().find(L"Unexpected end of file"), std::wstring::npos);
    }
    DxfReader complete(true);
    EXPECT_TRUE(complete.ReadText(full));
    EXPECT_EQ(complete.Layers().size(), 1u);
    // The end-of-file marker itself is optional.
    DxfReader noEof(true);
    EXPECT_TRUE(noEof.ReadText(full.substr(0, full.find("0\nEOF"))));
    EXPECT_EQ(noEof.Layers().size(), 1u);
}

TEST(DxfReaderTest, FilesThatCannotBeReadFail)
{
    DxfReader missing(true);
    EXPECT_FALSE(missing.Read(dxfDataFile("no_such_drawing.dxf")));
    EXPECT_TRUE(missing.Errors().empty());

    DxfReader directory(true);
    EXPECT_FALSE(directory.Read(toWide(kDxfDataDir)));

    DxfReader binary(true);
    std::string bytes = "AutoCAD Binary DXF\r\n\x1a";
    bytes.push_back('\0');
    bytes += std::string("\x00\x00SECTION\x00", 10);
    const auto path = tl::test::TempPath("binary.dxf");
    ASSERT_TRUE(writeFile(toWide(path.string()), bytes));
    EXPECT_FALSE(binary.Read(toWide(path.string())));
    ASSERT_EQ(binary.Errors().size(), 1u);
    EXPECT_EQ(binary.Errors()[0], L"Binary DXF files are not supported");
    EXPECT_TRUE(binary.Layers().empty());
}

TEST(DxfReaderTest, JunkTextIsToleratedWithoutGeometry)
{
    std::string junk;
    for (int i = 0; i < 2000; ++i) junk += std::to_string(i * 7919 % 101) + "\n\x01\xff garbage\n";
    DxfReader reader(true);
    EXPECT_TRUE(reader.ReadText(junk));
    EXPECT_TRUE(reader.Layers().empty());
}

TEST(DxfReaderTest, AddErrorFormatsTheLineNumber)
{
    DxfReader reader(true);
    reader.AddError("Line error", 12);
    reader.AddError("Line error", 0);
    reader.AddMessage("Note", 3);
    EXPECT_EQ(reader.Errors(), (std::vector<std::wstring>{L"LINE 12: Line error", L"Line error"}));
    EXPECT_EQ(reader.Messages(), std::vector<std::wstring>{L"LINE 3: Note"});
}

TEST(DxfReaderTest, QueueHelpersFindTheFirstMatch)
{
    DxfPairQueue q =
        dxftest::Queue({{8, "L"}, {10, "1.5"}, {10, "2.5"}, {2, "NAME"}, {0, "LINE"}, {10, "9"}});
    double v = 0;
    EXPECT_TRUE(dxf::FindValue(q, 10, v));
    EXPECT_EQ(v, 1.5);
    std::string t;
    EXPECT_TRUE(dxf::FindText(q, 2, t));
    EXPECT_EQ(t, "NAME");
    EXPECT_FALSE(dxf::HasCode(q, 11));
    EXPECT_EQ(dxf::FindIndex(q, "LINE"), 4);
    EXPECT_EQ(dxf::FindIndex(q, "ARC"), -1);
    const DxfPairQueue entity = dxf::CollectEntityPairs(q);
    EXPECT_EQ(entity.size(), 4u);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_TRUE(dxf::Matches(dxf::Peek(q), 0, "LINE"));
    const DxfPair front = dxf::Take(q);
    dxf::PutBack(q, front);
    EXPECT_EQ(q.size(), 2u);
    EXPECT_TRUE(dxf::IsEndOfSection(MakeDxfPair("0", "ENDSEC", 1)));
    EXPECT_FALSE(dxf::IsEndOfSection(MakeDxfPair("0", "endsec", 1)));
}

} // namespace
