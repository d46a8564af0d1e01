#include "tl/core/ThreadPool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

namespace tl {

namespace {

bool SerialLoops()
{
    const char* value = std::getenv("TL_SERIAL");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// Linux keeps at most 15 bytes plus the terminator and refuses longer names.
constexpr std::size_t kMaxThreadNameBytes = 15;

std::atomic<std::int64_t> g_startedWorkers{0};

// The cores this process may run on (a process pinned to two cores gets two
// workers, where the machine's count would crowd them), or TL_WORKERS when
// it holds a whole number from 1 on: a test runner that runs several test
// programs side by side gives each its share of the cores that way.
std::int32_t WorkerCount()
{
    std::int32_t cores = 0;
    if (const char* value = std::getenv("TL_WORKERS")) {
        char* end = nullptr;
        const long asked = std::strtol(value, &end, 10);
        if (end != value && *end == '\0' && asked >= 1 && asked <= 1024)
            cores = static_cast<std::int32_t>(asked);
    }
    if (cores == 0) {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) cores = CPU_COUNT(&allowed);
    }
    if (cores == 0) cores = static_cast<std::int32_t>(std::thread::hardware_concurrency());
    return std::max(2, cores);
}

// About 20 chunks per worker unless the caller asks for a size.
std::int32_t ChunkSize(std::int32_t n, std::int32_t chunk, std::int32_t workers)
{
    if (chunk > 0) return chunk;
    if (n < workers) return 1;
    const double jobs = 20.0 * static_cast<double>(workers);
    return std::max(1, static_cast<std::int32_t>(std::ceil(static_cast<double>(n) / jobs)));
}

// One loop on the shared pool. Helpers queued on the pool and the caller
// take chunks from `next`; a helper that starts after every chunk was taken
// leaves without touching the loop function, which lives on the caller's
// stack only until `finished` reaches the chunk count.
struct SharedLoop
{
    const std::function<void(std::int32_t, std::int32_t)>* function = nullptr;
    std::int32_t n = 0;
    std::int32_t size = 1;
    std::int32_t chunks = 0;
    std::atomic<std::int32_t> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    std::int32_t finished = 0;
    std::exception_ptr first;

    void Work()
    {
        for (;;) {
            const std::int32_t k = next.fetch_add(1);
            if (k >= chunks) return;
            const std::int64_t begin = static_cast<std::int64_t>(k) * size;
            const auto b = static_cast<std::int32_t>(begin);
            const auto e = static_cast<std::int32_t>(std::min<std::int64_t>(begin + size, n));
            std::exception_ptr error;
            try {
                (*function)(b, e);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(mutex);
            if (error && !first) first = error;
            if (++finished == chunks) allDone.notify_all();
        }
    }
};

ThreadPool& SharedPool()
{
    static ThreadPool pool;
    return pool;
}

} // namespace

ThreadPool::ThreadPool()
{
    const std::int32_t workers = WorkerCount();
    m_workers.reserve(static_cast<std::size_t>(workers));
    try {
        for (std::int32_t i = 0; i < workers; ++i) {
            m_workers.emplace_back([this] { WorkerThread(); });
            g_startedWorkers.fetch_add(1);
        }
    } catch (...) {
        StopAndJoin();
        m_finished.store(true);
        throw;
    }
}

ThreadPool::~ThreadPool()
{
    try {
        Shutdown(true);
    } catch (...) {
        // A destructor has nobody to hand a job's exception to.
    }
}

std::int64_t ThreadPool::StartedWorkers()
{
    return g_startedWorkers.load();
}

void ThreadPool::WorkerThread()
{
    ScopedThreadName name("tl::ThreadPool");
    WorkerLoop();
}

void ThreadPool::WorkerLoop()
{
    while (!m_stop.load()) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_jobAvailable.wait(lock, [this] { return !m_queue.empty() || m_stop.load(); });
            if (m_stop.load()) break;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            job();
        } catch (...) {
            std::lock_guard lock(m_mutex);
            if (!m_jobError) m_jobError = std::current_exception();
        }
        {
            std::lock_guard lock(m_mutex);
            m_pending.fetch_sub(1);
        }
        m_allDone.notify_all();
    }
}

void ThreadPool::AddJob(Job job)
{
    if (m_finished.load()) throw std::runtime_error("Cannot add job to finished queue");
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(job));
        m_pending.fetch_add(1);
    }
    m_jobAvailable.notify_one();
}

