// The command "CheckForUpdates" run through the controller over canned
// replies: what the user sees for each outcome, the update page's link
// going to the browser, and a screenshot of that page.
#include "commands/CheckForUpdate.h"
#include "commands/UpdateFetcher.h"
#include "dialogs/dlgHtml.h"

#include "app/controller_fixture.h"
#include "dialogs/dialog_screenshot.h"
#include "dialogs/html_links.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/html/htmlwin.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the update command through the controller while a fetcher answers from memory. Serve builds
// the reply and installs the fetcher as the update source; a test then queues its answers in a
// DialogAnswerer and runs the command, and the checks read the fetcher's counters, the dialogs
// seen and the errors the shell recorded. The update source and the link opener are set outside
// the fixture object, so each test calls Serve before the command and TearDown puts both back.
class CannedFetcher : public UpdateFetcher
{
public:
    explicit CannedFetcher(FetchReply reply) : m_reply(std::move(reply)) {}
    FetchReply Fetch(const std::string& address) override
    {
        // Counted so that the case without a service can prove nothing was asked: there the number
        // must still be 0 after the run.
        ++requests;
        lastAddress = address;
        return m_reply;
    }
    int requests = 0;
    std::string lastAddress;

private:
    FetchReply m_reply;
};

// Hands back the same pointer it installs, so a test can read the counters after the command has
// run. The error text set for a failed reply differs from the "Couldn't connect to
// updates.example.com" expected on screen, so a message that merely repeated the fetcher's text
// would fail.
std::shared_ptr<CannedFetcher> Serve(bool ok, std::string body)
{
    FetchReply reply;
    reply.ok = ok;
    reply.body = std::move(body);
    if (!ok) reply.error = "Connection timed out";
    auto fetcher = std::make_shared<CannedFetcher>(std::move(reply));
    SetUpdateCheckSource("https://updates.example.com/", fetcher);
    return fetcher;
}

// The stable number is a JSON number and the beta number a text, so this one reply covers both
// forms.
const char* const kNewer =
    R"({"WIN_V9": 64, "WIN_V9_LINK": "https://dl.example.com/tolvane-9.64.deb", "WIN_V9_DATE": "2026-12-01",
        "WIN_V9_BETA": "65", "WIN_V9_BETA_LINK": "https://dl.example.com/tolvane-9.65-beta.deb",
        "WIN_V9_BETA_DATE": "2026-12-10 <i>(preview)</i>"})";

class UpdateCommandTest : public tl::test::ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // With the opener replaced, a link clicked in a test ends up in `opened` instead of a
        // browser. The lambda captures `this`, so it must not stay installed longer than the
        // fixture lives.
        m_previousOpener =
            dlgHtml::SetLinkOpener([this](const std::string& address) { opened.push_back(address); });
    }
    void TearDown() override
    {
        // Both go back before the base fixture is torn down, the reverse of SetUp. Otherwise the
        // next test in the process would start with this test's fetcher and with an opener
        // pointing at a destroyed object.
        SetUpdateCheckSource("", nullptr);
        dlgHtml::SetLinkOpener(m_previousOpener);
        ControllerTest::TearDown();
    }

    std::vector<std::string> opened;

private:
    dlgHtml::LinkOpener m_previousOpener;
};

