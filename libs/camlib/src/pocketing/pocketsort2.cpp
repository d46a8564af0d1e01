/*
 * Turns raw outlines into pockets with islands by letting Clipper's even-odd fill decide what is
 * inside. BuildPocketForest simplifies each outline, has CleanPocketContours drop duplicates and
 * unite overlaps unless told to skip that, feeds the loops to one Clipper run, and CollectPockets
 * walks the resulting tree. Cleaning affects the result, because under even-odd two copies of an
 * outline cancel and an overlap turns into a gap. A kill noticed before the tree is walked gives
 * an empty forest.
 */
#include "camlib/pocketing/pocketsort2.h"

#include "tl/core/progress.h"
#include "tl/geometry/clipper_poly2.h"

#include <utility>

namespace {

// Entries whose box corners lie this close (model units, 3-D) may be copies.
constexpr double kDuplicateCornerDistance = 0.1;

std::shared_ptr<tl::progress> OrPrivate(std::shared_ptr<tl::progress> progress)
{
    return progress ? std::move(progress) : tl::make_progress();
}

// Squared distances spare the roots: the limit is 0.1 * 0.1 = 0.01, so corners 0.05 apart in x and
// y give 0.005 and pass, while 0.1 in both gives 0.02 and fails.
bool CornersClose(const tl::Bounds& a, const tl::Bounds& b)
{
    const double limit = kDuplicateCornerDistance * kDuplicateCornerDistance;
    return a.GetMin().DistanceSquared(b.GetMin()) <= limit && a.GetMax().DistanceSquared(b.GetMax()) <= limit;
}

} // namespace

// Returns how many contours were dropped as copies or absorbed. A kill gives 0, the same as no
// change, so callers must ask the progress itself; after the first stage it can leave the list
// incomplete.
int CleanPocketContours(std::vector<CPolyline>& contours, std::shared_ptr<tl::progress> progress)
{
    progress = OrPrivate(std::move(progress));
    progress->split(6);
    int changes = 0;

    const std::shared_ptr<tl::progress> accept = progress->child(0);
    accept->set_steps(static_cast<int>(contours.size()));
    std::vector<CPolyline> work;
    work.reserve(contours.size());
    for (const CPolyline& contour : contours) {
        if (!accept->step()) return 0;
        if (contour.Size() == 0) continue;
        const clipper_poly2 region(contour);
        if (!region.Intersection(region).IsEmpty()) work.push_back(contour);
    }
    accept->finish();
    contours.clear();

    const std::shared_ptr<tl::progress> boxing = progress->child(1);
    boxing->set_steps(static_cast<int>(work.size()));
    std::vector<tl::Bounds> boxes;
    boxes.reserve(work.size());
    for (const CPolyline& w : work) {
        boxes.push_back(w.GetBounds());
        boxing->step();
    }
    boxing->finish();

    const std::shared_ptr<tl::progress> duplicates = progress->child(2);
    duplicates->set_steps(static_cast<int>(work.size()));
    for (std::size_t i = 0; i < work.size(); ++i) {
        if (!duplicates->step()) return 0;
        if (work[i].Size() == 0) continue;
        const clipper_poly2 regionI(work[i]);
        for (std::size_t k = i + 1; k < work.size(); ++k) {
            if (work[k].Size() == 0 || !CornersClose(boxes[i], boxes[k])) continue;
            if (regionI.IsEqual(clipper_poly2(work[k]))) {
                // Clearing instead of erasing keeps work and boxes aligned by index, and the size
                // tests skip the copy later. The first of the equal contours survives.
                work[k].Clear();
                ++changes;
            }
        }
        contours.push_back(work[i]);
    }
    duplicates->finish();

    const std::shared_ptr<tl::progress> regioning = progress->child(3);
    regioning->set_steps(static_cast<int>(contours.size()));
    std::vector<clipper_poly2> regions;
    regions.reserve(contours.size());
    for (const CPolyline& contour : contours) {
        regions.emplace_back(contour);
        regioning->step();
    }
    regioning->finish();
    boxes.clear();
    // Dropped copies shifted the indices: with A, its copy and B, B had box 2 but is now contour
    // 1. Boxes must line up with regions for the merge.
    for (const CPolyline& contour : contours) boxes.push_back(contour.GetBounds());

    const std::shared_ptr<tl::progress> merging = progress->child(4);
    merging->set_steps(static_cast<int>(regions.size()));
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (!merging->step()) return 0;
        if (regions[i].IsEmpty()) continue;
        clipper_poly2& l = regions[i];
        tl::Bounds& box = boxes[i];
        for (std::size_t j = 0; j < regions.size(); ++j) {
            if (progress->is_killed()) return 0;
            if (j == i || regions[j].IsEmpty() || !boxes[j].OverlapsXY(box)) continue;
            clipper_poly2 u = regions[j].Union(l);
            // One loop in the union means the two join without a gap inside. Separate squares give
            // 2, and so do two U shapes closing round a hole; such pairs stay apart.
            if (u.Size() != 1) continue;
            // A contour inside another also unites to one loop, but the inner one must survive to
            // become an island or inner pocket.
            if (regions[j].Contains(l) || l.Contains(regions[j])) continue;
            l = std::move(u);
            box.ExtendBounds(boxes[j]);
            // The emptied region is skipped by later scans and writes no outline in the last
            // stage.
            regions[j].Clear();
            ++changes;
        }
    }
    merging->finish();

    const std::shared_ptr<tl::progress> writing = progress->child(5);
    writing->set_steps(static_cast<int>(regions.size()));
    contours.clear();
    CPolyline polyline;
    bool hole = false;
    for (const clipper_poly2& region : regions) {
        if (!writing->step()) return 0;
        for (int p = 0; p < region.Size(); ++p) {
            if (region.GetPolyline(p, polyline, hole) && !hole) contours.push_back(polyline);
        }
    }
    writing->finish();
    progress->finish();
    return changes;
}

