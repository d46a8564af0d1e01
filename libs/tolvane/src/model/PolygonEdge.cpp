/*
 * Provides polylines that carry an id and can be written to and read from JSON, the process-wide
 * settings of the edge search, and the joining of loose chains into longer chains and closed
 * loops. JoinChains welds the chain ends to vertex ids, so that ends meet when their ids are
 * equal, and merges records through Join until a pass changes nothing.
 */
#include "tolvane/model/PolygonEdge.h"

#include "camlib/paths/uid.h"
#include "tl/core/json_archive.h"
#include "tl/core/json_value.h"
#include "tl/mesh/VertexHash.h"

#include <atomic>
#include <cmath>
#include <utility>

namespace {

constexpr int kReadingArchive = 1;

// The settings are atomic, so they can be changed while another thread reads them; each is read by
// itself, not as a consistent set.
std::atomic<double> g_edgeAngle{20.0};
std::atomic<bool> g_findEdges{true};
std::atomic<std::uint32_t> g_triangleLimit{1500000};
std::atomic<int> g_chainSerial{0};

bool IsFinitePoint(const Pointf& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool AllFinite(const CPolylinef& points)
{
    for (int i = 0; i < points.Size(); ++i)
        if (!IsFinitePoint(points[i])) return false;
    return true;
}

// One chain during joining, with the vertex ids of its two ends. A used record has given its
// points to another chain or to a loop; a done record is an open chain set aside from matching.
// Both are skipped from then on, but only done and untouched records end up in the result.
struct ChainRecord
{
    int startId = 0;
    int endId = 0;
    int serial = 0;
    bool used = false;
    bool done = false;
    CPolylinef points;
};

CPolylinef Reversed(CPolylinef points)
{
    points.Reverse();
    return points;
}

CPolylinef Joined(const CPolylinef& front, const CPolylinef& back)
{
    CPolylinef result = front;
    result += back;
    return result;
}

// Merges `o` into `r` when they share an end; returns the vertex id of r's
// moved end, or -1 when they do not meet.
int Join(ChainRecord& r, ChainRecord& o)
{
    // The four cases keep r's points running from startId to endId, reversing o where needed. With
    // r from 1 to 2 and o from 3 to 2, o is appended backwards, r then runs from 1 to 3, and 3 is
    // returned.
    int reported = -1;
    if (o.startId == r.endId) {
        r.points += o.points;
        r.endId = reported = o.endId;
    } else if (o.endId == r.endId) {
        r.points += Reversed(o.points);
        r.endId = reported = o.startId;
    } else if (o.endId == r.startId) {
        r.points = Joined(o.points, r.points);
        r.startId = reported = o.startId;
    } else if (o.startId == r.startId) {
        r.points = Joined(Reversed(o.points), r.points);
        r.startId = reported = o.endId;
    } else {
        return -1;
    }
    o.used = true;
    return reported;
}

} // namespace

PolygonEdge::PolygonEdge() : id(MakeUid("PGEDGE")) {}

PolygonEdge::PolygonEdge(const CPolylinef& points) : CPolylinef(points), id(MakeUid("PGEDGE")) {}

bool PolygonEdge::Serialize(int direction, json_value& node)
{
    if (direction != kReadingArchive) {
        node.set_object();
        CPolylinef points = *this;
        node["polyline"].serialize(direction, points);
        node["uuid"].serialize(direction, id);
        return true;
    }
    if (!node.is_object()) return false;
    CPolylinef points;
    std::string readId;
    try {
        if (!node["polyline"].serialize(direction, points)) return false;
    } catch (const json_archive_error&) {
        return false;
    }
    if (!AllFinite(points)) return false;
    if (!node["uuid"].serialize(direction, readId)) return false;
    // Only the polyline part is assigned here, and only after both values were read and the points
    // found finite, so a failed read leaves the edge as it was.
    static_cast<CPolylinef&>(*this) = std::move(points);
    id = std::move(readId);
    return true;
}

PolygonEdgeListPtr MakeEdgeList()
{
    return std::make_shared<PolygonEdgeList>();
}

bool SerializeEdgeList(int direction, json_value& node, PolygonEdgeList& edges)
{
    if (direction != kReadingArchive) {
        node.serialize_array(direction);
        for (PolygonEdge& edge : edges) {
            auto item = std::make_unique<json_value>();
            edge.Serialize(direction, *item);
            node.push_back(std::move(item));
        }
        return true;
    }
    if (!node.is_array()) return false;
    // The old content is gone from here on. When an item fails, the list keeps the edges read
    // before it.
    edges.clear();
    for (int i = 0; i < node.size(); ++i) {
        PolygonEdge edge;
        if (!edge.Serialize(direction, node.item(i))) return false;
        edges.push_back(std::move(edge));
    }
    return true;
}

void SetPolygonEdgeAngle(double degrees)
{
    g_edgeAngle = degrees;
}

double GetPolygonEdgeAngle()
{
    return g_edgeAngle;
}

void SetFindPolygonEdges(bool on)
{
    g_findEdges = on;
}

bool GetFindPolygonEdges()
{
    return g_findEdges;
}

void SetPolygonEdgeTriangleLimit(std::uint32_t limit)
{
    g_triangleLimit = limit;
}

std::uint32_t GetPolygonEdgeTriangleLimit()
{
    return g_triangleLimit;
}

void JoinChains(std::vector<CPolylinef>& chains, std::vector<CPolylinef>& loops)
{
    // Empty chains must go first, because the front and back point of each chain are read below.
    std::erase_if(chains, [](const CPolylinef& c) { return c.Size() == 0; });
    VertexHash hash(0.01, 5000);
    RemoveDuplicatePolylines3D(chains, 0.01);

    // Each chain brings at most two new vertex ids from a fresh hash, so two slots per chain are
    // enough.
    std::vector<int> counts(2 * chains.size(), 0);
    std::vector<ChainRecord> records;
    records.reserve(chains.size());
    for (const CPolylinef& chain : chains) {
        ChainRecord r;
        r.startId = hash.FindOrAdd(Point(chain.Front()));
        r.endId = hash.FindOrAdd(Point(chain.Back()));
        r.serial = ++g_chainSerial;
        r.points = chain;
        ++counts[static_cast<std::size_t>(r.startId)];
        ++counts[static_cast<std::size_t>(r.endId)];
        records.push_back(std::move(r));
    }
    auto count = [&counts](int vertex) -> int& { return counts[static_cast<std::size_t>(vertex)]; };

    bool changed = true;
    // Each change retires a record, either merged into another or set aside as done, so the passes
    // come to an end.
    while (changed) {
        changed = false;
        for (ChainRecord& r : records) {
            if (r.used || r.done) continue;
            if (r.startId == r.endId) {
                loops.push_back(r.points);
                r.used = true;
                --count(r.endId);
                --count(r.startId);
                continue;
            }
            if (count(r.startId) == 1 && count(r.endId) == 1) {
                r.done = true;
                --count(r.startId);
                --count(r.endId);
                changed = true;
                continue;
            }
            for (ChainRecord& o : records) {
                if (o.used || o.done || o.serial == r.serial) continue;
                const int reported = Join(r, o);
                if (reported >= 0) {
                    count(reported) -= 2;
                    // A merge asks for another pass because the chain may have closed, which is
                    // tested only at the top of the loop body. A chain from 1 to 2 joined with one
                    // from 2 to 1 now runs from 1 to 1 and becomes a loop in the next pass.
                    changed = true;
                    break;
                }
            }
        }
    }

    // The input list is replaced by the chains that stayed open, while loops are appended to what
    // the caller passed in.
    chains.clear();
    for (ChainRecord& r : records) {
        if (r.used) continue;
        r.points.Simplify(1e-8);
        chains.push_back(std::move(r.points));
    }
}
