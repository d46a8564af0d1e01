/*
 * Clears pockets with nested offset rings that are joined into continuous paths. Run XORs the
 * cleaned contours into areas with holes, hands each area to OffsetRings and orders the paths that
 * come back. OffsetRings insets breadth first and builds a tree of ring_node objects, one level
 * per inset; Link then works from the leaves outward and chains inner rings to near rings one
 * level up. Each node keeps its loops in two forms, integer paths for the next offset and
 * polylines for the output.
 */
#include "camlib/pocketing/OffsetPocket.h"

#include "camlib/paths/order_paths.h"
#include "camlib/pocketing/pocketsort2.h"
#include "tl/core/log.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/clipper_poly2.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace {

constexpr double kPocketClipperScale = 1000.0;
constexpr double kCleanDistance = 1.415;
constexpr double kSimplifyTolerance = 0.001;
constexpr double kInsertTolerance = 0.001;
constexpr double kLinkDistanceFactor = 1.5;
// Rings are linked and released depth first, one stack frame or more per
// ring; deeper nests than this are refused rather than risking the stack.
constexpr int kMaxRingLevels = 5000;

// The enclosed area of a region (outer positive, holes negative; scaled
// units squared).
double RegionArea(const ClipperLib::Paths& paths)
{
    double area = 0.0;
    for (const auto& p : paths) area += ClipperLib::Area(p);
    return area;
}

// Clipper's areas are signed, so holes in the tree subtract and the sum can be compared with
// RegionArea.
double TreeArea(const ClipperLib::PolyTree& tree)
{
    double area = 0.0;
    for (const ClipperLib::PolyNode* node = tree.GetFirst(); node != nullptr; node = node->GetNext())
        area += ClipperLib::Area(node->Contour);
    return area;
}

void OrientPath(ClipperLib::Path& path, bool positive)
{
    if (ClipperLib::Orientation(path) != positive) ClipperLib::ReversePath(path);
}

ClipperLib::Paths GroupPaths(const ClipperLib::PolyNode& node)
{
    ClipperLib::Paths out;
    out.push_back(node.Contour);
    OrientPath(out.back(), true);
    for (const ClipperLib::PolyNode* hole : node.Childs) {
        out.push_back(hole->Contour);
        OrientPath(out.back(), false);
    }
    return out;
}

// Reversal flips each ring but keeps the order of the chain. The rings are closed, so their start
// and end points stay put and the links between them stay short.
CPolyline2d JoinChain(const std::vector<CPolyline2d>& chain, bool reverse)
{
    CPolyline2d joined;
    for (const CPolyline2d& p : chain) {
        if (reverse) {
            CPolyline2d r = p;
            r.Reverse();
            joined.Append(r);
        } else {
            joined.Append(p);
        }
    }
    return joined;
}

void EmitRingPaths(const std::vector<std::shared_ptr<ring_node>>& rings, bool reverse,
                   std::vector<CPolyline2d>& out)
{
    for (const auto& ring : rings) {
        if (!ring->outers.empty()) out.push_back(JoinChain(ring->outers, reverse));
        for (const auto& chain : ring->holes)
            if (!chain.empty()) out.push_back(JoinChain(chain, reverse));
    }
}

// Turns an outer node and its direct holes into one ring. Areas inside a hole become further
// children of the same parent, not of this ring, because they stem from the same offset.
void AddRingNodes(const ClipperLib::PolyNode& node, const std::shared_ptr<ring_node>& parent,
                  std::deque<std::shared_ptr<ring_node>>& queue)
{
    auto ring = std::make_shared<ring_node>(node.Contour);
    for (const ClipperLib::PolyNode* hole : node.Childs) ring->AddPath(hole->Contour);
    ring->level = parent->level + 1;
    parent->children.push_back(ring);
    queue.push_back(ring);
    for (const ClipperLib::PolyNode* hole : node.Childs)
        for (const ClipperLib::PolyNode* inner : hole->Childs) AddRingNodes(*inner, parent, queue);
}

