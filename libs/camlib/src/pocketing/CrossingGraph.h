#pragma once
// The crossing graph of scan lines and outlines shared by the two zig-zag
// clearing routines. Each routine has its own node and scan-line types with
// the same members; the building and walking of the graph exist only here.

#include "tl/core/assert.h"
#include "tl/core/log.h"
#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <vector>

namespace crossing_graph {

template <class Node>
using List = std::list<std::shared_ptr<Node>>;

// A copy simplified at 1e-8 and turned clockwise or counter-clockwise.
inline CPolyline OrientedCopy(const CPolyline& polyline, bool clockwise)
{
    CPolyline copy = polyline;
    copy.Simplify(1e-8);
    const int orientation = copy.GetOrientation();
    if (clockwise ? orientation > 0 : orientation < 0) copy.Reverse();
    return copy;
}

// One point node per outline point, placed by `place` (a point to its
// position in the working frame); extends `box` by every placed point.
// Returns the number of nodes of outlines that do not run clockwise.
template <class Node, class Place>
std::size_t MakeOutlineLists(const std::vector<CPolyline>& polylines, Place place,
                             std::vector<List<Node>>& lists, tl::Bounds& box)
{
    std::size_t outerNodes = 0;
    lists.reserve(polylines.size());
    for (const CPolyline& polyline : polylines) {
        List<Node>& list = lists.emplace_back();
        for (int i = 0; i < polyline.Size(); ++i) {
            auto node = std::make_shared<Node>();
            node->position = place(polyline[i]);
            box.Extend(node->position);
            list.push_back(std::move(node));
        }
        if (polyline.GetOrientation() >= 0) outerNodes += list.size();
    }
    return outerNodes;
}

// One unit of margin in X and Y, none in Z.
inline void GrowBox(tl::Bounds& box)
{
    box.Extend(box.GetMax() + Point(1, 1, 0));
    box.Extend(box.GetMin() - Point(1, 1, 0));
}

template <class Node>
List<Node> MakeLine(const Point& from, const Point& to)
{
    auto first = std::make_shared<Node>();
    first->position = from;
    auto last = std::make_shared<Node>();
    last->position = to;
    return {first, last};
}

// Scan lines in pairs from `base` across the box along `step`: line A runs
// along `run`, line B one stepover further back against it. `limit` is
// tested once per pair, so the last line B may lie beyond the box. A step
// that is not positive lays nothing, as it could never reach the limit, and
// neither does one that would need more than a million lines (an error is
// logged): such a step is no machining request, and the lines alone would
// exhaust the memory.
constexpr double kMaxScanLines = 1e6;

template <class Node>
std::vector<List<Node>> LayLines(const Point& base, const Point& step, const Point& run, double limit,
                                 double offset, double stepover)
{
    std::vector<List<Node>> lines;
    if (!(stepover > 0.0)) return lines;
    if (!((limit - offset) / stepover <= kMaxScanLines)) {
        logError(fmt::format("Zig-zag clearing: a stepover of {} across {} needs more than a million passes; "
                             "nothing is cleared",
                             stepover, limit - offset));
        return lines;
    }
    while (limit > offset) {
        const Point a = base + step * offset;
        lines.push_back(MakeLine<Node>(a, a + run));
        offset += stepover;
        const Point b = base + step * offset;
        lines.push_back(MakeLine<Node>(b + run, b));
        offset += stepover;
    }
    return lines;
}

template <class Node>
void NumberPoints(List<Node>& list)
{
    std::int32_t count = 0;
    for (auto it = list.begin(); it != list.end(); ++it) {
        Node& node = **it;
        node.owner = &list;
        node.self = it;
        if (!node.crossing) node.index = count++;
    }
}

// std::list::sort is stable and relinks nodes without moving them, so the
// stored positions stay valid.
template <class Node>
void SortNodes(List<Node>& list)
{
    list.sort([](const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b) {
        if (a->index != b->index) return a->index < b->index;
        return a->param < b->param;
    });
}

template <class Node>
typename List<Node>::iterator NextPoint(List<Node>& list, typename List<Node>::iterator it)
{
    do {
        ++it;
        if (it == list.end()) it = list.begin();
    } while ((*it)->crossing);
    return it;
}

template <class Node>
typename List<Node>::iterator PrevPoint(List<Node>& list, typename List<Node>::iterator it)
{
    do {
        if (it == list.begin()) it = list.end();
        --it;
    } while ((*it)->crossing);
    return it;
}

// The crossing, if any, of the outline segment from point `it` to the next
// point `nextIt` (`prevIt` is the point before) with `line`, as described at
// InsertCrossings. The outline's crossing node goes before `insertAt`;
// `nextPoint` steps from a point to the point after it. Returns whether a
// crossing was made.
template <class Node, class Scan, class NextPoint>
bool InsertCrossingAt(List<Node>& outline, List<Node>& line, const Scan& scan,
                      typename List<Node>::iterator it, typename List<Node>::iterator prevIt,
                      typename List<Node>::iterator nextIt, typename List<Node>::iterator insertAt,
                      NextPoint nextPoint)
{
    Node& p = **it;
    const Point& pos = p.position;
    const Point& next = (*nextIt)->position;
    const Point& prev = (*prevIt)->position;
    const bool onP = scan.IsOn(pos), onN = scan.IsOn(next), onPr = scan.IsOn(prev);
    if (onP && onN && onPr) return false;
    if (onP && !onN && !onPr && !scan.Crosses(next, prev)) return false;

    const auto lineLast = std::prev(line.end());
    const std::int32_t lineIndex = line.front()->index;
    if (!onP || p.partner) {
        double t = 0.0, s = 0.0;
        Point q;
        if (!scan.Intersect(pos, next, t, s, q)) return false;
        auto onLine = std::make_shared<Node>();
        auto onOutline = std::make_shared<Node>();
        onLine->crossing = onOutline->crossing = true;
        onLine->position = onOutline->position = q;
        onLine->param = s;
        onLine->index = lineIndex;
        onLine->owner = &line;
        onLine->partner = onOutline.get();
        onOutline->param = t;
        onOutline->index = p.index;
        onOutline->owner = &outline;
        onOutline->partner = onLine.get();
        const auto tpIt = line.insert(lineLast, onLine);
        const auto olIt = outline.insert(insertAt, onOutline);
        onLine->self = tpIt;
        onOutline->self = olIt;
        TL_ASSERT_MSG((*tpIt)->position == (*olIt)->position, "**tpIt == **olIt");
        return true;
    }
    // A run of vertices lying on the line (an edge along it, or a repeated
    // closing point) crosses it at most once: at its first vertex, and only
    // when the outline leaves on the other side. A crossing at each end
    // would break the in-out pairing along the line and send a pass across
    // material.
    if (onPr) return false;
    if (onN) {
        auto after = nextIt;
        while (scan.IsOn((*after)->position)) after = nextPoint(after);
        if (!scan.Crosses(prev, (*after)->position)) return false;
    }
    auto vertex = std::make_shared<Node>();
    vertex->crossing = true;
    vertex->position = pos;
    vertex->param = scan.Param(pos);
    vertex->index = lineIndex;
    vertex->owner = &line;
    vertex->partner = &p;
    p.partner = vertex.get();
    vertex->self = line.insert(lineLast, vertex);
    return true;
}

template <class Node, class Scan>
int InsertCrossings(List<Node>& outline, List<Node>& line, const Scan& scan)
{
    if (line.size() < 2 || outline.size() < 3) return 0;
    const auto nextPoint = [&outline](typename List<Node>::iterator it) {
        return NextPoint<Node>(outline, it);
    };
    int count = 0;
    for (auto it = outline.begin(); it != outline.end(); ++it) {
        if ((*it)->crossing) continue;
        const auto nextIt = nextPoint(it);
        if (InsertCrossingAt<Node>(outline, line, scan, it, PrevPoint<Node>(outline, it), nextIt, nextIt,
                                   nextPoint))
            ++count;
    }
    return count;
}

// Crossings are tested in chunks of this many segment and scan-line pairs;
// cancel is checked once per chunk.
constexpr std::size_t kCrossingChunk = 4096;

// Builds every crossing of every outline with every scan line, the outlines
// in order and each outline's segments in order; `makeScan` turns a line's
// two end points into its scan-line record, whose `Across` gives a point's
// coordinate across the lines. Each segment is tested only against the
// lines within its extent across them, so the work grows with the number of
// segments and crossings rather than with their product. `step` is called
// once per chunk of tests, after `setChunks` has been given the number of
// chunks; when it returns false the build stops and returns false, leaving
// the graph incomplete. Lines must be laid in order across the area, as
// LayLines lays them.
template <class Node, class MakeScan, class SetChunks, class Step>
bool BuildCrossings(std::vector<List<Node>>& outlines, std::vector<List<Node>>& lines, MakeScan makeScan,
                    SetChunks setChunks, Step step)
{
    using Iterator = typename List<Node>::iterator;
    using Scan = decltype(makeScan(Point(), Point()));
    if (outlines.empty()) return true;

    std::vector<Scan> scans;
    std::vector<double> levels;
    scans.reserve(lines.size());
    levels.reserve(lines.size());
    double tolerance = 0.0;
    for (auto& line : lines) {
        NumberPoints<Node>(line);
        scans.push_back(makeScan(line.front()->position, line.back()->position));
        levels.push_back(scans.back().Across(scans.back().start));
        tolerance = std::max(tolerance, scans.back().tolerance);
    }
    TL_ASSERT_MSG(std::is_sorted(levels.begin(), levels.end()), "scan lines laid in order");

    // The point nodes of every outline in order, and for each segment the
    // range of lines within its extent. A margin far above rounding keeps
    // every line that the tests could count as touching the segment.
    std::vector<std::vector<Iterator>> points(outlines.size());
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> ranges(outlines.size());
    std::size_t tests = 0;
    for (std::size_t o = 0; o < outlines.size(); ++o) {
        NumberPoints<Node>(outlines[o]);
        for (auto it = outlines[o].begin(); it != outlines[o].end(); ++it)
            if (!(*it)->crossing) points[o].push_back(it);
        const std::size_t n = points[o].size();
        if (n < 3 || lines.empty()) continue;
        for (std::size_t k = 0; k < n; ++k) {
            const double a = scans.front().Across((*points[o][k])->position);
            const double b = scans.front().Across((*points[o][(k + 1) % n])->position);
            const double margin = tolerance + 1e-9 * (1.0 + std::fabs(a) + std::fabs(b));
            const auto first = std::lower_bound(levels.begin(), levels.end(), std::min(a, b) - margin);
            const auto last = std::upper_bound(first, levels.end(), std::max(a, b) + margin);
            ranges[o].emplace_back(first - levels.begin(), last - levels.begin());
            tests += static_cast<std::size_t>(last - first);
        }
    }
    setChunks(tests / kCrossingChunk + 1);

    std::size_t done = 0;
    for (std::size_t o = 0; o < outlines.size(); ++o) {
        List<Node>& outline = outlines[o];
        const std::vector<Iterator>& pts = points[o];
        const std::size_t n = pts.size();
        const auto nextPoint = [&outline](Iterator it) { return NextPoint<Node>(outline, it); };
        for (std::size_t k = 0; k < ranges[o].size(); ++k) {
            const Iterator nextIt = pts[(k + 1) % n];
            for (std::size_t j = ranges[o][k].first; j < ranges[o][k].second; ++j) {
                if (++done % kCrossingChunk == 0 && !step()) return false;
                // The closing segment's crossings go to the front, newest
                // first, where sorting alone would have left them.
                const Iterator insertAt = k + 1 == n ? outline.begin() : nextIt;
                InsertCrossingAt<Node>(outline, lines[j], scans[j], pts[k], pts[(k + n - 1) % n], nextIt,
                                       insertAt, nextPoint);
            }
        }
        SortNodes<Node>(outline);
        NumberPoints<Node>(outline);
    }
    for (std::size_t j = 0; j < lines.size(); ++j) {
        SortNodes<Node>(lines[j]);
        for (auto& node : lines[j]) {
            node->onScanLine = true;
            node->forward = j % 2 == 0;
        }
        NumberPoints<Node>(lines[j]);
    }
    return step();
}

// Scan lines end at their end nodes; outlines wrap around.
template <class Node>
bool StepAlong(List<Node>& list, typename List<Node>::iterator& it, bool forward, bool cyclic)
{
    if (forward) {
        ++it;
        if (it == list.end()) {
            if (!cyclic) return false;
            it = list.begin();
        }
    } else {
        if (it == list.begin()) {
            if (!cyclic) return false;
            it = list.end();
        }
        --it;
    }
    return true;
}

// Walks the graph into `paths`. `onStep` is called once when a path starts
// and once for every node reached. A walk that yields a single point is
// dropped, and the search goes on with the next unvisited crossing: ending
// there would leave the rest of the area uncut.
template <class Node, class OnStep>
void Walk(std::vector<List<Node>>& lines, std::vector<CPolyline>& paths, OnStep onStep)
{
    // Nodes only ever become visited, so the search for the next start can
    // resume where the previous one stopped.
    std::size_t lineIndex = 0;
    typename List<Node>::iterator cursor;
    if (!lines.empty()) cursor = lines[0].begin();
    CPolyline segment;
    for (;;) {
        Node* start = nullptr;
        while (lineIndex < lines.size()) {
            if (cursor == lines[lineIndex].end()) {
                if (++lineIndex < lines.size()) cursor = lines[lineIndex].begin();
                continue;
            }
            Node& candidate = **cursor;
            if (candidate.crossing && !candidate.visited) {
                start = &candidate;
                break;
            }
            ++cursor;
        }
        if (!start) return;

        onStep();
        CPolyline path;
        path.push_back(start->position);
        bool direction = start->forward;
        Node* current = start;
        for (;;) {
            current->visited = true;
            if (current->partner) current->partner->visited = true;
            if (current->onScanLine) direction = current->forward;
            const bool forward = current->onScanLine || direction;
            const bool cyclic = !current->onScanLine;
            auto& list = *current->owner;
            auto it = current->self;
            segment.Clear();
            Node* reached = nullptr;
            while (StepAlong<Node>(list, it, forward, cyclic)) {
                onStep();
                Node& node = **it;
                segment.push_back(node.position);
                if (node.partner) {
                    reached = &node;
                    break;
                }
            }
            if (!reached || reached->visited) break;
            path.Append(segment);
            current = reached->partner;
        }
        if (path.Size() > 1) paths.push_back(std::move(path));
    }
}

} // namespace crossing_graph
