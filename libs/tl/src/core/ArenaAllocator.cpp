/*
 * Hands out memory by moving an offset through fixed-size blocks, and frees it in bulk by going
 * back to a checkpoint. Blocks form a list with the newest first, and `m_used` counts the bytes
 * taken in that newest block. The public methods take the mutex, while `addBlock` relies on its
 * caller for it.
 */
#include "tl/core/ArenaAllocator.h"

#include <algorithm>
#include <stdexcept>

struct ArenaAllocator::Block
{
    unsigned char* data;
    Block* next;
};

namespace {

// The data area starts right after the header; keeping the header a multiple
// of the heap's alignment keeps the data area just as aligned.
constexpr std::size_t kHeaderSize = sizeof(void*) * 2;
static_assert(kHeaderSize % __STDCPP_DEFAULT_NEW_ALIGNMENT__ == 0);

} // namespace

ArenaAllocator::ArenaAllocator(std::uint64_t blockSize) : m_blockSize(std::max<std::uint64_t>(blockSize, 32))
{
    addBlock();
}

ArenaAllocator::~ArenaAllocator()
{
    while (m_current) {
        Block* next = m_current->next;
        ::operator delete(m_current);
        m_current = next;
    }
}

void ArenaAllocator::addBlock()
{
    static_assert(sizeof(Block) <= kHeaderSize);
    void* memory = ::operator new(kHeaderSize + m_blockSize);
    auto* block = static_cast<Block*>(memory);
    block->data = static_cast<unsigned char*>(memory) + kHeaderSize;
    block->next = m_current;
    m_current = block;
    m_used = 0;
    // The first block also creates checkpoint 0, its empty start, which is what `reset` goes back
    // to.
    if (m_checkpoints.empty()) m_checkpoints.emplace_back(block, 0);
}

void* ArenaAllocator::allocateAligned(std::uint64_t size, std::uint64_t align)
{
    std::lock_guard lock(m_mutex);
    // Rounds up to the next multiple of `align`, which must be a power of two for the mask to
    // work: 13 with alignment 8 gives 20 & ~7 = 16.
    std::uint64_t offset = (m_used + align - 1) & ~(align - 1);
    // Written so that a huge size cannot wrap around and pass.
    const bool fits = size <= m_blockSize && offset <= m_blockSize - size;
    if (!fits) {
        addBlock();
        offset = 0;
    }
    if (size > m_blockSize) throw std::bad_alloc();
    m_used = offset + size;
    return m_current->data + offset;
}

std::uint64_t ArenaAllocator::createCheckpoint()
{
    std::lock_guard lock(m_mutex);
    m_checkpoints.emplace_back(m_current, m_used);
    return m_checkpoints.size() - 1;
}

void ArenaAllocator::resetTo(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    if (id >= m_checkpoints.size()) throw std::invalid_argument("Invalid checkpoint ID");
    const auto [block, used] = m_checkpoints[id];
    // Newer blocks sit in front, so this frees just those added after the checkpoint.
    while (m_current != block) {
        Block* next = m_current->next;
        ::operator delete(m_current);
        m_current = next;
    }
    m_used = used;
    // Later checkpoints may point into freed blocks, so they are dropped; `id` itself stays usable
    // for another reset.
    m_checkpoints.resize(id + 1);
}

void ArenaAllocator::reset()
{
    resetTo(0);
}

std::uint64_t ArenaAllocator::numBlocks() const
{
    std::lock_guard lock(m_mutex);
    std::uint64_t count = 0;
    for (const Block* b = m_current; b; b = b->next) ++count;
    return count;
}

std::uint64_t ArenaAllocator::remainingBytesInCurrentBlock() const
{
    std::lock_guard lock(m_mutex);
    return m_blockSize - m_used;
}
