/*
 * Checks two kinds of id: GenerateUidFrom, which hashes a prefix and a text and so repeats, and
 * MakeUid and GenerateUid, which must give a new id on each call. The repeatable ids are compared
 * with known digests, the new ones by their layout and by their uniqueness across threads.
 */
#include "camlib/paths/uid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(UidTest, ReproducibleIdIsTheSha256DigestOfTheSeed)
{
    struct Case
    {
        const char* name;
        const char* prefix;
        const char* text;
        const char* digest;
    };
    // Digests from the standard test vector and from sha256sum of the seed.
    const std::vector<Case> cases = {
        {"empty prefix hashes the text alone", "", "abc",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"prefix and dash in front of the text", "MAT", "Aluminum - 6061",
         "a96511294beb9bc46a8aa7bb1b95bb97d49e95d284537c946dfe0a797dd46e51"},
    };
    // The second case hashes "MAT-Aluminum - 6061"; an empty prefix adds no dash, so the first
    // hashes just "abc".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GenerateUidFrom(c.prefix, c.text), c.digest);
        EXPECT_EQ(GenerateUidFrom(c.prefix, c.text), GenerateUidFrom(c.prefix, c.text));
    }
    EXPECT_NE(GenerateUidFrom("MAT", "x"), GenerateUidFrom("TOOL", "x"));
    EXPECT_NE(GenerateUidFrom("MAT", "x"), GenerateUidFrom("MAT", "y"));
    // A prefix adds itself and a dash in front of the text.
    EXPECT_EQ(GenerateUidFrom("A", "b"), GenerateUidFrom("", "A-b"));
}

TEST(UidTest, NewIdsHaveThePrefixAndAGroupedDigest)
{
    struct Case
    {
        const char* name;
        const char* prefix;
        std::size_t length;
    };
    // The lengths are the prefix plus 37: 32 hex digits and 5 dashes, one of them leading. GEOM
    // gives 4 + 37 = 41.
    const std::vector<Case> cases = {
        {"empty prefix", "", 37},
        {"geometry", "GEOM", 41},
        {"edge", "PGEDGE", 43},
        {"region", "BOUNDARY", 45},
    };
    const std::regex grouped("-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = MakeUid(c.prefix);
        EXPECT_EQ(id.size(), c.length);
        const std::string prefix(c.prefix);
        // Stops here on a wrong prefix, since the substr below relies on the id being at least
        // that long.
        ASSERT_EQ(id.compare(0, prefix.size(), prefix), 0);
        EXPECT_TRUE(std::regex_match(id.substr(prefix.size()), grouped)) << id;
    }
}

TEST(UidTest, EveryCallGivesANewIdAlsoAcrossThreads)
{
    EXPECT_NE(GenerateUid("TOOL"), GenerateUid("TOOL"));

    constexpr int kThreads = 8;
    constexpr int kPerThread = 500;
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&made, t] {
            // Needs no lock: `made` has its full size before the threads start, and each thread
            // appends to its own inner vector.
            for (int i = 0; i < kPerThread; ++i) made[static_cast<std::size_t>(t)].push_back(MakeUid("MOP"));
        });
    }
    for (auto& thread : threads) thread.join();
    std::set<std::string> unique;
    for (const auto& ids : made) unique.insert(ids.begin(), ids.end());
    // The set merges equal ids, so a single repeat among the 4000 would make it smaller.
    EXPECT_EQ(unique.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

} // namespace
