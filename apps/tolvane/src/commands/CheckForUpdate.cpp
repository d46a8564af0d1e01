/*
 * Asks an update service for the newest stable and beta builds and tells the user whether this
 * build is behind. The address and the fetcher come from one replaceable source; the reply passes
 * through OutcomeOfFetch into EvaluateUpdateReply, which turns it into an outcome, and
 * ShowUpdateCheckOutcome turns that into a message box, an HTML page or an error. CheckForUpdate
 * takes the same path without windows, using the address and fetcher it is given.
 */
#include "commands/CheckForUpdate.h"

#include "commands/UpdateFetcher.h"
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "controller/Version.h"
#include "dialogs/dlgHtml.h"
#include "platform/TranslatedText.h"

#include "tl/core/json_value.h"
#include "tl/core/log.h"
#include "tl/core/str.h"

#include <wx/msgdlg.h>

#include <cmath>
#include <utility>

#ifndef TOLVANE_UPDATE_URL
#define TOLVANE_UPDATE_URL ""
#endif

namespace {

constexpr int kUpdatePageId = 10026;
const char* const kNotFormatted = "Data not formatted properly.";

struct UpdateCheckSource
{
    std::string address = TOLVANE_UPDATE_URL;
    std::shared_ptr<UpdateFetcher> fetcher = std::make_shared<CurlUpdateFetcher>();
};

// A function-local static is made on first use, so the source is ready even if another file's
// static initialisation asks for it. It is returned by reference because SetUpdateCheckSource
// writes through it.
UpdateCheckSource& CurrentSource()
{
    static UpdateCheckSource source;
    return source;
}

// An integer, or a text of digits; anything else (a bool, a fraction, a
// text like "64 beta") is not a build number.
bool ReadBuildNumber(const json_value& node, long long& number)
{
    if (node.is_int() || node.is_uint()) {
        double value = 0;
        if (!node.get_double(value, true)) return false;
        number = static_cast<long long>(value);
        return true;
    }
    if (node.is_double()) {
        double value = 0;
        // A whole number written as a fraction passes, so 64.0 gives 64 while 64.5 is refused. The
        // limit keeps the cast in range and turns infinity away; NaN fails the floor comparison,
        // as it equals nothing.
        if (!node.get_double(value, false) || std::floor(value) != value || std::fabs(value) > 2147483647.0)
            return false;
        number = static_cast<long long>(value);
        return true;
    }
    std::string digits;
    // At most nine digits, so the largest value is 999999999 and stoll below cannot overflow. The
    // digit check also refuses signs and spaces, which stoll alone would accept.
    if (!node.get_string(digits) || digits.empty() || digits.size() > 9) return false;
    for (const char c : digits)
        if (c < '0' || c > '9') return false;
    number = std::stoll(digits);
    return true;
}

// Writes `link` only when the text passes as a web address, since it ends up as a link the user
// can click.
bool ReadLink(const json_value& node, std::string& link)
{
    std::string text;
    if (!node.get_string(text) || !IsWebAddress(text, true)) return false;
    link = std::move(text);
    return true;
}

// A date that is not a text counts as absent.
std::wstring ReadDate(const json_value& node)
{
    std::wstring date;
    node.get_wstring(date);
    return date;
}

// Strips line breaks from both ends and leaves inner ones alone. For "\r\n{}\r\n" the first kept
// index is 2 and the last is 3, so two characters remain. A text of nothing but breaks becomes
// empty.
std::string TrimLineBreaks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of("\r\n");
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of("\r\n");
    return text.substr(first, last - first + 1);
}

UpdateCheckOutcome Failed(std::string error)
{
    UpdateCheckOutcome outcome;
    outcome.kind = UpdateCheckOutcome::Kind::Failed;
    outcome.error = std::move(error);
    return outcome;
}

// Builds the HTML for one release. `heading` takes the major version and the build, in that order,
// and `ending` must start with the ">" that closes the anchor tag opened here.
std::wstring ReleaseBlock(const char* heading, long long build, const std::wstring& date,
                          const std::string& link, const char* ending)
{
    std::wstring block =
        tlGUI::FormatTranslated(heading, {std::to_wstring(kMajorVersion), std::to_wstring(build)});
    // The date and the link come from the service's reply, so both are escaped before they join
    // the markup; the date line is left out when there is no date.
    if (!date.empty()) block += tlGUI::Translate("<br>Released on: ") + EscapeHtml(date);
    block += tlGUI::Translate("<br>Download it <a href=");
    block += L"\"" + EscapeHtml(toWide(link)) + L"\"";
    block += tlGUI::Translate(ending);
    return block;
}

