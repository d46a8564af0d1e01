#include "camlib/ops/tlOpRough.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/DropCutterTarget.h"
#include "camlib/dropcutter/clNet.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/paths/CMove.h"
#include "camlib/pocketing/OffsetPocket.h"
#include "camlib/pocketing/ParallelPocket.h"
#include "camlib/pocketing/RampEntry.h"
#include "camlib/pocketing/pocketsort.h"
#include "camlib/tools/CTool.h"
#include "ops/CutStepover.h"
#include "tl/core/log.h"
#include "tl/core/progress.h"
#include "tl/geometry/Polyline2d.h"
#include "tl/geometry/area_model.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace {

// The part of the tolerance that each simplification of a level may take:
// the traced area's and then its paths', after the net's half.
constexpr double kSimplifyShare = 0.25;

/// True when the cutter dropped at `p` rests higher than `limit`.
bool RestsAbove(const cam::DropCutterTarget& target, const tl::drop_cutter& cutter, const Point& p,
                double limit)
{
    tl::cl_point q(p);
    target.Drop(q, cutter, false);
    return q.z > limit;
}

} // namespace

bool tlOpRough::RoughLevel(const cam::DropCutterTarget& target, const tl::drop_cutter& cutter, double z,
                           const tl::cl_net& net, double dz, double approach, double tolerance,
                           bool lastLevel, const std::shared_ptr<tl::progress>& progress)
{
    progress->reset();
    const double za = m_conformal ? z + dz : z;

    area_model model;
    net.VisitCrossings(model, za);
    model.Invert();
    std::vector<CPolyline> contours, islands;
    if (!TraceLevelArea(model, z, kSimplifyShare * tolerance, contours, islands)) return false;

    progress->split(4);
    pocket_sort::pocket_forest areaForest, globalForest, merged;
    pocket_sort::BuildPocketTree(areaForest, std::move(contours), std::move(islands), progress->child(0));
    if (progress->is_killed()) return false;
    std::vector<CPolyline> outers, inners;
    for (const CPolylinef& p : m_region.outer) outers.emplace_back(p);
    for (const CPolylinef& p : m_region.inner) inners.emplace_back(p);
    pocket_sort::BuildPocketTree(globalForest, std::move(outers), std::move(inners), progress->child(1));
    if (progress->is_killed()) return false;
    pocket_sort::MergeTrees(globalForest, areaForest, merged, progress->child(2));
    if (progress->is_killed()) return false;

    const int count = static_cast<int>(merged.size());
    const auto pocketProgress = progress->child(3);
    pocketProgress->split(count);
    // A level cancelled half way leaves none of its moves behind.
    const auto movesBefore = static_cast<std::ptrdiff_t>(m_moves.size());
    const auto cancelled = [&] {
        m_moves.erase(m_moves.begin() + movesBefore, m_moves.end());
        return false;
    };
    m_moves.push_back(CCommentMove::Make(fmt::format("Roughing Level Depth: {:.3f}", z)));

    const double stepover = CutStepoverMM(m_stepover.GetMM(), *m_tool);
    for (int i = 0; i < count; ++i) {
        const pocket_sort::pocket_node& pocket = *merged[static_cast<std::size_t>(i)];
        const auto pocketNode = pocketProgress->child(i);
        if (pocket.outline.Size() == 0) {
            pocketNode->finish();
            continue;
        }
        CPolyline outline = pocket.outline;
        outline.Simplify(1e-8);
        std::vector<CPolyline> boundary{outline};
        ParallelPocketData data;
        if (!m_contourPath) AppendCounterClockwise(data.outlines, outline);
        for (const CPolyline& source : pocket.islands) {
            if (source.Size() == 0) continue;
            CPolyline island = source;
            island.Simplify(1e-8);
            if (!m_contourPath) AppendClockwise(data.outlines, island);
            boundary.push_back(island);
        }

        std::vector<CPolyline> paths;
        if (m_contourPath) {
            std::vector<CPolyline2d> contours;
            contours.reserve(boundary.size());
            for (const CPolyline& b : boundary) contours.emplace_back(b);
            OffsetPocket job(contours);
            job.firstOffset = 0.0;
            job.stepover = stepover;
            job.tolerance = tolerance;
            job.clockwiseOuters = m_millType != 0;
            job.progress = pocketNode;
            if (!job.Run()) return cancelled();
            for (const auto& group : job.paths)
                for (const CPolyline2d& ring : group)
                    if (ring.Size() > 0) paths.emplace_back(ring);
        } else {
            ParallelPocket(data, stepover, true, true);
            paths = data.paths;
        }
        pocketNode->finish();
        if (progress->is_killed()) return cancelled();

        for (CPolyline& path : paths) {
            if (path.Size() == 0) continue;
            path.SetZ(z);
            if (m_conformal) {
                FollowSurface(target, cutter, path, z, dz, tolerance, lastLevel, *pocketNode);
                if (pocketNode->is_killed()) return cancelled();
                pocketProgress->child(2 * i + 1)->finish();
            } else {
                path.Simplify(kSimplifyShare * tolerance);
            }
            AppendPathMoves(target, cutter, std::move(path), boundary, z, dz, approach, tolerance);
        }
    }
    progress->mark_complete();
    return true;
}

