/*
 * Gives each point an index so that points falling into the same grid cell share one, in 3D and in
 * 2D. A point is snapped to an integer key, the key is mixed into a 64-bit hash, and WeldIndex, an
 * open-addressing table, finds the vertex or makes room for it. The table holds only indices and
 * hash tags and compares with the keys outside it, so keys and points must grow together as soon
 * as a new index is returned. Points that cannot be snapped get a vertex of their own and never
 * enter the table.
 */
#include "tl/mesh/VertexHash.h"

#include "tl/core/assert.h"
#include "tl/core/crc32.h"
#include "tl/core/memory_hints.h"

#include <algorithm>
#include <bit>

namespace {

// Snaps one coordinate to floor(0.5 + c * inverseTolerance); false when that
// is NaN or lies outside -(2^31 - 1) .. 2^31 - 1 (the minimum is reserved).
// floor(v) >= -(2^31 - 1) exactly when v >= -(2^31 - 1), and floor(v) <= 2^31 - 1
// exactly when v < 2^31; inside that range truncation plus one step down for
// negative fractions is floor, without a library call.
inline bool SnapCoordinate(double c, double inverseTolerance, int32_t& key)
{
    const double v = 0.5 + c * inverseTolerance;
    // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
    if (!(v >= -2147483647.0 && v < 2147483648.0)) return false;
    auto node = static_cast<int64_t>(v);
    // The cast rounds toward zero: -1.5 becomes -1, which is greater than -1.5, so the step gives
    // -2.
    if (static_cast<double>(node) > v) --node;
    key = static_cast<int32_t>(node);
    return true;
}

// Mixes a key into 64 well-spread bits; grid keys are highly regular, so the
// open-addressing table needs every input bit to reach the top bits.
inline uint64_t MixKey(int32_t x, int32_t y, int32_t z)
{
    // The casts through uint32_t stop a negative x from spreading its sign bits over the half that
    // holds y.
    uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(x)) |
                  static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32) *
                 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(static_cast<uint32_t>(z)) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return h;
}

// Must be a power of two, as doubling it has to give sizes that work with the mask and the shift.
constexpr size_t kMinSlots = 64;

} // namespace

template <typename Key>
void tl::detail::WeldIndex::Rebuild(const std::vector<Key>& keys, size_t vertexCount)
{
    // Doubles until the table is at most three quarters full: for 100 vertices 64 and 128 are too
    // small, and 256 is taken.
    size_t slots = kMinSlots;
    while (3 * slots < 4 * vertexCount) slots *= 2;
    std::vector<Slot> fresh;
    fresh.reserve(slots);
    // Comes between reserve and assign, so the hint is given before the slots are first written;
    // assign then stays in the reserved block.
    tl::AdviseLargePages(fresh.data(), slots * sizeof(Slot));
    fresh.assign(slots, Slot{0, -1});
    m_slots.swap(fresh);
    // Leaves just enough top bits of the hash to number the slots: 256 slots give a shift of 56,
    // so 8 bits.
    m_shift = 64 - std::countr_zero(slots);
    m_used = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const Key& k = keys[i];
        // Unwelded vertices have no cell and must stay impossible to find.
        if (k.x == VertexHash::UnweldedKey) continue;
        uint64_t h;
        if constexpr (requires { k.z; })
            h = MixKey(k.x, k.y, k.z);
        else
            h = MixKey(k.x, k.y, 0);
        // The keys in the table are all different, so a free slot is searched for without
        // comparing.
        size_t s = static_cast<size_t>(h >> m_shift);
        while (m_slots[s].index >= 0) s = (s + 1) & (m_slots.size() - 1);
        m_slots[s] = Slot{static_cast<uint32_t>(h), static_cast<int32_t>(i)};
        ++m_used;
    }
}

void tl::detail::WeldIndex::Prefetch(uint64_t h) const
{
#if defined(__GNUC__)
    // Only a hint. If the table is rebuilt before the lookup, the fetch is wasted but the result
    // is the same.
    if (!m_slots.empty()) __builtin_prefetch(&m_slots[static_cast<size_t>(h >> m_shift)]);
#else
    (void)h;
#endif
}

template <typename Key>
inline int32_t tl::detail::WeldIndex::FindOrInsert(uint64_t h, const Key& key, const std::vector<Key>& keys,
                                                   int32_t next)
{
    // Runs before the slot is computed, since a rebuild changes the shift and the mask. With 64
    // slots, 48 keys fit and the 49th doubles the table. An empty table gets its first slots here,
    // and the free quarter guarantees that the search below ends.
    if (4 * (m_used + 1) > 3 * m_slots.size()) Rebuild(keys, m_used + 1);
    const size_t mask = m_slots.size() - 1;
    const auto tag = static_cast<uint32_t>(h);
    size_t s = static_cast<size_t>(h >> m_shift);
    for (;;) {
        Slot& slot = m_slots[s];
        if (slot.index < 0) {
            // The caller must now append the key at position next, or later comparisons would read
            // the wrong key.
            slot = Slot{tag, next};
            ++m_used;
            return next;
        }
        // The tag, the low half of the hash, avoids most reads of the key array; only the full key
        // decides.
        if (slot.tag == tag && keys[static_cast<size_t>(slot.index)] == key) return slot.index;
        s = (s + 1) & mask;
    }
}

