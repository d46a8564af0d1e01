/*
 * Makes sloping entry moves: a ramp along a given path or a helix about a centre. MakeRampEntry
 * works out the plan-view length that the depth and angle need, then sends a closed path to
 * MakeLoopRamp and an open one to MakeZigZagRamp. Both lay out the plan first and set the heights
 * afterwards from the distance travelled.
 */
#include "camlib/pocketing/RampEntry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The conversion keeps this short value of pi so that entries match the
// ones machined before.
constexpr double kPi = 3.14159;
constexpr double kMinAngle = 0.25;
constexpr double kRampSimplifyTolerance = 0.001;
// Below this plan-view length a ramp would have to run back and forth over a
// point; the entry is a plunge then.
constexpr double kMinPathLength = 0.001;
// The helix's angular step is the angle whose cosine is (r - this) / r.
constexpr double kHelixStepDepth = 0.075;

double DegToRad(double deg)
{
    return deg * kPi / 180.0;
}

// Negative values and NaN give 0. The cap at half the int range leaves room to add one to the
// result without overflow.
int CountOf(double value)
{
    if (!(value >= 0.0)) return 0;
    return static_cast<int>(std::min(value, static_cast<double>(std::numeric_limits<int>::max() / 2)));
}

CPolyline Reversed(CPolyline p)
{
    p.Reverse();
    return p;
}

// Walks the ramp from its first point and raises each point to height(s),
// s being the plan-view distance travelled; a point keeps its own z when
// that is higher.
template <class Height>
void ApplyHeights(CPolyline& ramp, double bottomZ, Height height)
{
    double s = 0.0;
    for (int i = 0; i < ramp.Size(); ++i) {
        if (i > 0) s += ramp[i - 1].DistanceXY(ramp[i]);
        ramp[i].z = std::max({ramp[i].z, bottomZ, height(s)});
    }
}

// Half the run goes out and half comes back, so the ramp ends where it began. With a run of 50 on
// a path of 10, the outward half is 25: forward, back, then 5 forward.
CPolyline MakeZigZagRamp(const CPolyline& path, double len, double run, double a, double bottomZ)
{
    const double half = run / 2.0;
    CPolyline out;
    if (len > half) {
        out = path;
        out.TrimToLength(half);
    } else {
        const int k = CountOf(std::floor(half / len));
        const double rest = half - k * len;
        for (int i = 0; i < k; ++i) out.Append(i % 2 == 1 ? Reversed(path) : path);
        CPolyline last = k % 2 == 1 ? Reversed(path) : path;
        last.TrimToLength(rest);
        out.Append(last);
    }
    CPolyline ramp = out;
    // The turning point also begins the way back, so it is removed here to avoid having it twice.
    ramp.PopBack();
    ramp.Append(Reversed(out));
    const double slope = std::tan(a);
    ApplyHeights(ramp, bottomZ, [&](double s) { return bottomZ + s * slope; });
    // Heights were set climbing from bottomZ, so reversing makes the ramp start at the top and end
    // at the bottom.
    ramp.Reverse();
    return ramp;
}

CPolyline MakeLoopRamp(const CPolyline& path, double len, double run, double a, double topZ, double bottomZ,
                       double legLength)
{
    int n = legLength > 0.0 ? CountOf(std::floor(run / legLength)) : 0;
    n = std::max(n, 1);
    // An even number of legs ends the ramp at the path's first point. A run of 50 with a leg
    // length of 15 gives 3, raised to 4, so each leg is 12.5.
    if (n % 2 == 1) ++n;
    const double leg = run / n;

    CPolyline piece;
    if (len > leg) {
        piece = path;
        piece.TrimToLength(leg);
    } else {
        const int k = CountOf(std::floor(leg / len));
        // A leg longer than the loop goes round again: 12.5 on a loop of 10 is one lap and 2.5
        // more.
        for (int i = 0; i < k; ++i) piece.Append(path);
        CPolyline rest = path;
        rest.TrimToLength(leg - k * len);
        piece.Append(rest);
    }
    const CPolyline back = Reversed(piece);

    CPolyline ramp;
    for (int i = 0; i < n; ++i) ramp.Append(i % 2 == 0 ? piece : back);
    const double slope = std::tan(a);
    ApplyHeights(ramp, bottomZ, [&](double s) { return topZ - s * slope; });
    return ramp;
}

} // namespace

RampEntry::RampEntry(const CPolyline& path_) : path(path_) {}

// False means a path of fewer than two points; true with an empty ramp means that no slope was
// made. An angle that is NaN or below the minimum is raised in entry itself.
bool MakeRampEntry(RampEntry& entry, double topZ, double bottomZ)
{
    entry.ramp.Clear();
    const CPolyline& path = entry.path;
    if (path.Size() < 2) return false;
    const bool closed = path.Front().IsNear(path.Back());
    if (!(entry.angle >= kMinAngle)) entry.angle = kMinAngle;
    if (entry.angle >= 90.0) return true;

    const double depth = std::fabs(bottomZ - topZ);
    const double a = DegToRad(entry.angle);
    const double run = depth / std::tan(a);
    if (!std::isfinite(run)) return true;
    const double len = path.LengthXY();
    if (!(len >= kMinPathLength)) return true;

    entry.ramp = closed ? MakeLoopRamp(path, len, run, a, topZ, bottomZ, entry.legLength)
                        : MakeZigZagRamp(path, len, run, a, bottomZ);
    entry.ramp.Simplify(kRampSimplifyTolerance);
    return true;
}

// Replaces the content of out and leaves it empty when no helix is possible. Points are built
// upward from centre, whose z is the bottom, and then reversed, so the last move runs from the
// circle in to the centre. The start may lie above topZ by part of a step.
void AppendHelix(CPolyline& out, const Point& centre, double topZ, double diameter, double angleDeg,
                 bool counterClockwise)
{
    out.Clear();
    if (!std::isfinite(topZ) || !std::isfinite(diameter) || !std::isfinite(angleDeg) ||
        !std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z))
        return;
    if (angleDeg < kMinAngle) angleDeg = kMinAngle;
    if (angleDeg >= 90.0) return;
    if (topZ - centre.z <= 0.0) return;
    const double r = diameter / 2.0;
    // At a smaller radius the argument of acos below would fall under -1.
    if (!(r > kHelixStepDepth / 2.0)) return;

    const double t = std::tan(DegToRad(angleDeg));
    const double sign = counterClockwise ? 1.0 : -1.0;
    // The direction is negated because the points are reversed at the end. A radius of 5 gives
    // steps of about 9.9 degrees.
    const double dTheta = -std::acos((r - kHelixStepDepth) / r) * sign;

    out.push_back(centre);
    double theta = 0.0;
    while (topZ > out.Back().z) {
        const Point last = out.Back();
        const Point q(centre.x + r * std::cos(theta), centre.y + r * std::sin(theta), 0.0);
        theta += dTheta;
        out.push_back(Point(q.x, q.y, last.z + t * last.DistanceXY(q)));
    }
    out.Reverse();
}
