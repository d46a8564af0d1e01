#pragma once
/// A fixed set of worker threads serving one first-in, first-out job queue,
/// and parallel loops over index ranges on it.
///
/// parallel_for without a pool runs on one process-wide pool, made on the
/// first such loop and kept until the process ends. Its caller takes chunks
/// of its own loop while it waits, so a loop nested in a loop body (or loops
/// started from several threads at once) cannot deadlock.
///
/// Serial switch: with the environment variable TL_SERIAL set to "1",
/// parallel_for runs its chunks in increasing order on the calling thread
/// (same chunks, same exception rule), which makes tests and debugging
/// deterministic. It is read on every loop.
///
/// Size: a pool has one worker for each core the process may run on (its
/// CPU affinity), at least two. The environment variable TL_WORKERS, a whole
/// number from 1 to 1024, takes the place of that core count; it is read
/// when a pool is made.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tl {

class ThreadPool
{
public:
    using Job = std::function<void()>;

    /// Starts max(2, cores) workers (see "Size" at the top). If a worker cannot be started,
    /// the ones already running are stopped and joined and the error passes
    /// to the caller.
    ThreadPool();
    /// Shutdown(true): every job still queued runs first. A job exception not
    /// yet collected by WaitAll is dropped here.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    /// Queues a job (moved in). Any thread, a job of this pool included.
    /// Throws std::runtime_error "Cannot add job to finished queue" once the
    /// pool has been shut down.
    /// A job should not throw; if one does, the worker keeps serving and the
    /// first such exception is kept and rethrown by the next WaitAll (or an
    /// explicit Shutdown) on this pool, which then forgets it.
    void AddJob(Job job);
    /// Blocks until no job is pending (jobs of every caller count), then
    /// rethrows a kept job exception, if any. Never from a job of this pool:
    /// the waiting job would count itself.
    void WaitAll();
    /// Stops and joins the workers, first waiting for every pending job when
    /// `wait` is true (otherwise queued jobs are dropped unrun). Only the
    /// first call has an effect; it rethrows a kept job exception after the
    /// workers are joined. Call it from the thread that made the pool.
    void Shutdown(bool wait);
    /// The number of workers; unchanged by shutdown.
    std::int32_t Size() const { return static_cast<std::int32_t>(m_workers.size()); }
    /// The number of worker threads started by every pool of this process so
    /// far (a test hook). Any thread.
    static std::int64_t StartedWorkers();

private:
    void WorkerThread();
    void WorkerLoop();
    void WaitPending();
    void StopAndJoin();

    std::vector<std::thread> m_workers;
    std::deque<Job> m_queue;
    std::atomic<std::int32_t> m_pending{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::condition_variable m_jobAvailable;
    std::condition_variable m_allDone;
    std::mutex m_mutex;
    std::exception_ptr m_jobError;
};

/// Calls function(begin, end) for consecutive chunks covering 0 .. n-1 once
/// each, as jobs on `pool`, then waits until the pool has no pending job.
/// `chunk` is the indices per job; 0 or less picks about 20 jobs per worker.
/// n = 0 calls nothing; n = 1 calls function(0, 1) on the calling thread.
/// Chunks run at the same time on disjoint ranges: the body must guard
/// anything it shares and must not wait on `pool`. If bodies throw, every
/// other chunk still runs and the first exception caught is rethrown here
/// after the wait.
void parallel_for(ThreadPool& pool, std::int32_t n, std::function<void(std::int32_t, std::int32_t)> function,
                  std::int32_t chunk);

/// The same chunks on the process-wide pool (started by the first call, sized
/// like a ThreadPool). The caller runs chunks too and waits only for the
/// chunks of this loop, never for other work on the pool: the body may itself
/// call this overload. Chunks are taken in increasing order; the exception
/// rule is the same.
void parallel_for(std::int32_t n, std::function<void(std::int32_t, std::int32_t)> function,
                  std::int32_t chunk);

/// Names the calling thread for as long as the guard lives and leaves it with
/// the empty name afterwards (the previous name is not restored).
class ScopedThreadName
{
public:
    explicit ScopedThreadName(const std::string& name);
    ~ScopedThreadName();
    ScopedThreadName(const ScopedThreadName&) = delete;
    ScopedThreadName& operator=(const ScopedThreadName&) = delete;

private:
    std::string m_restore;
};

/// Sets the calling thread's name as debuggers and system tools show it.
/// Names longer than 15 bytes are cut to 15 bytes (the platform limit); bytes
/// are passed on unchanged. A failure is ignored.
void ApplyThreadName(const std::string& name);

} // namespace tl