VertexHash::VertexHash(double tolerance, int bucketCount)
{
    TL_ASSERT(bucketCount >= 1);
    inverseTolerance = 1.0 / tolerance;
}

VertexHash::~VertexHash() = default;

void VertexHash::Reserve(size_t vertexCount)
{
    keys.reserve(vertexCount);
    points.reserve(vertexCount);
    tl::AdviseLargePages(keys.data(), keys.capacity() * sizeof(VertexHashKey));
    tl::AdviseLargePages(points.data(), points.capacity() * sizeof(Point));
    // The table only grows here, and keys already stored are entered again by Rebuild.
    if (4 * vertexCount > 3 * m_index.SlotCount()) m_index.Rebuild(keys, vertexCount);
}

uint32_t VertexHash::HashKey(const VertexHashKey& key)
{
    uint32_t crc = 0;
    crc32Update(crc, key.x);
    crc32Update(crc, key.y);
    crc32Update(crc, key.z);
    return crc;
}

size_t VertexHash::BucketOf(const VertexHashKey& key, size_t bucketCount)
{
    // The CRC is sign-extended before the division, which changes the bucket when its top bit is
    // set: 0xFFFFFFFF with 50000 buckets gives 1615, not 17295.
    const auto extended = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(HashKey(key))));
    return static_cast<size_t>(extended % bucketCount);
}

// Stops at the first coordinate that does not fit, so the key is usable only when this returns
// true.
inline bool VertexHash::Snap(const Point& p, VertexHashKey& key) const
{
    return SnapCoordinate(p.x, inverseTolerance, key.x) && SnapCoordinate(p.y, inverseTolerance, key.y) &&
           SnapCoordinate(p.z, inverseTolerance, key.z);
}

// Each call makes a new vertex, even for equal points. The reserved key keeps keys and points the
// same length.
int VertexHash::AddUnwelded(const Point& p)
{
    keys.push_back({UnweldedKey, UnweldedKey, UnweldedKey});
    points.push_back(p);
    ++unwelded;
    return static_cast<int>(points.size() - 1);
}

// The first point in a cell is stored unchanged and stands for all later ones. What counts is the
// cell, not the distance: with tolerance 1, x = 0.4 and 0.6 snap to 0 and 1 and stay apart.
inline int VertexHash::FindOrAddSnapped(const Point& p, const VertexHashKey& key, uint64_t hash)
{
    const auto next = static_cast<int32_t>(points.size());
    const int32_t index = m_index.FindOrInsert(hash, key, keys, next);
    if (index != next) return index;
    keys.push_back(key);
    points.push_back(p);
    return index;
}

int VertexHash::FindOrAdd(const Point& p)
{
    VertexHashKey key;
    if (!Snap(p, key)) return AddUnwelded(p);
    return FindOrAddSnapped(p, key, MixKey(key.x, key.y, key.z));
}

void VertexHash::FindOrAddMany(const Point* p, size_t count, int* indices)
{
    // The table slots of a run of points are fetched ahead, so that the cache
    // misses of new nodes overlap; the points are then entered strictly in
    // order, which keeps every index what one-by-one calls would give.
    constexpr size_t kAhead = 16;
    VertexHashKey key[kAhead];
    uint64_t hash[kAhead];
    bool snapped[kAhead];
    for (size_t first = 0; first < count; first += kAhead) {
        const size_t n = std::min(kAhead, count - first);
        for (size_t i = 0; i < n; ++i) {
            snapped[i] = Snap(p[first + i], key[i]);
            if (!snapped[i]) continue;
            hash[i] = MixKey(key[i].x, key[i].y, key[i].z);
            m_index.Prefetch(hash[i]);
        }
        for (size_t i = 0; i < n; ++i) {
            const Point& q = p[first + i];
            indices[first + i] = snapped[i] ? FindOrAddSnapped(q, key[i], hash[i]) : AddUnwelded(q);
        }
    }
}

bool VertexHash::IsWelded(int index) const
{
    TL_ASSERT(index >= 0 && static_cast<size_t>(index) < keys.size());
    // Testing x is enough, because snapping never yields the reserved value.
    return keys[static_cast<size_t>(index)].x != UnweldedKey;
}

VertexHash2d::VertexHash2d(double tolerance, int bucketCount)
{
    TL_ASSERT(bucketCount >= 1);
    inverseTolerance = 1.0 / tolerance;
}

VertexHash2d::~VertexHash2d() = default;

int VertexHash2d::FindOrAdd(const Point2d& p)
{
    VertexHashKey2d key;
    const bool snapped =
        SnapCoordinate(p.x, inverseTolerance, key.x) && SnapCoordinate(p.y, inverseTolerance, key.y);
    if (!snapped) {
        keys.push_back({UnweldedKey, UnweldedKey});
        points.push_back(p);
        ++unwelded;
        return static_cast<int>(points.size() - 1);
    }

    const auto next = static_cast<int32_t>(points.size());
    // The 0 in place of z must match what Rebuild uses for keys without z, or stored keys would
    // not be found after the table grows.
    const int32_t index = m_index.FindOrInsert(MixKey(key.x, key.y, 0), key, keys, next);
    if (index != next) return index;
    keys.push_back(key);
    points.push_back(p);
    return index;
}

bool VertexHash2d::IsWelded(int index) const
{
    TL_ASSERT(index >= 0 && static_cast<size_t>(index) < keys.size());
    return keys[static_cast<size_t>(index)].x != UnweldedKey;
}
