/*
 * Runs the choice of a post and an output file with scripted answers in place of dialogs. A test
 * writes small posts into its own folder, queues the answers a user would give and calls the
 * selection. It then checks what the dialogs were asked, what the preferences hold and what is on
 * disk. Preferences live as long as the test, so in the tables each case starts from what the one
 * before it stored, and the order of the cases matters.
 */
#include "post/PostFileChooser.h"
#include "post/scripted_post_dialogs.h"

#include "controller/Preferences.h"
#include "core/test_temp.h"
#include "post/CPostOutput.h"
#include "tl/core/file_utils.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using post_test::ScriptedDialogs;

// GoogleTest builds a new fixture object for each test, so preferences and queued answers start
// afresh; the folder on disk does not, and SetUp has to clear it.
class PostFlow : public testing::Test
{
protected:
    void SetUp() override
    {
        m_root = tl::test::TempPath(std::string("flow_") +
                                    testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that stopped before TearDown leaves its folder behind, and old posts in it would
        // show up in the list.
        fs::remove_all(m_root);
        fs::create_directories(m_root / "Posts");
        fs::create_directories(m_root / "out");
    }
    void TearDown() override { fs::remove_all(m_root); }

    void Put(const fs::path& path, const std::string& text) const
    {
        // Binary mode keeps the line ends as given on every platform. The temporary stream closes
        // at the end of the statement, so the file is complete when Put returns.
        std::ofstream(path, std::ios::binary) << text;
    }
    // Writes a post with just enough to load and to give a checkable program: one feed template
    // and an end line. The extra lines go last.
    void AddPost(const std::string& file, const std::string& description, const std::string& extension,
                 const std::string& extra = "") const
    {
        Put(m_root / "Posts" / file, "DESCRIPTION=\"" + description + "\"\nFILE_EXTENSION=\"" + extension +
                                         "\"\nFEED_RATE_MOVE=G1[X][Y][Z]\nEND=M30\n" + extra);
    }
    // Ends in a slash because the tests join file names straight onto it and compare the result
    // with the paths found.
    std::wstring PostsDir() const { return (m_root / "Posts").wstring() + L"/"; }
    std::wstring Out(const std::string& name) const { return (m_root / "out" / name).wstring(); }

    fs::path m_root;
    Preferences m_prefs;
    ScriptedDialogs m_dialogs;
};

TEST_F(PostFlow, ListIsSortedByDescriptionAndFilterPairsStayAligned)
{
    // Three names have to be left out: the one with a leading dot, the .txt file and the folder
    // called dir.con. The upper-case .CON counts as a post, and so does bare.con, which has no
    // description.
    AddPost("b.con", "Beta", "tap");
    AddPost("a2.CON", "alpha", "nc");
    AddPost("a1.con", "Alpha | metric", "ngc");
    AddPost(".hidden.con", "Hidden", "nc");
    AddPost("notes.txt", "Text", "nc");
    fs::create_directories(m_root / "Posts" / "dir.con");
    Put(m_root / "Posts" / "bare.con", "FEED_RATE_MOVE=G1\n");

    PostFileChooser chooser(m_prefs, m_dialogs);
    // Constructing the chooser is enough to store a default index; nothing has been scanned yet.
    EXPECT_TRUE(m_prefs.Has("LastPostIndex"));
    ASSERT_TRUE(chooser.ScanPostsDir(PostsDir()));
    std::vector<std::wstring> descriptions;
    for (const PostFileEntry& entry : chooser.GetPosts()) descriptions.push_back(entry.description);
    // The order is by character code, not alphabetical: the empty text comes first and capitals
    // come before small letters, so "alpha" follows "Beta".
    EXPECT_EQ(descriptions, (std::vector<std::wstring>{L"", L"Alpha | metric", L"Beta", L"alpha"}));
    EXPECT_EQ(chooser.GetPosts()[0].path, PostsDir() + L"bare.con");
    EXPECT_EQ(chooser.BuildWildcard(), L"|*.|Alpha / metric|*.ngc|Beta|*.tap|alpha|*.nc")
        << "a bar inside a description must not shift the filter pairs";

    // A failed scan also drops the posts of the scan before it, so no stale entry can be chosen.
    EXPECT_FALSE(chooser.ScanPostsDir((m_root / "nowhere").wstring()));
    EXPECT_TRUE(chooser.GetPosts().empty());
}

TEST_F(PostFlow, ChoosingAPostCompletesTheExtensionAndRemembersTheChoice)
{
    AddPost("a.con", "Alpha", "nc");
    AddPost("b.con", "Beta", "tap");
    AddPost("c.con", "Gamma", "ngc");
    // Index 7 lies beyond the three posts, so the first dialog is expected to fall back to entry
    // 0.
    m_prefs.SetInt("LastPostIndex", 7);
    m_prefs.SetString("LastSavePath", (m_root / "out").wstring());

    struct Case
    {
        const char* name;
        std::string typed;
        int filter;
        std::string written;
    };
    // The post's extension is added unless the name already ends in it exactly: part.NGC becomes
    // part.NGC.ngc, while done.tap stays as it is.
    const std::vector<Case> cases = {
        {"no extension", "part", 0, "part.nc"},
        {"other extension", "part.txt", 1, "part.txt.tap"},
        {"case differs", "part.NGC", 2, "part.NGC.ngc"},
        {"extension given", "done.tap", 1, "done.tap"},
    };
    int preselected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.saves.push_back({PostDialogs::kOk, c.filter, Out(c.typed)});
        CPostOutput out(Dimension::FromMM(0.01));
        ASSERT_TRUE(SelectPostAndFile(out, L"Top Setup", PostsDir(), m_prefs, m_dialogs));
        // The dialog opens on the post confirmed in the case before, which is why preselected is
        // carried from one pass to the next.
        EXPECT_EQ(m_dialogs.requests.back().filterIndex, preselected);
        EXPECT_EQ(m_dialogs.requests.back().defaultDir, (m_root / "out").wstring());
        EXPECT_EQ(m_dialogs.requests.back().title, L"Top Setup");
        EXPECT_EQ(out.GetOutputPath(), Out(c.written));
        EXPECT_TRUE(out.IsPostLoaded());
        out.Feed(Point(1, 2, 3));
        EXPECT_TRUE(out.Close());
        std::string text;
        ASSERT_TRUE(readFile(Out(c.written), text));
        // The feed gives the first line, and Close adds the END line.
        EXPECT_EQ(text, "G1X1.000Y2.000Z3.000\nM30\n");
        int32_t last = -1;
        EXPECT_TRUE(m_prefs.GetInt("LastPostIndex", last));
        EXPECT_EQ(last, c.filter);
        preselected = c.filter;
        std::wstring folder;
        EXPECT_TRUE(m_prefs.GetString("LastSavePath", folder));
        EXPECT_EQ(folder, (m_root / "out").wstring());
    }
    // The four written names differ and the posts carry no WARNING, so there is nothing to ask.
    EXPECT_TRUE(m_dialogs.questions.empty());
    EXPECT_TRUE(m_dialogs.messages.empty());
}

