#include "tl/core/CTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <sys/wait.h>

namespace {

// RunAll also runs the checks the library registers for itself, and those
// change process-wide state; so every RunAll here happens in a child process.

std::string g_trace;

class Recording : public tl::CTest
{
public:
    Recording(const char* name, bool result) : CTest(name), m_result(result) {}
    bool Run() override
    {
        g_trace += m_name;
        return m_result;
    }

private:
    bool m_result;
};

// Exit code: 0 when RunAll passed and the trace matched, 1 when RunAll failed
// and the trace matched, 2 when the trace did not match.
constexpr int kWrongTrace = 2;

bool TraceMatched(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) != kWrongTrace;
}

[[noreturn]] void RunAllAndExit(const std::string& expectedTrace)
{
    g_trace.clear();
    const bool passed = tl::CTest::RunAll();
    if (g_trace != expectedTrace) std::_Exit(kWrongTrace);
    std::_Exit(passed ? 0 : 1);
}

TEST(CTestDeathTest, AFailingCheckDoesNotStopTheOthers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Recording first("a", false);
            Recording second("b", true);
            RunAllAndExit("ab");
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(CTestDeathTest, ChecksRunInConstructionOrderAndLeaveWhenDestroyed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Recording first("a", true);
            auto gone = std::make_unique<Recording>("x", false);
            Recording second("b", true);
            Recording third("c", true);
            gone.reset();
            RunAllAndExit("abc");
        },
        TraceMatched, "");
}

TEST(CTestDeathTest, RegisteredSelfChecksPass)
{
    // The checks that run at every start-up must also pass here, in CI.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(tl::CTest::RunAll() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace
