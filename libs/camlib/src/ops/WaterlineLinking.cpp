/*
 * Turns the profiles held in m_levels into the ordered moves of the operation. LinkLevels drives
 * the work: in depth-first mode it hangs matching profiles of neighbouring levels under each other
 * through their below pointers, then links each remaining profile with its column into one stack
 * of moves. The stacks are ordered within their level and joined level by level. m_moves is
 * touched last, so a cancelled run adds nothing to it.
 */
#include "camlib/ops/tlOpWaterline.h"

#include "camlib/dropcutter/ReportSeconds.h"
#include "camlib/paths/LinkMethod.h"
#include "camlib/paths/PathLinker.h"
#include "tl/core/progress.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The strict comparison mixes containment with area and need not give one consistent order, so the
// repair could go round in circles; this bound ends it.
constexpr int kMaxRepairPasses = 300;
// Factor on the simplify tolerance for the copies that match levels.
constexpr double kMatchSimplifyFactor = 5.0;
// Factor on the step down for the height of links over the surface.
constexpr double kLinkClearanceSteps = 1.5;

} // namespace

// Gives each upper profile that has nothing below it the best match from the lower level, and
// takes that match out of the lower list. A lower profile therefore hangs under at most one upper
// profile, and those left over start columns of their own in LinkLevels.
bool tlOpWaterline::DepthLinkLayer(profile_list& lower, profile_list& upper, double radius)
{
    const auto start = std::chrono::steady_clock::now();
    for (const std::shared_ptr<profile_t>& upperProfile : upper) {
        if (upperProfile->below) continue;
        double bestScore = -1.0;
        // Starts beyond the radius so that the test after the search fails when no candidate was
        // accepted.
        double bestDistance = 10.0 * radius;
        std::size_t bestIndex = lower.size();
        const double upperLength = upperProfile->path.LengthXY();
        for (std::size_t i = 0; i < lower.size(); ++i) {
            const profile_t& candidate = *lower[i];
            if (!candidate.bounds.OverlapsXY(upperProfile->bounds)) continue;
            const double c = candidate.simplified.MaxDistanceToCapped(upperProfile->simplified, radius);
            if (c < 0.0 || c > radius) continue;
            // The distance is weighted by the shorter of the two lengths, and the lowest score
            // wins. With an upper length of 100, a candidate of length 40 at distance 0.5 scores
            // 20 and beats one of length 80 at distance 0.4, which scores 32.
            const double score = c * std::min(candidate.path.LengthXY(), upperLength);
            if (c < radius && (bestScore < 0.0 || score < bestScore)) {
                bestScore = score;
                bestIndex = i;
                bestDistance = c;
            }
        }
        if (bestDistance < radius && bestIndex < lower.size()) {
            upperProfile->below = lower[bestIndex];
            lower.erase(lower.begin() + static_cast<std::ptrdiff_t>(bestIndex));
        }
    }
    ReportSeconds("Depth Link Layer", start);
    return true;
}

void tlOpWaterline::AddProfile(const std::shared_ptr<profile_t>& top, PathLinker& linker) const
{
    // A column can be as deep as there are levels, so it is walked without
    // recursion.
    for (profile_t* profile = top.get(); profile; profile = profile->below.get()) {
        profile->path.Simplify(m_context->m_simplifyTolerance);
        if (profile->path.Size() > 1) linker.AddPolyline(profile->path);
        // This must follow AddPolyline, so that the linker is given the path as simplified for
        // cutting. LinkLevels later takes the top profile's path in this second form for ordering
        // the stacks.
        profile->path.Simplify(m_context->m_length);
    }
}

// Tells whether a is to be cut before b: higher first, then open before closed, then the smaller
// area, then the lower corner in x and y. The strict form puts a containment test ahead of the
// area for closed stacks whose bounds overlap.
bool tlOpWaterline::StackBefore(const stack_t& a, const stack_t& b, bool strict)
{
    if (a.z > b.z) return true;
    if (b.z > a.z) return false;
    const bool aClosed = a.IsClosed();
    const bool bClosed = b.IsClosed();
    if (!aClosed && bClosed) return true;
    if (aClosed && !bClosed) return false;
    if (strict && aClosed && bClosed && a.bounds.OverlapsXY(b.bounds)) {
        // An inner stack comes before the one around it. Where neither contains the other, the
        // answer is true in both directions, which a sort cannot work with; hence the sort uses
        // the plain form and the repair passes ask both ways.
        if (!a.area.Contains(b.area)) return true;
        return b.area.Contains(a.area);
    }
    const double areaA = std::abs(a.area.Area());
    const double areaB = std::abs(b.area.Area());
    if (areaA != areaB) return areaB > areaA;
    const Point minA = a.bounds.GetMin();
    const Point minB = b.bounds.GetMin();
    if (minA.x < minB.x) return true;
    if (minA.x > minB.x) return false;
    return minB.y > minA.y;
}

