/*
 * Works out folders from environment variables, the /proc/self/exe link and the presence of known
 * subfolders. File system queries take a std::error_code, so a failed one leads to the next choice
 * instead of an exception.
 */
#include "platform/PlatformPaths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool IsFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace

std::string UserDataFolder(const std::string& appName)
{
    const std::string overridden = Env(kUserDataDirVariable);
    // The override is returned as it stands, without appName added.
    if (!overridden.empty()) return overridden;
    // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
    fs::path base;
    const std::string xdg = Env("XDG_DATA_HOME");
    if (!xdg.empty() && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const std::string home = Env("HOME");
        if (home.empty()) return std::string();
        base = fs::path(home) / ".local" / "share";
    }
    return (base / appName).string();
}

std::string ExecutableFolder(const std::string& fallback)
{
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    // A relative fallback is resolved against the current directory; success also clears the error
    // left by read_symlink.
    if (error || exe.empty()) exe = fs::absolute(fs::path(fallback), error);
    if (error || exe.empty()) return std::string();
    return exe.parent_path().string();
}

std::string ProgramDataFolder(const std::string& exeFolder, const std::string& installedDataFolder)
{
    const fs::path folder(exeFolder);
    // With an empty exeFolder the paths would be relative, and "Posts" would be looked for in the
    // current directory.
    if (!exeFolder.empty() && (IsFolder(folder / "Posts") || IsFolder(folder / "docs"))) return exeFolder;
    return installedDataFolder;
}
