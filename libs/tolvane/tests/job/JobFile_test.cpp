/*
 * Exercises writing jobs to files and reading them back, from full round trips through damaged
 * input to saves that fail. Many tests build a rich sample document, pass it through the file
 * functions or directly through SerializeJob, and compare whole documents by the text that State
 * returns. SerializeJob works in both directions: 0 writes the document into a JSON tree and 1
 * reads the tree into a document. Tests of bad input change the tree or the raw bytes between
 * those two halves, then check that the target document is as it was or holds the expected
 * fallback.
 */
#include "job/job_fixtures.h"

#include "camlib/ops/OpRegistry.h"
#include "camlib/ops/tlOpFinish.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/CTool.h"
#include "tl/core/deflate.h"
#include "tl/core/file_utils.h"
#include "tolvane/job/JobFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using job_test::Block;
using job_test::BlockModel;
using job_test::BroadcastLog;

using job_test::State;

// Gives each test a fresh temporary directory and removes it with its contents afterwards, so
// files of the same name in different tests cannot meet.
class JobFile : public testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before the test body so that the built-in operation types are registered by the
        // time a job containing them is read.
        RegisterBuiltinMachineOps();
        std::string pattern = (fs::path(testing::TempDir()) / "jobfile_XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in the buffer itself, so the pattern must be a
        // writable string and holds the real directory name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::wstring Path(const std::string& name) const { return (m_dir / name).wstring(); }

    /// A flip job over a block with regions, stock, zero, two operations,
    /// settings and a material, every number exact at six decimals.
    static std::shared_ptr<CTolvaneDoc> Sample()
    {
        auto doc = std::make_shared<CTolvaneDoc>();
        doc->SetGeometry(BlockModel(tl::Bounds(Point(0, 0, 0), Point(40, 30, 10))));
        const auto job = doc->GetJob();
        // Comes before the operations are added; the round trip later expects both operations in
        // the top setup and copies of them in the bottom one.
        job->MakeFlipSetups();
        job->SetStock(Block(Point(-5, -5, -2), Point(45, 35, 12.5)));
        // Z 10.0 differs from the stock's top at 12.5, so a saved zero can be told from one placed
        // by default.
        job->SetProgramZero(Point(1.25, -2.5, 10.0));
        CPolyline boundary;
        // This outline repeats its first point at the end while keepOut below does not, so both
        // forms go through the file.
        for (const Point& p : {Point(0, 0, 0), Point(40, 0, 0), Point(40, 30, 0), Point(0, 0, 0)})
            boundary.AddPoint(p);
        job->GetMachineBoundary() = {boundary};
        CPolyline keepOut;
        keepOut.AddPoint(Point(5, 5, 0));
        keepOut.AddPoint(Point(6.5, 5, 0));
        keepOut.AddPoint(Point(6.5, 7.125, 0));
        job->GetMachineExclusion() = {keepOut, boundary};
        job->AddMachineOp(std::make_shared<tlOpRough>());
        job->AddMachineOp(std::make_shared<tlOpFinish>());
        job->SetMaxDepth(9.5);
        job->SetRetractHeight(3.175);
        job->SetMargin(2.5);
        job->SetTolerance(0.0125);
        Material material;
        material.name = "Oak";
        material.group = "Wood";
        material.chipload = 0.0075;
        doc->SetMaterial(material);
        return doc;
    }

    static std::string Inflated(const std::string& raw)
    {
        std::string text;
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be
        // used in a function that returns a string.
        EXPECT_TRUE(inflateString(raw, text));
        return text;
    }

    fs::path m_dir;
};

