/*
 * Checks polylines that carry a text id: their default settings, their JSON form, and the joining
 * of open chains into longer chains and closed loops. EdgeLine and PointsOf convert between
 * polylines and point lists so that whole results can be compared. In SerializeEdgeList the first
 * argument sets the direction, 0 to write into the node and 1 to read from it. JoinChains works in
 * place: the first list is both input and result, and loops are appended to the second.
 */
#include "tolvane/model/PolygonEdge.h"

#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

CPolylinef EdgeLine(std::initializer_list<Pointf> points)
{
    CPolylinef l;
    for (const Pointf& p : points) l.push_back(p);
    return l;
}

std::vector<Pointf> PointsOf(const CPolylinef& l)
{
    std::vector<Pointf> out;
    for (int i = 0; i < l.Size(); ++i) out.push_back(l[i]);
    return out;
}

// The prefix and length are tested first, so the loop can count k from the end of the prefix. The
// dash wanted at k = 8 sits at index 15 of the whole text.
bool IsUidText(const std::string& id)
{
    const std::string prefix = "PGEDGE-";
    if (id.rfind(prefix, 0) != 0 || id.size() != prefix.size() + 36) return false;
    for (std::size_t i = prefix.size(); i < id.size(); ++i) {
        const std::size_t k = i - prefix.size();
        const bool dash = k == 8 || k == 13 || k == 18 || k == 23;
        // Rejects a missing dash as well as a dash in the wrong place.
        if (dash != (id[i] == '-')) return false;
        // The cast is needed because isxdigit is undefined for negative values, which a plain char
        // can hold.
        if (!dash && !std::isxdigit(static_cast<unsigned char>(id[i]))) return false;
    }
    return true;
}

TEST(PolygonEdge, EveryNewEdgeGetsAFreshIdAndCopiesKeepIt)
{
    const PolygonEdge a;
    const PolygonEdge b(EdgeLine({{0, 0, 0}, {1, 0, 0}}));
    EXPECT_TRUE(IsUidText(a.id)) << a.id;
    EXPECT_TRUE(IsUidText(b.id)) << b.id;
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(b.Size(), 2);

    const PolygonEdge copy = b;
    EXPECT_EQ(copy.id, b.id);
    EXPECT_NE(MakeEdgeList(), MakeEdgeList());
    EXPECT_TRUE(MakeEdgeList()->empty());
}

// The getters take no object, so a test that changes a setting in the same process must put it
// back or this one fails.
TEST(PolygonEdge, SettingsStartAtTheirDefaults)
{
    EXPECT_DOUBLE_EQ(GetPolygonEdgeAngle(), 20.0);
    EXPECT_TRUE(GetFindPolygonEdges());
    EXPECT_EQ(GetPolygonEdgeTriangleLimit(), 1500000u);
}

TEST(PolygonEdge, JsonRoundTripKeepsPointsAndId)
{
    // These coordinates are exact in binary, so the points compare without a tolerance. The second
    // edge has no points and must still keep its place and id.
    PolygonEdgeList edges = {PolygonEdge(EdgeLine({{0, 0, 0}, {1.5f, 2.25f, -3}})), PolygonEdge()};
    json_value node;
    ASSERT_TRUE(SerializeEdgeList(0, node, edges));
    ASSERT_TRUE(node.is_array());
    ASSERT_EQ(node.size(), 2);
    std::string uuid;
    ASSERT_TRUE(node.item(0).get("uuid").get_string(uuid));
    EXPECT_EQ(uuid, edges[0].id);
    ASSERT_TRUE(node.item(0).get("polyline").is_array());

    // The list starts with one edge, so a size of 2 after reading shows that the old content was
    // replaced; appending would give 3.
    PolygonEdgeList read = {PolygonEdge()};
    ASSERT_TRUE(SerializeEdgeList(1, node, read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].id, edges[0].id);
    EXPECT_EQ(read[1].id, edges[1].id);
    EXPECT_EQ(PointsOf(read[0]), PointsOf(edges[0]));
    EXPECT_EQ(read[1].Size(), 0);
}