int tlOpWaterline::ReorderStacks(stack_list& stacks, const std::shared_ptr<tl::progress>& node)
{
    if (stacks.empty()) return 0;
    for (const std::shared_ptr<stack_t>& stack : stacks) {
        // The comparison reads these two fields, so they must be filled from the path before
        // sorting.
        stack->area = clipper_poly2(stack->path);
        stack->bounds = stack->path.GetBounds();
    }
    std::stable_sort(stacks.begin(), stacks.end(),
                     [](const std::shared_ptr<stack_t>& a, const std::shared_ptr<stack_t>& b) {
                         return StackBefore(*a, *b, false);
                     });

    // A stack moves ahead only when it must strictly come first; two stacks
    // that tie both ways would otherwise swap places in every pass.
    int passes = 0;
    bool changed = true;
    while (changed && passes < kMaxRepairPasses) {
        ++passes;
        changed = false;
        for (std::size_t j = 0; j < stacks.size(); ++j) {
            for (std::size_t k = j + 1; k < stacks.size(); ++k) {
                if (StackBefore(*stacks[j], *stacks[k], true) || !StackBefore(*stacks[k], *stacks[j], true))
                    continue;
                // Moves stack k to place j and shifts those between back by one, keeping their
                // order: A B C D with j = 0 and k = 2 becomes C A B D.
                std::rotate(stacks.begin() + static_cast<std::ptrdiff_t>(j),
                            stacks.begin() + static_cast<std::ptrdiff_t>(k),
                            stacks.begin() + static_cast<std::ptrdiff_t>(k + 1));
                changed = true;
            }
            // Rotation loses no stack, so the list is still complete when a cancelled pass returns
            // early.
            if (node && node->is_killed()) return passes;
        }
    }
    return passes;
}

bool tlOpWaterline::LinkLevels(double radius, const std::shared_ptr<tl::progress>& linkNode,
                               const std::shared_ptr<tl::progress>& reorderNode)
{
    const int n = static_cast<int>(m_levels.size());
    linkNode->set_steps(std::max(0, n - 1));
    const auto start = std::chrono::steady_clock::now();
    if (m_depthFirst) {
        const double matchTolerance = kMatchSimplifyFactor * m_context->m_simplifyTolerance;
        for (level_t& level : m_levels) {
            for (const std::shared_ptr<profile_t>& profile : level.profiles) {
                profile->bounds = profile->path.GetBounds();
                // Grown by the radius so that the bounds test in DepthLinkLayer does not reject
                // profiles lying that far apart.
                profile->bounds.InflateXY(radius);
                profile->simplified = profile->path;
                profile->simplified.Simplify(matchTolerance);
            }
        }
        // Works from the last level back to the first. Matching takes profiles out of the lower
        // list, so starting at the first level would remove profiles before anything had been hung
        // under them, and columns would stop at two levels.
        for (int k = n - 1; k >= 1; --k) {
            if (!linkNode->step()) return false;
            DepthLinkLayer(m_levels[static_cast<std::size_t>(k)].profiles,
                           m_levels[static_cast<std::size_t>(k - 1)].profiles, radius);
        }
    }
    ReportSeconds("Waterline Depth Link", start);
    linkNode->mark_complete();

    const std::shared_ptr<link_method> method =
        m_fullRetractsOnly ? NoLinker::Make()
                           : ClearanceLinker::Make(m_context, kLinkClearanceSteps * m_stepdown.GetMM());
    PathLinker linker;
    linker.AddLinker(method);

    reorderNode->set_steps(n);
    stack_list all;
    for (level_t& level : m_levels) {
        stack_list levelStacks;
        for (const std::shared_ptr<profile_t>& profile : level.profiles) {
            // The linker is shared by all stacks; without the reset, one column's paths would
            // carry over into the next.
            linker.Reset();
            auto stack = std::make_shared<stack_t>();
            AddProfile(profile, linker);
            linker.Link();
            linker.Emit(stack->moves);
            stack->path = profile->path;
            // Read after AddProfile has simplified the path; the profile must have at least one
            // point.
            stack->z = stack->path.Front().z;
            levelStacks.push_back(std::move(stack));
        }
        ReorderStacks(levelStacks, reorderNode);
        if (!reorderNode->step()) return false;
        // Ordering never crosses levels: a column keeps the place of its topmost level, even
        // though its moves go deeper.
        all.insert(all.end(), levelStacks.begin(), levelStacks.end());
    }
    if (reorderNode->is_killed()) return false;
    reorderNode->mark_complete();

    for (const std::shared_ptr<stack_t>& stack : all)
        m_moves.insert(m_moves.end(), stack->moves.begin(), stack->moves.end());
    return true;
}
