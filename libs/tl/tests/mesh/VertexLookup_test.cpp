/*
 * Checks a vertex lookup that returns the index of the nearest stored vertex closer than the
 * tolerance, or stores the point under the next index when there is none. Fixed cases and a
 * brute-force scan check the answers, and sorted input exercises an unfavourable insertion order.
 * The remaining tests cover the OBJ text, refused writes and the index check. Lookups change the
 * stored set, so the order of calls decides the indices.
 */
#include "core/test_temp.h"
#include "tl/mesh/VertexLookup.h"

#include "core/test_locale.h"
#include "tl/core/file_utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Lookups come from CreateVertexLookup and are handed back through ReleaseVertexLookup rather than
// deleted directly. The unique_ptr does this even when an assertion leaves the test early.
struct LookupDeleter
{
    void operator()(VertexLookup* lookup) const { ReleaseVertexLookup(lookup); }
};
using LookupPtr = std::unique_ptr<VertexLookup, LookupDeleter>;

LookupPtr MakeLookup(float tolerance)
{
    return LookupPtr(CreateVertexLookup(tolerance));
}

std::string TempPath(const std::string& name)
{
    return tl::test::TempPath("vertexlookup_" + name).string();
}

TEST(VertexLookup, AnswersWithTheNearestVertexStrictlyWithinTheTolerance)
{
    struct Case
    {
        std::string name;
        float tolerance;
        std::vector<Pointf> points;
        std::vector<unsigned> expected;
    };
    // The comparison is strict, so a distance of exactly 0.5 stores a new vertex, and at tolerance
    // 0 even a repeated point does. With two candidates, 0.9 is 0.9 from vertex 0 and 0.6 from
    // vertex 1, so the answer is 1.
    const std::vector<Case> cases = {
        {"first lookup stores index 0", 0.5f, {{1, 2, 3}}, {0}},
        {"same point twice", 0.5f, {{1, 2, 3}, {1, 2, 3}}, {0, 0}},
        {"closer than the tolerance welds to the first",
         0.5f,
         {{0, 0, 0}, {0.25f, 0, 0}, {0.5f, 0, 0}},
         {0, 0, 1}},
        {"exactly the tolerance apart stays apart", 0.5f, {{0, 0, 0}, {0, 0.5f, 0}}, {0, 1}},
        {"zero tolerance stores every point", 0.0f, {{1, 1, 1}, {1, 1, 1}}, {0, 1}},
        {"the nearer of two candidates", 1.0f, {{0, 0, 0}, {1.5f, 0, 0}, {0.9f, 0, 0}}, {0, 1, 1}},
        {"candidates across a split on y",
         1.0f,
         {{0, 0, 0}, {0, 1.5f, 0}, {0.1f, 0.2f, 0}, {0, 1.2f, 0.1f}},
         {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookupPtr lookup = MakeLookup(c.tolerance);
        std::vector<unsigned> got;
        for (const Pointf& p : c.points) got.push_back(lookup->Lookup(p));
        EXPECT_EQ(got, c.expected);
        const float* first = lookup->GetVertex(0);
        EXPECT_EQ(Pointf(first[0], first[1], first[2]), c.points[0]);
        // The whole array starts at vertex 0, with x, y and z as consecutive floats.
        EXPECT_EQ(lookup->GetVertices(), first);
    }
}

// The tree must find what a plain scan over the stored vertices finds, with
// the same float arithmetic, whatever the arrival order.
TEST(VertexLookup, AgreesWithAScanOverAllStoredVertices)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    const float tolerance = 0.08f;
    LookupPtr lookup = MakeLookup(tolerance);
    std::vector<Pointf> stored;

    for (int i = 0; i < 4000; ++i) {
        Pointf p(coordinate(rng), coordinate(rng), coordinate(rng));
        // About a third of the points are placed 0.03 from a stored vertex, well within 0.08, so
        // welding is exercised often. The nearest vertex may still be another one.
        if (i % 3 == 0 && !stored.empty())
            p = stored[static_cast<size_t>(i) % stored.size()] + Pointf(0.03f, 0, 0);

        int expected = -1;
        float best = 0.0f;
        for (size_t v = 0; v < stored.size(); ++v) {
            const float dx = p.x - stored[v].x, dy = p.y - stored[v].y, dz = p.z - stored[v].z;
            const float d2 = dx * dx + dy * dy + dz * dz;
            // Both comparisons are strict: a point at exactly the tolerance is not a match, and of
            // two equally near vertices the earlier index stays.
            if (tolerance * tolerance > d2 && (expected < 0 || d2 < best)) {
                expected = static_cast<int>(v);
                best = d2;
            }
        }
        const unsigned got = lookup->Lookup(p);
        if (expected >= 0) {
            ASSERT_EQ(got, static_cast<unsigned>(expected)) << "point " << i;
        } else {
            // A point without a match gets the old vertex count as its index. Only then is it
            // added here, keeping `stored` in step with the lookup.
            ASSERT_EQ(got, stored.size()) << "point " << i;
            stored.push_back(p);
        }
    }
    EXPECT_EQ(lookup->GetVertexCount(), stored.size());
}

// Ascending x is the order that turns an unbalanced tree into a chain. The points are 1 apart, so
// at tolerance 0.25 all are stored. The second pass is off by 0.1 in x and y, a squared distance
// of 0.02 against 0.0625, and must find the same indices.
TEST(VertexLookup, SortedInputBuildsADeepTreeThatStillWorks)
{
    LookupPtr lookup = MakeLookup(0.25f);
    const int n = 3000;
    for (int i = 0; i < n; ++i) ASSERT_EQ(lookup->Lookup(Pointf(static_cast<float>(i), 0, 0)), unsigned(i));
    for (int i = n - 1; i >= 0; --i) {
        ASSERT_EQ(lookup->Lookup(Pointf(static_cast<float>(i) + 0.1f, 0.1f, 0)), unsigned(i));
    }
}

TEST(VertexLookup, WritesObjTextWithOneBasedFacesAndCrLf)
{
    tl::test::ScopedCommaLocale guard;
    // Without an active comma locale the test would pass without showing that the decimal
    // separator ignores the locale.
    ASSERT_TRUE(guard.active());

    LookupPtr lookup = MakeLookup(0.001f);
    lookup->Lookup(Pointf(0.5f, -1.25f, 2.0f));
    lookup->Lookup(Pointf(3.0f, 0.0f, -0.125f));
    // Indices count from 0 here and from 1 in the file, so 0, 1, 1 becomes "f 1 2 2".
    const uint32_t triple[] = {0, 1, 1};
    const std::string path = TempPath("two.obj");
    ASSERT_TRUE(lookup->WriteOBJ(path, 1, triple));

    std::string text;
    ASSERT_TRUE(readFile(path, text));
    EXPECT_EQ(text, "v 0.500000000 -1.250000000 2.000000000\r\n"
                    "v 3.000000000 0.000000000 -0.125000000\r\n"
                    "f 1 2 2\r\n");
    std::remove(path.c_str());
}

TEST(VertexLookup, WriteObjRefusesWhatWouldMakeABadFile)
{
    LookupPtr lookup = MakeLookup(0.001f);
    const std::string path = TempPath("refused.obj");
    std::remove(path.c_str());

    const uint32_t none[] = {0, 0, 0};
    EXPECT_TRUE(lookup->WriteOBJ(path, 0, none)) << "nothing to write is an empty file";
    // Filled beforehand, so the empty result below must come from reading the file.
    std::string text = "x";
    ASSERT_TRUE(readFile(path, text));
    EXPECT_EQ(text, "");
    // Removed so that the existence check after the refused write speaks for that write alone.
    std::remove(path.c_str());

    lookup->Lookup(Pointf(0, 0, 0));
    // One vertex is stored, so 0 is the only valid index and 1 is just past the end.
    const uint32_t outOfRange[] = {0, 0, 1};
    EXPECT_FALSE(lookup->WriteOBJ(path, 1, outOfRange));
    EXPECT_FALSE(std::filesystem::exists(path));

    EXPECT_FALSE(lookup->WriteOBJ(TempPath("no_such_dir/a.obj"), 0, none));
}

TEST(VertexLookup, VertexIndexBeyondTheCountIsAnInvariantFailure)
{
    LookupPtr lookup = MakeLookup(0.1f);
    // An empty lookup has no vertex 0 to point at, so asking for the array fails the same index
    // check as GetVertex. The pattern is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(lookup->GetVertices(), "index >= 0 && index < \\(mVertices.size\\(\\)/3\\)");
    lookup->Lookup(Pointf(1, 1, 1));
    EXPECT_DEATH(lookup->GetVertex(1), "mVertices.size");
}

} // namespace
