/*
 * Turns a polyline into arc and straight moves and hands them, with the polyline's ends, to a
 * PathLinker. AddArcFittedPath walks the points from front to back, asks the fitter for the next
 * arc, lets BestArcFrom look for a better one close by, and notes arc and straight index ranges as
 * Stretch records. Only when the whole polyline is divided up do WriteArc and WriteStraight build
 * the moves, in path order. AppendMoves chooses between this route and passing the polyline on
 * unfitted.
 */
#include "camlib/paths/ArcFitSettings.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/paths/CMove.h"
#include "camlib/paths/PathLinker.h"
#include "tl/core/assert.h"
#include "tl/geometry/ArcFitter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Both indexes are inclusive, and neighbouring stretches may share a point. The arc is filled in
// only when isArc is true.
struct Stretch
{
    int first;
    int last;
    bool isArc;
    FittedArc arc;
};

// The limits are read from CalcSettings on each call, so a changed setting takes effect with the
// next path.
ArcFitter MakeFitter(double arcTolerance, double zTolerance, double referenceRadius)
{
    ArcFitLimits limits;
    limits.minPoints = CalcSettings::GetArcFitMinPoints();
    limits.minRadiusFactor = CalcSettings::GetArcFitMinRadius();
    limits.maxRadiusFactor = CalcSettings::GetArcFitMaxRadius();
    limits.minLengthFactor = CalcSettings::GetArcFitMinLength();
    limits.minAngle = CalcSettings::GetArcFitMinAngle();
    return ArcFitter::FromLimits(arcTolerance, zTolerance, referenceRadius, limits);
}

// Among the arcs that start within the minimum point count of the first one
// found, the one covering the most points wins; equal coverage goes to the
// smaller deviation, then to the earlier arc.
FittedArc BestArcFrom(const ArcFitter& fitter, const CPolyline& polyline, const FittedArc& found)
{
    FittedArc best = found;
    // Other starts are tried only within the first arc: if it covers points 10 to 20 and minPoints
    // is 5, i runs from 11 to 15. A candidate may begin later than i, hence the second check
    // against limit.
    const int limit = std::min(found.lastIndex, found.firstIndex + fitter.minPoints);
    for (int i = found.firstIndex + 1; i <= limit; ++i) {
        FittedArc candidate;
        if (!fitter.FitArc(polyline, static_cast<unsigned>(i), candidate)) break;
        if (candidate.firstIndex > limit) break;
        const int span = candidate.lastIndex - candidate.firstIndex;
        const int bestSpan = best.lastIndex - best.firstIndex;
        if (span > bestSpan || (span == bestSpan && candidate.rms < best.rms)) best = candidate;
    }
    return best;
}

// Signed angle about `centre` from point i to point i + 1.
double StepTurn(const CPolyline& polyline, int i, const Point2d& centre)
{
    // atan2 of the cross and dot products gives the short way round, between -pi and pi, so
    // neighbouring points must lie less than half a turn apart.
    const Point2d u = Point2d(polyline[i]) - centre;
    const Point2d v = Point2d(polyline[i + 1]) - centre;
    return std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
}

// The angle the covered points turn through. The fitter reports the sweep
// from the end directions alone, which drops whole turns when a run circles
// more than once.
double CoveredTurn(const CPolyline& polyline, const FittedArc& arc)
{
    double turn = 0.0;
    for (int i = arc.firstIndex; i < arc.lastIndex; ++i) turn += StepTurn(polyline, i, arc.centre);
    return std::fabs(turn);
}