void ThreadPool::WaitPending()
{
    if (m_finished.load() || m_pending.load() <= 0) return;
    std::unique_lock lock(m_mutex);
    m_allDone.wait(lock, [this] { return m_pending.load() <= 0; });
}

void ThreadPool::WaitAll()
{
    WaitPending();
    std::exception_ptr error;
    {
        std::lock_guard lock(m_mutex);
        error = std::exchange(m_jobError, nullptr);
    }
    if (error) std::rethrow_exception(error);
}

void ThreadPool::StopAndJoin()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop.store(true);
    }
    m_jobAvailable.notify_all();
    for (auto& worker : m_workers) {
        if (worker.joinable()) worker.join();
    }
}

void ThreadPool::Shutdown(bool wait)
{
    if (m_finished.load()) return;
    if (wait) WaitPending();
    StopAndJoin();
    m_finished.store(true);
    std::exception_ptr error = std::exchange(m_jobError, nullptr);
    if (error) std::rethrow_exception(error);
}

void parallel_for(ThreadPool& pool, std::int32_t n, std::function<void(std::int32_t, std::int32_t)> function,
                  std::int32_t chunk)
{
    if (n == 0) return;
    if (n == 1) {
        function(0, 1);
        return;
    }

    const std::int32_t size = ChunkSize(n, chunk, pool.Size());

    // Touched only when a body throws, so the chunks share nothing on the
    // normal path.
    struct
    {
        std::mutex mutex;
        std::exception_ptr first;
    } failure;
    auto capture = [&failure] {
        std::lock_guard lock(failure.mutex);
        if (!failure.first) failure.first = std::current_exception();
    };

    const bool serial = SerialLoops();
    try {
        std::int64_t end = 0;
        for (std::int64_t begin = 0; begin < n; begin = end) {
            end = std::min<std::int64_t>(begin + size, n);
            const auto b = static_cast<std::int32_t>(begin);
            const auto e = static_cast<std::int32_t>(end);
            if (serial) {
                try {
                    function(b, e);
                } catch (...) {
                    capture();
                }
            } else {
                pool.AddJob([&function, &capture, b, e] {
                    try {
                        function(b, e);
                    } catch (...) {
                        capture();
                    }
                });
            }
        }
    } catch (...) {
        // Jobs already queued refer to this frame: let them finish first.
        try {
            pool.WaitAll();
        } catch (...) {}
        throw;
    }

    std::exception_ptr poolError;
    try {
        pool.WaitAll();
    } catch (...) {
        poolError = std::current_exception();
    }
    if (failure.first) std::rethrow_exception(failure.first);
    if (poolError) std::rethrow_exception(poolError);
}

void parallel_for(std::int32_t n, std::function<void(std::int32_t, std::int32_t)> function,
                  std::int32_t chunk)
{
    if (n <= 0) return;
    if (n == 1) {
        function(0, 1);
        return;
    }
    const std::int32_t workers = WorkerCount();
    const std::int32_t size = ChunkSize(n, chunk, workers);
    const auto loop = std::make_shared<SharedLoop>();
    loop->function = &function;
    loop->n = n;
    loop->size = size;
    loop->chunks = static_cast<std::int32_t>((static_cast<std::int64_t>(n) + size - 1) / size);

    if (!SerialLoops()) {
        // The caller is one of the hands, so one helper fewer than chunks.
        const std::int32_t helpers = std::min(workers, loop->chunks - 1);
        ThreadPool& pool = SharedPool();
        for (std::int32_t i = 0; i < helpers; ++i) pool.AddJob([loop] { loop->Work(); });
    }
    loop->Work();
    std::exception_ptr error;
    {
        std::unique_lock lock(loop->mutex);
        loop->allDone.wait(lock, [&] { return loop->finished == loop->chunks; });
        // Taken out, so that a helper releasing the loop last never frees the
        // exception while the caller handles it.
        error = std::exchange(loop->first, nullptr);
    }
    if (error) std::rethrow_exception(error);
}

ScopedThreadName::ScopedThreadName(const std::string& name)
{
    ApplyThreadName(name);
}

ScopedThreadName::~ScopedThreadName()
{
    ApplyThreadName(m_restore);
}

void ApplyThreadName(const std::string& name)
{
    const std::string cut = name.substr(0, kMaxThreadNameBytes);
    pthread_setname_np(pthread_self(), cut.c_str());
}

} // namespace tl
