/*
 * Finds the visible edges of a triangle mesh, meaning its borders and sharp folds, and joins them
 * into closed loops and open chains. Both FindPolygonEdges forms reduce their input to triangles
 * of vertex indices with normals, SelectFeatureEdges picks the edges, and LinkEdges strings them
 * together. The forms differ in where indices come from, given by the caller or made by welding
 * corners, and in how LinkEdges chooses the next edge. LinkEdges uses up each selected edge
 * exactly once.
 */
#include "tl/mesh/PolygonEdgeFinder.h"

#include "tl/core/assert.h"
#include "tl/mesh/VertexLookup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <tuple>

namespace {

// The smaller vertex index is stored in from, so an edge looks the same whichever way a triangle
// runs along it.
struct EdgeFinderEdge
{
    int32_t from;
    int32_t to;
    bool visited = false;
    // Used by the triangle-list form as the steepness of the edge: 0 is horizontal, 1 is vertical.
    double weight = 1.0;

    EdgeFinderEdge(int32_t a, int32_t b) : from(std::min(a, b)), to(std::max(a, b)) {}
};

// One use of an edge by a triangle; `triangle` is its position in the input,
// so a sort keeps each edge's normals in triangle order.
struct EdgeUse
{
    int32_t from;
    int32_t to;
    size_t triangle;
};

struct EdgeTriangle
{
    int32_t a;
    int32_t b;
    int32_t c;
    Pointf normal;
    // False when the normal could not be normalized. The triangle's edges are still recorded, but
    // it adds no normal to them.
    bool hasNormal;
};

double DotWide(const Pointf& a, const Pointf& b)
{
    // Widened before multiplying, so that float rounding does not blur the comparison with the
    // cosine limit.
    return static_cast<double>(a.x) * static_cast<double>(b.x) +
           static_cast<double>(a.y) * static_cast<double>(b.y) +
           static_cast<double>(a.z) * static_cast<double>(b.z);
}

// Boundary edges and folds sharper than the edge angle, in (from, to) order.
std::vector<EdgeFinderEdge> SelectFeatureEdges(const std::vector<EdgeTriangle>& triangles, double edgeAngle)
{
    std::vector<EdgeUse> uses;
    uses.reserve(triangles.size() * 3);
    for (size_t t = 0; t < triangles.size(); ++t) {
        const EdgeTriangle& tri = triangles[t];
        uses.push_back({std::min(tri.a, tri.b), std::max(tri.a, tri.b), t});
        uses.push_back({std::min(tri.b, tri.c), std::max(tri.b, tri.c), t});
        uses.push_back({std::min(tri.a, tri.c), std::max(tri.a, tri.c), t});
    }
    // Sorting puts all uses of an edge next to each other, so one pass can handle them group by
    // group.
    std::sort(uses.begin(), uses.end(), [](const EdgeUse& l, const EdgeUse& r) {
        return std::tie(l.from, l.to, l.triangle) < std::tie(r.from, r.to, r.triangle);
    });

    // The edge angle is in degrees, and the factor is pi / 180.
    const double c = std::cos(edgeAngle * 0.017453292519943295);
    std::vector<EdgeFinderEdge> selected;
    for (size_t i = 0; i < uses.size();) {
        size_t end = i;
        std::vector<Pointf> normals;
        while (end < uses.size() && uses[end].from == uses[i].from && uses[end].to == uses[i].to) {
            const EdgeTriangle& tri = triangles[uses[end].triangle];
            if (tri.hasNormal) normals.push_back(tri.normal);
            ++end;
        }
        // One normal means a border. Two normals mean a fold, kept when |dot| is below the limit:
        // at 30 degrees the limit is 0.866, so faces at 90 degrees (dot 0) are kept and faces at
        // 20 degrees (0.94) are not. Because of fabs, neighbours with opposite winding on a flat
        // surface do not count as a fold. Edges with no normal, or with three or more, are left
        // out.
        if (normals.size() == 1 || (normals.size() == 2 && std::fabs(DotWide(normals[0], normals[1])) < c)) {
            selected.emplace_back(uses[i].from, uses[i].to);
        }
        i = end;
    }
    return selected;
}

void RemoveFromList(std::vector<int32_t>& list, int32_t position)
{
    const auto it = std::find(list.begin(), list.end(), position);
    if (it != list.end()) list.erase(it);
}

// Links the selected edges into polylines. The indexed form (`useJunctions`)
// stops chains at junctions and continues with the last edge of a vertex's
// list; the triangle-list form prefers nearly horizontal edges instead.
template <typename VertexAt>
void LinkEdges(std::vector<EdgeFinderEdge>& edges, size_t vertexCount, const VertexAt& vertexAt,
               bool useJunctions, std::vector<CPolylinef>& closedLoops, std::vector<CPolylinef>& openChains)
{
    // lists[v] holds the positions of the edges at vertex v that are not yet used. Every edge is
    // entered at both of its ends.
    std::vector<std::vector<int32_t>> lists(vertexCount);
    for (size_t j = 0; j < edges.size(); ++j) {
        lists[static_cast<size_t>(edges[j].from)].push_back(static_cast<int32_t>(j));
        lists[static_cast<size_t>(edges[j].to)].push_back(static_cast<int32_t>(j));
        edges[j].visited = false;
    }
    auto listOf = [&lists](int32_t vertex) -> std::vector<int32_t>& {
        return lists[static_cast<size_t>(vertex)];
    };
    // Uses up an edge. Removing it from the lists of both ends keeps those lists free of visited
    // edges, which is why pick needs no visited test.
    auto take = [&](int32_t position) -> EdgeFinderEdge& {
        EdgeFinderEdge& e = edges[static_cast<size_t>(position)];
        TL_ASSERT(e.visited == 0);
        e.visited = true;
        RemoveFromList(listOf(e.from), position);
        RemoveFromList(listOf(e.to), position);
        return e;
    };

    std::vector<bool> junction(vertexCount, false);
    if (useJunctions) {
        // The flags are set from the full lists, before any edge is taken; counted later, a
        // junction would vanish as its edges are used up.
        for (size_t v = 0; v < vertexCount; ++v) junction[v] = lists[v].size() >= 3;
        for (size_t j = 0; j < edges.size(); ++j) {
            EdgeFinderEdge& e = edges[j];
            if (e.visited || !junction[static_cast<size_t>(e.from)] || !junction[static_cast<size_t>(e.to)])
                continue;
            // With a junction at both ends this edge cannot grow either way, so it is a finished
            // chain of two points.
            take(static_cast<int32_t>(j));
            openChains.emplace_back(vertexAt(e.from), vertexAt(e.to));
        }
    } else {
        for (EdgeFinderEdge& e : edges) {
            Pointf direction = vertexAt(e.from) - vertexAt(e.to);
            // An edge without a direction keeps the default weight of 1.0 and is treated as
            // vertical.
            if (direction.Normalize()) e.weight = std::fabs(direction.z);
        }
    }

    auto isJunction = [&junction](int32_t vertex) { return junction[static_cast<size_t>(vertex)]; };
    // This is cos(87 degrees), about 0.052, so edges within about 3 degrees of horizontal qualify.
    const double nearlyHorizontal = std::cos(1.5184364492350666);
    // Edges before the cursor are all visited: edges never become unvisited
    // and junction flags never change, so the indexed seed search can resume.
    size_t cursor = 0;

    for (;;) {
        int32_t seed = -1;
        if (useJunctions) {
            for (; cursor < edges.size(); ++cursor) {
                const EdgeFinderEdge& e = edges[cursor];
                if (!e.visited && !(isJunction(e.from) && isJunction(e.to))) {
                    seed = static_cast<int32_t>(cursor);
                    break;
                }
            }
        } else {
            // Prefers a nearly horizontal edge whose ends each have at most two unused edges,
            // where the way on is not ambiguous. If there is none, the second loop takes the first
            // unused edge, so nothing is left behind.
            for (size_t j = 0; j < edges.size() && seed < 0; ++j) {
                const EdgeFinderEdge& e = edges[j];
                if (!e.visited && listOf(e.from).size() <= 2 && listOf(e.to).size() <= 2 &&
                    e.weight <= nearlyHorizontal) {
                    seed = static_cast<int32_t>(j);
                }
            }
            for (size_t j = 0; j < edges.size() && seed < 0; ++j) {
                if (!edges[j].visited) seed = static_cast<int32_t>(j);
            }
        }
        if (seed < 0) break;

        std::deque<EdgeFinderEdge> chain;
        chain.push_back(take(seed));

        // Returns the position of the edge to continue with at a vertex, or -1 if the chain ends
        // there.
        auto pick = [&](int32_t vertex) -> int32_t {
            const std::vector<int32_t>& list = listOf(vertex);
            if (list.empty() || (useJunctions && isJunction(vertex))) return -1;
            // A vertex that is not a junction has at most two edges and one is already in the
            // chain, so at most one is left here.
            if (useJunctions) return list.back();
            int32_t best = -1;
            // Above the largest possible weight of 1.0, so the first edge is always accepted; on
            // equal weights the earlier one stays.
            double bestWeight = 2.0;
            for (int32_t position : list) {
                if (edges[static_cast<size_t>(position)].weight < bestWeight) {
                    best = position;
                    bestWeight = edges[static_cast<size_t>(position)].weight;
                }
            }
            return best;
        };

        // Grows the chain at the front as long as possible and turns to the back only when the
        // front is stuck. It ends when both ends meet, which makes a loop, or when neither end can
        // go on.
        while (chain.front().from != chain.back().to) {
            const int32_t frontVertex = chain.front().from;
            int32_t position = pick(frontVertex);
            if (position >= 0) {
                EdgeFinderEdge e = take(position);
                // Edges in the chain must run head to tail. With a chain 3 to 7, the stored edge
                // (3, 9) is flipped to run 9 to 3 and goes in front. Only the copy is flipped; the
                // stored edge keeps its sorted ends.
                if (e.from == frontVertex) std::swap(e.from, e.to);
                chain.push_front(e);
                continue;
            }
            const int32_t backVertex = chain.back().to;
            position = pick(backVertex);
            if (position < 0) break;
            EdgeFinderEdge e = take(position);
            if (e.to == backVertex) std::swap(e.from, e.to);
            chain.push_back(e);
        }

        CPolylinef polyline;
        polyline.Reserve(static_cast<int>(chain.size() + 1));
        for (const EdgeFinderEdge& e : chain) polyline.push_back(vertexAt(e.from));
        // A chain of n edges gives n + 1 points, so a closed loop repeats its first point at the
        // end: a square has five.
        polyline.push_back(vertexAt(chain.back().to));
        if (chain.front().from == chain.back().to) {
            closedLoops.push_back(std::move(polyline));
        } else {
            openChains.push_back(std::move(polyline));
        }
    }
}

} // namespace

