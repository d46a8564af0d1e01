#pragma once
// One test thread waiting for what another must do (an operation to start,
// a cancel to arrive): bounded, so that a fault fails the test with a
// message instead of hanging it until CTest's timeout.

#include <chrono>
#include <thread>

namespace tl::test {

/// How long a thread waits for another: a sanitizer build on a loaded
/// machine takes seconds where a quiet one takes a blink. Waits end on what
/// they wait for; only a fault reaches this.
inline constexpr std::chrono::seconds kThreadWaitLimit{60};

/// Sleeps in short steps until `done` holds or `limit` has passed; true
/// when it holds.
template <class Done>
bool WaitUntil(Done done, std::chrono::steady_clock::duration limit = kThreadWaitLimit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace tl::test
