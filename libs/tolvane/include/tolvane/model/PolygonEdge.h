#pragma once
/// Edge polylines of mesh objects: the `PolygonEdge` record (a float polyline
/// with a unique id), the shared edge list a mesh object keeps, the three
/// process-wide settings of the polygon-edge finder, and the chain joiner that
/// merges open edge chains meeting end to end.
///
/// Thread rules: an edge and an edge list belong to one thread at a time. The
/// settings and the chain serial counter are process-wide; each is read and
/// written atomically, so any thread may read or set them.

#include "tl/geometry/Polyline.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class json_value;

/// One feature edge of a mesh object; coordinates in the object's frame.
class PolygonEdge : public CPolylinef
{
public:
    /// No points and a fresh id ("PGEDGE-" followed by a new uid).
    PolygonEdge();
    /// A copy of the points and a fresh id.
    explicit PolygonEdge(const CPolylinef& points);

    /// Two-way JSON step of one edge, {"polyline": [points], "uuid": id}:
    /// `direction` 1 reads `node`, any other value writes it. A read is true
    /// only when both members read; a false read leaves the edge unchanged
    /// (junk, non-numbers and non-finite coordinates included).
    bool Serialize(int direction, json_value& node);

    /// The unique id; copies keep it, a read takes the stored one.
    std::string id;
};

using PolygonEdgeList = std::vector<PolygonEdge>;
using PolygonEdgeListPtr = std::shared_ptr<PolygonEdgeList>;

/// A new, empty, shared edge list.
PolygonEdgeListPtr MakeEdgeList();

/// Two-way JSON step of an edge list as an array of edges. Writing writes
/// every edge in order. Reading needs an array; it empties `edges` and reads
/// the edges in order, stopping at the first that fails (false) and keeping
/// those read before it.
bool SerializeEdgeList(int direction, json_value& node, PolygonEdgeList& edges);

/// The fold angle in degrees handed to the polygon-edge finder (20 at start).
void SetPolygonEdgeAngle(double degrees);
double GetPolygonEdgeAngle();
/// The finder switch (on at start): off, no edges are searched.
void SetFindPolygonEdges(bool on);
bool GetFindPolygonEdges();
/// The triangle limit (1500000 at start): a mesh being built is searched
/// only when it has no more triangles than this; a mesh object read from a
/// job file only when it has fewer.
void SetPolygonEdgeTriangleLimit(std::uint32_t limit);
std::uint32_t GetPolygonEdgeTriangleLimit();

/// Merges open chains whose end points weld together (grid 0.01): chains
/// that close on themselves are appended to `loops` as they are; the chains
/// left open, each simplified with tolerance 1e-8, replace `chains`. Chains
/// within 0.01 of another chain are dropped first, and the result follows the
/// order of the smallest x of each chain's box. Every chain must have at
/// least one point. Coordinates must stay within the welding range (about
/// 2e7); chains with a non-finite or larger end point are kept unjoined.
void JoinChains(std::vector<CPolylinef>& chains, std::vector<CPolylinef>& loops);