// Uses the caller's indices as they are, so triangles share an edge only if they share both
// indices, not merely equal positions. Results are appended; the output vectors are not cleared.
void FindPolygonEdges(const std::vector<Point>& vertices, const std::vector<IndexTriangle>& triangles,
                      std::vector<CPolylinef>& closedLoops, std::vector<CPolylinef>& openChains,
                      double edgeAngle)
{
    if (vertices.empty() || triangles.empty()) return;

    const auto vertexCount = static_cast<int64_t>(vertices.size());
    std::vector<EdgeTriangle> usable;
    usable.reserve(triangles.size());
    for (const IndexTriangle& t : triangles) {
        TL_ASSERT(t.a >= 0 && t.a < vertexCount && t.b >= 0 && t.b < vertexCount && t.c >= 0 &&
                  t.c < vertexCount);
        // A repeated index would give an edge from a vertex to itself.
        if (t.a == t.b || t.b == t.c || t.a == t.c) continue;
        usable.push_back({t.a, t.b, t.c, t.GetNormal(vertices), true});
    }

    std::vector<EdgeFinderEdge> edges = SelectFeatureEdges(usable, edgeAngle);
    const auto vertexAt = [&vertices](int32_t i) { return Pointf(vertices[static_cast<size_t>(i)]); };
    LinkEdges(edges, vertices.size(), vertexAt, true, closedLoops, openChains);
}