TEST_F(JobFile, SavedJobLoadsEqualInEveryMember)
{
    const auto doc = Sample();
    std::wstring why;
    ASSERT_TRUE(SaveJobFile(*doc, Path("a.tlf"), &why)) << std::string(why.begin(), why.end());

    std::string raw;
    ASSERT_TRUE(readFile(Path("a.tlf"), raw));
    ASSERT_GE(raw.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0x78) << "a zlib stream";

    // Members appear in key order in the text.
    const std::string text = Inflated(raw);
    std::vector<std::string::size_type> at;
    for (const char* key :
         {"isPoly", "jobType", "machineBoundary", "machineExclusion", "machineMargin", "machineOps",
          "machineWholeStock", "magic", "material", "maxDepth", "model", "programZero", "programZeroModes",
          "retract", "stock", "tolerance", "units", "version"}) {
        // The leading newline and quote match a key only at the very start of a line, so the same
        // word inside a value or behind indentation is not taken for the member.
        at.push_back(text.find(std::string("\n\"") + key + "\""));
        ASSERT_NE(at.back(), std::string::npos) << key;
    }
    // The keys above are listed alphabetically, so their positions in the text must ascend; a
    // member written out of order breaks the sequence.
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));

    auto loaded = std::make_shared<CTolvaneDoc>();
    ASSERT_TRUE(LoadJobFile(*loaded, Path("a.tlf"), &why)) << std::string(why.begin(), why.end());
    EXPECT_EQ(State(*loaded), State(*doc));
    const auto job = loaded->GetJob();
    EXPECT_TRUE(job->IsFlipJob());
    ASSERT_EQ(job->GetSetupCount(), 2u);
    EXPECT_EQ(job->GetSetup(0)->GetMachineOps().size(), 2u);
    EXPECT_EQ(job->GetSetup(1)->GetMachineOps().size(), 2u) << "the bottom setup gets its copies";
    EXPECT_DOUBLE_EQ(job->GetMargin(), 2.5);
    EXPECT_EQ(loaded->GetMaterial().name, "Oak");

    // The same text, uncompressed, loads the same way.
    ASSERT_TRUE(writeFile(Path("plain.tlf"), text));
    auto plain = std::make_shared<CTolvaneDoc>();
    ASSERT_TRUE(LoadJobFile(*plain, Path("plain.tlf")));
    EXPECT_EQ(State(*plain), State(*doc));
}

TEST_F(JobFile, ReadingKeepsWhatIsMissingAndStopsOperationsAtAnUnknownType)
{
    const auto doc = Sample();
    json_value root;
    ASSERT_TRUE(SerializeJob(root, 0, *doc));
    root.remove_member("tolerance");
    root["programZero"].remove_member("z");
    // A flag stored as the number 1.0 instead of a boolean must still read as true.
    root["machineWholeStock"].set_double(1.0);
    root["machineMargin"].set_double(8.0);
    json_value& ops = root["machineOps"];
    // Taken as a copy, because the array it comes from is reset on the next line and then refilled
    // from it.
    const json_value rough = ops.item(0);
    ops.set_array();
    // Five operations with an unknown type at index 2: 0 and 1 are read, then reading stops, so 3
    // and 4 are left out although their type is known. That gives the size of 2 expected below.
    for (int i = 0; i < 5; ++i) {
        json_value op = rough;
        op["uuid"].set_string("MOP-" + std::to_string(i));
        if (i == 2) op["type"].set_string("NoSuchOperation");
        ops.push_back(op);
    }

    auto loaded = std::make_shared<CTolvaneDoc>();
    // Differs from the sample's 0.0125, so the check below shows that a missing member leaves the
    // document's own value in place.
    loaded->GetJob()->SetTolerance(0.05);
    ASSERT_TRUE(SerializeJob(root, 1, *loaded));
    const auto job = loaded->GetJob();
    EXPECT_DOUBLE_EQ(job->GetTolerance(), 0.05);
    EXPECT_EQ(job->GetSetup(0)->GetMachineOps().size(), 2u);
    EXPECT_TRUE(job->GetWholeStock());
    EXPECT_DOUBLE_EQ(job->GetMargin(), 8.0) << "the margin is applied after the whole-stock flag";
    EXPECT_DOUBLE_EQ(job->GetProgramZero().x, 1.25);
    EXPECT_DOUBLE_EQ(job->GetProgramZero().y, -2.5);
    EXPECT_DOUBLE_EQ(job->GetProgramZero().z, 12.5) << "z was missing: the stock's top, placed by default";
}

