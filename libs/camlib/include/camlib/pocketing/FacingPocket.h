#pragma once
/// The facing pocket job: turns closed outlines (for facing, the rectangle
/// to face) into pockets and clears each with inclined zig-zag passes.
///
/// Lengths are in the units of the outlines, the angle in degrees. The job
/// is made, configured and run on the calculation's worker thread; only its
/// progress node is shared with the thread that shows progress and cancels.

#include "camlib/pocketing/pocketsort2.h"
#include "tl/geometry/Polyline.h"

#include <memory>
#include <vector>

namespace tl {
class progress;
}

/// Parameters of a facing pocket job.
struct FaceJobSettings
{
    /// Distance between neighbouring passes.
    double stepover = 6.0;
    /// Inclination of the passes in degrees; 0 runs them along X.
    double angle = 0.0;
    /// Simplification and cleaning tolerance of the pockets.
    double tolerance = 0.025;
};

class FacePocketJob
{
public:
    /// Copies the outlines; default settings, a new root progress node and no
    /// paths.
    explicit FacePocketJob(const std::vector<CPolyline>& outlines);

    /// Replaces `paths` by the passes of every pocket of the outlines, pocket
    /// after pocket. True when the run ended without the progress tree being
    /// killed; false when it was killed (the pockets are then left out) or
    /// when the stepover is not a positive number (no paths). Marks the
    /// progress node complete. May be called again; each run starts afresh.
    bool Run();

    /// Clears one pocket: its outline counter-clockwise and its islands
    /// clockwise (Z 0) go to `cam::ParallelPocket2` with the stepover, the
    /// angle and `progress` (required), and copies of the resulting paths are
    /// appended to `paths`.
    static void ClearPocket(PocketRegion pocket, double stepover, double angle, std::vector<CPolyline>& paths,
                            const std::shared_ptr<tl::progress>& progress);

    FaceJobSettings settings;
    /// The job's progress; callers may replace it with their own node before
    /// `Run`.
    std::shared_ptr<tl::progress> progress;
    /// The input outlines.
    std::vector<CPolyline> outlines;
    /// The passes of the last run.
    std::vector<CPolyline> paths;
};
