/*
 * Checks that the 3D and 2D vertex hashes give one index to the points that snap to the same grid
 * node, and a fresh index to a point that cannot be snapped. Small tables of hand-picked points
 * pin down the rounding, numbering, bucket and range rules. Larger runs feed seeded random points
 * to a hash and to a plain std::map model, then compare indices, stored points and keys. Both
 * sides must see the points in the same order, because an index is the number of points kept so
 * far.
 */
#include "tl/mesh/VertexHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The welding rule written out plainly: the node of each coordinate by
// std::floor, a std::map from node to the index it first got, and a fresh
// index for every point with a node that is not finite or not a 32-bit key.
template <size_t N>
class ReferenceWeld
{
public:
    // Coordinates are multiplied by the inverse rather than divided by the tolerance. The two can
    // differ in the last bit, which is enough to change the node of a point lying on a boundary.
    explicit ReferenceWeld(double tolerance) : m_inverse(1.0 / tolerance) {}

    // Returns the index of the point's node, storing the point only if the node is new or the
    // point cannot be welded. At tolerance 0.0025, 0.00126 scales to 0.504 and lands on node 1,
    // while 0.00124 scales to 0.496 and lands on node 0.
    int Add(const std::array<double, N>& c)
    {
        std::array<int64_t, N> node{};
        bool weldable = true;
        for (size_t k = 0; k < N; ++k) {
            const double v = std::floor(0.5 + c[k] * m_inverse);
            // The range is symmetric, so -2147483648 is refused although it fits in 32 bits. NaN
            // needs the isfinite test, since both comparisons are false for it.
            if (!std::isfinite(v) || v < -2147483647.0 || v > 2147483647.0)
                weldable = false;
            else
                node[k] = static_cast<int64_t>(v);
        }
        // Taken before anything is pushed, so it is the index this point gets if it is kept.
        const int next = static_cast<int>(firstPoints.size());
        if (weldable) {
            // emplace leaves an existing entry alone, so a node keeps the index of its first point
            // and later points on it are not stored.
            const auto [it, added] = m_nodes.emplace(node, next);
            if (!added) return it->second;
            nodes.push_back(node);
        } else {
            ++unwelded;
            // A zero placeholder keeps `nodes` parallel to `firstPoints`. It is not a real node,
            // so readers must check `weldedFlags` first.
            nodes.push_back({});
        }
        firstPoints.push_back(c);
        weldedFlags.push_back(weldable);
        return next;
    }

    // This vector and the next two grow together and are indexed by the value Add returns.
    std::vector<std::array<double, N>> firstPoints;
    std::vector<std::array<int64_t, N>> nodes;
    std::vector<bool> weldedFlags;
    int unwelded = 0;

private:
    double m_inverse;
    std::map<std::array<int64_t, N>, int> m_nodes;
};

