#include "tolvane/import/PolylineJoin.h"

#include <cmath>
#include <limits>

void JoinPolylines(std::vector<CPolyline>& open, std::vector<CPolyline>& closed, double tolerance)
{
    RemoveDuplicatePolylines(closed, tolerance);
    RemoveDuplicatePolylines(open, tolerance);

    const double limit = tolerance * tolerance;
    auto near = [limit](const Point& a, const Point& b) { return a.DistanceSquaredXY(b) < limit; };

    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t i = 0; i < open.size(); ++i) {
            CPolyline& a = open[i];
            if (a.Size() == 0) continue;
            if (a.Front().IsNear(a.Back())) {
                closed.push_back(a);
                a.Clear();
                changed = true;
                continue;
            }
            if (a.Size() > 2 && near(a.Front(), a.Back())) {
                a.Close();
                closed.push_back(a);
                a.Clear();
                changed = true;
                continue;
            }
            for (size_t j = 0; j < open.size(); ++j) {
                if (j == i) continue;
                CPolyline& b = open[j];
                if (b.Size() == 0) continue;
                const bool endToStart = near(a.Back(), b.Front());
                const bool endToEnd = !endToStart && near(a.Back(), b.Back());
                const bool startToStart = !endToStart && !endToEnd && near(a.Front(), b.Front());
                const bool startToEnd =
                    !endToStart && !endToEnd && !startToStart && near(a.Front(), b.Back());
                if (!(endToStart || endToEnd || startToStart || startToEnd)) continue;
                if (startToStart || startToEnd) a.Reverse();
                if (endToEnd || startToEnd) b.Reverse();
                a.Append(b);
                b.Clear();
                changed = true;
            }
        }
    }

    std::vector<CPolyline> remaining;
    remaining.reserve(open.size());
    for (CPolyline& p : open)
        if (p.Size() > 0) remaining.push_back(std::move(p));
    open = std::move(remaining);

    RemoveDuplicatePolylines(closed, tolerance);
    RemoveDuplicatePolylines(open, tolerance);
    for (CPolyline& p : closed) p.Simplify(tolerance / 5.0);
    for (CPolyline& p : open) p.Simplify(tolerance / 5.0);
}

double MeanDistanceXY(const CPolyline& polyline, const Point& center)
{
    if (polyline.Size() == 0) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < polyline.Size(); ++i) sum += polyline[i].DistanceXY(center);
    return sum / polyline.Size();
}

double MeanDeviationXY(const CPolyline& polyline, const Point& center)
{
    if (polyline.Size() == 0) return 0.0;
    const double mean = MeanDistanceXY(polyline, center);
    double sum = 0.0;
    for (int i = 0; i < polyline.Size(); ++i) sum += std::fabs(polyline[i].DistanceXY(center) - mean);
    return sum / polyline.Size();
}

bool FitCircle(const CPolyline& polyline, double tolerance, Point2d& center, double& radius)
{
    if (polyline.Size() < 6) return false;
    const tl::Bounds box = polyline.GetBounds();
    const Point c0 = box.GetCenter();
    const Point size = box.GetSize();
    const double step = tolerance / 4.0;
    if (std::fabs(size.x - size.y) > 10.0 * step) return false;

    double best = std::numeric_limits<double>::infinity();
    Point bestCenter = c0;
    for (int i = -10; i < 10; ++i) {
        for (int j = -10; j < 10; ++j) {
            const Point c(c0.x + step * j, c0.y + step * i, 0.0);
            const double deviation = MeanDeviationXY(polyline, c);
            if (deviation < best) {
                best = deviation;
                bestCenter = c;
            }
        }
    }
    if (!(best <= tolerance)) return false;
    center = Point2d(bestCenter.x, bestCenter.y);
    radius = MeanDistanceXY(polyline, bestCenter);
    return true;
}
