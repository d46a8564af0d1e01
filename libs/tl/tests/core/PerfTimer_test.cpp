/*
 * Checks the log format of PerfTimer and that Start sets its clock back, using short sleeps and
 * captured standard output.
 */
#include "tl/core/PerfTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(PerfTimer, LogsThePrefixDirectlyFollowedByTheElapsedSeconds)
{
    PerfTimer timer;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    CaptureStdout();
    timer.Log("Time to build all points:");
    timer.Log();
    const std::string out = GetCapturedStdout();

    const std::string first = "Info: Time to build all points:";
    ASSERT_EQ(out.rfind(first, 0), 0u) << out;
    // stod skips leading spaces and stops at the first character after the number, so the rest of
    // the output does no harm.
    const double seconds = std::stod(out.substr(first.size()));
    EXPECT_GE(seconds, 0.02);
    EXPECT_LT(seconds, 60.0);
    EXPECT_NE(out.find("\nInfo: PerfTimer "), std::string::npos) << out;
}

TEST(PerfTimer, StartMeasuresFromTheNewStart)
{
    PerfTimer timer;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // At least 0.03 seconds, while the time after Start begins near zero.
    const double before = timer.Elapsed();
    EXPECT_TRUE(timer.Start());
    EXPECT_LT(timer.Elapsed(), before);
}

} // namespace
