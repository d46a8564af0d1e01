#pragma once
/// The arithmetic of "ScaleGeometry" and "SetGeometrySize", which change the
/// size of the part as one undo entry "Scale Geometry". Plain functions, no
/// window; lengths in millimetres.

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"

#include <optional>

/// The box of the part's corners `min` and `max` multiplied component by
/// component by the factors; it holds both products, so a negative factor
/// still gives a proper box.
tl::Bounds ScaledBox(const Point& min, const Point& max, double sx, double sy, double sz);

/// The uniform factor that makes a part `current` long along an axis
/// `wanted` long. Nothing when `current` is not a positive finite length
/// (the part has no extent along that axis, so no factor could size it) or
/// the factor is not finite.
std::optional<double> SizeFactor(double current, double wanted);

/// The extent of `box` along `axis` (0 X, 1 Y, 2 Z); 0 for an empty box or
/// another axis.
double ExtentAlong(const tl::Bounds& box, int axis);