// Compares representations, not values: a NaN equals a NaN with the same bits, and 0.0 differs
// from -0.0. Plain == would reject stored NaN points and miss a lost sign of zero.
bool SameBits(double a, double b)
{
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Random coordinates that stress the welding rule: many points on the same
// few thousand nodes, earlier points repeated exactly or moved by less than
// half a tolerance (so some stay on their node and some cross into the next),
// values within a few ulps of a node boundary (where the halves-upwards rule
// decides), and now and then a coordinate that cannot be snapped.
template <size_t N>
std::vector<std::array<double, N>> WeldingPoints(double tolerance, size_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> node(-2000, 2000);
    std::uniform_real_distribution<double> unit(-0.5, 0.5);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> ulps(-3, 3);
    const double inf = std::numeric_limits<double>::infinity();
    // The last two scale to about ±2147485795, some 2100 nodes past the limit, so rounding in the
    // multiplication cannot bring them back into range.
    const double unsnappable[] = {
        std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, 2147483648.0 * tolerance * 1.000001,
        -2147483648.0 * tolerance * 1.000001};

    std::vector<std::array<double, N>> points;
    points.reserve(count);
    while (points.size() < count) {
        const int kind = percent(rng);
        std::array<double, N> p{};
        if (kind < 25 && !points.empty()) {
            // The distribution is rebuilt for each draw because its upper bound follows the
            // growing list.
            p = points[std::uniform_int_distribution<size_t>(0, points.size() - 1)(rng)];
        } else if (kind < 45 && !points.empty()) {
            p = points[std::uniform_int_distribution<size_t>(0, points.size() - 1)(rng)];
            // Each coordinate moves by at most 0.49 of a tolerance. A copied NaN or infinity stays
            // unsnappable.
            for (double& c : p) c += 0.98 * unit(rng) * tolerance;
        } else if (kind < 75) {
            for (double& c : p) {
                // Half-way between two nodes. With tolerance 1 and node 3 this is 3.5, which
                // rounds up to 4, while the next double below it still rounds to 3.
                c = (node(rng) + 0.5) * tolerance;
                // Counts `step` towards zero from either side, moving the coordinate one
                // representable value per turn, so up to three ulps up or down.
                for (int step = ulps(rng); step != 0; step += step > 0 ? -1 : 1)
                    c = std::nextafter(c, step > 0 ? inf : -inf);
            }
        } else if (kind < 96) {
            for (double& c : p) c = (node(rng) + unit(rng)) * tolerance;
        } else {
            for (double& c : p) c = (node(rng) + unit(rng)) * tolerance;
            const size_t bad = std::uniform_int_distribution<size_t>(0, std::size(unsnappable) - 1)(rng);
            // Only one coordinate is spoiled, to check that a single bad axis is enough to keep
            // the whole point from being welded.
            p[std::uniform_int_distribution<size_t>(0, N - 1)(rng)] = unsnappable[bad];
        }
        points.push_back(p);
    }
    return points;
}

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
    // Node numbers decide, not distances. At 0.0025, 0.00126 and 0.00374 scale to 0.504 and 1.496
    // and share node 1 though they lie 0.00248 apart, while 0.00124 and 0.00126 are split. On the
    // negative side, -0.00126 and -0.00374 both floor to node -1.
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
        // A new hash per case, so the first point must get index 0 and the second either joins it
        // or gets 1.
        VertexHash hash(c.tolerance, 50000);
        const int a = hash.FindOrAdd(c.first);
        const int b = hash.FindOrAdd(c.second);
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, c.welded ? 0 : 1);
        EXPECT_EQ(hash.points.size(), c.welded ? 1u : 2u);
        EXPECT_EQ(hash.keys.size(), hash.points.size());
        EXPECT_EQ(hash.unwelded, 0);
    }
}

TEST(VertexHash, KeepsFirstPointAndNumbersInOrder)
{
    VertexHash hash(0.0025, 500);
    EXPECT_EQ(hash.FindOrAdd(1.0011, 2.0, 3.0), 0);
    EXPECT_EQ(hash.FindOrAdd(5.0, 5.0, 5.0), 1);
    // Scales to 400, 800.36 and 1199.64, which round to the node of the first point (400, 800,
    // 1200), so index 0 comes back.
    EXPECT_EQ(hash.FindOrAdd(1.0, 2.0009, 2.9991), 0);
    EXPECT_EQ(hash.FindOrAdd(Point(-5.0, 5.0, 5.0)), 2);
    EXPECT_EQ(hash.FindOrAdd(5.0, 5.0, 5.0), 1);

    ASSERT_EQ(hash.points.size(), 3u);
    // The stored point is still the first arrival, 1.0011, and not the later 1.0 that was welded
    // to it.
    EXPECT_EQ(hash.points[0], Point(1.0011, 2.0, 3.0));
    EXPECT_EQ(hash.points[2], Point(-5.0, 5.0, 5.0));
    EXPECT_EQ(hash.keys[0], (VertexHashKey{400, 800, 1200}));
    EXPECT_EQ(hash.keys[2], (VertexHashKey{-2000, 2000, 2000}));
    EXPECT_DOUBLE_EQ(hash.inverseTolerance, 400.0);
}

