// The HTML dialog: its registration and event table, its size, and clicked
// links: web addresses go to the browser (as UTF-8), anything else is
// refused, and the page never follows a link itself.
#include "dialogs/dlgHtml.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/html_links.h"

#include <gtest/gtest.h>

#include <wx/html/htmlwin.h>

#include <string>
#include <vector>

namespace {

// Replaces the dialog's link opener with one that records addresses, so no browser starts and the
// tests can compare what would have been opened. Pages are set as HTML text, and each link found
// in them is handed to the window's OnLinkClicked. After each click the page must be unchanged,
// whether the link was passed on or refused.
class HtmlDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // SetLinkOpener returns the opener it replaces. The new one captures this fixture, so it
        // must not stay installed after the test.
        m_previous =
            dlgHtml::SetLinkOpener([this](const std::string& address) { opened.push_back(address); });
    }
    // The opener is shared by all dialogs, so the previous one is put back for later tests.
    void TearDown() override { dlgHtml::SetLinkOpener(m_previous); }

    std::vector<std::string> opened;

private:
    dlgHtml::LinkOpener m_previous;
};

TEST_F(HtmlDialogTest, RegisteredWithItsEventTable)
{
    tl::test::ExpectCreatableByName("dlgHtml");
    dlgHtml dialog(nullptr, 10026, "Dialog");
    tl::test::ExpectEventTable(dialog, {{wxEVT_HTML_LINK_CLICKED, 10081}});
    ASSERT_NE(dialog.GetHtmlWindow(), nullptr);
    EXPECT_EQ(dialog.GetHtmlWindow()->GetName(), "htmlWindow");
}

TEST_F(HtmlDialogTest, OnlyWebLinksLeaveTheProgram)
{
    dlgHtml dialog(nullptr, 10026, "Dialog", wxDefaultPosition, wxSize(400, 300));
    // The first link holds "&amp;", which the HTML parser turns into "&" before the address is
    // passed on. The second has an unescaped non-ASCII letter and must arrive as its UTF-8 bytes.
    dialog.SetPage(wxString::FromUTF8(R"HTML(<p>
        <a href="https://example.com/b%C3%BCcher/gr%C3%BC%C3%9Fe?a=1&amp;b=2">web</a>
        <a href="https://example.com/straße">raw</a>
        <a href="HTTP://Example.com/">upper</a>
        <a href="file:///etc/passwd">file</a>
        <a href="javascript:alert(1)">script</a>
        <a href="other.html">relative</a>
        <a href="/usr/bin/xterm">path</a>
        <a href="https://">empty host</a></p>)HTML"));
    wxHtmlWindow* html = dialog.GetHtmlWindow();
    const wxString before = html->ToText();

    const std::vector<wxHtmlLinkInfo> links = tl::test::PageLinks(*html);
    // Guards the loop: a link the parser dropped would otherwise go unclicked without any failure.
    ASSERT_EQ(links.size(), 8u);
    for (const wxHtmlLinkInfo& link : links) {
        SCOPED_TRACE(link.GetHref().utf8_string());
        // Calls the click handler directly, so no mouse event or visible window is needed.
        html->OnLinkClicked(link);
        EXPECT_EQ(html->ToText(), before) << "the page followed the link";
        EXPECT_TRUE(html->GetOpenedPage().empty());
    }
    // Three of the eight links pass, in page order and with the capitals of "HTTP" kept. The
    // literal is split after \x9f because a hex escape would take the following "e" as another
    // digit.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/b%C3%BCcher/gr%C3%BC%C3%9Fe?a=1&b=2",
                                                "https://example.com/stra\xc3\x9f"
                                                "e",
                                                "HTTP://Example.com/"}));
}

TEST_F(HtmlDialogTest, OpensAtItsContentSizeAndScrollsATallPage)
{
    dlgHtml dialog(nullptr, 10026, "Dialog", wxDefaultPosition, wxSize(400, 300));
    wxHtmlWindow* html = dialog.GetHtmlWindow();
    // The HTML window is 300 units wide inside a dialog of 400, converted to the pixels of the
    // screen's resolution.
    EXPECT_EQ(html->GetSize(), dialog.FromDIP(wxSize(300, 300)));
    const wxSize size = dialog.GetSize();
    wxString page;
    // Two hundred paragraphs are far taller than the window, so the page has to scroll while the
    // dialog keeps its size.
    for (int i = 0; i < 200; ++i) page += wxString::Format("<p>Line %d</p>", i);
    dialog.SetPage(page);
    dialog.Layout();
    EXPECT_EQ(dialog.GetSize(), size);
    EXPECT_TRUE(html->HasScrollbar(wxVERTICAL));
    int virtualHeight = 0;
    html->GetVirtualSize(nullptr, &virtualHeight);
    EXPECT_GT(virtualHeight, html->GetClientSize().y);
}

} // namespace
