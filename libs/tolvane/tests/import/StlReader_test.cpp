#include "core/test_temp.h"
#include "tolvane/import/StlReader.h"

#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include "core/test_locale.h"
#include "tl/core/file_utils.h"
#include "tl/core/str.h"
#include "tl/mesh/VertexHash.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string kDataDir = TEST_DATA_DIR;

std::wstring dataFile(const std::string& name)
{
    return toWide(kDataDir + "/" + name);
}

std::wstring tempFile(const std::string& name, const std::string& bytes)
{
    const std::filesystem::path path = tl::test::TempPath("stlreader_" + name);
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return toWide(path.string());
}

struct Facet
{
    Pointf n, a, b, c;
};

void putU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putPoint(std::string& out, const Pointf& p)
{
    putU32(out, std::bit_cast<uint32_t>(p.x));
    putU32(out, std::bit_cast<uint32_t>(p.y));
    putU32(out, std::bit_cast<uint32_t>(p.z));
}

/// A binary STL of the facets; `count` overrides the facet count written.
std::string binaryStl(const std::vector<Facet>& facets, std::optional<uint32_t> count = std::nullopt,
                      const std::string& header = "test part")
{
    std::string out = header;
    out.resize(80, ' ');
    putU32(out, count ? *count : static_cast<uint32_t>(facets.size()));
    for (const Facet& f : facets) {
        putPoint(out, f.n);
        putPoint(out, f.a);
        putPoint(out, f.b);
        putPoint(out, f.c);
        out.append(2, '\0');
    }
    return out;
}

