#pragma once
/// Whole-file helpers and the platform-bound file functions. Paths are wide
/// text or narrow UTF-8; on Linux both reach the file system as UTF-8.
/// Failures are reported only through the result (false, null, empty, 0).
/// Any thread may call these.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

/// Encodes each wide unit on its own, as utf8Encode does.
std::string wideToUtf8(const std::wstring& text);
std::string wideToUtf8(const wchar_t* text);

/// Replaces `out` with the whole file; false (out unchanged) when it cannot be opened.
bool readFile(const std::string& path, std::string& out);
bool readFile(const std::wstring& path, std::string& out);
/// Creates or truncates the file and writes `text`; false when it cannot be opened.
bool writeFile(const std::wstring& path, const std::string& text);
/// Writes `bytes` to a new file beside `path` (same folder, a name of its
/// own), flushes it to the disk and renames it over `path` only when every
/// byte was written; otherwise removes it. False when anything failed: the
/// file at `path`, if any, is then exactly as it was.
bool replaceFile(const std::wstring& path, const std::string& bytes);

/// A file written bit by bit that takes the place of `path` only once it is
/// complete: the writing goes to a new file beside `path` (same folder, a
/// name of its own), `commit` flushes it to the disk and renames it over
/// `path`, and anything else (`abandon`, a failed commit, destruction)
/// removes it, so that the file at `path`, if any, stays exactly as it was.
/// One thread at a time.
class ReplacementFile
{
public:
    ReplacementFile() = default;
    /// Abandons a file not committed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    /// Creates the new file for `path`; false (errno set) when it cannot be
    /// created. A file already open is abandoned first.
    bool open(const std::wstring& path);
    /// The open stream to write to, or null; owned by this object.
    FILE* stream() const { return m_stream; }
    /// Flushes, syncs and closes the new file and renames it over the target;
    /// false when any of that failed (or nothing was open), and the new file
    /// is then removed.
    bool commit();
    /// Closes and removes the new file; nothing happens to the target.
    void abandon();

private:
    FILE* m_stream = nullptr;
    std::string m_target;
    std::string m_temp;
};

/// `path` with `extension` (without its dot) appended after a dot, unless
/// the file name already ends in that extension, compared with or without
/// regard to letter case: the name a save dialog's file type stands for.
/// A name ending in a dot takes only the extension. Dots in folder names and
/// a name's leading dot (a hidden file) start no extension. An empty
/// extension leaves `path` as it is.
std::wstring completeFileExtension(const std::wstring& path, const std::wstring& extension, bool ignoreCase);
bool deleteFile(const std::wstring& path);
/// True when the file opens and holds no byte from 0x80 up.
bool isAsciiFile(const std::wstring& path);
/// fopen by path; the caller closes the handle. Null on failure.
FILE* openFile(const std::wstring& path, const char* mode);
FILE* openFile(const std::string& path, const char* mode);
/// Opens an http/https address or an existing file in the desktop's default
/// application (xdg-open, started without a shell, reaped off the calling
/// thread). Returns true, as callers expect; a refused target is not opened
/// and a line is logged at Warn.
bool shellOpen(const std::string& target);
/// The current directory as UTF-8, or the empty text.
std::string getCurrentDirectory();
/// Last-write time in whole seconds since 1970-01-01 UTC; 0 when the file
/// cannot be examined.
uint32_t getFileTime(const std::wstring& path);
/// True when the path exists (directories included).
bool fileExists(const std::wstring& path);
bool deleteFileW(const std::wstring& path);

namespace tl::detail {

/// The argument shellOpen hands to xdg-open for `target`: an http:// or
/// https:// address unchanged, or the absolute path of an existing regular
/// file (so it can never be read as an option); nothing for anything else.
std::optional<std::string> shellOpenArgument(const std::string& target);

} // namespace tl::detail
