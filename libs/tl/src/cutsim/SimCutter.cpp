/*
 * Describes a flat, ball or bull cutter with an optional taper cone above the tip. The Make
 * methods reset every field, so SetTaper has to come after them; it derives the cone from radius
 * and cornerRadius. Equality compares the fields exactly, without a tolerance.
 */
#include "tl/cutsim/SimCutter.h"

#include <algorithm>
#include <cmath>

void SimCutter::MakeFlat(double r, double len)
{
    *this = SimCutter();
    kind = 0;
    radius = r;
    cornerRadius = 0.0;
    length = len;
}

void SimCutter::MakeBall(double r, double len)
{
    *this = SimCutter();
    kind = 2;
    radius = r;
    cornerRadius = r;
    length = len;
}

void SimCutter::MakeBull(double r, double corner, double len)
{
    *this = SimCutter();
    kind = 3;
    radius = r;
    cornerRadius = corner;
    length = len;
}

void SimCutter::SetTaper(double angleDeg, double topRadius)
{
    const double clamped = std::max(0.0, std::min(angleDeg, 89.0));
    const double a = clamped * 3.141592653589793 / 180.0;
    if (cornerRadius != 0.0) {
        // The cone starts where it touches the corner arc. Radius 5, corner 5 and 30 degrees give
        // a height of 5 * (1 - 0.5) = 2.5 and a radius of about 4.33.
        taperStartHeight = cornerRadius * (1.0 - std::sin(a));
        taperStartRadius = radius - cornerRadius + cornerRadius * std::cos(a);
    } else {
        taperStartRadius = radius;
        taperStartHeight = 0.0;
    }
    taperTopRadius = topRadius;
    taperAngle = clamped;
    // An angle of 0 leaves the taper inactive; its height is then never read.
    taperHeight = a > 0.0 ? (taperTopRadius - taperStartRadius) / std::tan(a) : 0.0;
}

bool SimCutter::operator==(const SimCutter& o) const
{
    return kind == o.kind && radius == o.radius && cornerRadius == o.cornerRadius && length == o.length &&
           taperAngle == o.taperAngle && taperStartRadius == o.taperStartRadius &&
           taperTopRadius == o.taperTopRadius && taperHeight == o.taperHeight &&
           taperStartHeight == o.taperStartHeight;
}
