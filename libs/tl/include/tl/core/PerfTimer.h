#pragma once
/// `PerfTimer`: a wall-clock timer that logs how long a piece of work took.
/// It starts when made; `Start` starts it again. The clock is the monotonic
/// clock, read in nanoseconds.
///
/// Thread rules: a timer belongs to the thread that made it.

#include <cstdint>

class PerfTimer
{
public:
    /// Enabled and started.
    PerfTimer();

    /// Records the current clock reading as the start; always true.
    bool Start();
    /// Seconds since the start; 0 when the timer is not enabled.
    double Elapsed() const;
    /// Logs "{}{}" at level "Info": `prefix` unchanged, directly followed by
    /// the elapsed seconds in their shortest exact form.
    void Log(const char* prefix) const;
    /// Logs "PerfTimer {}" at level "Info" with the elapsed seconds.
    void Log() const;

private:
    bool m_enabled = true;
    std::int64_t m_ticksPerSecond = 1000000000;
    std::int64_t m_start = 0;
};
