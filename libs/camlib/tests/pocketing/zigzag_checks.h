#pragma once
// Property checks for zig-zag clearing paths: where a path runs relative to
// its pocket, and whether every pass of the pocket was cut.

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Polyline2d.h"
#include "tl/geometry/clipper_poly2.h"

#include <cmath>
#include <string>
#include <vector>

namespace zigzag_test {

inline double Length2d(const CPolyline2d& polyline)
{
    double length = 0.0;
    const auto& pts = polyline.GetPoints();
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const double dx = pts[i].x - pts[i - 1].x, dy = pts[i].y - pts[i - 1].y;
        length += std::sqrt(dx * dx + dy * dy);
    }
    return length;
}

// Length of the part of `path` that lies inside `region`.
inline double LengthInside(const CPolyline& path, const clipper_poly2& region)
{
    double length = 0.0;
    for (const CPolyline2d& piece : region.ClipPolyline(CPolyline2d(path))) length += Length2d(piece);
    return length;
}

// The pocket as a region: the outer outline with the islands cut out.
inline clipper_poly2 PocketArea(const CPolyline& outer, const std::vector<CPolyline>& islands)
{
    clipper_poly2 region(outer);
    for (const CPolyline& island : islands) region = region.Difference(clipper_poly2(island));
    return region;
}

// Empty when every segment of every path stays inside the pocket (grown by
// `eps` so that runs along the boundary count as inside) and enters no
// island (shrunk by `eps`); else a description of the first offence.
// Segments are checked one by one so that the rounding of the clipping to
// 0.001 does not add up along long paths.
inline std::string CheckInsidePocket(const std::vector<CPolyline>& paths, const CPolyline& outer,
                                     const std::vector<CPolyline>& islands, double eps = 0.01)
{
    const clipper_poly2 grown = PocketArea(outer, islands).Offset(eps);
    std::vector<clipper_poly2> shrunk;
    for (const CPolyline& island : islands) shrunk.push_back(clipper_poly2(island).Offset(-eps));
    for (std::size_t i = 0; i < paths.size(); ++i) {
        for (int k = 1; k < paths[i].Size(); ++k) {
            CPolyline segment;
            segment.push_back(paths[i][k - 1]);
            segment.push_back(paths[i][k]);
            const std::string where = "path " + std::to_string(i) + " segment " + std::to_string(k);
            const double outside = segment.LengthXY() - LengthInside(segment, grown);
            if (outside > eps) return where + " leaves the pocket for " + std::to_string(outside);
            for (std::size_t j = 0; j < shrunk.size(); ++j) {
                const double entered = LengthInside(segment, shrunk[j]);
                if (entered > eps) return where + " enters island " + std::to_string(j);
            }
        }
    }
    return {};
}

// Smallest XY distance from p to any segment of any path.
inline double DistanceToPaths(const Point& p, const std::vector<CPolyline>& paths)
{
    double best = 1e300;
    for (const CPolyline& path : paths) {
        const double d = path.DistanceXY(p);
        if (d >= 0.0 && d < best) best = d;
    }
    return best;
}

// Empty when every piece of every scan line inside the pocket is cut: the
// middle of each piece lies on a path (within `eps`). `lines` are long straight segments
// across the pocket at the pass positions.
inline std::string CheckPassesCut(const std::vector<CPolyline>& paths, const CPolyline& outer,
                                  const std::vector<CPolyline>& islands, const std::vector<CPolyline>& lines,
                                  double eps = 0.01)
{
    // Shrunk, so that a line running along the boundary has no piece.
    const clipper_poly2 region = PocketArea(outer, islands).Offset(-eps);
    for (const CPolyline& line : lines) {
        for (const CPolyline2d& piece : region.ClipPolyline(CPolyline2d(line))) {
            if (Length2d(piece) < eps) continue;
            const auto& pts = piece.GetPoints();
            const Point2d a = pts.front(), b = pts.back();
            const Point mid((a.x + b.x) / 2, (a.y + b.y) / 2, 0);
            if (DistanceToPaths(mid, paths) > eps)
                return "pass through (" + std::to_string(mid.x) + ", " + std::to_string(mid.y) + ") not cut";
        }
    }
    return {};
}

// The pass lines of an inclined, centred zig-zag over `outline`, in its own
// frame: horizontal lines of the frame turned by `angle` degrees, centred
// over the turned box grown by 1, each 1000 long either way.
inline std::vector<CPolyline> CentredPassLines(const CPolyline& outline, double stepover, double angle)
{
    tl::Bounds box;
    for (int i = 0; i < outline.Size(); ++i) {
        Point p = outline[i];
        p.RotateZDeg(angle);
        box.Extend(p);
    }
    box.Extend(box.GetMax() + Point(1, 1, 0));
    box.Extend(box.GetMin() - Point(1, 1, 0));
    const double height = box.GetSize().y;
    const double remainder = height - stepover * std::floor(height / stepover);
    std::vector<CPolyline> lines;
    for (double offset = stepover > remainder ? remainder / 2 : 0.0; offset < height; offset += stepover) {
        const double y = box.GetMin().y + offset;
        CPolyline line;
        line.push_back(Point(-1000, y, 0));
        line.push_back(Point(1000, y, 0));
        for (int i = 0; i < line.Size(); ++i) line[i].RotateZDeg(-angle);
        lines.push_back(line);
    }
    return lines;
}

} // namespace zigzag_test
