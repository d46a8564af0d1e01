#pragma once
// Runs a piece of code under a small file size limit, so that a write fails
// part way as on a full disk. Unlike permissions, the limit stops root too.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace tl::test {

/// Calls `f` with writes limited to `bytes` per file (the signal a larger
/// write raises is ignored for the time) and returns its result.
template <typename F>
auto WithFileSizeLimit(rlim_t bytes, F&& f)
{
    rlimit old{};
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto result = f();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    return result;
}

} // namespace tl::test