// An operation's tool whose number the member cannot hold comes in whole,
// its number limited as one above 10000, where the operation came in with a
// blank tool (diameter 0) and the next save wrote that.
TEST_F(JobFile, AnOperationsToolNumberPastTheMembersRangeIsLimitedAndTheToolKept)
{
    // 3000000000 is above the signed 32-bit maximum of 2147483647 but fits an unsigned one; the 20
    // nines exceed even the unsigned 64-bit maximum of about 1.8e19. The two are stored in the
    // tree in different ways, so both paths are covered.
    const std::vector<std::pair<const char*, std::function<void(json_value&)>>> numbers = {
        {"3000000000", [](json_value& n) { n.set_uint(3000000000u); }},
        {"20 digits, past 64 bits", [](json_value& n) { n.set_big_integer("99999999999999999999"); }},
    };
    for (const auto& [name, store] : numbers) {
        SCOPED_TRACE(name);
        const auto doc = Sample();
        const auto tool = CTool::MakeInchBall(7, 0.25, 1.0, 0.25, 2.0, 2);
        tool->SetFeedrate(Dimension(Dimension::INCH, 35.5));
        doc->GetJob()->GetSetup(0)->GetMachineOps().front()->SetTool(tool);
        json_value root;
        ASSERT_TRUE(SerializeJob(root, 0, *doc));
        // Changes the number in the tree alone, after the document with tool number 7 was written
        // into it.
        store(root["machineOps"].item(0)["tool"]["toolNumber"]);
        std::string text;
        root.write(text, 0);
        ASSERT_TRUE(writeFile(Path("number.tlf"), text));

        // Done only after the tree was written: the expected text must describe the same job with
        // the limit in place of 7.
        tool->SetToolNumber(CTool::kMaxFileToolNumber);
        const std::string expected = State(*doc);
        auto loaded = std::make_shared<CTolvaneDoc>();
        std::wstring why;
        ASSERT_TRUE(LoadJobFile(*loaded, Path("number.tlf"), &why)) << std::string(why.begin(), why.end());
        const auto read = loaded->GetJob()->GetSetup(0)->GetMachineOps().front()->GetTool();
        ASSERT_TRUE(read);
        // A tool that came in blank would have diameter 0 here.
        EXPECT_EQ(read->GetDiameter(), 0.25);
        EXPECT_EQ(read->GetToolNumber(), CTool::kMaxFileToolNumber);
        EXPECT_EQ(State(*loaded), expected) << "everything else as it was";

        // A second round trip shows that the limited number is itself a value that saves and loads
        // without further change.
        ASSERT_TRUE(SaveJobFile(*loaded, Path("again.tlf"), &why)) << std::string(why.begin(), why.end());
        auto again = std::make_shared<CTolvaneDoc>();
        ASSERT_TRUE(LoadJobFile(*again, Path("again.tlf"), &why)) << std::string(why.begin(), why.end());
        EXPECT_EQ(State(*again), expected);
        EXPECT_TRUE(again->GetJob()->GetSetup(0)->GetMachineOps().front()->GetTool()->Equals(*tool));
    }
}

TEST_F(JobFile, QuickFlipSavesAsThreeAxisAndUnknownTypesLoadAsThreeAxis)
{
    const auto doc = Sample();
    doc->GetJob()->MakeQuickFlipSetups();
    json_value root;
    ASSERT_TRUE(SerializeJob(root, 0, *doc));
    // Starts at -1 so that the 0 expected below can only come from the tree.
    int32_t type = -1;
    ASSERT_TRUE(root["jobType"].serialize(1, type));
    EXPECT_EQ(type, 0);
    // The reader is expected to treat 2 as an unknown type and fall back to a three-axis job with
    // a single setup, not to refuse the tree.
    root["jobType"].set_int(2);
    auto loaded = std::make_shared<CTolvaneDoc>();
    ASSERT_TRUE(SerializeJob(root, 1, *loaded));
    EXPECT_TRUE(loaded->GetJob()->IsThreeAxis());
    EXPECT_EQ(loaded->GetJob()->GetSetupCount(), 1u);
}

