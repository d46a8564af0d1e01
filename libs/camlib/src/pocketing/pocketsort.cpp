/*
 * Turns contours and islands into pocket nodes, each holding an outline, its filled region,
 * islands and toolpaths. BuildPocketTree makes a flat forest: it reduces the input to largest
 * parts, lets ResolveIslands merge overlaps and cut contours back, then has AssignIslands attach
 * enclosed islands. MergeTrees intersects two forests pair by pair. InsertContours builds nested
 * trees instead, through pocket_node::InsertContour, and Insert files paths in them. The functions
 * that take a progress object accept null and stop early once it is killed.
 */
#include "camlib/pocketing/pocketsort.h"

#include "tl/core/log.h"
#include "tl/core/progress.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pocket_sort {

namespace {

// Pieces of at most this area (square scaled units) are slivers.
constexpr double kSliverArea = 2.0;

std::shared_ptr<tl::progress> OrPrivate(std::shared_ptr<tl::progress> progress)
{
    return progress ? std::move(progress) : tl::make_progress();
}

// Intersecting a region with itself drops whatever encloses no area, so a contour folded flat onto
// a line comes back empty.
bool HasArea(const CPolyline& polyline, const clipper_poly2& region)
{
    return polyline.Size() > 0 && !region.Intersection(region).IsEmpty();
}

// Hole loops are skipped, and results are added to what out already holds.
void AppendOuters(const clipper_poly2& region, std::vector<CPolyline>& out)
{
    CPolyline polyline;
    bool hole = false;
    for (int p = 0; p < region.Size(); ++p) {
        if (region.GetPolyline(p, polyline, hole) && !hole) out.push_back(polyline);
    }
}

enum class Relation
{
    Disjoint,
    Equal,
    Nested,
    Partial
};

// Equality is tested first so that identical regions cannot be reported as Nested, which covers
// containment in either direction.
Relation Relate(const clipper_poly2& a, const clipper_poly2& b)
{
    if (a.IsEqual(b)) return Relation::Equal;
    if (!a.Intersects(b)) return Relation::Disjoint;
    if (a.Contains(b) || b.Contains(a)) return Relation::Nested;
    return Relation::Partial;
}

} // namespace

pocket_node::pocket_node(const CPolyline& outlineIn) : outline(outlineIn), region(outlineIn) {}

pocket_node::pocket_node(const CPolyline& outlineIn, const std::vector<CPolyline>& islandsIn)
    : outline(outlineIn), region(outlineIn), islands(islandsIn)
{}

bool pocket_node::Encloses(const CPolyline& polyline) const
{
    for (int i = 0; i < polyline.Size(); ++i) {
        if (outline.WindingNumber(polyline[i]) == 0) return false;
    }
    return true;
}

// Children are asked before this node, so a path sinks through enclosing nodes and is stored once;
// among siblings the first match wins. False means nothing was stored.
bool pocket_node::Insert(const CPolyline& polyline)
{
    for (const pocket_ptr& child : children) {
        if (child->Encloses(polyline)) return child->Insert(polyline);
    }
    if (!Encloses(polyline)) return false;
    paths.push_back(polyline);
    return true;
}

bool pocket_node::Contains(const clipper_poly2& other) const
{
    return region.Contains(other);
}

// The region travels with the contour, so each level tests containment without rebuilding it and
// the adopting node can move it in. A false result leaves this subtree unchanged.
bool pocket_node::InsertContour(const CPolyline& contour, clipper_poly2 contourRegion)
{
    if (!Contains(contourRegion)) return false;
    bool taken = false;
    for (const pocket_ptr& child : children) {
        if (child->InsertContour(contour, contourRegion)) {
            taken = true;
            break;
        }
    }
    if (!taken) {
        auto node = std::make_shared<pocket_node>();
        node->outline = contour;
        node->region = std::move(contourRegion);
        children.push_back(std::move(node));
    }
    // The new child may enclose paths held here until now. All are taken out and inserted again;
    // Insert tries children first, so those inside the new contour move down and the others return
    // to this node.
    std::vector<CPolyline> old = std::move(paths);
    paths.clear();
    for (const CPolyline& p : old) {
        // Every path here was enclosed by this node before, so Insert takes
        // it; keeping a refused one guards against losing a toolpath.
        if (!Insert(p)) paths.push_back(p);
    }
    return true;
}

