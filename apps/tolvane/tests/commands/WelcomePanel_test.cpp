// The welcome dialog with real modal loops on the test's X server: its
// recent-file links, a click on a link and on "Load".
#include "dialogs/NoFileDialog.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/hyperlink.h>
#include <wx/stattext.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// The recent files are preferences named "Recent0", "Recent1" and so on. The tests write them
// before building the dialog and read them back afterwards.
class WelcomePanelTest : public tl::test::ControllerTest
{
protected:
    void SetRecent(int index, const std::wstring& path)
    {
        CTolvane::GetPreferences()->SetString(("Recent" + std::to_string(index)).c_str(), path);
    }
    std::wstring Recent(int index)
    {
        std::wstring value;
        CTolvane::GetPreferences()->GetString(("Recent" + std::to_string(index)).c_str(), value);
        return value;
    }
    fs::path MakeFile(const std::string& name)
    {
        // The file goes beside the user data path, not into it. Its directory is made first
        // because an ofstream creates none, and the unnamed stream closes at the end of its
        // statement, so the file is complete on return.
        const fs::path path = UserDataPath().parent_path() / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path;
    }
    // Shows the dialog modally and runs `action` inside its loop.
    int RunModal(NoFileDialog& dialog, std::function<void()> action)
    {
        tl::test::DialogAnswerer answerer;
        // Has to be set before ShowModal(), which blocks until the loop ends. The result is the
        // dialog's own return code, or kStillOpen if the action did not close it.
        answerer.Within([action](wxDialog&) { action(); });
        return dialog.ShowModal();
    }
    static wxWindow* Find(wxWindow& dialog, const char* name)
    {
        // The search starts at `dialog` and goes down, so windows elsewhere do not count. It gives
        // null if nothing has that name.
        return wxWindow::FindWindowByName(name, &dialog);
    }
};

TEST_F(WelcomePanelTest, TheRecentFilesBoxShowsTheEntriesOrNoFiles)
{
    Controller();
    {
        NoFileDialog dialog(nullptr, &Controller());
        EXPECT_NE(Find(dialog, "idRecentFilesDummy"), nullptr);
        for (const char* link : {"idLink0", "idLink1", "idLink2", "idLink3", "idLink4"})
            EXPECT_EQ(Find(dialog, link), nullptr) << link;
        dialog.Destroy();
    }
    SetRecent(0, L"/parts/first.stl");
    // Slots 1 and 2 stay unset. A link is named after its slot and not its place in the box, so
    // this entry must be idLink3 and idLink1 must not exist.
    SetRecent(3, L"/parts/a&b.stl");
    NoFileDialog dialog(nullptr, &Controller());
    EXPECT_EQ(Find(dialog, "idRecentFilesDummy"), nullptr);
    auto* first = dynamic_cast<wxHyperlinkCtrl*>(Find(dialog, "idLink0"));
    auto* fourth = dynamic_cast<wxHyperlinkCtrl*>(Find(dialog, "idLink3"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(first->GetLabelText(), "first.stl");
    // In a wxWidgets label a single ampersand marks a shortcut key and GetLabelText() strips it,
    // so the name comes back whole only if its ampersand was escaped.
    EXPECT_EQ(fourth->GetLabelText(), "a&b.stl");
    EXPECT_LT(first->GetPosition().y, fourth->GetPosition().y);
    EXPECT_EQ(Find(dialog, "idLink1"), nullptr);
    dialog.Destroy();
}

TEST_F(WelcomePanelTest, ALinkToAnExistingFileOpensItAfterTheDialog)
{
    Controller();
    const fs::path part = MakeFile("part.stl");
    SetRecent(0, L"/parts/first.stl");
    SetRecent(2, part.wstring());
    auto* dialog = new NoFileDialog(nullptr, &Controller());
    EXPECT_EQ(RunModal(*dialog, [&] { dialog->OnLink(part.wstring(), 2); }), wxID_OK);
    dialog->Destroy();
    // The opened file moves to slot 0, and the entry that stood there ends up in slot 2, which the
    // file left.
    EXPECT_EQ(Recent(0), part.wstring());
    EXPECT_EQ(Recent(2), L"/parts/first.stl");
    // The command is queued and not run, so it can still be seen here after the dialog has closed.
    ASSERT_EQ(Controller().GetQueue().size(), 1u);
    EXPECT_EQ(Controller().GetQueue().front().name, "open_stl_file");
}

TEST_F(WelcomePanelTest, ALinkToAMissingFileKeepsTheDialogOpen)
{
    Controller();
    SetRecent(0, L"/parts/first.stl");
    // The test creates no file at this path. The click must not end the modal loop, change slot 0,
    // queue a command or report an error.
    SetRecent(1, L"/parts/gone.stl");
    auto* dialog = new NoFileDialog(nullptr, &Controller());
    EXPECT_EQ(RunModal(*dialog, [&] { dialog->OnLink(L"/parts/gone.stl", 1); }), tl::test::kStillOpen);
    dialog->Destroy();
    EXPECT_EQ(Recent(0), L"/parts/first.stl");
    EXPECT_TRUE(Controller().GetQueue().empty());
    EXPECT_TRUE(shell.errors.empty());
}

TEST_F(WelcomePanelTest, LoadQueuesOpenAndCloses)
{
    Controller();
    auto* dialog = new NoFileDialog(nullptr, &Controller());
    // Looked up before the loop starts, so a missing button stops the test with no modal dialog
    // open.
    wxWindow* load = Find(*dialog, "idLoad");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(RunModal(*dialog, [load] { tl::test::Click(load); }), wxID_OK);
    dialog->Destroy();
    ASSERT_EQ(Controller().GetQueue().size(), 1u);
    EXPECT_EQ(Controller().GetQueue().front().name, "Open");
}

} // namespace
