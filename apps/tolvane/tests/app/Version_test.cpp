/*
 * Checks what the program reports about itself (version text, build number and date, web and help
 * addresses) and the accessors that hand settings on to their owners. Expected values are
 * literals, not built from the same functions, so a new build number, build date or major version
 * has to be entered here too. The settings outlive a case, so the find-edges, edge, outline and
 * shell cases put back the values they change. The web address case needs a process in which no
 * address has been set before it.
 */
#include "controller/Version.h"
#include "view/DrawPrimitives.h"

#include "tolvane/model/PolygonEdge.h"

#include <gtest/gtest.h>

#include <wx/datetime.h>

#include <cstdint>
#include <string>

TEST(Version, TextOfThisBuildAndOfOtherBuildNumbers)
{
    EXPECT_EQ(L"Tolvane V9", VersionBaseText());
    EXPECT_EQ(63, GetBuildNumber());
    EXPECT_EQ(L"Tolvane V9.63", GetVersionText());

    struct Case
    {
        const char* name;
        int build;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"one digit gets a leading zero", 5, L"Tolvane V9.05"},
        {"zero", 0, L"Tolvane V9.00"},
        {"two digits", 63, L"Tolvane V9.63"},
        {"three digits are kept whole", 123, L"Tolvane V9.123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, FormatVersionText(VersionBaseText(), c.build));
    }
}

TEST(Version, BuildDateReadsBackAsTheTwentyFirstOfNovember2026)
{
    const wxDateTime date = GetBuildDate();
    // Fatal, because the field getters of wxDateTime need a valid date; the lines below make no
    // sense without one.
    ASSERT_TRUE(date.IsValid());
    EXPECT_EQ(2026, date.GetYear());
    EXPECT_EQ(wxDateTime::Nov, date.GetMonth());
    EXPECT_EQ(21, date.GetDay());
    EXPECT_EQ(0, date.GetHour());
    EXPECT_EQ("11/21/2026", date.Format("%m/%d/%Y"));
}

TEST(Version, GettingStartedPageOfTheMajorVersion)
{
    const std::string url = GetGettingStartedURL();
    EXPECT_TRUE(url.starts_with("https://")) << url;
    EXPECT_TRUE(url.ends_with("/gettingstarted-v9")) << url;
}

TEST(Version, SettingTheWebAddressMarksItCustom)
{
    const std::wstring maker = GetWebAddress();
    EXPECT_FALSE(HasCustomWebAddress());
    EXPECT_FALSE(maker.empty());

    SetWebAddress(L"https://shop.example/");
    EXPECT_TRUE(HasCustomWebAddress());
    EXPECT_EQ(L"https://shop.example/", GetWebAddress());
}

TEST(Version, FindEdgesForwardsToTheEdgeFinder)
{
    // Setting the opposite of the present value makes the write a real change whatever the default
    // is.
    const bool before = GetFindEdges();
    SetFindEdges(!before);
    EXPECT_EQ(!before, GetFindEdges());
    SetFindEdges(before);
    EXPECT_EQ(before, GetFindEdges());
}

// Each accessor reaches the owner's setting: a value set through it is the
// owner's, and the owner's value is what it reads.
TEST(Version, AccessorsForwardToTheSettingsOwners)
{
    // Written under one name and read under the other, then the reverse with a different number,
    // so two separate stores would show. The numbers are exact in binary, so plain equality holds.
    const double angle = GetPolygonEdgeAngle();
    SetEdgeAngle(37.5);
    EXPECT_EQ(37.5, GetPolygonEdgeAngle());
    SetPolygonEdgeAngle(12.25);
    EXPECT_EQ(12.25, GetEdgeAngle());
    SetPolygonEdgeAngle(angle);

    const std::uint32_t limit = GetPolygonEdgeTriangleLimit();
    SetEdgeTriangleLimit(123456);
    EXPECT_EQ(123456u, GetPolygonEdgeTriangleLimit());
    SetPolygonEdgeTriangleLimit(4321);
    EXPECT_EQ(4321, GetEdgeTriangleLimit());
    // Converting -5 straight to 32 unsigned bits would give 4294967291, a huge limit; the expected
    // 0 shows that negatives are clamped first.
    SetEdgeTriangleLimit(-5);
    EXPECT_EQ(0u, GetPolygonEdgeTriangleLimit()) << "a negative limit searches no mesh";
    SetPolygonEdgeTriangleLimit(limit);

    const double offset = GetDrawZOffset();
    SetStockOutlineOffset(0.75);
    EXPECT_EQ(0.75, GetDrawZOffset());
    SetDrawZOffset(0.125);
    EXPECT_EQ(0.125, GetStockOutlineOffset());
    SetDrawZOffset(offset);
}

TEST(Version, ShellValueStartsAt15AndTheOptionIsAlwaysOn)
{
    EXPECT_EQ(15.0, GetShellValue());
    SetShellValue(2.5);
    EXPECT_EQ(2.5, GetShellValue());
    // Put back because the first check of this case reads the starting value, which a repeated run
    // in the same process would otherwise miss.
    SetShellValue(15.0);

    EXPECT_TRUE(IsShellOptionOn());
    SetShellOption(false);
    EXPECT_TRUE(IsShellOptionOn());
}

TEST(Version, HelpDocumentAddressIsAFileAddressInTheDocumentationFolder)
{
    struct Case
    {
        const char* name;
        const wchar_t* docsDir;
        const wchar_t* address;
    };
    const Case cases[] = {
        {"an installed folder", L"/usr/share/tolvane/docs/", L"file:///usr/share/tolvane/docs/Tolvane7.pdf"},
        {"blanks are escaped", L"/home/a user/my docs/", L"file:///home/a%20user/my%20docs/Tolvane7.pdf"},
        {"backslashes and a drive letter", L"C:\\Program Files\\Tolvane\\docs\\",
         L"file:///C:/Program%20Files/Tolvane/docs/Tolvane7.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.address, GetHelpDocumentAddress(c.docsDir));
    }
}