// A damaged edge fails without throwing and without touching the edge; the
// list reader keeps the edges read before the damaged one.
TEST(PolygonEdge, DamagedEdgesFailCleanly)
{
    const PolygonEdge good(EdgeLine({{1, 2, 3}, {4, 5, 6}}));
    struct Case
    {
        std::string name;
        std::function<void(json_value&)> damage;
    };
    // 1e300 is a finite double but lies beyond the largest float, about 3.4e38, so a finiteness
    // test on the double alone would let it through.
    const std::vector<Case> cases = {
        {"missing uuid", [](json_value& e) { e.remove_member("uuid"); }},
        {"uuid is a number", [](json_value& e) { e["uuid"].set_int(7); }},
        {"polyline is not an array", [](json_value& e) { e["polyline"].set_string("junk"); }},
        {"coordinate is null", [](json_value& e) { e["polyline"].item(1)["y"].set_null(); }},
        {"coordinate missing", [](json_value& e) { e["polyline"].item(1).remove_member("x"); }},
        {"point is a number", [](json_value& e) { e["polyline"].item(0).set_double(1.0); }},
        {"coordinate is not finite",
         [](json_value& e) {
             e["polyline"].item(0)["x"].set_double(std::numeric_limits<double>::infinity());
         }},
        {"coordinate too large for a float",
         [](json_value& e) { e["polyline"].item(0)["z"].set_double(1e300); }},
        {"edge is not an object", [](json_value& e) { e.set_bool(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonEdgeList edges = {good, good};
        json_value node;
        ASSERT_TRUE(SerializeEdgeList(0, node, edges));
        c.damage(node.item(1));

        PolygonEdge target(EdgeLine({{9, 9, 9}}));
        const std::string before = target.id;
        EXPECT_FALSE(target.Serialize(1, node.item(1)));
        EXPECT_EQ(target.id, before);
        EXPECT_EQ(PointsOf(target), std::vector<Pointf>{Pointf(9, 9, 9)});

        PolygonEdgeList read;
        EXPECT_FALSE(SerializeEdgeList(1, node, read));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].id, good.id);
    }
    // The list starts non-empty here, to tell a list left alone from one that was cleared.
    PolygonEdgeList read = {good};
    json_value notArray(std::string("x"));
    EXPECT_FALSE(SerializeEdgeList(1, notArray, read));
    EXPECT_EQ(read.size(), 1u);
}

// Joined open chains hold the shared point twice until the final 1e-8
// simplification removes the repeat; closed loops keep it.
TEST(PolygonEdge, JoinChainsMergesChainsThatMeet)
{
    const Pointf a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(0, 1, 0), e(5, 5, 5), f(6, 5, 5);
    // This point is about 0.0011 from b: close enough to be welded, yet much farther than 1e-8, so
    // the joined chain keeps both points.
    const Pointf bNear(1.001f, 0.0005f, 0);
    struct Case
    {
        std::string name;
        std::vector<CPolylinef> chains;
        std::vector<std::vector<Pointf>> open;
        std::vector<std::vector<Pointf>> loops;
    };
    // Order and direction count in the comparison. For "start meets start", {b, a} and {b, c} give
    // {c, b, a}: the second chain is reversed and put in front. At the junction, a-b is joined to
    // b-d and b-c stays a chain of its own.
    const std::vector<Case> cases = {
        {"empty input", {}, {}, {}},
        {"end meets start", {EdgeLine({a, b}), EdgeLine({b, c})}, {{a, b, c}}, {}},
        {"ends welded within the grid", {EdgeLine({a, b}), EdgeLine({bNear, c})}, {{a, b, bNear, c}}, {}},
        {"end meets end", {EdgeLine({a, b}), EdgeLine({c, b})}, {{a, b, c}}, {}},
        {"start meets start", {EdgeLine({b, a}), EdgeLine({b, c})}, {{c, b, a}}, {}},
        {"three chains close a triangle",
         {EdgeLine({a, b}), EdgeLine({b, c}), EdgeLine({c, a})},
         {},
         {{b, c, c, a, a, b}}},
        {"self-closing chain", {EdgeLine({a, b, c, a})}, {}, {{a, b, c, a}}},
        {"lonely chain is simplified", {EdgeLine({e, Pointf(5.5f, 5, 5), f})}, {{e, f}}, {}},
        {"duplicate chain dropped",
         {EdgeLine({a, b, c}), EdgeLine({Pointf(0.005f, 0, 0), b, c})},
         {{a, b, c}},
         {}},
        {"chains at a junction",
         {EdgeLine({a, b}), EdgeLine({b, c}), EdgeLine({b, d})},
         {{a, b, d}, {b, c}},
         {}},
    };
    for (const Case& c0 : cases) {
        SCOPED_TRACE(c0.name);
        std::vector<CPolylinef> chains = c0.chains;
        // A loop already in the list must still be first afterwards, which is why the found loops
        // are read from index 1.
        std::vector<CPolylinef> loops = {EdgeLine({e})};
        JoinChains(chains, loops);
        std::vector<std::vector<Pointf>> open;
        for (const CPolylinef& l : chains) open.push_back(PointsOf(l));
        std::vector<std::vector<Pointf>> closed;
        for (std::size_t i = 1; i < loops.size(); ++i) closed.push_back(PointsOf(loops[i]));
        EXPECT_EQ(open, c0.open);
        EXPECT_EQ(closed, c0.loops);
        ASSERT_FALSE(loops.empty());
        EXPECT_EQ(PointsOf(loops[0]), std::vector<Pointf>{e});
    }
}

TEST(PolygonEdge, JoinChainsLeavesUnweldableEndsAlone)
{
    // Neither NaN nor 1e30 can become a 64-bit grid index, and NaN is unequal even to itself, so
    // the points are not compared. Four chains go in, three must stay and no loop may form.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<CPolylinef> chains = {EdgeLine({Pointf(1e30f, 0, 0), Pointf(0, 0, 0)}),
                                      EdgeLine({Pointf(1e30f, 0, 0)}),
                                      EdgeLine({Pointf(nan, 0, 0), Pointf(3, 0, 0)}), CPolylinef()};
    std::vector<CPolylinef> loops;
    JoinChains(chains, loops);
    EXPECT_TRUE(loops.empty());
    EXPECT_EQ(chains.size(), 3u);
}

} // namespace
