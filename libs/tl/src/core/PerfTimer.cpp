/*
 * Measures elapsed time as the difference of two steady clock readings, so changes to the system
 * time do not disturb it. Construction starts the timer, and calling `Start` again moves the
 * starting point.
 */
#include "tl/core/PerfTimer.h"

#include "tl/core/log.h"

#include <fmt/format.h>

#include <chrono>

namespace {

std::int64_t NowTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

PerfTimer::PerfTimer()
{
    Start();
}

bool PerfTimer::Start()
{
    m_start = NowTicks();
    return true;
}

double PerfTimer::Elapsed() const
{
    // A disabled timer reports zero, and the log methods then print that zero.
    if (!m_enabled) return 0.0;
    return static_cast<double>(NowTicks() - m_start) / static_cast<double>(m_ticksPerSecond);
}

void PerfTimer::Log(const char* prefix) const
{
    logInfo(fmt::format("{}{}", prefix ? prefix : "", Elapsed()));
}

void PerfTimer::Log() const
{
    logInfo(fmt::format("PerfTimer {}", Elapsed()));
}
