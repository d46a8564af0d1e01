/*
 * Checks how broadcasts posted through the static functions of CEventWatcher reach the watchers
 * alive at that moment. A watcher joins by being constructed and leaves by being destroyed, so the
 * tests steer who is called purely through object lifetime. Recording watchers write to a shared
 * log, which turns call order into a list that can be compared. The later tests use threads and a
 * death test to pin down what happens when a watcher is destroyed, or another event is posted,
 * while a broadcast is running.
 */
#include "tolvane/job/EventWatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The stock type belongs to another library; the broadcast only passes the
// pointer on, so an aliasing pointer onto an owner we control stands in for it.
std::shared_ptr<const CStock> MakeStockStandIn(const std::shared_ptr<int>& owner)
{
    // Shares the owner's reference count but points at the int as if it were a stock, so the
    // result may be copied and compared but must not be dereferenced.
    return std::shared_ptr<const CStock>(owner, reinterpret_cast<const CStock*>(owner.get()));
}

struct Log
{
    std::vector<std::string> events;
};

class RecordingWatcher : public CEventWatcher
{
public:
    RecordingWatcher(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}

    void OnOpenGeometry() override { m_log.events.push_back(m_name + ":open"); }
    void OnGeometryChanged() override { m_log.events.push_back(m_name + ":geometry"); }
    void OnStockChanged(std::shared_ptr<const CStock> stock) override
    {
        m_log.events.push_back(m_name + ":stock");
        kept = std::move(stock);
    }
    void OnUndoChanged(CTolvaneDoc* doc) override
    {
        m_log.events.push_back(m_name + ":undo");
        lastDoc = doc;
    }

    // Holds on to the stock after the handler returns, which lets a test observe the shared
    // ownership.
    std::shared_ptr<const CStock> kept;
    CTolvaneDoc* lastDoc = nullptr;

private:
    std::string m_name;
    Log& m_log;
};

class StockOnlyWatcher : public CEventWatcher
{
public:
    void OnStockChanged(std::shared_ptr<const CStock>) override { ++calls; }
    int calls = 0;
};

} // namespace

TEST(EventWatcherTest, BroadcastsReachWatchersInRegistrationOrder)
{
    Log log;
    RecordingWatcher a("A", log);
    auto b = std::make_unique<RecordingWatcher>("B", log);
    RecordingWatcher c("C", log);

    CEventWatcher::PostGeometryChanged();
    CEventWatcher::PostOpenGeometry();
    EXPECT_EQ(log.events, (std::vector<std::string>{"A:geometry", "B:geometry", "C:geometry", "A:open",
                                                    "B:open", "C:open"}));

    log.events.clear();
    b.reset();
    // Only the address matters here: the handlers store it for comparison, and nothing may read a
    // document through it.
    auto* doc = reinterpret_cast<CTolvaneDoc*>(&log);
    CEventWatcher::PostUndoChanged(doc);
    EXPECT_EQ(log.events, (std::vector<std::string>{"A:undo", "C:undo"}));
    EXPECT_EQ(a.lastDoc, doc);
    EXPECT_EQ(c.lastDoc, doc);
}

TEST(EventWatcherTest, StockBroadcastSharesTheStockAndOtherEventsAreIgnored)
{
    Log log;
    RecordingWatcher keeper("K", log);
    StockOnlyWatcher stockOnly;

    auto owner = std::make_shared<int>(7);
    std::weak_ptr<int> alive = owner;
    auto stock = MakeStockStandIn(owner);
    // From here `stock` holds the only strong reference, so `alive` tells when the last copy of
    // the stock goes.
    owner.reset();

    CEventWatcher::PostOpenGeometry();
    CEventWatcher::PostGeometryChanged();
    CEventWatcher::PostUndoChanged(nullptr);
    EXPECT_EQ(stockOnly.calls, 0);

    CEventWatcher::PostStockChanged(stock);
    EXPECT_EQ(stockOnly.calls, 1);
    EXPECT_EQ(keeper.kept.get(), stock.get());

    // The job drops its stock; the watcher's copy keeps it alive.
    stock.reset();
    EXPECT_FALSE(alive.expired());
    keeper.kept.reset();
    EXPECT_TRUE(alive.expired());
}

TEST(EventWatcherTest, BroadcastWithoutWatchersReturns)
{
    CEventWatcher::PostOpenGeometry();
    CEventWatcher::PostGeometryChanged();
    CEventWatcher::PostStockChanged(nullptr);
    CEventWatcher::PostUndoChanged(nullptr);
}

namespace {

// Holds the broadcast inside its handler until released.
class BlockingWatcher : public CEventWatcher
{
public:
    void OnGeometryChanged() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_entered = true;
        m_cv.notify_all();
        // Waiting gives up the mutex, so Release can take it; the ten-second limit lets a failing
        // run end instead of hanging.
        m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; });
    }
    void WaitEntered()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_entered; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_entered = false;
    bool m_released = false;
};

} // namespace

TEST(EventWatcherTest, WatcherLeavesOnlyAfterARunningBroadcastReturns)
{
    BlockingWatcher blocker;
    // Registered after the blocker and so called after it: while the blocker's handler is held,
    // the broadcast still has this watcher ahead of it.
    auto* leaving = new CEventWatcher;
    std::atomic<bool> destroyed{false};

    std::thread poster([] { CEventWatcher::PostGeometryChanged(); });
    blocker.WaitEntered();
    std::thread destroyer([&] {
        delete leaving;
        destroyed = true;
    });

    // Gives the destroyer time to finish if nothing holds it back; the delete must still be
    // waiting when the flag is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyed.load());
    blocker.Release();
    poster.join();
    destroyer.join();
    EXPECT_TRUE(destroyed.load());
}

namespace {

class ReentrantWatcher : public CEventWatcher
{
public:
    void OnGeometryChanged() override { CEventWatcher::PostUndoChanged(nullptr); }
};

} // namespace

TEST(EventWatcherDeathTest, PostingFromAHandlerFailsInsteadOfHanging)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The watcher is built inside the statement, so it lives only in the child process, which must
    // die with "re-entered" in its error output.
    EXPECT_DEATH(
        {
            ReentrantWatcher w;
            CEventWatcher::PostGeometryChanged();
        },
        "re-entered");
}
