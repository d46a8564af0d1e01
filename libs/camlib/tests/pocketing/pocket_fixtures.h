#pragma once
// Small plan-view outlines and measures shared by the pocket tree, contour
// cleaning and boundary tests.

#include "tl/core/progress.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Polyline2d.h"
#include "tl/geometry/clipper_poly2.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace pocket_test {

// Closed counter-clockwise rectangle from (x0, y0) to (x1, y1) at height z.
inline CPolyline Rect(double x0, double y0, double x1, double y1, double z = 0.0)
{
    CPolyline p;
    p.Add(x0, y0, z).Add(x1, y0, z).Add(x1, y1, z).Add(x0, y1, z).Add(x0, y0, z);
    return p;
}

inline CPolyline2d Rect2d(double x0, double y0, double x1, double y1)
{
    return CPolyline2d(Rect(x0, y0, x1, y1));
}

// Closed polygon through the given (x, y) corners at z 0.
inline CPolyline Poly(std::initializer_list<std::pair<double, double>> corners)
{
    CPolyline p;
    for (const auto& [x, y] : corners) p.Add(x, y, 0.0);
    p.Close();
    return p;
}

// Enclosed area in square model units, whatever the orientation.
inline double AreaOf(const CPolyline& p)
{
    return CPolyline2d(p).Area();
}

inline double AreaOf(const CPolyline2d& p)
{
    return p.Area();
}

inline double TotalArea(const std::vector<CPolyline>& list)
{
    double a = 0.0;
    for (const CPolyline& p : list) a += AreaOf(p);
    return a;
}

// Area of the even-odd region of the list, square model units.
inline double RegionArea(const std::vector<CPolyline>& list)
{
    clipper_poly2 r;
    for (const CPolyline& p : list) r = r.Xor(clipper_poly2(p));
    return std::fabs(r.Area()) / 1e6;
}

inline double Fraction(const std::shared_ptr<tl::progress>& node)
{
    tl::progress::name_ptr name;
    return node->fraction(name);
}

inline std::shared_ptr<tl::progress> Killed()
{
    auto p = tl::make_progress();
    p->kill();
    return p;
}

} // namespace pocket_test
