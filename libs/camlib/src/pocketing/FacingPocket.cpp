/*
 * Clears pockets with parallel passes. Run turns the outlines into pocket regions, hands each to
 * ClearPocket and gathers the resulting paths, with progress shared between the two stages.
 */
#include "camlib/pocketing/FacingPocket.h"

#include "camlib/pocketing/ParallelPocket2.h"
#include "tl/core/assert.h"
#include "tl/core/progress.h"

#include <utility>

FacePocketJob::FacePocketJob(const std::vector<CPolyline>& outlines_)
    : progress(tl::make_progress()), outlines(outlines_)
{}

bool FacePocketJob::Run()
{
    TL_ASSERT(progress);
    paths.clear();
    // Written as a negation so that a NaN stepover is refused as well.
    if (!(settings.stepover > 0.0)) {
        progress->mark_complete();
        return false;
    }
    std::vector<CPolyline> collected;

    progress->split(2);
    const std::vector<PocketRegion> pockets =
        BuildPocketForest(outlines, false, settings.tolerance, progress->child(0));

    const std::shared_ptr<tl::progress> clearing = progress->child(1);
    clearing->split(static_cast<int>(pockets.size()));
    // Cancelling is noticed between pockets; the paths gathered so far are still stored, but Run
    // returns false.
    for (std::size_t k = 0; k < pockets.size() && !progress->is_killed(); ++k)
        ClearPocket(pockets[k], settings.stepover, settings.angle, collected,
                    clearing->child(static_cast<int>(k)));

    paths = std::move(collected);
    progress->mark_complete();
    return !progress->is_killed();
}

// The outline goes in counter-clockwise and the islands clockwise, so the direction tells them
// apart. New paths are appended, keeping those of earlier pockets.
void FacePocketJob::ClearPocket(PocketRegion pocket, double stepover, double angle,
                                std::vector<CPolyline>& paths, const std::shared_ptr<tl::progress>& progress)
{
    cam::ParallelPocket2Data data;
    cam::AppendCounterClockwise(data.outlines, CPolyline(pocket.outline));
    for (const CPolyline2d& island : pocket.islands) cam::AppendClockwise(data.outlines, CPolyline(island));
    cam::ParallelPocket2(data, stepover, angle, progress);
    paths.insert(paths.end(), data.paths.begin(), data.paths.end());
}
