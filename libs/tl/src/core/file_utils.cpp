/*
 * Provides the program's file operations on top of POSIX calls: whole-file reads and writes,
 * replacement through a temporary file, extension handling, and passing a target to the desktop's
 * opener. Wide paths go through wideToUtf8 before they reach the system, and plain reads and
 * writes start at openFile, which refuses directories. replaceFile drives a ReplacementFile in the
 * order open, write to its stream, commit. Leaving before commit lets the destructor remove the
 * temporary file.
 */
#include "tl/core/file_utils.h"

#include "tl/core/log.h"
#include "tl/core/str.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwctype>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::string wideToUtf8(const std::wstring& text)
{
    return toNarrow(text);
}

std::string wideToUtf8(const wchar_t* text)
{
    return toNarrow(text);
}

FILE* openFile(const std::string& path, const char* mode)
{
    if (!mode) return nullptr;
    FILE* f = std::fopen(path.c_str(), mode);
    if (!f) return nullptr;
    // fopen accepts a directory for reading here; the callers expect a file.
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        // Set after fclose, which may change errno itself, so that the caller finds EISDIR as the
        // reason.
        errno = EISDIR;
        return nullptr;
    }
    return f;
}

FILE* openFile(const std::wstring& path, const char* mode)
{
    return openFile(wideToUtf8(path), mode);
}

// Collects the content in a local string and hands it to out only after a read without error, so
// out keeps its old value on failure. An empty file succeeds and leaves out empty.
bool readFile(const std::string& path, std::string& out)
{
    FILE* f = openFile(path, "rb");
    if (!f) return false;
    std::string text;
    char buffer[16384];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and
    // has to be asked before the stream is closed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return false;
    out = std::move(text);
    return true;
}

bool readFile(const std::wstring& path, std::string& out)
{
    return readFile(wideToUtf8(path), out);
}

bool writeFile(const std::wstring& path, const std::string& text)
{
    FILE* f = openFile(path, "wb");
    if (!f) return false;
    // A short write or a failed close (disk full) loses the file's content,
    // so it is reported rather than passed off as success.
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

// writeFile truncates its target at once; here the target stays as it was until commit renames the
// finished file over it. On a short write the early return destroys file, whose destructor deletes
// the temporary.
bool replaceFile(const std::wstring& path, const std::string& bytes)
{
    ReplacementFile file;
    if (!file.open(path)) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) return false;
    return file.commit();
}

ReplacementFile::~ReplacementFile()
{
    abandon();
}

