/*
 * Checks the steps around program start: reading switches, placing the main window, finding a
 * path's folder, writing the build number, filling in preference defaults, and running the
 * processor and self checks. It also decodes the built-in sample part. The processor check, the
 * post check and the registered self checks are process-wide state, so each test that replaces or
 * adds one must undo it before the next test runs.
 */
#include "app/SampleModel.h"
#include "app/Startup.h"
#include "controller/Preferences.h"
#include "post/PostVar.h"

#include "core/test_temp.h"
#include "tl/core/CTest.h"
#include "tl/core/assert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

TEST(Startup, SwitchesAreReadInOrderWholeAndWithoutCase)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        bool crash;
        bool grid;
        bool buildNumber;
        std::string file;
    };
    // Both --crash and -v end the reading, so whichever comes first hides the other, while a
    // switch read earlier keeps its effect. Names must match whole, apart from letter case.
    const std::vector<Case> cases = {
        {"nothing", {}, false, false, false, ""},
        {"capitals", {"--GRID-Drop-Cutter"}, false, true, false, ""},
        {"grid then -v", {"--grid-drop-cutter", "-v"}, false, true, true, ""},
        {"-v stops before --crash", {"-v", "--crash"}, false, false, true, ""},
        {"--crash before -v", {"--crash", "-v"}, true, false, false, ""},
        {"a prefix is no switch", {"--crashed", "-vv"}, false, false, false, ""},
        {"the first file is opened",
         {"part.stl", "--grid-drop-cutter", "other.stl"},
         false,
         true,
         false,
         "part.stl"},
        {"unknown dashes are no file", {"--unknown", "part.stl"}, false, false, false, "part.stl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StartupSwitches s = ParseStartupSwitches(c.args);
        EXPECT_EQ(s.crash, c.crash);
        EXPECT_EQ(s.gridDropCutter, c.grid);
        EXPECT_EQ(s.writeBuildNumber, c.buildNumber);
        EXPECT_EQ(s.fileToOpen, c.file);
    }
}