// Levels alternate between filled and hole. Squares of 100, 60 and 20 inside each other give
// pocket 100 with island 60, then pocket 20 without islands; the hole adds no pocket and only
// passes the recursion on.
void CollectPockets(const ClipperLib::PolyNode& node, std::vector<PocketRegion>& forest)
{
    if (!node.IsHole()) {
        PocketRegion pocket;
        pocket.outline = ToPolyline2d(node.Contour, true);
        pocket.islands.reserve(node.Childs.size());
        for (const ClipperLib::PolyNode* child : node.Childs)
            pocket.islands.push_back(ToPolyline2d(child->Contour, true));
        forest.push_back(std::move(pocket));
    }
    for (const ClipperLib::PolyNode* child : node.Childs) CollectPockets(*child, forest);
}

std::vector<PocketRegion> BuildPocketForest(const std::vector<CPolyline>& outlines, bool skipCleaning,
                                            double tolerance, std::shared_ptr<tl::progress> progress)
{
    progress = OrPrivate(std::move(progress));
    progress->split(5);

    const std::shared_ptr<tl::progress> cleaning = progress->child(0);
    cleaning->set_steps(static_cast<int>(outlines.size()));
    std::vector<CPolyline> work;
    for (const CPolyline& outline : outlines) {
        if (!cleaning->step()) return {};
        CPolyline copy(outline);
        copy.Simplify(tolerance);
        const clipper_poly2 region = clipper_poly2::CleanRegion(copy, tolerance * tolerance);
        for (int p = 0; p < region.Size(); ++p) {
            CPolyline piece;
            // Hole loops are taken too, without being marked as such; the even-odd fill below can
            // make them holes again.
            if (!region.GetPolyline(p, piece)) continue;
            piece.Simplify(tolerance);
            work.push_back(std::move(piece));
        }
    }
    cleaning->finish();
    if (progress->is_killed()) return {};

    if (!skipCleaning) CleanPocketContours(work, progress->child(1));
    // Finishes this share even when cleaning was skipped, so the total can still reach its end.
    progress->child(1)->finish();
    if (progress->is_killed()) return {};

    const std::shared_ptr<tl::progress> adding = progress->child(2);
    adding->set_steps(static_cast<int>(work.size()));
    ClipperLib::Clipper clipper;
    for (const CPolyline& w : work) {
        if (!adding->step()) return {};
        clipper.AddPath(ToClipperPath(w), ClipperLib::ptSubject, true);
    }
    adding->finish();

    const std::shared_ptr<tl::progress> combining = progress->child(3);
    combining->set_steps(1);
    ClipperLib::PolyTree tree;
    // No clip paths were added, so the xor leaves the subjects' own even-odd fill: a point inside
    // one contour is pocket, inside two island, inside three pocket again. The tree form keeps the
    // nesting that CollectPockets needs.
    clipper.Execute(ClipperLib::ctXor, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    combining->finish();
    if (progress->is_killed()) return {};

    const std::shared_ptr<tl::progress> collecting = progress->child(4);
    // Steps count top-level nodes only, matching the loop below; deeper ones are handled within
    // their ancestor's step.
    collecting->set_steps(tree.ChildCount());
    std::vector<PocketRegion> forest;
    for (const ClipperLib::PolyNode* node : tree.Childs) {
        CollectPockets(*node, forest);
        collecting->step();
    }
    collecting->finish();
    progress->finish();
    return forest;
}

std::vector<PocketRegion> BuildPocketForest(const std::vector<CPolyline2d>& outlines, bool skipCleaning,
                                            double tolerance, std::shared_ptr<tl::progress> progress)
{
    std::vector<CPolyline> converted;
    converted.reserve(outlines.size());
    for (const CPolyline2d& outline : outlines) converted.emplace_back(outline);
    return BuildPocketForest(converted, skipCleaning, tolerance, std::move(progress));
}