bool ReplacementFile::open(const std::wstring& path)
{
    abandon();
    const std::string target = wideToUtf8(path);
    if (target.empty()) {
        errno = ENOENT;
        return false;
    }
    // A name of this call's own beside the target, created the way a plain
    // new file is (the process umask applies without touching it, which
    // other threads would see).
    static std::atomic<unsigned> serial{0};
    std::string temp;
    int fd = -1;
    // O_EXCL makes the creation fail with EEXIST when the name is taken. The next serial number is
    // then tried, up to 100 times, while any other error ends the search at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(serial++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    m_stream = ::fdopen(fd, "wb");
    if (!m_stream) {
        // close and unlink may overwrite errno, so the fdopen error is kept and put back.
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    m_target = target;
    m_temp = temp;
    return true;
}

// A failed step skips the later ones, except the close. The target is then left alone and the
// temporary deleted, and in both outcomes the object is ready for another open.
bool ReplacementFile::commit()
{
    if (!m_stream) return false;
    bool ok = std::fflush(m_stream) == 0 && !std::ferror(m_stream);
    // The rename must not become visible before the data it points at.
    ok = ok && ::fsync(::fileno(m_stream)) == 0;
    // fclose stands first in the condition so that an earlier failure cannot skip it and leak the
    // stream.
    ok = std::fclose(m_stream) == 0 && ok;
    m_stream = nullptr;
    ok = ok && std::rename(m_temp.c_str(), m_target.c_str()) == 0;
    if (!ok) ::unlink(m_temp.c_str());
    m_temp.clear();
    m_target.clear();
    return ok;
}

// A null m_stream means there is nothing to give up, so this can run after commit and again from
// the destructor.
void ReplacementFile::abandon()
{
    if (!m_stream) return;
    std::fclose(m_stream);
    m_stream = nullptr;
    ::unlink(m_temp.c_str());
    m_temp.clear();
    m_target.clear();
}

// A dot starts an extension only if it comes after the first character of the last path component.
// With the extension "txt", "a.d/b" becomes "a.d/b.txt", ".b" becomes ".b.txt", "b." becomes
// "b.txt" and "b.dat" becomes "b.dat.txt".
std::wstring completeFileExtension(const std::wstring& path, const std::wstring& extension, bool ignoreCase)
{
    if (extension.empty()) return path;
    const size_t slash = path.rfind(L'/');
    const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    const size_t dot = path.rfind(L'.');
    if (dot != std::wstring::npos && dot > nameStart) {
        if (dot + 1 == path.size()) return path + extension;
        const std::wstring typed = path.substr(dot + 1);
        const auto same = [ignoreCase](wchar_t a, wchar_t b) {
            return ignoreCase ? std::towlower(static_cast<wint_t>(a)) == std::towlower(static_cast<wint_t>(b))
                              : a == b;
        };
        if (typed.size() == extension.size() &&
            std::equal(typed.begin(), typed.end(), extension.begin(), same))
            return path;
    }
    return path + L"." + extension;
}

bool deleteFile(const std::wstring& path)
{
    return ::unlink(wideToUtf8(path).c_str()) == 0;
}

// Stops at the first byte of 0x80 or above. An empty file counts as ASCII; one that cannot be
// opened or read to its end does not.
bool isAsciiFile(const std::wstring& path)
{
    FILE* f = openFile(path, "rb");
    if (!f) return false;
    bool ascii = true;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii && std::ferror(f)) ascii = false;
    std::fclose(f);
    return ascii;
}

namespace tl::detail {

namespace {

// prefix must be given in lower case, since only the letters of text are folded.
bool startsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

} // namespace

// An http(s) address passes unchanged. Anything else must resolve to an existing regular file and
// is returned as an absolute path, whose leading slash keeps it from being taken for an option.
std::optional<std::string> shellOpenArgument(const std::string& target)
{
    // A zero byte would end the C string early, so the path looked up would differ from the text
    // given.
    if (target.empty() || target.find('\0') != std::string::npos) return std::nullopt;
    if (startsWithNoCase(target, "http://") || startsWithNoCase(target, "https://")) return target;

    char* resolved = ::realpath(target.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string absolute = resolved;
    std::free(resolved);
    struct stat st;
    if (::stat(absolute.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return absolute;
}

} // namespace tl::detail

bool shellOpen(const std::string& target)
{
    const std::optional<std::string> argument = tl::detail::shellOpenArgument(target);
    if (!argument) {
        logWarn("shellOpen refused a target that is neither an http(s) address nor an existing file: " +
                target);
        return true;
    }

    std::string program = "xdg-open";
    std::string arg = *argument;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        logWarn("shellOpen could not start xdg-open");
        return true;
    }
    // The child is reaped off the calling thread so that the UI never waits
    // for the desktop's viewer and no zombie is left behind.
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    } catch (const std::system_error&) {
        int status = 0;
        ::waitpid(pid, &status, WNOHANG);
    }
    return true;
}

// The buffer doubles for as long as getcwd reports ERANGE; another error gives an empty string.
std::string getCurrentDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
        if (errno != ERANGE) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

uint32_t getFileTime(const std::wstring& path)
{
    struct stat st;
    if (::stat(wideToUtf8(path).c_str(), &st) != 0) return 0;
    return static_cast<uint32_t>(st.st_mtime);
}

// Directories count as well, since only the success of stat matters; a dangling symbolic link
// counts as absent.
bool fileExists(const std::wstring& path)
{
    struct stat st;
    return ::stat(wideToUtf8(path).c_str(), &st) == 0;
}

bool deleteFileW(const std::wstring& path)
{
    return ::unlink(wideToUtf8(path).c_str()) == 0;
}
