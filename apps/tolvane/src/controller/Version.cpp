/*
 * Composes the texts and addresses by which the program names its build from a few compiled-in
 * constants, and passes settings through to the polygon-edge finder and the 3-D drawing. The full
 * version text comes from a chain: a cached base text, then the build number, joined by the
 * formatter. Two values are kept here for the whole process, the web address with its custom mark
 * and the shell's number. Neither has a lock, and the forwarded settings are not stored here.
 */
#include "controller/Version.h"

#include "view/DrawPrimitives.h"

#include "tolvane/model/PolygonEdge.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <wx/datetime.h>

namespace {

constexpr int kBuildNumber = 63;
// Must stay in month/day/year order, because `GetBuildDate` parses it with that pattern at run
// time.
constexpr const char* kBuildDate = "11/21/2026";
// Example addresses until the program has a web host of its own.
constexpr const wchar_t* kMakerWebAddress = L"https://www.tolvane.example/";
constexpr const char* kGettingStartedPattern = "https://www.tolvane.example/gettingstarted-v{}";

struct WebAddressState
{
    std::wstring address = kMakerWebAddress;
    bool custom = false;
};

WebAddressState& WebAddress()
{
    static WebAddressState state;
    return state;
}

double g_shellValue = 15.0;

} // namespace

int GetBuildNumber()
{
    return kBuildNumber;
}

wxDateTime GetBuildDate()
{
    wxDateTime date;
    date.ParseFormat(kBuildDate, "%m/%d/%Y");
    return date;
}

const std::wstring& VersionBaseText()
{
    static const std::wstring text = fmt::format(L"Tolvane V{}", kMajorVersion);
    return text;
}

std::wstring FormatVersionText(const std::wstring& base, int buildNumber)
{
    return fmt::format(L"{}.{:02d}", base, buildNumber);
}

std::wstring GetVersionText()
{
    return FormatVersionText(VersionBaseText(), GetBuildNumber());
}

std::string GetGettingStartedURL()
{
    return fmt::format(fmt::runtime(kGettingStartedPattern), kMajorVersion);
}

std::wstring GetHelpDocumentAddress(const std::wstring& docsDir)
{
    std::wstring path;
    for (wchar_t c : docsDir + L"Tolvane7.pdf") {
        if (c == L'\\')
            path += L'/';
        else if (c == L' ')
            path += L"%20";
        else
            path += c;
    }
    return (path.starts_with(L'/') ? L"file://" : L"file:///") + path;
}

void SetWebAddress(std::wstring address)
{
    WebAddress().address = std::move(address);
    WebAddress().custom = true;
}

std::wstring GetWebAddress()
{
    return WebAddress().address;
}

bool HasCustomWebAddress()
{
    return WebAddress().custom;
}

bool GetFindEdges()
{
    return GetFindPolygonEdges();
}

void SetFindEdges(bool on)
{
    SetFindPolygonEdges(on);
}

double GetEdgeAngle()
{
    return GetPolygonEdgeAngle();
}

void SetEdgeAngle(double degrees)
{
    SetPolygonEdgeAngle(degrees);
}

int GetEdgeTriangleLimit()
{
    const std::uint32_t limit = GetPolygonEdgeTriangleLimit();
    // Clamping comes before the cast, so a limit above 2147483647 reads as that number and not as
    // a negative one.
    return static_cast<int>(std::min<std::uint32_t>(limit, INT32_MAX));
}

void SetEdgeTriangleLimit(int limit)
{
    // Casting -1 directly would give 4294967295, practically no limit.
    SetPolygonEdgeTriangleLimit(static_cast<std::uint32_t>(std::max(limit, 0)));
}

double GetStockOutlineOffset()
{
    return GetDrawZOffset();
}

void SetStockOutlineOffset(double offset)
{
    SetDrawZOffset(offset);
}

double GetShellValue()
{
    return g_shellValue;
}

void SetShellValue(double value)
{
    g_shellValue = value;
}

bool IsShellOptionOn()
{
    return true;
}

void SetShellOption(bool) {}