void WriteArc(const CPolyline& polyline, const FittedArc& arc, double arcTolerance,
              std::vector<std::shared_ptr<CMove>>& moves)
{
    const Point& first = polyline[arc.firstIndex];
    const double z = first.z;
    const Point c(arc.centre.x, arc.centre.y, z);
    const Point a(arc.start.x, arc.start.y, z);
    const Point e(arc.end.x, arc.end.y, z);
    // A fitted start that is off the first covered point needs its own short feed, or the tool
    // would not stand where the arc begins.
    if (a.DistanceXY(first) > 1e-8) moves.push_back(CMultiLinearMove::Make(Pointf(a)));

    const double turn = CoveredTurn(polyline, arc);
    if (turn > kTwoPi + 1e-6) {
        // More than one turn: pieces of at most about half a turn, split at
        // covered points so that none of the turns is lost.
        const int pieces = static_cast<int>(std::ceil(turn / kPi));
        Point from = a;
        double done = 0.0;
        int piece = 1;
        for (int i = arc.firstIndex; i < arc.lastIndex; ++i) {
            done += std::fabs(StepTurn(polyline, i, arc.centre));
            // With turn = 9, pieces is ceil(9 / 3.14159) = 3, and the cuts fall at the first
            // covered points where done reaches 3 and 6. The last point closes the final piece at
            // the fitted end, whatever rounding did to done.
            if (i + 1 < arc.lastIndex && done < turn * piece / pieces) continue;
            const Point to = i + 1 < arc.lastIndex ? Point(polyline[i + 1].x, polyline[i + 1].y, z) : e;
            ++piece;
            // An arc whose ends meet would be read as a full circle.
            if (Pointf(from).DistanceXY(Pointf(to)) == 0.0) continue;
            moves.push_back(CArcMoveXY::Make(Pointf(from), Pointf(to), Pointf(c), arc.ccw));
            from = to;
        }
    } else if (a.DistanceXY(e) < arcTolerance) {
        // Ends this close together are written as a full circle in two halves, split opposite the
        // start: centre (10, 0) and start (12, 0) give o = (8, 0).
        const Point o = c - (a - c);
        moves.push_back(CArcMoveXY::Make(Pointf(a), Pointf(o), Pointf(c), arc.ccw));
        moves.push_back(CArcMoveXY::Make(Pointf(o), Pointf(e), Pointf(c), arc.ccw));
    } else {
        moves.push_back(CArcMoveXY::Make(Pointf(a), Pointf(e), Pointf(c), arc.ccw));
    }
}

void WriteStraight(const CPolyline& polyline, int first, int last, double simplifyTolerance,
                   std::vector<std::shared_ptr<CMove>>& moves)
{
    CPolyline part;
    part.Reserve(last - first + 1);
    for (int i = first; i <= last; ++i) part.AddPoint(polyline[i]);
    part.Simplify(simplifyTolerance);
    if (part.Size() > 0) moves.push_back(CMultiLinearMove::MakeFromPolyline(part));
}

} // namespace

ArcFitSettings::ArcFitSettings(double tolerance, double arcTolerance, double zTolerance,
                               double referenceRadius, PathLinker* linker)
    : m_tolerance(tolerance), m_arcTolerance(arcTolerance), m_zTolerance(zTolerance),
      m_referenceRadius(referenceRadius), m_linker(linker)
{
    TL_ASSERT(linker != nullptr);
}

void ArcFitSettings::AppendMoves(const CPolyline& polyline) const
{
    if (m_enabled)
        AddArcFittedPath(polyline, m_tolerance, m_arcTolerance, m_zTolerance, m_referenceRadius, *m_linker);
    else
        m_linker->AddPolyline(polyline);
}

void AddArcFittedPath(const CPolyline& polyline, double tolerance, double arcTolerance, double zTolerance,
                      double referenceRadius, PathLinker& linker)
{
    const int n = polyline.Size();
    if (n < 2) return;

    const ArcFitter fitter = MakeFitter(arcTolerance, zTolerance, referenceRadius);
    std::vector<Stretch> stretches;
    int s = 0;
    FittedArc found;
    while (fitter.FitArc(polyline, static_cast<unsigned>(s), found)) {
        const FittedArc best = BestArcFrom(fitter, polyline, found);
        TL_ASSERT(best.firstIndex >= s && best.lastIndex > best.firstIndex);
        if (best.firstIndex != s) stretches.push_back({s, best.firstIndex, false, {}});
        stretches.push_back({best.firstIndex, best.lastIndex, true, best});
        // Restarting at the arc's last point lets the next stretch begin there. That index lies
        // beyond the old s, so the loop moves forward each round.
        s = best.lastIndex;
    }
    // The rest after the last arc begins at s + 1, because that arc already ended at s. If no arc
    // was found, one stretch covers 0 to n - 1.
    if (s < n - 1) stretches.push_back({stretches.empty() ? s : s + 1, n - 1, false, {}});

    const double simplifyTolerance = tolerance * CalcSettings::GetSimplifyFactor();
    std::vector<std::shared_ptr<CMove>> moves;
    for (const Stretch& stretch : stretches) {
        if (stretch.isArc)
            WriteArc(polyline, stretch.arc, arcTolerance, moves);
        else
            WriteStraight(polyline, stretch.first, stretch.last, simplifyTolerance, moves);
    }
    if (!moves.empty()) linker.AddPath(moves, polyline.Front(), polyline.Back());
}
