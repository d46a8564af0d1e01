/*
 * Tests the thread pool and the parallel_for loops on top of it, both with a pool passed in and
 * with the process-wide one. Loop bodies record their ranges and threads or count the indices they
 * see, and the checks run once the loop has returned, when all its chunks are done. TL_WORKERS and
 * TL_SERIAL change the behaviour through the environment, so tests set them in a scope that opens
 * before the pool is built. The later tests cover exceptions, shutdown, jobs that queue jobs, and
 * thread names.
 */
#include "tl/core/ThreadPool.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Range = std::pair<std::int32_t, std::int32_t>;

// Records every (begin, end) a loop hands out, from any thread.
struct RangeLog
{
    // Guards both vectors, which grow under the same lock, so threads[i] is the thread that ran
    // ranges[i].
    std::mutex mutex;
    std::vector<Range> ranges;
    std::vector<std::thread::id> threads;

    auto Body()
    {
        // Captures this, so the log must stay in place and outlive the loop that uses the body.
        return [this](std::int32_t b, std::int32_t e) {
            std::lock_guard lock(mutex);
            ranges.emplace_back(b, e);
            threads.push_back(std::this_thread::get_id());
        };
    }
    // Chunks may finish in any order, so they are sorted by begin. It takes no lock and must be
    // called only after the loop has returned.
    std::vector<Range> Sorted() const
    {
        auto sorted = ranges;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
};

// Changes an environment variable and puts the old state back at the end of the scope. The
// environment belongs to the whole process, so the change is visible to all threads.
class ScopedEnv
{
public:
    // A null value unsets the variable for the scope.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // Copied at once, because the pointer from getenv may not survive the setenv or unsetenv
        // below.
        if (const char* old = std::getenv(name)) m_old = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        // An empty optional means the variable was not set, which differs from being set to an
        // empty string.
        if (m_old) {
            setenv(m_name.c_str(), m_old->c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// The buffer starts as zeros, so a failed call gives an empty name. Its 64 bytes are more than the
// 16 that Linux allows, including the final zero.
std::string CurrentThreadName()
{
    char buffer[64] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
    return buffer;
}

TEST(ThreadPool, HasOneWorkerPerAllowedCoreOrAsManyAsAskedAndAtLeastTwo)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    // Counts the cores this process may run on, which can be fewer than the machine has.
    const std::int32_t cores = CPU_COUNT(&allowed);
    struct Case
    {
        const char* name;
        const char* workers; // TL_WORKERS, or nullptr for unset
        std::int32_t expected;
    };
    // A valid but too small number is raised to 2, while an unusable one is ignored. With 8
    // allowed cores, "1" gives 2 workers but "0" gives 8.
    const std::vector<Case> cases = {
        {"unset: the allowed cores", nullptr, std::max(2, cores)},
        {"three asked", "3", 3},
        {"one asked still gets two", "1", 2},
        {"zero is not a size", "0", std::max(2, cores)},
        {"negative", "-4", std::max(2, cores)},
        {"not a number", "many", std::max(2, cores)},
        {"trailing text", "3x", std::max(2, cores)},
        {"beyond any machine", "100000", std::max(2, cores)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the pool, which is built under this setting; being declared first, it
        // is also restored only after the pool is gone.
        ScopedEnv workers("TL_WORKERS", c.workers);
        tl::ThreadPool pool;
        EXPECT_EQ(pool.Size(), c.expected);
    }
}

TEST(ThreadPool, ChunksCoverTheRangeOnceInOrderedSizes)
{
    tl::ThreadPool pool;
    const std::int32_t workers = pool.Size();
    // The automatic size aims at about 20 chunks per worker, rounded up. With 8 workers and 10000
    // indices, 10000 / 160 is 62.5, so chunks have 63 indices: 158 full ones cover 9954 and the
    // last one has 46.
    const auto autoSize = [&](std::int32_t n) {
        return std::max(1, static_cast<std::int32_t>(std::ceil(n / (20.0 * workers))));
    };
    struct Case
    {
        const char* name;
        std::int32_t n;
        std::int32_t chunk;
        std::int32_t expectedSize;
    };
    // A pool has at least two workers, so workers - 1 is at least 1 and even the first case has a
    // chunk to check.
    const std::vector<Case> cases = {
        {"fewer indices than workers", workers - 1, -1, 1},
        {"auto, exactly the workers", workers, -1, autoSize(workers)},
        {"auto, many", 10000, -1, autoSize(10000)},
        {"auto with zero", 10000, 0, autoSize(10000)},
        {"given size", 2500, 1000, 1000},
        {"given size equal to n", 37, 37, 37},
        {"given size above n", 37, 500, 37},
        {"odd tail", 10, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RangeLog log;
        tl::parallel_for(pool, c.n, log.Body(), c.chunk);
        const auto ranges = log.Sorted();
        ASSERT_FALSE(ranges.empty());
        std::int32_t next = 0;
        bool sizesOk = true;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            // In sorted order each chunk must begin where the one before ended; together with the
            // check that the last ends at n, this proves that every index is covered exactly once.
            EXPECT_EQ(ranges[i].first, next) << "gap or overlap at chunk " << i;
            next = ranges[i].second;
            const bool last = i + 1 == ranges.size();
            const auto size = ranges[i].second - ranges[i].first;
            // Only the last chunk may be shorter. Ten indices in chunks of 3 give sizes 3, 3, 3
            // and 1.
            sizesOk = sizesOk && (last ? size >= 1 && size <= c.expectedSize : size == c.expectedSize);
        }
        EXPECT_EQ(next, c.n);
        EXPECT_TRUE(sizesOk);
    }
}

TEST(ThreadPool, TinyLoopsRunOnTheCallingThread)
{
    tl::ThreadPool pool;
    // Zero and negative counts are valid and must not call the body at all.
    for (std::int32_t n : {0, -5}) {
        RangeLog log;
        tl::parallel_for(pool, n, log.Body(), -1);
        EXPECT_TRUE(log.ranges.empty()) << n;
    }
    RangeLog one;
    tl::parallel_for(pool, 1, one.Body(), -1);
    ASSERT_EQ(one.ranges.size(), 1u);
    EXPECT_EQ(one.ranges[0], Range(0, 1));
    // A single index is not worth a handover to a worker, so it must run on the calling thread.
    EXPECT_EQ(one.threads[0], std::this_thread::get_id());

    RangeLog temporary;
    tl::parallel_for(1, temporary.Body(), -1);
    ASSERT_EQ(temporary.threads.size(), 1u);
    EXPECT_EQ(temporary.threads[0], std::this_thread::get_id());
}

TEST(ThreadPool, ProcessWidePoolCoversTheRangeAndStartsThreadsOnce)
{
    std::vector<int> hits(5000, 0);
    tl::parallel_for(
        5000,
        [&](std::int32_t b, std::int32_t e) {
            // Plain integers are enough, since each index belongs to one chunk and no two threads
            // touch the same element.
            for (std::int32_t i = b; i < e; ++i) ++hits[i];
        },
        -1);
    EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), 5000);

    // Once the process-wide pool runs, further loops start no thread.
    const std::int64_t started = tl::ThreadPool::StartedWorkers();
    for (int k = 0; k < 50; ++k) {
        std::atomic<int> covered{0};
        tl::parallel_for(
            1000, [&](std::int32_t b, std::int32_t e) { covered += e - b; }, -1);
        ASSERT_EQ(covered.load(), 1000);
    }
    EXPECT_EQ(tl::ThreadPool::StartedWorkers(), started);
}

// Loop bodies that loop in parallel themselves, three deep, and loops
// started from several threads at once: the waiting callers take their own
// chunks, so every loop finishes even when all workers are busy waiting.
TEST(ThreadPool, NestedAndConcurrentLoopsOnTheProcessWidePoolFinish)
{
    constexpr std::int32_t kOuter = 64, kMiddle = 16, kInner = 50;
    // Counts the innermost indices, 64 * 16 * 50 = 51200. A chunk size of 1 makes each index its
    // own chunk, so there are far more waiting loops than workers.
    auto nested = [] {
        std::atomic<std::int64_t> total{0};
        tl::parallel_for(
            kOuter,
            [&](std::int32_t b, std::int32_t e) {
                for (std::int32_t i = b; i < e; ++i) {
                    tl::parallel_for(
                        kMiddle,
                        [&](std::int32_t mb, std::int32_t me) {
                            for (std::int32_t m = mb; m < me; ++m) {
                                tl::parallel_for(
                                    kInner, [&](std::int32_t ib, std::int32_t ie) { total += ie - ib; }, 1);
                            }
                        },
                        1);
                }
            },
            1);
        return total.load();
    };
    EXPECT_EQ(nested(), std::int64_t{kOuter} * kMiddle * kInner);

    std::vector<std::thread> callers;
    std::vector<std::int64_t> totals(4, 0);
    // totals has its full size already, so each thread writes only its own element; t is captured
    // by value because the loop goes on changing it.
    for (std::size_t t = 0; t < totals.size(); ++t) callers.emplace_back([&, t] { totals[t] = nested(); });
    for (auto& c : callers) c.join();
    for (std::int64_t t : totals) EXPECT_EQ(t, std::int64_t{kOuter} * kMiddle * kInner);
}

TEST(ThreadPool, SerialSwitchRunsChunksInOrderOnTheCaller)
{
    // Covers both loops, the one on the given pool and the one on the process-wide pool.
    ScopedEnv serial("TL_SERIAL", "1");
    tl::ThreadPool pool;
    RangeLog log, shared;
    tl::parallel_for(pool, 10, log.Body(), 3);
    tl::parallel_for(10, shared.Body(), 3);
    const std::vector<Range> expected = {{0, 3}, {3, 6}, {6, 9}, {9, 10}};
    // Compared without sorting, since the order of the calls is what counts here.
    EXPECT_EQ(log.ranges, expected) << "in queue order, not merely sorted";
    EXPECT_EQ(shared.ranges, expected);
    for (auto id : log.threads) EXPECT_EQ(id, std::this_thread::get_id());
    for (auto id : shared.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

// Chunks start at 0, 10, 20 and so on up to 190, and those at 0, 40, 80, 120 and 160 throw. One of
// these five exceptions must reach the caller, and the other chunks must still run.
TEST(ThreadPool, LoopExceptionReachesTheCallerAfterEveryOtherChunk)
{
    struct Case
    {
        const char* name;
        bool serial;
        bool processWidePool;
    };
    const std::vector<Case> cases = {
        {"explicit pool", false, false},
        {"process-wide pool", false, true},
        {"serial", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the pool, so the variable is restored only after the pool has been
        // destroyed. It stays empty in the cases that are not serial.
        std::optional<ScopedEnv> serial;
        if (c.serial) serial.emplace("TL_SERIAL", "1");
        constexpr std::int32_t n = 200;
        std::vector<int> hits(n, 0);
        auto body = [&](std::int32_t b, std::int32_t e) {
            // Counts before throwing, so the chunks that throw also appear in hits.
            for (std::int32_t i = b; i < e; ++i) ++hits[i];
            if (b % 40 == 0) throw std::runtime_error("chunk " + std::to_string(b));
        };
        tl::ThreadPool pool;
        try {
            if (c.processWidePool) {
                tl::parallel_for(n, body, 10);
            } else {
                tl::parallel_for(pool, n, body, 10);
            }
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            // Checks only the start of the message, because which of the five exceptions arrives
            // depends on timing.
            EXPECT_EQ(std::string(e.what()).rfind("chunk ", 0), 0u) << e.what();
        }
        EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), n) << "every chunk ran exactly once";

        // The pool serves the next loop normally.
        std::atomic<int> covered{0};
        tl::parallel_for(
            pool, n, [&](std::int32_t b, std::int32_t e) { covered += e - b; }, 10);
        EXPECT_EQ(covered.load(), n);
    }
}

// An exception in a job cannot reach AddJob, so the pool keeps it until WaitAll or Shutdown(true)
// throws it on the calling thread. Delivering it also clears it.
TEST(ThreadPool, JobExceptionIsRethrownByTheNextWaitOnce)
{
    tl::ThreadPool pool;
    std::atomic<int> ran{0};
    pool.AddJob([] { throw std::logic_error("first"); });
    try {
        pool.WaitAll();
        ADD_FAILURE() << "WaitAll did not rethrow";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    // Kept only once; the workers keep serving.
    for (int i = 0; i < 50; ++i) pool.AddJob([&] { ++ran; });
    // Would throw again if the first exception were still kept.
    EXPECT_NO_THROW(pool.WaitAll());
    EXPECT_EQ(ran.load(), 50);

    // An explicit shutdown reports one that no WaitAll collected.
    pool.AddJob([] { throw std::logic_error("late"); });
    EXPECT_THROW(pool.Shutdown(true), std::logic_error);
    // The call before has already delivered the exception, so repeating the shutdown is quiet.
    EXPECT_NO_THROW(pool.Shutdown(true));
}

TEST(ThreadPool, FinishedPoolRefusesJobs)
{
    tl::ThreadPool pool;
    pool.Shutdown(true);
    try {
        pool.AddJob([] {});
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot add job to finished queue");
    }
    // The loop needs to queue its chunks, so it meets the same refusal as AddJob.
    EXPECT_THROW(tl::parallel_for(
                     pool, 10, [](std::int32_t, std::int32_t) {}, -1),
                 std::runtime_error);
    // Further shutdowns, waits and the destructor do nothing more.
    pool.Shutdown(false);
    pool.WaitAll();
    // The size can still be asked for after the workers have finished.
    EXPECT_GE(pool.Size(), 2);
}

TEST(ThreadPool, DestroyingAPoolRunsEveryQueuedJob)
{
    // Lives outside the block, because the jobs still write to it while the pool is being
    // destroyed.
    std::atomic<int> ran{0};
    {
        tl::ThreadPool pool;
        pool.WaitAll(); // nothing pending: returns at once
        for (int i = 0; i < 500; ++i) {
            // No WaitAll follows, so only the destructor can make sure that all 500 have run.
            pool.AddJob([&] {
                std::this_thread::yield();
                ++ran;
            });
        }
    }
    EXPECT_EQ(ran.load(), 500);
}

TEST(ThreadPool, JobsMayQueueJobsAndWaitCoversThem)
{
    tl::ThreadPool pool;
    std::atomic<int> ran{0};
    for (int i = 0; i < 10; ++i) {
        pool.AddJob([&] {
            // The inner jobs are queued while the outer one is still running, so the pool cannot
            // look idle between them. Ten outer jobs and their hundred inner ones make 110.
            for (int j = 0; j < 10; ++j) pool.AddJob([&] { ++ran; });
            ++ran;
        });
    }
    pool.WaitAll();
    EXPECT_EQ(ran.load(), 110);

    // A loop's wait also covers other jobs queued on the same pool.
    std::atomic<bool> other{false};
    pool.AddJob([&] {
        // The sleep makes it likely that the four short chunks finish first, so a loop that waited
        // for its own chunks alone would return with other still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        other = true;
    });
    tl::parallel_for(
        pool, 4, [](std::int32_t, std::int32_t) {}, -1);
    EXPECT_TRUE(other.load());
}

// Every chunk must see the name of the workers, so a loop of several chunks on a given pool is
// expected to run none of them on the caller. The name has 14 bytes and fits the limit of 15.
TEST(ThreadPool, WorkersCarryTheirName)
{
    tl::ThreadPool pool;
    std::mutex mutex;
    std::vector<std::string> names;
    tl::parallel_for(
        pool, pool.Size() * 4,
        [&](std::int32_t, std::int32_t) {
            const auto name = CurrentThreadName();
            std::lock_guard lock(mutex);
            names.push_back(name);
        },
        1);
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) EXPECT_EQ(name, "tl::ThreadPool");
}

TEST(ThreadPool, ScopedThreadNameSetsCutsAndClears)
{
    struct Case
    {
        const char* name;
        std::string given;
        std::string shown;
    };
    // Linux keeps at most 15 bytes and a final zero. Longer names have to be cut beforehand,
    // because pthread_setname_np refuses them instead of shortening them.
    const std::vector<Case> cases = {
        {"short", "worker", "worker"},
        {"exactly 15 bytes", "fifteen-bytes..", "fifteen-bytes.."},
        {"too long is cut", "a-thread-name-that-is-too-long", "a-thread-name-t"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string inside;
        std::string after;
        // Runs on a thread of its own, so the name of the test's main thread stays as it is.
        std::thread t([&] {
            {
                tl::ScopedThreadName guard(c.given);
                inside = CurrentThreadName();
            }
            after = CurrentThreadName();
        });
        t.join();
        EXPECT_EQ(inside, c.shown);
        // A new thread on Linux inherits the name of its creator, so an empty name here means that
        // the guard clears the name and does not restore the earlier one.
        EXPECT_EQ(after, "");
    }
}

} // namespace
