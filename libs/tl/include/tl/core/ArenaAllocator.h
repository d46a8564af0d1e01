#pragma once
/// Memory for many small, short-lived objects, taken from a chain of blocks
/// of one fixed size and released only in bulk (back to a checkpoint, back to
/// the start, or when the arena is destroyed). Destructors of objects placed
/// in an arena are never run.
///
/// Thread rules: allocate, create, createCheckpoint, resetTo and reset lock
/// the arena, so several threads may allocate at once. Resetting while
/// another thread still uses memory from after the checkpoint is the
/// caller's error.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

class ArenaAllocator
{
public:
    /// Blocks of max(blockSize, 32) bytes; the first block is made at once.
    explicit ArenaAllocator(std::uint64_t blockSize);
    /// Frees every block; objects in them are not destroyed.
    ~ArenaAllocator();
    ArenaAllocator(const ArenaAllocator&) = delete;
    ArenaAllocator& operator=(const ArenaAllocator&) = delete;

    /// `size` bytes of uninitialised memory, 4-byte aligned, owned by the
    /// arena. Throws std::bad_alloc when size exceeds the block size (after
    /// chaining a fresh block; the arena stays usable).
    void* allocate(std::uint64_t size) { return allocateAligned(size, 4); }

    /// Uninitialised memory for one T, aligned for T (at least 4 bytes).
    template <typename T>
    T* allocate()
    {
        static_assert(alignof(T) <= kMaxAlign, "over-aligned types cannot live in an arena");
        return static_cast<T*>(allocateAligned(sizeof(T), alignof(T) > 4 ? alignof(T) : 4));
    }

    /// Constructs a T from `args` in arena memory. Its destructor never runs.
    template <typename T, typename... Args>
    T* create(Args&&... args)
    {
        return new (allocate<T>()) T(std::forward<Args>(args)...);
    }

    /// Records the current position; returns its id (the first call on a
    /// fresh arena returns 1; id 0 is the empty arena).
    std::uint64_t createCheckpoint();
    /// Frees everything allocated after checkpoint `id`, which stays valid;
    /// later checkpoints are forgotten. Throws std::invalid_argument
    /// "Invalid checkpoint ID" for an unknown id, changing nothing.
    void resetTo(std::uint64_t id);
    /// resetTo(0): one empty block, only checkpoint 0 left.
    void reset();

    /// Blocks in the chain.
    std::uint64_t numBlocks() const;
    /// Block size minus the bytes used in the newest block.
    std::uint64_t remainingBytesInCurrentBlock() const;

private:
    struct Block;
    static constexpr std::size_t kMaxAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

    void* allocateAligned(std::uint64_t size, std::uint64_t align);
    void addBlock();

    std::uint64_t m_blockSize;
    Block* m_current = nullptr;
    std::uint64_t m_used = 0;
    std::vector<std::pair<Block*, std::uint64_t>> m_checkpoints;
    mutable std::mutex m_mutex;
};
