#pragma once
/// The update check, the command "CheckForUpdates": it asks the update
/// service which stable and beta builds are current, compares them with
/// this build and tells the user either that the program is up to date or,
/// in an HTML page, which newer build exists and where to download it.
///
/// The service is the build setting TOLVANE_UPDATE_URL (an https address;
/// empty: update checks are not configured, and the command says so). The
/// request is "checkforupdate2/" under it, and the reply one JSON object with
/// "WIN_V9" and "WIN_V9_BETA" (build numbers: integers or texts of digits),
/// "WIN_V9_LINK" and "WIN_V9_BETA_LINK" (https download addresses) and the
/// optional dates "WIN_V9_DATE" and "WIN_V9_BETA_DATE" (texts).
///
/// Everything from the reply is escaped before it goes into the page, and a
/// link that is not a plain https address makes the reply unusable, so no
/// reply can put markup or a foreign kind of link in front of the user.
///
/// Thread rules: user-interface thread, except that the command runs the
/// fetcher on a worker thread.

#include "controller/Result.h"

#include <memory>
#include <string>

class UpdateFetcher;
class wxWindow;

/// What an update check found.
struct UpdateCheckOutcome
{
    enum class Kind
    {
        NotConfigured, ///< this build has no update service
        Failed,        ///< no reply, or a reply that could not be used
        UpToDate,      ///< no newer build
        NewerBuild,    ///< a newer stable or beta build exists
    };
    Kind kind = Kind::Failed;
    /// Failed: the error message (English, shown as it is).
    std::string error;
    /// UpToDate: the message to show; NewerBuild: the HTML page.
    std::wstring text;
};

/// The host name of `address` ("https://host:443/path" gives "host"); the
/// address itself when it has no "://".
std::string HostOfAddress(const std::string& address);

/// The request address: `serviceAddress` followed by "checkforupdate2/",
/// with exactly one '/' between them.
std::string UpdateRequestAddress(const std::string& serviceAddress);

/// Reads the service's `reply` (UTF-8; blank lines around it are allowed)
/// for a program of build `buildNumber`. Not JSON, a missing or malformed
/// required value, or a link that is not an https address: Failed with
/// "Data not formatted properly.".
UpdateCheckOutcome EvaluateUpdateReply(const std::string& reply, int buildNumber);

/// Asks the service at `serviceAddress` through `fetcher` and reads the
/// reply. An empty address: NotConfigured, without asking. No reply:
/// Failed with "Couldn't connect to " and the host.
UpdateCheckOutcome CheckForUpdate(const std::string& serviceAddress, UpdateFetcher& fetcher, int buildNumber);

/// Shows `outcome` over `parent` (may be null): a message box for
/// UpToDate and NotConfigured, the HTML dialog for NewerBuild (modal;
/// destroyed when it closes). Failed shows nothing and gives the error
/// result, which the controller shows; everything else gives ok.
Result ShowUpdateCheckOutcome(const UpdateCheckOutcome& outcome, wxWindow* parent);

/// The service address this build was configured with (may be empty).
std::string GetConfiguredUpdateAddress();

/// Makes the command ask `serviceAddress` through `fetcher` instead of the
/// configured service over HTTPS (tests); a null fetcher restores both.
void SetUpdateCheckSource(std::string serviceAddress, std::shared_ptr<UpdateFetcher> fetcher);
