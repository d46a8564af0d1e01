/*
 * Rounds the corners of an outline and trims a list of closed outlines to a region.
 */
#include "camlib/setup/SetupRegion.h"

#include <cmath>

// Includes both end points: corner (0, 0), radius 10, 180 to 270 degrees in 25 segments gives 26
// points from (-10, 0) to (0, -10).
void AppendCornerArc(const Point& corner, double radius, double fromDeg, double toDeg, int segments,
                     CPolyline& polyline)
{
    if (radius <= 0.0 || segments <= 0) {
        polyline.AddPoint(corner);
        return;
    }
    constexpr double kDegToRad = 0.017453292519943295;
    for (int i = 0; i <= segments; ++i) {
        const double a = (fromDeg + i * (toDeg - fromDeg) / segments) * kDegToRad;
        polyline.AddPoint(corner.x + radius * std::cos(a), corner.y + radius * std::sin(a), corner.z);
    }
}

void ClipPolylinesToRegion(std::vector<CPolylinef>& list, const clipper_poly2& region,
                           const clipper_poly2& cut)
{
    std::vector<CPolylinef> clipped;
    for (const CPolylinef& p : list) {
        if (p.Size() <= 2) continue;
        CPolyline line(p);
        line.Simplify(1e-8);
        clipper_poly2 area;
        area.Add(line, false);
        const clipper_poly2 inside = region.Intersection(area.Difference(cut));
        for (int i = 0; i < inside.Size(); ++i) {
            CPolyline part;
            bool hole = false;
            // Just the outer contour of a piece is kept; a caller that needs the holes must supply
            // them separately.
            if (inside.GetPolyline(i, part, hole) && !hole) clipped.emplace_back(part);
        }
    }
    list = std::move(clipped);
}
