/*
 * Offers several ways to carry the tool from the end of one path to the start of the next without
 * a retract. Each Link either appends a connecting polyline to out and returns true, or goes
 * through Refuse and returns false. NoLinker refuses outright and DirectLinker checks distances
 * only, while the other two sample the target with DropLine and test the points against the region
 * in their LinkContext.
 */
#include "camlib/paths/LinkMethod.h"

#include "camlib/dropcutter/DropCutterTarget.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/paths/MachineRegion.h"
#include "tl/core/ArenaAllocator.h"
#include "tl/core/progress.h"
#include "tl/geometry/Polyline.h"

#include <algorithm>
#include <cmath>

namespace {

// This also discards whatever the caller already had in out, so out should be empty when Link is
// called.
bool Refuse(CPolyline& out)
{
    out.Clear();
    return false;
}

// Tested on each Link call, not in the constructors, so the context can be completed after the
// linker is made. The linkers keep only a pointer to it, so it must outlive them.
bool IsUsable(const LinkContext* context)
{
    return context != nullptr && context->m_target != nullptr && context->m_region != nullptr;
}

} // namespace

std::shared_ptr<link_method> NoLinker::Make()
{
    return std::make_shared<NoLinker>();
}

bool NoLinker::Link(const Point&, const Point&, CPolyline& out) const
{
    return Refuse(out);
}

DirectLinker::DirectLinker(double maxDistance, double maxDeltaZ)
    : m_maxDistance(maxDistance), m_maxDeltaZ(maxDeltaZ)
{}

std::shared_ptr<link_method> DirectLinker::Make(double maxDistance, double maxDeltaZ)
{
    return std::make_shared<DirectLinker>(maxDistance, maxDeltaZ);
}

bool DirectLinker::Link(const Point& from, const Point& to, CPolyline& out) const
{
    // Written as a negated <= so that a NaN distance is refused too.
    if (!(from.DistanceXY(to) <= m_maxDistance)) return Refuse(out);
    // A limit of zero or less switches the height test off.
    if (m_maxDeltaZ > 0.0 && !(std::fabs(from.z - to.z) <= m_maxDeltaZ)) return Refuse(out);
    out.AddPoint(from);
    out.AddPoint(to);
    return true;
}

ParallelPathLinker::ParallelPathLinker(const LinkContext* context, double maxDeltaX, double maxDeltaY)
    : m_context(context), m_maxDeltaX(maxDeltaX), m_maxDeltaY(maxDeltaY)
{}

std::shared_ptr<link_method> ParallelPathLinker::Make(const LinkContext* context, double maxDeltaX,
                                                      double maxDeltaY)
{
    return std::make_shared<ParallelPathLinker>(context, maxDeltaX, maxDeltaY);
}

bool ParallelPathLinker::Link(const Point& from, const Point& to, CPolyline& out) const
{
    // Each axis has its own limit: with 1 in x and 10 in y, a gap of (0.5, 8) passes and one of
    // (2, 0) is refused. This cheap test comes before the costly sampling.
    if (!(std::fabs(from.x - to.x) <= m_maxDeltaX) || !(std::fabs(from.y - to.y) <= m_maxDeltaY))
        return Refuse(out);
    if (!IsUsable(m_context)) return Refuse(out);
    const LinkContext& ctx = *m_context;

    ArenaAllocator arena(0x1000000);
    cam::DropCutterTarget::PointList samples;
    ctx.m_target->DropLine(arena, samples, from, to, ctx.m_dropStep, ctx.m_cutter, ctx.m_floorZ);
    // A private progress tree: cancelling the calculation must not leave a
    // link half refined.
    ctx.m_target->RefinePath(arena, samples, ctx.m_refineStep, ctx.m_cutter, ctx.m_floorZ,
                             tl::make_progress());

    CPolyline link;
    ClPointRangeToPolyline(samples.begin(), samples.end(), link);
    const double low = std::min(from.z, to.z);
    for (int i = 0; i < link.Size(); ++i) {
        Point& p = link[i];
        // Samples below the lower end are raised to it: between z = -2 and z = -5, a sample at -8
        // becomes -5. The cap at m_topZ comes second and so wins if the two conflict.
        if (p.z < low) p.z = low;
        if (p.z > ctx.m_topZ) p.z = ctx.m_topZ;
        if (!ctx.m_region->Inside(p)) return Refuse(out);
    }
    link.Simplify(ctx.m_simplifyTolerance);
    out.Append(link);
    return true;
}

ClearanceLinker::ClearanceLinker(const LinkContext* context, double clearance)
    : m_context(context), m_clearance(clearance)
{}

std::shared_ptr<link_method> ClearanceLinker::Make(const LinkContext* context, double clearance)
{
    return std::make_shared<ClearanceLinker>(context, clearance);
}

bool ClearanceLinker::Link(const Point& from, const Point& to, CPolyline& out) const
{
    if (!IsUsable(m_context)) return Refuse(out);
    const LinkContext& ctx = *m_context;
    // One travel height above the higher end: from -3 to -5 with clearance 1, h is -2. A sample at
    // -1.5 then refuses the link, as does an m_topZ of -2.5.
    const double h = std::max(from.z, to.z) + m_clearance;
    if (!(h <= ctx.m_topZ)) return Refuse(out);

    ArenaAllocator arena(0x100000);
    cam::DropCutterTarget::PointList samples;
    ctx.m_target->DropLine(arena, samples, from, to, ctx.m_dropStep, ctx.m_cutter, ctx.m_floorZ);

    CPolyline link;
    link.Reserve(static_cast<int>(samples.size()) + 2);
    link.AddPoint(from);
    for (tl::cl_point* sample : samples) {
        if (sample->IsMarked() || sample->z > h) return Refuse(out);
        // Samples are flattened to h while from and to keep their own heights, so the link goes
        // up, across and down.
        sample->z = static_cast<float>(h);
        const Point p(*sample);
        if (!ctx.m_region->Inside(p)) return Refuse(out);
        link.AddPoint(p);
    }
    link.AddPoint(to);
    link.Simplify(ctx.m_simplifyTolerance);
    out.Append(link);
    return true;
}