// A leaf gives 0 + 1 = 1; a node whose children have depths 1 and 2 gives 3.
int pocket_node::Depth() const
{
    int deepest = 0;
    for (const pocket_ptr& child : children) deepest = std::max(deepest, child->Depth());
    return deepest + 1;
}

pocket_ptr MakeNode(const CPolyline& outline)
{
    return std::make_shared<pocket_node>(outline);
}

pocket_ptr MakeNode(const CPolyline& outline, const std::vector<CPolyline>& islands)
{
    return std::make_shared<pocket_node>(outline, islands);
}

// The first pass drops duplicates, the second unites partial overlaps and leaves nested contours
// separate. Returns the number of entries dropped or absorbed; contours without area vanish
// uncounted. A kill returns 0, and the list may by then hold partial results.
int CleanContours(std::vector<CPolyline>& polylines, std::shared_ptr<tl::progress> progress)
{
    progress = OrPrivate(std::move(progress));
    int changes = 0;

    struct Entry
    {
        CPolyline polyline;
        clipper_poly2 region;
        tl::Bounds box;
        // Marks an absorbed entry instead of erasing it, which would shift the indices both loops
        // rely on.
        bool empty = false;
    };
    std::vector<Entry> entries;
    entries.reserve(polylines.size());
    for (const CPolyline& p : polylines) {
        if (progress->is_killed()) return 0;
        clipper_poly2 region(p);
        if (!HasArea(p, region)) continue;
        entries.push_back({p, std::move(region), p.GetBounds(), false});
    }

    polylines.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (progress->is_killed()) return 0;
        if (entries[i].empty) continue;
        for (std::size_t k = i + 1; k < entries.size(); ++k) {
            if (entries[k].empty || !entries[k].box.OverlapsXY(entries[i].box)) continue;
            if (entries[i].region.IsEqual(entries[k].region)) {
                entries[k].empty = true;
                ++changes;
            }
        }
        polylines.push_back(entries[i].polyline);
    }

    std::erase_if(entries, [](const Entry& e) { return e.empty; });
    for (Entry& e : entries) e.box = e.polyline.GetBounds();

    std::vector<CPolyline> result;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (progress->is_killed()) return 0;
        if (entries[i].empty) continue;
        clipper_poly2 s = entries[i].region;
        // The box grows with s, so a chain of overlaps (a with b, b with c)
        // ends as one outline even when a's own box does not reach c.
        tl::Bounds sBox = entries[i].box;
        bool covered = false;
        for (std::size_t k = 0; k < entries.size() && !covered; ++k) {
            // The box comparison is a cheap filter ahead of the polygon tests. Indices below i
            // come first, before s can have grown, so they are compared with the entry's own
            // region.
            if (k == i || entries[k].empty || !entries[k].box.OverlapsXY(sBox)) continue;
            const Relation relation = Relate(entries[k].region, s);
            if (relation == Relation::Disjoint || relation == Relation::Nested) continue;
            if (k < i) {
                // An earlier entry already written out overlaps this one:
                // when it was processed its grown region contained this
                // entry, so this entry is covered by what was written.
                covered = true;
            } else if (relation == Relation::Equal) {
                entries[k].empty = true;
                ++changes;
            } else {
                // With three entries where 0 partly overlaps 1 and 1 partly overlaps 2, s becomes
                // 0 with 1, then takes in 2: one outline is written and changes rises by 2.
                s = s.Union(entries[k].region);
                sBox.ExtendBounds(entries[k].box);
                entries[k].empty = true;
                ++changes;
            }
        }
        if (covered) {
            entries[i].empty = true;
            ++changes;
            continue;
        }
        AppendOuters(s, result);
    }
    polylines = std::move(result);
    progress->mark_complete();
    return changes;
}