const Facet kUnitFacet{{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

void expectPoint(const Pointf& actual, const Pointf& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

std::vector<StlToken> lexAll(const std::string& text)
{
    StlLexer lexer;
    EXPECT_TRUE(lexer.Open(tempFile("lex.stl", text)));
    std::vector<StlToken> tokens;
    StlToken token;
    while (NextStlToken(lexer, token)) {
        tokens.push_back(token);
        if (token.kind == StlTokenKind::None) break;
    }
    return tokens;
}

// ---------------------------------------------------------------------------
// Lexer

TEST(StlLexerTest, CutsTokensAsTheTableSays)
{
    using K = StlTokenKind;
    struct Expected
    {
        Expected(K k, double v = 0.0, std::string t = {}) : kind(k), value(v), text(std::move(t)) {}
        K kind;
        double value;
        std::string text;
    };
    struct Case
    {
        std::string name;
        std::string input;
        std::vector<Expected> tokens;
    };
    const std::vector<Case> cases = {
        {"keywords in any case",
         "FACET Normal OuTeR LoOp VERTEX EndLoop ENDFACET endsolid",
         {{K::Facet}, {K::Normal}, {K::OuterLoop}, {K::Vertex}, {K::EndLoop}, {K::EndFacet}, {K::EndSolid}}},
        {"keywords need no blank",
         "facetnormal 1 2 3",
         {{K::Facet}, {K::Normal}, {K::Number, 1}, {K::Number, 2}, {K::Number, 3}}},
        {"outer loop with a tab", "outer\tloop", {{K::OuterLoop}}},
        {"outer loop with two blanks is a word", "outer  loop 1", {{K::Word, 0, "  loop 1"}}},
        {"plain end", "end", {{K::End}}},
        {"solid takes the rest of its line",
         "solid  my part 1 2\nfacet",
         {{K::Solid, 0, "  my part 1 2"}, {K::Facet}}},
        {"word starting with solid", "SOLIDWORKS export", {{K::Solid, 0, "WORKS export"}}},
        {"name after endsolid is a word", "endsolid part", {{K::EndSolid}, {K::Word, 0, ""}}},
        {"longer keyword-like word", "vertexes 1 2", {{K::Vertex}, {K::Word, 0, " 1 2"}}},
        {"number forms",
         "-1.5e+3 .5 -.25 12 -7 2.5E-2",
         {{K::Number, -1500},
          {K::Number, 0.5},
          {K::Number, -0.25},
          {K::Number, 12},
          {K::Number, -7},
          {K::Number, 0.025}}},
        {"plus sign makes a word", "+1 2 3", {{K::Word, 0, " 2 3"}}},
        {"exponent without point", "1e5 6", {{K::Number, 1}, {K::Word, 0, " 6"}}},
        {"trailing point", "5. 6", {{K::Number, 5}, {K::Word, 0, " 6"}}},
        {"decimal comma", "1,5", {{K::Number, 1}, {K::None, 0, "Lexing error"}}},
        {"overflowing number",
         "1.0e999 -1.0e999",
         {{K::Number, std::numeric_limits<double>::infinity()},
          {K::Number, -std::numeric_limits<double>::infinity()}}},
        {"blank lines and CR LF", "\r\n   \r\n\tfacet\r\n\r\n", {{K::Facet}}},
        {"NUL byte", std::string("facet \0 1", 9), {{K::Facet}, {K::None, 0, "Lexing error"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<StlToken> tokens = lexAll(c.input);
        ASSERT_EQ(tokens.size(), c.tokens.size());
        for (size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].kind, c.tokens[i].kind) << "token " << i;
            EXPECT_EQ(tokens[i].value, c.tokens[i].value) << "token " << i;
            EXPECT_EQ(tokens[i].text, c.tokens[i].text) << "token " << i;
        }
    }
}

TEST(StlLexerTest, LexingErrorLeavesTheLineAndEndsAtEndOfFile)
{
    StlLexer lexer;
    ASSERT_TRUE(lexer.Open(tempFile("lexerror.stl", "vertex 1,5 2\n\n")));
    StlToken token;
    ASSERT_TRUE(NextStlToken(lexer, token));
    ASSERT_TRUE(NextStlToken(lexer, token));
    EXPECT_EQ(token.value, 1.0);
    ASSERT_TRUE(NextStlToken(lexer, token));
    EXPECT_EQ(token.kind, StlTokenKind::None);
    EXPECT_EQ(lexer.Remaining(), ",5 2");
    EXPECT_EQ(lexer.GetLineCount(), 1);
    // The caller stops at a lexing error; a lexer that is asked again does not
    // move on by itself.
    ASSERT_TRUE(NextStlToken(lexer, token));
    EXPECT_EQ(token.kind, StlTokenKind::None);

    ASSERT_TRUE(lexer.Open(tempFile("lexend.stl", "facet\n\n   \n")));
    ASSERT_TRUE(NextStlToken(lexer, token));
    EXPECT_FALSE(NextStlToken(lexer, token));
    EXPECT_TRUE(lexer.AtEnd());
    EXPECT_FALSE(NextStlToken(lexer, token));

    StlLexer closed;
    EXPECT_FALSE(closed.Open(dataFile("no_such_file.stl")));
    EXPECT_FALSE(NextStlToken(closed, token));
}

TEST(StlLexerTest, LongLinesEndWithoutExhaustingTheStack)
{
    // Recursive regular expressions over a line this long would overflow the
    // stack; the word still swallows its whole line.
    const std::string longWord(2'000'000, 'x');
    std::vector<StlToken> tokens = lexAll(longWord + " 1 2 3\nfacet");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].kind, StlTokenKind::Word);
    EXPECT_EQ(tokens[0].text, " 1 2 3");
    EXPECT_EQ(tokens[1].kind, StlTokenKind::Facet);

    // A word exactly as long as a multiple of the matching window.
    tokens = lexAll(std::string(512, 'y') + "\nfacet");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].kind, StlTokenKind::Word);
    EXPECT_EQ(tokens[0].text, "");

    // A number too long to be a coordinate is refused rather than split.
    tokens = lexAll("vertex 1" + std::string(400, '0') + " 2 3");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[1].kind, StlTokenKind::None);

    // Many keywords on one line are cut one after another.
    std::string keywords;
    for (int i = 0; i < 50'000; ++i) keywords += "facet";
    tokens = lexAll(keywords);
    EXPECT_EQ(tokens.size(), 50'000u);
}

// ---------------------------------------------------------------------------
// ASCII parser

struct ParseOutcome
{
    bool ok = false;
    std::vector<CFace2> faces;
    std::wstring error;
};

ParseOutcome parseText(const std::string& text)
{
    ParseOutcome out;
    out.ok = ParseAsciiStl(tempFile("parse.stl", text), out.faces, out.error);
    return out;
}

std::string facet(const std::string& normal, const std::vector<std::string>& vertices)
{
    std::string out = "facet" + (normal.empty() ? std::string() : " normal " + normal) + "\n outer loop\n";
    for (const std::string& v : vertices) out += "  vertex " + v + "\n";
    return out + " endloop\nendfacet\n";
}

std::string crOnly(std::string text)
{
    for (char& c : text)
        if (c == '\n') c = '\r';
    return text;
}

TEST(AsciiStlTest, ParsesFacetsAsTheLaxGrammarReadsThem)
{
    struct Face
    {
        Pointf v0, v1, v2, n;
    };
    struct Case
    {
        std::string name;
        std::string text;
        std::vector<Face> faces;
    };
    const std::string first = facet("0 0 1", {"1 2 3", "4 5 6", "7 8 9"});
    const Face firstFace{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 1}};
    const std::vector<Case> cases = {
        {"empty file", "", {}},
        {"only solid and endsolid", "solid x\nendsolid x\n", {}},
        {"no endsolid", "solid x\n" + first, {firstFace}},
        {"upper case and CR LF",
         "SOLID X\r\nFACET NORMAL 0 0 1\r\nOUTER LOOP\r\nVERTEX 1 2 3\r\nVERTEX 4 5 6\r\nVERTEX 7 8 "
         "9\r\nENDLOOP\r\nENDFACET\r\nENDSOLID\r\n",
         {firstFace}},
        {"CR alone makes one solid line", crOnly("solid x\n" + first), {}},
        {"first facet without normal",
         facet("", {"1 2 3", "4 5 6", "7 8 9"}),
         {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {}}}},
        {"normal carried over",
         first + facet("", {"0 0 0", "1 0 0", "0 1 0"}),
         {firstFace, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
        {"two vertices keep the third from before",
         first + facet("0 1 0", {"0 0 0", "1 0 0"}),
         {firstFace, {{0, 0, 0}, {1, 0, 0}, {7, 8, 9}, {0, 1, 0}}}},
        {"no vertices repeat the triangle", first + "facet\nendfacet\n", {firstFace, firstFace}},
        {"four vertices use the first three",
         facet("0 0 1", {"1 2 3", "4 5 6", "7 8 9", "1 1 1"}),
         {firstFace}},
        {"fifth vertex becomes the normal",
         facet("0 0 1", {"1 2 3", "4 5 6", "7 8 9", "1 1 1", "0 0 -1"}),
         {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, -1}}}},
        {"plus sign loses the rest of the line",
         first + facet("0 0 1", {"+1 0 0", "1 0 0", "0 1 0"}),
         {firstFace, {{1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
        {"exponent without point keeps the integer",
         first + facet("0 0 1", {"2e1 0 0", "1 0 0", "0 1 0"}),
         {firstFace, {{2, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
        {"numbers with no slot are skipped",
         "facet 7 8 9\n outer loop\n vertex 1 2 3\n vertex 4 5 6\n vertex 7 8 "
         "9\nendloop\nendfacet\n",
         {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {}}}},
        {"exponent forms",
         facet("0.0e0 -0.0E+00 1.0e0", {"1.5e1 -2.5e-1 .5", "0 0 0", "1 0 0"}),
         {{{15, -0.25f, 0.5f}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParseOutcome out = parseText(c.text);
        EXPECT_TRUE(out.ok) << out.error;
        ASSERT_EQ(out.faces.size(), c.faces.size());
        for (size_t i = 0; i < c.faces.size(); ++i) {
            EXPECT_EQ(out.faces[i][0], c.faces[i].v0) << "face " << i;
            EXPECT_EQ(out.faces[i][1], c.faces[i].v1) << "face " << i;
            EXPECT_EQ(out.faces[i][2], c.faces[i].v2) << "face " << i;
            EXPECT_EQ(out.faces[i].Normal(), c.faces[i].n) << "face " << i;
        }
    }
}

TEST(AsciiStlTest, ReportsErrorsWithTheirLine)
{
    struct Case
    {
        std::string name;
        std::string text;
        std::wstring error;
        size_t facesKept;
    };
    const std::string first = facet("0 0 1", {"1 2 3", "4 5 6", "7 8 9"}); // 7 lines
    const std::vector<Case> cases = {
        {"sixth vertex on line 12",
         "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nvertex 1 1 0\n"
         "\nvertex 2 2 0\n\n\nvertex 3 3 0\n",
         L"ASCII STL Error on line:12\nToo many VERTEX entries", 0},
        {"fourth number on a vertex line", first + "facet normal 0 0 1\nouter loop\nvertex 1 2 3 4\n",
         L"ASCII STL Error on line:10\nToo many numbers defined", 1},
        {"number after a complete normal", "facet normal 0 0 1\nouter loop 5\n",
         L"ASCII STL Error on line:2\nToo many numbers defined", 0},
        {"fourth stray number", "facet 1 2 3 4\n", L"ASCII STL Error on line:1\nToo many numbers defined", 0},
        {"outer loop with two blanks after a normal", "facet normal 0 0 1\nouter  loop\nvertex 0 0 0\n",
         L"ASCII STL Error on line:3\nToo many VERTEX entries", 0},
        {"decimal commas", "solid\nfacet normal 0 0 1\nouter loop\nvertex 1,5 2,5 3,5\n",
         L"ASCII STL Error on line:4\nLexing error", 0},
        {"unknown character", first + "#comment\n", L"ASCII STL Error on line:8\nLexing error", 1},
        {"huge coordinate", "facet normal 0 0 1\nouter loop\nvertex 0 3.0e5 0\n",
         L"ASCII STL Error on line:3\nNumber out of range", 0},
        {"overflowing coordinate", "facet normal 0 0 1\nouter loop\nvertex 0 0 -1.0e400\n",
         L"ASCII STL Error on line:3\nNumber out of range", 0},
        {"overflowing normal", "facet normal 1.0e999 0 0\n",
         L"ASCII STL Error on line:1\nNumber out of range", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParseOutcome out = parseText(c.text);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.error, c.error);
        EXPECT_EQ(out.faces.size(), c.facesKept);
    }
}

TEST(AsciiStlTest, MissingFileFailsWithAMessage)
{
    std::vector<CFace2> faces;
    std::wstring error;
    EXPECT_FALSE(ParseAsciiStl(dataFile("no_such_file.stl"), faces, error));
    EXPECT_EQ(error, L"Cannot open file for read.");
    EXPECT_TRUE(faces.empty());
}

TEST(AsciiStlTest, OnlyTextOpeningWithSolidOpensAsAsciiStl)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool solid;
    };
    const std::vector<Case> cases = {
        {"solid and a name", "solid part\nendsolid part\n", true},
        {"white space and capitals first", " \t\r\n SOLID part", true},
        {"the keyword alone", "solid", true},
        {"part of the keyword", "soli", false},
        {"empty", "", false},
        {"the keyword later", "This is solid work", false},
        {"facets without the opening", "facet normal 0 0 1\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OpensAsAsciiStl(tempFile("opening.stl", c.text)), c.solid);
    }
    EXPECT_FALSE(OpensAsAsciiStl(dataFile("no_such_file.stl")));
    EXPECT_TRUE(OpensAsAsciiStl(dataFile("cube_ascii.stl")));
}

TEST(AsciiStlTest, NumbersIgnoreTheProcessLocale)
{
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    std::vector<CFace2> faces;
    std::wstring error;
    ASSERT_TRUE(ParseAsciiStl(dataFile("cube_ascii.stl"), faces, error)) << error;
    ASSERT_EQ(faces.size(), 12u);
    const tl::Bounds box = GetFacesBounds(faces);
    EXPECT_EQ(box.GetMin(), Point(0, 0, 0));
    EXPECT_EQ(box.GetMax(), Point(10, 10, 10));
    EXPECT_EQ(faces[0].Normal(), Pointf(0, 0, -1));

    const ParseOutcome out = parseText(facet("0 0 1", {"0.25 -1.5e-1 .75", "0 0 0", "1 0 0"}));
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.faces[0][0], Pointf(0.25f, -0.15f, 0.75f));
}

TEST(AsciiStlTest, LoadAddsOneObjectOnlyOnSuccess)
{
    CPolygonModel2 model;
    std::wstring error;
    ASSERT_TRUE(LoadAsciiStl(dataFile("cube_ascii.stl"), model, error)) << error;
    ASSERT_EQ(model.GetObjectCount(), 1);
    EXPECT_EQ(model.GetObject(0)->GetTriangleCount(), 12);
    EXPECT_EQ(model.GetObject(0)->GetType(), 0);

    EXPECT_FALSE(LoadAsciiStl(tempFile("bad.stl", "#\n"), model, error));
    EXPECT_EQ(error, L"ASCII STL Error on line:1\nLexing error");
    EXPECT_EQ(model.GetObjectCount(), 1);

    EXPECT_TRUE(LoadAsciiStl(tempFile("empty.stl", ""), model, error));
    ASSERT_EQ(model.GetObjectCount(), 2);
    EXPECT_EQ(model.GetObject(1)->GetTriangleCount(), 0);
}

// ---------------------------------------------------------------------------
// Binary reader

struct BinaryOutcome
{
    StlReadResult result;
    std::vector<CFace2> faces;
};

BinaryOutcome readFileForm(const std::string& bytes, uint32_t limit = 10'000'000)
{
    BinaryOutcome out;
    out.faces.resize(3); // the file form empties the list first
    out.result = ReadBinaryStl(tempFile("binary.stl", bytes), out.faces, limit);
    return out;
}

BinaryOutcome readByteForm(const std::string& bytes, uint32_t limit = 10'000'000)
{
    BinaryOutcome out;
    out.result = ReadBinaryStl(bytes, out.faces, limit);
    return out;
}

TEST(BinaryStlTest, HeaderCountAndTruncation)
{
    const std::string three = binaryStl({kUnitFacet, kUnitFacet, kUnitFacet});
    const std::string header = "Error in STL header.";
    const std::string faceData = "Error reading face data.";
    const std::string tooMany = "Too many faces in file.";
    const std::string notStl = "The file is not an STL file.";
    const std::string prose = "Shopping list: flour, sugar, eggs, milk, butter, apples, pears, plums, "
                              "cherries, lemons and a new end mill.\n";
    const std::string truncated = "The file ends before the last of the faces its header counts.";
    struct Case
    {
        std::string name;
        std::string bytes;
        uint32_t limit;
        std::string fileMessage; // empty: success
        size_t fileFaces;
        std::string byteMessage;
        size_t byteFaces;
    };
    const std::vector<Case> cases = {
        {"zero bytes", "", 10'000'000, header, 0, header, 0},
        {"83 bytes", std::string(83, 'x'), 10'000'000, header, 0, header, 0},
        {"count 0 and 84 bytes", binaryStl({}), 10'000'000, "", 0, "", 0},
        {"count 5 and 84 bytes", binaryStl({}, 5), 10'000'000, faceData, 0, faceData, 0},
        {"count 5, three facets and 20 bytes",
         binaryStl({kUnitFacet, kUnitFacet, kUnitFacet}, 5) + std::string(20, '\0'), 10'000'000, truncated, 0,
         faceData, 0},
        {"first facet incomplete", binaryStl({}, 1) + std::string(49, '\0'), 10'000'000, faceData, 0,
         faceData, 0},
        {"trailing bytes ignored", three + "trailing garbage", 10'000'000, "", 3, "", 3},
        {"header text starting with solid", binaryStl({kUnitFacet}, std::nullopt, "solid part"), 10'000'000,
         "", 1, "", 1},
        {"count one below the limit", binaryStl({}, 9'999'999), 10'000'000, faceData, 0, faceData, 0},
        // A count at the limit is too many faces only where the facets are.
        {"count equal to the limit, no facets", binaryStl({}, 10'000'000), 10'000'000, notStl, 0, notStl, 0},
        {"count far above the limit",
         three.substr(0, 80) + std::string("\xff\xff\xff\xff") + three.substr(84), 10'000'000, notStl, 0,
         notStl, 0},
        {"small limit", three, 3, tooMany, 0, tooMany, 0},
        {"count one above three facets with a limit of 3", binaryStl({kUnitFacet, kUnitFacet, kUnitFacet}, 4),
         3, notStl, 0, notStl, 0},
        {"text read as binary", prose, 10'000'000, notStl, 0, notStl, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BinaryOutcome file = readFileForm(c.bytes, c.limit);
        EXPECT_EQ(file.result.success, c.fileMessage.empty() ? 1 : 0);
        EXPECT_EQ(file.result.message, toWide(c.fileMessage));
        EXPECT_EQ(file.faces.size(), c.fileFaces);
        EXPECT_EQ(file.result.notStl, c.fileMessage == notStl);
        const BinaryOutcome bytes = readByteForm(c.bytes, c.limit);
        EXPECT_EQ(bytes.result.success, c.byteMessage.empty() ? 1 : 0);
        EXPECT_EQ(bytes.result.message, toWide(c.byteMessage));
        EXPECT_EQ(bytes.faces.size(), c.byteFaces);
        EXPECT_EQ(bytes.result.notStl, c.byteMessage == notStl);
    }
}

TEST(BinaryStlTest, CountIsCheckedAgainstTheFileSizeBeforeAllocating)
{
    // A count just below the limit over two real facets: the file form finds
    // the file short of its count without reserving room for ten million.
    const BinaryOutcome out = readFileForm(binaryStl({kUnitFacet, kUnitFacet}, 9'999'999));
    EXPECT_EQ(out.result.success, 0);
    EXPECT_EQ(out.result.message, L"The file ends before the last of the faces its header counts.");
    EXPECT_TRUE(out.faces.empty());
    EXPECT_LT(out.faces.capacity(), 1000u);
}

TEST(BinaryStlTest, FacetHandling)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Pointf a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    struct Case
    {
        std::string name;
        Facet facet;
        std::optional<Pointf> normal; // none: the facet is dropped
    };
    const std::vector<Case> cases = {
        {"stored unit normal", {{0, 0, 1}, a, b, c}, Pointf(0, 0, 1)},
        {"stored normal made unit", {{0, 0, -2}, a, b, c}, Pointf(0, 0, -1)},
        {"zero normal recomputed", {{0, 0, 0}, a, b, c}, Pointf(0, 0, 1)},
        {"zero normal, reversed order", {{0, 0, 0}, a, c, b}, Pointf(0, 0, -1)},
        {"NaN normal recomputed", {{nan, 0, 1}, a, b, c}, Pointf(0, 0, 1)},
        {"infinite normal recomputed", {{0, -inf, 0}, a, b, c}, Pointf(0, 0, 1)},
        {"huge normal keeps its direction",
         {{3e38f, 3e38f, 0}, a, b, c},
         Pointf(0.70710678f, 0.70710678f, 0)},
        {"tiny normal keeps its direction", {{0, 0, -1e-30f}, a, b, c}, Pointf(0, 0, -1)},
        {"two equal vertices dropped", {{0, 0, 1}, a, a, c}, std::nullopt},
        {"edge shorter than 1e-5 dropped", {{0, 0, 1}, a, {5e-6f, 0, 0}, c}, std::nullopt},
        {"collinear vertices dropped", {{0, 0, 1}, a, b, {2, 0, 0}}, std::nullopt},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        // The facet sits between two good ones, so reading goes on after it.
        const std::string bytes = binaryStl({kUnitFacet, cs.facet, kUnitFacet});
        for (const BinaryOutcome& out : {readFileForm(bytes), readByteForm(bytes)}) {
            ASSERT_EQ(out.result.success, 1);
            ASSERT_EQ(out.faces.size(), cs.normal ? 3u : 2u);
            if (!cs.normal) continue;
            const CFace2& face = out.faces[1];
            EXPECT_EQ(face[0], cs.facet.a);
            EXPECT_EQ(face[1], cs.facet.b);
            EXPECT_EQ(face[2], cs.facet.c);
            expectPoint(face.Normal(), *cs.normal, 1e-6f);
        }
    }
}

TEST(BinaryStlTest, CoordinatesOutOfRangeFailTheRead)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        std::string name;
        Pointf vertex;
    };
    const std::vector<Case> cases = {
        {"NaN", {0, nan, 0}},
        {"infinite", {-inf, 0, 0}},
        {"huge", {0, 0, 1e10f}},
        {"just above the bound", {0, 200001.0f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes =
            binaryStl({kUnitFacet, {{0, 0, 1}, c.vertex, {1, 0, 0}, {0, 1, 0}}, kUnitFacet});
        const BinaryOutcome file = readFileForm(bytes);
        EXPECT_EQ(file.result.success, 0);
        EXPECT_EQ(file.result.message, L"Coordinate out of range in face data.");
        EXPECT_TRUE(file.faces.empty());

        // The byte form leaves the caller's list as it was.
        std::vector<CFace2> faces(1);
        const StlReadResult result = ReadBinaryStl(bytes, faces, 10'000'000);
        EXPECT_EQ(result.success, 0);
        EXPECT_EQ(result.message, L"Coordinate out of range in face data.");
        EXPECT_EQ(faces.size(), 1u);
    }
    const BinaryOutcome atBound =
        readByteForm(binaryStl({{{0, 0, 1}, {-200000, 0, 0}, {200000, 0, 0}, {0, 200000, 0}}}));
    EXPECT_EQ(atBound.result.success, 1);
    EXPECT_EQ(atBound.faces.size(), 1u);
}

TEST(BinaryStlTest, FileAndByteFormsAgree)
{
    std::string bytes;
    ASSERT_TRUE(readFile(dataFile("cube_binary.stl"), bytes));
    std::vector<CFace2> fromFile;
    ASSERT_EQ(ReadBinaryStl(dataFile("cube_binary.stl"), fromFile, 10'000'000).success, 1);
    std::vector<CFace2> fromBytes(1); // the byte form appends
    ASSERT_EQ(ReadBinaryStl(bytes, fromBytes, 10'000'000).success, 1);
    ASSERT_EQ(fromFile.size(), 12u);
    ASSERT_EQ(fromBytes.size(), 13u);
    for (size_t i = 0; i < fromFile.size(); ++i) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(fromFile[i][k], fromBytes[i + 1][k]);
        EXPECT_EQ(fromFile[i].Normal(), fromBytes[i + 1].Normal());
    }

    std::vector<CFace2> none;
    const StlReadResult missing = ReadBinaryStl(dataFile("no_such_file.stl"), none, 10'000'000);
    EXPECT_EQ(missing.success, 0);
    EXPECT_EQ(missing.message, L"Cannot open file for read.");
}

// ---------------------------------------------------------------------------
// Both forms of one part

struct WeldedCounts
{
    int triangles = 0;
    size_t vertices = 0;
    size_t edges = 0;
    size_t holes = 0;
};

WeldedCounts weld(std::vector<CFace2> faces)
{
    WeldedCounts out;
    const std::shared_ptr<tlPolygonObject> object = MakeMeshObject(0, faces);
    out.triangles = object->GetTriangleCount();
    VertexHash hash(0.0025, 5000);
    for (const CFace2& f : object->GetTriangles())
        for (int k = 0; k < 3; ++k) hash.FindOrAdd(Point(f[k]));
    out.vertices = hash.points.size();
    out.edges = object->GetEdgeList()->size();
    std::vector<hole> holes;
    FindHoles(object, holes, 0.0001, 0.005);
    out.holes = holes.size();
    return out;
}

TEST(StlFormsTest, BinaryAndAsciiOfOnePartWeldToTheSameMesh)
{
    struct Case
    {
        std::string name;
        std::string ascii;
        std::string binary;
        int triangles;
        size_t vertices;
        size_t holes;
    };
    // The cube has 8 corners and no hole; the plate is a 40 x 40 x 5 block
    // with a 24-sided bore of diameter 10 (96 corners, one hole).
    const std::vector<Case> cases = {
        {"cube", "cube_ascii.stl", "cube_binary.stl", 12, 8, 0},
        {"plate with a bore", "plate_hole_ascii.stl", "plate_hole_binary.stl", 192, 96, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CFace2> ascii;
        std::wstring error;
        ASSERT_TRUE(ParseAsciiStl(dataFile(c.ascii), ascii, error)) << error;
        std::vector<CFace2> binary;
        ASSERT_EQ(ReadBinaryStl(dataFile(c.binary), binary, 10'000'000).success, 1);

        ASSERT_EQ(ascii.size(), binary.size());
        for (size_t i = 0; i < ascii.size(); ++i)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(ascii[i][k], binary[i][k]) << "face " << i << " vertex " << k;

        const WeldedCounts fromAscii = weld(ascii);
        const WeldedCounts fromBinary = weld(binary);
        EXPECT_EQ(fromAscii.triangles, fromBinary.triangles);
        EXPECT_EQ(fromAscii.vertices, fromBinary.vertices);
        EXPECT_EQ(fromAscii.edges, fromBinary.edges);
        EXPECT_EQ(fromAscii.holes, fromBinary.holes);

        EXPECT_EQ(fromBinary.triangles, c.triangles);
        EXPECT_EQ(fromBinary.vertices, c.vertices);
        EXPECT_GT(fromBinary.edges, 0u);
        EXPECT_EQ(fromBinary.holes, c.holes);
    }
}

} // namespace
