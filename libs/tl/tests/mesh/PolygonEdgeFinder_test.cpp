/*
 * Checks how feature edges of a triangle mesh are found and joined into polylines. An edge counts
 * if it borders a single triangle or if its two triangles meet at more than the given angle, apart
 * from the special cases listed in the table. The edges are chained into closed loops, or into
 * open chains that end where other than two feature edges meet. One overload takes vertices and
 * index triples, the other takes loose faces and welds their corners first. Most results are
 * reduced to sets of vertex pairs, so they do not depend on where a chain starts or which way it
 * runs.
 */
#include "tl/mesh/PolygonEdgeFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Mesh
{
    std::vector<Point> vertices;
    std::vector<IndexTriangle> triangles;
};

// Corners 0-3 at z = 0 and 4-7 above them at z = 1, counter-clockwise.
std::vector<Point> CubeCorners()
{
    return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
}

// Five sides of the cube, two triangles each. The top, 4-5-6-7, is left open, so the rim edges
// border one triangle only.
Mesh OpenBox()
{
    return {CubeCorners(),
            {{0, 2, 1},
             {0, 3, 2},
             {0, 1, 5},
             {0, 5, 4},
             {3, 6, 2},
             {3, 7, 6},
             {0, 4, 7},
             {0, 7, 3},
             {1, 2, 6},
             {1, 6, 5}}};
}

Mesh Cube()
{
    Mesh m = OpenBox();
    // These two triangles close the top, after which each edge of the mesh borders exactly two
    // triangles.
    m.triangles.emplace_back(4, 5, 6);
    m.triangles.emplace_back(4, 6, 7);
    return m;
}

// The diagonal 0-2 is the one edge with a triangle on both sides, and both normals are equal.
Mesh FlatSquare()
{
    return {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}};
}

Mesh SingleTriangle()
{
    return {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}};
}

// Two triangles on the edge 0-1: one in z = 0, one standing up in y = 0.
Mesh FoldedSquare()
{
    return {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}, {0, 1, 3}}};
}

// The second triangle lies on the first, on the same side of their edge.
Mesh FoldedFlat()
{
    return {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5, 1, 0}}, {{0, 1, 2}, {1, 0, 3}}};
}

Mesh ThreeOnOneEdge()
{
    return {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, -1}}, {{0, 1, 2}, {0, 1, 3}, {0, 1, 4}}};
}

// A flat triangle beside one whose corners are collinear.
Mesh BesideCollinear()
{
    return {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}}, {{0, 1, 2}, {0, 1, 3}}};
}

// A flat 3 x 3 plate with a 1 x 1 hole in the middle: outer corners 0-3,
// hole corners 4-7.
Mesh PlateWithHole()
{
    return {{{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}},
            {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}}};
}

using Segment = std::pair<int, int>;

// Compares exactly after narrowing the vertex to float, so it works only where positions are
// passed through unchanged. An unknown point gives -1, which then appears in a segment and fails
// the comparison, because no expected set contains it.
int IndexOf(const std::vector<Point>& vertices, const Pointf& p)
{
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (Pointf(vertices[i]) == p) return static_cast<int>(i);
    }
    return -1;
}

// Every segment of every polyline, as a sorted pair of vertex indices.
std::multiset<Segment> SegmentsOf(const std::vector<Point>& vertices, const std::vector<CPolylinef>& loops,
                                  const std::vector<CPolylinef>& chains)
{
    // A multiset keeps duplicates, so an edge that is put out twice does not pass unnoticed.
    std::multiset<Segment> out;
    for (const auto* list : {&loops, &chains}) {
        for (const CPolylinef& line : *list) {
            // A loop repeats its first point at the end, so its closing edge is counted without
            // special treatment. The form i + 1 < Size() also copes with an empty line.
            for (int i = 0; i + 1 < line.Size(); ++i) {
                const int a = IndexOf(vertices, line[i]);
                const int b = IndexOf(vertices, line[i + 1]);
                out.insert({std::min(a, b), std::max(a, b)});
            }
        }
    }
    return out;
}

