/*
 * Checks that two stamps compare equal only when both their identity and their count match. A
 * locked copy or an assignment takes over the identity of its source, so a cache can hold one and
 * compare it later to notice a change; an unlocked copy gets an identity of its own. The last test
 * builds stamps on several threads at once and compares them pair by pair.
 */
#include "tl/core/changecount.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(ChangeCount, NewStampsAreDistinct)
{
    ChangeCount a;
    ChangeCount b;
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(b.GetCount(), 0);
    EXPECT_FALSE(a == b);
}

TEST(ChangeCount, IncrementCounts)
{
    ChangeCount stamp;
    EXPECT_EQ(stamp.Increment(), 1);
    EXPECT_EQ(stamp.Increment(), 2);
    EXPECT_EQ(stamp.Increment(), 3);
    EXPECT_EQ(stamp.GetCount(), 3);
}

TEST(ChangeCount, LockedCopiesRecordAStateUntilTheSourceChanges)
{
    ChangeCount source;
    source.Increment();

    const ChangeCount locked(source, true);
    ChangeCount assigned;
    assigned = source;
    EXPECT_TRUE(locked == source);
    EXPECT_TRUE(assigned == source);

    EXPECT_EQ(source.Increment(), 2);
    EXPECT_FALSE(locked == source);
    EXPECT_FALSE(assigned == source);

    // A cache refreshed by assignment matches again.
    assigned = source;
    EXPECT_TRUE(assigned == source);
}

TEST(ChangeCount, UnlockedCopyIsANewObjectWithTheSameCount)
{
    ChangeCount source;
    source.Increment();
    source.Increment();
    ChangeCount copy(source, false);
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_FALSE(copy == source);
    EXPECT_EQ(copy.Increment(), 3);
    EXPECT_EQ(source.GetCount(), 2);
}

TEST(ChangeCountDeathTest, LockedCopiesCannotBeIncremented)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ChangeCount source;
    ChangeCount locked(source, true);
    // The pattern is searched for in what the dying child process writes to stderr, so rewording
    // the asserted condition breaks this test.
    EXPECT_DEATH(locked.Increment(), "locked_==0");
    ChangeCount assigned;
    assigned = source;
    EXPECT_DEATH(assigned.Increment(), "locked_==0");
}

TEST(ChangeCount, StampsMadeOnManyThreadsGetTheirOwnSerials)
{
    // Stamps of count 0 are equal exactly when they share a serial.
    constexpr int kThreads = 8;
    constexpr int kPerThread = 250;
    std::vector<std::vector<ChangeCount>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread assigns to its own element of the outer vector, which already has its full
        // size, so the threads need no lock between them here.
        threads.emplace_back([&made, t] { made[t] = std::vector<ChangeCount>(kPerThread); });
    }
    for (auto& th : threads) th.join();

    std::vector<const ChangeCount*> all;
    for (const auto& list : made) {
        for (const auto& stamp : list) all.push_back(&stamp);
    }
    int duplicates = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // 8 * 250 = 2000 stamps make 1999000 pairs.
        for (std::size_t j = i + 1; j < all.size(); ++j) duplicates += *all[i] == *all[j] ? 1 : 0;
    }
    EXPECT_EQ(duplicates, 0);
}

} // namespace