TEST(Startup, WindowIsPlacedInsideTheWorkArea)
{
    struct Case
    {
        const char* name;
        int x, y, w, h;
        WindowPlacement expected;
    };
    // Sizes are held between 1024 x 800 and the work area of 1920 x 1040. Positions are held
    // between 20 and the far edge less 200, so x = 5000 becomes 1720 and y = 5000 becomes 840. The
    // window may therefore reach past the edge, with 200 units still inside.
    const std::vector<Case> cases = {
        {"first start", 0, 0, 0, 0, {20, 20, 1024, 800}},
        {"too large", 100, 100, 3000, 3000, {100, 100, 1920, 1040}},
        {"too small", 100, 100, 500, 300, {100, 100, 1024, 800}},
        {"far away", 5000, 5000, 1200, 900, {1720, 840, 1200, 900}},
        {"negative", -100, -100, 1200, 900, {20, 20, 1200, 900}},
        {"on a second display", 2500, 300, 1200, 900, {1720, 300, 1200, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowPlacement p = PlaceMainWindow(c.x, c.y, c.w, c.h, 1920, 1040);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
    }
}

TEST(Startup, PathDirKeepsTheFolderWithItsSeparator)
{
    struct Case
    {
        const char* name;
        std::wstring path;
        std::wstring expected;
    };
    // The last separator comes back as a forward slash, while earlier backslashes stay. A drive
    // letter without a separator gives the current folder of that drive, "C:./".
    const std::vector<Case> cases = {
        {"program path", L"/usr/bin/tolvane", L"/usr/bin/"},
        {"root", L"/tolvane", L"/"},
        {"bare name", L"tolvane", L""},
        {"drive letter", L"C:tolvane.exe", L"C:./"},
        {"backslashes", L"C:\\Program Files\\Tolvane\\Tolvane.exe", L"C:\\Program Files\\Tolvane/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetPathDir(c.path), c.expected);
    }
}

TEST(Startup, BuildNumberFileIsWrittenOrRefused)
{
    const auto folder = tl::test::TempPath("startup_buildnum");
    // A folder left by an interrupted run could hold an old file and hide a failed write.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WriteBuildNumberFile(folder.string(), 63));
    std::ifstream in(folder / "buildnum.txt");
    std::stringstream text;
    text << in.rdbuf();
    // The text is compared whole, so even a trailing newline would fail.
    EXPECT_EQ(text.str(), "BUILDNUM 63");
    // The writer does not create missing folders; it returns false.
    EXPECT_FALSE(WriteBuildNumberFile((folder / "missing" / "deeper").string(), 63));
    std::filesystem::remove_all(folder);
}

TEST(Startup, DefaultsFillOnlyMissingKeys)
{
    Preferences prefs;
    // A value set beforehand must survive the defaults.
    prefs.SetInt("WindowSizeX", 1500);
    SetStartupPreferenceDefaults(prefs);
    int32_t size = 0;
    double roughing = 0;
    bool thick = false;
    EXPECT_TRUE(prefs.GetInt("WindowSizeX", size));
    EXPECT_EQ(size, 1500);
    EXPECT_TRUE(prefs.GetDouble("RoughingPercent", roughing));
    EXPECT_EQ(roughing, 20.0);
    EXPECT_TRUE(prefs.GetBool("DisplayThickLines", thick));
    EXPECT_TRUE(thick);
    for (const char* key : {"LastOpenPath", "LastSavePath", "ShowFullProgramZero", "RetractHeight",
                            "WindowPosX", "WindowPosY", "WindowSizeY"}) {
        SCOPED_TRACE(key);
        // For these keys it is enough that they exist under GLOBAL_PREFS; their values are not
        // compared.
        EXPECT_TRUE(prefs.get("GLOBAL_PREFS").has_member(key));
    }
}

TEST(Startup, ProcessorCheckCanRefuse)
{
    EXPECT_TRUE(ProcessorHasSse2());
    SetProcessorCheck([] { return false; });
    EXPECT_FALSE(ProcessorHasSse2());
    // A null pointer brings back the built-in check, which later tests in the process rely on.
    SetProcessorCheck(nullptr);
    EXPECT_TRUE(ProcessorHasSse2());
}

namespace {

// Constructing a check registers it, and destroying it takes it out again. That is why the same
// call passes before the object exists and fails while it is alive.
class FailingCheck : public tl::CTest
{
public:
    FailingCheck() : tl::CTest("failing") {}
    bool Run() override { return false; }
};

} // namespace

// A release build keeps the check: a failure is an answer, not an assertion.
TEST(Startup, AFailedSelfCheckIsReported)
{
    EXPECT_TRUE(RunStartupSelfChecks());
    const FailingCheck failing;
    EXPECT_FALSE(RunStartupSelfChecks());
}

namespace {

// Kept at namespace scope so that the check's Run and the captureless lambda can both append to
// it.
std::vector<std::string> g_checksRun;

class OrderRecordingCheck : public tl::CTest
{
public:
    OrderRecordingCheck() : tl::CTest("order") {}
    bool Run() override
    {
        g_checksRun.push_back("registered");
        return true;
    }
};

// Restores the program's own post check when the test ends, even if it leaves early, so a replaced
// check cannot reach other tests.
struct PostCheckRestored
{
    ~PostCheckRestored() { SetPostSelfCheck(nullptr); }
};

} // namespace

// The post's check runs before the registered ones, and its failure stops
// start-up with the message that names the failed expression.
TEST(Startup, ThePostCheckRunsFirstAndItsFailureStopsStartUp)
{
    const PostCheckRestored restored;
    g_checksRun.clear();
    SetPostSelfCheck([] {
        g_checksRun.push_back("post");
        return true;
    });
    {
        // The inner scope unregisters this check before the later runs.
        const OrderRecordingCheck registered;
        EXPECT_TRUE(RunStartupSelfChecks());
    }
    EXPECT_EQ(g_checksRun, (std::vector<std::string>{"post", "registered"}));

    SetPostSelfCheck([] {
        // This format is not valid, so the assertion fails and prints the expression's text.
        TL_ASSERT(PostVar::ValidateNumFormat("+10.3"));
        return true;
    });
    // The call runs in a child process, so its abort does not end the test run. The pattern is a
    // regular expression, hence the escaped brackets, plus and point.
    EXPECT_DEATH(RunStartupSelfChecks(), "Assertion failed: PostVar::ValidateNumFormat\\(\"\\+10\\.3\"\\)");

    // The program's own post check passes.
    SetPostSelfCheck(nullptr);
    EXPECT_TRUE(RunStartupSelfChecks());
}

TEST(Startup, Base64DecodesToTheStopCharacter)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string expected;
    };
    // Each character carries six bits, and bits that do not fill a byte are dropped: "TQ" gives 12
    // bits, one byte and four left over. In "+/+/" the values 62, 63, 62, 63 join into the bytes
    // fb, ff, bf. Decoding ends at the first character outside the alphabet, even when valid
    // groups follow.
    const std::vector<Case> cases = {
        {"full groups", "TWFu", "Man"},
        {"two characters", "TQ", "M"},
        {"three characters", "TWE", "Ma"},
        {"stops at =", "TWE=TWFu", "Ma"},
        {"stops outside the alphabet", "TWFu*TWFu", "Man"},
        {"plus and slash", "+/+/", "\xfb\xff\xbf"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base64Decode(c.text), c.expected);
    }
    // The sample part decodes to a binary STL whose size matches its count.
    const std::string part = base64Decode(GetSampleModelBase64());
    // A binary STL starts with an 80-byte header and a four-byte triangle count. The assertion
    // also guards the indexing below.
    ASSERT_GE(part.size(), 84u);
    // The count is little-endian, and its two low bytes are enough below 65536 triangles. The
    // casts keep bytes above 127 from turning negative.
    const uint32_t count = static_cast<unsigned char>(part[80]) | static_cast<unsigned char>(part[81]) << 8;
    // Each triangle takes 50 bytes, so 12 of them would make 84 + 600 = 684.
    EXPECT_EQ(part.size(), 84u + 50u * count);
}
