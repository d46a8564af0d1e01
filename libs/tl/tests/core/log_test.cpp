/*
 * Checks the lines that the log functions print to standard output: a level name, a colon, a
 * blank, the message and a line break. Each test captures stdout, logs, and then compares the
 * captured text. Wide messages must come out as UTF-8, numbers must not follow the process locale,
 * and lines from several threads must stay whole.
 */
#include "tl/core/log.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline drops the line break, and a final one adds no empty entry, so n complete log lines
    // give n strings.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(Log, EveryEntryPointWritesOneLine)
{
    using Writer = void (*)();
    struct Case
    {
        const char* name;
        Writer write;
        const char* line;
    };
    // Without further arguments the message is printed as it is, so "{}" survives; with arguments
    // it is a format string and "{}" becomes 1.5. A null pointer is logged like an empty message.
    // The lambdas capture nothing, which lets them convert to plain function pointers.
    const std::vector<Case> cases = {
        {"error, C string", [] { logError("The requested OpenGL attributes are not supported"); },
         "Error: The requested OpenGL attributes are not supported\n"},
        {"trace, string", [] { logTrace(std::string("section ENTITIES")); }, "Trace: section ENTITIES\n"},
        {"debug, wide C string", [] { logDebug(L"x"); }, "Debug: x\n"},
        {"info, wide string", [] { logInfo(std::wstring(L"Caf\u00e9 \u20ac")); },
         "Info: Caf\xC3\xA9 \xE2\x82\xAC\n"},
        {"warn, string", [] { logWarn(std::string("w")); }, "Warn: w\n"},
        {"critical, wide string", [] { logCritical(std::wstring(L"c")); }, "Critical: c\n"},
        {"braces printed unchanged", [] { logInfo("Preference {} can't be read"); },
         "Info: Preference {} can't be read\n"},
        {"empty message", [] { logInfo(""); }, "Info: \n"},
        {"null message", [] { logWarn(static_cast<const char*>(nullptr)); }, "Warn: \n"},
        {"formatted", [] { logInfo("DPI Scaling: {}", 1.5); }, "Info: DPI Scaling: 1.5\n"},
        {"log message directly", [] { logMessage("Info", "m"); }, "Info: m\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest allows one stdout capture at a time, so each row must fetch its text before the
        // next row starts a new one.
        CaptureStdout();
        c.write();
        EXPECT_EQ(GetCapturedStdout(), c.line);
    }
}

TEST(Log, FormattedNumbersIgnoreTheProcessLocale)
{
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    CaptureStdout();
    // 1.005 is stored slightly below its decimal value and so prints as 1.00, not 1.01.
    logInfo("Plane Inter {:.2f},{:.2f},{:.2f}", 1.005, -2.5, 3.14159);
    EXPECT_EQ(GetCapturedStdout(), "Info: Plane Inter 1.00,-2.50,3.14\n");
}

TEST(Log, LinesOfConcurrentThreadsNeverMix)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads are running.
        threads.emplace_back([t] {
            const std::string message(200, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i) logInfo(message);
        });
    }
    // Joining first makes sure that no thread is still writing when the capture ends.
    for (std::thread& t : threads) t.join();
    const std::vector<std::string> out = lines(GetCapturedStdout());

    // 4 threads with 300 lines each must give 1200 lines; a lost or joined line changes the count.
    ASSERT_EQ(out.size(), static_cast<size_t>(kThreads * kLines));
    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t)
        expected.insert("Info: " + std::string(200, static_cast<char>('a' + t)));
    // Each thread repeats its own letter 200 times, so a line mixed from two threads matches none
    // of the four expected texts.
    for (const std::string& line : out) ASSERT_TRUE(expected.count(line)) << line;
}

} // namespace
