#pragma once
/// Where the Linux desktop keeps things: the user's data folder (XDG), the
/// running program's own folder and the installed data folder. Plain
/// functions over the environment and the file system; none creates a
/// folder. Paths are UTF-8 and carry no trailing separator.
///
/// Thread rules: any thread; they read the environment, which the program
/// never changes after start-up (tests set it before the first call).

#include <string>

/// When set and not empty, this environment variable names the user's data
/// folder itself; tests point it at a temporary folder.
inline constexpr const char* kUserDataDirVariable = "TOLVANE_USER_DATA_DIR";

/// The user's data folder of the application `appName`: the override
/// variable when set, else $XDG_DATA_HOME (only when it is an absolute
/// path) or $HOME/.local/share, followed by `appName`. Empty when neither
/// the override nor HOME gives a place.
std::string UserDataFolder(const std::string& appName);

/// The folder of the running executable (from /proc/self/exe); `fallback`'s
/// folder when that cannot be read. Empty when neither gives one.
std::string ExecutableFolder(const std::string& fallback);

/// The folder holding the installed data ("docs", "Posts") for a program in
/// `exeFolder`: that folder itself when it holds a "Posts" or "docs" folder
/// (a build tree), else `installedDataFolder`.
std::string ProgramDataFolder(const std::string& exeFolder, const std::string& installedDataFolder);