bool tlOpRough::TraceLevelArea(iarea_model& model, double z, double tolerance,
                               std::vector<CPolyline>& contours, std::vector<CPolyline>& islands)
{
    contours.clear();
    islands.clear();
    if (!model.GetLoops(islands, contours)) {
        logError(fmt::format("Roughing: the area reachable at z = {:.3f} could not be traced into closed "
                             "loops; the level is not cut",
                             z));
        contours.clear();
        islands.clear();
        return false;
    }
    for (CPolyline& loop : contours) loop.Simplify(tolerance);
    for (CPolyline& loop : islands) loop.Simplify(tolerance);
    return true;
}

void tlOpRough::FollowSurface(const cam::DropCutterTarget& target, const tl::drop_cutter& cutter,
                              CPolyline& path, double z, double dz, double tolerance, bool lastLevel,
                              tl::progress& progress) const
{
    target.DropPolyline(path, cutter, z, m_netStep, progress.silent_child());
    if (progress.is_killed()) return;
    // Straight moves between samples a net step apart cut the corner where
    // the cutter falls off an edge, into the stock that must stay; the drops
    // are refined there down to the net's smallest step.
    std::vector<tl::cl_point> samples;
    samples.reserve(static_cast<std::size_t>(path.Size()));
    for (int k = 0; k < path.Size(); ++k) samples.emplace_back(path[k]);
    target.RefinePath(samples, tolerance / CalcSettings::GetStepDivisor(), cutter, z,
                      kSimplifyShare * tolerance, 0.001, progress.silent_child());
    if (progress.is_killed()) return;
    path = CPolyline();
    for (const tl::cl_point& q : samples) path.AddPoint(q.x, q.y, q.z);
    const double top = z + dz;
    for (int k = 0; k < path.Size(); ++k) path[k].z = std::min(std::max(path[k].z, z), top);

    // Where the part rises above the band right beside the path, the path
    // keeps to the band's top, so that it does not run along the foot of a
    // wall it cannot see from its own samples; the level below cleans the
    // foot up. The last level has none below: there the path keeps to its
    // refined drops, or the foot of every wall would keep a whole step.
    const double w = CalcSettings::GetRoughProbeFactor() * tolerance;
    Point prev2(0, 0, 0), prev(0, 0, 0);
    for (int k = 0; k < path.Size() && !lastLevel; ++k) {
        const Point cur = path[k];
        if (k >= 2 && std::fabs(prev.z - top) >= tolerance) {
            Point u1 = prev - prev2;
            Point u2 = cur - prev;
            if (u1.Normalize() && u2.Normalize()) {
                Point d = u1 + u2;
                if (d.Normalize()) {
                    const Point side(d.y * w, -d.x * w, 0.0);
                    if (RestsAbove(target, cutter, prev + side, top) ||
                        RestsAbove(target, cutter, prev - side, top)) {
                        prev.z = top;
                        path[k - 1] = prev;
                    }
                }
            }
        }
        prev2 = prev;
        prev = cur;
    }

    path.Simplify(kSimplifyShare * tolerance);

    // A single point sunk deep between two points at the band's top is a
    // narrow slot the cutter would dive into and out of; it is filled.
    const double dip = CalcSettings::GetRoughRiseFactor() * tolerance;
    for (int k = 0; k < path.Size(); ++k) {
        const Point cur = path[k];
        if (k >= 2 && std::fabs(prev.z - top) >= tolerance && std::fabs(prev2.z - top) <= tolerance &&
            std::fabs(cur.z - top) <= tolerance && prev2.z - prev.z > dip) {
            prev.z = prev2.z;
            path[k - 1] = prev;
        }
        prev2 = prev;
        prev = cur;
    }
}

