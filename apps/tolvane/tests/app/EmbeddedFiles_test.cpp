/*
 * Checks the table of files built into the program against the resource folder they came from and
 * against what the program expects of them. One group of tests walks the whole table and compares
 * bytes, order and file signatures; the other looks entries up by name and parses them. The table
 * is only read, so the tests share no changing state and can run in any order. ReadSource supplies
 * the reference bytes from TOLVANE_RESOURCE_DIR, which the build must define as a string.
 */
#include "controller/EmbeddedFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace {

bool StartsWith(const char* text, std::string_view prefix)
{
    // The view finds its length by scanning for the terminating zero, so this suits the names in
    // the table but not file contents, which carry an explicit size.
    return std::string_view(text).starts_with(prefix);
}

bool EndsWith(const char* text, std::string_view suffix)
{
    return std::string_view(text).ends_with(suffix);
}

// Reads in binary mode so that line ends stay as they are on each platform. A file that can't be
// opened yields an empty string rather than an error, which then shows as a size mismatch in the
// caller.
std::string ReadSource(const std::string& name)
{
    std::ifstream in(std::string(TOLVANE_RESOURCE_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// The generator must keep every byte (zero bytes and the last partial line
// included) and name each record after its file.
TEST(EmbeddedFiles, EveryRecordHoldsItsSourceFileByteForByte)
{
    // An empty table would let the loop below pass without comparing anything.
    ASSERT_FALSE(GetEmbeddedFiles().empty());
    for (const EmbeddedFile& file : GetEmbeddedFiles()) {
        SCOPED_TRACE(file.name);
        const std::string source = ReadSource(file.name);
        // Has to stop the test on a mismatch, because memcmp below reads file.size bytes from both
        // buffers.
        ASSERT_EQ(source.size(), file.size);
        EXPECT_EQ(0, std::memcmp(source.data(), file.data, file.size));
    }
}

TEST(EmbeddedFiles, ImagesAndLayoutsAreSortedByNameBytesThenTheTwoSamples)
{
    const auto files = GetEmbeddedFiles();
    std::size_t samples = 0;
    // Turns true at the first sample and never back, so an image that follows a sample is caught
    // even though each name is looked at only once.
    bool inSamples = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        if (StartsWith(files[i].name, "Sample Files/")) {
            inSamples = true;
            ++samples;
        } else {
            EXPECT_FALSE(inSamples) << "an image after the sample files";
            EXPECT_TRUE(StartsWith(files[i].name, "img/"));
            if (i > 0) {
                // Strictly less, so a duplicate name fails too. strcmp goes by byte value, which
                // puts capitals before small letters: "img/Z" comes before "img/a".
                EXPECT_LT(std::strcmp(files[i - 1].name, files[i].name), 0);
            }
        }
    }
    EXPECT_EQ(2u, samples);
}

TEST(EmbeddedFiles, FindsOnlyTheExactName)
{
    struct Case
    {
        const char* name;
        const char* lookup;
        bool found;
    };
    const Case cases[] = {
        {"exact image", "img/Drill.png", true},      {"exact sample", "Sample Files/samplerhino.stl", true},
        {"other case", "img/drill.png", false},      {"capitals", "IMG/DRILL.PNG", false},
        {"without extension", "img/Drill", false},   {"without folder", "Drill.png", false},
        {"trailing blank", "img/Drill.png ", false}, {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EmbeddedFile* file = FindEmbeddedFile(c.lookup);
        EXPECT_EQ(c.found, file != nullptr);
        // A wrong hit is already reported by the line above; this makes sure that a hit is the
        // entry asked for and not a neighbour in the order.
        if (file) {
            EXPECT_STREQ(c.lookup, file->name);
        }
    }
}

TEST(EmbeddedFiles, ImagesArePngAndLayoutsAreXml)
{
    // The eight-byte PNG signature. It is a list of single bytes without a terminating zero, so
    // sizeof gives exactly 8.
    static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (const EmbeddedFile& file : GetEmbeddedFiles()) {
        SCOPED_TRACE(file.name);
        if (EndsWith(file.name, ".png")) {
            ASSERT_GE(file.size, sizeof kPng);
            EXPECT_EQ(0, std::memcmp(file.data, kPng, sizeof kPng));
        } else if (EndsWith(file.name, ".xrc")) {
            // The length comes from the record, so the search can't run past the data even if no
            // zero byte follows it.
            const std::string_view text(reinterpret_cast<const char*>(file.data), file.size);
            EXPECT_TRUE(text.starts_with("<?xml")) << text.substr(0, 40);
            EXPECT_NE(std::string_view::npos, text.find("<resource"));
        } else {
            // A file of any other type must be a sample, so a new kind of resource fails here
            // until a check is added for it.
            EXPECT_TRUE(StartsWith(file.name, "Sample Files/"));
        }
    }
}

TEST(EmbeddedFiles, SampleFilesAreAReliefImageAndAClosedStlPart)
{
    const EmbeddedFile* bmp = FindEmbeddedFile("Sample Files/fuzzydots.bmp");
    ASSERT_NE(nullptr, bmp);
    ASSERT_GE(bmp->size, 54u);
    // Puts a little-endian number together byte by byte, independent of alignment and the
    // machine's byte order. The bytes 00 01 00 00 give 1 << 8 = 256. The result is a signed int.
    auto le32 = [](const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24; };
    EXPECT_EQ('B', bmp->data[0]);
    EXPECT_EQ('M', bmp->data[1]);
    EXPECT_EQ(256, le32(bmp->data + 18));
    EXPECT_EQ(256, le32(bmp->data + 22));
    EXPECT_EQ(24, bmp->data[28]);
    EXPECT_EQ(0, le32(bmp->data + 30)) << "uncompressed";
    // A row takes 256 * 3 = 768 bytes, already a multiple of four, so BMP adds no padding: 54 +
    // 196608 = 196662 bytes.
    EXPECT_EQ(54u + 256u * 256u * 3u, bmp->size);

    const EmbeddedFile* stl = FindEmbeddedFile("Sample Files/samplerhino.stl");
    ASSERT_NE(nullptr, stl);
    ASSERT_GE(stl->size, 84u);
    const unsigned count = static_cast<unsigned>(le32(stl->data + 80));
    EXPECT_GT(count, 100u);
    // Stops here on a mismatch, since the loop below trusts count when it reads the triangles.
    ASSERT_EQ(84u + 50u * count, stl->size) << "binary STL: header, count, 50 bytes per triangle";

    // Closed and consistently oriented: every directed edge once, and its
    // reverse once, so the part mills as a solid.
    using Vertex = std::array<float, 3>;
    std::map<std::pair<Vertex, Vertex>, int> edges;
    for (unsigned t = 0; t < count; ++t) {
        Vertex v[3];
        // Each 50-byte record starts with a 12-byte normal, which is skipped, followed by three
        // corners of 12 bytes. Triangle 1 has its corners at 84 + 50 + 12 = 146, not a multiple of
        // four, hence the copy instead of a cast.
        std::memcpy(v, stl->data + 84 + 50 * t + 12, sizeof v);
        // The remainder closes the loop: for k = 2 the edge runs from corner 2 back to corner 0.
        for (int k = 0; k < 3; ++k) ++edges[{v[k], v[(k + 1) % 3]}];
    }
    int unmatched = 0;
    // Corners match only when their coordinates compare equal, without a tolerance. A hole leaves
    // edges without a reverse, and a flipped triangle uses its neighbours' edges a second time in
    // the same direction.
    for (const auto& [edge, uses] : edges)
        if (uses != 1 || edges.count({edge.second, edge.first}) != 1) ++unmatched;
    EXPECT_EQ(0, unmatched);
}

// Each layout the program loads at start-up, with the one top-level object
// that its code asks the resource system for.
TEST(EmbeddedFiles, EveryLayoutHoldsItsNamedDialogOrPanel)
{
    struct Case
    {
        const char* name;
        const char* topLevel; // the opening tag of the single top-level object
    };
    const Case cases[] = {
        {"img/contourtoolpath.xrc", R"(<object class="wxDialog" name="CONTOUR_TOOLPATH_DIALOG">)"},
        {"img/cutout.xrc", R"(<object class="wxDialog" name="CUTOUT_DIALOG">)"},
        {"img/edittool.xrc", R"(<object class="wxDialog" name="ID_EDIT_TOOL_DIALOG">)"},
        {"img/finishing.xrc", R"(<object class="wxDialog" name="FINISH_3D_DIALOG">)"},
        {"img/inspecttoolpath.xrc", R"(<object class="wxDialog" name="INSPECT_TOOLPATH">)"},
        {"img/nofile.xrc", R"(<object class="wxPanel" name="NO_FILE_LOADED_PANEL">)"},
        {"img/orient.xrc", R"(<object class="wxPanel" name="ID_ORIENTGEOMETRY">)"},
        {"img/orient_dialog.xrc", R"(<object class="wxDialog" name="ORIENT_DIALOG">)"},
        {"img/parallelfinish.xrc", R"(<object class="wxDialog" name="PARALLEL_FINISH_DIALOG">)"},
        {"img/pencil.xrc", R"(<object class="wxDialog" name="PENCIL_FINISH_DIALOG">)"},
        {"img/roughing.xrc", R"(<object class="wxDialog" name="ROUGH_DIALOG">)"},
        {"img/selectcontours.xrc", R"(<object class="wxDialog" name="SELECT_CONTOURS">)"},
        {"img/selectjob.xrc", R"(<object class="wxDialog" name="SELECT_JOB">)"},
        {"img/stock.xrc", R"(<object class="wxDialog" name="ID_DLGDEFINESTOCK2">)"},
        {"img/waterline.xrc", R"(<object class="wxDialog" name="WATERLINE_FINISH_DIALOG">)"},
        {"img/welcome.xrc", R"(<object class="wxDialog" name="WELCOME_DIALOG">)"},
    };
    std::size_t layouts = 0;
    for (const EmbeddedFile& file : GetEmbeddedFiles())
        if (EndsWith(file.name, ".xrc")) ++layouts;
    // Together with the lookups below this ties the list to the table both ways: a layout added
    // without a row here fails just like a missing one.
    EXPECT_EQ(std::size(cases), layouts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EmbeddedFile* file = FindEmbeddedFile(c.name);
        ASSERT_NE(nullptr, file);
        const std::string_view text(reinterpret_cast<const char*>(file->data), file->size);
        // The blank after the word keeps longer tag names that begin with "object" from matching.
        // The first hit in the text is the outermost object, as an opening tag precedes its
        // children.
        const std::size_t first = text.find("<object ");
        ASSERT_NE(std::string_view::npos, first);
        EXPECT_EQ(c.topLevel, text.substr(first, std::string_view(c.topLevel).size()));
    }
}
