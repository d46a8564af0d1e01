/*
 * Tries the file helpers on real files, by wide and by narrow path. The fixture gives each test a
 * new temporary folder and removes it afterwards, so tests that list the folder can tell whether a
 * helper left a temporary file behind. Helpers that merely turn one string into another are tested
 * without the fixture. For opening a target in the shell, the tests look at the argument that
 * would be passed on, and the one call of shellOpen itself uses a target that is refused.
 */
#include "tl/core/file_utils.h"
#include "tl/core/str.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FileUtils : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the XXXXXX in place, so it needs a writable buffer.
        // The folder is new on each run, and runs side by side do not collide.
        std::string pattern = (fs::path(testing::TempDir()) / "file_utils_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    // Runs even after a test body that stopped at a failed ASSERT, so the folder is removed then
    // too.
    void TearDown() override { fs::remove_all(m_dir); }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    std::wstring wpath(const std::string& name) const { return toWide(path(name)); }

    void put(const std::string& name, const std::string& content) const
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before put returns. Binary mode keeps line ends as given.
        std::ofstream(path(name), std::ios::binary) << content;
    }

    fs::path m_dir;
};

TEST(FileUtilsText, WideToUtf8MatchesTheCodec)
{
    // The two encoders must also agree on values that are no characters: lone surrogate halves,
    // 0x110000 just past the last code point, zero, and a negative wchar_t.
    std::wstring all;
    for (uint32_t u : {0x41u, 0xE9u, 0x20ACu, 0xD83Du, 0xDE00u, 0x1F600u, 0x10FFFFu, 0x110000u, 0u, 0x7FFu})
        all.push_back(static_cast<wchar_t>(u));
    all.push_back(static_cast<wchar_t>(-5));
    std::string expected;
    utf8Encode(expected, all);
    EXPECT_EQ(wideToUtf8(all), expected);

    EXPECT_EQ(wideToUtf8(L"A\u00e9\u20ac"), "A\xC3\xA9\xE2\x82\xAC");
    const wchar_t pair[] = {0xD83D, 0xDE00, 0};
    // The halves of a surrogate pair are not joined. Each is encoded by itself in three bytes,
    // 0xD83D as ED A0 BD, where the joined character U+1F600 would take the four bytes F0 9F 98
    // 80.
    EXPECT_EQ(wideToUtf8(pair), "\xED\xA0\xBD\xED\xB8\x80");
}

TEST_F(FileUtils, WriteThenReadKeepsEveryByte)
{
    // The length is spelled out because a plain C string would end at the zero byte. The mixed
    // line ends and the 0xFF would reveal any translation on the way.
    const std::string content = std::string("line 1\r\nline 2\n\0tail\xFF", 21);
    ASSERT_TRUE(writeFile(wpath("m\u00e4chine.json"), content));
    std::string out;
    ASSERT_TRUE(readFile(path("m\u00e4chine.json"), out));
    EXPECT_EQ(out, content);

    std::string replaced = "previous content";
    ASSERT_TRUE(readFile(wpath("m\u00e4chine.json"), replaced));
    EXPECT_EQ(replaced, content);

    ASSERT_TRUE(writeFile(wpath("m\u00e4chine.json"), "short"));
    ASSERT_TRUE(readFile(path("m\u00e4chine.json"), out));
    EXPECT_EQ(out, "short") << "writing cuts the file to length 0 first";
}

TEST_F(FileUtils, FailuresAreReportedAndLeaveTheOutputAlone)
{
    std::string out = "unchanged";
    EXPECT_FALSE(readFile(path("missing.txt"), out));
    // On Linux a directory can be opened for reading and just the read fails, so a successful open
    // does not prove that there is a file.
    EXPECT_FALSE(readFile(m_dir.string(), out)) << "a directory is no file";
    EXPECT_EQ(out, "unchanged");

    EXPECT_FALSE(writeFile(wpath("no/such/dir/file.txt"), "x"));
    EXPECT_FALSE(writeFile(toWide(m_dir.string()), "x"));
}

