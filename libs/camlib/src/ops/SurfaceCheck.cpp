/*
 * Tests straight feeds by dropping a slightly shrunk cutter at samples along them, and repairs a
 * traced path where a feed fails. AppendClearOutline splits a path through AppendClearPieces,
 * which asks Refine for a clear way across each segment; Refine halves the segment until Clear
 * accepts the parts or the step becomes too small.
 */
#include "ops/SurfaceCheck.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/cl_point.h"

#include <algorithm>
#include <cmath>
#include <utility>

SurfaceCheck::SurfaceCheck(std::shared_ptr<tl::cl_geometry> geometry, const tl::drop_cutter& cutter,
                           double tolerance, double floorZ)
    : m_geometry(std::move(geometry)), m_spacing(tolerance),
      m_minStep(tolerance / CalcSettings::GetStepDivisor()), m_floor(floorZ), m_cutter(cutter)
{
    tl::cutter_profile c;
    cutter.GetProfile(c);
    // The shrinkage is capped at half the radius so that a small cutter keeps some body: radius
    // 0.15 with tolerance 0.1 shrinks by 0.075.
    const double d = std::min(tolerance, 0.5 * c.radius_);
    // Taking d from both the tip and the corner radius keeps the flat: flat 2, corner 1 and d 0.1
    // give 2.9 and 0.9, still 2 apart.
    const double tip = std::max(c.flatRadius_ + c.cornerRadius_ - d, 0.0);
    m_shrunk = tl::drop_cutter(c.radius_ - d, tip, std::max(c.cornerRadius_ - d, 0.0), c.fluteLength_,
                               c.shankRadius_ - d, c.offset_ - d);
}

bool SurfaceCheck::Clear(const Point& a, const Point& b) const
{
    // A feed of length 1 at spacing 0.3 gives n = 4, hence five samples 0.25 apart, both ends
    // included. The minimum of 1 avoids a division by zero when the ends coincide.
    const int n = std::max(1, static_cast<int>(std::ceil(a.Distance(b) / m_spacing)));
    for (int i = 0; i <= n; ++i) {
        tl::cl_point sample(a + (b - a) * (double(i) / n));
        if (m_geometry->Drop(sample, m_shrunk, true)) return false;
    }
    return true;
}

void SurfaceCheck::AppendClearPieces(const CPolyline& path, std::vector<CPolyline>& out) const
{
    CPolyline piece;
    for (int i = 0; i < path.Size(); ++i) {
        piece.AddPoint(path[i]);
        if (i + 1 < path.Size()) {
            CPolyline refined;
            if (Refine(path[i], path[i + 1], refined, 0)) {
                // The last refined point is path[i + 1], which the next round adds itself; copying
                // it here would double it.
                for (int k = 0; k + 1 < refined.Size(); ++k) piece.AddPoint(refined[k]);
                continue;
            }
        }
        if (piece.Size() > 1) out.push_back(piece);
        piece.Clear();
    }
}

void SurfaceCheck::AppendClearOutline(const CPolyline& path, bool closed, std::vector<CPolyline>& closedOut,
                                      std::vector<CPolyline>& openOut) const
{
    std::vector<CPolyline> pieces;
    AppendClearPieces(path, pieces);
    const bool fromStart = !pieces.empty() && pieces.front().Front().IsNear(path.Front());
    const bool toEnd = !pieces.empty() && pieces.back().Back().IsNear(path.Back());
    if (closed && pieces.size() == 1 && fromStart && toEnd) {
        closedOut.push_back(pieces.front());
        return;
    }
    if (closed && pieces.size() > 1 && fromStart && toEnd) {
        // Starts at 1 because the first piece begins at the point where the last one ends.
        for (int k = 1; k < pieces.front().Size(); ++k) pieces.back().AddPoint(pieces.front()[k]);
        pieces.erase(pieces.begin());
    }
    openOut.insert(openOut.end(), pieces.begin(), pieces.end());
}

// Appends the points after `a` up to and including `b` of a clear way from a
// to b: the segment itself, or its halves at the dropped midpoint,
// recursively; false when no such way is found.
bool SurfaceCheck::Refine(const Point& a, const Point& b, CPolyline& out, int depth) const
{
    if (Clear(a, b)) {
        out.AddPoint(b);
        return true;
    }
    constexpr int kMaxDepth = 14;
    if (depth >= kMaxDepth || a.DistanceXY(b) <= m_minStep) return false;
    // The midpoint is dropped from the floor with the full cutter, so it rests on the part and may
    // leave the straight line; the shrunk cutter serves for the test alone.
    tl::cl_point m(Point(0.5 * (a.x + b.x), 0.5 * (a.y + b.y), m_floor));
    m_geometry->Drop(m, m_cutter, true);
    const Point mid(m);
    return Refine(a, mid, out, depth + 1) && Refine(mid, b, out, depth + 1);
}
