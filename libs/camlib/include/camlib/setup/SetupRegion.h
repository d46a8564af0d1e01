#pragma once
/// Building blocks of a setup's machining region: the rounded stock
/// rectangle and the clipping of region polylines to it.
///
/// Units: the polylines' own (millimetres in a setup). Any thread; nothing
/// is shared.

#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/clipper_poly2.h"

#include <vector>

/// Appends the rounded corner at `corner`: for i = 0 to `segments`
/// inclusive the point corner + radius × (cos a, sin a, 0) with a running
/// from `fromDeg` to `toDeg` in equal steps. A radius of 0 or less appends
/// the corner alone.
void AppendCornerArc(const Point& corner, double radius, double fromDeg, double toDeg, int segments,
                     CPolyline& polyline);

/// Replaces `list` by the parts of its polylines that lie in `region` and
/// not in `cut`: every polyline of more than 2 points is simplified (1e-8),
/// taken as an outer path, `cut` subtracted and the result intersected with
/// `region`; the outer paths of that are kept. Polylines of 2 points or
/// fewer are dropped.
void ClipPolylinesToRegion(std::vector<CPolylinef>& list, const clipper_poly2& region,
                           const clipper_poly2& cut);
