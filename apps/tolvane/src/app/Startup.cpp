/*
 * Carries out the steps of start-up and hands their outcomes back, leaving messages and the
 * decision to end the program to the caller. Two file-level function pointers let the processor
 * check and the post check be replaced. The zero window defaults set here become a usable
 * rectangle once they pass through PlaceMainWindow. The functions that load tools and translations
 * append names straight to the folder they get, so it must already end in a separator.
 */
#include "app/Startup.h"

#include "controller/EmbeddedFiles.h"
#include "controller/Preferences.h"
#include "post/Post.h"

#include "camlib/tools/ToolLibrary.h"
#include "tl/core/CTest.h"
#include "tl/core/dimension.h"
#include "tl/core/file_utils.h"
#include "tl/core/log.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>

namespace {

// Changes only A to Z, whatever the locale, so the bytes of UTF-8 characters pass through
// untouched.
std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool RealSse2Check()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
#else
    // SSE2 belongs to x86, so other processors have nothing to check and pass.
    return true;
#endif
}

// Null in either pointer selects the real check.
ProcessorCheck g_processorCheck = nullptr;
PostSelfCheck g_postSelfCheck = nullptr;

} // namespace

// The lower-cased copy serves only the comparison; the file name keeps its case. The arguments
// "--grid-drop-cutter", "part.stl", "-V" set all three of grid, file and build number, while "-V"
// placed first would leave the other two unset. Unknown switches are ignored, as is a second file
// name.
StartupSwitches ParseStartupSwitches(const std::vector<std::string>& args)
{
    StartupSwitches switches;
    for (const std::string& arg : args) {
        const std::string lower = AsciiLower(arg);
        if (lower == "--crash") {
            switches.crash = true;
            // The fault happens at once, so nothing after it is looked at.
            return switches;
        }
        if (lower == "--grid-drop-cutter") {
            switches.gridDropCutter = true;
        } else if (lower == "-v") {
            switches.writeBuildNumber = true;
            return switches;
        } else if (switches.fileToOpen.empty() && !arg.empty() && arg[0] != '-') {
            switches.fileToOpen = arg;
        }
    }
    return switches;
}

bool WriteBuildNumberFile(const std::string& folder, int buildNumber)
{
    const std::filesystem::path path = std::filesystem::path(folder) / "buildnum.txt";
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return false;
    const std::string text = fmt::format("BUILDNUM {}", buildNumber);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered text may reach the disk only on closing, so a failed close counts as a failed
    // write. Closing comes first in the test so that the file is closed after a short write too.
    return std::fclose(file) == 0 && written;
}

std::wstring GetPathDir(const std::wstring& path)
{
    const auto last = path.find_last_of(L"/\\");
    std::wstring folder;
    if (last == std::wstring::npos) {
        // A drive letter without a separator means that drive's current folder: "C:a.stl" gives
        // "C:." plus the separator, whereas a bare "a.stl" gives an empty result.
        if (path.size() >= 2 && path[1] == L':' && std::iswalpha(path[0])) folder = path.substr(0, 2) + L".";
    } else if (last == 0) {
        folder = path.substr(0, 1);
    } else {
        folder = path.substr(0, last);
    }
    if (!folder.empty() && folder.back() != L'/' && folder.back() != L'\\')
        folder += static_cast<wchar_t>(std::filesystem::path::preferred_separator);
    return folder;
}

bool ProcessorHasSse2()
{
    return g_processorCheck ? g_processorCheck() : RealSse2Check();
}

void SetProcessorCheck(ProcessorCheck check)
{
    g_processorCheck = check;
}

bool RunStartupSelfChecks()
{
    // G-code comes out of the post's variable formats: a broken format must
    // stop the program before a file is written with it.
    g_postSelfCheck ? g_postSelfCheck() : Post::SelfTest();
    return tl::CTest::RunAll();
}

void SetPostSelfCheck(PostSelfCheck check)
{
    g_postSelfCheck = check;
}