void RemoveEmptyChains(std::vector<std::vector<CPolyline2d>>& chains)
{
    std::erase_if(chains, [](const std::vector<CPolyline2d>& c) { return c.empty(); });
}

bool Usable(const OffsetPocketSettings& s)
{
    return std::isfinite(s.firstOffset) && std::isfinite(s.stepover) && std::isfinite(s.tolerance) &&
           s.stepover > 0.0;
}

} // namespace

ring_node::ring_node(const ClipperLib::Path& path)
{
    AddPath(path);
}

ring_node::ring_node(const ClipperLib::Paths& paths_)
{
    for (const auto& p : paths_) AddPath(p);
}

// Stores the cleaned integer path for the next inset and a closed polyline for output. A loop left
// with two points or fewer is dropped, so a node can end up with no paths. Outers share one chain,
// while each hole starts a chain of its own.
void ring_node::AddPath(const ClipperLib::Path& path)
{
    ClipperLib::Path cleaned;
    ClipperLib::CleanPolygon(path, cleaned, kCleanDistance);
    if (cleaned.size() <= 2) return;
    paths.push_back(cleaned);
    CPolyline2d poly = ToPolyline2d(cleaned, true);
    poly.Simplify(kSimplifyTolerance);
    poly.Close();
    if (ClipperLib::Orientation(path)) {
        poly.MakeCW();
        outers.push_back(std::move(poly));
    } else {
        poly.MakeCCW();
        holes.push_back({std::move(poly)});
    }
}

// Moves the start of a closed ring to the vertex with the smallest corner sine: 1 for a right
// angle, about 0.71 for 135 degrees, 0 for a straight run.
void StartAtFlattestVertex(CPolyline2d& polyline)
{
    if (polyline.Size() < 3 || !(polyline.Front() == polyline.Back())) return;
    auto& pts = polyline.GetPoints();
    // The repeated closing point has to go first, or rotating the start would leave a duplicate in
    // the middle; Close puts it back.
    pts.pop_back();
    const int n = static_cast<int>(pts.size());
    int best = 1 % n;
    double bestValue = std::numeric_limits<double>::infinity();
    for (int step = 0; step < n; ++step) {
        const int v = (step + 1) % n;
        const Point2d& p = pts[static_cast<std::size_t>(v)];
        const Point2d u = pts[static_cast<std::size_t>((v + n - 1) % n)] - p;
        const Point2d w = pts[static_cast<std::size_t>((v + 1) % n)] - p;
        const double value = std::fabs(u.Cross(w)) / (u.Length() * w.Length());
        // A tie keeps the vertex met first, counting from index 1. A zero-length edge gives NaN,
        // which loses the comparison.
        if (value < bestValue) {
            bestValue = value;
            best = v;
        }
    }
    polyline.SetStartIndex(best);
    polyline.Close();
}

// Puts chain in front of the single ring in target, so the path runs the chain and then steps over
// to the ring. The ring gets a vertex at its closest point to the chain's end and is rotated to
// start there. Target changes only on success, and one that already holds two rings is refused.
// The chain is copied, so callers must clear theirs after a true result or it would be output
// twice.
bool LinkChain(std::vector<CPolyline2d>& target, const std::vector<CPolyline2d>& chain, double x)
{
    if (target.size() != 1 || chain.empty() || chain.back().Size() == 0) return false;
    const Point2d end = chain.back().Back();
    CPolyline2d ring = target.front();
    Point2d closest;
    double distance = 0.0;
    const double fraction = ring.ClosestPoint(end, closest, distance);
    if (fraction < 0.0 || !(distance < x)) return false;
    const int index = ring.InsertAtFraction(fraction, kInsertTolerance);
    if (index < 0) return false;
    ring.SetStartIndex(index);
    ring.Close();
    std::vector<CPolyline2d> linked = chain;
    linked.push_back(std::move(ring));
    target.swap(linked);
    return true;
}

