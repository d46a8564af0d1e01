/*
 * Decodes DXF entities from a queue of code/value pairs into a DxfEntity. Circles, arcs and
 * ellipses are stored as read, or sampled into polylines when m_segmentCurves is set. The simpler
 * readers collect one entity's pairs, look up the codes they need and refuse non-finite or
 * oversized numbers before they append a shape. ReadPolyline and ReadSpline walk the queue
 * themselves, since their codes repeat within one entity. Bulged segments are bent by AddBulgeArc,
 * and spline samples come from SplineSampler, which shares raiseBasis with SplineBasis.
 */
#include "tolvane/import/DxfEntities.h"

#include "tolvane/import/DxfReader.h"

#include "model/model_limits.h"

#include "tl/core/log.h"
#include "tl/core/str.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

namespace {

// A full turn as circles and arcs have always been sampled here (not 2 pi
// exactly), so that stored drawings segment to the same points.
constexpr double kTwoPi = 6.28318530718;

bool isFinite(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool allFinite(const CPolyline& polyline)
{
    for (int i = 0; i < polyline.Size(); ++i)
        if (!isFinite(polyline[i])) return false;
    return true;
}

// Coordinates beyond the limit the model keeps to are refused: a radius of
// 1e300 would segment into points whose distances overflow.
bool withinLimit(const Point& p, double reach = 0.0)
{
    // reach widens x and y by a radius, so a center at x = -5 with radius 3 is tested as 8; z is
    // tested as given.
    return IsSaneCoordinate(std::fabs(p.x) + reach) && IsSaneCoordinate(std::fabs(p.y) + reach) &&
           IsSaneCoordinate(p.z);
}

bool withinLimit(const CPolyline& polyline)
{
    for (int i = 0; i < polyline.Size(); ++i)
        if (!withinLimit(polyline[i])) return false;
    return true;
}

constexpr const char* kBeyondLimit = "Entity beyond the coordinate limit";

// Entities run counter-clockwise from start to end. A sweep of more than a
// turn (an end angle of 90,123,456 degrees) draws the same curve as its
// remainder, so it is brought into one turn; a whole number of turns stays
// a full turn. Sweeps within a turn and starts within a turn of 0 are left
// exactly as read.
void foldIntoOneTurn(double& start, double& end, double turn)
{
    // An arc from 350 to 10 degrees becomes 350 to 370, a sweep of 20.
    if (start > end) end += turn;
    double sweep = end - start;
    // The small slack keeps a full turn that rounding made slightly too long from folding down to
    // almost nothing.
    const bool sweepInTurn = sweep >= 0.0 && sweep <= turn * (1.0 + 1e-9);
    if (sweepInTurn && std::fabs(start) <= turn) return;
    if (!sweepInTurn) {
        // A sweep of 725 degrees leaves 5, and 720 leaves 0, which becomes a full 360. From 800 to
        // 10 the end was raised to 370 above, so the sweep is -430; it folds to -70 and then 290,
        // and the curve runs from 80 to 370.
        sweep = std::fmod(sweep, turn);
        if (sweep <= 0.0) sweep += turn;
    }
    start = std::fmod(start, turn);
    end = start + sweep;
}

// Tests bit 1 of a flag without converting to int, so huge values cannot overflow; NaN and
// infinity count as not set.
bool isOddFlag(double value)
{
    const double t = std::trunc(value);
    return std::isfinite(t) && std::fmod(t, 2.0) != 0.0;
}

// Clamps to the int range, because casting a double outside it is undefined. NaN fails the first
// comparison and gives the minimum, in which bit 64 is clear.
int toInt(double value)
{
    if (!(value > -2147483648.0)) return std::numeric_limits<int>::min();
    if (!(value < 2147483647.0)) return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

// Points for a curve so that the chord error stays within the tolerance,
// bounded so that a degenerate tolerance cannot ask for unbounded memory.
int curvePointCount(double angle, double radius, double tolerance, int minimum)
{
    // acos(1 - tolerance / radius) is half the angle whose chord strays from the arc by exactly
    // the tolerance, so the steps are about twice as fine as needed. For radius 10, tolerance 0.1
    // and a full turn, 6.283 / 0.1415 gives 44 points.
    const double count = std::floor(std::fabs(angle) / std::acos(1.0 - tolerance / radius) + 0.5);
    // A tolerance above twice the radius takes acos out of its domain and yields NaN. A zero
    // tolerance divides by zero instead, and the infinite count is capped on the next line, before
    // the cast to int.
    if (std::isnan(count)) return minimum;
    if (count > kDxfMaxCurvePoints) return kDxfMaxCurvePoints;
    return std::max(minimum, static_cast<int>(count));
}

// The line of the pair now at the front of the queue, or 0 when the queue is empty; used for
// messages.
int frontLine(const DxfPairQueue& pairs)
{
    return pairs.empty() ? 0 : pairs.front().line;
}

// A missing or empty layer name leaves the entity's layer as it was.
void takeLayer(const DxfPairQueue& pairs, DxfEntity& entity)
{
    std::string layer;
    if (dxf::FindText(pairs, 8, layer) && !layer.empty()) entity.layer = layer;
}

bool findAll(const DxfPairQueue& pairs, std::initializer_list<std::pair<int, double*>> codes)
{
    bool all = true;
    // The lookup stands before && so that it runs for every code, even after an earlier one was
    // missing.
    for (const auto& [code, value] : codes) all = dxf::FindValue(pairs, code, *value) && all;
    return all;
}

// Raises level-0 basis values held in n[lo..hi] (zero elsewhere) to the
// given degree in place, keeping the window of possibly non-zero values.
// Values outside the window are exactly those the full recursion makes 0.
void raiseBasis(double t, int degree, const std::vector<double>& k, std::vector<double>& n, int& lo, int& hi)
{
    // Each pass of the recursion blends neighbouring values into the next degree. With knots 0, 0,
    // 1, 1, degree 1 and t = 0.25, the start n[1] = 1 turns into n[0] = 0.75 and n[1] = 0.25.
    const int count = static_cast<int>(k.size());
    for (int p = 1; p <= degree && lo <= hi; ++p) {
        // The highest j for which k[j + p + 1] still exists; 8 knots at degree 3 leave the values
        // 0 to 3.
        const int last = count - p - 2;
        // The value at j draws on j + 1, so the window grows by one to the left in each pass.
        const int newLo = std::max(lo - 1, 0);
        const int newHi = std::min(hi, last);
        for (int j = newLo; j <= newHi; ++j) {
            const double an = t - k[j];
            const double ad = k[j + p] - k[j];
            const double bn = k[j + p + 1] - t;
            const double bd = k[j + p + 1] - k[j + 1];
            // Repeated knots make the denominator 0; such a term counts as 0 by the B-spline
            // convention.
            const double a = (an == 0.0 || ad == 0.0) ? 0.0 : an / ad;
            const double b = (bn == 0.0 || bd == 0.0) ? 0.0 : bn / bd;
            // Going upward lets the update work in place: n[j + 1] still holds the value of the
            // lower degree when n[j] is computed.
            n[j] = a * n[j] + b * n[j + 1];
        }
        // Entries past the new end would otherwise keep values of the lower degree.
        for (int j = std::max(newHi + 1, lo); j <= hi; ++j) n[j] = 0.0;
        lo = newLo;
        hi = newHi;
    }
}

// Evaluates one rational B-spline at many parameters without allocating for each sample. The
// knots, weights and coordinates are held by reference and must outlive it. basis needs one entry
// per knot, and all of them must be 0 between calls; Evaluate restores that state itself. weights
// and y must be at least as long as x.
struct SplineSampler
{
    const std::vector<double>& knots;
    const std::vector<double>& weights;
    const std::vector<double>& x;
    const std::vector<double>& y;
    int degree;
    std::vector<double> basis;

    // Knots are non-decreasing here, so at most one span holds t and the
    // basis window has at most degree + 1 values.
    bool Evaluate(double t, Point& out)
    {
        const int count = static_cast<int>(knots.size());
        // The last knot not above t opens the span. For knots 0, 0, 1, 1 and t = 0 that is index
        // 1, which passes over the empty span at index 0.
        const int span =
            static_cast<int>(std::upper_bound(knots.begin(), knots.end(), t) - knots.begin()) - 1;
        // At the last knot itself no span is left, so Evaluate fails there; ReadSpline handles the
        // end of the curve separately.
        if (span < 0 || span > count - 2) return false;
        basis[span] = 1.0;
        int lo = span, hi = span;
        raiseBasis(t, degree, knots, basis, lo, hi);
        // There can be more basis values than control points, and the surplus ones have nothing to
        // weigh.
        const int last = std::min(hi, static_cast<int>(x.size()) - 1);
        double sx = 0.0, sy = 0.0, sw = 0.0;
        for (int j = lo; j <= last; ++j) {
            const double w = weights[j] * basis[j];
            sx += w * x[j];
            sy += w * y[j];
            sw += w;
        }
        // Only the window can hold non-zero values, so clearing it is enough to make basis ready
        // for the next call. It has to happen before the returns below.
        for (int j = lo; j <= hi; ++j) basis[j] = 0.0;
        if (sw == 0.0) return false;
        out = Point(sx / sw, sy / sw, 0.0);
        return isFinite(out);
    }
};

} // namespace

// Appends only the points strictly between p1 and p2; the caller adds the vertices themselves.
// Where it returns early, the segment stays a straight line.
void AddBulgeArc(const Point& p1, const Point& p2, double bulge, CPolyline& polyline, double tolerance)
{
    if (bulge == 0.0) return;
    // A bulge is the tangent of a quarter of the arc's angle, so bulge 1 gives a half circle. A
    // negative bulge turns clockwise.
    const double theta = 4.0 * std::atan(bulge);
    if (std::fabs(theta) < 0.00314159265359) return;
    const double dx = p2.x - p1.x;
    const double dy = p2.y - p1.y;
    const double c = std::sqrt(dx * dx + dy * dy);
    // Coincident vertices have no chord to bend: the center would be 0/0.
    if (!(c > 0.0) || !std::isfinite(c)) return;
    // Half the chord over the sine of half the angle: a chord of 2 with bulge 1 gives radius 1.
    const double r = std::fabs(0.5 * c / std::sin(theta / 2.0));
    // Written as a negation so that a NaN radius is refused too; a very flat arc stays a straight
    // segment.
    if (!(r <= 10000.0)) return;
    // For a half circle the difference is 0, and rounding could push it below; max keeps the
    // square root real.
    double h = std::sqrt(std::max(0.0, r * r - c * c / 4.0));
    // The center lies to the left of the chord for a positive bulge and changes sides once the arc
    // exceeds a half circle. From (0,0) to (2,0) with bulge 0.4142, a quarter turn, r is 1.414, h
    // is 1 and the center is (1,1).
    if ((theta < 0.0) != (std::fabs(bulge) > 1.0)) h = -h;
    const double cx = (p1.x + p2.x) / 2.0 - h * dy / c;
    const double cy = (p1.y + p2.y) / 2.0 + h * dx / c;
    // Up to this radius the tolerance formula gives no useful step, so a fixed count is used.
    // Otherwise the count may be 0, which leaves just the chord.
    const int n = r <= tolerance ? 20 : curvePointCount(theta, r, tolerance, 0);
    const double rx = p1.x - cx;
    const double ry = p1.y - cy;
    for (int i = 1; i <= n; ++i) {
        // Dividing by n + 1 leaves out both ends: three points on a half circle fall at 45, 90 and
        // 135 degrees.
        const double phi = theta * i / (n + 1);
        const double cs = std::cos(phi);
        const double sn = std::sin(phi);
        polyline.AddPoint(cx + rx * cs - ry * sn, cy + rx * sn + ry * cs, p1.z);
    }
}

// Derives the x and y axes of an entity's plane from its normal alone, by DXF's arbitrary axis
// rule. The normal (0,0,1) gives the usual X and Y; (0,0,-1) gives (-1,0,0) and (0,1,0), a drawing
// mirrored in x.
void ArbitraryAxis(const Point& normal, Point& xAxis, Point& yAxis)
{
    constexpr double kLimit = 1.0 / 64.0;
    // A normal close to Z is crossed with Y instead, since its cross product with Z would be
    // almost zero and have no reliable direction.
    if (std::fabs(normal.x) < kLimit && std::fabs(normal.y) < kLimit)
        xAxis = Point(0, 1, 0).Cross(normal);
    else
        xAxis = Point(0, 0, 1).Cross(normal);
    xAxis.Normalize();
    yAxis = normal.Cross(xAxis);
    yAxis.Normalize();
}

// Returns one entry per knot, with the values of the requested degree at the front and 0 after
// them. Unlike SplineSampler it scans every span, so the knots need not be sorted. A negative
// degree gives all zeros.
std::vector<double> SplineBasis(double t, int degree, const std::vector<double>& knots)
{
    const int count = static_cast<int>(knots.size());
    std::vector<double> n(knots.size(), 0.0);
    if (degree < 0) return n;
    int lo = count, hi = -1;
    for (int i = 0; i + 1 < count; ++i) {
        // Spans are half open: a repeated knot opens none, and at the last knot of a sorted list
        // every value is 0.
        if (knots[i] <= t && t < knots[i + 1]) {
            n[i] = 1.0;
            lo = std::min(lo, i);
            hi = i;
        }
    }
    raiseBasis(t, degree, knots, n, lo, hi);
    return n;
}

// The point is NaN in both coordinates when the weighted basis sums to 0, as it does for t outside
// the knots, so callers have to test the result. Only indices present in all of the arrays take
// part.
Point2d EvaluateSpline(double t, int degree, const std::vector<double>& knots,
                       const std::vector<double>& weights, const std::vector<double>& x,
                       const std::vector<double>& y)
{
    const std::vector<double> n = SplineBasis(t, degree, knots);
    const size_t count = std::min({n.size(), weights.size(), x.size(), y.size()});
    double sx = 0.0, sy = 0.0, sw = 0.0;
    for (size_t j = 0; j < count; ++j) {
        const double w = weights[j] * n[j];
        sx += w * x[j];
        sy += w * y[j];
        sw += w;
    }
    if (sw == 0.0) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return Point2d(nan, nan);
    }
    return Point2d(sx / sw, sy / sw);
}

bool DxfReader::ReadLine(DxfPairQueue& pairs, DxfEntity& entity)
{
    const DxfPairQueue ep = dxf::CollectEntityPairs(pairs);
    takeLayer(ep, entity);
    Point a, b;
    // Both ends need x and y. The z codes are looked up separately, because a missing one leaves 0
    // and is no error.
    if (!findAll(ep, {{10, &a.x}, {20, &a.y}, {11, &b.x}, {21, &b.y}})) {
        AddError("Line error", frontLine(pairs));
        return false;
    }
    dxf::FindValue(ep, 30, a.z);
    dxf::FindValue(ep, 31, b.z);
    // Comes before the limit check so that broken numbers are reported as a line error, not as a
    // coordinate out of range.
    if (!isFinite(a) || !isFinite(b)) {
        AddError("Line error", frontLine(pairs));
        return false;
    }
    if (!withinLimit(a) || !withinLimit(b)) {
        AddError(kBeyondLimit, frontLine(pairs));
        return false;
    }
    CPolyline line;
    line.Add(a).Add(b);
    entity.polylines.push_back(std::move(line));
    return true;
}

bool DxfReader::ReadCircle(DxfPairQueue& pairs, DxfEntity& entity)
{
    const DxfPairQueue ep = dxf::CollectEntityPairs(pairs);
    takeLayer(ep, entity);
    Point c;
    double r = 0.0;
    if (!findAll(ep, {{10, &c.x}, {20, &c.y}, {40, &r}})) {
        AddError("Circle error", frontLine(pairs));
        return false;
    }
    // Programs that write 2-D drawings leave z out; it is 0 then.
    dxf::FindValue(ep, 30, c.z);
    if (!isFinite(c) || !std::isfinite(r)) {
        AddError("Circle error", frontLine(pairs));
        return false;
    }
    // The whole circle has to stay within the limit, not just its center.
    if (!withinLimit(c, std::fabs(r))) {
        AddError(kBeyondLimit, frontLine(pairs));
        return false;
    }
    if (!m_segmentCurves) {
        entity.circles.push_back({c, r});
        return true;
    }
    CPolyline circle;
    circle.Reserve(200);
    for (int i = 0; i < 200; ++i) {
        // Dividing by 199 puts the last of the 200 points back on the first, up to rounding, which
        // closes the outline.
        const double a = kTwoPi * i / 199;
        circle.AddPoint(c.x + r * std::cos(a), c.y + r * std::sin(a), c.z);
    }
    entity.polylines.push_back(std::move(circle));
    return true;
}

bool DxfReader::ReadArc(DxfPairQueue& pairs, DxfEntity& entity)
{
    const DxfPairQueue ep = dxf::CollectEntityPairs(pairs);
    takeLayer(ep, entity);
    Point c;
    double r = 0.0, start = 0.0, end = 0.0;
    if (!findAll(ep, {{10, &c.x}, {20, &c.y}, {40, &r}, {50, &start}, {51, &end}})) {
        AddError("Arc error", frontLine(pairs));
        return false;
    }
    dxf::FindValue(ep, 30, c.z);
    if (!isFinite(c) || !std::isfinite(r) || !std::isfinite(start) || !std::isfinite(end)) {
        AddError("Arc error", frontLine(pairs));
        return false;
    }
    if (!withinLimit(c, std::fabs(r))) {
        AddError(kBeyondLimit, frontLine(pairs));
        return false;
    }
    Point normal(0, 0, 1);
    Point n;
    const bool hasNormal = findAll(ep, {{210, &n.x}, {220, &n.y}, {230, &n.z}});
    // The normal is used only when all three components were found; a partial one leaves the
    // default (0,0,1).
    if (hasNormal) normal = n;
    if (!isFinite(normal)) {
        AddError("Arc error", frontLine(pairs));
        return false;
    }
    if (!m_segmentCurves) {
        // Stored arcs keep their angles in degrees exactly as read; folding and the conversion to
        // radians serve sampling only.
        entity.arcs.push_back({c, normal, r, start, end});
        return true;
    }
    // An arc smaller than the tolerance adds no polyline but still counts as read.
    if (m_tolerance > r) return true;
    foldIntoOneTurn(start, end, 360.0);
    start *= kTwoPi / 360.0;
    end *= kTwoPi / 360.0;
    const double sweep = end - start;
    Point xAxis(1, 0, 0), yAxis(0, 1, 0);
    if (hasNormal) ArbitraryAxis(normal, xAxis, yAxis);
    // At least 200 points are asked for, and more for large radii; both ends are included, hence
    // the division by count - 1 below.
    const int count = curvePointCount(sweep, r, m_tolerance, 200);
    CPolyline arc;
    arc.Reserve(count);
    for (int i = 0; i < count; ++i) {
        const double theta = start + sweep * i / (count - 1);
        // The center is given in the arc's own axes, so the offset is added to it first and the
        // sum is then mapped through xAxis and yAxis.
        arc.AddPoint(xAxis * (c.x + r * std::cos(theta)) + yAxis * (c.y + r * std::sin(theta)));
    }
    entity.polylines.push_back(std::move(arc));
    return true;
}

bool DxfReader::ReadEllipse(DxfPairQueue& pairs, DxfEntity& entity)
{
    const DxfPairQueue ep = dxf::CollectEntityPairs(pairs);
    takeLayer(ep, entity);
    DxfEllipse e;
    const bool complete = findAll(ep, {{10, &e.center.x},
                                       {20, &e.center.y},
                                       {11, &e.majorX},
                                       {21, &e.majorY},
                                       {40, &e.ratio},
                                       {41, &e.startParameter},
                                       {42, &e.endParameter}});
    dxf::FindValue(ep, 30, e.center.z);
    if (!complete || !isFinite(e.center) || !std::isfinite(e.majorX) || !std::isfinite(e.majorY) ||
        !std::isfinite(e.ratio) || !std::isfinite(e.startParameter) || !std::isfinite(e.endParameter)) {
        AddError("Ellipse error", frontLine(pairs));
        return false;
    }
    // The major axis is a vector from the center: (3,4) with ratio 0.5 gives a = 5 and b = 2.5.
    const double a = std::sqrt(e.majorX * e.majorX + e.majorY * e.majorY);
    const double b = e.ratio * a;
    if (!withinLimit(e.center, std::max(a, std::fabs(b)))) {
        AddError(kBeyondLimit, frontLine(pairs));
        return false;
    }
    if (!m_segmentCurves) {
        entity.ellipses.push_back(e);
        return true;
    }
    const double phi = std::atan2(e.majorY, e.majorX);
    double startParameter = e.startParameter, endParameter = e.endParameter;
    // Ellipse parameters are already in radians, so the turn is 2 pi here and not 360.
    foldIntoOneTurn(startParameter, endParameter, 2.0 * std::numbers::pi);
    const double cp = std::cos(phi), sp = std::sin(phi);
    CPolyline ellipse;
    ellipse.Reserve(200);
    for (int i = 0; i < 200; ++i) {
        const double t = startParameter + (endParameter - startParameter) * i / 199;
        const double u = a * std::cos(t);
        const double v = b * std::sin(t);
        // u and v are the offsets along the major and minor axes; rotating them by phi aligns the
        // ellipse with its major axis vector.
        ellipse.AddPoint(e.center.x + u * cp - v * sp, e.center.y + u * sp + v * cp, 0.0);
    }
    if (!allFinite(ellipse)) {
        AddError("Ellipse error", frontLine(pairs));
        return false;
    }
    entity.polylines.push_back(std::move(ellipse));
    return true;
}

bool DxfReader::ReadPoint(DxfPairQueue& pairs, DxfEntity& entity)
{
    const DxfPairQueue ep = dxf::CollectEntityPairs(pairs);
    takeLayer(ep, entity);
    Point p;
    if (!findAll(ep, {{10, &p.x}, {20, &p.y}})) {
        AddError("Point error", frontLine(pairs));
        return false;
    }
    dxf::FindValue(ep, 30, p.z);
    if (!isFinite(p)) {
        AddError("Point error", frontLine(pairs));
        return false;
    }
    if (!withinLimit(p)) {
        AddError(kBeyondLimit, frontLine(pairs));
        return false;
    }
    entity.points.push_back(p);
    return true;
}

bool DxfReader::ReadInsert(DxfPairQueue& pairs, DxfEntity& entity)
{
    // Taken before the pairs are collected, because afterwards the front of the queue belongs to
    // what follows.
    const int firstLine = frontLine(pairs);
    const DxfPairQueue ep = dxf::CollectEntityPairs(pairs);
    takeLayer(ep, entity);
    std::string name, handle;
    Point p;
    if (!dxf::FindText(ep, 2, name) || !findAll(ep, {{10, &p.x}, {20, &p.y}})) {
        AddError("Insert Block Error", frontLine(pairs));
        return false;
    }
    dxf::FindText(ep, 5, handle);
    AddError("INSERT BLOCK NOT IMPLEMENTED", frontLine(pairs));
    logInfo("INSERT BLOCK NOT IMPLEMENTED LINE:{} for HANDLE: {}, ", firstLine, excerptForMessage(handle));
    return true;
}

// Reads both the lightweight form, with all vertices in one entity, and the older form, with
// separate VERTEX entities up to SEQEND. Both feed addVertex, and the closing and the checks
// afterwards are shared. A queue that runs out before the polyline ends gives false and adds
// nothing.
bool DxfReader::ReadPolyline(DxfPairQueue& pairs, DxfEntity& entity)
{
    if (pairs.empty()) return false;
    const int firstLine = pairs.front().line;
    logInfo("DXF ReadPolyline on line {}", firstLine);
    bool closed = false;
    // A polyface mesh (flag 64) lists vertices and then face records whose
    // points are all at the origin; it is no outline.
    bool polyface = false;
    auto readFlags = [&](const DxfPair& q) {
        if (isOddFlag(q.value)) closed = true;
        if ((toInt(q.value) & 64) != 0) polyface = true;
    };
    Point previous;
    double previousBulge = kDxfNotGiven;
    CPolyline polyline;
    // A bulge belongs to the segment that starts at its vertex, so it is held until the next
    // vertex gives that segment an end. The arc's points must go in before that vertex to keep the
    // outline in order.
    auto addVertex = [&](const Point& vertex, double bulge) {
        if (previousBulge != kDxfNotGiven)
            AddBulgeArc(previous, vertex, previousBulge, polyline, m_tolerance);
        polyline.push_back(vertex);
        previous = vertex;
        previousBulge = bulge;
    };

    auto readLightweight = [&](const DxfPair& first) {
        // The pair that selected this form has already left the queue; if it was the flags, they
        // would be lost without this.
        if (first.code == 70) readFlags(first);
        double x = kDxfNotGiven, y = kDxfNotGiven, bulge = kDxfNotGiven;
        while (true) {
            if (pairs.empty()) return false;
            // The code-0 pair stays in the queue, as it starts the next entity.
            if (pairs.front().code == 0) return true;
            const DxfPair q = dxf::Take(pairs);
            if (q.code == 70 && isOddFlag(q.value))
                closed = true;
            else if (q.code == 10)
                x = q.value;
            else if (q.code == 20)
                y = q.value;
            else if (q.code == 42)
                bulge = q.value;
            // A bulge can follow the coordinates, so the vertex waits while the next pair is one.
            // For codes 10, 20, 42 the vertex is added after the 42.
            if (!pairs.empty() && pairs.front().code == 42) continue;
            if (x == kDxfNotGiven || y == kDxfNotGiven) continue;
            addVertex(Point(x, y, 0.0), bulge);
            // Reset so that the next vertex cannot pair a new x with the old y or inherit the
            // bulge.
            x = y = bulge = kDxfNotGiven;
        }
    };

    auto readVertexEntities = [&]() {
        while (true) {
            if (pairs.empty()) return false;
            // SEQEND is left in the queue; reaching the end of the pairs without it means the
            // polyline is cut off.
            if (dxf::Matches(pairs.front(), 0, "SEQEND")) return true;
            const DxfPair q = dxf::Take(pairs);
            if (q.code == 70) {
                readFlags(q);
            } else if (dxf::Matches(q, 100, "AcDbPolyFaceMesh")) {
                polyface = true;
            } else if (q.code == 8) {
                entity.layer = q.text;
            } else if (dxf::Matches(q, 100, "AcDb2dVertex") || dxf::Matches(q, 0, "VERTEX")) {
                const DxfPairQueue ep = dxf::CollectEntityPairs(pairs);
                std::string layer;
                if (dxf::FindText(ep, 8, layer)) entity.layer = layer;
                Point v;
                if (!findAll(ep, {{10, &v.x}, {20, &v.y}})) {
                    AddError("Polyline vertex error", frontLine(pairs));
                    // A vertex without x or y is reported and left out, and the remaining vertices
                    // are still read.
                    continue;
                }
                dxf::FindValue(ep, 30, v.z);
                double bulge = kDxfNotGiven;
                dxf::FindValue(ep, 42, bulge);
                addVertex(v, bulge);
            }
        }
    };

    bool complete = true;
    while (true) {
        if (pairs.empty()) return false;
        if (pairs.front().code == 0) break;
        const DxfPair q = dxf::Take(pairs);
        if (q.code == 8) {
            entity.layer = q.text;
        } else if (dxf::Matches(q, 100, "AcDbPolyline") || q.code == 70 || q.code == 90) {
            // The first marker met decides the form, and its reader then consumes the rest of the
            // polyline.
            complete = readLightweight(q);
            break;
        } else if (dxf::Matches(q, 100, "AcDb2dPolyline") || q.code == 66) {
            complete = readVertexEntities();
            break;
        } else if (dxf::Matches(q, 100, "AcDb3dPolyline")) {
            logInfo("UNIMPLEMENTED: AcDb3dPolyline");
        }
    }
    if (!complete) return false;
    if (polyface) {
        logInfo("DXF polyface mesh skipped on line {}", firstLine);
        AddMessage("Polyface mesh skipped", firstLine);
        // Returns only after the mesh's pairs have been consumed, so reading can go on behind it.
        return true;
    }

    if (closed && polyline.Size() > 1) {
        // The last vertex's bulge is still pending here; in a closed polyline it bends the segment
        // back to the first vertex.
        if (previousBulge != kDxfNotGiven)
            AddBulgeArc(previous, polyline.Front(), previousBulge, polyline, m_tolerance);
        // Some drawings already repeat the first vertex, and a second copy would make a segment of
        // zero length.
        if (polyline.Front().Differs(polyline.Back())) polyline.push_back(polyline.Front());
    }
    if (!allFinite(polyline)) {
        AddError("Polyline error", frontLine(pairs));
        return false;
    }
    if (!withinLimit(polyline)) {
        AddError(kBeyondLimit, frontLine(pairs));
        return false;
    }
    if (polyline.Size() > 0) entity.polylines.push_back(std::move(polyline));
    return true;
}

// Gathers the repeated codes into parallel arrays, checks them against the counts the entity
// states, and samples the curve at even parameter steps. The result is always a polyline;
// m_segmentCurves plays no part here.
bool DxfReader::ReadSpline(DxfPairQueue& pairs, DxfEntity& entity)
{
    int knotCount = 0, controlCount = 0, fitCount = 0, flags = 0, degree = 0;
    std::vector<double> cx, cy, knots, weights, fx, fy, fz;

    if (pairs.empty()) return false;
    DxfPair q = dxf::Take(pairs);
    // Both loops end with the code-0 pair in q, which is why q is declared outside them.
    while (q.code != 0) {
        if (q.code == 8) {
            entity.layer = q.text;
        } else if (dxf::Matches(q, 100, "AcDbSpline")) {
            while (true) {
                if (pairs.empty()) return false;
                q = dxf::Take(pairs);
                if (q.code == 0) break;
                switch (q.code) {
                case 70:
                    flags = toInt(q.value);
                    break;
                case 71:
                    degree = ParseDxfInt(q.text);
                    break;
                case 72:
                    knotCount = ParseDxfInt(q.text);
                    break;
                case 73:
                    controlCount = ParseDxfInt(q.text);
                    break;
                case 74:
                    fitCount = ParseDxfInt(q.text);
                    break;
                case 10:
                    cx.push_back(q.value);
                    break;
                case 20:
                    cy.push_back(q.value);
                    break;
                case 40:
                    knots.push_back(q.value);
                    break;
                case 41:
                    weights.push_back(q.value);
                    break;
                case 11:
                    fx.push_back(q.value);
                    break;
                case 21:
                    fy.push_back(q.value);
                    break;
                case 31:
                    fz.push_back(q.value);
                    break;
                default:
                    break;
                }
            }
            break;
        }
        if (pairs.empty()) return false;
        q = dxf::Take(pairs);
    }
    // The code-0 pair that ended the entity starts the next one.
    dxf::PutBack(pairs, q);
    const int line = q.line;

    if (cx.size() != cy.size()) {
        AddError("Number of X and Y values differ", line);
        return false;
    }
    // The counts are widened to 64 bits, so a negative one from the file simply fails to match.
    // The fit points are checked but take no part in the sampling.
    if (static_cast<int64_t>(fx.size()) != fitCount || static_cast<int64_t>(fy.size()) != fitCount) {
        AddError("Incorrect number of fit points", line);
        return false;
    }
    if (static_cast<int64_t>(knots.size()) != knotCount) {
        AddError("Incorrect number of knot points", line);
        return false;
    }
    if (static_cast<int64_t>(cx.size()) != controlCount) {
        AddError("Incorrect number of control points", line);
        return false;
    }
    // A spline given by fit points alone has no knots; it is accepted and adds nothing.
    if (knots.empty() || cx.empty()) return true;

    // Beyond these limits every basis value is 0 or the evaluation is not a
    // B-spline at all; such a spline has no defined points.
    const int n = static_cast<int>(knots.size());
    // One basis function of a given degree spans degree + 2 knots, so 8 knots allow at most degree
    // 6.
    if (degree < 0 || degree > kDxfMaxSplineDegree || degree > n - 2) {
        AddError("Incorrect spline degree", line);
        return false;
    }
    for (int i = 0; i < n; ++i) {
        // SplineSampler finds its span by binary search, which needs finite knots in
        // non-decreasing order.
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1])) {
            AddError("Incorrect knot values", line);
            return false;
        }
    }
    // Missing weights, or a number that does not match the control points, fall back to 1 each,
    // which makes an ordinary non-rational spline.
    if (weights.size() != cx.size()) weights.assign(cx.size(), 1.0);

    // 10 control points give 350 steps and 30 give 600; the product is formed in 64 bits and
    // capped before it is narrowed to int.
    const int64_t wanted = std::max<int64_t>(20 * static_cast<int64_t>(cx.size()), 350);
    const int m = static_cast<int>(std::min<int64_t>(wanted, kDxfMaxCurvePoints));
    bool clampedEnd = n <= degree + 1;
    if (!clampedEnd) {
        // Above degree 1 the end counts as clamped when the last `degree` knots are equal, as in
        // 0,0,0,0,1,1,1,1 for degree 3. The curve then ends on its last control point.
        clampedEnd = true;
        for (int c = 0; c <= degree - 2; ++c)
            if (knots[n - 1 - c] != knots[n - 2 - c]) clampedEnd = false;
    }

    SplineSampler sampler{knots, weights, cx, cy, degree, std::vector<double>(knots.size(), 0.0)};
    const double first = knots.front();
    const double last = knots.back();
    CPolyline spline;
    // Room for the m + 1 samples and one closing point.
    spline.Reserve(m + 2);
    for (int i = 0; i <= m; ++i) {
        // The sampler has no value at the last knot, so a clamped end takes the last control point
        // directly; an unclamped one gets no sample there.
        if (i == m && clampedEnd) {
            spline.AddPoint(cx.back(), cy.back(), 0.0);
            break;
        }
        Point sample;
        // A parameter without a defined point is skipped rather than ending the curve.
        if (sampler.Evaluate(first + (last - first) * i / m, sample)) spline.push_back(sample);
    }
    // Bit 1 marks a closed spline; the first point is repeated unless the samples already end on
    // it.
    if ((flags & 1) != 0 && spline.Size() > 0 && spline.Front().Differs(spline.Back()))
        spline.push_back(spline.Front());
    if (!allFinite(spline)) {
        AddError("Spline error", line);
        return false;
    }
    if (!withinLimit(spline)) {
        AddError(kBeyondLimit, line);
        return false;
    }
    if (spline.Size() > 0) entity.polylines.push_back(std::move(spline));
    return true;
}