TEST_F(UpdateCommandTest, ANewerBuildShowsThePageAndItsLinkOpensInTheBrowser)
{
    const auto fetcher = Serve(true, kNewer);
    tl::test::DialogAnswerer answerer;
    wxString pageText;
    // The callback works on the open dialog, so the page's text is copied out to `pageText` for
    // the checks made after the run. A failed ASSERT inside leaves only the lambda; the checks
    // below still run.
    answerer.Answer(wxID_CANCEL, [&](wxDialog& dialog) {
        auto* page = dynamic_cast<dlgHtml*>(&dialog);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetId(), 10026);
        wxHtmlWindow* html = page->GetHtmlWindow();
        pageText = html->ToText();
        tl::test::SaveDialogScreenshot(*page, "update_page");
        // The first link on the page is the stable download.
        const std::vector<wxHtmlLinkInfo> links = tl::test::PageLinks(*html);
        // One link for each block, stable and beta. This has to hold before links[0] is used.
        ASSERT_EQ(links.size(), 2u);
        html->OnLinkClicked(links[0]);
    });
    EXPECT_TRUE(Controller().RunCommand("CheckForUpdates"));
    EXPECT_EQ(fetcher->requests, 1);
    EXPECT_EQ(fetcher->lastAddress, "https://updates.example.com/checkforupdate2/");
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, L"Check for Updates");
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_NE(pageText.Find("Tolvane V9 Build 64 Stable"), wxNOT_FOUND) << pageText;
    EXPECT_NE(pageText.Find("Tolvane V9 Build 65 Beta"), wxNOT_FOUND) << pageText;
    // The beta's date keeps its markup as text.
    EXPECT_NE(pageText.Find("2026-12-10 <i>(preview)</i>"), wxNOT_FOUND) << pageText;
    // Comparing the whole list also shows that the stable link was opened once and the beta link
    // not at all.
    EXPECT_EQ(opened, std::vector<std::string>{"https://dl.example.com/tolvane-9.64.deb"});
}

TEST_F(UpdateCommandTest, WhatTheUserIsToldOtherwise)
{
    struct Case
    {
        const char* name;
        bool configured;
        bool replied;
        std::string body;
        std::wstring message; // of the one message box, or empty for none
        std::string error;    // shown by the controller, or empty
    };
    // Expecting "latest release" for 63 here and a newer build for 64 above ties these tests to
    // the program's own build number: when that goes up, both replies must follow.
    const std::string same = R"({"WIN_V9": 63, "WIN_V9_LINK": "https://dl.example.com/a", "WIN_V9_BETA": 63,
                                 "WIN_V9_BETA_LINK": "https://dl.example.com/b"})";
    const std::vector<Case> cases = {
        {"same build", true, true, same, L"You have the latest release of Tolvane V9", ""},
        {"not JSON", true, true, "<html>Bad gateway</html>", L"", "Data not formatted properly."},
        {"a hostile link", true, true,
         R"J({"WIN_V9": 64, "WIN_V9_LINK": "javascript:alert(1)", "WIN_V9_BETA": 64,
             "WIN_V9_BETA_LINK": "https://dl.example.com/b"})J",
         L"", "Data not formatted properly."},
        {"no reply", true, false, "", L"", "Couldn't connect to updates.example.com"},
        {"no service configured", false, true, same, L"Update checks are not configured in this build.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so errors left by the previous case would count against
        // this one.
        shell.errors.clear();
        const auto fetcher = Serve(c.replied, c.body);
        // Serve has already set an address; this empties it but keeps the fetcher, whose counter
        // then shows that it was not asked.
        if (!c.configured) SetUpdateCheckSource("", fetcher);
        tl::test::DialogAnswerer answerer;
        // An answer is queued only where a message box is due. In the other cases a box that came
        // up would fail the checks on `unexpected` and `seen`.
        if (!c.message.empty()) answerer.Answer(wxID_OK);
        // The controller answers false for a command that failed.
        EXPECT_EQ(Controller().RunCommand("CheckForUpdates"), c.error.empty());
        EXPECT_EQ(fetcher->requests, c.configured ? 1 : 0);
        EXPECT_EQ(answerer.unexpected(), 0);
        if (c.message.empty()) {
            EXPECT_TRUE(answerer.seen().empty());
        } else {
            ASSERT_EQ(answerer.seen().size(), 1u);
            EXPECT_EQ(answerer.seen()[0].title, L"Check for Updates");
            EXPECT_EQ(answerer.seen()[0].message, c.message);
        }
        if (c.error.empty())
            EXPECT_TRUE(shell.errors.empty());
        else
            EXPECT_EQ(shell.errors, std::vector<std::string>{c.error});
    }
}

} // namespace
