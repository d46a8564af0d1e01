/*
 * Lists the post files of a folder, offers each as one filter of a save dialog, and turns the
 * user's answer into a loaded post and an open output file. The filter index is the thread through
 * it all: scanning sorts the list, the filter text is built in that order, and the index that
 * comes back picks the entry. SelectPostAndFile drives the sequence, and PostFileChooser holds the
 * choices between its steps. A post already loaded in the output takes the place of the scanned
 * list.
 */
#include "post/PostFileChooser.h"

#include "controller/Preferences.h"
#include "platform/TranslatedText.h"
#include "post/CPostOutput.h"
#include "post/Post.h"
#include "tl/core/file_utils.h"
#include "tl/core/str.h"
#include "tl/core/translate.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* const kLastPostIndex = "LastPostIndex";
const char* const kLastSavePath = "LastSavePath";

// The leading-dot test also rejects a file named just ".con", so an accepted name has at least one
// character before its extension.
bool IsPostFileName(const std::wstring& name)
{
    if (name.size() < 4 || name.front() == L'.') return false;
    std::wstring ext = name.substr(name.size() - 4);
    for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return ext == L".con";
}

int LastPostIndex(Preferences& prefs)
{
    prefs.SetDefaultInt(kLastPostIndex, 0);
    int32_t index = 0;
    prefs.GetInt(kLastPostIndex, index);
    return index;
}

} // namespace

PostFileChooser::PostFileChooser(Preferences& prefs, PostDialogs& dialogs)
    : m_prefs(prefs), m_dialogs(dialogs)
{
    m_prefs.SetDefaultInt(kLastPostIndex, 0);
}

bool PostFileChooser::ScanPostsDir(const std::wstring& folder)
{
    m_posts.clear();
    std::error_code error;
    if (!fs::is_directory(fs::path(folder), error)) return false;
    // The error_code overloads keep a folder that fails midway from throwing: the loop ends and
    // the entries found so far stay listed.
    for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end; it.increment(error)) {
        const std::wstring name = it->path().filename().wstring();
        // Kept apart from the loop's own error, so an entry whose type cannot be read is skipped
        // without ending the scan.
        std::error_code typeError;
        if (!IsPostFileName(name) || !it->is_regular_file(typeError)) continue;
        PostFileEntry entry;
        entry.path = (fs::path(folder) / name).wstring();
        std::string text;
        // A post without a description is still listed; its empty text sorts ahead of the others.
        if (Post::ReadDescription(entry.path, text)) entry.description = toWide(text);
        if (Post::ReadFileExtension(entry.path, text)) entry.extension = toWide(text);
        m_posts.push_back(std::move(entry));
    }
    // The path breaks ties so that equal descriptions keep one order.
    std::sort(m_posts.begin(), m_posts.end(), [](const PostFileEntry& a, const PostFileEntry& b) {
        return a.description != b.description ? a.description < b.description : a.path < b.path;
    });
    return true;
}

// Pairs follow the order of m_posts, so filter 1 of "Mill|*.nc|Router|*.tap" is m_posts[1].
// Sorting or filtering one without the other would select the wrong post.
std::wstring PostFileChooser::BuildWildcard() const
{
    std::wstring wildcard;
    for (const PostFileEntry& entry : m_posts) {
        // A '|' inside a description would shift every later filter pair.
        std::wstring description = entry.description;
        std::replace(description.begin(), description.end(), L'|', L'/');
        if (!wildcard.empty()) wildcard += L'|';
        wildcard += description + L"|*." + entry.extension;
    }
    return wildcard;
}

