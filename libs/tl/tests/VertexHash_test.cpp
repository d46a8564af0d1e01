/*
 * Pins down how the vertex hashes turn points into indices: each coordinate is divided by the
 * tolerance and rounded to a grid node, and points on the same node share the index of the first
 * one. The tests read the public arrays directly, because points and keys must grow together while
 * the buckets hold only the indices that can be found again. Points without a usable node still
 * get an index, but stay out of the buckets and are counted in unwelded.
 */
#include "tl/VertexHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Counts the indices over all buckets, which is the number of points a later FindOrAdd can still
// match.
size_t BucketEntries(const std::vector<std::vector<int32_t>>& buckets)
{
    size_t n = 0;
    for (const auto& b : buckets) n += b.size();
    return n;
}

// Rounding is floor(value / tolerance + 0.5). At 0.0025, 0.00124 scales to 0.496 and goes to node
// 0, while 0.00126 scales to 0.504 and goes to node 1, so they stay apart although they nearly
// touch. 0.00374 scales to 1.496, also node 1, and welds with 0.00126 from almost a full tolerance
// away.
TEST(VertexHash, WeldsByGridNodeNotByDistance)
{
    struct Case
    {
        std::string name;
        double tolerance;
        Point first;
        Point second;
        bool welded;
    };
    const std::vector<Case> cases = {
        {"identical", 0.0025, {1.5, -2.5, 3.25}, {1.5, -2.5, 3.25}, true},
        {"close but across a node boundary", 0.0025, {0.00124, 0, 0}, {0.00126, 0, 0}, false},
        {"almost a tolerance apart on one node", 0.0025, {0.00126, 0, 0}, {0.00374, 0, 0}, true},
        {"negative side on one node", 0.0025, {-0.00126, 0, 0}, {-0.00374, 0, 0}, true},
        {"boundary in y", 0.0025, {0, 0.00124, 0}, {0, 0.00126, 0}, false},
        {"boundary in z", 0.0025, {0, 0, -0.00124}, {0, 0, -0.00126}, false},
        {"scaled -0.5 rounds up to node 0", 1.0, {-0.5, 0, 0}, {0, 0, 0}, true},
        {"scaled 0.5 rounds up to node 1", 1.0, {0.5, 0, 0}, {1, 0, 0}, true},
        {"0.5 and 0 lie on different nodes", 1.0, {0.5, 0, 0}, {0, 0, 0}, false},
        {"largest node", 1.0, {2147483647.0, 0, 0}, {2147483646.6, 0, 0}, true},
        {"smallest node", 1.0, {-2147483647.0, 0, 0}, {-2147483647.4, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new hash for each case, so the first point has index 0 and the second can only be 0 or
        // 1.
        VertexHash hash(c.tolerance, 50000);
        const int a = hash.FindOrAdd(c.first);
        const int b = hash.FindOrAdd(c.second);
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, c.welded ? 0 : 1);
        EXPECT_EQ(hash.points.size(), c.welded ? 1u : 2u);
        EXPECT_EQ(hash.keys.size(), hash.points.size());
        EXPECT_EQ(BucketEntries(hash.buckets), hash.points.size());
        EXPECT_EQ(hash.unwelded, 0);
    }
}

TEST(VertexHash, KeepsFirstPointAndNumbersInOrder)
{
    VertexHash hash(0.0025, 500);
    EXPECT_EQ(hash.FindOrAdd(1.0011, 2.0, 3.0), 0);
    EXPECT_EQ(hash.FindOrAdd(5.0, 5.0, 5.0), 1);
    // Scaled by 400 this gives 400, 800.36 and 1199.64, which round to the node (400, 800, 1200)
    // of the first point.
    EXPECT_EQ(hash.FindOrAdd(1.0, 2.0009, 2.9991), 0);
    EXPECT_EQ(hash.FindOrAdd(Point(-5.0, 5.0, 5.0)), 2);
    EXPECT_EQ(hash.FindOrAdd(5.0, 5.0, 5.0), 1);

    ASSERT_EQ(hash.points.size(), 3u);
    // The coordinates of the first point remain; a welded point neither replaces nor averages
    // them.
    EXPECT_EQ(hash.points[0], Point(1.0011, 2.0, 3.0));
    EXPECT_EQ(hash.points[2], Point(-5.0, 5.0, 5.0));
    EXPECT_EQ(hash.keys[0], (VertexHashKey{400, 800, 1200}));
    EXPECT_EQ(hash.keys[2], (VertexHashKey{-2000, 2000, 2000}));
    EXPECT_DOUBLE_EQ(hash.inverseTolerance, 400.0);
}

TEST(VertexHash, BucketIsTheSignExtendedCrcModuloTheCount)
{
    EXPECT_EQ(VertexHash::HashKey({0, 0, 0}), 0x7BD5C66Fu);
    EXPECT_EQ(VertexHash::BucketOf({0, 0, 0}, 50000), 7535u);
    // This hash has its top bit set, so it shows the sign extension. Taken as unsigned, 3765471744
    // modulo 50000 would be 21744; extended to 64 bits as a negative number and then reduced as
    // unsigned, it gives 6064.
    EXPECT_EQ(VertexHash::HashKey({1, 0, 0}), 0xE0708A00u);
    EXPECT_EQ(VertexHash::BucketOf({1, 0, 0}, 50000), 6064u);

    VertexHash hash(1.0, 50000);
    hash.FindOrAdd(1.0, 0.0, 0.0);
    ASSERT_EQ(hash.buckets[6064].size(), 1u);
    EXPECT_EQ(hash.buckets[6064][0], 0);
}

TEST(VertexHash, KeysSharingABucketStayApart)
{
    // With a single bucket every key collides, so only a comparison of the whole key can tell the
    // points apart.
    VertexHash hash(1.0, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(hash.FindOrAdd(i, -i, 2 * i), i);
    // Adding 0.2 does not change the rounded node, so each point is found again and the bucket
    // does not grow.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(hash.FindOrAdd(i + 0.2, -i, 2 * i), i);
    EXPECT_EQ(hash.buckets[0], (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST(VertexHash, PointsThatCannotBeSnappedAreNeverWelded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::string name;
        double tolerance;
        Point p;
    };
    const std::vector<Case> cases = {
        {"NaN", 0.0025, {nan, 0, 0}},
        {"positive infinity", 0.0025, {0, inf, 0}},
        {"negative infinity", 0.0025, {0, 0, -inf}},
        {"huge", 0.0025, {1e300, 0, 0}},
        {"node just above the range", 1.0, {2147483647.6, 0, 0}},
        {"node just below the range", 1.0, {-2147483647.6, 0, 0}},
        {"beyond the range at 0.0001", 0.0001, {0, 214748.5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VertexHash hash(c.tolerance, 50);
        const int good = hash.FindOrAdd(0.0, 0.0, 0.0);
        const int bad1 = hash.FindOrAdd(c.p);
        const int bad2 = hash.FindOrAdd(c.p);
        // Even the very same input gets a new index each time.
        EXPECT_NE(bad1, bad2);
        ASSERT_EQ(hash.points.size(), 3u);
        ASSERT_EQ(hash.keys.size(), 3u);
        EXPECT_EQ(hash.unwelded, 2);
        EXPECT_FALSE(hash.IsWelded(bad1));
        EXPECT_FALSE(hash.IsWelded(bad2));
        EXPECT_EQ(hash.keys[static_cast<size_t>(bad1)].x, VertexHash::UnweldedKey);
        // Only the good point is in a bucket, so no search can reach the two others.
        EXPECT_EQ(BucketEntries(hash.buckets), 1u);
        EXPECT_TRUE(hash.IsWelded(good));
        EXPECT_EQ(hash.FindOrAdd(0.0, 0.0, 0.0), good);
        const Point& kept = hash.points[static_cast<size_t>(bad1)];
        // NaN is not equal to itself, so the comparison alone would fail for that case.
        EXPECT_TRUE(kept == c.p || std::isnan(kept.x));
    }
}

TEST(VertexHash, ZeroBucketsIsAnInvariantFailure)
{
    // The death test runs the constructor in a child process and looks for this text in its error
    // output.
    EXPECT_DEATH(VertexHash(0.0025, 0), "bucketCount >= 1");
}

TEST(VertexHash2d, WeldsAndRefusesLikeTheThreeDimensionalHash)
{
    VertexHash2d hash(0.0025, 5000);
    EXPECT_EQ(hash.FindOrAdd(0.00126, 1.0), 0);
    // 0.00374 and 1.001 scale to 1.496 and 400.4, so this lands on node (1, 400) like the point
    // before; the next one scales to 0.496 in x and lands on (0, 400).
    EXPECT_EQ(hash.FindOrAdd(Point2d(0.00374, 1.001)), 0);
    EXPECT_EQ(hash.FindOrAdd(0.00124, 1.0), 1);
    const int nanIndex = hash.FindOrAdd(std::numeric_limits<double>::quiet_NaN(), 0.0);
    EXPECT_EQ(nanIndex, 2);
    EXPECT_FALSE(hash.IsWelded(nanIndex));
    EXPECT_EQ(hash.FindOrAdd(std::numeric_limits<double>::quiet_NaN(), 0.0), 3);
    EXPECT_EQ(hash.points[0], Point2d(0.00126, 1.0));
    EXPECT_EQ(hash.keys[1], (VertexHashKey2d{0, 400}));
    EXPECT_EQ(hash.unwelded, 2);
}

} // namespace