void tlOpRough::AppendPathMoves(const cam::DropCutterTarget& target, const tl::drop_cutter& cutter,
                                CPolyline path, const std::vector<CPolyline>& boundary, double z, double dz,
                                double approach, double tolerance)
{
    const Point start = path.Front();
    double entryTop = z + dz;
    m_moves.push_back(CXYRapidMove::Make(Pointf(start)));
    if (approach > 0.0) {
        Pointf above(start);
        above.z = static_cast<float>(z + approach);
        m_moves.push_back(CMultiLinearMove::Make(above));
        entryTop = above.z;
    }

    if (!m_enableRamping) {
        m_moves.push_back(CPlungeMove::Make(start.z));
        m_moves.push_back(CMultiLinearMove::MakeFromPolyline(path));
        m_moves.push_back(CRetractMove::Make());
        return;
    }

    const double toolSize = std::max(m_tool->GetDiameterMM(), m_tool->GetShaftDiameterMM());
    const double helixDiameter = 0.9 * toolSize;
    bool helixAllowed = true;
    for (int m = 0; m < 100 && helixAllowed; ++m) {
        const double a = m * 6.28318 / 100.0;
        const Point probe(start.x + 0.5 * helixDiameter * std::cos(a),
                          start.y + 0.5 * helixDiameter * std::sin(a), start.z);
        if (RestsAbove(target, cutter, probe, start.z + tolerance)) helixAllowed = false;
    }
    for (std::size_t b = 0; b < boundary.size() && helixAllowed; ++b)
        if (boundary[b].DistanceXY(start) < 0.5 * (helixDiameter + toolSize)) helixAllowed = false;

    CPolyline helix;
    if (helixAllowed) AppendHelix(helix, start, entryTop, helixDiameter, m_entryAngle, m_millType == 0);
    // An empty helix (too small a circle, too steep an angle) would leave the
    // cut to start with a feed straight down; the ramp or the plunge below
    // takes over instead.
    if (helix.Size() > 0) {
        m_moves.push_back(CSetFeedrate::Make(m_plungeRate.GetMM()));
        m_moves.push_back(CMultiLinearMove::MakeFromPolyline(helix));
        m_moves.push_back(CSetFeedrate::Make(m_feedRate.GetMM()));
    } else {
        RampEntry entry(path);
        entry.angle = m_entryAngle;
        MakeRampEntry(entry, entryTop, start.z);
        if (entry.ramp.Size() == 0) {
            m_moves.push_back(CPlungeMove::Make(start.z));
        } else {
            m_moves.push_back(CSetFeedrate::Make(m_plungeRate.GetMM()));
            m_moves.push_back(CMultiLinearMove::MakeFromPolyline(entry.ramp));
            m_moves.push_back(CSetFeedrate::Make(m_feedRate.GetMM()));
        }
    }
    m_moves.push_back(CMultiLinearMove::MakeFromPolyline(path));
    m_moves.push_back(CRetractMove::Make());
}
