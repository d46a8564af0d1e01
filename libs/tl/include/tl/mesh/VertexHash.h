#pragma once
/// Vertex welding by grid node: `VertexHash` turns a stream of 3-D points into
/// an indexed vertex list, `VertexHash2d` does the same for `Point2d`.
///
/// Every coordinate is snapped to the nearest node of a grid whose spacing is
/// the tolerance (k = floor(0.5 + c / tolerance), halves upwards), and all
/// points on the same node get the same vertex index. Welding is by node, not
/// by distance: two points closer than the tolerance on either side of a node
/// boundary stay apart. The welded vertex keeps the exact coordinates of the
/// first point that reached its node. Indices run 0, 1, 2, ... in the order
/// in which nodes first appear.
///
/// Points that cannot be snapped (a coordinate that is NaN or infinite, or
/// whose node lies outside the 32-bit signed range, which with 0.0001 means
/// |c| of about 214748 and more) are never welded: each one becomes a vertex
/// of its own, with the key `VertexHash::UnweldedKey`, entered in no index,
/// so a later identical point gets yet another index. Every returned index is
/// thus valid for `points`; callers that must not keep such points ask
/// `IsWelded` and count them through `unwelded`.
///
/// The fields are public because users read them directly. A node is found
/// through a private open-addressing index that grows with the vertex count,
/// so a lookup costs about the same for ten vertices or ten million; the
/// CRC-32 bucket of a key stays available as `VertexHash::BucketOf`. A hash
/// belongs to one thread at a time; there are no locks.

#include "tl/geometry/Point.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace tl::detail {

/// Open-addressing table (linear probing) from a key's mixed hash to its
/// vertex index, kept at most three quarters full; only for the two hashes
/// below.
class WeldIndex
{
public:
    size_t SlotCount() const { return m_slots.size(); }

    /// Replaces the table by one with room for `vertexCount` entries and
    /// enters every snapped key of `keys` again.
    template <typename Key>
    void Rebuild(const std::vector<Key>& keys, size_t vertexCount);

    /// The index stored for `key` (whose mixed hash is `h`), or `next`, which
    /// is then stored for it; the caller appends `key` at position `next`.
    template <typename Key>
    int32_t FindOrInsert(uint64_t h, const Key& key, const std::vector<Key>& keys, int32_t next);

    /// Asks the processor to fetch the slot where a lookup of `h` starts.
    void Prefetch(uint64_t h) const;

private:
    struct Slot
    {
        uint32_t tag;
        int32_t index; ///< -1 for an empty slot
    };
    std::vector<Slot> m_slots;
    size_t m_used = 0;
    int m_shift = 64;
};

} // namespace tl::detail

/// The grid node of a point.
struct VertexHashKey
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    bool operator==(const VertexHashKey& b) const { return x == b.x && y == b.y && z == b.z; }
};

/// The grid node of a 2-D point.
struct VertexHashKey2d
{
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const VertexHashKey2d& b) const { return x == b.x && y == b.y; }
};

class VertexHash
{
public:
    /// Key component of a point that could not be snapped; no snapped key
    /// ever holds it (nodes are limited to -(2^31 - 1) .. 2^31 - 1).
    static constexpr int32_t UnweldedKey = std::numeric_limits<int32_t>::min();

    /// Key of vertex i at position i.
    std::vector<VertexHashKey> keys;
    /// Vertex i at position i: the first point entered with that key, unrounded.
    std::vector<Point> points;
    /// 1 / tolerance.
    double inverseTolerance = 0.0;
    /// Number of points kept as vertices of their own because they could not
    /// be snapped.
    int32_t unwelded = 0;

    /// `tolerance` is the grid spacing in the points' length unit.
    /// `bucketCount` is the callers' choice of CRC-32 bucket layout
    /// (`BucketOf`); it must be at least 1 (asserted) and changes neither a
    /// result nor the cost of a lookup.
    VertexHash(double tolerance, int bucketCount);
    ~VertexHash();

    /// Makes room for `vertexCount` vertices so that the lists and the index
    /// are not regrown until then. Changes no result; only for speed.
    void Reserve(size_t vertexCount);

    /// The vertex index of p's grid node, adding p as a new vertex when the
    /// node is new (or when p cannot be snapped; see the file comment).
    int FindOrAdd(const Point& p);
    int FindOrAdd(double x, double y, double z) { return FindOrAdd(Point(x, y, z)); }
    /// `FindOrAdd` of `count` points in order, the index of `p[i]` written
    /// to `indices[i]`: the same indices as one call per point, faster for
    /// long runs because the table is read ahead. Both arrays are the
    /// caller's and hold `count` elements.
    void FindOrAddMany(const Point* p, size_t count, int* indices);

    /// False when vertex `index` was kept unwelded (not snapped); the index
    /// must be below `points.size()` (asserted).
    bool IsWelded(int index) const;

    /// The CRC-32 of a key's three components (4 little-endian bytes each),
    /// and its bucket: that CRC taken as a signed 32-bit value, sign-extended
    /// to 64 bits, read as unsigned and reduced modulo `bucketCount`.
    static uint32_t HashKey(const VertexHashKey& key);
    static size_t BucketOf(const VertexHashKey& key, size_t bucketCount);

private:
    bool Snap(const Point& p, VertexHashKey& key) const;
    int AddUnwelded(const Point& p);
    int FindOrAddSnapped(const Point& p, const VertexHashKey& key, uint64_t hash);

    tl::detail::WeldIndex m_index;
};

class VertexHash2d
{
public:
    static constexpr int32_t UnweldedKey = VertexHash::UnweldedKey;

    std::vector<VertexHashKey2d> keys;
    std::vector<Point2d> points;
    double inverseTolerance = 0.0;
    int32_t unwelded = 0;

    /// As `VertexHash::VertexHash`.
    VertexHash2d(double tolerance, int bucketCount);
    ~VertexHash2d();

    /// As `VertexHash::FindOrAdd`, over the two key components.
    int FindOrAdd(const Point2d& p);
    int FindOrAdd(double x, double y) { return FindOrAdd(Point2d(x, y)); }

    bool IsWelded(int index) const;

private:
    tl::detail::WeldIndex m_index;
};