// The log gets the full service address and the fetcher's error, while the user's message names
// only the host.
UpdateCheckOutcome OutcomeOfFetch(const std::string& serviceAddress, const FetchReply& reply, int buildNumber)
{
    if (!reply.ok) {
        logWarn("The update check got no reply from " + serviceAddress + ": " + reply.error);
        return Failed("Couldn't connect to " + HostOfAddress(serviceAddress));
    }
    return EvaluateUpdateReply(reply.body, buildNumber);
}

class CCMDCheckForUpdate : public CCAMCommand
{
public:
    CCMDCheckForUpdate() : CCAMCommand(kAvailableAlways, "CheckForUpdates", false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc*, const json_value&) override
    {
        // A copy, so a change of source while the request runs cannot mix one address with
        // another's fetcher; the copied pointer also keeps the fetcher alive.
        const UpdateCheckSource source = CurrentSource();
        if (source.address.empty()) {
            UpdateCheckOutcome outcome;
            outcome.kind = UpdateCheckOutcome::Kind::NotConfigured;
            return ShowUpdateCheckOutcome(outcome, GetDialogParent());
        }
        // Only the request runs on the worker: reading the reply translates
        // texts, which belongs to the user-interface thread.
        FetchReply reply;
        const std::string request = UpdateRequestAddress(source.address);
        // The worker writes `reply` and reads `request` by reference, so this call must not return
        // before the worker is done.
        RunWithBusyInfo([&reply, &request, fetcher = source.fetcher] { reply = fetcher->Fetch(request); },
                        toNarrow(tlGUI::Translate("Contacting ")) + HostOfAddress(source.address));
        return ShowUpdateCheckOutcome(OutcomeOfFetch(source.address, reply, GetBuildNumber()),
                                      GetDialogParent());
    }
};

const CCMDCheckForUpdate g_checkForUpdate;

} // namespace

// Reduces an address to its host for messages. Without a "://" the text comes back unchanged.
std::string HostOfAddress(const std::string& address)
{
    const std::size_t scheme = address.find("://");
    if (scheme == std::string::npos) return address;
    const std::size_t start = scheme + 3;
    std::size_t end = address.find_first_of("/?#", start);
    if (end == std::string::npos) end = address.size();
    std::string authority = address.substr(start, end - start);
    // User information ends at the last "@", so an earlier one inside it does not cut the host
    // short.
    const std::size_t user = authority.rfind('@');
    if (user != std::string::npos) authority.erase(0, user + 1);
    // A bracketed IPv6 host has colons of its own, so it must be handled before the port is cut
    // off below. The brackets stay in the result.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        return close == std::string::npos ? authority : authority.substr(0, close + 1);
    }
    // Drops the port: "host:8080" becomes "host". Without a colon the whole text is kept.
    return authority.substr(0, authority.find(':'));
}

// Adds a slash only when the address does not end in one, so both spellings give the same request.
std::string UpdateRequestAddress(const std::string& serviceAddress)
{
    std::string request = serviceAddress;
    if (request.empty() || request.back() != '/') request += '/';
    return request + "checkforupdate2/";
}

