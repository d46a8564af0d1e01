#pragma once
/// Which build this is and where it presents itself on the web: the major
/// version, the build number and date, the version text of the window title
/// and the About box, the getting-started address and the program's own web
/// address. Beside them, forwarders to process-wide settings of the
/// polygon-edge finder and the 3-D drawing, and the shell's own setting.
///
/// Thread rules: the constant getters may be called from any thread; the
/// web address and the forwarded settings belong to the user-interface
/// thread.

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

/// The address of the help document "Tolvane7.pdf" in `docsDir` (the
/// documentation folder, ending in a separator): backslashes become '/',
/// blanks "%20", and "file://" goes in front, with a '/' before a folder
/// that does not begin with one (a drive letter).
std::wstring GetHelpDocumentAddress(const std::wstring& docsDir);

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

/// The polygon-edge finder's crease angle (degrees) and the largest mesh, in
/// triangles, whose edges it searches.
double GetEdgeAngle();
void SetEdgeAngle(double degrees);
int GetEdgeTriangleLimit();
/// A negative limit is taken as 0 (no mesh is searched).
void SetEdgeTriangleLimit(int limit);

/// The 3-D drawing's height offset (model units) that lifts the flat
/// outlines (the maximum-depth rectangle) off the faces they lie on.
double GetStockOutlineOffset();
void SetStockOutlineOffset(double offset);

/// The shell's own number, 15.0 until replaced, and its option, which is
/// always on.
double GetShellValue();
void SetShellValue(double value);
bool IsShellOptionOn();
void SetShellOption(bool on);
