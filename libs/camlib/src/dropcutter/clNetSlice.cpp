/*
 * Reads level information out of a net of cutter locations held as rows and columns of points:
 * crossings with a Z level, concave bends, intervals at or above a level, and the height range.
 * Each query goes through rows_ first and then columns_, and the list helpers take a flag that
 * tells them which of the two they have. Slicing finds a crossing by linear interpolation between
 * neighbours and, given an accuracy, shifts it by dropping the cutter on the target again. The
 * queries change nothing in the net and work on whatever points, bounds and step it already holds.
 */
#include "camlib/dropcutter/clNet.h"

#include "camlib/dropcutter/DropCutterTarget.h"
#include "tl/core/assert.h"
#include "tl/geometry/area_model.h"

#include <algorithm>
#include <cmath>

namespace tl {

namespace {

constexpr double kPi = 3.141592653589793;
// More halvings than this cannot shorten a bracket of doubles any further.
constexpr int kMaxHalvings = 64;

// A point exactly on the level counts as not below. Neighbours that give different answers
// therefore differ in Z, which keeps the division in InterpolateAtZ away from zero.
bool IsBelow(const cl_point& p, double z)
{
    return z > static_cast<double>(p.z);
}

Point InterpolateAtZ(const Point& a, const Point& b, double z)
{
    // With a.z = 4, b.z = 1 and z = 3 this is -1 / -3, a third of the way from a to b.
    const double u = (z - a.z) / (b.z - a.z);
    TL_ASSERT_MSG(u >= 0 && u <= 1.0, "u >= 0 && u <= 1.0");
    return a + (b - a) * u;
}

Point Direction(const cl_point& from, const cl_point& to)
{
    Point d = Point(to) - Point(from);
    d.Normalize();
    return d;
}

} // namespace

bool cl_net::SliceAtZ(std::list<cl_point>& out, double z) const
{
    out.clear();
    // Zero accuracy switches off the refinement in SliceList, so no cutter drops are made here.
    for (const point_list& row : rows_) SliceList(out, row, z, true, 0.0);
    for (const point_list& column : columns_) SliceList(out, column, z, false, 0.0);
    return true;
}

bool cl_net::SliceAtZClear(std::list<cl_point>& out, double z, double accuracy) const
{
    out.clear();
    for (const point_list& row : rows_) SliceList(out, row, z, true, accuracy);
    for (const point_list& column : columns_) SliceList(out, column, z, false, accuracy);
    return true;
}

Point cl_net::ClearCrossing(const Point& at, const Point& lower, double z, double accuracy) const
{
    // The cutter on the level is in the target wherever a drop started at the
    // level finds a contact above it.
    const float level = static_cast<float>(z);
    const auto inside = [&](const Point& p) {
        cl_point probe(Point(p.x, p.y, z));
        // A contact exactly at the level counts as clear, because the comparison is strict.
        return target_->Drop(probe, cutter_, false) && probe.z > level;
    };
    // The target has to be tested first, since the probe dereferences it.
    if (!target_ || !inside(at)) return at;
    // The lower point is a drop of its own below the level, so the bracket
    // always has a clear end.
    Point in = at;
    Point clear = lower;
    // A bracket 1.0 long with accuracy 0.1 takes four halvings and ends at 0.0625.
    for (int i = 0; i < kMaxHalvings && in.DistanceXY(clear) > accuracy; ++i) {
        const Point middle = (in + clear) * 0.5;
        if (inside(middle))
            in = middle;
        else
            clear = middle;
    }
    // Returning the clear end keeps the remaining error on the clear side.
    return clear;
}

void cl_net::SliceList(std::list<cl_point>& out, const point_list& list, double z, bool row,
                       double accuracy) const
{
    // Axis across the list's own direction: rows run along X, columns along Y.
    const Point axis = row ? Point(0.0, 1.0, 0.0) : Point(1.0, 0.0, 0.0);
    for (std::size_t k = 1; k < list.size(); ++k) {
        const cl_point& p = list[k - 1];
        const cl_point& q = list[k];
        if (IsBelow(p, z) == IsBelow(q, z)) continue;
        const bool falling = IsBelow(q, z);
        const cl_point& upper = falling ? p : q;
        const cl_point& lower = falling ? q : p;

        Point at = InterpolateAtZ(Point(upper), Point(lower), z);
        if (accuracy > 0.0 && Point(upper).DistanceXY(Point(lower)) > accuracy)
            at = ClearCrossing(at, Point(lower), z, accuracy);
        // The refined point has moved towards the lower neighbour in Z as well, so Z is put back
        // on the level.
        cl_point record(Point(at.x, at.y, z));
        record.SetKind(falling ? (row ? 2 : 4) : (row ? 1 : 3));
        const Point d = Direction(upper, lower);
        // The cross product leaves the X part of the unit direction for a row and the Y part for a
        // column. That is 1 for a level step and shrinks with steepness: a run of 3 with a drop of
        // 4 gives 0.6.
        double v = static_cast<float>(std::abs(d.Cross(axis).z));
        v = std::min({v, q.GetHeight(), p.GetHeight()});
        record.SetHeight(v);
        out.push_back(record);
    }
}

bool cl_net::FindConcaveBends(std::list<cl_point>& out, double angle) const
{
    out.clear();
    const double cosLimit = std::cos(angle * kPi / 180.0);
    for (const point_list& row : rows_) FindBends(out, row, cosLimit, true);
    for (const point_list& column : columns_) FindBends(out, column, cosLimit, false);
    return true;
}

void cl_net::FindBends(std::list<cl_point>& out, const point_list& list, double cosLimit, bool row) const
{
    if (list.size() < 3) return;
    for (std::size_t k = 0; k + 2 < list.size(); ++k) {
        const cl_point& a = list[k];
        const cl_point& b = list[k + 1];
        const cl_point& c = list[k + 2];
        const Point d1 = Direction(a, b);
        const Point d2 = Direction(b, c);
        // A turn larger than the angle has a cosine below the limit. The bend is also passed over
        // when both outer points are marked; one mark alone does not suppress it.
        if (!(d1.Dot(d2) < cosLimit) || (a.IsMarked() && c.IsMarked())) continue;
        if (!IsConcaveBend(d1, d2)) continue;
        cl_point record(b);
        record.SetKind(d2.z > -d1.z ? (row ? 2 : 4) : (row ? 1 : 3));
        out.push_back(record);
    }
}

// Concave means that the path turns upwards: d1 = (1, 0, 0) and d2 = (0.6, 0, 0.8) give the side
// (0, -1, 0) and a product of 0.8. A vertical d1 has no side and is refused.
bool cl_net::IsConcaveBend(const Point& d1, const Point& d2)
{
    Point side = d1.Cross(Point(0.0, 0.0, 1.0));
    if (!side.Normalize()) return false;
    return d1.Cross(d2).Dot(side) > 0.0;
}

bool cl_net::VisitCrossings(iarea_model& model, double z) const
{
    const Point gridMin = gridBounds_.GetMin();
    model.InitGrid(gridMin.x, gridMin.y, static_cast<int>(columns_.size()), static_cast<int>(rows_.size()),
                   step_);
    VisitList(model, rows_, z, true);
    VisitList(model, columns_, z, false);
    return true;
}

void cl_net::VisitList(iarea_model& model, const std::vector<point_list>& lists, double z, bool row) const
{
    const Point gridMax = gridBounds_.GetMax();
    const double listEnd = row ? gridMax.x : gridMax.y;
    auto coord = [row](const Point& p) { return row ? p.x : p.y; };
    auto report = [&](int index, double start, double end) {
        if (row)
            model.AddRowInterval(index, start, end);
        else
            model.AddColumnInterval(index, start, end);
    };

    for (std::size_t index = 0; index < lists.size(); ++index) {
        const point_list& list = lists[index];
        // Skipping a short list leaves the indices of later lists unchanged, so they still match
        // the grid.
        if (list.size() < 2) continue;
        const int i = static_cast<int>(index);
        // Heights 5, 1, 1, 5 at X = 0 to 3 and level 3 give the row intervals 0 to 0.5 and 2.5 to
        // the grid bound.
        bool open = !IsBelow(list.front(), z);
        double start = coord(Point(list.front()));
        for (std::size_t k = 1; k < list.size(); ++k) {
            const cl_point& p = list[k - 1];
            const cl_point& q = list[k];
            if (IsBelow(p, z) == IsBelow(q, z)) continue;
            const double at = coord(InterpolateAtZ(Point(p), Point(q), z));
            if (open)
                report(i, start, at);
            else
                start = at;
            open = !open;
        }
        // An interval still open after the last point runs to the grid bound, not to that point.
        if (open) report(i, start, listEnd);
    }
}

bool cl_net::GetZRange(double& zmin, double& zmax, bool skipMarked, tl::Bounds region) const
{
    // The flags let the first accepted point set both limits, so the caller's initial values do
    // not matter. If no point passes the filters, zmin and zmax stay untouched and the result is
    // false.
    bool haveMin = false;
    bool haveMax = false;
    auto visit = [&](const std::vector<point_list>& lists) {
        for (const point_list& list : lists)
            for (const cl_point& p : list) {
                if (skipMarked && p.IsMarked()) continue;
                if (!region.ContainsXY(Point(p))) continue;
                const double h = p.z;
                if (!haveMax || h > zmax) {
                    zmax = h;
                    haveMax = true;
                }
                if (!haveMin || h < zmin) {
                    zmin = h;
                    haveMin = true;
                }
            }
    };
    visit(rows_);
    visit(columns_);
    return haveMin && haveMax;
}

} // namespace tl