// Children are linked before their parent, so a child's chain already ends with the child's own
// ring, and that end is measured against the parent. Chains that find no partner go to out with
// their child and become separate paths.
void ring_node::Link(std::vector<std::shared_ptr<ring_node>>& out, double x)
{
    if (children.empty()) {
        for (auto& o : outers) StartAtFlattestVertex(o);
        for (auto& chain : holes)
            for (auto& p : chain) StartAtFlattestVertex(p);
        // A leaf can still run one hole loop into its outer loop when they lie within x. The break
        // must follow the erase, which invalidates this loop's iterators.
        for (auto& chain : holes) {
            if (LinkChain(outers, chain, x)) {
                chain.clear();
                RemoveEmptyChains(holes);
                break;
            }
        }
        return;
    }

    for (auto& child : children) child->Link(out, x);
    for (auto& child : children) {
        if (LinkChain(outers, child->outers, x)) {
            child->outers.clear();
            break;
        }
    }
    // Each hole takes at most one hole chain; clearing the taken chain keeps the next hole from
    // claiming it too.
    for (auto& hole : holes) {
        bool linked = false;
        for (auto& child : children) {
            for (auto& chain : child->holes) {
                if (LinkChain(hole, chain, x)) {
                    chain.clear();
                    linked = true;
                    break;
                }
            }
            if (linked) break;
        }
    }
    for (auto& child : children) {
        RemoveEmptyChains(child->holes);
        if (!child->outers.empty() || !child->holes.empty()) out.push_back(child);
    }
    children.clear();
}

