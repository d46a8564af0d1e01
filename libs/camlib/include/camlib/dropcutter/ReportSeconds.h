#pragma once
/// Timing lines of the finishing operations on standard output.

#include "camlib/dropcutter/stopwatch.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>

/// Prints "<label>: <seconds> seconds" with four decimals to standard output,
/// the seconds being those elapsed since `start` on the steady clock. The
/// number does not depend on the process locale. Any thread.
inline void ReportSeconds(const char* label, std::chrono::steady_clock::time_point start)
{
    fmt::print(stdout, "{}: {:.4f} seconds\n", label, secondsSince(start));
}
