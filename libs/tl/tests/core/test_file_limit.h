#pragma once
// Makes file writes fail part way, as on a full disk, also for root (whom
// file permissions do not stop).

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace tl::test {

/// While it lives, no file of this process can grow beyond `bytes`: a write
/// past that fails with EFBIG instead of raising SIGXFSZ. Test output
/// captured to a file is limited too, so keep `bytes` above what the test
/// captures.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &m_old), 0);
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldSignal)(int) = SIG_DFL;
};

} // namespace tl::test