// Returns false when cancelled or when the ring limit is hit; out is untouched then, because paths
// are emitted at the very end. An empty group or a stepover that is not positive counts as success
// without output.
bool OffsetRings(const ClipperLib::Paths& group, double firstOffset, double stepover, double tolerance,
                 bool reverse, std::vector<CPolyline2d>& out, const tl::progress* cancel)
{
    if (!(stepover > 0.0)) return true;
    // A step below one unit of the polygon layer rounds to no offset at all.
    const double step = std::max(stepover, 1.0 / kPocketClipperScale);
    double d = firstOffset;
    // A first offset smaller than the step may still fit where a full step leaves nothing. With
    // stepover 4 and first offset 2, a strip 10 wide shrinks to 6; the step of 4 then vanishes,
    // the retry by 2 leaves 2, and after that both fail and the branch ends.
    const bool retry = firstOffset > 0.0 && firstOffset < step;

    auto root = std::make_shared<ring_node>(group);
    root->level = 0;
    if (root->paths.empty()) return true;

    std::deque<std::shared_ptr<ring_node>> queue{root};
    while (!queue.empty()) {
        if (cancel && cancel->is_killed()) return false;
        const std::shared_ptr<ring_node> ring = queue.front();
        queue.pop_front();
        if (ring->level >= kMaxRingLevels) {
            logError(fmt::format("Offset pocket: a stepover of {} needs more than {} rings; the pocket is "
                                 "not cleared",
                                 stepover, kMaxRingLevels));
            return false;
        }
        ClipperLib::ClipperOffset offset(2.0, 0.25);
        offset.ArcTolerance = tolerance / 6.0 * kPocketClipperScale;
        offset.AddPaths(ring->paths, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        ClipperLib::PolyTree tree;
        // A first offset of zero or less need not lose area, so the repeat test below applies to
        // insets alone.
        const bool inset = d > 0.0;
        offset.Execute(tree, -d * kPocketClipperScale);
        d = step;
        if (tree.Total() == 0) {
            if (!retry) continue;
            offset.Execute(tree, -firstOffset * kPocketClipperScale);
            if (tree.Total() == 0) continue;
        }
        // An inset that takes nothing away would repeat for ever.
        if (inset && !(TreeArea(tree) < RegionArea(ring->paths))) continue;
        for (const ClipperLib::PolyNode* node : tree.Childs) AddRingNodes(*node, ring, queue);
    }

    std::vector<std::shared_ptr<ring_node>> rings;
    // Neighbouring rings are one step apart: with a step of 2 a gap below 3 is bridged, but a ring
    // two steps away, at 4, is not.
    const double linkDistance = kLinkDistanceFactor * step;
    for (const auto& first : root->children) {
        if (first->outers.empty() || first->outers.front().Size() == 0) continue;
        rings.push_back(first);
        first->Link(rings, linkDistance);
    }
    EmitRingPaths(rings, reverse, out);
    return true;
}

OffsetPocket::OffsetPocket(const std::vector<CPolyline2d>& contours_)
    : progress(tl::make_progress()), contours(contours_)
{}

// Sets done on each way out. Results are appended to paths only after all groups have succeeded,
// so a failed or cancelled run leaves paths as it was.
bool OffsetPocket::Run()
{
    done = false;
    if (!progress) progress = tl::make_progress();
    if (!Usable(*this)) {
        done = true;
        return false;
    }
    progress->split(4);

    std::vector<CPolyline> cleaned;
    cleaned.reserve(contours.size());
    for (const CPolyline2d& c : contours) cleaned.emplace_back(c);
    CleanPocketContours(cleaned, progress->child(0));
    progress->child(0)->mark_complete();
    if (progress->is_killed()) {
        done = true;
        return false;
    }

    const auto addStep = progress->child(1);
    addStep->set_steps(static_cast<int>(cleaned.size()));
    ClipperLib::Clipper clipper;
    for (const CPolyline& c : cleaned) {
        ClipperLib::Path path = ToClipperPath(CPolyline2d(c));
        OrientPath(path, true);
        clipper.AddPath(path, ClipperLib::ptSubject, true);
        addStep->step();
    }
    addStep->finish();
    if (progress->is_killed()) {
        done = true;
        return false;
    }

    const auto combineStep = progress->child(2);
    combineStep->set_steps(1);
    ClipperLib::PolyTree tree;
    // Even-odd filling lets nesting decide: a 100 square holding a 40 square that holds a 20
    // square gives one area between the first two and a separate one inside the third.
    clipper.Execute(ClipperLib::ctXor, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    combineStep->finish();

    std::deque<const ClipperLib::PolyNode*> work(tree.Childs.begin(), tree.Childs.end());
    std::vector<ClipperLib::Paths> groupPaths;
    while (!work.empty()) {
        const ClipperLib::PolyNode* node = work.back();
        work.pop_back();
        groupPaths.push_back(GroupPaths(*node));
        for (const ClipperLib::PolyNode* hole : node->Childs) {
            if (hole->Childs.empty()) continue;
            logInfo("Island with {} pockets", hole->Childs.size());
            // Areas inside an island are pockets of their own, so they are queued as new groups
            // and not as holes of this one.
            work.insert(work.begin(), hole->Childs.begin(), hole->Childs.end());
        }
    }

    const auto ringStep = progress->child(3);
    ringStep->set_steps(static_cast<int>(groupPaths.size()));
    std::vector<std::vector<CPolyline2d>> groups;
    for (const ClipperLib::Paths& group : groupPaths) {
        std::vector<CPolyline2d> rings;
        // Rings are built with clockwise outers, so they are reversed when clockwiseOuters is off.
        if (!OffsetRings(group, firstOffset, stepover, tolerance, !clockwiseOuters, rings, progress.get())) {
            done = true;
            return false;
        }
        if (!rings.empty()) {
            cam::order_paths(rings, false);
            groups.push_back(std::move(rings));
        }
        ringStep->step();
        if (progress->is_killed()) {
            done = true;
            return false;
        }
    }
    ringStep->mark_complete();

    cam::order_paths(groups);
    for (auto& g : groups) paths.push_back(std::move(g));
    progress->mark_complete();
    done = true;
    return true;
}