// The 32-bit hash is widened as a signed value before the modulo. 0x7BD5C66F has its top bit
// clear, so 2077607535 mod 50000 gives 7535 directly. 0xE0708A00 has it set: widened with its sign
// and taken as an unsigned 64-bit number it gives 6064, where the plain 32-bit value would give
// 21744.
TEST(VertexHash, BucketIsTheSignExtendedCrcModuloTheCount)
{
    EXPECT_EQ(VertexHash::HashKey({0, 0, 0}), 0x7BD5C66Fu);
    EXPECT_EQ(VertexHash::BucketOf({0, 0, 0}, 50000), 7535u);
    EXPECT_EQ(VertexHash::HashKey({1, 0, 0}), 0xE0708A00u);
    EXPECT_EQ(VertexHash::BucketOf({1, 0, 0}, 50000), 6064u);

    VertexHash hash(1.0, 50000);
    hash.FindOrAdd(1.0, 0.0, 0.0);
    ASSERT_EQ(hash.keys.size(), 1u);
    EXPECT_EQ(VertexHash::BucketOf(hash.keys[0], 50000), 6064u);
}

TEST(VertexHash, KeysSharingABucketStayApart)
{
    // With one bucket all keys collide, so only a comparison of the full keys can tell the points
    // apart.
    VertexHash hash(1.0, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(hash.FindOrAdd(i, -i, 2 * i), i);
    // Adding 0.2 leaves x on node i, so the second pass must find the five stored points and add
    // none.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(hash.FindOrAdd(i + 0.2, -i, 2 * i), i);
    EXPECT_EQ(hash.points.size(), 5u);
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
    // The range cases sit just past the limits: 2147483647.6 rounds to 2147483648 and
    // -2147483647.6 to -2147483648. At 0.0001, 214748.5 scales to about 2147485000.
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
        // The very same point again must still get a new index, as an unsnappable point is not
        // found by later lookups.
        const int bad2 = hash.FindOrAdd(c.p);
        EXPECT_NE(bad1, bad2);
        ASSERT_EQ(hash.points.size(), 3u);
        ASSERT_EQ(hash.keys.size(), 3u);
        EXPECT_EQ(hash.unwelded, 2);
        EXPECT_FALSE(hash.IsWelded(bad1));
        EXPECT_FALSE(hash.IsWelded(bad2));
        // The marker is in x whichever coordinate was bad, as the infinity cases with a bad y or z
        // show.
        EXPECT_EQ(hash.keys[static_cast<size_t>(bad1)].x, VertexHash::UnweldedKey);
        EXPECT_TRUE(hash.IsWelded(good));
        EXPECT_EQ(hash.FindOrAdd(0.0, 0.0, 0.0), good);
        const Point& kept = hash.points[static_cast<size_t>(bad1)];
        // NaN is not equal to itself, so that case, whose NaN is in x, needs its own test.
        EXPECT_TRUE(kept == c.p || std::isnan(kept.x));
    }
}

