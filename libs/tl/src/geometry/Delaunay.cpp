#include "tl/geometry/Delaunay.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

constexpr double kCircleEps = 1e-8;

// Points closer than this in XY are one point: a second copy would only make
// triangles without a circumcircle.
constexpr double kSamePoint = TL_POINT_NEAR;

// Cross products smaller than this fraction of |b - a| |p - a| are rounding
// noise of collinear points.
constexpr double kCollinearRel = 1e-12;

bool IsFinite(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Marks every point that lies within kSamePoint in XY of an earlier point of
// the sorted list. Points of one x value are sorted by y, so each x group
// within reach is searched by bisection.
std::vector<char> MarkDuplicates(const std::vector<Point>& pts)
{
    const std::size_t n = pts.size();
    std::vector<char> duplicate(n, 0);
    std::vector<std::size_t> groupStart;
    std::vector<std::size_t> groupOf(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0 || pts[i].x != pts[i - 1].x) groupStart.push_back(i);
        groupOf[i] = groupStart.size() - 1;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p = pts[i];
        for (std::size_t g = groupOf[i] + 1; g-- > 0 && !duplicate[i];) {
            const std::size_t begin = groupStart[g];
            if (p.x - pts[begin].x > kSamePoint) break;
            const std::size_t end = g == groupOf[i] ? i : groupStart[g + 1];
            auto first = std::lower_bound(pts.begin() + static_cast<std::ptrdiff_t>(begin),
                                          pts.begin() + static_cast<std::ptrdiff_t>(end), p.y - kSamePoint,
                                          [](const Point& q, double y) { return q.y < y; });
            for (auto it = first; it != pts.begin() + static_cast<std::ptrdiff_t>(end); ++it) {
                if (it->y > p.y + kSamePoint) break;
                if (it->DistanceXY(p) <= kSamePoint) {
                    duplicate[i] = 1;
                    break;
                }
            }
        }
    }
    return duplicate;
}

bool AllCollinear(const std::vector<Point>& pts, const std::vector<char>& duplicate)
{
    std::size_t a = 0;
    while (duplicate[a]) ++a;
    std::size_t b = a;
    double farthest = 0.0;
    for (std::size_t i = a; i < pts.size(); ++i) {
        const double d = pts[a].DistanceSquaredXY(pts[i]);
        if (!duplicate[i] && d > farthest) {
            farthest = d;
            b = i;
        }
    }
    const Point ab = pts[b] - pts[a];
    const double abLength = std::sqrt(farthest);
    for (std::size_t i = a; i < pts.size(); ++i) {
        if (duplicate[i]) continue;
        const Point ap = pts[i] - pts[a];
        if (std::fabs(ab.CrossZ(ap)) > kCollinearRel * abLength * std::sqrt(ap.x * ap.x + ap.y * ap.y))
            return false;
    }
    return true;
}

bool MakeTriangle(const CPolyline& points, std::int32_t c1, std::int32_t c2, std::int32_t c3,
                  DelaunayTriangle& t)
{
    t.corners = {c1, c2, c3};
    t.completed = false;
    return BuildCircumCircle(points[c1], points[c2], points[c3], t.centreX, t.centreY, t.radius);
}

} // namespace

bool BuildCircumCircle(const Point& p1, const Point& p2, const Point& p3, double& centreX, double& centreY,
                       double& radius)
{
    const double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y, x3 = p3.x, y3 = p3.y;
    if (std::fabs(y1 - y2) < kCircleEps && std::fabs(y2 - y3) < kCircleEps) return false;
    double xc = 0.0, yc = 0.0;
    if (std::fabs(y2 - y1) < kCircleEps) {
        const double m2 = -(x3 - x2) / (y3 - y2);
        xc = (x1 + x2) / 2.0;
        yc = m2 * (xc - (x2 + x3) / 2.0) + (y2 + y3) / 2.0;
    } else if (std::fabs(y3 - y2) < kCircleEps) {
        const double m1 = -(x2 - x1) / (y2 - y1);
        xc = (x2 + x3) / 2.0;
        yc = m1 * (xc - (x1 + x2) / 2.0) + (y1 + y2) / 2.0;
    } else {
        const double m1 = -(x2 - x1) / (y2 - y1);
        const double m2 = -(x3 - x2) / (y3 - y2);
        const double mx1 = (x1 + x2) / 2.0, mx2 = (x2 + x3) / 2.0;
        const double my1 = (y1 + y2) / 2.0, my2 = (y2 + y3) / 2.0;
        xc = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
        yc = m1 * (xc - mx1) + my1;
    }
    // Collinear corners that are not horizontal give parallel bisectors: the
    // division above then yields no finite centre.
    if (!std::isfinite(xc) || !std::isfinite(yc)) return false;
    const double dx = x2 - xc, dy = y2 - yc;
    centreX = xc;
    centreY = yc;
    radius = std::sqrt(dx * dx + dy * dy);
    return true;
}

