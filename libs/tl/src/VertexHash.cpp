/*
 * Welds points by snapping them to a grid, in 3-D and in 2-D. Each coordinate becomes an int32
 * grid node, the nodes are hashed by CRC into a bucket, and the bucket's indices are searched for
 * an equal key. `keys` and `points` grow in step, so an index names the same point in both. A
 * point that cannot be snapped is stored too, but in no bucket, so later calls do not find it.
 */
#include "tl/VertexHash.h"

#include "tl/assert.h"
#include "tl/crc32.h"

#include <cmath>

namespace {

constexpr double kMaxNode = 2147483647.0;

// Snaps one coordinate; false when it is not finite or its node does not fit
// a 32-bit key (the sentinel value is reserved).
bool SnapCoordinate(double c, double inverseTolerance, int32_t& key)
{
    // Rounds to the nearest node, halves upward: with tolerance 0.5 the inverse is 2, so 0.7 gives
    // floor(1.9) = 1 and 0.75 gives floor(2.0) = 2. Points weld when they share a node, whatever
    // their distance.
    const double node = std::floor(0.5 + c * inverseTolerance);
    if (!std::isfinite(node) || node < -kMaxNode || node > kMaxNode) return false;
    key = static_cast<int32_t>(node);
    return true;
}

size_t BucketOfHash(uint32_t h, size_t bucketCount)
{
    // The hash is sign-extended before the modulo, which changes the bucket for hashes with the
    // top bit set: 0xFFFFFFFF with 7 buckets lands in bucket 1, where the plain 32-bit value would
    // give 3.
    const auto extended = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(h)));
    return static_cast<size_t>(extended % bucketCount);
}

} // namespace

VertexHash::VertexHash(double tolerance, int bucketCount)
{
    TL_ASSERT(bucketCount >= 1);
    inverseTolerance = 1.0 / tolerance;
    buckets.resize(static_cast<size_t>(bucketCount));
}

VertexHash::~VertexHash() = default;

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
    return BucketOfHash(HashKey(key), bucketCount);
}

int VertexHash::FindOrAdd(const Point& p)
{
    VertexHashKey key;
    const bool snapped = SnapCoordinate(p.x, inverseTolerance, key.x) &&
                         SnapCoordinate(p.y, inverseTolerance, key.y) &&
                         SnapCoordinate(p.z, inverseTolerance, key.z);
    if (!snapped) {
        keys.push_back({UnweldedKey, UnweldedKey, UnweldedKey});
        points.push_back(p);
        ++unwelded;
        return static_cast<int>(points.size() - 1);
    }

    std::vector<int32_t>& bucket = buckets[BucketOf(key, buckets.size())];
    for (int32_t i : bucket) {
        // The first point of a grid cell stands for it; a later `p` with the same key is dropped.
        if (keys[static_cast<size_t>(i)] == key) return i;
    }
    keys.push_back(key);
    points.push_back(p);
    const auto index = static_cast<int32_t>(points.size() - 1);
    bucket.push_back(index);
    return index;
}

bool VertexHash::IsWelded(int index) const
{
    TL_ASSERT(index >= 0 && static_cast<size_t>(index) < keys.size());
    // Testing x is enough, because an unwelded point has the sentinel in all its coordinates.
    return keys[static_cast<size_t>(index)].x != UnweldedKey;
}

VertexHash2d::VertexHash2d(double tolerance, int bucketCount)
{
    TL_ASSERT(bucketCount >= 1);
    inverseTolerance = 1.0 / tolerance;
    buckets.resize(static_cast<size_t>(bucketCount));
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

    uint32_t crc = 0;
    crc32Update(crc, key.x);
    crc32Update(crc, key.y);
    // Same bucket rule as in 3-D, with the CRC taken over x and y alone.
    std::vector<int32_t>& bucket = buckets[BucketOfHash(crc, buckets.size())];
    for (int32_t i : bucket) {
        if (keys[static_cast<size_t>(i)] == key) return i;
    }
    keys.push_back(key);
    points.push_back(p);
    const auto index = static_cast<int32_t>(points.size() - 1);
    bucket.push_back(index);
    return index;
}

bool VertexHash2d::IsWelded(int index) const
{
    TL_ASSERT(index >= 0 && static_cast<size_t>(index) < keys.size());
    return keys[static_cast<size_t>(index)].x != UnweldedKey;
}
