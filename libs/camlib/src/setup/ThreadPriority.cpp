/*
 * Raises the calling thread's nice value by 5 on Linux, so that other threads come first, and logs
 * just the first refusal.
 */
#include "camlib/setup/ThreadPriority.h"

#include "tl/core/log.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

std::atomic<bool> g_refusalLogged{false};

void LogRefusalOnce(const std::string& why)
{
    // exchange returns the old value, so two threads refused at once still log one line.
    if (!g_refusalLogged.exchange(true)) logInfo("Cannot lower the calculation thread's priority: " + why);
}

} // namespace

bool LowerThreadPriority()
{
#if defined(__linux__)
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    // -1 is also a legal nice value; a cleared errno tells it from a failure.
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0) {
        LogRefusalOnce(std::strerror(errno));
        return false;
    }
    // Capped at 19, the weakest: 17 gives 19.
    const int lowered = current + 5 > 19 ? 19 : current + 5;
    if (lowered == current) return true;
    if (::setpriority(PRIO_PROCESS, tid, lowered) != 0) {
        LogRefusalOnce(std::strerror(errno));
        return false;
    }
    return true;
#else
    LogRefusalOnce("not supported on this platform");
    return false;
#endif
}
