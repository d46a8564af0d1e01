/*
 * Turns the program's folder and the user's data folder into the paths the rest of the program
 * reads, and serves files embedded in the program. SetExeDir has to run before GetDocsDir or
 * GetPostsDir, which derive their result from the stored folder on each call. The folder getters
 * built here end in a separator, so a file name can be appended directly.
 */
#include "controller/DataFolders.h"

#include "controller/EmbeddedFiles.h"
#include "platform/PlatformPaths.h"

#include "tl/core/log.h"
#include "tl/core/str.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kSeparator = static_cast<wchar_t>(fs::path::preferred_separator);
constexpr std::string_view kSamplePrefix = "Sample Files/";

std::wstring& ExeDir()
{
    static std::wstring folder;
    return folder;
}

// An empty path becomes a lone separator, not an empty string.
std::wstring AsFolder(std::wstring path)
{
    if (path.empty() || path.back() != kSeparator) path += kSeparator;
    return path;
}

// Joins by plain concatenation, so `folder` must already end in a separator.
std::wstring SubFolder(const std::wstring& folder, const wchar_t* name)
{
    return AsFolder(folder + name);
}

std::wstring ProgramDataDir()
{
    std::wstring exe = GetExeDir();
    if (!exe.empty() && exe.back() == kSeparator) exe.pop_back();
    return AsFolder(toWide(ProgramDataFolder(toNarrow(exe), TOLVANE_INSTALLED_DATA_DIR)));
}

} // namespace

void SetExeDir(std::wstring folder)
{
    ExeDir() = std::move(folder);
}

std::wstring GetExeDir()
{
    return ExeDir();
}

std::wstring GetUserDataDir()
{
    return AsFolder(toWide(UserDataFolder("Tolvane")));
}

std::wstring GetSampleFilesDir()
{
    return SubFolder(GetUserDataDir(), L"Sample Files");
}

std::wstring GetMachinesDir()
{
    return SubFolder(GetUserDataDir(), L"machines");
}

std::wstring GetDocsDir()
{
    return SubFolder(ProgramDataDir(), L"docs");
}

std::wstring GetPostsDir()
{
    return SubFolder(ProgramDataDir(), L"Posts");
}

// Only the size decides whether a file is rewritten: a copy of equal length stays, one of another
// length is overwritten. A failure does not stop the loop; the result is false if at least one
// write failed.
bool ExtractSampleFiles()
{
    const fs::path folder(toNarrow(GetSampleFilesDir()));
    bool ok = true;
    for (const EmbeddedFile& file : GetEmbeddedFiles()) {
        const std::string_view name(file.name);
        if (!name.starts_with(kSamplePrefix)) continue;
        // "Sample Files/a/b.txt" lands in a/b.txt below the folder.
        const fs::path target = folder / std::string(name.substr(kSamplePrefix.size()));

        std::error_code error;
        // A missing target sets `error`, which leads to the write below.
        const auto size = fs::file_size(target, error);
        if (!error && size == file.size) continue;

        fs::create_directories(target.parent_path(), error);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data), static_cast<std::streamsize>(file.size));
        // Closing flushes the buffer, so the test below also sees late write errors, as well as a
        // failed open.
        out.close();
        if (out.fail()) {
            logInfo("Could not write sample file: {}", name);
            ok = false;
        }
    }
    return ok;
}

wxImage LoadEmbeddedImage(const char* name)
{
    if (!name) name = "";
    const std::string fullName = std::string("img/") + name;
    const EmbeddedFile* file = FindEmbeddedFile(fullName);
    if (!file) {
        logInfo("IMAGE NOT FOUND: {}", name);
        return wxImage();
    }
    wxMemoryInputStream stream(file->data, file->size);
    wxImage image;
    // The toolkit reports an undecodable stream through its own log as well;
    // the caller only needs the empty image.
    wxLogNull quiet;
    if (image.LoadFile(stream, wxBITMAP_TYPE_ANY) && image.IsOk()) return image;
    logInfo("IMAGE ERROR: {}", name);
    return wxImage();
}

// Handlers run inside this call, so state the caller holds may have changed afterwards. False
// without an application object.
bool YieldEvents()
{
    return wxTheApp && wxTheApp->Yield(false);
}