int PostFileChooser::ShowSaveDialog(const std::wstring& title)
{
    const int last = LastPostIndex(m_prefs);
    const int count = static_cast<int>(m_posts.size());

    PostDialogs::SaveRequest request;
    request.title = title;
    request.defaultDir = m_defaultDir;
    request.wildcard = BuildWildcard();
    // The stored index may come from a longer list: with 5 stored and 3 posts now, the dialog
    // opens on filter 0.
    request.filterIndex = last >= count ? 0 : last;
    // Cleared before the dialog, so a cancelled run cannot leave the path of an earlier one
    // behind.
    m_outputPath.clear();

    const PostDialogs::SaveAnswer answer = m_dialogs.ShowSaveDialog(request);
    if (answer.code != PostDialogs::kOk) return PostDialogs::kCancel;

    // Stored before the warning and overwrite questions, so declining either still remembers the
    // filter.
    m_prefs.SetInt(kLastPostIndex, answer.filterIndex);
    // With an empty list count is 0, so every index ends here as a cancel.
    if (answer.filterIndex < 0 || answer.filterIndex >= count) return PostDialogs::kCancel;
    const PostFileEntry& entry = m_posts[static_cast<size_t>(answer.filterIndex)];
    m_postPath = entry.path;
    // An empty path marks the entry of a post that is already loaded, which has no file to read a
    // warning from.
    if (!m_postPath.empty()) {
        const std::wstring warning = toWide(Post::ReadWarning(m_postPath));
        if (!warning.empty()) {
            const int reply = m_dialogs.AskOkCancel(warning, GetTranslatedText("Post Processor Warning"));
            if (reply != PostDialogs::kOk) return reply;
        }
    }
    m_extension = entry.extension;
    m_outputPath = answer.path;

    // Letter case counts here: part.NC becomes part.NC.nc.
    m_outputPath = completeFileExtension(m_outputPath, m_extension, false);

    // Runs on the completed name: "part" with extension "nc" must be tested as "part.nc", the file
    // that will be written.
    std::error_code error;
    if (fs::exists(fs::path(m_outputPath), error))
        return m_dialogs.AskOkCancel(m_outputPath + GetTranslatedText(" exists.  Overwrite?"),
                                     GetTranslatedText("Warning"));
    return PostDialogs::kOk;
}

int PostFileChooser::ShowSaveDialogForPost(const std::wstring& title, const std::wstring& description,
                                           const std::wstring& extension)
{
    m_posts.clear();
    m_posts.push_back({std::wstring(), description, extension});
    return ShowSaveDialog(title);
}

bool PrepareToolpathOutput(const std::wstring& postsDir, PostDialogs& dialogs)
{
    std::error_code error;
    if (fs::is_directory(fs::path(postsDir), error)) return true;
    dialogs.ShowMessage(fmt::format(L"Cannot open post processor directory {}", postsDir),
                        GetTranslatedText("Error"));
    return false;
}

bool SelectPostAndFile(CPostOutput& output, std::wstring title, const std::wstring& postsDir,
                       Preferences& prefs, PostDialogs& dialogs)
{
    if (title.empty()) title = L"Enter a filename";
    PostFileChooser chooser(prefs, dialogs);
    // The result is not needed: a missing folder leaves the list empty, and without a loaded post
    // the dialog then ends as a cancel.
    chooser.ScanPostsDir(postsDir);
    std::wstring lastSave;
    prefs.GetString(kLastSavePath, lastSave);
    chooser.SetDefaultDir(lastSave);

    const int code = output.IsPostLoaded()
                         ? chooser.ShowSaveDialogForPost(title, toWide(output.GetDescription()),
                                                         toWide(output.GetFileExtension()))
                         : chooser.ShowSaveDialog(title);
    if (code != PostDialogs::kOk) return false;
    if (chooser.GetOutputPath().empty()) return false;

    if (!output.IsPostLoaded()) {
        if (chooser.GetPostPath().empty()) {
            dialogs.ShowMessage(GetTranslatedText("No post configuration specified - Toolpath canceled\n"),
                                GetTranslatedText("Error"));
            return false;
        }
        // Loading comes before opening, so a post that fails to load leaves the chosen output file
        // unopened.
        if (!output.LoadPost(chooser.GetPostPath())) {
            const std::wstring reason = output.GetErrorText();
            if (!reason.empty())
                dialogs.ShowMessage(GetTranslatedText("Error loading post processor:\n") + reason,
                                    GetTranslatedText("Error"));
            return false;
        }
    }
    if (!output.Open(chooser.GetOutputPath())) {
        // The user named a file and must not take silence for a saved program.
        const int error = errno;
        dialogs.ShowMessage(tlGUI::FormatTranslated("Cannot open the G-code file {} for writing:\n{}",
                                                    {chooser.GetOutputPath(), toWide(std::strerror(error))}),
                            GetTranslatedText("Error"));
        return false;
    }
    // Reached only after a successful open, so a failed attempt keeps the previous folder as the
    // next default.
    prefs.SetString(kLastSavePath, fs::path(chooser.GetOutputPath()).parent_path().wstring());
    return true;
}

bool LoadPostFromPostsDir(CPostOutput& output, std::wstring name, const std::wstring& postsDir)
{
    std::error_code error;
    // Returns before LoadPost, so a missing folder leaves the output as it was.
    if (!fs::is_directory(fs::path(postsDir), error)) return false;
    return output.LoadPost((fs::path(postsDir) / name).wstring());
}