namespace {

double Orient(const Point& a, const Point& b, const Point& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// A hull triangle: the hull edge (a, b) joined to a vertex at infinity. Its
// corners hold that vertex as the index n; its circle is the open half-plane
// right of a -> b, beyond the hull, so it never completes.
DelaunayTriangle HullTriangle(std::int32_t c1, std::int32_t c2, std::int32_t c3)
{
    DelaunayTriangle t;
    t.corners = {c1, c2, c3};
    t.radius = std::numeric_limits<double>::infinity();
    return t;
}

// True when the point p lies inside the triangle's circle. For a hull
// triangle that is the outside of its hull edge.
bool InCavity(const CPolyline& points, std::int32_t n, const DelaunayTriangle& t, const Point& p)
{
    for (std::size_t k = 0; k < 3; ++k) {
        if (t.corners[k] < n) continue;
        const Point& a = points[t.corners[(k + 1) % 3]];
        const Point& b = points[t.corners[(k + 2) % 3]];
        return Orient(a, b, p) < 0.0;
    }
    const double dx = p.x - t.centreX, dy = p.y - t.centreY;
    return t.radius * t.radius > dx * dx + dy * dy;
}

// Bowyer-Watson over the sorted points. In place of the triangles with a
// super-triangle corner it keeps one hull triangle per hull edge, joined to a
// vertex at infinity: a super-triangle of finite size misses the Delaunay
// triangles along the hull whose circles reach past its corners, which
// leaves notches in the hull and points out of the result.
int Sweep(const CPolyline& points, int n, const std::vector<int>& order,
          std::vector<DelaunayTriangle>& triangles, std::int32_t& count, std::vector<DelaunayEdge>* edges)
{
    const std::size_t limit = 4 * static_cast<std::size_t>(n);
    triangles.clear();
    triangles.reserve(3 * static_cast<std::size_t>(n));
    const std::int32_t infinite = n;

    // The first triangle: the first two points and the first point off their
    // line, clockwise. The points between lie on that line beyond the second
    // point and follow in order.
    const int p0 = order[0], p1 = order[1];
    std::size_t third = 2;
    while (third < order.size() && Orient(points[p0], points[p1], points[order[third]]) == 0.0) ++third;
    if (third == order.size()) return DELAUNAY_COLLINEAR;
    const int p2 = order[third];
    std::array<std::int32_t, 3> first = {p0, p1, p2};
    if (Orient(points[p0], points[p1], points[p2]) > 0.0) std::swap(first[1], first[2]);
    DelaunayTriangle start;
    if (!MakeTriangle(points, first[0], first[1], first[2], start)) return DELAUNAY_DEGENERATE_TRIANGLE;
    triangles.push_back(start);
    for (std::size_t k = 0; k < 3; ++k)
        triangles.push_back(HullTriangle(first[(k + 1) % 3], first[k], infinite));
    count = 4;

    std::vector<DelaunayTriangle> completed;
    std::vector<DelaunayEdge> buffer;
    buffer.reserve(200);

    for (std::size_t o = 2; o < order.size(); ++o) {
        if (o == third) continue;
        const int i = order[o];
        const Point& p = points[i];
        buffer.clear();

        // One pass that keeps the surviving triangles in their order.
        std::size_t kept = 0;
        for (std::size_t k = 0; k < triangles.size(); ++k) {
            DelaunayTriangle& t = triangles[k];
            if (p.x > t.centreX + t.radius) {
                t.completed = true;
                completed.push_back(t);
                --count;
            } else if (InCavity(points, infinite, t, p)) {
                buffer.push_back({t.corners[0], t.corners[1]});
                buffer.push_back({t.corners[1], t.corners[2]});
                buffer.push_back({t.corners[2], t.corners[0]});
                --count;
            } else {
                if (kept != k) triangles[kept] = t;
                ++kept;
            }
        }
        triangles.resize(kept);

        for (std::size_t j = 0; j < buffer.size(); ++j) {
            if (buffer[j].a < 0) continue;
            for (std::size_t k = j + 1; k < buffer.size(); ++k) {
                const DelaunayEdge& ej = buffer[j];
                const DelaunayEdge& ek = buffer[k];
                if ((ek.a == ej.b && ek.b == ej.a) || (ek.a == ej.a && ek.b == ej.b)) {
                    buffer[j] = DelaunayEdge{};
                    buffer[k] = DelaunayEdge{};
                    break;
                }
            }
        }

        for (const DelaunayEdge& e : buffer) {
            if (e.a < 0) continue;
            if (static_cast<std::size_t>(count) >= limit) return DELAUNAY_LIMIT_REACHED;
            if (e.a == infinite || e.b == infinite) {
                triangles.push_back(HullTriangle(e.a, e.b, i));
            } else {
                DelaunayTriangle t;
                if (!MakeTriangle(points, e.a, e.b, i, t)) return DELAUNAY_DEGENERATE_TRIANGLE;
                triangles.push_back(t);
            }
            ++count;
        }
    }

    for (const DelaunayTriangle& t : completed) {
        triangles.push_back(t);
        ++count;
    }

    std::size_t kept = 0;
    for (std::size_t k = 0; k < triangles.size(); ++k) {
        const DelaunayTriangle& t = triangles[k];
        const auto& c = t.corners;
        if (c[0] < n && c[1] < n && c[2] < n) {
            if (kept != k) triangles[kept] = t;
            ++kept;
            continue;
        }
        if (edges) {
            for (std::size_t s = 0; s < 3; ++s) {
                const std::int32_t a = c[s];
                const std::int32_t b = c[(s + 1) % 3];
                if (a < n && b < n) edges->push_back({a, b});
            }
        }
        --count;
    }
    triangles.resize(kept);
    return DELAUNAY_OK;
}

} // namespace

int Triangulate(CPolyline& points, std::vector<DelaunayTriangle>& triangles, std::int32_t& count,
                std::vector<DelaunayEdge>* edges)
{
    triangles.clear();
    count = 0;
    if (edges) edges->clear();

    const int n = points.Size();
    std::vector<Point> sorted;
    sorted.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (!IsFinite(points[i])) return DELAUNAY_BAD_POINT;
        sorted.push_back(points[i]);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    const std::vector<char> duplicate = MarkDuplicates(sorted);
    std::vector<int> order;
    for (int i = 0; i < n; ++i)
        if (!duplicate[static_cast<std::size_t>(i)]) order.push_back(i);
    if (order.size() < 3) return DELAUNAY_TOO_FEW_POINTS;
    if (AllCollinear(sorted, duplicate)) return DELAUNAY_COLLINEAR;

    for (int i = 0; i < n; ++i) points[i] = sorted[static_cast<std::size_t>(i)];
    double xmin = sorted.front().x, xmax = sorted.back().x;
    double ymin = sorted.front().y, ymax = ymin;
    for (const Point& p : sorted) {
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    const double dmax = std::max(xmax - xmin, ymax - ymin);
    const double xm = (xmin + xmax) / 2.0, ym = (ymin + ymax) / 2.0;
    points.AddPoint(xm - 20.0 * dmax, ym - dmax, 0.0);
    points.AddPoint(xm, ym + 20.0 * dmax, 0.0);
    points.AddPoint(xm + 20.0 * dmax, ym - dmax, 0.0);

    int status = Sweep(points, n, order, triangles, count, edges);
    // Points that are collinear up to rounding can leave nothing.
    if (status == DELAUNAY_OK && triangles.empty()) status = DELAUNAY_COLLINEAR;
    if (status != DELAUNAY_OK) {
        triangles.clear();
        count = 0;
        if (edges) edges->clear();
        for (int k = 0; k < 3; ++k) points.PopBack();
    }
    return status;
}
