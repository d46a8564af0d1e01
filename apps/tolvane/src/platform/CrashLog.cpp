/*
 * Appends failure records with a backtrace to a log file, from buffers that InstallCrashLog fills
 * beforehand. Signals, std::terminate and failed allocations each enter through their own handler
 * and meet in RecordAndEnd, which does not return; RecordException shares the writer but lets the
 * process go on. Until the path is set, WriteRecord writes nothing.
 */
#include "platform/CrashLog.h"

#include <fmt/format.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <new>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Filled at install time: a signal handler may not allocate or format.
char g_logPath[4096] = {};
char g_header[256] = {};

// write may take fewer bytes than asked, so the loop goes on with the rest; an error or a zero
// result gives up the remaining text.
void WriteText(int fd, const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written <= 0) return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

// Safe inside a signal handler.
void WriteRecord(const char* title, const char* reason)
{
    if (g_logPath[0] == '\0') return;
    const int fd = ::open(g_logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    WriteText(fd, title);
    WriteText(fd, reason);
    WriteText(fd, "\n");
    WriteText(fd, g_header);
    void* frames[64];
    // At most 64 frames are kept, in a stack array. backtrace_symbols_fd writes straight to the
    // descriptor, whereas backtrace_symbols would allocate its result.
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
}

[[noreturn]] void RecordAndEnd(const char* reason, int signal)
{
    WriteRecord("---- Tolvane crash: ", reason);
    WriteText(STDERR_FILENO, "Tolvane failed; see crash.log in the data folder.\n");
    // The default action ends the process with the signal's status.
    std::signal(signal, SIG_DFL);
    ::raise(signal);
    ::_exit(128 + signal);
}

void OnSignal(int signal)
{
    const char* reason = "signal";
    switch (signal) {
    case SIGSEGV:
        reason = "segmentation fault";
        break;
    case SIGABRT:
        reason = "abort";
        break;
    case SIGFPE:
        reason = "arithmetic fault";
        break;
    case SIGILL:
        reason = "illegal instruction";
        break;
    case SIGBUS:
        reason = "bus error";
        break;
    default:
        break;
    }
    RecordAndEnd(reason, signal);
}

// A terminate handler must not return. RecordAndEnd restores the default action before raising
// SIGABRT, so OnSignal does not add a second record.
void OnTerminate()
{
    RecordAndEnd("terminate (an exception nobody caught)", SIGABRT);
}

// operator new calls its handler again and again until memory is found, so a handler that merely
// returned would loop. Ending here means a failed plain new does not throw std::bad_alloc.
void OnOutOfMemory()
{
    RecordAndEnd("out of memory", SIGABRT);
}

} // namespace

void RecordException(const std::string& what)
{
    WriteRecord("---- Tolvane error: ", what.c_str());
}

long InstalledMemoryMiB()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a value it cannot determine.
    if (pages <= 0 || pageSize <= 0) return 0;
    // 4194304 pages of 4096 bytes give 16384; the unsigned 64-bit product avoids overflow where
    // long has 32 bits.
    return static_cast<long>(static_cast<unsigned long long>(pages) *
                             static_cast<unsigned long long>(pageSize) / (1024ull * 1024ull));
}

void InstallCrashLog(const std::string& folder, int buildNumber)
{
    const std::string path = folder + "crash.log";
    // Copying one byte less than the zeroed buffer holds keeps the final terminator; a longer path
    // is cut off.
    std::strncpy(g_logPath, path.c_str(), sizeof(g_logPath) - 1);
    const long memory = InstalledMemoryMiB();
    const std::string header = memory > 0
                                   ? fmt::format("Build {}\nSystem Memory = {} MB\n", buildNumber, memory)
                                   : fmt::format("Build {}\n", buildNumber);
    std::strncpy(g_header, header.c_str(), sizeof(g_header) - 1);

    // The handlers go in only after path and header are filled, because they read both.
    std::set_terminate(OnTerminate);
    std::set_new_handler(OnOutOfMemory);
    for (int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS}) std::signal(signal, OnSignal);
    // Warm up backtrace: its first call may load a library, which is not
    // safe inside a signal handler.
    void* frame[1];
    ::backtrace(frame, 1);
}

void ForceCrash()
{
    ::raise(SIGSEGV);
    ::_exit(128 + SIGSEGV);
}