TEST(VertexHash, MatchesAPlainMapOnRandomPoints)
{
    struct Case
    {
        std::string name;
        double tolerance;
        int buckets;
        bool inRuns;     // FindOrAddMany over runs of random length
        size_t reserved; // Reserve before the first point (0: none)
    };
    const std::vector<Case> cases = {
        {"mesh weld, one by one", 0.0025, 50000, false, 0},
        {"mesh weld, in runs", 0.0025, 50000, true, 0},
        {"indexed mesh, reserved too small", 9.999999747378752e-05, 50000, true, 1000},
        {"unit grid, one bucket", 1.0, 1, false, 0},
        {"chain joining, reserved far beyond need", 0.01, 5000, true, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto input = WeldingPoints<3>(c.tolerance, 100000, 7);
        ReferenceWeld<3> reference(c.tolerance);
        VertexHash hash(c.tolerance, c.buckets);
        if (c.reserved > 0) hash.Reserve(c.reserved);

        std::vector<Point> points;
        for (const auto& p : input) points.emplace_back(p[0], p[1], p[2]);
        std::vector<int> got(points.size());
        std::mt19937 rng(11);
        for (size_t first = 0; first < points.size();) {
            // Runs hold 1 to 100 points, cut short at the end of the input. The split into runs
            // must not affect the indices.
            const size_t run = c.inRuns ? std::min<size_t>(std::uniform_int_distribution<size_t>(1, 100)(rng),
                                                           points.size() - first)
                                        : 1;
            if (c.inRuns)
                hash.FindOrAddMany(points.data() + first, run, got.data() + first);
            else
                got[first] = hash.FindOrAdd(points[first]);
            first += run;
        }

        size_t mismatches = 0;
        // One wrong index tends to shift the later ones, so the report stops after five. The model
        // is then only partly filled, and the assertion below ends the test before the two are
        // compared.
        for (size_t i = 0; i < input.size() && mismatches < 5; ++i) {
            const int want = reference.Add(input[i]);
            if (got[i] != want) {
                ++mismatches;
                ADD_FAILURE() << "point " << i << " (" << input[i][0] << ", " << input[i][1] << ", "
                              << input[i][2] << "): index " << got[i] << ", expected " << want;
            }
        }
        ASSERT_EQ(mismatches, 0u);
        ASSERT_EQ(hash.points.size(), reference.firstPoints.size());
        ASSERT_EQ(hash.keys.size(), reference.firstPoints.size());
        EXPECT_EQ(hash.unwelded, reference.unwelded);
        // These two check the input itself: some points could not be snapped, and more than a
        // fifth were welded to earlier ones.
        EXPECT_GT(reference.unwelded, 0);
        EXPECT_LT(reference.firstPoints.size(), input.size() * 4 / 5);
        for (size_t i = 0; i < hash.points.size(); ++i) {
            const Point& p = hash.points[i];
            const auto& first = reference.firstPoints[i];
            ASSERT_TRUE(SameBits(p.x, first[0]) && SameBits(p.y, first[1]) && SameBits(p.z, first[2])) << i;
            const int index = static_cast<int>(i);
            ASSERT_EQ(hash.IsWelded(index), reference.weldedFlags[i]) << i;
            // For unwelded points the model holds zeros and the hash its marker, so their keys are
            // not comparable.
            if (!reference.weldedFlags[i]) continue;
            const VertexHashKey& key = hash.keys[i];
            ASSERT_EQ((std::array<int64_t, 3>{key.x, key.y, key.z}), reference.nodes[i]) << i;
        }
    }
}

TEST(VertexHash2d, MatchesAPlainMapOnRandomPoints)
{
    // At tolerance 1.0 the half-way coordinates are exact doubles, so true ties occur.
    for (const double tolerance : {0.0025, 1.0}) {
        SCOPED_TRACE(tolerance);
        const auto input = WeldingPoints<2>(tolerance, 100000, 5);
        ReferenceWeld<2> reference(tolerance);
        VertexHash2d hash(tolerance, 5000);
        // Both sides advance in step, so the first difference is reported with the index of its
        // point.
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ(hash.FindOrAdd(input[i][0], input[i][1]), reference.Add(input[i])) << i;
        ASSERT_EQ(hash.points.size(), reference.firstPoints.size());
        EXPECT_EQ(hash.unwelded, reference.unwelded);
        for (size_t i = 0; i < hash.keys.size(); ++i) {
            if (!reference.weldedFlags[i]) continue;
            const VertexHashKey2d& key = hash.keys[i];
            ASSERT_EQ((std::array<int64_t, 2>{key.x, key.y}), reference.nodes[i]) << i;
        }
    }
}

TEST(VertexHash, ZeroBucketsIsAnInvariantFailure)
{
    EXPECT_DEATH(VertexHash(0.0025, 0), "bucketCount >= 1");
}

TEST(VertexHash2d, WeldsAndRefusesLikeTheThreeDimensionalHash)
{
    VertexHash2d hash(0.0025, 5000);
    EXPECT_EQ(hash.FindOrAdd(0.00126, 1.0), 0);
    // 1.001 scales to 400.4 and stays on node 400, and 0.00374 shares node 1 with 0.00126, so both
    // axes agree with the first point.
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
