#pragma once
/// The road from a request to write G-code to a `CPostOutput` holding a
/// loaded post and an open output file: the list of post files in the post
/// folder, one save dialog whose file-type filter picks the post, the post's
/// warning, the completed extension, the overwrite question, and the
/// preferences "LastPostIndex" and "LastSavePath".
///
/// The dialogs are reached through `PostDialogs`, which the GUI implements
/// with the toolkit's save dialog and message boxes and tests script.
///
/// Thread rules: GUI thread only, before the worker that writes a setup.

#include <string>
#include <vector>

class CPostOutput;
class Preferences;

/// The dialogs of the output-file flow.
class PostDialogs
{
public:
    /// Dialog answers, the toolkit's codes.
    static constexpr int kOk = 5100;
    static constexpr int kCancel = 5101;

    struct SaveRequest
    {
        std::wstring title;
        std::wstring defaultDir;
        /// Pairs "description|*.extension" joined by '|'.
        std::wstring wildcard;
        int filterIndex = 0;
    };
    struct SaveAnswer
    {
        int code = kCancel;
        /// The filter the user left selected.
        int filterIndex = 0;
        /// Full path of the chosen file.
        std::wstring path;
    };

    virtual ~PostDialogs() = default;
    /// A save dialog with an empty default name that asks nothing about
    /// existing files itself.
    virtual SaveAnswer ShowSaveDialog(const SaveRequest& request) = 0;
    /// A message with OK and Cancel; kOk or another code.
    virtual int AskOkCancel(const std::wstring& message, const std::wstring& caption) = 0;
    /// A message with an OK button.
    virtual void ShowMessage(const std::wstring& message, const std::wstring& caption) = 0;
};

/// One post file of the post folder.
struct PostFileEntry
{
    /// Folder path followed by the file name.
    std::wstring path;
    /// DESCRIPTION and FILE_EXTENSION decoded from UTF-8; empty when the file
    /// has none or cannot be read.
    std::wstring description;
    std::wstring extension;
};

/// The state of one selection of post and output file.
class PostFileChooser
{
public:
    /// Creates "LastPostIndex" with 0 when missing. `prefs` and `dialogs`
    /// must outlive the chooser.
    PostFileChooser(Preferences& prefs, PostDialogs& dialogs);

    /// Lists the "*.con" files of `folder` (letter case ignored, hidden files
    /// and sub-folders skipped), sorted by description in code-unit order.
    /// False when the folder does not exist.
    bool ScanPostsDir(const std::wstring& folder);
    void SetDefaultDir(const std::wstring& folder) { m_defaultDir = folder; }
    /// Shows the save dialog over the list; kOk when a post and an output
    /// file were chosen (extension completed, overwrite confirmed), kCancel
    /// or the declining answer otherwise. The filter index the user left
    /// selected is stored in "LastPostIndex" on every confirmation.
    int ShowSaveDialog(const std::wstring& title);
    /// The same over a one-entry list for a post already loaded (no path, no
    /// warning).
    int ShowSaveDialogForPost(const std::wstring& title, const std::wstring& description,
                              const std::wstring& extension);

    const std::vector<PostFileEntry>& GetPosts() const { return m_posts; }
    const std::wstring& GetOutputPath() const { return m_outputPath; }
    const std::wstring& GetPostPath() const { return m_postPath; }
    const std::wstring& GetExtension() const { return m_extension; }
    /// The filter text of the current list.
    std::wstring BuildWildcard() const;

private:
    Preferences& m_prefs;
    PostDialogs& m_dialogs;
    std::vector<PostFileEntry> m_posts;
    std::wstring m_postPath;
    std::wstring m_outputPath;
    std::wstring m_defaultDir;
    std::wstring m_extension;
};

/// True when `postsDir` exists; otherwise shows "Cannot open post processor
/// directory {}" under "Error" and returns false.
bool PrepareToolpathOutput(const std::wstring& postsDir, PostDialogs& dialogs);
/// Lets the user choose a post of `postsDir` (or confirms the post already
/// loaded into `output`) and an output file, loads the post and opens the
/// file. True when `output` holds a loaded post and an open file; the folder
/// of that file is then stored in "LastSavePath". A file that cannot be
/// opened is reported with its path and the reason. An empty title becomes
/// "Enter a filename".
bool SelectPostAndFile(CPostOutput& output, std::wstring title, const std::wstring& postsDir,
                       Preferences& prefs, PostDialogs& dialogs);
/// Loads the post file `name` of `postsDir` without asking; false, silently,
/// when the folder is missing or the post cannot be read.
bool LoadPostFromPostsDir(CPostOutput& output, std::wstring name, const std::wstring& postsDir);
