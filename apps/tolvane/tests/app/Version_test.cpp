#include "app/Version.h"

#include <gtest/gtest.h>

#include <wx/datetime.h>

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
    const bool before = GetFindEdges();
    SetFindEdges(!before);
    EXPECT_EQ(!before, GetFindEdges());
    SetFindEdges(before);
    EXPECT_EQ(before, GetFindEdges());
}