std::vector<Pointf> PointsOf(const CPolylinef& line)
{
    std::vector<Pointf> out;
    for (int i = 0; i < line.Size(); ++i) out.push_back(line[i]);
    return out;
}

// Four edges around the bottom, four around the top and four uprights. The two diagonals of the
// flat faces are absent.
std::multiset<Segment> CubeEdges()
{
    return {{0, 1}, {1, 2}, {2, 3}, {0, 3}, {4, 5}, {5, 6}, {6, 7}, {4, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
}

TEST(FindPolygonEdges, NamedMeshes)
{
    struct Case
    {
        std::string name;
        Mesh mesh;
        // The limit in degrees between the normals of neighbouring triangles.
        double angle;
        std::multiset<Segment> segments;
        size_t closed;
        size_t open;
        // Point counts of the open chains in ascending order. An empty list skips the check, and
        // it is left empty only where no open chain is expected.
        std::vector<size_t> openSizes;
    };
    // The walls of the box meet at 90 degrees: a limit of 20 makes them feature edges, while at 95
    // only the open rim is left. At angle 0 the flat diagonal has a dot product equal to the
    // cosine, so the comparison has to be strict. In the collinear case, chains 0-1, 0-2-1 and
    // 0-3-1 run between the junctions 0 and 1, which gives the sizes 2, 3 and 3.
    const std::vector<Case> cases = {
        {"cube: 12 edges at 90 degrees, every corner a junction", Cube(), 20.0, CubeEdges(), 0, 12,
         std::vector<size_t>(12, 2)},
        {"flat square: no edge on the diagonal",
         FlatSquare(),
         20.0,
         {{0, 1}, {1, 2}, {2, 3}, {0, 3}},
         1,
         0,
         {}},
        {"flat square at angle 0: a dot product equal to the cosine is no fold",
         FlatSquare(),
         0.0,
         {{0, 1}, {1, 2}, {2, 3}, {0, 3}},
         1,
         0,
         {}},
        {"open box: rim and folds meet at junctions", OpenBox(), 20.0, CubeEdges(), 0, 12,
         std::vector<size_t>(12, 2)},
        {"open box at 95 degrees: the hole's rim is one loop",
         OpenBox(),
         95.0,
         {{4, 5}, {5, 6}, {6, 7}, {4, 7}},
         1,
         0,
         {}},
        {"plate with a hole: outer and hole boundaries",
         PlateWithHole(),
         20.0,
         {{0, 1}, {1, 2}, {2, 3}, {0, 3}, {4, 5}, {5, 6}, {6, 7}, {4, 7}},
         2,
         0,
         {}},
        {"folded flat: opposite normals are no fold",
         FoldedFlat(),
         20.0,
         {{0, 2}, {1, 2}, {0, 3}, {1, 3}},
         1,
         0,
         {}},
        {"three triangles on one edge: never a feature edge",
         ThreeOnOneEdge(),
         20.0,
         {{0, 2}, {1, 2}, {0, 3}, {1, 3}, {0, 4}, {1, 4}},
         0,
         3,
         {3, 3, 3}},
        {"a collinear neighbour's zero normal makes the edge a feature edge",
         BesideCollinear(),
         20.0,
         {{0, 1}, {0, 2}, {1, 2}, {1, 3}, {0, 3}},
         0,
         3,
         {2, 3, 3}},
        {"a triangle with two equal indices contributes nothing",
         {{{0, 0, 0}, {1, 0, 0}}, {{0, 0, 1}}},
         20.0,
         {},
         0,
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPolylinef> loops, chains;
        FindPolygonEdges(c.mesh.vertices, c.mesh.triangles, loops, chains, c.angle);
        EXPECT_EQ(SegmentsOf(c.mesh.vertices, loops, chains), c.segments);
        EXPECT_EQ(loops.size(), c.closed);
        EXPECT_EQ(chains.size(), c.open);
        for (const CPolylinef& loop : loops) {
            // The smallest loop is a triangle, which has three corners plus the repeated first
            // one. The check is fatal, so Front and Back below are reached only on a line that has
            // points.
            ASSERT_GE(loop.Size(), 4);
            EXPECT_EQ(loop.Front(), loop.Back());
        }
        std::vector<size_t> sizes;
        for (const CPolylinef& chain : chains) sizes.push_back(static_cast<size_t>(chain.Size()));
        // The order of the chains is not under test here, so the sizes are sorted to match the
        // ascending lists in the table.
        std::sort(sizes.begin(), sizes.end());
        if (!c.openSizes.empty()) {
            EXPECT_EQ(sizes, c.openSizes);
        }
    }
}

// Unlike the table above, this pins the exact start, direction and order of the polylines. A
// change in how the edges are walked fails here even if the same edges are found.
TEST(FindPolygonEdges, ChainsFollowTheirEdgesInOrder)
{
    {
        SCOPED_TRACE("single triangle: one loop from the second corner");
        const Mesh m = SingleTriangle();
        std::vector<CPolylinef> loops, chains;
        FindPolygonEdges(m.vertices, m.triangles, loops, chains, 20.0);
        ASSERT_EQ(loops.size(), 1u);
        EXPECT_TRUE(chains.empty());
        const Pointf p0(m.vertices[0]), p1(m.vertices[1]), p2(m.vertices[2]);
        EXPECT_EQ(PointsOf(loops[0]), (std::vector<Pointf>{p1, p2, p0, p1}));
    }
    {
        SCOPED_TRACE("90 degree fold: junction segment first, then junction to junction");
        const Mesh m = FoldedSquare();
        std::vector<CPolylinef> loops, chains;
        FindPolygonEdges(m.vertices, m.triangles, loops, chains, 20.0);
        EXPECT_TRUE(loops.empty());
        const Pointf p0(m.vertices[0]), p1(m.vertices[1]), p2(m.vertices[2]), p3(m.vertices[3]);
        // Vertices 0 and 1 each join three feature edges: the fold between them and one outer edge
        // of each triangle. Chains therefore stop at both, which gives three open chains and no
        // loop.
        ASSERT_EQ(chains.size(), 3u);
        EXPECT_EQ(PointsOf(chains[0]), (std::vector<Pointf>{p0, p1}));
        EXPECT_EQ(PointsOf(chains[1]), (std::vector<Pointf>{p0, p2, p1}));
        EXPECT_EQ(PointsOf(chains[2]), (std::vector<Pointf>{p0, p3, p1}));
    }
}

TEST(FindPolygonEdges, AppendsAndLeavesEmptyInputAlone)
{
    // A marker in each output list reveals both clearing and unwanted additions.
    const CPolylinef marker(Pointf(9, 9, 9), Pointf(8, 8, 8));
    std::vector<CPolylinef> loops{marker}, chains{marker};
    const Mesh square = FlatSquare();
    FindPolygonEdges(square.vertices, {}, loops, chains, 20.0);
    // The triangles refer to vertices that do not exist, yet nothing happens: an empty vertex list
    // returns before the indices are checked. With a list that is not empty, a bad index ends the
    // process, as the death test below shows.
    FindPolygonEdges({}, square.triangles, loops, chains, 20.0);
    // Naming the vector type selects the overload for loose faces, which also takes the welding
    // tolerance.
    FindPolygonEdges(std::vector<CFace2>{}, loops, chains, 20.0, 0.001);
    EXPECT_EQ(loops.size(), 1u);
    EXPECT_EQ(chains.size(), 1u);

    FindPolygonEdges(square.vertices, square.triangles, loops, chains, 20.0);
    // The square adds one loop behind the marker, which must still be the first entry.
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(PointsOf(loops[0]), PointsOf(marker));
}

TEST(FindPolygonEdges, IndexOutsideTheVertexListIsAnInvariantFailure)
{
    const Mesh square = FlatSquare();
    std::vector<CPolylinef> loops, chains;
    // Four vertices allow indices 0 to 3, so 4 is the first one out of range.
    EXPECT_DEATH(FindPolygonEdges(square.vertices, {{0, 1, 4}}, loops, chains, 20.0), "Assertion failed");
}

// Turns an indexed mesh into loose faces whose shared corners no longer match exactly, so that the
// finder has to weld them itself.
std::vector<CFace2> FacesOf(const Mesh& m, double jitter)
{
    std::vector<CFace2> faces;
    int k = 0;
    for (const IndexTriangle& t : m.triangles) {
        const auto shaken = [&](int i) {
            // The counter k runs on through the whole mesh, and three calls per face hand out the
            // factors -1, 0 and 1 once each. A vertex therefore shifts according to its place in
            // the triangle. With a jitter of 0.0001, two copies of a vertex lie at most about
            // 0.00035 apart, well within the tolerance of 0.001 used below.
            const double d = (k++ % 3 - 1) * jitter;
            return m.vertices[static_cast<size_t>(i)] + Point(d, -d, d);
        };
        // The normal comes from the undisturbed vertices. Tripling it changes its length but not
        // its direction, so the angle test must not depend on the length.
        const Point n = Point(t.GetNormal(m.vertices)) * 3.0;
        faces.emplace_back(shaken(t.a), shaken(t.b), shaken(t.c), n);
    }
    return faces;
}

TEST(FindPolygonEdgesTriangleList, WeldsItselfAndFindsTheSameFeatureEdges)
{
    struct Case
    {
        std::string name;
        Mesh mesh;
        std::multiset<Segment> segments;
    };
    const std::vector<Case> cases = {
        {"cube", Cube(), CubeEdges()},
        {"flat square", FlatSquare(), {{0, 1}, {1, 2}, {2, 3}, {0, 3}}},
        {"plate with a hole",
         PlateWithHole(),
         {{0, 1}, {1, 2}, {2, 3}, {0, 3}, {4, 5}, {5, 6}, {6, 7}, {4, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPolylinef> loops, chains;
        FindPolygonEdges(FacesOf(c.mesh, 0.0001), loops, chains, 20.0, 0.001);

        // Welded positions are the first corner seen, so match within the jitter.
        std::multiset<Segment> segments;
        for (const auto* list : {&loops, &chains}) {
            for (const CPolylinef& line : *list) {
                for (int i = 0; i + 1 < line.Size(); ++i) {
                    // Vertices of these meshes are at least 1 apart, so at most one lies within
                    // 0.001 of a point. If none does, -1 stays in the segment and the comparison
                    // fails.
                    int a = -1, b = -1;
                    for (size_t v = 0; v < c.mesh.vertices.size(); ++v) {
                        if (Pointf(c.mesh.vertices[v]).Distance(line[i]) < 0.001) a = static_cast<int>(v);
                        if (Pointf(c.mesh.vertices[v]).Distance(line[i + 1]) < 0.001) b = static_cast<int>(v);
                    }
                    segments.insert({std::min(a, b), std::max(a, b)});
                }
            }
        }
        EXPECT_EQ(segments, c.segments);
        for (const CPolylinef& loop : loops) EXPECT_EQ(loop.Front(), loop.Back());
    }
}

TEST(FindPolygonEdgesTriangleList, FaceWithoutNormalAddsNoEdges)
{
    const Point a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    std::vector<CPolylinef> loops, chains;
    // The corners form a proper triangle, and only the supplied normal is zero. This overload then
    // leaves the face out entirely, whereas in the indexed table a triangle with a zero normal
    // still contributes its edges.
    FindPolygonEdges({CFace2(a, b, c, Point(0, 0, 0))}, loops, chains, 20.0, 0.001);
    EXPECT_TRUE(loops.empty());
    EXPECT_TRUE(chains.empty());

    // The same corners with a usable normal, though not of unit length, give the expected loop of
    // three corners plus the repeated first. This shows that the empty result above came from the
    // normal alone.
    FindPolygonEdges({CFace2(a, b, c, Point(0, 0, 5))}, loops, chains, 20.0, 0.001);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].Size(), 4);
    EXPECT_TRUE(chains.empty());
}

} // namespace
