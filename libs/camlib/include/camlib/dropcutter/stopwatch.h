#pragma once
/// A tiny timing helper for log lines that report how long a step took.

#include <chrono>

/// Seconds elapsed since `start` on the steady clock, at microsecond
/// resolution. Any thread.
inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()) / 1e6;
}