TEST_F(FileUtils, WriteToAFullDiskIsAFailure)
{
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // /dev/full answers writes with "no space left". The long text outgrows a usual stream buffer,
    // so the error can appear during the write; the short one stays buffered, so the result of the
    // flush or close has to count as well.
    EXPECT_FALSE(writeFile(L"/dev/full", std::string(100000, 'x')));
    EXPECT_FALSE(writeFile(L"/dev/full", "small text that only fails when flushed"));
}

TEST_F(FileUtils, ReplaceFileSwapsTheWholeFileOrNothing)
{
    put("job.tlf", "old");
    ASSERT_TRUE(replaceFile(wpath("job.tlf"), std::string("new\0bytes", 9)));
    std::string back;
    ASSERT_TRUE(readFile(wpath("job.tlf"), back));
    EXPECT_EQ(back, std::string("new\0bytes", 9));

    // The target is a folder: the rename fails, no temporary file stays.
    fs::create_directory(m_dir / "folder");
    EXPECT_FALSE(replaceFile(wpath("folder"), "x"));
    // A folder that does not exist cannot take the temporary file.
    EXPECT_FALSE(replaceFile(wpath("missing/job.tlf"), "x"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir)) names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder", "job.tlf"}));
}

TEST_F(FileUtils, AReplacementFileTakesThePlaceOfTheOldOnlyWhenCommitted)
{
    const auto names = [this] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(m_dir))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::string old = std::string("G0 Z5\nold\0program\n", 20);
    struct Case
    {
        const char* name;
        int ending; // 0 commit, 1 abandon, 2 destroyed unfinished
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"committed", 0, "G1 X1\nM30\n"},
        {"abandoned", 1, old},
        {"destroyed before the end", 2, old},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("part.nc", old);
        {
            // The inner block ends the object's life before the results are read, so the third
            // case relies on the destructor alone to remove the temporary file.
            ReplacementFile file;
            ASSERT_TRUE(file.open(wpath("part.nc")));
            ASSERT_NE(file.stream(), nullptr);
            std::fputs("G1 X1\n", file.stream());
            std::fflush(file.stream());
            std::string during;
            ASSERT_TRUE(readFile(wpath("part.nc"), during));
            EXPECT_EQ(during, old) << "the old file stays whole while the new one is written";
            // The two names are part.nc and the temporary file beside it. Being in the same
            // folder, the new file can take the old one's place by a rename within one file
            // system.
            EXPECT_EQ(names().size(), 2u);
            if (c.ending == 0) {
                std::fputs("M30\n", file.stream());
                EXPECT_TRUE(file.commit());
                // After a commit there is no stream left to write to; a caller must not keep the
                // old pointer.
                EXPECT_EQ(file.stream(), nullptr);
            } else if (c.ending == 1) {
                file.abandon();
            }
        }
        std::string back;
        ASSERT_TRUE(readFile(wpath("part.nc"), back));
        EXPECT_EQ(back, c.expected);
        EXPECT_EQ(names(), std::vector<std::string>{"part.nc"}) << "no temporary file stays";
    }

    ReplacementFile nowhere;
    EXPECT_FALSE(nowhere.open(wpath("missing/part.nc")));
    // A commit without an open file reports failure, so a caller who missed the failed open still
    // learns of it here.
    EXPECT_FALSE(nowhere.commit());
}