void SetStartupPreferenceDefaults(Preferences& prefs)
{
    prefs.SetDefaultString("LastOpenPath", std::wstring());
    prefs.SetDefaultString("LastSavePath", std::wstring());
    prefs.SetDefaultDouble("RoughingPercent", 20.0);
    prefs.SetDefaultBool("DisplayThickLines", true);
    prefs.SetDefaultBool("ShowFullProgramZero", true);
    prefs.SetDefaultDimension("RetractHeight", Dimension::FromInch(0.1));
    // Zeros stand for no stored place; PlaceMainWindow raises them to its minimums.
    prefs.SetDefaultInt("WindowPosX", 0);
    prefs.SetDefaultInt("WindowPosY", 0);
    prefs.SetDefaultInt("WindowSizeX", 0);
    prefs.SetDefaultInt("WindowSizeY", 0);
}

ToolFileSetAside LoadStartupToolLibrary(ToolLibrary& library, const std::wstring& dataDir)
{
    const std::wstring file = dataDir + L"tools.json";
    if (library.Load(file)) return {};
    ToolFileSetAside aside;
    std::string text;
    const bool read = readFile(file, text);
    // An existing file is set aside when it cannot be read or holds text. An empty one has nothing
    // to lose.
    if (fileExists(file) && (!read || !text.empty())) {
        aside.file = file;
        // Tries up to 100 names and stops at the first copy written; a name already taken or a
        // failed write moves on to the next. If the text could not be read there is nothing to
        // copy, so the loop does not run.
        for (int i = 1; read && i <= 100 && aside.keptAs.empty(); ++i) {
            const std::wstring name = file + L".unreadable" + (i > 1 ? L"-" + std::to_wstring(i) : L"");
            if (!fileExists(name) && replaceFile(name, text)) aside.keptAs = name;
        }
        // No save may then write over the only copy.
        if (aside.keptAs.empty()) library.Load(std::wstring());
    }
    // The import stands in a single fallback tool for a missing file, which
    // would keep the default tools from a first start.
    const std::wstring older = dataDir + L"tools_v6.txt";
    if (fileExists(older)) library.ImportV6(older);
    return aside;
}

// The upper limit is applied last, so a small work area wins over the minimum size. With a work
// area of 1920 x 1040, stored zeros give 1024 x 800 at (20, 20), and a stored x of 1900 becomes
// 1720.
WindowPlacement PlaceMainWindow(int storedX, int storedY, int storedWidth, int storedHeight, int workWidth,
                                int workHeight)
{
    WindowPlacement place;
    place.width = std::min(std::max(1024, storedWidth), workWidth);
    place.height = std::min(std::max(800, storedHeight), workHeight);
    place.x = std::min(std::max(20, storedX), workWidth - 200);
    place.y = std::min(std::max(20, storedY), workHeight - 200);
    return place;
}

bool LoadTranslation(const std::wstring& localeDir)
{
    wxDir dir(localeDir);
    if (!dir.IsOpened()) return false;
    wxString name;
    // The first match in the order the directory lists its folders wins; names that are no
    // language are passed over.
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_DIRS); more; more = dir.GetNext(&name)) {
        const wxLanguageInfo* language = wxLocale::FindLanguageInfo(name);
        if (!language) continue;
        if (!wxFileName::FileExists(wxFileName(localeDir + name.ToStdWstring(), "tolvane.mo").GetFullPath()))
            continue;
        // The search path must be known before AddCatalog looks for the file.
        wxLocale::AddCatalogLookupPathPrefix(localeDir);
        // The locale lives for the rest of the run: the toolkit keeps using it.
        auto* locale = new wxLocale;
        locale->Init(language->Language, wxLOCALE_LOAD_DEFAULT);
        locale->AddCatalog("tolvane");
        return true;
    }
    return false;
}

int LoadDialogLayouts()
{
    // The handlers must be registered before dialogs can be created from the layouts.
    wxXmlResource::Get()->InitAllHandlers();
    int loaded = 0;
    for (const EmbeddedFile& file : GetEmbeddedFiles()) {
        const std::string_view name(file.name);
        if (!name.starts_with("img/") || !name.ends_with(".xrc")) continue;
        wxMemoryInputStream stream(file.data, file.size);
        auto document = std::make_unique<wxXmlDocument>();
        if (!document->Load(stream, "UTF-8") || !document->IsOk()) {
            logInfo(fmt::format("Could not load dialog layout: {}", name));
            continue;
        }
        // The resource system takes ownership of the document here; one that failed to parse is
        // freed by its unique_ptr instead.
        wxXmlResource::Get()->LoadDocument(document.release(), wxString::FromUTF8(file.name));
        ++loaded;
    }
    return loaded;
}