// One way to spoil a good tree: `damage` edits a copy of it, and `name` labels the case in failure
// messages.
struct BadFile
{
    const char* name;
    std::function<void(json_value&)> damage;
};

/// Where program zero stands in every setup: the origin of each frame.
std::vector<Point> ZeroOrigins(const CJob& job)
{
    std::vector<Point> origins;
    for (const auto& setup : job.GetSetups()) origins.push_back(setup->GetProgramZero().GetOrigin());
    return origins;
}

void ExpectSameOrigins(const std::vector<Point>& got, const std::vector<Point>& expected)
{
    // Stops this helper before the loop could index past the shorter list; the calling test itself
    // carries on.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("setup " + std::to_string(i));
        EXPECT_DOUBLE_EQ(got[i].x, expected[i].x);
        EXPECT_DOUBLE_EQ(got[i].y, expected[i].y);
        EXPECT_DOUBLE_EQ(got[i].z, expected[i].z);
    }
}

struct ZeroPlacement
{
    const char* name;
    // One mode per axis in x, y, z order. As the cases below use them, 0 is the low side of the
    // stock, 1 the high side and 2 the centre, while 3 marks a coordinate that was set directly.
    int modes[3];
    bool flip;
};

// A reopened job moves program zero with the stock exactly as the job that
// was saved does: a machinist who touches off on the stock's top must find
// Z0 there after the stock was made taller or thinner.
TEST_F(JobFile, ReopenedJobPlacesProgramZeroOnStockChangesAsBeforeSaving)
{
    const std::vector<ZeroPlacement> cases = {
        {"SW corner, top", {0, 0, 1}, false},    {"centre, top", {2, 2, 1}, false},
        {"NE corner, bottom", {1, 1, 0}, false}, {"point set directly", {3, 3, 3}, false},
        {"mixed, flip job", {2, 3, 1}, true},
    };
    for (const ZeroPlacement& c : cases) {
        SCOPED_TRACE(c.name);
        auto saved = std::make_shared<CTolvaneDoc>();
        saved->SetGeometry(BlockModel(tl::Bounds(Point(0, 0, 0), Point(40, 30, 10))));
        const auto job = saved->GetJob();
        if (c.flip) job->MakeFlipSetups();
        job->SetStock(Block(Point(-5, -5, 0), Point(45, 35, 62)));
        job->SetProgramZero(Point(7.5, -1.25, 30));
        // With 3 on all axes the call is skipped: setting the point directly, as done just above,
        // is already expected to read back as 3, 3, 3.
        if (c.modes[0] != 3 || c.modes[1] != 3 || c.modes[2] != 3) {
            ASSERT_TRUE(job->SetProgramZeroModes(c.modes[0], c.modes[1], c.modes[2]));
        }
        ASSERT_TRUE(SaveJobFile(*saved, Path("zero.tlf")));

        auto reopened = std::make_shared<CTolvaneDoc>();
        ASSERT_TRUE(LoadJobFile(*reopened, Path("zero.tlf")));
        const auto again = reopened->GetJob();
        // Starts outside the range of modes, so an axis that is not filled in shows up in the
        // comparison.
        int modes[3] = {-1, -1, -1};
        again->GetProgramZeroModes(modes[0], modes[1], modes[2]);
        EXPECT_EQ(std::vector<int>(modes, modes + 3), std::vector<int>(c.modes, c.modes + 3));
        // Compared in every setup and before any stock change, so a difference found in the loop
        // below comes from the change and not from loading.
        ExpectSameOrigins(ZeroOrigins(*again), ZeroOrigins(*job));

        // One top above the original 62 and one below it. In the cases with z mode 1, zero must
        // move to 65 and then to 20 in both jobs; in the others the two jobs need only agree.
        for (const double top : {65.0, 20.0}) {
            SCOPED_TRACE("stock top " + std::to_string(top));
            job->SetStock(Block(Point(-5, -5, 0), Point(45, 35, top)));
            again->SetStock(Block(Point(-5, -5, 0), Point(45, 35, top)));
            ExpectSameOrigins(ZeroOrigins(*again), ZeroOrigins(*job));
            if (c.modes[2] == 1) {
                EXPECT_DOUBLE_EQ(again->GetProgramZero().z, top) << "Z0 on the stock's top";
            }
        }
    }
}

