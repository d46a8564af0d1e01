#pragma once
/// Chaining of drawing pieces into outlines, and recognition of circles.
///
/// Distances are measured in XY in the drawing's units. Pure functions over
/// the caller's lists; any thread, one list per thread.

#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"

#include <vector>

/// Chains the open pieces end to end (reversing them where needed) wherever
/// their ends lie closer than `tolerance`, and moves every piece that closes
/// on itself into `closed`. Duplicates are removed from both lists before
/// and after (which also reorders them), and every polyline left in either
/// list is finally simplified with a fifth of the tolerance. A joined piece
/// keeps all its points, so the meeting point stands twice until that
/// simplification. Meeting ends and repeats are found through grids, so
/// the work grows with the number of pieces and points, not their square.
void JoinPolylines(std::vector<CPolyline>& open, std::vector<CPolyline>& closed, double tolerance);

/// True when `polyline` (at least 6 points) is a circle within `tolerance`:
/// the mean deviation of the points' XY distances from a center searched on
/// a grid of tolerance / 4 about the box center stays within the tolerance.
/// On true `center` and `radius` are written.
bool FitCircle(const CPolyline& polyline, double tolerance, Point2d& center, double& radius);

/// The mean XY distance of the points to `center`; 0 for no points.
double MeanDistanceXY(const CPolyline& polyline, const Point& center);

/// The mean of |XY distance to `center` - `MeanDistanceXY`| over the points;
/// 0 for no points.
double MeanDeviationXY(const CPolyline& polyline, const Point& center);
