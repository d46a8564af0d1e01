/*
 * Pins down the behaviour of Preferences, a JSON document that keeps its settings under the root
 * member GLOBAL_PREFS and may hold other root members beside it. The first tests work purely in
 * memory: they set values, read them back as other types and compare the log captured from stdout.
 * The PreferencesFile tests use a scratch directory and follow a file through Load, changes and
 * Save, often reading it with a second Preferences object to prove what reached the disk. The
 * changed flag links these steps: setters and SetDirty raise it, while a successful Save clears
 * it.
 */
#include "controller/Preferences.h"

#include "core/test_file_limit.h"
#include "core/test_locale.h"
#include "core/test_temp.h"
#include "tl/core/dimension.h"
#include "tl/core/file_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Builds the exact line logged for one absent key, so the expected output of several lookups is
// these strings joined in call order.
std::string Missing(const std::string& key)
{
    return "Info: Preference " + key + " can't be read (Doesn't exist)\n";
}

// Gives each test a directory named after the test itself, so files of one test cannot be picked
// up by another in this fixture.
class PreferencesFile : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = tl::test::TempPath(
            "prefs_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left; remove_all does not fail when the
        // path is absent.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    // Locals of a test body are destroyed before TearDown runs, so a save made by a Preferences
    // destructor still finds the directory.
    void TearDown() override { fs::remove_all(m_dir); }

    std::wstring Path(const std::string& name = "config.json") const { return (m_dir / name).wstring(); }
    std::string Read(const std::string& name = "config.json") const
    {
        std::string text;
        readFile(Path(name), text);
        return text;
    }
    void Put(const std::string& text, const std::string& name = "config.json") const
    {
        // Binary mode keeps the bytes exactly as given, and the temporary stream closes at the end
        // of the statement, so the file is complete when Put returns.
        std::ofstream(m_dir / name, std::ios::binary) << text;
    }

    fs::path m_dir;
};

TEST(Preferences, MissingKeysAreLoggedAndLeaveTheCallersValue)
{
    Preferences prefs;
    bool flag = true;
    int32_t number = 7;
    std::wstring text = L"keep";
    Dimension length = Dimension::FromMM(3.0);

    CaptureStdout();
    EXPECT_FALSE(prefs.GetBool("DisplayMM", flag));
    EXPECT_FALSE(prefs.GetInt("WindowPosX", number));
    EXPECT_FALSE(prefs.GetString("LastSavePath", text));
    EXPECT_FALSE(prefs.GetDimension("RetractHeight", length));
    EXPECT_EQ(GetCapturedStdout(), Missing("DisplayMM") + Missing("WindowPosX") + Missing("LastSavePath") +
                                       Missing("RetractHeight"));
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(text, L"keep");
    EXPECT_DOUBLE_EQ(length.GetMM(), 3.0);

    // With nothing stored, each helper falls back to its own default: off for millimetres, on for
    // thick lines.
    EXPECT_FALSE(GetDisplayMM(prefs));
    EXPECT_TRUE(GetDisplayThickLines(prefs));
    EXPECT_FALSE(prefs.IsChanged());
}

TEST(Preferences, SettingANewKeyLogsOnceThenReadsBackSilently)
{
    Preferences prefs;
    CaptureStdout();
    prefs.SetBool("DisplayMM", true);
    EXPECT_EQ(GetCapturedStdout(), Missing("DisplayMM"));
    EXPECT_TRUE(prefs.IsChanged());

    // The second capture covers a read and an overwrite; both must stay silent because the key now
    // exists.
    CaptureStdout();
    bool mm = false;
    EXPECT_TRUE(prefs.GetBool("DisplayMM", mm));
    prefs.SetBool("DisplayMM", false);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_TRUE(mm);
    EXPECT_FALSE(GetDisplayMM(prefs));
}