// The modes are read only when all three are placement modes; otherwise the
// file reads as one written before they were kept: the point as set.
TEST_F(JobFile, ZeroModesThatAreMissingOrBadLeaveTheSavedPoint)
{
    auto source = std::make_shared<CTolvaneDoc>();
    source->SetGeometry(BlockModel(tl::Bounds(Point(0, 0, 0), Point(40, 30, 10))));
    source->GetJob()->SetStock(Block(Point(0, 0, 0), Point(40, 30, 62)));
    // Centre, centre, top on a 40 x 30 stock with its top at 62 places zero at (20, 15, 62), and
    // that point is saved along with the modes.
    ASSERT_TRUE(source->GetJob()->SetProgramZeroModes(2, 2, 1));
    json_value good;
    ASSERT_TRUE(SerializeJob(good, 0, *source));

    // The last three values are 2^32 + 1, -(2^32 - 1) and 2^64 + 1. Cut to 32 bits each becomes 1,
    // a valid mode, so a reader that narrows before checking the range would accept them. Likewise
    // 1.5 would pass as 1 if it were truncated.
    const std::vector<BadFile> cases = {
        {"written before the modes were kept", [](json_value& r) { r.remove_member("programZeroModes"); }},
        {"a mode out of range", [](json_value& r) { r["programZeroModes"]["z"].set_int(4); }},
        {"a negative mode", [](json_value& r) { r["programZeroModes"]["x"].set_int(-1); }},
        {"a mode missing", [](json_value& r) { r["programZeroModes"].remove_member("y"); }},
        {"a mode of the wrong kind", [](json_value& r) { r["programZeroModes"]["z"].set_string("top"); }},
        {"a fractional mode", [](json_value& r) { r["programZeroModes"]["z"].set_double(1.5); }},
        {"not an object", [](json_value& r) { r["programZeroModes"].set_int(1); }},
        // Integers no 32-bit form holds, whose low bits spell mode 1.
        {"a mode past 32 bits",
         [](json_value& r) { EXPECT_TRUE(r["programZeroModes"]["x"].parse("4294967297")); }},
        {"a mode below the int range",
         [](json_value& r) { EXPECT_TRUE(r["programZeroModes"]["x"].parse("-4294967295")); }},
        {"a mode past 64 bits",
         [](json_value& r) { EXPECT_TRUE(r["programZeroModes"]["x"].parse("18446744073709551617")); }},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own copy, so one damage never carries over into the next.
        json_value root = good;
        c.damage(root);
        // A point apart from where the modes would place it shows which won.
        root["programZero"]["z"].set_double(50.0);
        auto doc = std::make_shared<CTolvaneDoc>();
        ASSERT_TRUE(SerializeJob(root, 1, *doc));
        const auto job = doc->GetJob();
        int x = -1, y = -1, z = -1;
        job->GetProgramZeroModes(x, y, z);
        EXPECT_EQ(x, 3);
        EXPECT_EQ(y, 3);
        EXPECT_EQ(z, 3);
        // 20 and 15 are the saved coordinates, while z must be the 50 written above; had the modes
        // been applied, z would be 62.
        EXPECT_DOUBLE_EQ(job->GetProgramZero().x, 20.0);
        EXPECT_DOUBLE_EQ(job->GetProgramZero().y, 15.0);
        EXPECT_DOUBLE_EQ(job->GetProgramZero().z, 50.0);
    }
}

