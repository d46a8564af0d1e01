/*
 * Builds the version text in layers: the base name with the major version is formatted once and
 * kept, and the build number is added to it on each request. The web address and its custom flag
 * live together in one state object that starts with the maker's address. The edge switch is not
 * stored here; its two functions pass straight through to the polygon-edge finder.
 */
#include "app/Version.h"

#include "tolvane/model/PolygonEdge.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <wx/datetime.h>

namespace {

constexpr int kBuildNumber = 63;
constexpr const char* kBuildDate = "11/21/2026";
// Example addresses until the program has a web host of its own.
constexpr const wchar_t* kMakerWebAddress = L"https://www.tolvane.example/";
constexpr const char* kGettingStartedPattern = "https://www.tolvane.example/gettingstarted-v{}";

struct WebAddressState
{
    std::wstring address = kMakerWebAddress;
    bool custom = false;
};

// Constructed on first use, so even a call made during static initialisation finds the default
// address in place.
WebAddressState& WebAddress()
{
    static WebAddressState state;
    return state;
}

} // namespace

int GetBuildNumber()
{
    return kBuildNumber;
}

wxDateTime GetBuildDate()
{
    wxDateTime date;
    // The format has to match the way `kBuildDate` is written, month before day.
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

void SetWebAddress(std::wstring address)
{
    WebAddress().address = std::move(address);
    // Set on every call, even when the new address equals the default one.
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