// Takes loose triangles and first welds their corners into shared indices, without which no two
// triangles would have an edge in common. Results are appended here too.
void FindPolygonEdges(const std::vector<CFace2>& triangles, std::vector<CPolylinef>& closedLoops,
                      std::vector<CPolylinef>& openChains, double edgeAngle, double weldTolerance)
{
    if (triangles.empty()) return;

    const std::unique_ptr<VertexLookup, void (*)(VertexLookup*)> lookup(
        CreateVertexLookup(static_cast<float>(weldTolerance)), ReleaseVertexLookup);
    std::vector<EdgeTriangle> usable;
    usable.reserve(triangles.size());
    for (const CFace2& face : triangles) {
        const auto a = static_cast<int32_t>(lookup->Lookup(face[0]));
        const auto b = static_cast<int32_t>(lookup->Lookup(face[1]));
        const auto c = static_cast<int32_t>(lookup->Lookup(face[2]));
        if (a == b || b == c || a == c) continue;
        Pointf normal = face.Normal();
        // Unit length is needed because SelectFeatureEdges compares the dot product with a cosine.
        const bool hasNormal = normal.Normalize();
        usable.push_back({a, b, c, normal, hasNormal});
    }

    std::vector<EdgeFinderEdge> edges = SelectFeatureEdges(usable, edgeAngle);
    const size_t vertexCount = lookup->GetVertexCount();
    // Fetched after the last Lookup call, so no vertex is added while the pointer is in use.
    const float* coordinates = lookup->GetVertices();
    const auto vertexAt = [coordinates](int32_t i) {
        const float* v = coordinates + static_cast<size_t>(i) * 3;
        return Pointf(v[0], v[1], v[2]);
    };
    LinkEdges(edges, vertexCount, vertexAt, false, closedLoops, openChains);
}
