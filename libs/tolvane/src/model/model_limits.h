#pragma once
// Job files are untrusted input. Coordinates beyond this size have no meaning
// for a machine and would overflow the float cross products of the face
// order tests, so readers refuse them along with NaN and infinities.

#include <cmath>

constexpr double kMaxModelCoordinate = 1e7;

inline bool IsSaneCoordinate(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kMaxModelCoordinate;
}
