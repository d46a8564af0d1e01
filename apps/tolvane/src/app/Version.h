#pragma once
/// Which build this is and where it presents itself on the web: the major
/// version, the build number and date, the version text of the window title
/// and the About box, the getting-started address and the program's own web
/// address. Beside them, the preferences dialog's forwarders to the
/// polygon-edge finder's switch.
///
/// Thread rules: the constant getters may be called from any thread; the
/// web address and the edge switch belong to the user-interface thread.

#include <string>

class wxDateTime;

/// Formatted into the version text, the getting-started address and the
/// update check's keys.
inline constexpr int kMajorVersion = 9;

/// The build number of this release.
int GetBuildNumber();
/// The build date, at midnight local time.
wxDateTime GetBuildDate();

/// "Tolvane V9": the product name with the major version.
const std::wstring& VersionBaseText();
/// `base`, a full stop and the build number with at least two digits:
/// ("Tolvane V9", 5) gives "Tolvane V9.05", 123 gives "Tolvane V9.123".
std::wstring FormatVersionText(const std::wstring& base, int buildNumber);
/// The version text of this build: Tolvane V9.63.
std::wstring GetVersionText();

/// The address of the getting-started page of this major version (its path
/// is "gettingstarted-v9").
std::string GetGettingStartedURL();

/// Replaces the program's web address; from then on `HasCustomWebAddress`
/// is true, which takes the update offers out of the main window.
void SetWebAddress(std::wstring address);
/// The program's web address: the maker's until `SetWebAddress` is called.
std::wstring GetWebAddress();
bool HasCustomWebAddress();

/// The polygon-edge finder's switch (true: edges are searched when a mesh is
/// built), read and set by the preferences dialog.
bool GetFindEdges();
void SetFindEdges(bool on);