// Both lists are cleaned, then islands that cross a contour's edge are cut from it. Contours are
// replaced only at the end, so a kill during the cutting leaves the cleaned but uncut list.
int ResolveIslands(std::vector<CPolyline>& contours, std::vector<CPolyline>& islands,
                   std::shared_ptr<tl::progress> progress)
{
    progress = OrPrivate(std::move(progress));
    progress->split(3);
    int changes = CleanContours(contours, progress->child(0));
    if (progress->is_killed()) return 0;
    changes += CleanContours(islands, progress->child(1));
    if (progress->is_killed()) return 0;

    std::vector<clipper_poly2> islandRegions;
    islandRegions.reserve(islands.size());
    for (const CPolyline& island : islands) islandRegions.emplace_back(island);

    const std::shared_ptr<tl::progress> resolve = progress->child(2);
    resolve->set_steps(static_cast<int>(contours.size()));
    std::vector<CPolyline> resolved;
    for (const CPolyline& contour : contours) {
        clipper_poly2 r(contour);
        for (const clipper_poly2& island : islandRegions) {
            if (!island.Intersects(r)) continue;
            // An island equal to the contour leaves nothing to pocket: r is emptied, AppendOuters
            // adds nothing, and the contour disappears.
            if (island.IsEqual(r)) {
                r.Clear();
                ++changes;
                break;
            }
            // An island inside the contour is left for AssignIslands; cutting it out here would
            // only make a hole that AppendOuters discards.
            if (island.Contains(r) || r.Contains(island)) continue;
            r = r.Difference(island);
            ++changes;
        }
        AppendOuters(r, resolved);
        if (!resolve->step() || progress->is_killed()) return 0;
    }
    progress->mark_complete();
    contours = std::move(resolved);
    return changes;
}

// Only islands wholly inside a node's region are attached, united first so that overlapping ones
// form one outline. An island within two nested contours goes to both. Children of the nodes are
// not visited.
void AssignIslands(pocket_forest& forest, std::vector<CPolyline> islands,
                   std::shared_ptr<tl::progress> progress)
{
    progress = OrPrivate(std::move(progress));
    std::vector<clipper_poly2> regions;
    regions.reserve(islands.size());
    for (const CPolyline& island : islands) regions.emplace_back(island);

    progress->set_steps(static_cast<int>(forest.size()));
    for (const pocket_ptr& node : forest) {
        clipper_poly2 merged;
        for (const clipper_poly2& island : regions) {
            if (node->region.Contains(island)) merged = merged.Union(island);
        }
        AppendOuters(merged, node->islands);
        if (!progress->step()) return;
    }
    progress->mark_complete();
}

// The forest is emptied first, so having no contours, or a kill before nodes are made, gives an
// empty forest. Nested contours become separate top-level nodes; no children are linked here.
void BuildPocketTree(pocket_forest& forest, std::vector<CPolyline> contours, std::vector<CPolyline> islands,
                     std::shared_ptr<tl::progress> progress)
{
    forest.clear();
    if (contours.empty()) return;
    progress = OrPrivate(std::move(progress));
    progress->split(2);
    const std::size_t contourCount = contours.size();
    const std::size_t islandCount = islands.size();

    const auto largestParts = [](std::vector<CPolyline>& list) {
        for (CPolyline& polyline : list) {
            const clipper_poly2 part = clipper_poly2::LargestPart(polyline);
            bool hole = false;
            // Area is compared without its sign: -1.5 becomes 1.5, not above 2.0, and is dropped,
            // while -40 passes. Clearing marks the polyline for the erase below.
            if (part.IsEmpty() || std::fabs(part.Area()) <= kSliverArea ||
                !part.GetPolyline(0, polyline, hole))
                polyline.Clear();
        }
        std::erase_if(list, [](const CPolyline& p) { return p.Size() == 0; });
    };
    largestParts(contours);
    largestParts(islands);

    logInfo("pocket_sort::BuildPocketTree: Removed contours: {} ({} remain), Removed islands {} ({} remain)",
            contourCount - contours.size(), contours.size(), islandCount - islands.size(), islands.size());

    ResolveIslands(contours, islands, progress->child(0));
    if (progress->is_killed()) return;

    for (const CPolyline& contour : contours) {
        clipper_poly2 region(contour);
        if (region.Intersection(region).IsEmpty()) continue;
        auto node = std::make_shared<pocket_node>();
        node->outline = contour;
        node->region = std::move(region);
        forest.push_back(std::move(node));
    }

    AssignIslands(forest, std::move(islands), progress->child(1));
    progress->mark_complete();
}