TEST_F(PostFlow, DeclinedOrFailedSelectionsWriteNothing)
{
    AddPost("a.con", "Alpha", "nc", "WARNING=\"Check the tool table\"\nWARNING=\"Set G54 first\"\n");
    Put(m_root / "Posts" / "broken.con", "DESCRIPTION=\"Broken\"\nFILE_EXTENSION=\"nc\"\nSTART=\n");
    Put(m_root / "out" / "exists.nc", "old program");

    struct Case
    {
        const char* name;
        PostDialogs::SaveAnswer save;
        std::vector<int> replies;
        bool result;
        std::vector<std::wstring> questions;
        std::vector<std::wstring> messages;
        int lastPostIndex;
    };
    const std::wstring warning = L"Post Processor Warning: Check the tool table\nSet G54 first\n";
    // The accepted overwrite has to stay last. It replaces exists.nc and is the first case to
    // store LastSavePath, and the declined cases check that neither has happened. The warning is
    // asked before the overwrite, and the name is completed first: "exists" is asked about as
    // exists.nc.
    const std::vector<Case> cases = {
        {"cancelled dialog", {PostDialogs::kCancel, 0, Out("x")}, {}, false, {}, {}, 0},
        {"index beyond the list", {PostDialogs::kOk, 5, Out("x")}, {}, false, {}, {}, 5},
        {"warning declined",
         {PostDialogs::kOk, 0, Out("x")},
         {PostDialogs::kCancel},
         false,
         {warning},
         {},
         0},
        {"overwrite declined",
         {PostDialogs::kOk, 0, Out("exists")},
         {PostDialogs::kOk, PostDialogs::kCancel},
         false,
         {warning, L"Warning: " + Out("exists.nc") + L" exists.  Overwrite?"},
         {},
         0},
        {"unreadable post",
         {PostDialogs::kOk, 1, Out("y")},
         {},
         false,
         {},
         {L"Error: Error loading post processor:\nPost Processor Error in Line 3: Right-Hand Side is Blank"},
         1},
        {"overwrite accepted",
         {PostDialogs::kOk, 0, Out("exists.nc")},
         {PostDialogs::kOk, PostDialogs::kOk},
         true,
         {warning, L"Warning: " + Out("exists.nc") + L" exists.  Overwrite?"},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh dialogs for each case keep its questions and messages apart, while m_prefs is
        // shared on purpose.
        ScriptedDialogs dialogs;
        dialogs.saves.push_back(c.save);
        dialogs.replies.assign(c.replies.begin(), c.replies.end());
        CPostOutput out(Dimension::FromMM(0.01));
        EXPECT_EQ(SelectPostAndFile(out, L"", PostsDir(), m_prefs, dialogs), c.result);
        EXPECT_EQ(dialogs.requests.front().title, L"Enter a filename");
        EXPECT_EQ(dialogs.questions, c.questions);
        EXPECT_EQ(dialogs.messages, c.messages);
        EXPECT_EQ(out.IsOpen(), c.result);
        int32_t last = -1;
        m_prefs.GetInt("LastPostIndex", last);
        // The index is stored before it is checked against the list: answer 5 is kept although no
        // such post exists. The cancelled case expects the default 0.
        EXPECT_EQ(last, c.lastPostIndex) << "stored on every confirmation";
        if (!c.result) {
            std::string text;
            ASSERT_TRUE(readFile(Out("exists.nc"), text));
            EXPECT_EQ(text, "old program");
            EXPECT_FALSE(m_prefs.Has("LastSavePath"));
        }
        out.Close();
    }
}

TEST_F(PostFlow, PostLoadedBeforehandIsOfferedAlone)
{
    AddPost("a.con", "Alpha", "nc");
    CPostOutput out(Dimension::FromMM(0.01));
    ASSERT_TRUE(out.ReadPostString("DESCRIPTION=Memory\nFILE_EXTENSION=gc\nFEED_RATE_MOVE=G1[X]\n"));
    // The remembered index belongs to the folder's list. With a single post offered it must not be
    // used, so entry 0 is expected.
    m_prefs.SetInt("LastPostIndex", 2);
    m_dialogs.saves.push_back({PostDialogs::kOk, 0, Out("part")});
    ASSERT_TRUE(SelectPostAndFile(out, L"Bottom Setup", PostsDir(), m_prefs, m_dialogs));
    EXPECT_EQ(m_dialogs.requests.back().wildcard, L"Memory|*.gc");
    EXPECT_EQ(m_dialogs.requests.back().filterIndex, 0);
    EXPECT_EQ(out.GetOutputPath(), Out("part.gc"));
    out.Close();
}

TEST_F(PostFlow, MissingPostFolder)
{
    // The folder has no posts in it yet; that it can be opened is enough here.
    EXPECT_TRUE(PrepareToolpathOutput(PostsDir(), m_dialogs));
    EXPECT_TRUE(m_dialogs.messages.empty());
    const std::wstring missing = (m_root / "NoPosts/").wstring();
    EXPECT_FALSE(PrepareToolpathOutput(missing, m_dialogs));
    EXPECT_EQ(m_dialogs.messages,
              std::vector<std::wstring>{L"Error: Cannot open post processor directory " + missing});

    AddPost("a.con", "Alpha", "nc");
    CPostOutput out(Dimension::FromMM(0.01));
    EXPECT_FALSE(LoadPostFromPostsDir(out, L"a.con", missing));
    EXPECT_FALSE(LoadPostFromPostsDir(out, L"b.con", PostsDir()));
    EXPECT_TRUE(LoadPostFromPostsDir(out, L"a.con", PostsDir()));
    EXPECT_EQ(out.GetDescription(), "Alpha");

    ScriptedDialogs dialogs;
    dialogs.saves.push_back({PostDialogs::kOk, 0, Out("x")});
    CPostOutput empty(Dimension::FromMM(0.01));
    // The out folder exists but is empty. The dialog is still shown, with an empty wildcard, and
    // the confirmed index 0 then has no post to refer to.
    EXPECT_FALSE(SelectPostAndFile(empty, L"Top Setup", (m_root / "out").wstring(), m_prefs, dialogs))
        << "a folder without posts ends the selection";
    EXPECT_EQ(dialogs.requests.back().wildcard, L"");
}

} // namespace