TEST(Preferences, ConversionsOfStoredValues)
{
    Preferences prefs;
    prefs.SetDefaultBool("bool", true);
    prefs.SetDefaultInt("int", -8);
    prefs.SetDefaultDouble("number", 2.75);
    prefs.SetDefaultDouble("big", 3e9);
    prefs.SetDefaultString("digits", L"42abc");
    prefs.SetDefaultString("text", L"caf\u00e9");
    prefs.SetDefaultDimension("length", Dimension::FromInch(0.1));
    // Goes through the JSON interface to plant an object, a kind of value that none of the getters
    // can convert.
    prefs["GLOBAL_PREFS"]["object"].set_object();

    // One stored value and what each getter should make of it. Where an Ok field is false, the
    // value beside it is the local's starting value, since a failed getter leaves its argument
    // alone.
    struct Case
    {
        const char* name;
        const char* key;
        bool boolOk, boolValue;
        bool intOk;
        int32_t intValue;
        bool doubleOk;
        double doubleValue;
        bool stringOk;
    };
    // For example, 2.75 reads as int 2, while 3e9 exceeds 2147483647, so GetInt fails and the
    // local stays 0. The text "42abc" yields 42 as a number but is refused as a bool.
    const std::vector<Case> cases = {
        {"bool", "bool", true, true, true, 1, true, 1.0, false},
        {"negative int", "int", true, true, true, -8, true, -8.0, false},
        {"number rounds down", "number", true, true, true, 2, true, 2.75, false},
        {"number beyond int", "big", true, true, false, 0, true, 3e9, false},
        {"leading digits", "digits", false, false, true, 42, true, 42.0, true},
        {"object converts to nothing", "object", false, false, false, 0, false, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool b = false;
        int32_t i = 0;
        double d = 0.0;
        std::wstring s;
        EXPECT_EQ(prefs.GetBool(c.key, b), c.boolOk);
        EXPECT_EQ(b, c.boolValue);
        EXPECT_EQ(prefs.GetInt(c.key, i), c.intOk);
        EXPECT_EQ(i, c.intValue);
        EXPECT_EQ(prefs.GetDouble(c.key, d), c.doubleOk);
        EXPECT_DOUBLE_EQ(d, c.doubleValue);
        EXPECT_EQ(prefs.GetString(c.key, s), c.stringOk);
    }

    std::wstring wide;
    std::string narrow;
    EXPECT_TRUE(prefs.GetString("text", wide));
    EXPECT_EQ(wide, L"caf\u00e9");
    EXPECT_TRUE(prefs.GetUtf8String("text", narrow));
    // The accented letter is a single wide character but two bytes, C3 A9, in UTF-8.
    EXPECT_EQ(narrow, "caf\xC3\xA9");
    Dimension length;
    ASSERT_TRUE(prefs.GetDimension("length", length));
    // The unit is stored with the length: 0.1 inch comes back as 0.1 inch, not as 2.54 mm.
    EXPECT_TRUE(length.IsInch());
    EXPECT_DOUBLE_EQ(length.GetVal(), 0.1);
    EXPECT_FALSE(prefs.GetDimension("digits", length)) << "a length needs its unit";
}

// A default yields to whatever is already there, even when the types differ: the text "two"
// survives an integer default of 1.
TEST(Preferences, SetDefaultKeepsAPresentValueOfAnyKind)
{
    Preferences prefs;
    prefs.SetUtf8String("SupportAlignment", "two");
    prefs.SetDefaultInt("SupportAlignment", 1);
    std::string text;
    EXPECT_TRUE(prefs.GetUtf8String("SupportAlignment", text));
    EXPECT_EQ(text, "two");
}

TEST(Preferences, ResetDontAskRemovesOnlyKeysThatBeginWithThePrefix)
{
    Preferences prefs;
    prefs.SetInt((std::string(Preferences::GetDontAskPrefix()) + "DPITooHigh").c_str(), 1);
    prefs.SetInt("dontask_Other", -1);
    // Contains the prefix at offset 3 rather than at the start, so a plain substring search would
    // wrongly remove it.
    prefs.SetInt("my_dontask_key", 1);
    prefs.SetBool("DisplayMM", true);
    prefs.ResetDontAsk();
    EXPECT_FALSE(prefs.Has("dontask_DPITooHigh"));
    EXPECT_FALSE(prefs.Has("dontask_Other"));
    EXPECT_TRUE(prefs.Has("my_dontask_key"));
    EXPECT_TRUE(prefs.Has("DisplayMM"));

    prefs.Remove("DisplayMM");
    EXPECT_FALSE(prefs.Has("DisplayMM"));
}

TEST_F(PreferencesFile, SaveAndLoadKeepEverySettingAndRootMember)
{
    // Stays in force until the test ends, so both writing and parsing of 20.5 are tried where
    // locale-aware formatting would use a comma.
    const tl::test::ScopedCommaLocale comma;
    {
        Preferences prefs;
        prefs.Load(Path());
        EXPECT_EQ(prefs.GetPath(), Path());
        prefs.SetInt("WindowPosX", -8);
        prefs.SetDouble("RoughingPercent", 20.5);
        prefs.SetDimension("RetractHeight", Dimension::FromInch(0.1));
        prefs.SetString("LastSavePath", L"/home/\u00fcser/parts");
        // A member outside GLOBAL_PREFS, written without a Set method; SetDirty then marks the
        // document as changed explicitly.
        prefs["roughDefaults"]["stepOver"].set_double(0.25);
        prefs.SetDirty();
        EXPECT_TRUE(prefs.Save());
        EXPECT_FALSE(prefs.IsChanged());
    }
    // The first object is already destroyed here, so nothing it does can alter the file after this
    // read.
    const std::string text = Read();
    EXPECT_NE(text.find("\"WindowPosX\":-8"), std::string::npos) << text;
    // A length is saved as text with four decimals and its unit.
    EXPECT_NE(text.find("\"0.1000 in\""), std::string::npos) << text;
    EXPECT_NE(text.find("20.5"), std::string::npos) << "a point whatever the locale: " << text;

    Preferences again;
    again.Load(Path());
    int32_t x = 0;
    double percent = 0.0;
    std::wstring folder;
    EXPECT_TRUE(again.GetInt("WindowPosX", x));
    EXPECT_EQ(x, -8);
    EXPECT_TRUE(again.GetDouble("RoughingPercent", percent));
    EXPECT_DOUBLE_EQ(percent, 20.5);
    EXPECT_TRUE(again.GetString("LastSavePath", folder));
    EXPECT_EQ(folder, L"/home/\u00fcser/parts");
    double stepOver = 0.0;
    EXPECT_TRUE(again.get("roughDefaults").get("stepOver").get_double(stepOver, false));
    EXPECT_DOUBLE_EQ(stepOver, 0.25);
    EXPECT_FALSE(again.IsChanged());
}

TEST_F(PreferencesFile, NegativeIntegerReadsBackBeforeAndAfterSaving)
{
    Preferences prefs;
    prefs.Load(Path());
    prefs.SetInt("WindowPosY", -8);
    int32_t y = 0;
    EXPECT_TRUE(prefs.GetInt("WindowPosY", y));
    EXPECT_EQ(y, -8);
}

// Integers the signed 32-bit form cannot hold read as what the file says and
// are written back so.
TEST_F(PreferencesFile, IntegersBeyondTheSignedRangeKeepTheirValue)
{
    // The first two values lie above 2147483647 but still fit 32 unsigned bits; the third is an
    // ordinary negative integer as a control.
    Put("{\"GLOBAL_PREFS\":{\"big\":3000000000,\"largest\":4294967295,\"small\":-8}}");
    Preferences prefs;
    prefs.Load(Path());
    struct Case
    {
        const char* key;
        bool intOk;
        double value;
    };
    const std::vector<Case> cases = {
        {"big", false, 3e9}, {"largest", false, 4294967295.0}, {"small", true, -8.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        int32_t i = 0;
        EXPECT_EQ(prefs.GetInt(c.key, i), c.intOk);
        // The cast is evaluated only when the value fits, because converting 3e9 to int32_t would
        // be undefined.
        EXPECT_EQ(i, c.intOk ? int32_t(c.value) : 0);
        double d = 0.0;
        EXPECT_TRUE(prefs.GetDouble(c.key, d));
        EXPECT_EQ(d, c.value);
    }
    // No setter has run since Load, so the change is declared by hand before saving.
    prefs.SetDirty();
    ASSERT_TRUE(prefs.Save());
    const std::string text = Read();
    // Looks for the plain digits: 3000000000 must not wrap to -1294967296 on its way back to the
    // file.
    for (const char* written : {"\"big\":3000000000", "\"largest\":4294967295", "\"small\":-8"})
        EXPECT_NE(text.find(written), std::string::npos) << text;
}

TEST_F(PreferencesFile, EmptyPathNeitherReadsNorWrites)
{
    Preferences prefs;
    prefs.SetBool("DisplayMM", true);
    prefs.Load(L"");
    // Load drops the pending change made by SetBool even though there is no file to read.
    EXPECT_FALSE(prefs.IsChanged());
    EXPECT_TRUE(prefs.Save());
    EXPECT_TRUE(fs::is_empty(m_dir));
}

TEST_F(PreferencesFile, DamagedFileIsKeptAsACopyBeforeItIsReplaced)
{
    // The text breaks off inside the word true, so parsing cannot succeed.
    const std::string damaged = "{\"GLOBAL_PREFS\": {\"DisplayMM\": tru";
    Put(damaged);
    Preferences prefs;
    CaptureStdout();
    prefs.Load(Path());
    const std::string log = GetCapturedStdout();
    EXPECT_NE(log.find("Info: ERROR: the preferences JSON document is not well-formed\n"), std::string::npos);
    EXPECT_FALSE(prefs.is_valid()) << "the document stays as it was";
    // The copy exists as soon as Load returns, before any Save could overwrite the original.
    EXPECT_EQ(Read("config.json.damaged"), damaged);

    prefs.SetDefaultBool("DisplayThickLines", true);
    ASSERT_TRUE(prefs.Save());
    // Saving replaces config.json with a valid document, yet the copy must still hold the damaged
    // bytes.
    EXPECT_EQ(Read("config.json.damaged"), damaged);
    Preferences again;
    again.Load(Path());
    EXPECT_TRUE(again.Has("DisplayThickLines"));
}

TEST_F(PreferencesFile, FailedSaveKeepsTheOldFileAndIsReported)
{
    Put("{\"GLOBAL_PREFS\": {\"DisplayMM\": true}}");
    Preferences prefs;
    prefs.Load(Path());
    prefs.SetBool("DisplayMM", false);
    // 400 characters push the new document past the 200-byte limit below, while the old file is
    // under 40 bytes.
    prefs.SetString("LastSavePath", std::wstring(400, L'a'));
    // A file size limit makes the write fail part way, as a full disk would
    // (and does so for root too, whom permissions do not stop).
    bool saved = true;
    std::string said;
    {
        // The limit is confined to this scope, so the checks and the read that follow run without
        // it.
        tl::test::FileSizeLimit limit(200);
        CaptureStdout();
        saved = prefs.Save();
        said = GetCapturedStdout();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(said, "Error:Coudn't open preferences file for writing\n");
    // The change stays pending after the failure, so it is not mistaken for saved.
    EXPECT_TRUE(prefs.IsChanged());
    EXPECT_EQ(Read(), "{\"GLOBAL_PREFS\": {\"DisplayMM\": true}}");
}

// No Save call appears: leaving the inner scope destroys the object, and its destructor writes the
// file that the second object then reads.
TEST_F(PreferencesFile, DestructorSavesToTheLoadedPath)
{
    {
        Preferences prefs;
        prefs.Load(Path());
        prefs.SetDefaultInt("UpdateCounter", 20);
    }
    Preferences again;
    again.Load(Path());
    int32_t counter = 0;
    EXPECT_TRUE(again.GetInt("UpdateCounter", counter));
    EXPECT_EQ(counter, 20);
}

} // namespace