TEST_F(JobFile, EveryRefusedFileLeavesTheDocumentAsItWasAndSaysWhy)
{
    const auto source = Sample();
    json_value good;
    ASSERT_TRUE(SerializeJob(good, 0, *source));

    // Each entry breaks one thing that must make the whole load fail, unlike a missing tolerance
    // or an unknown operation type, which are tolerated.
    const std::vector<BadFile> cases = {
        {"version 2", [](json_value& r) { r["version"].set_int(2); }},
        {"wrong marker", [](json_value& r) { r["magic"].set_string("TLV2"); }},
        {"inch units", [](json_value& r) { r["units"].set_bool(false); }},
        {"units missing", [](json_value& r) { r.remove_member("units"); }},
        {"isPoly missing", [](json_value& r) { r.remove_member("isPoly"); }},
        {"relief without a reader", [](json_value& r) { r["isPoly"].set_bool(false); }},
        {"model of the wrong kind", [](json_value& r) { r["model"].set_string("cube"); }},
        {"model missing", [](json_value& r) { r.remove_member("model"); }},
        {"region that is not a list", [](json_value& r) { r["machineBoundary"].set_int(3); }},
        {"region point of the wrong kind",
         [](json_value& r) { r["machineExclusion"].item(0).item(1)["x"].set_array(); }},
        {"job type of the wrong kind", [](json_value& r) { r["jobType"].set_object(); }},
        {"not an object", [](json_value& r) { r.set_array(); }},
    };

    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        json_value root = good;
        c.damage(root);
        std::string text;
        root.write(text, 0);
        std::string compressed;
        // Compressed as a valid stream, so the refusal has to come from the content and not from
        // unpacking.
        ASSERT_TRUE(compressString(text, compressed));
        ASSERT_TRUE(writeFile(Path("bad.tlf"), compressed));

        const auto doc = Sample();
        const std::string before = State(*doc);
        // Created after the sample is built, so the log covers the load alone and not the calls
        // that set the document up.
        BroadcastLog log;
        std::wstring why;
        EXPECT_FALSE(LoadJobFile(*doc, Path("bad.tlf"), &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(State(*doc), before);
        EXPECT_TRUE(log.lines.empty()) << "nothing was broadcast";
    }
}

TEST_F(JobFile, CutAndCorruptedFilesAreRefusedWithTheDocumentUnchanged)
{
    const auto source = Sample();
    ASSERT_TRUE(SaveJobFile(*source, Path("good.tlf")));
    std::string raw;
    ASSERT_TRUE(readFile(Path("good.tlf"), raw));

    // A small block without the sample's regions or operations, so any part of the good file that
    // slipped in would change the state text.
    const auto doc = std::make_shared<CTolvaneDoc>();
    doc->SetGeometry(BlockModel(tl::Bounds(Point(0, 0, 0), Point(1, 2, 3))));
    const std::string before = State(*doc);
    // True only if the load fails, gives a reason and leaves the document's state equal to
    // `before`; a failed write of the test file also counts as false, so it cannot pass unnoticed.
    const auto refused = [&](const std::string& bytes) {
        if (!writeFile(Path("bad.tlf"), bytes)) return false;
        std::wstring why;
        const bool loaded = LoadJobFile(*doc, Path("bad.tlf"), &why);
        return !loaded && !why.empty() && State(*doc) == before;
    };
    // Lengths 0, 64, 128 and so on, always short of the full size, so the empty file is included
    // and the intact one is not.
    for (std::size_t cut = 0; cut < raw.size(); cut += 64)
        EXPECT_TRUE(refused(raw.substr(0, cut))) << "cut at " << cut;
    // Starts behind the two-byte zlib header and stays clear of the last four bytes, the stream's
    // checksum, which can expose damage that still unpacks. Stepping by a seventh of the size
    // spreads the positions over the data. The step would be 0 below 7 bytes, but the loop is not
    // entered for so short a file.
    for (std::size_t at = 2; at + 4 < raw.size(); at += raw.size() / 7) {
        std::string damaged = raw;
        // XOR with a nonzero value changes the byte whatever it was, so no round tests intact data
        // by chance.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
        EXPECT_TRUE(refused(damaged)) << "byte " << at;
    }
    std::wstring why;
    EXPECT_FALSE(LoadJobFile(*doc, Path("missing.tlf"), &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(LoadJobFile(*doc, m_dir.wstring(), &why)) << "a folder";
    EXPECT_EQ(State(*doc), before);
}

TEST_F(JobFile, ReadingTouchesNoDocumentAndTheInstallPutsTheWholeJobIn)
{
    const auto source = Sample();
    ASSERT_TRUE(SaveJobFile(*source, Path("a.tlf")));

    // The file is read on a thread of its own while this one, like the
    // view, reads the document: nothing of it changes until the install.
    const auto doc = std::make_shared<CTolvaneDoc>();
    doc->SetGeometry(BlockModel(tl::Bounds(Point(0, 0, 0), Point(1, 2, 3))));
    const std::string before = State(*doc);
    BroadcastLog log;
    JobFileContents contents;
    bool read = false;
    // `read` and `contents` are written by this thread and must not be touched until the join
    // below, which makes the results visible here.
    std::thread reader([&] { read = ReadJobFile(Path("a.tlf"), contents); });
    bool unchanged = true;
    // State stands left of && so that the document is really read in each of the 20 rounds, even
    // after a mismatch was found.
    for (int i = 0; i < 20; ++i) unchanged = State(*doc) == before && unchanged;
    reader.join();
    ASSERT_TRUE(read);
    EXPECT_TRUE(unchanged);
    EXPECT_EQ(State(*doc), before);
    EXPECT_TRUE(log.Take().empty()) << "reading broadcasts nothing";

    std::wstring why;
    // Changes the document on this thread, after the reader has been joined; reading and
    // installing are separate steps so that only this one touches the document.
    ASSERT_TRUE(InstallJobFile(*doc, contents, &why));
    EXPECT_EQ(State(*doc), State(*source));
    EXPECT_FALSE(log.Take().empty()) << "the install broadcasts on the installing thread";
    EXPECT_EQ(contents.geometry, nullptr) << "the record is used up";

    // A failed read leaves the record empty; installing it changes nothing.
    const std::string loaded = State(*doc);
    // Reuses the record that the install has just emptied; the failed read must not leave half a
    // job in it.
    EXPECT_FALSE(ReadJobFile(Path("missing.tlf"), contents, &why));
    EXPECT_EQ(contents.geometry, nullptr);
    // Cleared so that the check below sees the reason given by the install and not the one left by
    // the read.
    why.clear();
    EXPECT_FALSE(InstallJobFile(*doc, contents, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(State(*doc), loaded);
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(JobFile, FailedSaveKeepsTheOldFileAndSaysWhy)
{
    const auto doc = Sample();
    std::wstring why;
    // The parent folder does not exist, so the save has nowhere to write and must report that.
    EXPECT_FALSE(SaveJobFile(*doc, Path("no/such/folder/a.tlf"), &why));
    EXPECT_FALSE(why.empty());

    // A target that cannot be replaced (a folder) stays, and no temporary
    // file is left beside it.
    fs::create_directory(m_dir / "taken.tlf");
    why.clear();
    EXPECT_FALSE(SaveJobFile(*doc, Path("taken.tlf"), &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(fs::is_directory(m_dir / "taken.tlf"));
    // Exactly one entry, the folder itself: neither this failed save nor the one before it left
    // anything here. The count holds only while no other file has been written in this test.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);

    // Saving over an existing job replaces it whole.
    ASSERT_TRUE(writeFile(Path("old.tlf"), "old"));
    ASSERT_TRUE(SaveJobFile(*doc, Path("old.tlf")));
    auto loaded = std::make_shared<CTolvaneDoc>();
    ASSERT_TRUE(LoadJobFile(*loaded, Path("old.tlf")));
    EXPECT_EQ(State(*loaded), State(*doc));
}

} // namespace
