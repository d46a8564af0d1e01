/*
 * Checks how data folders are chosen and how embedded files reach the disk or become images. The
 * folder tests steer the choice through environment variables, the program folder and directories
 * made under the fixture's root, then compare whole paths. The sample tests extract, alter the
 * files, extract again and compare bytes with the embedded originals. Failures are read from
 * captured standard output.
 */
#include "controller/DataFolders.h"
#include "controller/EmbeddedFiles.h"
#include "platform/ImageHandlers.h"
#include "platform/PlatformPaths.h"

#include "app/temp_user_data.h"

#include "tl/core/str.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

using DataFoldersTest = tl::test::TempUserDataTest;

std::string ReadAll(const fs::path& path)
{
    // Binary mode and stream buffer iterators keep every byte, including white space and line
    // ends, so the result can be compared with embedded data. A file that cannot be opened gives
    // an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Embedded(const char* name)
{
    const EmbeddedFile* file = FindEmbeddedFile(name);
    // The explicit size keeps zero bytes inside the data from ending the string early.
    return file ? std::string(reinterpret_cast<const char*>(file->data), file->size) : std::string();
}

void Write(const fs::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // next read.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

TEST_F(DataFoldersTest, UserDataFolderFollowsTheOverrideThenXdgThenHome)
{
    struct Case
    {
        const char* name;
        const char* overrideDir; // null: unset
        const char* xdg;         // null: unset
        const char* home;        // null: unset
        const char* expected;
    };
    // A non-empty override is returned as it stands, without the program name added. XDG counts
    // only when absolute: "rel/x" with home "/h" gives "/h/.local/share/Tolvane".
    const Case cases[] = {
        {"override wins", "/tmp/over", "/x", "/h", "/tmp/over"},
        {"empty override is ignored", "", "/x", "/h", "/x/Tolvane"},
        {"XDG data home", nullptr, "/x", "/h", "/x/Tolvane"},
        {"relative XDG is ignored", nullptr, "rel/x", "/h", "/h/.local/share/Tolvane"},
        {"empty XDG", nullptr, "", "/h", "/h/.local/share/Tolvane"},
        {"home only", nullptr, nullptr, "/h", "/h/.local/share/Tolvane"},
        {"nowhere", nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Null removes the variable while "" sets it to empty, two cases the table keeps apart.
        // Setting all three for each row leaves nothing over from the row before.
        auto set = [&](const char* variable, const char* value) {
            if (value)
                SetEnv(variable, value);
            else
                UnsetEnv(variable);
        };
        set(kUserDataDirVariable, c.overrideDir);
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(c.expected, UserDataFolder("Tolvane"));
    }
}

TEST_F(DataFoldersTest, UserFoldersEndInTheSeparatorAndNameMachinesWithoutADot)
{
    const std::wstring data = GetUserDataDir();
    EXPECT_EQ(toWide(UserDataPath().string()) + L"/", data);
    EXPECT_EQ(data + L"machines/", GetMachinesDir());
    EXPECT_EQ(data + L"Sample Files/", GetSampleFilesDir());
    EXPECT_FALSE(fs::exists(UserDataPath())) << "the getters create nothing";
}

TEST_F(DataFoldersTest, InstalledDataLiesBesideABuildTreeProgramElseUnderShare)
{
    const fs::path buildTree = Root() / "build";
    const fs::path installed = Root() / "bin";
    // Only this folder gets a Posts directory, which marks it as a build tree; the other stays
    // empty and so falls back to the installed data.
    fs::create_directories(buildTree / "Posts");
    fs::create_directories(installed);

    SetExeDir(toWide(buildTree.string()) + L"/");
    EXPECT_EQ(toWide((buildTree / "Posts").string()) + L"/", GetPostsDir());
    // No docs folder was made here, yet the path beside the program is expected, so docs need not
    // exist to be chosen.
    EXPECT_EQ(toWide((buildTree / "docs").string()) + L"/", GetDocsDir());

    SetExeDir(toWide(installed.string()) + L"/");
    EXPECT_EQ(toWide(TOLVANE_INSTALLED_DATA_DIR) + L"/Posts/", GetPostsDir());
    EXPECT_EQ(toWide(TOLVANE_INSTALLED_DATA_DIR) + L"/docs/", GetDocsDir());
    EXPECT_EQ(toWide(installed.string()) + L"/", GetExeDir());

    EXPECT_EQ("/share", ProgramDataFolder("", "/share"));
    // The program folder is shared by the whole process, so it is emptied again for later tests.
    SetExeDir(L"");
}

TEST_F(DataFoldersTest, SampleFilesAreWrittenWhenMissingOrOfAnotherSize)
{
    const fs::path folder = UserDataPath() / "Sample Files";
    const fs::path bmp = folder / "fuzzydots.bmp";
    const fs::path stl = folder / "samplerhino.stl";

    ASSERT_TRUE(ExtractSampleFiles());
    EXPECT_EQ(Embedded("Sample Files/fuzzydots.bmp"), ReadAll(bmp));
    EXPECT_EQ(Embedded("Sample Files/samplerhino.stl"), ReadAll(stl));

    // Same size, other bytes: kept (only sizes are compared). Other size:
    // written again.
    std::string changed = ReadAll(bmp);
    // The exclusive or with a non-zero value is sure to change the byte, and the length stays the
    // same.
    changed[100] = static_cast<char>(changed[100] ^ 0x5a);
    Write(bmp, changed);
    Write(stl, "solid truncated");
    ASSERT_TRUE(ExtractSampleFiles());
    EXPECT_EQ(changed, ReadAll(bmp));
    EXPECT_EQ(Embedded("Sample Files/samplerhino.stl"), ReadAll(stl));
}

TEST_F(DataFoldersTest, ASampleThatCannotBeWrittenIsLoggedAndTheOtherIsStillWritten)
{
    const fs::path folder = UserDataPath() / "Sample Files";
    // Opening a directory for writing as a file fails whatever the user's permissions are, which
    // makes this a dependable way to force the error.
    fs::create_directories(folder / "samplerhino.stl"); // a folder in the file's place

    testing::internal::CaptureStdout();
    const bool ok = ExtractSampleFiles();
    const std::string log = testing::internal::GetCapturedStdout();

    // One failed sample makes the whole result false, even though the other file was written.
    EXPECT_FALSE(ok);
    EXPECT_NE(std::string::npos, log.find("Could not write sample file: Sample Files/samplerhino.stl"))
        << log;
    EXPECT_EQ(Embedded("Sample Files/fuzzydots.bmp"), ReadAll(folder / "fuzzydots.bmp"));
}

TEST(EmbeddedImage, DecodesByNameAndReportsMissingNamesWithoutThePrefix)
{
    // wxImage can decode a PNG only after its handler has been registered, so this comes before
    // the first load.
    InitImageHandlers();
    const wxImage image = LoadEmbeddedImage("maxdepth.png");
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(192, image.GetWidth());
    EXPECT_EQ(192, image.GetHeight());

    testing::internal::CaptureStdout();
    const wxImage missing = LoadEmbeddedImage("nope.png");
    // The name must be given without its folder; with "img/" in front the same picture is not
    // found, and the log repeats the name as the caller gave it.
    const wxImage prefixed = LoadEmbeddedImage("img/maxdepth.png");
    const wxImage null = LoadEmbeddedImage(nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(missing.IsOk());
    EXPECT_FALSE(prefixed.IsOk());
    EXPECT_FALSE(null.IsOk());
    EXPECT_NE(std::string::npos, log.find("Info: IMAGE NOT FOUND: nope.png\n")) << log;
    EXPECT_NE(std::string::npos, log.find("Info: IMAGE NOT FOUND: img/maxdepth.png\n")) << log;
}
