// What the HTML dialog lets out of the program and how text is made safe
// for a page, without a window.
#include "dialogs/dlgHtml.h"

#include <gtest/gtest.h>

namespace {

// Checks the two text functions of the HTML dialog: IsWebAddress, which decides whether an address
// may be opened, and EscapeHtml, which turns plain text into page text. Each address is asked
// about twice, once with http allowed and once with https required. A refusal can come from the
// scheme, a missing host or a single forbidden character anywhere in the address.
TEST(WebAddress, OnlyAbsoluteWebAddressesPass)
{
    struct Case
    {
        const char* name;
        const char* address;
        bool web;
        // Expected answer when the second argument is true: plain http then fails, though it
        // passes with false.
        bool https;
    };
    const Case cases[] = {
        {"https", "https://dl.example.com/v9?a=1&b=2", true, true},
        {"http", "http://dl.example.com/", true, false},
        {"scheme in capitals", "HTTPS://DL.EXAMPLE.COM/", true, true},
        {"UTF-8 path",
         "https://example.com/stra\xc3\x9f"
         "e",
         true, true},
        {"no host", "https://", false, false},
        {"no host, a path", "https:///etc/passwd", false, false},
        {"a file", "file:///etc/passwd", false, false},
        {"a script", "javascript:alert(1)", false, false},
        {"relative", "download.html", false, false},
        {"a bare path", "/usr/bin/xterm", false, false},
        {"an option", "-x", false, false},
        {"empty", "", false, false},
        {"a blank", "https://example.com/a b", false, false},
        {"a quote", "https://example.com/\"onclick=x", false, false},
        {"an apostrophe", "https://example.com/'", false, false},
        {"an angle bracket", "https://example.com/<b>", false, false},
        {"a line break", "https://example.com/\nx", false, false},
        {"a backslash", "https://example.com\\@evil.example", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsWebAddress(c.address, false), c.web);
        EXPECT_EQ(IsWebAddress(c.address, true), c.https);
    }
}

TEST(EscapeHtml, MarkupBecomesText)
{
    // Both kinds of quotes are replaced too, so the result can also stand inside a quoted
    // attribute.
    EXPECT_EQ(EscapeHtml(L"<a href=\"x\">Tom's & Jerry's</a>"),
              L"&lt;a href=&quot;x&quot;&gt;Tom&#39;s &amp; Jerry&#39;s&lt;/a&gt;");
    EXPECT_EQ(EscapeHtml(L"2026-12-01 Größe"), L"2026-12-01 Größe");
    // Entities already in the text are not recognised: "&amp;" becomes "&amp;amp;" and shows as
    // typed. Text must therefore be escaped exactly once.
    EXPECT_EQ(EscapeHtml(L"&amp;"), L"&amp;amp;");
}

} // namespace
