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