TEST(FileUtilsText, CompleteFileExtension)
{
    struct Case
    {
        const char* name;
        std::wstring typed;
        std::wstring extension;
        bool ignoreCase;
        std::wstring expected;
    };
    // Only what follows the last dot of the file name counts, so the dots in /home/a.b/v1.2 do not
    // matter. A different extension is kept and the wanted one added, giving part.tlf.bak.tlf. A
    // name that is just .tlf has no extension and becomes .tlf.tlf, while a trailing dot is
    // completed and not doubled.
    const std::vector<Case> cases = {
        {"no extension", L"/jobs/part", L"tlf", true, L"/jobs/part.tlf"},
        {"extension given", L"/jobs/part.tlf", L"tlf", true, L"/jobs/part.tlf"},
        {"extension in capitals", L"/jobs/part.TLF", L"tlf", true, L"/jobs/part.TLF"},
        {"capitals where case counts", L"/out/part.NC", L"nc", false, L"/out/part.NC.nc"},
        {"another extension", L"/jobs/part.tlf.bak", L"tlf", true, L"/jobs/part.tlf.bak.tlf"},
        {"a longer extension", L"/jobs/part.tlfx", L"tlf", true, L"/jobs/part.tlfx.tlf"},
        {"a dotted folder", L"/home/a.b/v1.2/part", L"stl", true, L"/home/a.b/v1.2/part.stl"},
        {"a dotted name", L"/out/part.v2", L"nc", false, L"/out/part.v2.nc"},
        {"a trailing dot", L"/jobs/part.", L"tlf", true, L"/jobs/part.tlf"},
        {"a hidden file", L"/jobs/.tlf", L"tlf", true, L"/jobs/.tlf.tlf"},
        {"no folder", L"part", L"png", true, L"part.png"},
        {"no extension to add", L"/jobs/part", L"", true, L"/jobs/part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(completeFileExtension(c.typed, c.extension, c.ignoreCase), c.expected);
    }
}

TEST_F(FileUtils, IsAsciiFile)
{
    struct Case
    {
        const char* name;
        std::string content;
        bool ascii;
    };
    // The limit is the byte value 0x7F, which still passes. The last text is split into two
    // literals because \xFFabc would be read as one long hex escape.
    const std::vector<Case> cases = {
        {"empty", "", true},
        {"text", "solid cube\n  facet normal 0 0 1\n", true},
        {"control and zero bytes count as ascii", std::string("\x01\x00\x7F", 3), true},
        {"high byte last", "abc\x80", false},
        {"high byte first",
         "\xFF"
         "abc",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("f.stl", c.content);
        EXPECT_EQ(isAsciiFile(wpath("f.stl")), c.ascii);
    }
    // A file that cannot be read also gives false, so false alone does not prove a byte above
    // 0x7F.
    EXPECT_FALSE(isAsciiFile(wpath("missing.stl")));
    EXPECT_FALSE(isAsciiFile(toWide(m_dir.string())));
}

TEST_F(FileUtils, OpenFileByWideAndNarrowPath)
{
    const std::string name = "\u20ac\u00e9.bin";
    FILE* f = openFile(wpath(name), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("abc", f);
    std::fclose(f);
    EXPECT_TRUE(fs::exists(fs::path(path(name)))) << "the wide path reaches the disk as UTF-8";

    f = openFile(path(name), "rb");
    ASSERT_NE(f, nullptr);
    // Four zeroed bytes for three that are read, so the text stays terminated for the comparison
    // below.
    char buf[4] = {};
    EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
    std::fclose(f);
    EXPECT_STREQ(buf, "abc");

    EXPECT_EQ(openFile(path("missing.bin"), "rb"), nullptr);
    EXPECT_EQ(openFile(m_dir.string(), "rb"), nullptr);
}

TEST_F(FileUtils, ExistsAndDelete)
{
    put("a.txt", "a");
    put("b.txt", "b");
    EXPECT_TRUE(fileExists(wpath("a.txt")));
    // Folders count as existing too, so true does not mean that the path can be read as a file.
    EXPECT_TRUE(fileExists(toWide(m_dir.string())));
    EXPECT_FALSE(fileExists(wpath("missing.txt")));

    EXPECT_TRUE(deleteFile(wpath("a.txt")));
    EXPECT_FALSE(fileExists(wpath("a.txt")));
    EXPECT_FALSE(deleteFile(wpath("a.txt")));

    EXPECT_TRUE(deleteFileW(wpath("b.txt")));
    EXPECT_FALSE(deleteFileW(wpath("b.txt")));
    // Both files are gone, so the folder is empty and the C function remove would delete it. The
    // refusal shows that deleteFileW takes files alone.
    EXPECT_FALSE(deleteFileW(toWide(m_dir.string())));
}

TEST_F(FileUtils, FileTimeIsSecondsSince1970)
{
    put("t.txt", "t");
    // The first entry is the access time, the second the modification time. They differ, so the
    // test shows which one is read, and the 0.9 seconds are cut off, not rounded up to 1700000124.
    const struct timeval times[2] = {{1700000000, 0}, {1700000123, 900000}};
    ASSERT_EQ(::utimes(path("t.txt").c_str(), times), 0);
    EXPECT_EQ(getFileTime(wpath("t.txt")), 1700000123u);
    // 0 stands for failure, which a caller cannot tell from a file dated exactly at the start of
    // 1970.
    EXPECT_EQ(getFileTime(wpath("missing.txt")), 0u);
}

TEST_F(FileUtils, CurrentDirectory)
{
    EXPECT_EQ(getCurrentDirectory(), fs::current_path().string());
}

TEST_F(FileUtils, ShellOpenAcceptsOnlyWebAddressesAndExistingFiles)
{
    put("doc.pdf", "%PDF");
    put("-x", "an option in disguise");
    fs::create_directory(m_dir / "folder");
    // The temporary folder may be reached through symbolic links, and the returned argument is the
    // resolved path, so the expectation has to be resolved as well.
    const std::string canonicalDir = fs::canonical(m_dir).string();

    struct Case
    {
        const char* name;
        std::string target;
        // The exact text to pass on, or nullopt when the target is refused.
        std::optional<std::string> argument;
    };
    // Web addresses go through unchanged, whatever the case of their scheme, and existing files
    // become absolute paths. In the embedded zero case a C function would stop at the zero and see
    // the existing doc.pdf, so the whole string has to be checked.
    const std::vector<Case> cases = {
        {"https address", "https://example.org/manual", "https://example.org/manual"},
        {"http address", "http://example.org/", "http://example.org/"},
        {"scheme in capitals", "HTTPS://example.org", "HTTPS://example.org"},
        {"existing file", path("doc.pdf"), canonicalDir + "/doc.pdf"},
        {"file url", "file:///etc/passwd", std::nullopt},
        {"other scheme", "javascript:alert(1)", std::nullopt},
        {"missing file", path("missing.pdf"), std::nullopt},
        {"directory", path("folder"), std::nullopt},
        {"empty", "", std::nullopt},
        {"embedded zero", path("doc.pdf") + std::string(1, '\0') + "x", std::nullopt},
        {"command text", "doc.pdf; rm -rf ~", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tl::detail::shellOpenArgument(c.target), c.argument);
    }

    const fs::path old = fs::current_path();
    fs::current_path(m_dir);
    const std::optional<std::string> relative = tl::detail::shellOpenArgument("-x");
    // The working directory belongs to the whole process, so it is put back before the result is
    // checked and before TearDown removes the folder.
    fs::current_path(old);
    EXPECT_EQ(relative, canonicalDir + "/-x") << "a relative name is passed absolute, never as an option";
}

TEST(FileUtilsShell, RefusedTargetIsLoggedAndStillReportsTrue)
{
    testing::internal::CaptureStdout();
    // The result is true although the target was refused, so callers cannot use it to learn
    // whether something was opened; the log line is the only sign checked here.
    EXPECT_TRUE(shellOpen("ftp://example.org/file"));
    const std::string out = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match at the very start only, so this tests that the
    // output begins with the prefix.
    EXPECT_EQ(out.rfind("Warn: ", 0), 0u) << out;
    EXPECT_NE(out.find("ftp://example.org/file"), std::string::npos);
}

} // namespace
