#pragma once
/// The pieces of the program's start-up that need no window: reading the
/// command line, the processor check, the self-checks, the preference
/// defaults and where the window goes. `TolvaneApp::OnInit` runs them in
/// order; tests run them one by one.
///
/// Thread rules: user-interface thread, before the event loop.

#include <string>
#include <vector>

class Preferences;
class ToolLibrary;

/// What the command line asks for. Switches are compared whole, without
/// regard to ASCII case; arguments are read in order and "-v" ends the
/// reading.
struct StartupSwitches
{
    /// "--crash": fail at once so that the crash log records the process.
    bool crash = false;
    /// "--grid-drop-cutter": drop targets keep their bucket grid.
    bool gridDropCutter = false;
    /// "-v": write "buildnum.txt" and end without a window.
    bool writeBuildNumber = false;
    /// The first argument that is no switch (and does not begin with '-'):
    /// a model to open once the window is up. Empty when none.
    std::string fileToOpen;
};

/// Reads the arguments after the program path.
StartupSwitches ParseStartupSwitches(const std::vector<std::string>& args);

/// Writes "BUILDNUM <n>" (no line end) to `folder`/buildnum.txt; false when
/// the file cannot be written.
bool WriteBuildNumberFile(const std::string& folder, int buildNumber);

/// The folder part of `path` (everything before the last '/' or '\'; the
/// root for a path whose only separator is its first character; empty
/// without a separator) followed by the platform separator unless empty or
/// already ending in one.
std::wstring GetPathDir(const std::wstring& path);

/// True when the processor runs SSE2 code. Tests replace the check.
bool ProcessorHasSse2();
using ProcessorCheck = bool (*)();
/// Replaces the check (null restores the real one).
void SetProcessorCheck(ProcessorCheck check);

/// Runs the post processor's check (`Post::SelfTest`), which stops the
/// program with an assertion naming the failed expression, then the
/// registered self-checks; false when any of those fails. A release build
/// runs them too: the caller refuses to start on false.
bool RunStartupSelfChecks();
using PostSelfCheck = bool (*)();
/// Replaces the post processor's check (null restores `Post::SelfTest`).
void SetPostSelfCheck(PostSelfCheck check);

/// Writes the start-up defaults for every key still missing.
void SetStartupPreferenceDefaults(Preferences& prefs);

/// A tool file the start could not read, and where its text was kept.
struct ToolFileSetAside
{
    /// The tool file; empty when it was read, or missing or empty.
    std::wstring file;
    /// The copy of its text; empty when no copy could be written, and the
    /// library then does not save this session.
    std::wstring keptAs;
};

/// Fills `library` from the user data folder `dataDir` (ending in a
/// separator): "tools.json", or, when that cannot be loaded and the older
/// "tools_v6.txt" is there, an import of it. A first start finds neither and
/// leaves the library empty, so the first activation adds the default
/// tools. The library saves to "tools.json"; when that file holds text that
/// is no tool file (or cannot be read), its text is first copied to a free
/// name beside it ("tools.json.unreadable", then "tools.json.unreadable-2",
/// ...), so that no save writes over the user's only copy of the tools.
ToolFileSetAside LoadStartupToolLibrary(ToolLibrary& library, const std::wstring& dataDir);

/// Screen rectangle of the main window.
struct WindowPlacement
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// The window's place from the stored position and size and the work
/// area's width and height (pixels): at least 1024 x 800 and at most the
/// work area; the corner at least 20 from the top left and at most 200 from
/// the right and bottom edges.
WindowPlacement PlaceMainWindow(int storedX, int storedY, int storedWidth, int storedHeight, int workWidth,
                                int workHeight);

/// Loads the catalogue "tolvane.mo" of the first sub-folder of `localeDir`
/// that names a language and holds one; true when a language was loaded.
bool LoadTranslation(const std::wstring& localeDir);

/// Hands every embedded "img/*.xrc" layout to the toolkit's resource
/// system; a layout that does not parse is logged "Could not load dialog
/// layout: <name>" and skipped. Returns the number loaded.
int LoadDialogLayouts();
