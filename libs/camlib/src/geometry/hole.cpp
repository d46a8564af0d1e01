/*
 * Recognizes round holes in closed loops and joins those found more than once. FitHole accepts a
 * loop whose points lie at nearly equal distance from the centre of its bounding box.
 * MergeDuplicateHoles then combines holes of matching place and diameter, with Merge joining their
 * depth ranges and profiles.
 */
#include "camlib/geometry/hole.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool AllFinite(const CPolylinef& loop)
{
    for (int i = 0; i < loop.Size(); ++i) {
        const Pointf& p = loop[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    }
    return true;
}

} // namespace

void hole::Merge(const hole& other)
{
    // Both z values of the other hole enter each limit, so it may carry them in either order.
    zmin = std::min({zmin, other.zmin, other.zmax});
    zmax = std::max({zmax, other.zmin, other.zmax});
    profiles.insert(profiles.end(), other.profiles.begin(), other.profiles.end());
}

bool FitHole(hole& h, const CPolylinef& loop, double tolerance, int minPoints)
{
    if (loop.Size() < minPoints || loop.Size() == 0) return false;
    if (!AllFinite(loop)) return false;
    const tl::Bounds box = loop.GetBounds();
    const Point size = box.GetSize();
    // A cheap test for a roughly square box rejects long loops before any distance is measured.
    if (std::fabs(size.x - size.y) > 20.0 * tolerance) return false;

    const Point centre = box.GetCenter();
    const Point2d c(centre.x, centre.y);
    double rmin = std::numeric_limits<double>::max();
    double rmax = 0.0;
    for (int i = 0; i < loop.Size(); ++i) {
        const double r = c.Distance(Point2d(loop[i].x, loop[i].y));
        rmin = std::min(rmin, r);
        rmax = std::max(rmax, r);
    }
    const double spread = std::fabs(rmax - rmin);
    const double relative = spread / (rmax + rmin);
    // Either limit is enough: radii from 4.95 to 5.05 have a relative spread of 0.1 / 10 = 0.01
    // and pass even under a tight tolerance. The diameter is then 10, twice the mean of the two
    // extremes.
    if (!(spread <= tolerance || relative < 0.02)) return false;

    h.p = c;
    h.diameter = rmin + rmax;
    h.zmin = box.GetMin().z;
    h.zmax = box.GetMax().z;
    // Position, diameter and depth are overwritten, but the profile is added to those h already
    // has.
    h.profiles.push_back(loop);
    return true;
}

bool MergeDuplicateHoles(std::vector<hole>& holes, double tolerance)
{
    for (std::size_t i = 0; i < holes.size(); ++i) {
        for (std::size_t j = 0; j < holes.size();) {
            if (j == i) {
                ++j;
                continue;
            }
            const bool samePlace = holes[i].p.Distance(holes[j].p) <= tolerance;
            if (samePlace && std::fabs(holes[i].diameter - holes[j].diameter) <= tolerance) {
                // Hole i keeps its own position and diameter, so a chain of close holes can't drag
                // the reference along.
                holes[i].Merge(holes[j]);
                holes.erase(holes.begin() + static_cast<std::ptrdiff_t>(j));
                // Erasing an earlier hole moves hole i down by one.
                if (j < i) --i;
                j = 0;
            } else {
                ++j;
            }
        }
    }
    return true;
}