UpdateCheckOutcome EvaluateUpdateReply(const std::string& reply, int buildNumber)
{
    json_value root;
    // The reply has to be one JSON object; an array or a bare value fails just like text that does
    // not parse.
    if (!root.parse(TrimLineBreaks(reply)) || !root.is_object()) return Failed(kNotFormatted);

    const std::string stableKey = "WIN_V" + std::to_string(kMajorVersion);
    const std::string betaKey = stableKey + "_BETA";
    long long stable = 0;
    long long beta = 0;
    std::string stableLink;
    std::string betaLink;
    // Build number and link are required for both the stable and the beta release, and one bad
    // field fails the whole reply. Dates are optional and never touch `ok`. The reading calls
    // stand left of the && so that they run even after an earlier failure.
    bool ok = ReadBuildNumber(root.get(stableKey), stable);
    ok = ReadLink(root.get(stableKey + "_LINK"), stableLink) && ok;
    const std::wstring stableDate = ReadDate(root.get(stableKey + "_DATE"));
    ok = ReadBuildNumber(root.get(betaKey), beta) && ok;
    ok = ReadLink(root.get(betaKey + "_LINK"), betaLink) && ok;
    const std::wstring betaDate = ReadDate(root.get(betaKey + "_DATE"));
    if (!ok) return Failed(kNotFormatted);

    UpdateCheckOutcome outcome;
    // Up to date means behind neither release. A build newer than both, such as one not yet
    // published, counts as well.
    if (buildNumber >= stable && buildNumber >= beta) {
        outcome.kind = UpdateCheckOutcome::Kind::UpToDate;
        outcome.text = tlGUI::FormatTranslated("You have the latest release of Tolvane V{}",
                                               {std::to_wstring(kMajorVersion)});
        return outcome;
    }
    outcome.kind = UpdateCheckOutcome::Kind::NewerBuild;
    if (buildNumber < stable)
        outcome.text += ReleaseBlock("<center><h3>Tolvane V{} Build {} Stable</h3>", stable, stableDate,
                                     stableLink, "> here </a><br><br></center>");
    // Equal numbers mean one release, which the stable block already shows. With stable 125 and
    // beta 130, build 120 gets both blocks and build 127 only the beta one; with both at 125,
    // build 120 gets only the stable one. At least one block is always written here, because a
    // build behind a beta equal to stable is behind stable too.
    if (buildNumber < beta && beta != stable)
        outcome.text += ReleaseBlock("<center><h3>Tolvane V{} Build {} Beta</h3>", beta, betaDate, betaLink,
                                     "> here </a></center>");
    return outcome;
}

// Fetches on the caller's thread and shows nothing, so the caller waits for the reply. The empty
// address is tested first, because UpdateRequestAddress would make a request out of it all the
// same.
UpdateCheckOutcome CheckForUpdate(const std::string& serviceAddress, UpdateFetcher& fetcher, int buildNumber)
{
    if (serviceAddress.empty()) {
        UpdateCheckOutcome outcome;
        outcome.kind = UpdateCheckOutcome::Kind::NotConfigured;
        return outcome;
    }
    return OutcomeOfFetch(serviceAddress, fetcher.Fetch(UpdateRequestAddress(serviceAddress)), buildNumber);
}

// A failure is returned as an error and opens no window here. The other outcomes open a modal box
// or page and return Ok once the user closes it.
Result ShowUpdateCheckOutcome(const UpdateCheckOutcome& outcome, wxWindow* parent)
{
    switch (outcome.kind) {
    case UpdateCheckOutcome::Kind::Failed:
        return Result::Error(outcome.error);
    case UpdateCheckOutcome::Kind::NotConfigured:
    case UpdateCheckOutcome::Kind::UpToDate: {
        const wxString text =
            outcome.kind == UpdateCheckOutcome::Kind::UpToDate
                ? wxString(outcome.text)
                : wxString(tlGUI::Translate("Update checks are not configured in this build."));
        wxMessageDialog box(GetFrontDialogKeptOnTop(), text, tlGUI::Translate("Check for Updates"),
                            wxOK | wxCENTRE);
        box.ShowModal();
        return Result::Ok();
    }
    case UpdateCheckOutcome::Kind::NewerBuild: {
        dlgHtml page(parent, kUpdatePageId, tlGUI::Translate("Dialog"), wxDefaultPosition, wxSize(400, 300),
                     wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
        page.SetPage(outcome.text);
        page.SetTitle(tlGUI::Translate("Check for Updates"));
        page.ShowModal();
        return Result::Ok();
    }
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return Result::Ok();
}

// The address set at build time, whatever SetUpdateCheckSource has put in its place.
std::string GetConfiguredUpdateAddress()
{
    return TOLVANE_UPDATE_URL;
}

// Replaces address and fetcher together. A null fetcher restores the built-in pair and ignores the
// address passed with it.
void SetUpdateCheckSource(std::string serviceAddress, std::shared_ptr<UpdateFetcher> fetcher)
{
    if (!fetcher) {
        CurrentSource() = UpdateCheckSource();
        return;
    }
    CurrentSource().address = std::move(serviceAddress);
    CurrentSource().fetcher = std::move(fetcher);
}
