/*
 * Checks an arena that hands out memory from a chain of fixed-size blocks and gives it back only
 * in bulk, through checkpoints or a full reset. Most tests follow its state through numBlocks and
 * remainingBytesInCurrentBlock, and write values into the memory to show that allocations do not
 * overlap. Checkpoint numbers start at 1 and continue from the checkpoint that was last restored.
 * The last test shares one arena between threads without a lock of its own.
 */
#include "tl/core/ArenaAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Holds doubles and has no default constructor, so create has to pass its arguments on and respect
// an alignment greater than 4.
struct Triple
{
    double x, y, z;
    Triple(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
};

std::uintptr_t Address(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

TEST(ArenaAllocator, BlockSizeHasAFloorOf32)
{
    ArenaAllocator arena(1);
    EXPECT_EQ(arena.numBlocks(), 1u);
    EXPECT_EQ(arena.remainingBytesInCurrentBlock(), 32u);
    arena.allocate(32);
    EXPECT_EQ(arena.numBlocks(), 1u);
    EXPECT_EQ(arena.remainingBytesInCurrentBlock(), 0u);
}

TEST(ArenaAllocator, AllocationsAreAlignedAndKeepTheirValues)
{
    ArenaAllocator arena(1024);
    auto* first = static_cast<unsigned char*>(arena.allocate(1));
    *first = 0xAB;
    // After a single byte the next free address is not a multiple of 4, so the arena has to skip
    // some padding.
    auto* second = static_cast<std::int32_t*>(arena.allocate(4));
    EXPECT_EQ(Address(second) % 4, 0u);
    EXPECT_GE(Address(second), Address(first) + 1);
    *second = -7;
    EXPECT_EQ(*first, 0xAB);
    EXPECT_EQ(*second, -7);
}

// A block holds blockSize / 4 integers. For 1024 that is 256, so 2664 integers fill ten blocks
// with 2560 and put the other 104 in an eleventh.
TEST(ArenaAllocator, BlocksFillUpAndChain)
{
    struct Case
    {
        const char* name;
        std::uint64_t blockSize;
        int allocations;
        std::uint64_t blocks;
    };
    const std::vector<Case> cases = {
        {"eight fit in a block of 32", 32, 8, 1},
        {"ten need two blocks of 32", 32, 10, 2},
        {"256 per block of 1024", 1024, 2664, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArenaAllocator arena(c.blockSize);
        std::vector<std::int32_t*> values;
        for (int i = 0; i < c.allocations; ++i) {
            auto* p = static_cast<std::int32_t*>(arena.allocate(4));
            *p = i;
            values.push_back(p);
        }
        EXPECT_EQ(arena.numBlocks(), c.blocks);
        bool intact = true;
        // Read back only after the last allocation, so a later one that overwrote an earlier value
        // would show up here.
        for (int i = 0; i < c.allocations; ++i) intact = intact && *values[i] == i;
        EXPECT_TRUE(intact);
    }
}

TEST(ArenaAllocator, RequestsLargerThanABlockThrow)
{
    ArenaAllocator arena(32);
    arena.allocate(8);
    // 24 bytes are left and 33 do not fit, nor would they fit in an empty block of 32.
    EXPECT_THROW(arena.allocate(33), std::bad_alloc);
    // A fresh block was chained before the refusal; the arena stays usable.
    EXPECT_EQ(arena.numBlocks(), 2u);
    EXPECT_EQ(arena.remainingBytesInCurrentBlock(), 32u);
    EXPECT_NE(arena.allocate(32), nullptr);

    // A size near the top of the range must not wrap around and slip through.
    EXPECT_THROW(arena.allocate(std::numeric_limits<std::uint64_t>::max() - 1), std::bad_alloc);
    // The block was used up by the allocation before, so a full 32 bytes means that this refusal
    // also moved on to a fresh block.
    EXPECT_EQ(arena.remainingBytesInCurrentBlock(), 32u);
}

TEST(ArenaAllocator, CheckpointsRollBack)
{
    ArenaAllocator arena(64);
    auto* first = arena.create<std::int32_t>(1);
    const auto c1 = arena.createCheckpoint();
    const auto atC1 = arena.remainingBytesInCurrentBlock();
    auto* second = arena.create<std::int32_t>(2);
    const auto c2 = arena.createCheckpoint();
    const auto atC2 = arena.remainingBytesInCurrentBlock();
    // With the two values before, this makes 42 integers or 168 bytes, which need three blocks of
    // 64.
    for (int i = 0; i < 40; ++i) arena.create<std::int32_t>(3); // spills into more blocks
    EXPECT_GT(arena.numBlocks(), 1u);

    arena.resetTo(c2);
    EXPECT_EQ(arena.numBlocks(), 1u);
    EXPECT_EQ(arena.remainingBytesInCurrentBlock(), atC2);
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(*second, 2);
    // Restoring c2 keeps c2 itself valid, and numbering goes on right after it.
    EXPECT_EQ(arena.createCheckpoint(), c2 + 1) << "later checkpoints are forgotten";

    arena.resetTo(c1);
    EXPECT_EQ(arena.remainingBytesInCurrentBlock(), atC1);
    EXPECT_EQ(*first, 1);
    // Memory after the checkpoint is handed out again.
    EXPECT_EQ(arena.create<std::int32_t>(9), second);

    arena.reset();
    EXPECT_EQ(arena.numBlocks(), 1u);
    EXPECT_EQ(arena.remainingBytesInCurrentBlock(), 64u);
    // A full reset also starts the checkpoint numbers again from 1.
    EXPECT_EQ(arena.createCheckpoint(), 1u);
}

TEST(ArenaAllocator, UnknownCheckpointIsRefusedWithoutChange)
{
    ArenaAllocator arena(64);
    arena.allocate(12);
    try {
        // No checkpoint exists yet, so even 1, the first number to be given out, is unknown.
        arena.resetTo(1);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid checkpoint ID");
    }
    EXPECT_EQ(arena.remainingBytesInCurrentBlock(), 52u);
    // The refused call used up no number.
    EXPECT_EQ(arena.createCheckpoint(), 1u);
}

TEST(ArenaAllocator, CreateConstructsAlignedObjects)
{
    ArenaAllocator arena(320);
    auto* p = arena.create<Triple>(1.0, 2.0, 3.0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 1.0);
    EXPECT_EQ(p->y, 2.0);
    EXPECT_EQ(p->z, 3.0);

    // After an odd-sized allocation a double-holding object still lands on
    // its own alignment (misaligned doubles are undefined behaviour).
    arena.allocate(4);
    auto* q = arena.create<Triple>(4.0, 5.0, 6.0);
    EXPECT_EQ(Address(q) % alignof(Triple), 0u);
    EXPECT_EQ(q->z, 6.0);
    EXPECT_EQ(p->z, 3.0);
}

// The 8000 integers need 32000 bytes, or eight blocks of 4096, so the threads compete for new
// blocks as well as for space within one. Each value is unique, so memory handed out twice would
// lose one of them.
TEST(ArenaAllocator, ThreadsAllocateWithoutOverlap)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    ArenaAllocator arena(4096);
    // Sized before the threads start; each thread appends only to its own inner vector, so these
    // need no lock.
    std::vector<std::vector<std::int32_t*>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                got[t].push_back(arena.create<std::int32_t>(t * kPerThread + i));
        });
    }
    for (auto& th : threads) th.join();
    bool intact = true;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) intact = intact && *got[t][i] == t * kPerThread + i;
    }
    EXPECT_TRUE(intact);
}

} // namespace