// Yields the area common to both forests, less the islands of both, as a flat list. The result is
// cleared at once, so it must not be a or b. A kill returns 0 but leaves the pieces gathered so
// far.
int MergeTrees(const pocket_forest& a, const pocket_forest& b, pocket_forest& result,
               std::shared_ptr<tl::progress> progress)
{
    result.clear();
    progress = OrPrivate(std::move(progress));
    const int bCount = static_cast<int>(b.size());
    progress->split(static_cast<int>(a.size()) * bCount);

    const auto subtractIslands = [](clipper_poly2& d, const std::vector<CPolyline>& islands) {
        for (const CPolyline& island : islands) {
            const clipper_poly2 region(island);
            if (d.Intersects(region)) d = d.Difference(region);
        }
    };

    for (int i = 0; i < static_cast<int>(a.size()); ++i) {
        if (progress->is_killed()) return 0;
        const pocket_node& na = *a[static_cast<std::size_t>(i)];
        for (int j = 0; j < bCount; ++j) {
            // Each pair owns one progress child, numbered row by row: with bCount 3, i 2 and j 1
            // it is 7.
            const std::shared_ptr<tl::progress> child = progress->child(bCount * i + j);
            const pocket_node& nb = *b[static_cast<std::size_t>(j)];
            if (!na.region.Intersects(nb.region)) {
                child->finish();
                continue;
            }
            clipper_poly2 d = na.region.Intersection(nb.region);
            if (!d.IsEmpty()) subtractIslands(d, na.islands);
            if (!d.IsEmpty()) subtractIslands(d, nb.islands);
            if (d.IsEmpty()) {
                child->finish();
                continue;
            }
            pocket_forest pieces;
            std::vector<CPolyline> holes;
            CPolyline polyline;
            bool hole = false;
            for (int p = 0; p < d.Size(); ++p) {
                if (!d.GetPolyline(p, polyline, hole)) continue;
                // Holes are collected until all pieces exist, because AssignIslands matches them
                // by containment.
                if (hole)
                    holes.push_back(polyline);
                else
                    pieces.push_back(MakeNode(polyline));
            }
            AssignIslands(pieces, std::move(holes), child);
            for (pocket_ptr& piece : pieces) result.push_back(std::move(piece));
        }
    }
    progress->mark_complete();
    return static_cast<int>(result.size());
}

void InsertContours(pocket_forest& forest, std::vector<CPolyline> polylines)
{
    forest.clear();
    for (const CPolyline& polyline : polylines) {
        clipper_poly2 region(polyline);
        bool placed = false;
        for (const pocket_ptr& node : forest) {
            if (node->Contains(region)) {
                // Contains has just succeeded and InsertContour opens with the same test, so its
                // result needs no check and the region can be given away.
                node->InsertContour(polyline, std::move(region));
                placed = true;
                break;
            }
        }
        if (!placed) forest.push_back(MakeNode(polyline));
    }
}

} // namespace pocket_sort
