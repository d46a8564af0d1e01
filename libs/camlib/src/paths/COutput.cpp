#include "camlib/paths/COutput.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/Stock.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

void COutput::Drill(double z)
{
    Plunge(z);
}

bool COutput::SetTool(std::shared_ptr<CTool> tool)
{
    tool.reset();
    return true;
}

void COutput::Comment(std::string text)
{
    Comment(text.c_str());
}

bool COutput::Comment(const char* /*text*/)
{
    return false;
}

void COutput::SetBounds(Point /*minCorner*/, Point /*maxCorner*/) {}

bool COutput::SetStock(CTransform /*programZero*/, std::shared_ptr<const CStock> stock)
{
    stock.reset();
    return true;
}

bool COutput::Begin()
{
    return true;
}

void COutput::SetOperation(int32_t /*index*/) {}

void COutput::LinearizeArc(const Point& centre, const Point& start, const Point& end, bool ccw,
                           double tolerance)
{
    const double r = centre.DistanceXY(end);
    double step = tolerance < r ? std::acos((r - tolerance) / r) : 1.0;
    // Also catches NaN from a negative tolerance.
    if (!(step > 0.0)) step = 0.5;

    Point u(start.x - centre.x, start.y - centre.y, 0.0);
    Point v(end.x - centre.x, end.y - centre.y, 0.0);
    if (u.Length() == 0.0 || v.Length() == 0.0) return;
    u.Normalize();
    v.Normalize();
    const Point w(-u.y, u.x, 0.0);

    double thetaStart = std::atan2(u.y, u.x);
    double thetaEnd = std::atan2(v.y, v.x);
    if (thetaStart < 0.0) thetaStart += kTwoPi;
    if (thetaEnd < 0.0) thetaEnd += kTwoPi;

    double sweep;
    if (ccw)
        sweep = thetaEnd > thetaStart ? thetaEnd - thetaStart : kTwoPi - thetaStart + thetaEnd;
    else
        sweep = thetaEnd > thetaStart ? -(kTwoPi - (thetaEnd - thetaStart)) : -(thetaStart - thetaEnd);

    // Rounded up in magnitude for both directions: rounding a negative
    // (clockwise) sweep toward zero would take steps longer than `step`, and
    // a clockwise sweep shorter than one step would never reach the end.
    const double n = std::ceil(std::fabs(sweep) / step) + 1.0;
    for (int64_t k = 0; static_cast<double>(k) < n; ++k) {
        // The last point is the end itself, so rounding in the sweep never
        // leaves the tool short of where the next move starts. With n == 1
        // (clockwise, start and end in the same direction) that single point
        // is the end, and the 0/0 of the angle formula is never evaluated.
        if (static_cast<double>(k + 1) >= n) {
            Feed(Point(end.x, end.y, centre.z));
            break;
        }
        const double angle = sweep * static_cast<double>(k) / (n - 1.0);
        Point p = centre + u * (r * std::cos(angle)) + w * (r * std::sin(angle));
        p.z = centre.z;
        Feed(p);
    }
}
